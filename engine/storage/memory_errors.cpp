/*
 * Turns a failed allocation into the engine's own error, CORVANE_OSENOMEM.
 */
#include "engine/storage/memory_errors.h"

#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"

namespace corvane {

void RaiseOutOfMemory() { RaiseError(CORVANE_OSENOMEM); }

}  // namespace corvane
