// Follows a fuzzed BLOB chain: a header, then 128-byte blocks; every block
// header is checked before its data is copied, and the walk stops after as
// many blocks as the file holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/blob_header.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int32_t kBlockSize = 128;
  if (size < kBlobHeaderSize + 4) return 0;
  TBlobHeader header;
  ReadBlobHeader(data, header);
  const int64_t blocks = static_cast<int64_t>(size - kBlobHeaderSize) / kBlockSize;
  header.NextEndingBlock = static_cast<int32_t>(blocks + 1);
  int32_t number = static_cast<int32_t>(data[size - 1] % (blocks + 1));
  std::vector<uint8_t> value;
  try {
    RepairBlobHeader(header, static_cast<int64_t>(size), kBlockSize, true, {});
    for (int64_t steps = 0; number != 0 && steps < blocks; ++steps) {
      const uint8_t* block = data + kBlobHeaderSize + static_cast<size_t>(number - 1) * kBlockSize;
      TBlockHeader b;
      ReadBlockHeader(block, b);
      CheckBlockHeader(header, b, kBlockSize, {});
      uint8_t chunk[kBlockSize];
      const int32_t got = GetBlockData(b, block + kBlockHeaderSize, kBlockSize, 0, BlockDataSize(kBlockSize), chunk, {});
      value.insert(value.end(), chunk, chunk + got);
      number = b.NextNumber;
    }
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
