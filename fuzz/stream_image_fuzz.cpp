// Loads arbitrary bytes as a table stream image in each mode into a small
// table (string, integer, float, BLOB). Any engine error is a valid answer;
// a crash, an overread or a hang is not.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/cursor/stream_image_reader.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/record_image.h"
#include "fuzz/cursor_fuzz_fields.h"

using namespace corvane;

namespace {

class TFuzzTarget : public TStreamImageTarget {
 public:
  explicit TFuzzTarget(const TFuzzFieldList& fields) : FFields(fields), FLength(fields.Length) {}
  uint16_t RecordLength() const override { return FLength; }
  const TFieldDefinition* FieldByName(const std::string& name) override { return FFields.ByName(name); }
  void InitRecord(uint8_t* r) override { std::memset(r, 0, FLength); }
  void PutBlob(const TFieldDefinition& f, uint8_t* r, const uint8_t* data, uint32_t length) override {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum += data[i];
    SetFieldNull(r, f, false);
    std::memcpy(FieldValue(r, f), &sum, 4);
  }
  void CalcRecordHash(uint8_t* r) override {
    uint8_t hash[16];
    MD5DigestToBytes(MD5DigestOfBuffer(r + kRecordPrefixSize, FLength - kRecordPrefixSize), hash);
    SetRecordHashBytes(r, hash);
  }
  void AppendRecord(uint8_t*, const TStreamAppendFlags&) override {}
  void SetCurrentRecord(uint32_t n) override { FCurrent = n; }
  // Odd record numbers are "changed by someone else".
  void GetCurrentRecord(uint8_t*) override {
    if (FCurrent & 1) RaiseError(CORVANE_KEYORRECDELETED);
  }
  void CopyCurrentRecord(uint8_t* dest) override { std::memset(dest, 0, FLength); }
  void ModifyRecord(uint8_t*) override {}
  void DeleteRecord(uint8_t*) override {
    if (FCurrent & 2) RaiseError(CORVANE_KEYORRECDELETED);
  }
  int CacheError(uint32_t, uint8_t*, uint8_t*, std::exception_ptr, uint8_t, bool retrying) override {
    return retrying ? crSkip : crRetry;
  }

 private:
  const TFuzzFieldList& FFields;
  uint16_t FLength;
  uint32_t FCurrent = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const TFuzzFieldList fields{{"S", dtString, 10}, {"N", dtInteger, 0}, {"F", dtFloat, 0}, {"B", dtBlob, 0}};
  if (size < 1) return 0;
  TStreamLoadOptions options;
  options.Mode = uint8_t(data[0] % 3);
  options.Accepted = {MD5DigestOfString("fuzz signature"), MD5DigestOfString("fuzz default")};
  TFuzzTarget target(fields);
  // Unless the control byte asks for the raw bytes, the image's first 16
  // bytes become an accepted signature, so that the rest is reached.
  std::vector<uint8_t> image(data + 1, data + size);
  if (!(data[0] & 0x80) && image.size() >= 16) MD5DigestToBytes(options.Accepted.EngineDigest, image.data());
  try {
    TStreamImageReader(options).Load(image.data(), uint32_t(image.size()), target);
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
