// Reads bytes as a commit journal and, when they make a complete one,
// replays it into in-memory images of the table files, as a replay at open
// would: every entry must lie inside the bytes and inside the file limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "engine/storage/commit_journal.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep the replayed images small.
  constexpr int64_t kMaxFileSize = 1 << 20;
  std::vector<TJournalEntry> entries;
  if (TCommitJournal::Parse(data, size, kMaxFileSize, entries) != jsComplete) {
    if (!entries.empty()) std::abort();
    return 0;
  }
  std::map<int, std::vector<uint8_t>> files;
  for (const TJournalEntry& e : entries) {
    if (e.Kind < jkData || e.Kind > jkBlob || e.Size <= 0 || e.Position < 0 ||
        e.Position + e.Size > kMaxFileSize || e.ImageOffset + size_t(e.Size) > size)
      std::abort();
    std::vector<uint8_t>& file = files[e.Kind];
    if (file.size() < size_t(e.Position + e.Size)) file.resize(size_t(e.Position + e.Size));
    std::memcpy(file.data() + e.Position, data + e.ImageOffset, size_t(e.Size));
  }
  return 0;
}
