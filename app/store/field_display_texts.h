// Display-text procedures for fields, hooked as a field's OnGetText: amounts
// in the Italian number form with thousands separators ("1.234,50"), the
// currency form ("€ 1.234,50"), percentages ("22,00%"), an empty text for a
// zero value, and memos shown on one line. While a field is edited
// (DisplayText false) each gives the field's own text, except
// MemoOneLineGetText, which gives the one-line text in both cases.
//
// Threads: the thread of the field's dataset.
#pragma once

#include <string>

#include "engine/dataset/field.h"

namespace arv {

// The program's currency text.
inline constexpr const char* kCurrencyText = "€";

// Value with Decimals decimals, "." between thousands and "," before the
// decimals; at most 18 significant digits.
std::string FormatItalianNumber(double Value, int Decimals);

// Decimals = the field's size (the scale of a BCD field).
void FormatNumberGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);
void FormatCurrencyGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);
void PercentGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);
void NonZeroTextGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);
// Every CR LF pair removed, also while edited.
void MemoOneLineGetText(corvane::TField* Sender, std::string& Text, bool DisplayText);

// Gives FormatNumberGetText to every BCD field of DataSet; other fields keep
// their handlers.
void InstallNumberDisplay(corvane::TDataSet& DataSet);

}  // namespace arv
