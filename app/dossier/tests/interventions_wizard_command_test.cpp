// The dossier window's interventions wizard command over the runner the
// program installs: the units are posted before it runs, and after its
// "Fine" the window's views read the rows it wrote.
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "app/ui/interventions_wizard_runner.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

class WizardCommandTest : public OpenWindowTest {
 protected:
  void FillDossier(const QString& Folder) override {
    Append(Folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
  }
  void TearDown() override {
    SetInterventionsWizardRunner(nullptr);
    OpenWindowTest::TearDown();
  }
  // A runner that writes one row of INTERVENTI through a cursor of its own
  // and answers Finished.
  void InstallRunner(bool Finished) {
    SetInterventionsWizardRunner([this, Finished](AppContext&, IAppServices&, PraticaDocument& Doc, QWidget*) {
      unitsStateOnRun = Doc.CorvaneTableUNITA->State();
      ++runs;
      corvane::TCorvaneTable rows(nullptr);
      rows.SetSessionName(Doc.CorvaneTableINTERVENTI->SessionName());
      rows.SetDatabaseName(Doc.cArchivioPath.toStdString());
      rows.SetTableName("INTERVENTI");
      rows.Open();
      rows.Append();
      rows.FieldByName("ORDINE")->SetAsInteger(1);
      rows.FieldByName("IDUNITA")->SetAsInteger(0);
      rows.FieldByName("CAMPO")->SetAsString("ECOBONUS1");
      rows.Post();
      rows.Close();
      return Finished;
    });
  }
  void EditUnit() {
    corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
    units.First();
    units.Edit();
    units.FieldByName("DESCRIZIONE")->SetAsString("Alloggio A1");
  }

  int runs = 0;
  corvane::TDataSetState unitsStateOnRun = corvane::dsInactive;
};

TEST_F(WizardCommandTest, UnitsArePostedFirstAndTheViewsReadTheNewRows) {
  InstallRunner(true);
  EditUnit();
  Child<QAbstractButton>("cxButtonWIZARDINTERVENTI")->click();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(unitsStateOnRun, corvane::dsBrowse);
  EXPECT_EQ(form->Document().CorvaneTableUNITA->FieldByName("DESCRIZIONE")->AsString(), "Alloggio A1");
  EXPECT_EQ(form->Document().CorvaneTableINTERVENTI->RecordCount(), 1);
}

TEST_F(WizardCommandTest, WithoutARunnerTheCommandDoesNothing) {
  EditUnit();
  Child<QAbstractButton>("cxButtonWIZARDINTERVENTI")->click();
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(form->Document().CorvaneTableINTERVENTI->RecordCount(), 0);
}

}  // namespace
}  // namespace arv
