/*
 * Turns a field, a text or a number into the text a placeholder receives. FormatFieldValue picks
 * the reading that suits the format and passes it to one of the FormatValue overloads, and empty
 * input ends in BlankValue. These functions call each other, so the order of the cases is what
 * keeps them from looping.
 */
#include "app/documents/asseverations/placeholder_format.h"

#include "app/store/italian_format.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

QString Spaces(int Count) { return QString(Count > 0 ? Count : 0, QLatin1Char(' ')); }

bool IsNumberKind(FormatKind Kind) {
  return Kind == FormatKind::Amount || Kind == FormatKind::Number || Kind == FormatKind::Fixed;
}

}  // namespace

QString BlankValue(const PlaceholderFormat& Format) {
  switch (Format.Kind) {
    case FormatKind::Padded:
    case FormatKind::Amount:
    case FormatKind::Number: return Spaces(Format.Width);
    // Fixed shows zero as a number, "0,00" with 2 decimals. The call does not come back here,
    // because the zero test in FormatValue covers only Amount and Number.
    case FormatKind::Fixed: return FormatValue(Format, 0.0);
    case FormatKind::Date: return QString::fromLatin1(kBlankDate);
    case FormatKind::Text: break;
  }
  return {};
}

QString FormatValue(const PlaceholderFormat& Format, const QString& Text) {
  if (IsNumberKind(Format.Kind)) {
    double value = 0;
    // Text that cannot be read as a number becomes the filler and is not printed as it stands.
    if (!ItalianFormat::TryParseFloat(Text, value)) return BlankValue(Format);
    return FormatValue(Format, value);
  }
  if (Format.Kind == FormatKind::Date) return BlankValue(Format);
  if (Format.Kind == FormatKind::Padded && Text.isEmpty()) return BlankValue(Format);
  return Text;
}

QString FormatValue(const PlaceholderFormat& Format, double Value) {
  switch (Format.Kind) {
    case FormatKind::Amount:
    case FormatKind::Number:
      if (Value == 0) return BlankValue(Format);
      [[fallthrough]];
    case FormatKind::Fixed:
      return ItalianFormat::FormatFloat(Value, FloatFormat::Number, 18, Format.Decimals);
    case FormatKind::Date: return FormatDateValue(Value);
    case FormatKind::Text:
    case FormatKind::Padded: break;
  }
  // Only Text and Padded get here, and the text overload returns them without calling this one
  // again.
  return FormatValue(Format, ItalianFormat::FormatFloat(Value, FloatFormat::General, 18, 0));
}

QString FormatDateValue(corvane::TDateTime Date) {
  const QString text = Date == 0 ? QString() : ItalianFormat::FormatDate(Date);
  return text.isEmpty() ? QString::fromLatin1(kBlankDate) : text;
}

QString FormatFieldValue(const PlaceholderFormat& Format, const corvane::TField* Field) {
  if (Field == nullptr || Field->IsNull()) return BlankValue(Format);
  if (IsNumberKind(Format.Kind)) return FormatValue(Format, Field->AsFloat());
  if (Format.Kind == FormatKind::Date) return FormatDateValue(Field->AsDateTime());
  return FormatValue(Format, QString::fromStdString(Field->AsString()));
}

bool IsFilled(const QString& Text) { return !Text.trimmed().isEmpty(); }

}  // namespace arv
