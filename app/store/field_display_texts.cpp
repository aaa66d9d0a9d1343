#include "app/store/field_display_texts.h"

#include <QLocale>
#include <cmath>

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
  Text = value == 0 ? std::string() : Format(value, Sender->Size());
}

}  // namespace

std::string FormatItalianNumber(double Value, int Decimals) {
  if (!std::isfinite(Value)) return std::string();
  Decimals = std::clamp(Decimals, 0, 18);
  // 18 significant digits: decimals beyond them are not shown.
  const double magnitude = std::fabs(Value);
  const int integerDigits = magnitude >= 1 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
  QLocale italian(QLocale::Italian, QLocale::Italy);
  italian.setNumberOptions(QLocale::DefaultNumberOptions);
  const int shown = std::max(0, std::min(Decimals, 18 - integerDigits));
  QString text = italian.toString(Value, 'f', shown);
  if (shown < Decimals) text += (shown == 0 ? QStringLiteral(",") : QString()) + QString(Decimals - shown, u'0');
  if (text.startsWith(u'-') && text.mid(1).remove(u'0').remove(u'.').remove(u',').isEmpty()) text.remove(0, 1);
  return text.toStdString();
}

void FormatNumberGetText(TField* Sender, std::string& Text, bool DisplayText) {
  NumberText(Sender, Text, DisplayText, FormatItalianNumber);
}

void FormatCurrencyGetText(TField* Sender, std::string& Text, bool DisplayText) {
  NumberText(Sender, Text, DisplayText, [](double Value, int Decimals) {
    const std::string number = FormatItalianNumber(std::fabs(Value), Decimals);
    return (Value < 0 ? "-" : "") + std::string(kCurrencyText) + " " + number;
  });
}

void PercentGetText(TField* Sender, std::string& Text, bool DisplayText) {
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
    if (own[i] == '\r' && i + 1 < own.size() && own[i + 1] == '\n') {
      ++i;
      continue;
    }
    Text += own[i];
  }
}

void InstallNumberDisplay(corvane::TDataSet& DataSet) {
  for (TField* f : DataSet.Fields())
    if (f->DataType() == corvane::ftBCD) f->OnGetText = FormatNumberGetText;
}

}  // namespace arv
