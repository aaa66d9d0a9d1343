/*
 * Keeps a cursor's copy of its active index and converts records into byte images that can be
 * ordered. LoadIndexState must succeed before the image methods mean anything; it checks the
 * definition and sets the fields they share. GetKeyValues, CompareKeys and FillKey then walk the
 * same layout, one flag byte plus the encoded value per field and a RecordID tail on non-unique
 * indexes, so a layout change has to reach all of them. KeyCompareLength supplies the prefix
 * length at which comparison stops and filling starts. The full-text index has its own layout and
 * branches off early in these methods.
 */
#include "engine/cursor/cursor_keys.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/field_value.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Layout of a full-text key image: 3 leading bytes, a 61-byte word, a
// 4-byte number.
constexpr uint32_t kTextWordStart = 3;
constexpr uint32_t kTextWordSize = 61;
constexpr uint32_t kTextNumberStart = kTextWordStart + kTextWordSize;  // 64

constexpr uint32_t kRecordIDTailSize = 4;

// Maps each byte to itself. The constructor points FCharMap here so that FillKey can read it
// before an index is loaded.
const TLocaleCharMap& IdentityMap() {
  static const TLocaleCharMap map = [] {
    TLocaleCharMap m{};
    for (size_t i = 0; i < m.size(); ++i) m[i] = static_cast<uint8_t>(i);
    return m;
  }();
  return map;
}

// Compares at most MaxChars characters of two texts held in key bytes that
// need not be NUL-terminated. MaxChars 0 compares nothing.
int CompareKeyText(int32_t locale_id, const uint8_t* a, const uint8_t* b, uint32_t max_chars) {
  if (max_chars == 0) return 0;
  std::string x(reinterpret_cast<const char*>(a), max_chars);
  std::string y(reinterpret_cast<const char*>(b), max_chars);
  // Cuts each text at its first NUL, so the zero padding of a short value does not reach the
  // locale comparison. A value filling all max_chars bytes stays whole, since c_str() supplies the
  // terminator.
  x.resize(std::strlen(x.c_str()));
  y.resize(std::strlen(y.c_str()));
  return CompareLocaleText(locale_id, x, y, false, static_cast<int32_t>(max_chars));
}

}  // namespace

TCursorKeys::TCursorKeys() : FCharMap(&IdentityMap()) {}

// --- Active index ---

void TCursorKeys::ClearIndexState() {
  FIndexPos = kPhysicalOrderPos;
  FIndexName.clear();
  FKeySize = 0;
  // Only the entries of loaded key fields are ever set.
  std::fill_n(FKeyFieldDefinitions.begin(), FKeyFieldCount, nullptr);
  // Must follow the fill above, which needs the old count to know how many pointers to clear.
  FKeyFieldCount = 0;
  FKeyFields.fill(0);
  FKeyDescending = false;
  FKeyDescendingFields.fill(false);
  FKeyCaseInsensitive = false;
  FKeyUnique = false;
  FKeyCompressionType = kcNone;
  FNoKeyStatistics = false;
  FKeyAscendingOnly = false;
  FKeyHasText = false;
}

