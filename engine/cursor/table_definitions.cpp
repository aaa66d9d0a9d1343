/*
 * Validates and normalises the definitions of a table and computes the sizes and offsets that
 * follow from them. CheckTableDefinition tests the header settings, then the fields, then the
 * indexes; the order matters because key sizes are computed from field definitions that the field
 * checks have completed. The work is done in place on the caller's definitions, and the first
 * broken rule leaves as an exception through Raise. GetMaxPageSize is a separate path that picks a
 * page size without validating anything.
 */
#include "engine/cursor/table_definitions.h"

#include <algorithm>
#include <unordered_map>

#include "engine/storage/field_value.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/text_utils.h"

namespace corvane {

namespace {

// An empty Field or Index leaves the name already in the caller's context untouched.
[[noreturn]] void Raise(uint16_t Code, const TErrorContext& Context, const std::string& Field = {},
                        const std::string& Index = {}) {
  TErrorContext context = Context;
  if (!Field.empty()) context.FieldName = Field;
  if (!Index.empty()) context.IndexName = Index;
  RaiseError(Code, context);
}

bool IsStringLike(uint8_t DataType) {
  return DataType == dtString || DataType == dtBytes || DataType == dtVarBytes;
}

const TFieldDefinition* FindByNumber(const std::vector<TFieldDefinition>& Fields, uint16_t Number) {
  for (const TFieldDefinition& f : Fields)
    if (f.FieldNum == Number) return &f;
  return nullptr;
}

// The returned function holds a reference, so Fields must outlive it.
TFieldLookup LookupIn(const std::vector<TFieldDefinition>& Fields) {
  return [&Fields](uint16_t number) { return FindByNumber(Fields, number); };
}

// The names of the fields as the definition loop meets them, keyed by
// TextAnsiKey. When the loop reaches field j it has stored the trimmed names
// of the fields before j, and trims each name again before comparing, so
// field j's trimmed name is compared with the earlier fields' names trimmed
// twice and the later fields' names trimmed once.
class TFieldNameKeys {
 public:
  // All names start in later_, and TakenByOther moves them one by one to earlier_. Counting keys
  // this way finds duplicates without comparing every pair of fields.
  explicit TFieldNameKeys(const std::vector<TFieldDefinition>& Fields) : once_(Fields.size()), twice_(Fields.size()) {
    for (size_t k = 0; k < Fields.size(); ++k) {
      const std::string trimmed = TrimDefinitionName(Fields[k].FieldName);
      const std::string again = TrimDefinitionName(trimmed);
      once_[k] = TextAnsiKey(trimmed);
      // The second trim matters when the cut to 60 bytes leaves a blank at the end: 59 letters, a
      // blank and more text give 60 bytes first and 59 after the second trim.
      twice_[k] = again == trimmed ? once_[k] : TextAnsiKey(again);
      ++later_[once_[k]];
    }
  }

  // The key of field j's trimmed name.
  const std::string& Key(size_t j) const { return once_[j]; }

  // Whether another field bears field j's name.
  // REQUIRES: called once for each j in increasing order.
  bool TakenByOther(size_t j) {
    // The field's own name leaves later_ before the counting and enters earlier_ after it;
    // otherwise each field would be its own duplicate.
    --later_[once_[j]];
    const bool taken = Count(later_, once_[j]) > 0 || Count(earlier_, once_[j]) > 0;
    ++earlier_[twice_[j]];
    return taken;
  }

 private:
  using TCounts = std::unordered_map<std::string, int>;
  static int Count(const TCounts& counts, const std::string& key) {
    const auto it = counts.find(key);
    return it == counts.end() ? 0 : it->second;
  }

  std::vector<std::string> once_, twice_;
  TCounts earlier_, later_;
};

// Records end at 64 KiB: the offsets are 16-bit.
constexpr uint32_t kMaxRecordEnd = 65535;

}  // namespace

bool ValidNameStart(const std::string& Name) {
  if (Name.empty()) return false;
  // Without the unsigned cast, bytes from 128 up would be negative where char is signed and fail
  // the range test.
  const auto c = static_cast<unsigned char>(Name[0]);
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 128 && c <= 254);
}

