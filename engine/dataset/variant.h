// TVariant: the value type of fields and parameters of the dataset layer.
//
// Kinds: Unassigned (nothing given), Null, the integer widths, double,
// currency (int64 counting 1/10000), BCD (exact decimal text), date-time
// (double days from 1899-12-30, the fraction is the time of day), Boolean,
// UTF-8 text, bytes and arrays of variants.
//
// Conversions between kinds follow one table: numbers convert among
// themselves (rounding half away from zero to integers and currency), text
// converts to a number only when it is one (EConvertError naming the text),
// Boolean text is "True"/"False". Unassigned converts as 0 or ""; Null
// raises EInvalidCast, since its meaning is the caller's to decide.
//
// A value type; safe to copy between threads.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace corvane {

enum TVarType : uint8_t {
  varEmpty, varNull, varShortInt, varByte, varSmallint, varWord, varInteger, varLongWord,
  varInt64, varDouble, varCurrency, varBCD, varDate, varBoolean, varString, varBytes, varArray
};

// Currency as its scaled integer: 1.5 is TCurrency{15000}.
struct TCurrency {
  int64_t Scaled = 0;
  bool operator==(const TCurrency&) const = default;
};

class TVariant {
 public:
  TVariant() = default;
  static TVariant Null();
  TVariant(int8_t v);
  TVariant(uint8_t v);
  TVariant(int16_t v);
  TVariant(uint16_t v);
  TVariant(int32_t v);
  TVariant(uint32_t v);
  TVariant(int64_t v);
  TVariant(double v);
  TVariant(TCurrency v);
  TVariant(bool v);
  TVariant(const char* v);
  TVariant(std::string v);
  TVariant(std::vector<TVariant> v);
  static TVariant FromDateTime(double days);
  // REQUIRES: text is a decimal number ("-12.345").
  static TVariant FromBCD(const std::string& text);
  static TVariant FromBytes(std::string bytes);

  TVarType VarType() const { return FType; }
  bool IsEmpty() const { return FType == varEmpty; }
  bool IsNull() const { return FType == varNull; }
  bool IsEmptyOrNull() const { return FType <= varNull; }

  int64_t AsInt64() const;
  // As AsInt64; out of the 32-bit range raises EConvertError.
  int32_t AsInteger() const;
  double AsDouble() const;
  TCurrency AsCurrency() const;
  double AsDateTime() const;
  bool AsBoolean() const;
  // UTF-8 text; bytes come back as they are.
  std::string AsString() const;
  // REQUIRES: VarType() == varArray.
  const std::vector<TVariant>& AsArray() const;

  // Same kind family and value; Null equals Null.
  bool operator==(const TVariant& other) const;

 private:
  using TStorage = std::variant<std::monostate, int64_t, double, std::string, std::vector<TVariant>>;
  TVariant(TVarType type, TStorage value) : FType(type), FValue(std::move(value)) {}
  [[noreturn]] void CastError(const char* to) const;

  TVarType FType = varEmpty;
  TStorage FValue;
};

// Text forms shared by fields and variants.
std::string FloatToText(double value);
std::string CurrencyToText(TCurrency value);
// Date as dd/mm/yyyy, time as hh:nn:ss, both joined by a space; a whole day
// gives the date alone.
std::string DateTimeToText(double days);
std::string DateToText(double days);
std::string TimeToText(double days);
// Raise EConvertError "'<text>' is not a valid ..." when text is not one.
int64_t TextToInt64(const std::string& text);
double TextToFloat(const std::string& text);
TCurrency TextToCurrency(const std::string& text);
bool TextToBoolean(const std::string& text);
// Accepts dd/mm/yyyy, yyyy-mm-dd, either followed by hh:nn[:ss], or a time alone.
double TextToDateTime(const std::string& text);

}  // namespace corvane
