// The value formats of the sworn-statement placeholders, in one formatter:
// a form printed from a template never shows a gap, so an empty value takes
// the filler of its format (w spaces for a padded text, 13 spaces for an
// amount, the blank date pattern for a date).
//
// Plain functions without state; numbers and dates in the Italian forms.
#pragma once

#include <QString>

#include "engine/storage/date_time.h"

namespace corvane {
class TField;
}

namespace arv {

enum class FormatKind {
  Text,    // the text unchanged
  Padded,  // the text, or Width spaces when empty
  Amount,  // thousands and 2 decimals, or 13 spaces for 0
  Number,  // thousands and Decimals decimals, or Width spaces for 0
  Fixed,   // thousands and Decimals decimals, also for 0
  Date,    // dd/MM/yyyy, or "    /   /    " for zero
};

struct PlaceholderFormat {
  FormatKind Kind = FormatKind::Text;
  int Width = 0;
  int Decimals = 0;
  bool operator==(const PlaceholderFormat&) const = default;
};

constexpr PlaceholderFormat TextFormat() { return {FormatKind::Text, 0, 0}; }
constexpr PlaceholderFormat PaddedFormat(int Width) { return {FormatKind::Padded, Width, 0}; }
constexpr PlaceholderFormat AmountFormat() { return {FormatKind::Amount, 13, 2}; }
constexpr PlaceholderFormat NumberFormat(int Decimals, int Width) { return {FormatKind::Number, Width, Decimals}; }
constexpr PlaceholderFormat FixedFormat(int Decimals) { return {FormatKind::Fixed, 0, Decimals}; }
constexpr PlaceholderFormat DateFormat() { return {FormatKind::Date, 0, 0}; }

inline constexpr const char* kBlankDate = "    /   /    ";

// The text of an empty value in Format.
QString BlankValue(const PlaceholderFormat& Format);
// Text in a text format (a number or date format reads it as a number or
// a date: an unreadable text is empty).
QString FormatValue(const PlaceholderFormat& Format, const QString& Text);
// A number in a number format (a text format shows it with no decimals).
QString FormatValue(const PlaceholderFormat& Format, double Value);
// A date in the date format; 0 is empty.
QString FormatDateValue(corvane::TDateTime Date);
// The field's value in Format; a missing field (nullptr) or a Null value is
// empty.
QString FormatFieldValue(const PlaceholderFormat& Format, const corvane::TField* Field);

// "" or the trimmed text is not empty.
bool IsFilled(const QString& Text);

}  // namespace arv
