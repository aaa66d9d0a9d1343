// Reads fuzzed pages through the index file and fuzzed BLOB chains through
// the BLOB file, both in memory: a sound header area is written first,
// then the fuzzed bytes as pages or blocks behind it. The first byte picks
// the file and the key layout of the index or the start of the chain.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/blob_file.h"
#include "engine/storage/block.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/index_file.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/page.h"

using namespace corvane;

namespace {

// Stands in as the owner of both file classes with fixed answers: no transaction, no encryption,
// 1024-byte index pages and 128-byte BLOB blocks, so that the owner's part is the same for every
// input. A lookup of the field that the index definition names gives null.
class TFuzzTable : public TIndexFileOwner, public TBlobFileOwner {
 public:
  explicit TFuzzTable(TDataEngine& engine) : FSession(engine) {}
  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return false; }
  bool WrittenTo() const override { return true; }
  void SetWrittenTo() override {}
  bool CursorLockTableForRead(TDataCursor*) override { return false; }
  std::string GetProperTableName() const override { return "F"; }
  std::string DatabaseName() const override { return "fuzz"; }
  bool Encrypted() const override { return false; }
  void Encrypt(void*, int64_t) override {}
  void Decrypt(void*, int64_t) override {}
  void CursorLog(TDataCursor*, const std::string&) override {}
  int32_t IndexPageSize() const override { return 1024; }
  const TFieldDefinition* GetFieldDefinitionByNumber(uint16_t) const override { return nullptr; }
  int32_t BlobBlockSize() const override { return 128; }

  mutable TDataSession FSession;
};

// Made on the first call and never deleted, so the engine outlives every table and session built
// on it.
TDataEngine& Engine() {
  static TDataEngine* engine = [] {
    auto* e = new TDataEngine();
    e->Initialize("fuzz.lck");
    return e;
  }();
  return *engine;
}

// Appends the fuzzed bytes as whole blocks behind the header area.
template <class TFile>
int32_t AppendBlocks(TFile& file, const uint8_t* data, size_t size) {
  // Only whole blocks count: 2500 bytes at a block size of 1024 give two blocks, and the last 452
  // bytes are dropped. With less than one block nothing is written and the result is 0.
  const int32_t block = file.BlockSize();
  const int32_t count = int32_t(size / size_t(block));
  if (count > 0) {
    file.Seek(file.HeaderAreaSize(), kSeekFromStart);
    file.Write(data, count * block);
  }
  return count;
}

void FuzzIndexFile(TFuzzTable& table, uint8_t selector, const uint8_t* data, size_t size) {
  TIndexFile file(Engine(), table);
  file.SetInMemory(true);
  file.SetFileName("fuzz.idx");
  try {
    file.CreateFile();
    TIndexDefinition d;
    d.IndexName = "I";
    // The key size takes bits 2 to 7, so it also moves with the two flag bits, and lies between 1
    // and 190. Selector 0x46 gives 1 + 17 * 3 = 52, compression type 2, no statistics and a key
    // that is not unique.
    d.KeySize = uint16_t(1 + (selector >> 2) * 3);
    d.KeyUnique = (selector & 0x80) != 0;
    d.KeyCompressionType = selector & 3;
    d.NoKeyStatistics = (selector & 0x40) != 0;
    d.KeyFieldCount = 1;
    d.KeyFields[0] = 1;
    file.SetIndexDefinition(0, AutoPrimaryIndexDefinition());
    file.SetIndexCount(1);
    file.SetIndexDefinition(1, d);
    const int32_t pages = AppendBlocks(file, data, size);
    // AppendBlocks writes raw bytes at a file position, so each block is reported to the file
    // here, before the header is written and the file reopened.
    for (int32_t n = 0; n < pages; ++n) file.NoteBlockAppended();
    file.WriteHeader(true);
    file.WriteIndexDefinitions(true);
    file.CloseFile();
    file.OpenFile();
    for (int32_t n = 1; n <= pages; ++n) {
      TPage* page = nullptr;
      // Caught per page, so that an engine error on one page does not keep the later ones from
      // being read.
      try {
        if (file.GetPage(nullptr, 1, n, page)) {
          for (uint16_t k = 1; k <= page->NumberOfKeys(); ++k) page->GetRecordNumber(k);
          page->TotalLowerKeyCount();
          page->SetDirty(true);  // packed again when flushed
          file.PutBuffer(page);
        }
      } catch (const ECorvaneEngineError&) {
      }
    }
    file.FlushBuffers();
  } catch (const ECorvaneEngineError&) {
  }
  file.CloseFile();
  try {
    file.DeleteFile();
  } catch (const ECorvaneEngineError&) {
  }
}

void FuzzBlobFile(TFuzzTable& table, uint8_t selector, const uint8_t* data, size_t size) {
  TBlobFile file(Engine(), table);
  file.SetInMemory(true);
  file.SetFileName("fuzz.blb");
  try {
    file.CreateFile();
    const int32_t blocks = AppendBlocks(file, data, size);
    for (int32_t n = 0; n < blocks; ++n) file.NoteBlockAppended();
    file.WriteHeader(true);
    file.CloseFile();
    file.OpenFile();
    // Blocks count from 1 and 0 means none, which also avoids a modulo by zero. Selector 200 with
    // 7 blocks starts at 1 + 200 % 7 = 5.
    const int32_t first = blocks > 0 ? 1 + selector % blocks : 0;
    TBlock* block = nullptr;
    if (first != 0 && file.GetBlock(nullptr, first, false, rdNone, block)) {
      // The chain is read under the signature that its first block itself carries, since fuzzed
      // bytes would hardly ever match a fixed one.
      const int32_t signature = block->Signature();
      file.PutBuffer(block);
      std::vector<uint8_t> value;
      file.ReadChain(nullptr, first, signature, value);
      int32_t chain = first;
      file.WriteChain(nullptr, chain, signature + 1, value.data(), int32_t(value.size()));
    }
  } catch (const ECorvaneEngineError&) {
  }
  file.CloseFile();
  try {
    file.DeleteFile();
  } catch (const ECorvaneEngineError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes are needed for the file choice (bit 0 of the first) and the selector. The cap leaves
  // at most 65534 bytes behind them: 63 index pages or 511 BLOB blocks.
  if (size < 2 || size > (1 << 16)) return 0;
  TFuzzTable table(Engine());
  if (data[0] & 1)
    FuzzBlobFile(table, data[1], data + 2, size - 2);
  else
    FuzzIndexFile(table, data[1], data + 2, size - 2);
  return 0;
}