std::string TrimDefinitionName(const std::string& Name) {
  std::string trimmed = TrimText(Name);
  // The cut comes after the trim, so a shortened name can end in a blank.
  if (trimmed.size() > kMaxIndexNameLength) trimmed.resize(kMaxIndexNameLength);
  return trimmed;
}

std::string IndexErrorName(uint8_t Pos, const TIndexDefinition& Definition) {
  return Pos == 0 ? std::string("Primary") : Definition.IndexName;
}

void InstallDefaultPrimaryIndex(TIndexDefinition& Primary) {
  if (Primary.KeyFields[0] != 0) return;
  Primary = AutoPrimaryIndexDefinition();
}

// Each key field costs one byte on top of its own key size: RecordID with a field of key size 20
// gives 5 + 21 = 26 bytes, or 30 when the index is not unique. An unknown field adds no bytes but
// is still counted in FieldCount.
uint32_t IndexKeySize(const TIndexDefinition& Definition, const TFieldLookup& FieldByNumber, uint8_t* FieldCount) {
  uint32_t size = 0;
  size_t count = 0;
  for (; count < kMaxKeyFields && Definition.KeyFields[count] != 0; ++count) {
    const uint16_t number = Definition.KeyFields[count];
    if (number == kRecordIDFieldNum) {
      size += 5;
    } else if (number == kRecordHashFieldNum) {
      size += 17;
    } else if (const TFieldDefinition* field = FieldByNumber(number)) {
      size += FieldKeySize(*field) + 1u;
    }
  }
  if (FieldCount) *FieldCount = static_cast<uint8_t>(count);
  return Definition.KeyUnique ? size : size + 4;
}

void CheckTableDefinition(const TTableDefinitionSettings& Settings, std::vector<TFieldDefinition>& Fields,
                          uint8_t IndexCount, TIndexDefinitions& Indexes, const TLocaleAvailable& LocaleAvailable,
                          const TErrorContext& Context) {
  if (Settings.Encrypted) {
    // Only this check sees the trimmed text; a password of nothing but blanks fails as empty.
    const std::string password = TrimText(Settings.Password);
    if (password.empty() || password.size() > kMaxPasswordLength) Raise(CORVANE_INVALIDPASSWORD, Context);
  }
  // An empty LocaleAvailable function counts as no locale but 0 being available.
  if (Settings.LocaleID != 0 && !(LocaleAvailable && LocaleAvailable(Settings.LocaleID)))
    Raise(CORVANE_CANNOTLOADLDDRV, Context);
  if (Fields.empty() || Fields.size() > kMaxTableFields) Raise(CORVANE_FLDLIMIT, Context);
  if (Settings.IndexPageSize < kMinIndexPageSize || Settings.IndexPageSize > kMaxIndexPageSize)
    Raise(CORVANE_INDEXLIMIT, Context);
  if (IndexCount > kMaxSecondaryIndexes) Raise(CORVANE_INDEXLIMIT, Context);
  if (Settings.BlobBlockSize < kMinBlobBlockSize || Settings.BlobBlockSize > kMaxBlobBlockSize)
    Raise(CORVANE_BLOBLIMIT, Context);
  CheckFieldDefinitions(true, Fields, false, Context);
  CheckIndexDefinitions(Settings.IndexPageSize, IndexCount, Indexes, Fields, Context);
}

