// Feeds arbitrary bytes to the readers of compressed (and plain) file
// copies: the whole-file reader and the image reader at a handle, with the
// image size taken from the input's first bytes. Every outcome must be a
// copy or an engine error; never a crash, an overrun or an unbounded
// allocation.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/storage/engine_error.h"
#include "engine/storage/engine_hooks.h"
#include "engine/storage/file_copy.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/memory_file.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  TFileRegistry registry;
  TEngineHooks hooks;
  TBaseFile* source = nullptr;
  int32_t sh = registry.CreateFile("/fuzz/source", true, source, false, false);
  if (sh <= 0) return 0;
  if (size > 0 && source->Write(sh, data, int32_t(size)) != int32_t(size)) __builtin_trap();
  registry.CloseFile(source, true, sh);

  TMemoryFile target("/fuzz/target");
  int32_t th = target.CreateNew();
  try {
    CopyFromFile(registry, hooks, target, th, true, "/fuzz/source");
  } catch (const ECorvaneEngineError&) {
  }

  // The same bytes as one image of a backup: 3 size bytes, then the image.
  if (size >= 3) {
    int64_t total = int64_t(data[0]) | int64_t(data[1]) << 8 | int64_t(data[2]) << 16;
    bool marked = false, read_only = true;
    sh = registry.OpenFile("/fuzz/source", true, source, marked, read_only, false, false, false);
    if (sh <= 0) return 0;
    for (int pass = 0; pass < 2; ++pass) {
      source->Seek(sh, 3, kSeekFromStart);
      try {
        if (pass == 0) CopyFromHandle(hooks, target, th, *source, sh, total);
        else SkipFromHandle(hooks, *source, sh, total);
      } catch (const ECorvaneEngineError&) {
      }
      if (source->HandlePosition(sh) > int64_t(size)) __builtin_trap();
    }
    registry.CloseFile(source, true, sh);
  }
  target.Close(th);
  return 0;
}
