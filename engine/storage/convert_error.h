// The conversion error of text-to-value routines: a plain exception (not an
// engine error) carrying a message such as "'2024-2-30' is not a valid date".
//
// Safe from any thread.
#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

// Throws EConvertError with Format's "%s" replaced by Text.
[[noreturn]] void RaiseConvertError(const char* Format, const std::string& Text);

}  // namespace corvane
