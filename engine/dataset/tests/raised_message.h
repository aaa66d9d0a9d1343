// The message of the exception a callable raises; "" when it raises none.
#pragma once

#include <exception>
#include <string>

namespace corvane::testing_support {

template <class TRun>
std::string RaisedMessage(TRun run) {
  try {
    run();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

}  // namespace corvane::testing_support
