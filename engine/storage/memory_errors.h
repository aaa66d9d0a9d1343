// The engine's answer to running out of memory: an allocation that fails
// inside an engine entry point becomes the engine error 11016 "There is
// insufficient operating system memory available for the current
// operation", so that no exception of the standard library reaches the
// engine's callers. Safe from any thread.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

namespace corvane {

// Raises 11016.
[[noreturn]] void RaiseOutOfMemory();

// Runs Body; std::bad_alloc, and std::length_error of a container asked to
// outgrow its limit, raised inside it are raised as 11016. Whatever Body
// allocated is released by the unwinding before the error is raised.
template <class TBody>
decltype(auto) WithEngineMemoryErrors(TBody&& Body) {
  try {
    return std::forward<TBody>(Body)();
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  RaiseOutOfMemory();
}

}  // namespace corvane

// The handlers of a function-try-block around an engine entry point, with
// the same effect as WithEngineMemoryErrors and no change of the body:
//   uint16_t TDataCursor::GetNextRecord(uint8_t* RecordBuffer) try {
//     ...
//   } CORVANE_MEMORY_ERRORS
// Free while nothing is thrown.
#define CORVANE_MEMORY_ERRORS                                \
  catch (const std::bad_alloc&) {                            \
    ::corvane::RaiseOutOfMemory();                           \
  }                                                          \
  catch (const std::length_error&) {                         \
    ::corvane::RaiseOutOfMemory();                           \
  }
