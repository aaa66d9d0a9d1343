// The dataset layer's non-database errors and the process-wide exception
// hook. Database errors are the engine's EDatabaseError (engine_error.h).
//
// EConvertError: a text or value that does not convert to the asked type.
// EInvalidCast: an object or value used as a type it is not.
// EAbort (engine/storage/silent_abort.h): the silent abort; it unwinds like
// any exception but is never reported: HandleException ignores it.
//
// The hook is process-wide; set it before threads start.
#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/storage/silent_abort.h"

namespace corvane {

inline constexpr const char* SInvalidCast = "Invalid class typecast";

class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& message) : std::runtime_error(message) {}
};

class EInvalidCast : public std::runtime_error {
 public:
  EInvalidCast() : std::runtime_error(SInvalidCast) {}
  explicit EInvalidCast(const std::string& message) : std::runtime_error(message) {}
};

// Raises the silent abort.
[[noreturn]] void Abort();

using TExceptionHook = std::function<void(const std::exception&)>;

// Installs the hook that hears reported exceptions; an empty one removes it.
// Returns the previous hook.
TExceptionHook SetExceptionHook(TExceptionHook hook);
// Reports E to the hook once; an EAbort is ignored.
void HandleException(const std::exception& E);

}  // namespace corvane
