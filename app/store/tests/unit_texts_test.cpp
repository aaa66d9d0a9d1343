/*
 * Checks the text DescribeUnit builds for a row of UNITA, with the land-registry data left out,
 * appended after commas or set in brackets. One helper adds units with chosen registry values. The
 * single test asks for each by Id while the cursor rests on the first, then moves the cursor and
 * asks with Id 0.
 */
#include "app/store/unit_texts.h"

#include <gtest/gtest.h>

#include "stage_totals_fixture.h"

namespace arv {
namespace {

class UnitTextsTest : public StageTotalsTest {
 protected:
  int64_t AddDescribedUnit(const char* Description, const char* Foglio, const char* Mappale, const char* Sub) {
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    // Edit works on the current row, so this relies on AddUnit leaving the new unit current.
    const int64_t id = AddUnit(0, 0, false);
    units.Edit();
    Write(units, {{"DESCRIZIONE", std::string(Description)}});
    const std::pair<const char*, const char*> cadastral[] = {{"FOGLIO", Foglio}, {"MAPPALE", Mappale}, {"SUB", Sub}};
    // An empty value is not written, so the field stays as AddUnit left it.
    for (const auto& [field, value] : cadastral)
      if (*value) units.FieldByName(field)->SetAsString(value);
    units.Post();
    return id;
  }
};

TEST_F(UnitTextsTest, DescriptionWithTheLandRegistryDataPlainOrInBrackets) {
  const int64_t shop = AddDescribedUnit("Negozio", "3", "77", "2");
  const int64_t garage = AddDescribedUnit("Box", "", "12", "");
  const int64_t bare = AddDescribedUnit("Cantina", "", "", "");
  struct Case {
    int64_t Id;
    bool WithCadastral, InBrackets;
    const char* Text;
  };
  // The garage has just a Mappale, so neither the other labels nor their commas may appear; the
  // unknown Id 999 gives an empty text.
  const Case cases[] = {
      {shop, true, true, "Negozio (foglio 3, p.lla 77, sub. 2)"},
      {shop, true, false, "Negozio, foglio 3, p.lla 77, sub. 2"},
      {shop, false, true, "Negozio"},
      {garage, true, true, "Box (p.lla 12)"},
      {garage, true, false, "Box, p.lla 12"},
      {bare, true, true, "Cantina"},
      {999, true, true, ""},
  };
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  units.First();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DescribeUnit(units, c.Id, c.WithCadastral, c.InBrackets), QString::fromUtf8(c.Text));
    // The current row stays, and Id 0 describes it.
    EXPECT_EQ(units.FieldByName("IDUNICO")->AsLargeInt(), shop);
  }
  // The Cantina was added last and the Box before it, which gives the two texts expected here.
  units.Last();
  EXPECT_EQ(DescribeUnit(units, 0, true, true), QStringLiteral("Cantina"));
  units.Prior();
  EXPECT_EQ(DescribeUnit(units, 0, true, false), QStringLiteral("Box, p.lla 12"));
}

}  // namespace
}  // namespace arv