void CheckFieldDefinitions(bool AssignOffsets, std::vector<TFieldDefinition>& Fields, bool ExpressionFieldsAllowed,
                           const TErrorContext& Context) {
  uint32_t offset = 25;
  TFieldNameKeys names(Fields);
  const std::string record_id = TextAnsiKey("RecordID"), record_hash = TextAnsiKey("RecordHash");
  std::unordered_map<uint16_t, int> numbers;  // fields bearing each number
  // Counted before the loop, so the first of two fields sharing a number already fails.
  for (const TFieldDefinition& f : Fields) ++numbers[f.FieldNum];
  for (size_t j = 0; j < Fields.size(); ++j) {
    TFieldDefinition& f = Fields[j];
    f.FieldName = TrimDefinitionName(f.FieldName);
    const std::string& name = f.FieldName;
    if (!ValidNameStart(name) || names.Key(j) == record_id || names.Key(j) == record_hash)
      Raise(CORVANE_INVALIDFIELDNAME, Context, name);
    if (names.TakenByOther(j)) Raise(CORVANE_INVALIDFIELDNAME, Context, name);
    // The numbers of RecordID and RecordHash are exempt from the test for duplicates.
    if (numbers[f.FieldNum] > 1 && f.FieldNum != kRecordIDFieldNum && f.FieldNum != kRecordHashFieldNum)
      Raise(CORVANE_INVALIDFLDTYPE, Context, name);
    if (f.DataType == 0 || !IsValidDataType(f.DataType)) Raise(CORVANE_INVALIDFLDTYPE, Context, name);
    if (IsStringLike(f.DataType)) {
      const uint16_t limit = f.SubType == stWideChar ? kMaxWideStringFieldLength : kMaxStringFieldLength;
      if (f.Length < 1 || f.Length > limit) Raise(CORVANE_INVALIDFLDTYPE, Context, name);
    } else {
      // A length given for any other type is dropped without an error.
      f.Length = 0;
    }
    if (!IsValidFieldValueText(f.Default, f.DataType) || !IsValidFieldValueText(f.Minimum, f.DataType) ||
        !IsValidFieldValueText(f.Maximum, f.DataType))
      Raise(CORVANE_INVALIDVCHKSTRUCT, Context, name);
    // Level 0 passes for every type; levels 1 to 9 need a BLOB field.
    if (f.Compression != 0 && (f.DataType != dtBlob || f.Compression > 9)) Raise(CORVANE_INVALIDFLDTYPE, Context, name);
    if (f.ExpressionField && !ExpressionFieldsAllowed) Raise(CORVANE_INVALIDFLDTYPE, Context, name);
    if (f.DataType != dtBCD) f.Decimals = 0;
    // Runs once Length and Decimals are settled, since the sizes are derived from the normalised
    // definition.
    SetFieldDataSize(f);
    SetFieldDataDecimals(f);
    // Expression fields take no room in the record and do not move the offset.
    if (f.ExpressionField) continue;
    if (AssignOffsets) {
      // Each field takes one byte more than its DataSize: with a first field of 4 bytes at 25, the
      // next starts at 30. The end is tested before the offset is narrowed to 16 bits.
      if (offset + f.DataSize + 1u > kMaxRecordEnd) Raise(CORVANE_FLDLIMIT, Context);
      f.Offset = static_cast<uint16_t>(offset);
    }
    offset += f.DataSize + 1u;
  }
}

