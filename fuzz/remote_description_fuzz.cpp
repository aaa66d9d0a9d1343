// Feeds arbitrary bytes, cut into values as a reply's area carries them
// (a 4-byte length, then the bytes), to the readers of what a peer says
// about a remote table or result: the static table information, the
// cursor information, a result set's handle and flags, a live result's
// field definitions, and a block read's records and bookmarks. Any engine error is a valid answer; a crash, an
// overread, an allocation without bound, or a description that passes
// with a field outside its record or an index position missing is not.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/remote_cursor.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"

using namespace corvane;

namespace {

std::vector<std::string> Values(const uint8_t* data, size_t size) {
  std::vector<std::string> values;
  size_t at = 0;
  while (at + 4 <= size) {
    const uint32_t length = data[at] | data[at + 1] << 8 | data[at + 2] << 16 | uint32_t(data[at + 3]) << 24;
    at += 4;
    const size_t take = std::min<size_t>(length, size - at);
    values.emplace_back(reinterpret_cast<const char*>(data + at), take);
    at += take;
  }
  return values;
}

void CheckTable(const TRemoteTableInfo& info) {
  for (const TFieldDefinition& d : info.Fields)
    if (!d.ExpressionField && size_t(d.Offset) + 1 + d.DataSize > info.DataHeader.RecordLength) __builtin_trap();
  if (info.Indexes.size() != size_t(info.IndexHeader.IndexCount) + 2) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The last byte picks the reader and the peer's version.
  const uint8_t mode = data[size - 1];
  TRemoteReply reply(Values(data, size - 1));
  try {
    // Bit 3: a block read's reply, the records wanted in the high bits.
    if (mode & 8) {
      const uint32_t wanted = mode >> 4;
      const TRemoteRecordBlock block = UnpackRecordBlock(reply, wanted, 48, 4);
      if (block.Count > wanted || block.Records.size() != block.Count * 48 || block.Bookmarks.size() != block.Count * 4)
        __builtin_trap();
      return 0;
    }
    switch (mode & 3) {
      case 0:
        CheckTable(UnpackStaticTableInfo(reply, mode & 4 ? 44400 : 41500));
        UnpackCursorInfo(reply);
        reply.Byte();
        break;
      case 1:
        UnpackCursorInfo(reply);
        break;
      case 2:
        UnpackResultSetInfo(reply);
        CheckTable(UnpackStaticTableInfo(reply, 44400));
        UnpackResultSetFields(reply);
        break;
      default:
        if (UnpackResultSetFields(reply).size() > kMaxFieldCount) __builtin_trap();
        break;
    }
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
