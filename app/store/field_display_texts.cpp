/*
 * Gives dataset fields their shown text through handlers that share one path: NumberText returns
 * the field's own text during editing, an empty text for zero, and otherwise passes the value and
 * the field's size to a formatter. The number, currency and percent handlers differ in the
 * formatter they pass. InstallNumberDisplay hooks the number handler onto a dataset's fields.
 */
#include "app/store/field_display_texts.h"

#include <cmath>

#include "app/store/italian_format.h"
#include "engine/dataset/dataset.h"

namespace arv {

using corvane::TField;

namespace {

// A field's own text: the value as text, what the field shows without a
// handler (for a memo, its contents).
std::string OwnText(const TField* Field) { return Field->AsString(); }

// The DisplayText-true cases of the number procedures: Format(value) when
// the value is not 0, else an empty text.
template <class TFormat>
void NumberText(TField* Sender, std::string& Text, bool DisplayText, TFormat Format) {
  if (!DisplayText) {
    Text = OwnText(Sender);
    return;
  }
  const double value = Sender->AsFloat();
  // The zero test comes before rounding: 0.004 at two decimals still goes to the formatter.
  Text = value == 0 ? std::string() : Format(value, Sender->Size());
}

}  // namespace

std::string FormatItalianNumber(double Value, int Decimals) {
  if (!std::isfinite(Value)) return std::string();
  return ItalianFormat::FormatFloat(Value, FloatFormat::Number, 18, Decimals).toStdString();
}

void FormatNumberGetText(TField* Sender, std::string& Text, bool DisplayText) {
  NumberText(Sender, Text, DisplayText, FormatItalianNumber);
}

void FormatCurrencyGetText(TField* Sender, std::string& Text, bool DisplayText) {
  NumberText(Sender, Text, DisplayText, [](double Value, int Decimals) {
    if (!std::isfinite(Value)) return std::string();
    return ItalianFormat::FormatFloat(Value, FloatFormat::Currency, 18, Decimals).toStdString();
  });
}

void PercentGetText(TField* Sender, std::string& Text, bool DisplayText) {
  // The value is already a percentage and is not multiplied: 22 at size 2 becomes "22,00%".
  NumberText(Sender, Text, DisplayText,
             [](double Value, int Decimals) { return FormatItalianNumber(Value, Decimals) + "%"; });
}

void NonZeroTextGetText(TField* Sender, std::string& Text, bool DisplayText) {
  Text = DisplayText && Sender->AsFloat() == 0 ? std::string() : OwnText(Sender);
}

void MemoOneLineGetText(TField* Sender, std::string& Text, bool DisplayText) {
  const std::string own = OwnText(Sender);
  Text.clear();
  Text.reserve(own.size());
  for (size_t i = 0; i < own.size(); ++i) {
    // Nothing replaces the pair, so "a\r\nb" becomes "ab"; a lone CR or LF is kept.
    if (own[i] == '\r' && i + 1 < own.size() && own[i + 1] == '\n') {
      ++i;
      continue;
    }
    Text += own[i];
  }
}

void InstallNumberDisplay(corvane::TDataSet& DataSet) {
  // Covers the fields present at the call and replaces a handler they already had.
  for (TField* f : DataSet.Fields())
    if (f->DataType() == corvane::ftBCD) f->OnGetText = FormatNumberGetText;
}

}  // namespace arv
