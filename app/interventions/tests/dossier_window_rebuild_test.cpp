// The rebuild as a dossier window runs it: a dossier made by the program's
// own builders over the shipped system folder, its tables opened and hooked
// by the document, the rebuild installed in the services' slot as the
// program's main installs it, and the earthquake-damage flag ticked in DATI.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/interventions/interventions_builder.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_services.h"
#include "app/store/pratica_document.h"
#include "app/testing/recording_pratica_window.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv::interventions {
namespace {

namespace fs = std::filesystem;

class DossierWindowRebuildTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::create_directories(Dossier());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    CreateDossierDatabase(Dossier(), System(), Temp());
    Doc = std::make_unique<PraticaDocument>(Window);
    Doc->cArchivioPath = QString::fromStdString(Dossier());
    Doc->FormShow();
    Doc->OpenSession(QStringLiteral("PraticaForm1"), QString::fromStdString(Temp()));
    Doc->ApriTutto();
    const std::string system = System();
    SetInterventionsRegenerator([system](PraticaDocument& D) { RegenerateInterventions(D, system); });
  }
  void TearDown() override {
    SetInterventionsRegenerator({});
    Doc.reset();
    EngineTest::TearDown();
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  std::string Dossier() const { return Root / "temp/1"; }

  corvane::TTestFolder Root;
  RecordingPraticaWindow Window;
  std::unique_ptr<PraticaDocument> Doc;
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