void CheckIndexDefinitions(int32_t IndexPageSize, uint8_t IndexCount, TIndexDefinitions& Indexes,
                           const std::vector<TFieldDefinition>& Fields, const TErrorContext& Context) {
  // The bound keeps a too large IndexCount from running past the secondary slots.
  const uint8_t last = std::min<uint8_t>(IndexCount, kMaxSecondaryIndexes);
  for (uint8_t pos = 0; pos <= last; ++pos) {
    TIndexDefinition& d = Indexes[pos];
    if (pos == 0) {
      d.IndexName.clear();
      // The primary index is nameless and unique whatever the caller set; with an empty key list
      // it is replaced as a whole.
      d.KeyUnique = true;
      InstallDefaultPrimaryIndex(d);
    } else {
      d.IndexName = TrimDefinitionName(d.IndexName);
      if (!ValidNameStart(d.IndexName)) Raise(CORVANE_INVALIDINDEXNAME, Context, {}, d.IndexName);
      // Names in later slots have not been normalised yet, so each is trimmed for the comparison.
      for (uint8_t other = 1; other <= last; ++other)
        if (other != pos && SameTextAnsi(TrimDefinitionName(Indexes[other].IndexName), d.IndexName))
          Raise(CORVANE_INDEXEXISTS, Context, {}, d.IndexName);
    }
    const std::string index_name = IndexErrorName(pos, d);
    uint32_t size = 0;
    size_t count = 0;
    bool ended = false;
    for (size_t i = 0; i < kMaxKeyFields; ++i) {
      const uint16_t number = d.KeyFields[i];
      // The loop goes on after a 0 to catch gaps: {3, 0, 5} raises at the 5, while {3, 5, 0}
      // passes.
      if (number == 0) {
        ended = true;
        continue;
      }
      if (ended) Raise(CORVANE_INVALIDIDXDESC, Context, std::to_string(number), index_name);
      ++count;
      if (number == kRecordIDFieldNum) {
        size += 5;
      } else if (number == kRecordHashFieldNum) {
        size += 17;
      } else {
        const TFieldDefinition* field = FindByNumber(Fields, number);
        if (field == nullptr) Raise(CORVANE_INVALIDIDXDESC, Context, std::to_string(number), index_name);
        if (field->DataType == dtBlob) Raise(CORVANE_SEARCHCOLREQD, Context, field->FieldName, index_name);
        size += FieldKeySize(*field) + 1u;
      }
    }
    // Tested before the 4 bytes of a non-unique index are added. For a page of 4,096 bytes the
    // limit is (4096 - 13) / 3 = 1361, or kMaxComputedKeySize if that is smaller.
    if (size < 1 || size > MaxKeySizeForPage(IndexPageSize)) Raise(CORVANE_INVALIDKEY, Context, {}, index_name);
    if (!d.KeyUnique) size += 4;
    d.KeySize = static_cast<uint16_t>(size);
    d.KeyFieldCount = static_cast<uint8_t>(count);
  }
  // The full-text slot is filled in whatever IndexCount says. Only its key fields come from the
  // caller, and an empty list is accepted with a count of 0.
  TIndexDefinition& text = Indexes[kTextIndexPos];
  text.IndexName = kTextIndexName;
  text.KeySize = kTextIndexKeySize;
  text.KeyCompressionType = kcFull;
  text.NoKeyStatistics = true;
  bool ended = false;
  size_t count = 0;
  for (size_t i = 0; i < kMaxKeyFields; ++i) {
    const uint16_t number = text.KeyFields[i];
    if (number == 0) {
      ended = true;
      continue;
    }
    if (ended) Raise(CORVANE_INVALIDIDXDESC, Context, std::to_string(number), kTextIndexName);
    ++count;
    const TFieldDefinition* field = FindByNumber(Fields, number);
    if (field == nullptr) Raise(CORVANE_INVALIDIDXDESC, Context, std::to_string(number), kTextIndexName);
    // Only strings and memos can be text-indexed; other BLOB subtypes are refused.
    if (field->DataType != dtString && !(field->DataType == dtBlob && field->SubType == stMemo))
      Raise(CORVANE_SEARCHCOLREQD, Context, field->FieldName, kTextIndexName);
  }
  text.KeyFieldCount = static_cast<uint8_t>(count);
}

// Fields is a copy, so the sizes computed here stay local, but slot 0 of the caller's Indexes is
// changed.
int32_t GetMaxPageSize(std::vector<TFieldDefinition> Fields, uint8_t IndexCount, TIndexDefinitions& Indexes) {
  for (TFieldDefinition& f : Fields) SetFieldDataSize(f);
  InstallDefaultPrimaryIndex(Indexes[0]);
  Indexes[0].KeyUnique = true;
  const TFieldLookup lookup = LookupIn(Fields);
  uint32_t largest = 0;
  const uint8_t last = std::min<uint8_t>(IndexCount, kMaxSecondaryIndexes);
  for (uint8_t pos = 0; pos <= last; ++pos) largest = std::max(largest, IndexKeySize(Indexes[pos], lookup));
  // A largest key of 256 bytes still gives 4,096, one of 300 gives 8,192 and one of 600 gives
  // 16,384.
  if (largest <= 256) return 4096;
  if (largest <= 512) return 8192;
  return 16384;
}

}  // namespace corvane
