// The deduction categories CATDETFIS that the program ships (data/system,
// built by the seeder): the numbers the bill-of-quantities documents use,
// each tied to an intervention code the interventions rules know.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "app/interventions/intervention_choices.h"
#include "engine/dataset/corvane_table.h"
#include "interventions_fixture.h"

namespace arv::interventions {
namespace {

struct Category {
  std::string Sigla, Descrizione, Campo;
  bool WorkColumnsEmpty = true;
};

class SeededCategoriesTest : public InterventionsTest {
 protected:
  // Every row of CATDETFIS by IDUNICO; a repeated id fails the test.
  static std::map<int, Category> Categories() {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(ARV_SEED_DIR);
    table.SetTableName("CATDETFIS");
    table.Open();
    std::map<int, Category> rows;
    for (table.First(); !table.Eof(); table.Next()) {
      const int id = table.FieldByName("IDUNICO")->AsInteger();
      Category c{table.FieldByName("SIGLA")->AsString(), table.FieldByName("DESCRIZIONE")->AsString(),
                 table.FieldByName("CAMPOINTERVENTO")->AsString()};
      for (const char* work : {"PERCENTUALE", "IMPORTOPREVENTIVO", "IMPORTOVERIFICA"})
        c.WorkColumnsEmpty = c.WorkColumnsEmpty && table.FieldByName(work)->IsNull();
      EXPECT_TRUE(rows.emplace(id, c).second) << "repeated id " << id;
    }
    return rows;
  }
  static std::set<std::string> CatalogueKeys() {
    corvane::TCorvaneTable catalogue(nullptr);
    catalogue.SetDatabaseName(ARV_SEED_DIR);
    catalogue.SetTableName(kCatalogueTable);
    catalogue.Open();
    std::set<std::string> keys;
    for (catalogue.First(); !catalogue.Eof(); catalogue.Next())
      keys.insert(catalogue.FieldByName(kCatalogueKeyField)->AsString());
    return keys;
  }
};

// The category numbers the bill import maps, with the code each stands for.
struct ImportedCase {
  int Id;
  const char* Campo;
};
constexpr ImportedCase kImported[] = {
    {1, "ECOBONUS1"},   {2, "ECOBONUS2"},   {3, "ALTRO"},       {4, "TRAINATI1"},   {5, "TRAINATI1"},
    {6, "TRAINATI3"},   {7, "TRAINATI3"},   {8, "TRAINATI2"},   {9, "TRAINATI6"},   {10, "TRAINATI8"},
    {11, "TRAINATI7"},  {12, "TRAINATI5"},  {13, "SISMABONUS"}, {14, "SISMABONUS"}, {15, "SISMABONUS"},
    {16, "ALTRO"},      {17, "ALTRO"},      {18, "ALTRO"},      {19, "TRAINATI9"},  {20, "TRAINATI10"},
    {21, "TRAINATI11"}, {29, "TRAINATI12"},
};

TEST_F(SeededCategoriesTest, EveryImportedNumberNamesItsIntervention) {
  const std::map<int, Category> rows = Categories();
  for (const ImportedCase& c : kImported) {
    const auto found = rows.find(c.Id);
    ASSERT_NE(found, rows.end()) << c.Id;
    EXPECT_EQ(found->second.Campo, c.Campo) << c.Id;
    EXPECT_FALSE(found->second.Sigla.empty()) << c.Id;
    EXPECT_FALSE(found->second.Descrizione.empty()) << c.Id;
    EXPECT_TRUE(found->second.WorkColumnsEmpty) << c.Id;
    // The import finds the row of an other-bonus code by its number in SIGLA.
    if (std::string(c.Campo) == kAltro) {
      EXPECT_EQ(found->second.Sigla, std::to_string(c.Id));
    }
  }
  // 28: the items not connected to a tax deduction, tied to no intervention.
  const auto unconnected = rows.find(28);
  ASSERT_NE(unconnected, rows.end());
  EXPECT_TRUE(unconnected->second.Campo.empty());
  EXPECT_EQ(rows.size(), std::size(kImported) + 1);
}

TEST_F(SeededCategoriesTest, CodesAreThoseOfTheInterventionsCatalogue) {
  const std::set<std::string> keys = CatalogueKeys();
  std::set<std::string> covered;
  for (const auto& [id, c] : Categories()) {
    if (c.Campo.empty() || c.Campo == kAltro) continue;
    covered.insert(c.Campo);
    // The unit form of the code, as the import looks it up.
    EXPECT_EQ(c.Campo.find("COMUNI"), std::string::npos) << id;
    const InterventionChoice* choice = FindChoice(c.Campo);
    ASSERT_NE(choice, nullptr) << id << " " << c.Campo;
    EXPECT_TRUE(choice->HasCheckBox) << c.Campo;
    EXPECT_EQ(keys.count(CatalogueKey(c.Campo, true)), 1u) << c.Campo;
    EXPECT_EQ(keys.count(CatalogueKey(c.Campo, false)), 1u) << c.Campo;
  }
  // Every measure with a choice of its own has a category a bill can price.
  for (const InterventionChoice& choice : kInterventionChoices) {
    const std::string campo(choice.Campo);
    if (!choice.HasCheckBox || campo.find("COMUNI") != std::string::npos) continue;
    EXPECT_EQ(covered.count(campo), 1u) << campo;
  }
}

}  // namespace
}  // namespace arv::interventions
