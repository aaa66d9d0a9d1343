// The category-shares text: read leniently, written in the fixed order with
// the Italian separator, and back again.
#include "app/store/category_shares.h"

#include <gtest/gtest.h>

namespace arv {
namespace {

// Shares are held in the order EDI, TER, ELE, STR, whatever the order in the text. A lone dot is a
// decimal point (12.5), but before a comma it groups thousands, so 1.234,5 reads as 1234.5.
// Unknown codes and codes without a number leave zeros.
TEST(CategoryShares, Reading) {
  const struct {
    const char* Text;
    CategoryShares Shares;
  } cases[] = {{"EDI60;TER40;", {60, 40, 0, 0}},
               {"TER12,5;", {0, 12.5, 0, 0}},
               {"EDI12.5;STR87,5;", {12.5, 0, 0, 87.5}},
               {"ELE 1.234,5 %;", {0, 0, 1234.5, 0}},
               {"STR33,33;ELE33,33;EDI33,34", {33.34, 0, 33.33, 33.33}},
               {"", {0, 0, 0, 0}},
               {"XYZ5;EDI;TERabc;", {0, 0, 0, 0}},
               {" EDI50 ; TER50 ", {50, 50, 0, 0}}};
  for (const auto& c : cases) {
    const CategoryShares shares = ReadCategoryShares(QString::fromUtf8(c.Text));
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(shares[i], c.Shares[i]) << c.Text << " category " << i;
  }
}

// Only shares above zero are written, so {0, 12.5, 0, 0} becomes "TER12,5;" and all zeros give the
// empty text.
TEST(CategoryShares, WritingAndReadingBack) {
  const struct {
    CategoryShares Shares;
    const char* Text;
  } cases[] = {{{25, 25, 25, 25}, "EDI25;TER25;ELE25;STR25;"},
               {{0, 12.5, 0, 0}, "TER12,5;"},
               {{60, 40, 0, 0}, "EDI60;TER40;"},
               {{33.33, 0, 33.33, 33.34}, "EDI33,33;ELE33,33;STR33,34;"},
               {{0, -5, 0, 0}, ""},
               {{0, 0, 0, 0}, ""}};
  for (const auto& c : cases) {
    const QString text = WriteCategoryShares(c.Shares);
    EXPECT_EQ(text, QString::fromLatin1(c.Text));
    const CategoryShares back = ReadCategoryShares(text);
    // A negative share is not written and therefore comes back as 0, not as its old value.
    for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(back[i], c.Shares[i] > 0 ? c.Shares[i] : 0) << c.Text;
  }
  // The captions and DATI fields of the four categories.
  const auto categories = WorkCategories();
  // Fatal on purpose: the lines below index into the list.
  ASSERT_EQ(categories.size(), 4u);
  EXPECT_STREQ(categories[1].Caption, "Opere impiantistiche termotecniche");
  EXPECT_STREQ(categories[3].DatiVat, "SPESESTRUTTURALIIVA");
}

}  // namespace
}  // namespace arv
