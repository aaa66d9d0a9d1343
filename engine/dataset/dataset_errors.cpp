/*
 * Keeps one process-wide exception hook in a function-local static, built on first use, and passes
 * reported exceptions to it unless they are silent aborts.
 */
#include "engine/dataset/dataset_errors.h"

#include <utility>

namespace corvane {
namespace {

TExceptionHook& Hook() {
  static TExceptionHook hook;
  return hook;
}

}  // namespace

void Abort() { throw EAbort(); }

TExceptionHook SetExceptionHook(TExceptionHook hook) { return std::exchange(Hook(), std::move(hook)); }

void HandleException(const std::exception& E) {
  if (dynamic_cast<const EAbort*>(&E) != nullptr) return;
  if (Hook()) Hook()(E);
}

}  // namespace corvane
