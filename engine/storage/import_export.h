// Conversions of delimited-text import and export: dates and times read
// with the file's own date and time formats, written with picture letters
// (date_format.h), and numbers read and written with the file's decimal
// separator.
//
// Stored values are those of record buffers: date (2) day number, time (10)
// milliseconds, timestamp (11) double, float (7) double, BCD (8) the 34-byte
// packed decimal. Re-entrant; safe from any thread.
#pragma once

#include <cstddef>
#include <string>

#include "engine/storage/date_time.h"
#include "engine/storage/number_text.h"

namespace corvane {

// Text in the file's formats. The date format's letters D, M and Y give the
// order of the parts and its first other character the separator; the time
// format's H, M, S and Z the parts, "AM"/"PM" or "A"/"P" + "M" 12-hour
// reading. Failures raise EConvertError with the date, time or date-and-time
// message.
TDateTime ImportDateText(const std::string& Text, const std::string& Format);
TDateTime ImportTimeText(const std::string& Text, const std::string& Format);
TDateTime ImportDateTimeText(const std::string& Text, const std::string& DateFormat, const std::string& TimeFormat);

// Replaces the NUL-terminated text in Buffer by the stored value of a date,
// time or timestamp field; other types give true, untouched. On failure the
// stored value of date-time 0 and false.
// REQUIRES: Buffer holds at least 8 bytes.
bool ImportDateTimeValue(char* Buffer, int DataType, const std::string& DateFormat, const std::string& TimeFormat);

// Writes the text of the stored value at Value into Text: a date with
// DateFormat, a time with TimeFormat, a timestamp with both joined by a
// blank. False and an empty text for an unknown type.
bool ExportDateTimeValue(const void* Value, int DataType, const std::string& DateFormat,
                         const std::string& TimeFormat, std::string& Text);

// Numbers with the file's decimal separator (raise EConvertError).
double ImportFloatText(const std::string& Text, char DecimalSeparator);
TCurrency ImportCurrencyText(const std::string& Text, char DecimalSeparator);
std::string ExportFloatText(double Value, char DecimalSeparator);
std::string ExportCurrencyText(TCurrency Value, char DecimalSeparator);

// Replaces the NUL-terminated text in Buffer by a float (7) or a BCD (8)
// with Decimals places; other types give true, untouched. On failure 0 is
// stored and false.
// REQUIRES: Buffer holds at least 34 bytes.
bool ImportNumberValue(char* Buffer, int DataType, char DecimalSeparator, int Decimals);

// Writes the text of the stored float or BCD at Value into Text; false and
// an empty text for other types, NaN, infinity or a damaged BCD.
bool ExportNumberValue(const void* Value, int DataType, char DecimalSeparator, std::string& Text);

}  // namespace corvane
