// SANE's `test` backend in tests. sane_exit unloads the backends, so what the
// backend keeps between scans would be reported by the leak checker from an
// unknown module: it stays loaded for the run and its allocations are left out
// of the report. Include from one file of a test program only.
#pragma once

#include <dlfcn.h>

extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test\n"; }

namespace arv {

inline void KeepSaneTestBackendLoaded() {
  static void* const kept = dlopen("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1", RTLD_NOW | RTLD_NODELETE);
  (void)kept;
}

}  // namespace arv
