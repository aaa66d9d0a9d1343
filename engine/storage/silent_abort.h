// EAbort: the silent abort. It unwinds like any exception, but whoever
// reports errors to the user ignores it. The engine raises it where the user
// chose to stop (a declined remote time-out or reconnect); the dataset layer
// raises it through Abort(). Safe from any thread.
#pragma once

#include <stdexcept>

namespace corvane {

inline constexpr const char* SOperationAborted = "Operation aborted";

class EAbort : public std::runtime_error {
 public:
  EAbort() : std::runtime_error(SOperationAborted) {}
};

}  // namespace corvane
