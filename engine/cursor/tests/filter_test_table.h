// An in-memory table behind TFilterHost for the filter tests: four fields
// (Amount float, A integer, B and C texts of 10),
// records with a deleted flag, secondary indexes over one field each whose
// keys are built with the engine's key encodings (flag byte, field key, the
// record number as a 4-byte tail) and ordered with descending first fields
// reversed. Record reads are counted.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/cursor/filter_host.h"
#include "engine/storage/field_value.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/record_image.h"

namespace corvane::testing_filters {

// A disengaged optional stands for NULL, as does an empty string in B or C, so the two cannot be
// told apart once MakeRecord has built the image.
struct TTestValue {
  std::optional<double> Amount;
  std::optional<int32_t> A;
  std::optional<std::string> B, C;
};

// Field counts from 1, in the order Amount, A, B, C. DefinedKeySize changes just the KeySize
// announced in the index definition; the keys built and compared here keep the length given by
// KeySize().
struct TTestIndex {
  uint16_t Field;
  bool Descending = false;
  bool CaseInsensitive = false;
  uint8_t Compression = kcNone;
  uint16_t DefinedKeySize = 0;  // 0: the real key size
};

class TTestTable final : public TFilterHost, public TKeyImageComparer {
 public:
  explicit TTestTable(const std::vector<TTestIndex>& Indexes = {}) {
    const char* names[] = {"Amount", "A", "B", "C"};
    // Fields follow the record prefix, each as a flag byte (0 for NULL) and then its data.
    // SetFieldDataSize has to run before the offset moves on, because the step to the next field
    // is 1 + DataSize.
    uint16_t offset = kRecordPrefixSize;
    for (uint16_t i = 0; i < 4; ++i) {
      TFieldDefinition d;
      d.FieldNum = uint16_t(i + 1);
      d.FieldName = names[i];
      d.DataType = i == 0 ? dtFloat : i == 1 ? dtInteger : dtString;
      d.Length = i < 2 ? 0 : 10;
      SetFieldDataSize(d);
      d.Offset = offset;
      offset = uint16_t(offset + 1 + d.DataSize);
      FFields.push_back(d);
    }
    FRecordSize = offset;
    // The primary index over the RecordID takes position 0, so the requested indexes start at
    // position 1 and the first entry of Indexes is FIndexes[1]. Its KeySize of 5 is the flag byte
    // and the four bytes of the number.
    TIndexDefinition primary;
    primary.KeyFieldCount = 1;
    primary.KeyFields[0] = kRecordIDFieldNum;
    primary.KeySize = 5;
    FIndexes.push_back(primary);
    for (const TTestIndex& t : Indexes) {
      TIndexDefinition d;
      d.KeyFieldCount = 1;
      d.KeyFields[0] = t.Field;
      d.KeyDescendingFields[0] = t.Descending;
      d.KeyCaseInsensitive = t.CaseInsensitive;
      d.KeyCompressionType = t.Compression;
      d.KeySize = t.DefinedKeySize ? t.DefinedKeySize : uint16_t(1 + FieldKeySize(FFields[t.Field - 1]) + 4);
      FIndexes.push_back(d);
    }
    // The identity map: a byte stands for itself, with no folding of case or accents.
    for (int i = 0; i < 256; ++i) FCharMap[size_t(i)] = uint8_t(i);
  }