void TCursorKeys::LoadIndexState(uint8_t Pos, const TIndexDefinition& Definition,
                                 const TLocaleCharMap& CharMap) {
  ClearIndexState();
  // Only the address is kept, so the map has to outlive its use by this object. ClearIndexState
  // leaves it in place.
  FCharMap = &CharMap;
  // Returns to physical order before raising, so a failed load leaves no half-loaded index. The
  // checks below rely on RaiseError not returning.
  const auto corrupt = [&] {
    ClearIndexState();
    TErrorContext context = CursorErrorContext();
    context.IndexName = Definition.IndexName;
    RaiseError(CORVANE_INDEXCORRUPT, context);
  };
  const uint8_t count = Definition.KeyFieldCount;
  if (count > kMaxKeyFields) corrupt();
  // Set ahead of the loop so that a failure at the third field still lets ClearIndexState reset
  // the two pointers already stored.
  FKeyFieldCount = count;
  uint32_t size = 0;
  for (uint8_t i = 0; i < count; ++i) {
    const TFieldDefinition* field = FindPhysicalField(Definition.KeyFields[i]);
    if (field == nullptr || field->DataType == dtBlob) corrupt();
    FKeyFieldDefinitions[i] = field;
    // Fields with key sizes 4 and 10 take 5 + 11 = 16 bytes with their flags; a non-unique index
    // adds 4, so its definition must state 20.
    size += FieldKeySize(*field) + 1u;
  }
  if (Pos == kTextIndexPos) {
    if (Definition.KeySize != kTextIndexKeySize) corrupt();
  } else {
    if (!Definition.KeyUnique) size += kRecordIDTailSize;
    if (count == 0 || size != Definition.KeySize || size > kKeyBufferSize) corrupt();
  }
  FIndexPos = Pos;
  FIndexName = Definition.IndexName;
  FKeySize = Definition.KeySize;
  FKeyFieldCount = count;
  FKeyFields = Definition.KeyFields;
  FKeyDescending = Definition.KeyDescending;
  FKeyDescendingFields = Definition.KeyDescendingFields;
  FKeyCaseInsensitive = Definition.KeyCaseInsensitive;
  FKeyUnique = Definition.KeyUnique;
  FKeyCompressionType = Definition.KeyCompressionType;
  FNoKeyStatistics = Definition.NoKeyStatistics;
  FKeyAscendingOnly = Pos != kTextIndexPos;
  for (uint8_t i = 0; i < count; ++i) {
    if (FKeyDescendingFields[i]) FKeyAscendingOnly = false;
    if (FKeyFieldDefinitions[i]->DataType == dtString) FKeyHasText = true;
  }
}

// --- Key images ---

void TCursorKeys::GetKeyValues(const uint8_t* RecordBuffer, uint8_t* KeyBuffer) const {
  // The zero fill is also the encoding of NULL: flag 0 and a zero value. NULLs thus compare equal
  // to each other and sort below values in an ascending field.
  std::memset(KeyBuffer, 0, FKeySize);
  if (FIndexPos == kTextIndexPos) return;
  uint32_t offset = 0;
  for (uint8_t i = 0; i < FKeyFieldCount; ++i) {
    const TFieldDefinition& field = *FKeyFieldDefinitions[i];
    if (!FieldIsNull(RecordBuffer, field)) {
      KeyBuffer[offset] = 1;
      FieldValueToKey(field, FieldValue(RecordBuffer, field), KeyBuffer + offset, FLocaleID,
                      FKeyCaseInsensitive && field.DataType == dtString);
    }
    offset += FieldKeySize(field) + 1u;
  }
  // The tail orders records with equal key fields by their RecordID.
  if (!FKeyUnique) IntegerToKey(GetRecordID(RecordBuffer), KeyBuffer + offset);
}

// Compares leading bytes, then the word, then the number. Only the word follows the locale; it
// stops at the first difference.
int TCursorKeys::CompareTextKeys(const uint8_t* A, const uint8_t* B) const {
  int r = CompareBytes(A, B, kTextWordStart);
  if (r != 0) return r;
  r = FLocaleID == 0 ? CompareBytes(A + kTextWordStart, B + kTextWordStart, kTextWordSize)
                     : CompareKeyText(FLocaleID, A + kTextWordStart, B + kTextWordStart, kTextWordSize);
  if (r != 0) return r;
  return CompareBytes(A + kTextNumberStart, B + kTextNumberStart, kTextIndexKeySize - kTextNumberStart);
}

