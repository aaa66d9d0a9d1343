// The engine code a piece of test code raises, or 0 when it raises nothing.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/storage/engine_error.h"

namespace corvane {

inline uint16_t RaisedCode(const std::function<void()>& run) {
  try {
    run();
  } catch (const ECorvaneEngineError& e) {
    return e.ErrorCode;
  }
  return 0;
}

}  // namespace corvane