  // --- Records ---
  std::vector<uint8_t> MakeRecord(const TTestValue& v, uint32_t Number) const {
    // The zero fill makes every field NULL until its flag is set, and it pads short texts, so
    // equal values give equal bytes.
    std::vector<uint8_t> r(FRecordSize, 0);
    SetRecordNumberWord(r.data(), Number);
    // Copies the value in its own width, 8 bytes for Amount and 4 for A. A missing value returns
    // early, leaving flag and data at zero.
    auto put_int = [&](int f, const auto& x) {
      if (!x) return;
      r[FFields[size_t(f)].Offset] = 1;
      std::memcpy(&r[FFields[size_t(f)].Offset + 1u], &*x, sizeof(*x));
    };
    auto put_text = [&](int f, const std::optional<std::string>& x) {
      if (!x || x->empty()) return;  // '' is NULL
      r[FFields[size_t(f)].Offset] = 1;
      std::memcpy(&r[FFields[size_t(f)].Offset + 1u], x->data(), std::min<size_t>(x->size(), 10));
    };
    put_int(0, v.Amount);
    put_int(1, v.A);
    put_text(2, v.B);
    put_text(3, v.C);
    return r;
  }
  // Numbers start at 1 and record n lives in FRecords[n - 1]. Delete keeps the slot, so the
  // numbers of later records do not shift.
  uint32_t Append(const TTestValue& v) {
    FRecords.push_back(MakeRecord(v, uint32_t(FRecords.size() + 1)));
    return uint32_t(FRecords.size());
  }
  // Builds a whole new image: fields missing from v become NULL, and a mark left by Delete is
  // lost. The number must be one that Append has returned.
  void Modify(uint32_t n, const TTestValue& v) { FRecords[n - 1] = MakeRecord(v, n); }
  void Delete(uint32_t n) { SetRecordStatus(FRecords[n - 1].data(), rsFree); }
  const std::vector<uint8_t>& Record(uint32_t n) const { return FRecords[n - 1]; }
  uint32_t Reads = 0;

  // --- TFilterHost ---
  uint32_t PhysicalRecordsUsed() override { return uint32_t(FRecords.size()); }
  uint32_t TotalRecordCount() override {
    return uint32_t(std::count_if(FRecords.begin(), FRecords.end(),
                                  [](const auto& r) { return GetRecordStatus(r.data()) == rsInUse; }));
  }
  uint16_t PhysicalRecordSize() override { return FRecordSize; }
  int32_t FilterLocaleID() override { return 0; }
  TErrorContext FilterErrorContext() override { return {.DatabaseName = "Work", .TableName = "T"}; }
  // A deleted record counts as a read and is copied too; the result alone tells it apart. The
  // buffer needs FRecordSize bytes, and n is not checked against the range.
  TFilterRecordRead ReadFilterRecord(uint32_t n, uint8_t* Buffer) override {
    ++Reads;
    std::memcpy(Buffer, FRecords[n - 1].data(), FRecordSize);
    return GetRecordStatus(Buffer) == rsInUse ? frOK : frDeleted;
  }
  void ReleaseFilterReadLock() override {}
  uint8_t FilterIndexThreshhold() override { return 1; }
  const TFieldDefinition* FilterFieldByName(const std::string& Name) override {
    for (const auto& f : FFields)
      if (strcasecmp(f.FieldName.c_str(), Name.c_str()) == 0) return &f;
    return nullptr;
  }
  // The pointer goes into FFields, which is not changed after the constructor, so it stays good as
  // long as the table lives.
  const TFieldDefinition* FilterFieldByNumber(uint16_t n) override {
    return n >= 1 && n <= FFields.size() ? &FFields[n - 1u] : nullptr;
  }
  void GetFilterFieldValue(const uint8_t* Record, TExpToken& Token) override {
    const TFieldDefinition& d = FFields[Token.FieldNumber() - 1u];
    Token.SetDataSize(d.DataSize);
    std::memcpy(Token.Value(), Record + d.Offset + 1, d.DataSize);
    Token.SetIsNull(Record[d.Offset] == 0);
  }
  uint8_t SecondaryIndexCount() override { return uint8_t(FIndexes.size() - 1); }
  const TIndexDefinition& FilterIndexDefinition(uint8_t Pos) override { return FIndexes[Pos]; }
  uint8_t ActiveIndexPos() override { return FActive; }
  void SetActiveIndexPos(uint8_t Pos) override { FActive = Pos; }
  // The comparer is the table itself, so a reference obtained earlier follows the index active at
  // the moment of comparing, not the one active when it was taken.
  const TKeyImageComparer& FilterKeyComparer() override { return *this; }
  void FilterSetKeyLowValues(uint8_t* Key, uint32_t Length) override { Fill(Key, Length, false); }
  void FilterSetKeyHighValues(uint8_t* Key, uint32_t Length) override { Fill(Key, Length, true); }
  // Writes KeySize() bytes for the active index. A NULL field keeps flag 0 and a zero field part,
  // which puts it before the values when ascending and after them when descending.
  void FilterGetKeyValues(const uint8_t* Record, uint8_t* Key) override {
    std::memset(Key, 0, KeySize());
    if (FActive == 0) {  // the RecordID
      Key[0] = 1;
      const uint32_t n = GetRecordNumberWord(Record);
      // The most significant byte goes first, so that memcmp orders keys as numbers: record 258
      // gives 1, 0, 0, 1, 2.
      for (int i = 0; i < 4; ++i) Key[1 + i] = uint8_t(n >> (24 - 8 * i));
      return;
    }
    const TFieldDefinition& d = FFields[FIndexes[FActive].KeyFields[0] - 1u];
    Key[0] = Record[d.Offset];
    if (Key[0]) FieldValueToKey(d, Record + d.Offset + 1, Key, 0, FIndexes[FActive].KeyCaseInsensitive);
    const uint32_t n = GetRecordNumberWord(Record);
    for (int i = 0; i < 4; ++i) Key[FieldPart() + size_t(i)] = uint8_t(n >> (24 - 8 * i));
  }
  const TLocaleCharMap& FilterCharMap() override { return FCharMap; }
  uint32_t CountKeysInRange(const uint8_t* Low, const uint8_t* High) override {
    uint32_t n = 0;
    ForKeysInRange(Low, High, [&](uint32_t) { ++n; });
    return n;
  }
  void SetFilterBitsInRange(const uint8_t* Low, const uint8_t* High, TDataBitmap& Bitmap) override {
    ForKeysInRange(Low, High, [&](uint32_t r) { Bitmap.SetBit(r); });
  }

