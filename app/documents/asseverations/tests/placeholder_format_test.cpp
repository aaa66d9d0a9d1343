/*
 * Checks how values become the text that replaces a placeholder, and how that text or a check box
 * is put into a document. The first half feeds numbers, texts, dates and policy lines to the
 * formatting functions and compares the strings, above all the fillers used for zero, empty or
 * missing values. The second half builds small text controls and runs the replacement operations
 * on them, where texts go to every place of a name and a box to the first one.
 */
#include "app/documents/asseverations/placeholder_format.h"

#include <gtest/gtest.h>

#include "app/documents/asseverations/asseveration_placeholders.h"
#include "app/documents/ter_control.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/italian_format.h"

namespace arv {
namespace {

struct NumberCase {
  PlaceholderFormat Format;
  double Value;
  const char* Expected;
};

class NumberFormats : public ::testing::TestWithParam<NumberCase> {};

// The format's second number is the length of the blank filler for zero, not a minimum width:
// NumberFormat(0, 13) turns 2 into "2" without padding. AmountFormat behaves as two decimals with
// 13 blanks. FixedFormat has no filler and writes zero as "0,00". The value 6.25 with one decimal
// must give "6,3", so a half is rounded away from zero and not to the even digit.
TEST_P(NumberFormats, GiveTheFillerForZero) {
  EXPECT_EQ(FormatValue(GetParam().Format, GetParam().Value), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, NumberFormats,
    ::testing::Values(NumberCase{AmountFormat(), 0, "             "}, NumberCase{AmountFormat(), 1234.5, "1.234,50"},
                      NumberCase{AmountFormat(), -12.5, "-12,50"}, NumberCase{NumberFormat(1, 7), 0, "       "},
                      NumberCase{NumberFormat(1, 7), 6.25, "6,3"}, NumberCase{NumberFormat(2, 13), 500000, "500.000,00"},
                      NumberCase{NumberFormat(0, 13), 2, "2"}, NumberCase{NumberFormat(0, 5), 0, "     "},
                      NumberCase{FixedFormat(2), 0, "0,00"}, NumberCase{FixedFormat(2), 1520.4, "1.520,40"}));

struct TextCase {
  PlaceholderFormat Format;
  const char* Text;
  const char* Expected;
};

class TextFormats : public ::testing::TestWithParam<TextCase> {};

// The padding length neither widens nor cuts a text that is present: "BG" stays two characters
// under 4, and a longer name stays whole under 3. Under a number format the text is parsed first,
// so "1234,5" becomes "1.234,50", while a text that is no number gets the same blanks as zero.
TEST_P(TextFormats, PadOnlyWhenEmpty) {
  EXPECT_EQ(FormatValue(GetParam().Format, QString::fromUtf8(GetParam().Text)), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(Values, TextFormats,
                         ::testing::Values(TextCase{PaddedFormat(15), "", "               "},
                                           TextCase{PaddedFormat(4), "BG", "BG"},
                                           TextCase{PaddedFormat(3), "Condominio Aurora", "Condominio Aurora"},
                                           TextCase{TextFormat(), "", ""}, TextCase{TextFormat(), " a ", " a "},
                                           TextCase{AmountFormat(), "1234,5", "1.234,50"},
                                           TextCase{AmountFormat(), "nulla", "             "},
                                           TextCase{DateFormat(), "", "    /   /    "}));

TEST(DateFormats, ShowTheBlankPatternForZero) {
  corvane::TDateTime date = 0;
  ASSERT_TRUE(ItalianFormat::TryEncodeDate(2024, 3, 4, date));
  EXPECT_EQ(FormatDateValue(date), QStringLiteral("04/03/2024"));
  EXPECT_EQ(FormatDateValue(0), QStringLiteral("    /   /    "));
  // A null field gives the same filler as an empty value of its format: the blank date pattern
  // here, 13 blanks for an amount below.
  EXPECT_EQ(FormatFieldValue(DateFormat(), nullptr), QStringLiteral("    /   /    "));
  EXPECT_EQ(FormatFieldValue(AmountFormat(), nullptr), QString(13, QLatin1Char(' ')));
}

struct UsesCase {
  const char* Field;
  const char* Expected;
};

class PolicyUses : public ::testing::TestWithParam<UsesCase> {};

// Each input line is a code, optionally followed by a tab and an amount. Empty lines are dropped
// without using up a number, so B2 after a blank line is still 2). An amount that cannot be
// parsed, such as "molto", leaves the code alone, but a real 0 is printed as 0,00.
TEST_P(PolicyUses, NumberTheLinesAndTheirAmounts) {
  EXPECT_EQ(PolicyUsesText(QString::fromUtf8(GetParam().Field)), QString::fromUtf8(GetParam().Expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PolicyUses,
    ::testing::Values(UsesCase{"A1\t500000\r\n\r\nB2", "1) Cod. A1, importo assicurato: 500.000,00 euro;\r\n2) Cod. B2"},
                      UsesCase{"", ""}, UsesCase{"C3\tmolto", "1) Cod. C3"},
                      UsesCase{"D4\t1234,5\r\nE5\t0", "1) Cod. D4, importo assicurato: 1.234,50 euro;\r\n"
                                                     "2) Cod. E5, importo assicurato: 0,00 euro;"}));

// The placeholder operations on a text that holds $CHECK5$ twice.
TerControl TwoPlaces() {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("Vincolo: $CHECK5$ sì. Di nuovo: $CHECK5$ fine"), -1, -1, false);
  return ter;
}

TEST(PlaceholderOperations, CheckBoxTakesOnlyTheFirstPlace) {
  TerControl ter = TwoPlaces();
  ReplaceWithCheckBox(ter, QStringLiteral("$CHECK5$"), true);
  const QString text = ter.Text();
  // The box brings a blank of its own, hence two blanks before the next word. The control's text
  // shows symbol 0xFE as U+F0FE, that is 0xF000 plus the code.
  EXPECT_EQ(text, QStringLiteral("Vincolo: \uF0FE  sì. Di nuovo: $CHECK5$ fine\n"));
  const Paragraph& p = std::get<Paragraph>(ter.Document().Sections[0].Blocks[0]);
  bool symbol = false;
  for (const Inline& i : p.Inlines)
    if (i.kind == Inline::kSymbol) {
      symbol = true;
      EXPECT_EQ(i.Symbol, 0xFE);
      // The character code means a box only in the Wingdings font, so the font is checked together
      // with the symbol.
      EXPECT_EQ(ter.Document().Fonts[i.Format.Font].Name, QStringLiteral("Wingdings"));
    }
  EXPECT_TRUE(symbol);
}

TEST(PlaceholderOperations, ReplaceAllChangesBothAndAnAbsentNameNothing) {
  TerControl ter = TwoPlaces();
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("$CHECK5$"), QStringLiteral("X")), 2);
  EXPECT_EQ(ter.Text(), QStringLiteral("Vincolo: X sì. Di nuovo: X fine\n"));
  // The dump compares structure as well as text, so a search that finds nothing must not even
  // split a run or add a font.
  const QString before = ter.DumpStructure();
  EXPECT_EQ(ReplaceAllInTer(ter, QStringLiteral("$CHECK6$"), QStringLiteral("Y")), 0);
  ReplaceWithCheckBox(ter, QStringLiteral("$CHECK6$"), false);
  EXPECT_EQ(ter.DumpStructure(), before);
}

TEST(PlaceholderOperations, ListsApplyTextsEverywhereAndBoxesOnce) {
  TerControl ter;
  ter.TerInsertTextU(QStringLiteral("$A$ $B$ $A$ [$C$] [$C$] [$D$]"), -1, -1, false);
  PlaceholderLists lists;
  lists.Texts = {{QStringLiteral("A"), QStringLiteral("uno")}, {QStringLiteral("B"), QString()}};
  lists.Boxes = {{QStringLiteral("C"), false}, {QStringLiteral("D"), true}};
  ApplyPlaceholderLists(ter, lists);
  // B has an empty text, so its placeholder disappears and leaves the two blanks around it. The
  // first C becomes an unticked box (U+F06F) and its second place stays; D is ticked (U+F0FE).
  EXPECT_EQ(ter.Text(), QStringLiteral("uno  uno [\uF06F ] [$C$] [\uF0FE ]\n"));
}

}  // namespace
}  // namespace arv
