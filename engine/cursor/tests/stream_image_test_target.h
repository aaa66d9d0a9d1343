// A stream image source and target over the in-memory test table: BLOBs by
// handle, record numbers as positions, a hash over the values, and
// failures injected per record number for the cached-update paths.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "delimited_text_test_table.h"
#include "engine/cursor/stream_image_reader.h"
#include "engine/cursor/stream_image_writer.h"
#include "engine/storage/md5_digest.h"

namespace corvane::testing {

// SaveImage stamps EngineDigest by default and LoadOptions accepts the whole pair, so an image
// saved with the defaults passes the signature check the reader is set up with.
inline TAcceptedSignatures TestSignatures() {
  return {MD5DigestOfString("engine signature"), MD5DigestOfString("default signature")};
}

// Open goes up with OpenBlob and down with FreeBlob, so it must be back at 0 once a writer is
// done. The table is held by reference and has to outlive the source.
class TTableStreamSource : public TStreamImageSource {
 public:
  explicit TTableStreamSource(const TTestTable& table) : FTable(table) {}
  uint32_t OpenBlob(const TFieldDefinition& f, const uint8_t* r) override {
    ++Open;
    return uint32_t(FTable.Blob(r, f.FieldName).size());
  }
  // Copying always starts at the first byte, as there is no offset: a 10-byte BLOB asked for 4
  // bytes gives 4, and a second call gives the same 4 again. A count above the content is cut to
  // its size.
  uint32_t GetBlob(const TFieldDefinition& f, const uint8_t* r, uint8_t* dest, uint32_t count) override {
    const std::string content = FTable.Blob(r, f.FieldName);
    const uint32_t n = std::min<uint32_t>(count, uint32_t(content.size()));
    std::copy(content.begin(), content.begin() + n, dest);
    return n;
  }
  void FreeBlob(const TFieldDefinition&, const uint8_t*) override { --Open; }
  int Open = 0;

 private:
  const TTestTable& FTable;
};

// Changes go straight into the caller's table. Record number n is element n - 1 of Records, and
// Log gets an entry only after an operation went through, so a failed attempt leaves no trace
// there.
class TTableStreamTarget : public TStreamImageTarget {
 public:
  explicit TTableStreamTarget(TTestTable& table) : Table(table) {}
  uint16_t RecordLength() const override { return Table.Length; }
  const TFieldDefinition* FieldByName(const std::string& name) override { return Table.Field(name); }
  void BeginRecords(uint8_t) override { ++Begun; }
  void EndRecords(uint8_t) override { ++Ended; }
  void InitRecord(uint8_t* r) override {
    const auto fresh = Table.NewRecord();
    std::copy(fresh.begin(), fresh.end(), r);
  }
  void PutBlob(const TFieldDefinition& f, uint8_t* r, const uint8_t* data, uint32_t length) override {
    Table.PutBlobContent(r, f.FieldName, std::string(reinterpret_cast<const char*>(data), length));
  }
  // The digest starts after the record prefix, so a change in the prefix alone does not alter it.
  void CalcRecordHash(uint8_t* r) override {
    ++HashesCalculated;
    uint8_t hash[16];
    MD5DigestToBytes(MD5DigestOfBuffer(r + kRecordPrefixSize, Table.Length - kRecordPrefixSize), hash);
    SetRecordHashBytes(r, hash);
  }
  // Failures are looked up as "append 0", because an appended record has no number yet; tests must
  // pass 0 to FailNext for it.
  void AppendRecord(uint8_t* r, const TStreamAppendFlags& flags) override {
    Fail("append", 0);
    std::vector<uint8_t> rec(r, r + Table.Length);
    // The number goes into the copy, not the caller's buffer. With three records stored the new
    // one gets 4; deleted records still count, since DeleteRecord leaves them in place.
    if (!flags.CopyRecordNo) SetRecordNumberWord(rec.data(), uint32_t(Table.Records.size() + 1));
    Table.Records.push_back(rec);
    Log.push_back("append");
  }
  void SetCurrentRecord(uint32_t n) override { Current = n; }
  // Leaves r as it is and serves only to raise an injected "read" failure; CopyCurrentRecord is
  // the one that delivers bytes.
  void GetCurrentRecord(uint8_t* r) override { Fail("read", Current); }
  void CopyCurrentRecord(uint8_t* dest) override {
    // Before SetCurrentRecord is called Current is 0, the index wraps to the largest uint32_t and
    // at() throws.
    const auto& rec = Table.Records.at(Current - 1);
    std::copy(rec.begin(), rec.end(), dest);
  }
  void ModifyRecord(uint8_t* r) override {
    Fail("modify", Current);
    // The stored record keeps its own prefix; only the field data is replaced.
    std::copy(r + kRecordPrefixSize, r + Table.Length, Table.Records.at(Current - 1).begin() + kRecordPrefixSize);
    Log.push_back("modify " + std::to_string(Current));
  }
  void DeleteRecord(uint8_t*) override {
    Fail("delete", Current);
    // Only the status changes. Erasing the element would shift the numbers of all later records.
    SetRecordStatus(Table.Records.at(Current - 1).data(), rsFree);
    Log.push_back("delete " + std::to_string(Current));
  }
  // Answers are used up from the front, one per call; when none are left the reply is crFail,
  // which is also the default for a test that sets none.
  int CacheError(uint32_t n, uint8_t*, uint8_t*, std::exception_ptr, uint8_t op, bool retrying) override {
    Errors.push_back({n, op, retrying});
    const int answer = Answers.empty() ? crFail : Answers.front();
    if (!Answers.empty()) Answers.erase(Answers.begin());
    return answer;
  }
  void FreeAllBlobs() override { ++BlobsFreed; }

