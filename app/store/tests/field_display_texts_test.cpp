/*
 * Checks the texts that numeric and memo fields show and the texts they offer for editing. The
 * number formatter is tried first on plain doubles. Each display case then stores one value in a
 * memory dataset, attaches one handler to OnGetText and reads the same field twice, first while
 * browsing and then in edit mode. The last test covers the installer that goes over a whole
 * dataset and attaches the number handler by field type.
 */
#include "app/store/field_display_texts.h"

#include <gtest/gtest.h>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TField;

struct NumberCase {
  double Value;
  int Decimals;
  const char* Text;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside the struct; a
// failing case is then reported by its text instead of its raw bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.Text; }

class ItalianNumber : public testing::TestWithParam<NumberCase> {};

TEST_P(ItalianNumber, HasThousandsSeparatorsAndDecimalComma) {
  EXPECT_EQ(FormatItalianNumber(GetParam().Value, GetParam().Decimals), GetParam().Text);
}

// Rounding comes before grouping: 999.999 becomes 1000.00 and so gains a separator. A value that
// rounds to zero loses its sign, as -0.001 does, and decimals are not grouped, as in "1.234,5000".
INSTANTIATE_TEST_SUITE_P(Values, ItalianNumber,
                         testing::Values(NumberCase{1234.5, 2, "1.234,50"}, NumberCase{1234567.891, 2, "1.234.567,89"},
                                         NumberCase{-1234.5, 2, "-1.234,50"}, NumberCase{999.999, 2, "1.000,00"},
                                         NumberCase{22, 2, "22,00"}, NumberCase{1234.5, 4, "1.234,5000"},
                                         NumberCase{1234, 0, "1.234"}, NumberCase{-0.001, 2, "0,00"}));

enum class Procedure { Number, Currency, Percent, NonZero, MemoOneLine };

struct DisplayCase {
  const char* Name;
  Procedure Proc;
  corvane::TFieldType Type;
  const char* Value;  // as text; nullptr: Null
  const char* Display;
  const char* Edit;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.Name; }

class DisplayTexts : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTexts, ShowAndEditTexts) {
  const DisplayCase& c = GetParam();
  corvane::TMemoryDataSet ds;
  // Two decimals for BCD columns; the other types take 0 here.
  ds.AddColumn("V", c.Type, c.Type == corvane::ftBCD ? 2 : 0);
  ds.Open();
  ds.Append();
  // Without an assignment the field stays Null through Post, which is how the Null case differs
  // from a stored "0".
  if (c.Value) ds.FieldByName("V")->SetAsString(c.Value);
  ds.Post();
  TField* f = ds.FieldByName("V");
  // The handler is attached after Post, so it has no part in storing the value.
  switch (c.Proc) {
    case Procedure::Number: f->OnGetText = FormatNumberGetText; break;
    case Procedure::Currency: f->OnGetText = FormatCurrencyGetText; break;
    case Procedure::Percent: f->OnGetText = PercentGetText; break;
    case Procedure::NonZero: f->OnGetText = NonZeroTextGetText; break;
    case Procedure::MemoOneLine: f->OnGetText = MemoOneLineGetText; break;
  }
  EXPECT_EQ(f->DisplayText(), c.Display);
  ds.Edit();
  // In edit mode the number handlers must give the plain value, "1234.5" and not "1.234,50", or
  // the user would edit separators and signs.
  EXPECT_EQ(f->Text(), c.Edit);
  ds.Cancel();
}

// Zero shows as empty but still edits as "0", while Null is empty in both. The memo handler
// removes CR LF pairs alone, so "\n\r" stays, and it does so in the edit text too.
INSTANTIATE_TEST_SUITE_P(
    Procedures, DisplayTexts,
    testing::Values(
        DisplayCase{"NumberBCD", Procedure::Number, corvane::ftBCD, "1234.5", "1.234,50", "1234.5"},
        DisplayCase{"NumberZeroIsEmpty", Procedure::Number, corvane::ftBCD, "0", "", "0"},
        DisplayCase{"NumberNullIsEmpty", Procedure::Number, corvane::ftBCD, nullptr, "", ""},
        DisplayCase{"NumberNegative", Procedure::Number, corvane::ftBCD, "-5.25", "-5,25", "-5.25"},
        DisplayCase{"Currency", Procedure::Currency, corvane::ftBCD, "1234.5", "€ 1.234,50", "1234.5"},
        DisplayCase{"CurrencyNegative", Procedure::Currency, corvane::ftBCD, "-12", "-€ 12,00", "-12"},
        DisplayCase{"CurrencyZero", Procedure::Currency, corvane::ftBCD, "0", "", "0"},
        DisplayCase{"Percent", Procedure::Percent, corvane::ftBCD, "22", "22,00%", "22"},
        DisplayCase{"PercentZero", Procedure::Percent, corvane::ftBCD, "0", "", "0"},
        DisplayCase{"NonZero", Procedure::NonZero, corvane::ftInteger, "500000", "500000", "500000"},
        DisplayCase{"NonZeroZero", Procedure::NonZero, corvane::ftInteger, "0", "", "0"},
        DisplayCase{"MemoOneLine", Procedure::MemoOneLine, corvane::ftMemo, "a\r\nb", "ab", "ab"},
        DisplayCase{"MemoLoneBreaksStay", Procedure::MemoOneLine, corvane::ftMemo, "a\rb\nc\n\r", "a\rb\nc\n\r",
                    "a\rb\nc\n\r"},
        DisplayCase{"MemoPairs", Procedure::MemoOneLine, corvane::ftMemo, "\r\nx\r\n\r\ny\r\n", "xy", "xy"}));

TEST(InstallNumberDisplay, GivesTheNumberTextToBcdFieldsOnly) {
  corvane::TMemoryDataSet ds;
  ds.AddColumn("IMPORTO", corvane::ftBCD, 2);
  ds.AddColumn("ALIQUOTA", corvane::ftFloat);
  ds.AddColumn("NOTE", corvane::ftMemo);
  ds.Open();
  ds.Append();
  ds.FieldByName("IMPORTO")->SetAsString("1234.5");
  ds.FieldByName("ALIQUOTA")->SetAsFloat(1234.5);
  ds.Post();
  // Set before the install, so the last check shows that a memo's handler is still there
  // afterwards.
  ds.FieldByName("NOTE")->OnGetText = MemoOneLineGetText;
  InstallNumberDisplay(ds);
  EXPECT_EQ(ds.FieldByName("IMPORTO")->DisplayText(), "1.234,50");
  EXPECT_FALSE(ds.FieldByName("ALIQUOTA")->OnGetText);
  // The float holds the same 1234.5 as the BCD field but keeps its plain text, since no handler
  // was attached.
  EXPECT_EQ(ds.FieldByName("ALIQUOTA")->DisplayText(), "1234.5");
  EXPECT_TRUE(ds.FieldByName("NOTE")->OnGetText);
}

}  // namespace
}  // namespace arv
