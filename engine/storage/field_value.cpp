/*
 * Derives how many bytes a field value takes in a record, in a key and as an expression value, and
 * checks texts meant as field constants. The size functions work from type, subtype and length
 * alone, except FieldKeySize, which relies on a DataSize already set.
 */
#include "engine/storage/ansi_literals.h"
#include "engine/storage/field_value.h"
#include "engine/storage/table_names.h"


namespace corvane {

uint16_t FieldDataSizeOf(uint8_t data_type, uint8_t sub_type, uint16_t length) {
  switch (data_type) {
    // The extra byte is added once, also for wide text: length 20 gives 21 bytes, or 41 with
    // stWideChar.
    case dtString:
      // Lengths come from checked definitions (at most 512); wrap cannot occur
      // for them, and a damaged length is caught by the header check.
      return static_cast<uint16_t>(sub_type == stWideChar ? 2u * length + 1u : length + 1u);
    case dtDate: case dtInteger: case dtTime:
      return 4;
    case dtBlob: case dtFloat: case dtTimeStamp: case dtLargeInt:
      return 8;
    case dtBoolean: case dtSmallInt: case dtWord:
      return 2;
    case dtBCD:
      return 34;
    // dtBytes and dtVarBytes take their declared length with no extra byte; unlisted codes get the
    // same treatment.
    default:
      return length;
  }
}

// Call this again after changing DataType, SubType or Length, since DataSize does not follow them
// by itself.
void SetFieldDataSize(TFieldDefinition& d) {
  d.DataSize = FieldDataSizeOf(d.DataType, d.SubType, d.Length);
}

void SetFieldDataDecimals(TFieldDefinition& d) { d.DataDecimals = d.Decimals; }

uint32_t DataTypeValueSize(uint8_t data_type, uint8_t sub_type) {
  switch (data_type) {
    case dtString:
      return sub_type == stWideChar ? 256 : sub_type == stGUID ? 39 : 513;
    case dtBlob: case dtBytes: case dtVarBytes:
      return 513;
    case dtDate: case dtInteger: case dtTime:
      return 4;
    case dtBoolean: case dtSmallInt: case dtWord:
      return 2;
    case dtFloat: case dtTimeStamp: case dtLargeInt:
      return 8;
    case dtBCD:
      return 34;
    default:
      return 0;
  }
}

// A dtBCD value takes 34 bytes in a record but 8 in a key, so record and key offsets must not be
// computed from the same size.
uint16_t FieldKeySize(const TFieldDefinition& d) {
  return d.DataType == dtBCD ? 8 : d.DataSize;
}

bool IsValidFieldValueText(std::string_view text, uint8_t data_type) {
  // This comes before the type switch, so even a dtBlob field, which refuses every other text,
  // accepts an empty one.
  if (text.empty()) return true;
  const std::string t(text);
  const std::string upper = UpperName(t);
  switch (data_type) {
    case dtDate:
      return upper == "CURRENT_DATE" || IsAnsiDateText(t);
    case dtBlob:
      return false;
    case dtBoolean:
      return IsAnsiBooleanText(t);
    case dtSmallInt:
      return IsSmallIntText(t);
    case dtInteger:
      return IsIntegerText(t);
    case dtFloat:
      return IsAnsiFloatText(t);
    case dtBCD:
      return IsAnsiCurrencyText(t);
    case dtTime:
      return upper == "CURRENT_TIME" || IsAnsiTimeText(t);
    case dtTimeStamp:
      // A timestamp also accepts a date alone or a time alone, as a literal or as a CURRENT_ word.
      return upper == "CURRENT_TIMESTAMP" || upper == "CURRENT_DATE" || upper == "CURRENT_TIME" ||
             IsAnsiDateText(t) || IsAnsiDateTimeText(t) ||
             IsAnsiTimeText(t);
    case dtWord:
      return IsWordText(t);
    case dtLargeInt:
      return IsLargeIntText(t);
    default:
      return true;  // strings, bytes and unlisted codes
  }
}

}  // namespace corvane
