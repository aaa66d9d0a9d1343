// Sizes of field values in a record and in a key, and the check that a
// default, minimum or maximum text is a valid constant of a field's type.
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/storage/field_definition.h"

namespace corvane {

// DataSize := the bytes the field's value takes in a record, from DataType,
// SubType and Length.
void SetFieldDataSize(TFieldDefinition& definition);
// DataDecimals := Decimals.
void SetFieldDataDecimals(TFieldDefinition& definition);

// The DataSize a definition of this type, subtype and length gets.
uint16_t FieldDataSizeOf(uint8_t data_type, uint8_t sub_type, uint16_t length);

// Room an expression value of the type needs.
uint32_t DataTypeValueSize(uint8_t data_type, uint8_t sub_type);

// Bytes of the field's part of a key image (after its flag byte).
uint16_t FieldKeySize(const TFieldDefinition& definition);

// True when Text is a valid constant of DataType (empty texts always are).
bool IsValidFieldValueText(std::string_view text, uint8_t data_type);

// Largest declared Length of string and byte fields.
constexpr uint16_t kMaxStringFieldLength = 512;
constexpr uint16_t kMaxWideStringFieldLength = 256;

}  // namespace corvane