  // The next Count calls of Operation on record N fail with 8708.
  void FailNext(const std::string& operation, uint32_t n, int count = 1) {
    // Fail removes one entry per hit, so FailNext("modify", 2, 3) makes three attempts on record 2
    // fail and lets the fourth through.
    for (int i = 0; i < count; ++i) Failures.push_back(operation + " " + std::to_string(n));
  }

  struct TCall {
    uint32_t Number;
    uint8_t Operation;
    bool Retrying;
    bool operator==(const TCall&) const = default;
  };
  TTestTable& Table;
  uint32_t Current = 0;
  int Begun = 0, Ended = 0, HashesCalculated = 0, BlobsFreed = 0;
  std::vector<std::string> Log;
  std::vector<std::string> Failures;
  std::vector<int> Answers;
  std::vector<TCall> Errors;

 private:
  void Fail(const std::string& operation, uint32_t n) {
    const std::string key = operation + " " + std::to_string(n);
    auto it = std::find(Failures.begin(), Failures.end(), key);
    if (it == Failures.end()) return;
    // The entry goes before the raise, which leaves the function; otherwise a retry would fail
    // forever.
    Failures.erase(it);
    RaiseError(CORVANE_KEYORRECDELETED, {.TableName = "t"});
  }
};

// The image of Records of Table in Mode.
inline std::vector<uint8_t> SaveImage(const TTestTable& table, const std::vector<std::vector<uint8_t>>& records,
                                      uint8_t mode, const TMD5Digest& signature = TestSignatures().EngineDigest) {
  std::vector<uint8_t> image;
  TTableStreamSource source(table);
  TStreamImageWriter writer(image, mode, source);
  writer.WriteHeader(signature, table.Fields);
  writer.SetRecordTotal(uint32_t(records.size()));
  for (const auto& r : records) writer.WriteRecord(r.data());
  writer.Finish();
  // A BLOB the writer opened but did not free shows up here.
  EXPECT_EQ(source.Open, 0);
  return image;
}

inline TStreamLoadOptions LoadOptions(uint8_t mode) {
  TStreamLoadOptions o;
  o.Mode = mode;
  o.Accepted = TestSignatures();
  o.TableName = "t";
  return o;
}

inline void LoadImage(const std::vector<uint8_t>& image, TStreamImageTarget& target, uint8_t mode) {
  TStreamImageReader(LoadOptions(mode)).Load(image.data(), uint32_t(image.size()), target);
}

}  // namespace corvane::testing
