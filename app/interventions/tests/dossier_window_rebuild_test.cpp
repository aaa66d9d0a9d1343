// The rebuild as a dossier window runs it: a dossier made by the program's
// own builders over the shipped system folder, its tables opened and hooked
// by the document, the rebuild installed in the services' slot as the
// program's main installs it, and the earthquake-damage flag ticked in DATI.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/interventions/interventions_builder.h"
#include "app/store/dossier_services.h"
#include "seeded_dossier_fixture.h"

namespace arv::interventions {
namespace {

class DossierWindowRebuildTest : public SeededDossierTest {
 protected:
  void SetUp() override {
    SeededDossierTest::SetUp();
    const std::string system = System();
    SetInterventionsRegenerator([system](PraticaDocument& D) { RegenerateInterventions(D, system); });
  }
  void TearDown() override {
    SetInterventionsRegenerator({});
    SeededDossierTest::TearDown();
  }
};

TEST_F(DossierWindowRebuildTest, TickingTheEarthquakeFlagRebuildsTheShownInterventions) {
  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  dati.Edit();
  dati.FieldByName("TIPOLOGIA")->SetAsInteger(2);
  dati.FieldByName("ECOBONUS1")->SetAsBoolean(true);
  dati.FieldByName("TRAINATI9")->SetAsBoolean(true);
  dati.FieldByName("FOTOVOLTAICOKW")->SetAsFloat(4.5);
  dati.Post();
  // The wizard's "Fine" makes the first rows; without rows the flag
  // rebuilds nothing.
  InterventionsBuilder(*Doc, System()).Build(true, nullptr);
  Doc->CorvaneTableINTERVENTI->Refresh();
  ASSERT_FALSE(Doc->CorvaneTableINTERVENTI->IsEmpty());

  dati.Edit();
  dati.FieldByName("ZONASISMICA")->SetAsBoolean(true);
  EXPECT_EQ(dati.State(), corvane::dsBrowse);  // a single-unit rebuild posts the record

  // The window's view of the common parts shows the new rows.
  corvane::TCorvaneTable& shown = *Doc->CorvaneTableINTERVENTI;
  std::map<std::string, std::string> caps;
  for (shown.First(); !shown.Eof(); shown.Next())
    caps[shown.FieldByName("CAMPO")->AsString()] = shown.FieldByName("SPESAAMMISSIBILEMAX")->DisplayText();
  // Art. 119: 50.000 euro raised by half; 4,5 kW at 2.400 euro, raised by half.
  EXPECT_EQ(caps, (std::map<std::string, std::string>{{"ECOBONUS1", "€ 75.000,00"}, {"TRAINATI9", "€ 16.200,00"}}));
  shown.First();
  EXPECT_EQ(shown.FieldByName("GRUPPO")->AsString(), "A) INTERVENTI ENERGETICI TRAINANTI");
}

}  // namespace
}  // namespace arv::interventions