  // --- TKeyImageComparer over the active index ---
  int CompareKeys(const uint8_t* a, const uint8_t* b, uint32_t Length) const override {
    // A Length below the full key compares a prefix, and keys that agree over it count as equal.
    // The field part is reversed for a descending index while the record number tail still
    // ascends, so equal values stay in record order.
    const uint32_t len = std::min<uint32_t>(Length, KeySize());
    const uint32_t field = std::min<uint32_t>(len, uint32_t(FieldPart()));
    int c = std::memcmp(a, b, field);
    if (c != 0) return (Descending() ? -c : c) < 0 ? -1 : 1;
    c = std::memcmp(a + field, b + field, len - field);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  uint32_t FullKeySize() const override { return KeySize(); }

 private:
  uint32_t KeySize() const {
    return FActive == 0 ? 5u : uint32_t(FieldPart() + 4);
  }
  size_t FieldPart() const {
    return FActive == 0 ? 5 : 1 + FieldKeySize(FFields[FIndexes[FActive].KeyFields[0] - 1u]);
  }
  bool Descending() const { return FActive != 0 && FIndexes[FActive].KeyDescendingFields[0]; }
  // Completes a partial key from byte Length on, so that it sorts before (low) or after (high) the
  // keys sharing its prefix. For a descending index the field part is turned round: a low bound
  // gets 0xFF there but 0x00 in the tail, and a high bound the opposite, which matches
  // CompareKeys.
  void Fill(uint8_t* Key, uint32_t Length, bool High) const {
    for (uint32_t i = Length; i < KeySize(); ++i)
      Key[i] = (i < FieldPart() && Descending()) != High ? 0xFF : 0x00;
  }
  template <typename F>
  void ForKeysInRange(const uint8_t* Low, const uint8_t* High, F f) {
    // Scans the records in physical order, building and testing a key for each one in use. Both
    // bounds are inclusive, and Low above High finds nothing. The callback gets record numbers in
    // ascending order, not in key order.
    std::vector<uint8_t> key(KeySize());
    for (uint32_t n = 1; n <= FRecords.size(); ++n) {
      if (GetRecordStatus(FRecords[n - 1].data()) != rsInUse) continue;
      FilterGetKeyValues(FRecords[n - 1].data(), key.data());
      if (CompareKeys(key.data(), Low, KeySize()) >= 0 && CompareKeys(key.data(), High, KeySize()) <= 0) f(n);
    }
  }

  std::vector<TFieldDefinition> FFields;
  uint16_t FRecordSize = 0;
  std::vector<TIndexDefinition> FIndexes;
  std::vector<std::vector<uint8_t>> FRecords;
  uint8_t FActive = 0;
  TLocaleCharMap FCharMap{};
};

}  // namespace corvane::testing_filters
