// Opens the input as an in-memory data file (its signature bytes replaced
// by the engine's, so that the rest is reached), then verifies it, runs the
// repair on it, and reads and keys its first records through the cache.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_file.h"
#include "engine/storage/field_value.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/tests/test_data_table.h"

using namespace corvane;

namespace {

// The engine is built on the first call and never deleted, so later inputs share one initialized
// instance.
TDataEngine& Engine() {
  static TDataEngine* engine = [] {
    auto* e = new TDataEngine;
    e->Initialize("corvane.lck");
    return e;
  }();
  return *engine;
}

constexpr int32_t kRecordsRead = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  // Only an input that holds a whole header gets the signature at offset 9; a shorter one stays as
  // it is, so nothing is written past its end.
  if (image.size() >= kDataHeaderSize) MD5DigestToBytes(Engine().SignatureDigest(), image.data() + 9);

  TEngineFile writer(Engine());
  writer.SetInMemory(true);
  writer.SetFileName("/fuzz/t.dat");
  writer.CreateFile();
  if (!image.empty()) writer.Write(image.data(), static_cast<int32_t>(image.size()));
  writer.CloseFile();

  TTestDataTable table(Engine());
  {
    // This scope destroys the file object before the name is deleted below, while the table it
    // refers to still exists.
    TDataFile file(Engine(), table);
    file.SetInMemory(true);
    file.SetFileName("/fuzz/t.dat");
    try {
      file.OpenFile();
      // An inner try keeps a failed check from skipping the repair, which must run on damaged
      // headers too.
      try {
        file.CheckHeader();
      } catch (const ECorvaneEngineError&) {
      }
      file.RepairHeader(nullptr, true);
      // The count is read after the repair and capped: 500 blocks in use give records 1 to 16, and
      // zero gives none.
      const int32_t records = std::min(file.BlocksInUse(), kRecordsRead);
      for (int32_t n = 1; n <= records; ++n) {
        TBuffer* buffer = nullptr;
        if (!file.GetBuffer(nullptr, 0, n, true, rdForward, buffer)) break;
        for (const TFieldDefinition& f : file.FieldDefinitions()) {
          // The zeroed buffer has one byte more than the field's key size, so size 4 gives 5
          // bytes.
          std::vector<uint8_t> key(1 + FieldKeySize(f), 0);
          FieldValueToKey(f, FieldValue(buffer->Data(), f), key.data(), 0, true);
        }
        file.PutBuffer(buffer);
      }
      file.RepairHeader(nullptr, false);
    } catch (const ECorvaneEngineError&) {
    }
    file.CloseFile();
  }
  writer.DeleteFile();
  return 0;
}
