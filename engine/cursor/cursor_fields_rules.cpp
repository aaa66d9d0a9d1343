// Defaults, validity checks, automatic values and the record hash of
// TCursorFields.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/cursor/cursor_fields.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/date_time.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/numbers.h"
#include "engine/storage/record_image.h"
#include "engine/storage/table_names.h"
#include "engine/storage/text_utils.h"

namespace corvane {

namespace {

// The highest automatic number. NextAutoValue starts again at 1 after it, and SetAutoIncFields
// treats a counter standing here as ready to wrap.
constexpr int32_t kMaxAutoValue = std::numeric_limits<int32_t>::max();

// The limit is tested before the addition because adding 1 to 2,147,483,647 would overflow a
// signed integer, which is undefined. So 0 gives 1, 41 gives 42 and the limit gives 1.
int32_t NextAutoValue(int32_t last) { return last == kMaxAutoValue ? 1 : last + 1; }

// The caller passes the range of the stored type, so its narrowing cast cannot change the value:
// "40000" for a small integer raises a convert error instead of being stored as -25536.
int64_t ParseIntegerText(const std::string& text, int64_t min, int64_t max) {
  int64_t v;
  if (!TryTextToInt64(text, v) || v < min || v > max) RaiseConvertError(SInvalidInteger, text);
  return v;
}

// Milliseconds of the day of a date-time value.
int32_t TimeOfDay(TDateTime value) { return DateTimeToMSecs(value - std::floor(value)); }

// The stored value of a non-string constant of the field's type, written to
// Value (DataSize bytes, zeroed first). Keywords are taken only when
// AllowKeywords.
void ConstantToValue(const TFieldDefinition& field, const std::string& text, bool allow_keywords,
                     uint8_t* value) {
  // CheckBounds uses one buffer for the minimum and then the maximum, so bytes of the first must
  // not survive into the second.
  std::memset(value, 0, field.DataSize);
  // With keywords refused, no keyword comparison below matches, and a bound written as
  // CURRENT_DATE goes to the date parser like any other text.
  const std::string keyword = allow_keywords ? UpperName(text) : std::string();
  switch (field.DataType) {
    case dtDate:
      PutLEInt32(value, DateTimeToDayNumber(keyword == "CURRENT_DATE" ? std::floor(Now())
                                                                      : ParseAnsiDate(text)));
      return;
    case dtBoolean:
      PutLE16(value, ParseAnsiBoolean(text) ? 1 : 0);
      return;
    case dtSmallInt:
      PutLEInt16(value, static_cast<int16_t>(ParseIntegerText(text, INT16_MIN, INT16_MAX)));
      return;
    case dtInteger:
      PutLEInt32(value, static_cast<int32_t>(ParseIntegerText(text, INT32_MIN, INT32_MAX)));
      return;
    case dtWord:
      PutLE16(value, static_cast<uint16_t>(ParseIntegerText(text, 0, UINT16_MAX)));
      return;
    case dtLargeInt:
      PutLEInt64(value, ParseIntegerText(text, INT64_MIN, INT64_MAX));
      return;
    case dtFloat:
      PutLEFloat64(value, ParseAnsiFloat(text));
      return;
    case dtBCD:
      CurrencyToEngineBCD(field.DataDecimals, value, ParseAnsiCurrency(text));
      return;
    case dtTime:
      PutLEInt32(value, keyword == "CURRENT_TIME" ? TimeOfDay(Now()) : DateTimeToMSecs(ParseAnsiTime(text)));
      return;
    case dtTimeStamp: {
      // The three keywords keep different parts of the clock value. If Now() is 45000.75,
      // CURRENT_TIMESTAMP gives 45000.75, CURRENT_DATE 45000.0 and CURRENT_TIME 0.75.
      TDateTime v;
      if (keyword == "CURRENT_TIMESTAMP") v = Now();
      else if (keyword == "CURRENT_DATE") v = std::floor(Now());
      else if (keyword == "CURRENT_TIME") v = Now() - std::floor(Now());
      else v = ParseAnsiDateTime(text);
      PutLEFloat64(value, DateTimeToTimeStamp(v));
      return;
    }
    default:
      return;  // all zero
  }
}

// Orders a stored value against the stored value of a bound: -1, 0, 1.
int CompareStoredValues(const TFieldDefinition& field, const uint8_t* a, const uint8_t* b) {
  // Compares with < alone rather than subtracting, so integers at opposite ends of their range
  // cannot overflow into the wrong sign.
  auto order = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (field.DataType) {
    case dtDate: case dtInteger: case dtTime:
      return order(GetLEInt32(a), GetLEInt32(b));
    case dtBoolean:  // false before true; any non-zero word counts as true
      return order(GetLE16(a) != 0, GetLE16(b) != 0);
    case dtSmallInt:
      return order(GetLEInt16(a), GetLEInt16(b));
    case dtWord:
      return order(GetLE16(a), GetLE16(b));
    case dtLargeInt:
      return order(GetLEInt64(a), GetLEInt64(b));
    case dtFloat: case dtTimeStamp:
      return order(GetLEFloat64(a), GetLEFloat64(b));
    case dtBCD: {
      // A damaged value that does not convert sorts at the end of its sign.
      TCurrency x, y;
      // The sign comes from the top bit of the second byte. A damaged negative value therefore
      // compares as MinCurrency and falls below any higher minimum, while a damaged positive one
      // exceeds any lower maximum.
      if (!TryEngineBCDToCurrency(a, x)) x = (a[1] & 0x80) != 0 ? MinCurrency : MaxCurrency;
      if (!TryEngineBCDToCurrency(b, y)) y = (b[1] & 0x80) != 0 ? MinCurrency : MaxCurrency;
      return order(x, y);
    }
    default:
      return 0;
  }
}

// Types whose values have an order a bound can be checked against.
bool HasBoundOrder(const TFieldDefinition& field) {
  // Every type accepted here, strings apart, needs a case in both ConstantToValue and
  // CompareStoredValues. A type missing from the comparison would always compare equal, and its
  // bounds would silently have no effect.
  switch (field.DataType) {
    case dtString:
      return field.SubType != stWideChar;
    case dtDate: case dtBoolean: case dtSmallInt: case dtInteger: case dtFloat: case dtBCD:
    case dtTime: case dtTimeStamp: case dtWord: case dtLargeInt:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TCursorFields::StoreDefault(const TFieldDefinition& field, uint8_t* record) {
  // Strings skip ConstantToValue because PutPhysicalField takes their text directly. The
  // upper-cased copy serves only to recognise the keyword; an ordinary default is stored as
  // written.
  if (field.DataType == dtString) {
    const std::string text = UpperName(field.Default) == "CURRENT_GUID" ? NewGUIDText() : field.Default;
    PutPhysicalField(field.FieldNum, record, text.c_str());
    return;
  }
  std::vector<uint8_t> value(field.DataSize, 0);
  // Keywords are allowed for defaults, unlike bounds, so CURRENT_DATE is worked out anew for each
  // record that is initialised.
  ConstantToValue(field, field.Default, true, value.data());
  PutPhysicalField(field.FieldNum, record, value.data());
}

void TCursorFields::InitRecord(uint8_t* RecordBuffer) try {
  ClearRecord(RecordBuffer);
  if (!FHasDefaultValues || FPhysicalFields == nullptr) return;
  // Defaults come from the physical definitions, whatever fields the cursor shows. BLOB fields are
  // left cleared, since their slot takes a handle and not a value.
  for (const TFieldDefinition& field : *FPhysicalFields)
    if (!field.Default.empty() && field.DataType != dtBlob) StoreDefault(field, RecordBuffer);
} CORVANE_MEMORY_ERRORS

void TCursorFields::CheckBounds(const TFieldDefinition& field, const uint8_t* record) const {
  if (!HasBoundOrder(field)) return;
  const uint8_t* value = FieldValue(record, field);
  const bool is_null = FieldIsNull(record, field);
  if (field.DataType == dtString) {
    // The stored text, bounded by the field; a NULL string counts as "".
    std::string text;
    if (!is_null) {
      // The scan stops one byte short of DataSize even without a terminator: a field of 11 bytes
      // yields at most 10 characters. Adding 1 on the left also keeps a DataSize of 0 from
      // wrapping.
      size_t length = 0;
      while (length + 1u < field.DataSize && value[length] != 0) ++length;
      text.assign(reinterpret_cast<const char*>(value), length);
    }
    if (!field.Minimum.empty() && CompareLocaleText(FLocaleID, text, field.Minimum, false) < 0)
      RaiseFieldError(CORVANE_MINVALERR, field.FieldName);
    if (!field.Maximum.empty() && CompareLocaleText(FLocaleID, text, field.Maximum, false) > 0)
      RaiseFieldError(CORVANE_MAXVALERR, field.FieldName);
    return;
  }
  // A NULL of any other type passes both bounds; only the Required check can refuse it.
  if (is_null) return;
  std::vector<uint8_t> bound(field.DataSize, 0);
  if (!field.Minimum.empty()) {
    // The bound is converted on every check, so a minimum that does not parse raises a convert
    // error here and not a bounds error.
    ConstantToValue(field, field.Minimum, false, bound.data());
    if (CompareStoredValues(field, value, bound.data()) < 0)
      RaiseFieldError(CORVANE_MINVALERR, field.FieldName);
  }
  if (!field.Maximum.empty()) {
    ConstantToValue(field, field.Maximum, false, bound.data());
    if (CompareStoredValues(field, value, bound.data()) > 0)
      RaiseFieldError(CORVANE_MAXVALERR, field.FieldName);
  }
}

void TCursorFields::CheckRecordValidity(const uint8_t* RecordBuffer) const {
  if (FPhysicalFields == nullptr) return;
  for (const TFieldDefinition& field : *FPhysicalFields) {
    if (!field.Required && field.Minimum.empty() && field.Maximum.empty()) continue;
    // Tested before the bounds so that a NULL required string is reported as missing, not as below
    // its minimum. The first field that fails ends the whole check.
    if (field.Required && FieldIsNull(RecordBuffer, field))
      RaiseFieldError(CORVANE_REQDERR, field.FieldName);
    CheckBounds(field, RecordBuffer);
  }
}

void TCursorFields::SetAutoIncFields(uint8_t* RecordBuffer, bool Increment, int32_t& LastAutoIncID) const {
  if (FPhysicalFields == nullptr) return;
  for (const TFieldDefinition& field : *FPhysicalFields) {
    if (field.DataType != dtInteger || field.SubType != stAutoInc) continue;
    uint8_t* value = FieldValue(RecordBuffer, field);
    // The first pass assigns without moving the counter: with LastAutoIncID at 7, every NULL
    // auto-increment field gets 8. The counter reaches 8 only in a later call with Increment true.
    if (!Increment) {
      if (FieldIsNull(RecordBuffer, field)) {
        PutLEInt32(value, NextAutoValue(LastAutoIncID));
        // Without clearing the flag the field would still read as NULL, and the Increment pass
        // would skip its new number.
        SetFieldNull(RecordBuffer, field, false);
      }
    } else if (!FieldIsNull(RecordBuffer, field)) {
      const int32_t v = GetLEInt32(value);
      // At the limit the record's value is taken even though it is smaller, which completes the
      // wrap: the record got 1, so the counter becomes 1. Otherwise an explicit 3 leaves a counter
      // of 10 alone.
      LastAutoIncID = LastAutoIncID == kMaxAutoValue ? v : std::max(LastAutoIncID, v);
    }
  }
}

void TCursorFields::SetRecordID(uint8_t* RecordBuffer, bool Increment, bool SuppressRecordIDs,
                                int32_t& LastRecordID) const {
  if (!Increment) {
    // The corvane:: prefix is needed because this method's own name hides the free function that
    // writes the record prefix.
    if (!SuppressRecordIDs) corvane::SetRecordID(RecordBuffer, NextAutoValue(LastRecordID));
  } else {
    LastRecordID = std::max(LastRecordID, corvane::GetRecordID(RecordBuffer));
  }
}

std::string_view TCursorFields::RecordHashImage(const uint8_t* RecordBuffer) {
  const bool table_records = HoldsTableRecords();
  // Without BLOB fields the view points straight into RecordBuffer and nothing is copied, so it is
  // good only while the caller keeps that buffer unchanged.
  if (table_records && BlobFieldCount() == 0) {
    // The comparison keeps the unsigned size from wrapping when the record is no longer than its
    // prefix.
    const size_t size = FPhysicalRecordSize > kRecordPrefixSize ? FPhysicalRecordSize - kRecordPrefixSize : 0;
    return std::string_view(reinterpret_cast<const char*>(RecordBuffer) + kRecordPrefixSize, size);
  }
  // Skipped fields stay zero at their usual offsets, so a changed BLOB handle does not alter the
  // hash and the other fields keep their places.
  FHashWorkBuffer.assign(FRecordSize, 0);
  const std::vector<TFieldDefinition>& fields =
      table_records && FPhysicalFields ? *FPhysicalFields : FFieldDefinitions;
  for (const TFieldDefinition& field : fields) {
    // Expression fields are computed, not stored, and lie behind the record.
    if (field.DataType == dtBlob || field.Hidden || field.ExpressionField) continue;
    // The extra byte is the NULL flag in front of the value: a 4-byte integer copies 5 bytes, and
    // a NULL hashes differently from a stored zero.
    std::memcpy(FHashWorkBuffer.data() + field.Offset, RecordBuffer + field.Offset, 1u + field.DataSize);
  }
  // The work buffer spans the cursor's record, but for table records the image ends at the
  // physical size, which leaves out the expression slots behind it.
  const uint16_t end = table_records ? FPhysicalRecordSize : FRecordSize;
  const size_t size = end > kRecordPrefixSize ? end - kRecordPrefixSize : 0;
  return std::string_view(reinterpret_cast<const char*>(FHashWorkBuffer.data()) + kRecordPrefixSize, size);
}

void TCursorFields::CalcRecordHash(const uint8_t* RecordBuffer, TMD5Digest& Digest) {
  const std::string_view image = RecordHashImage(RecordBuffer);
  Digest = MD5DigestOfBuffer(image.data(), image.size());
}

}  // namespace corvane
