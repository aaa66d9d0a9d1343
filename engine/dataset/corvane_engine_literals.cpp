// The engine component's SQL text routines: UTF-8 in and out, the engine's
// literal forms (ansi_literals.h, sql_text.h) in between.
#include "engine/dataset/corvane_engine.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/convert_error.h"
#include "engine/storage/sql_text.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// Parses the engine text of value; a conversion error names it in UTF-8.
template <class TParse>
auto ParseText(TParse parse, const std::string& value) {
  // The return type follows the parser passed in, so one helper serves dates, times, booleans,
  // floats and currency alike.
  try {
    // The parser gets Windows-1252 text, and a message it raises is taken to be in that character
    // set too, which is why the handler converts it.
    return parse(Utf8ToWin1252(value));
  } catch (const EConvertError& e) {
    // A new EConvertError is thrown because the message has to change its encoding; nothing but
    // the message is carried over. Exceptions of other types pass through this helper unchanged.
    throw EConvertError(Win1252ToUtf8(e.what()));
  }
}

}  // namespace

std::string TCorvaneEngine::QuotedSQLStr(const std::string& value) const {
  // Quoting runs on the Windows-1252 form, between the two conversions, so QuoteSQLText must never
  // be handed the UTF-8 text itself.
  return Win1252ToUtf8(QuoteSQLText(Utf8ToWin1252(value)));
}

std::string TCorvaneEngine::DateToAnsiStr(TDateTime value) const { return FormatAnsiDate(value); }

std::string TCorvaneEngine::TimeToAnsiStr(TDateTime value, bool military_time) const {
  // The formatter takes the flag first and the value second, the reverse of this method's own
  // parameters.
  return FormatAnsiTime(military_time, value);
}

std::string TCorvaneEngine::DateTimeToAnsiStr(TDateTime value, bool military_time) const {
  return FormatAnsiDateTime(military_time, value);
}

std::string TCorvaneEngine::BooleanToAnsiStr(bool value) const { return FormatAnsiBoolean(value); }

std::string TCorvaneEngine::FloatToAnsiStr(double value) const { return FormatAnsiFloat(value); }

std::string TCorvaneEngine::CurrToAnsiStr(TCurrency value) const {
  return FormatAnsiCurrency(value);
}

// This and the parsers below differ only in the function they hand to ParseText, so a change to
// error handling belongs there.
TDateTime TCorvaneEngine::AnsiStrToDate(const std::string& value) const {
  return ParseText(ParseAnsiDate, value);
}

TDateTime TCorvaneEngine::AnsiStrToTime(const std::string& value) const {
  return ParseText(ParseAnsiTime, value);
}

TDateTime TCorvaneEngine::AnsiStrToDateTime(const std::string& value) const {
  return ParseText(ParseAnsiDateTime, value);
}

bool TCorvaneEngine::AnsiStrToBoolean(const std::string& value) const {
  return ParseText(ParseAnsiBoolean, value);
}

double TCorvaneEngine::AnsiStrToFloat(const std::string& value) const {
  return ParseText(ParseAnsiFloat, value);
}

TCurrency TCorvaneEngine::AnsiStrToCurr(const std::string& value) const {
  return ParseText(ParseAnsiCurrency, value);
}

}  // namespace corvane