int TCursorKeys::CompareKeys(const uint8_t* A, const uint8_t* B, uint32_t Length) const {
  if (A == nullptr) return 1;
  // Field by field, then the tail, is then one comparison of the bytes.
  if (FKeyAscendingOnly && (FLocaleID == 0 || !FKeyHasText)) return CompareBytes(A, B, Length);
  if (FIndexPos == kTextIndexPos) return CompareTextKeys(A, B);
  uint32_t offset = 0;
  for (uint8_t i = 0; i < FKeyFieldCount && offset < Length; ++i) {
    const TFieldDefinition& field = *FKeyFieldDefinitions[i];
    const uint32_t key_length = FieldKeySize(field);
    // The last field may be cut short by Length. With a 20-byte text field at offset 0 and Length
    // 6, the region is the flag and 5 characters.
    const uint32_t region = std::min(key_length + 1u, Length - offset);
    const bool descending = FKeyDescendingFields[i];
    int r;
    if (FLocaleID == 0 || field.DataType != dtString) {
      r = CompareBytes(A + offset, B + offset, region, descending);
    } else {
      // The flag is compared as a byte first, so NULL against a value is settled before the locale
      // sees any text.
      r = CompareBytes(A + offset, B + offset, 1, descending);
      if (r == 0) {
        r = CompareKeyText(FLocaleID, A + offset + 1, B + offset + 1, region - 1);
        if (descending) r = -r;
      }
    }
    if (r != 0) return r;
    offset += region;
  }
  if (offset >= Length) return 0;
  // The RecordID tail compares ascending even when key fields are descending; FillKey pads it the
  // same way.
  return CompareBytes(A + offset, B + offset, Length - offset);
}

// True when plain byte order equals key order. A descending field breaks that, as does text under
// a locale.
bool TCursorKeys::BytewiseOrder() const {
  if (FIndexPos == kTextIndexPos) return false;
  for (uint8_t i = 0; i < FKeyFieldCount; ++i) {
    if (FKeyDescendingFields[i]) return false;
    if (FLocaleID != 0 && FKeyFieldDefinitions[i]->DataType == dtString) return false;
  }
  return true;
}

// Descending fields do not matter here, unlike in BytewiseOrder: they flip the sign of a
// difference but never turn it into equality.
bool TCursorKeys::KeysCompareAsBytes() const {
  if (FIndexPos == kTextIndexPos) return false;
  if (FLocaleID == 0) return true;
  for (uint8_t i = 0; i < FKeyFieldCount; ++i)
    if (FKeyFieldDefinitions[i]->DataType == dtString) return false;
  return true;
}

// With a 20-byte first text field, FieldCount 0 and PartialLength 3 give 4: the flag and three
// characters. All fields of a non-unique index give their sum without the RecordID tail, so
// duplicates match.
uint32_t TCursorKeys::KeyCompareLength(uint8_t FieldCount, uint16_t PartialLength) const {
  if (FKeyUnique && FieldCount >= FKeyFieldCount && PartialLength == 0) return FKeySize;
  uint32_t length = 0;
  for (uint8_t i = 0; i < FieldCount && i < FKeyFieldCount; ++i)
    length += FieldKeySize(*FKeyFieldDefinitions[i]) + 1u;
  if (PartialLength > 0 && FieldCount < FKeyFieldCount) length += PartialLength + 1u;
  return std::min<uint32_t>(length, FKeySize);
}

