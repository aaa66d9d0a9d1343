// The values of one engine field in the two forms the dataset layer meets:
// the engine's record-image bytes (Windows-1252 text, day numbers,
// milliseconds, timestamps, 34-byte packed decimals) and the field layer's
// native bytes (UTF-8 text, date-times as days from 1899-12-30, BCD as the
// scaled 64-bit currency; see field.h). BLOB fields are not converted here:
// their contents go through the BLOB stream.
//
// Pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/storage/field_definition.h"

namespace corvane {

// The field layer's bytes of the engine value at Value (Definition.DataSize
// bytes).
std::string EngineValueToFieldData(const TFieldDefinition& Definition, const uint8_t* Value);

// The engine's Definition.DataSize bytes for the field layer's bytes. A
// packed decimal is built in a zero-filled 34-byte image; a date or time
// that has no stored form raises EConvertError.
std::vector<uint8_t> FieldDataToEngineValue(const TFieldDefinition& Definition, const std::string& Data);

}  // namespace corvane