void TCursorKeys::FillKey(uint8_t* Key, uint32_t Length, bool High) const {
  const uint8_t lowest = (*FCharMap)[0], highest = (*FCharMap)[255];
  if (FIndexPos == kTextIndexPos) {
    // Length counts a flag byte that this layout replaces with 3 leading bytes, hence the shift by
    // 2. Length 5 keeps four word characters, bytes 3 to 6, and fills from byte 7. Lengths 0 and 1
    // fill the whole word.
    const uint32_t start = Length + 2 <= 2 ? kTextWordStart : Length + 2;
    if (start <= kTextNumberStart)
      std::memset(Key + start, High ? highest : lowest, kTextNumberStart - start);
    if (FKeySize > kTextNumberStart)
      std::memset(Key + kTextNumberStart, High ? 0xFF : 0x00, FKeySize - kTextNumberStart);
    return;
  }
  uint32_t region_start = 0;
  for (uint8_t i = 0; i < FKeyFieldCount; ++i) {
    const TFieldDefinition& field = *FKeyFieldDefinitions[i];
    const uint32_t region_end = region_start + FieldKeySize(field) + 1u;
    // Fields ending before Length are left alone. With regions 0 to 5 and 5 to 16 and Length 8,
    // only bytes 8 to 15 are filled. A field wholly past Length has its flag byte filled too.
    if (region_end >= Length) {
      const bool is_string = field.DataType == dtString;
      // The fill that sorts lowest (or highest) in the field's direction.
      const bool take_high = High != FKeyDescendingFields[i];
      const uint8_t fill = is_string ? (take_high ? highest : lowest) : (take_high ? 0xFF : 0x00);
      const uint32_t from = std::max(Length, region_start);
      std::memset(Key + from, fill, region_end - from);
    }
    region_start = region_end;
  }
  if (region_start < FKeySize) {
    const uint32_t from = std::max(Length, region_start);
    if (from < FKeySize) std::memset(Key + from, High ? 0xFF : 0x00, FKeySize - from);
  }
}

void TCursorKeys::SetKeyLowValues(uint8_t* Key, uint32_t Length) const { FillKey(Key, Length, false); }

void TCursorKeys::SetKeyHighValues(uint8_t* Key, uint32_t Length) const { FillKey(Key, Length, true); }

// --- Matching indexes to fields ---

bool TCursorKeys::CompareIndexDefinitions(const TIndexDefinition& First, const TIndexDefinition& Second,
                                          bool PartialFieldsMatch, bool DescendingFieldsMatch) const {
  size_t first_count = 0;
  bool has_string = false;
  // First's fields are counted up to the first zero field number, not by KeyFieldCount.
  while (first_count < kMaxKeyFields && First.KeyFields[first_count] != 0) {
    const TFieldDefinition* field = FindPhysicalField(First.KeyFields[first_count]);
    if (field != nullptr && field->DataType == dtString) has_string = true;
    ++first_count;
  }
  if (!PartialFieldsMatch && First.KeyFieldCount != Second.KeyFieldCount) return false;
  if (DescendingFieldsMatch && First.KeyDescending != Second.KeyDescending) return false;
  if (has_string && First.KeyCaseInsensitive != Second.KeyCaseInsensitive) return false;
  for (size_t i = 0; i < first_count; ++i) {
    // Order counts: fields 3, 5 match the start of 3, 5, 7 but not 5, 3.
    if (Second.KeyFields[i] != First.KeyFields[i]) return false;
    if (DescendingFieldsMatch && First.KeyDescendingFields[i] != Second.KeyDescendingFields[i]) return false;
  }
  return true;
}

bool TCursorKeys::IndexAvailableForFields(const std::array<TIndexDefinition, kIndexPositions>& Definitions,
                                          uint8_t IndexCount, uint8_t NumberOfFields, const uint16_t* Fields,
                                          bool IsCaseInsensitive, bool MatchDescending,
                                          uint8_t& AvailableIndexPos) const {
  TIndexDefinition wanted;
  wanted.KeyFieldCount = std::min<uint8_t>(NumberOfFields, kMaxKeyFields);
  for (uint8_t i = 0; i < wanted.KeyFieldCount; ++i) wanted.KeyFields[i] = Fields[i];
  wanted.KeyCaseInsensitive = IsCaseInsensitive;
  const uint8_t last = std::min<uint8_t>(IndexCount, kMaxSecondaryIndexes);
  // Position 0 is tried as well as the IndexCount positions after it, and the lowest match wins.
  // AvailableIndexPos is left untouched when nothing matches.
  for (uint8_t pos = 0; pos <= last; ++pos) {
    if (CompareIndexDefinitions(wanted, Definitions[pos], true, MatchDescending)) {
      AvailableIndexPos = pos;
      return true;
    }
  }
  return false;
}

}  // namespace corvane
