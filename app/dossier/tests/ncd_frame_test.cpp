// The program's frame started with "/NCD" and a companion data file,
// offscreen: a new dossier opens in the program's dossier window, its
// subjects page lists the file's subjects and its units grid the remapped
// beneficiaries; the data file is gone. With ARV_GRAB_DIR set the frame is
// grabbed there.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QStackedWidget>
#include <QTest>

#include "app/dossier/pratica_form.h"
#include "app/shell/main_form.h"
#include "app/ui/dataset_table_model.h"
#include "frame_fixture.h"
#include "model_texts.h"
#include "ncd_fixture.h"

namespace arv {
namespace {

class NcdFrameTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallAndLoad();
  }
};

TEST_F(NcdFrameTest, TheCompanionsFileOpensANewDossierWithItsSubjectsAndUnits) {
  const QString ncdFile = Files() + QStringLiteral("/Le Vele.NCD");
  // Three subjects with ids 4, 9 and 15 in the file, and two units that name them: one with
  // quotas, one with an id, 88, that belongs to no subject.
  ncd::MakeCompanionFile(*context, services, Files() + QStringLiteral("/made"), ncdFile,
                         {ncd::LeVele(), ncd::ThreeSubjects(),
                          {ncd::Unit("Appartamento 1", "9<40>;4;15<60>"), ncd::Unit("Cantina", "4;88")}});
  // Forgets the calls made while the file was packed, so that what is checked below comes from the
  // start alone.
  services.ClearCalls();
  TMainForm form(*context, services, frame);
  // Set before Start, since it is the start with "/NCD" that leads to a dossier window.
  form.SetDossierWindowMaker(MakePraticaForm);
  form.resize(1200, 800);
  ASSERT_TRUE(form.Start({QStringLiteral("/NCD"), ncdFile}, false));
  // The window need not be there when Start returns: events are processed until it appears, for
  // ten seconds at most. The ASSERT also keeps at(0) below off an empty list.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
  auto* window = qobject_cast<TPraticaForm*>(form.MdiArea()->subWindowList().at(0));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_FALSE(QFile::exists(ncdFile));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Nuovo documento"))) << window->windowTitle().toStdString();

  DatasetTableModel* subjects = window->GridModel(QStringLiteral("cxGridSOGGETTIDBTableView1"));
  ASSERT_NE(subjects, nullptr);
  // The grid is in name order, while the file holds Verdi, Bianchi and Rossi in that order.
  EXPECT_EQ(Texts(*subjects, QStringLiteral("COGNOME-RAGSOC")), QStringList({"Bianchi", "Rossi", "Verdi"}));
  QStringList subjectKeys;
  corvane::TDataSet* soggetti = window->Document().CorvaneTableSOGGETTI;
  for (soggetti->First(); !soggetti->Eof(); soggetti->Next())
    subjectKeys << QString::fromStdString(soggetti->FieldByName("IDUNICO")->AsString());
  // New ids are given in file order, so 4, 9 and 15 become 1, 2 and 3. Read by name, Bianchi (9),
  // Rossi (15) and Verdi (4) give 2, 3, 1.
  EXPECT_EQ(subjectKeys, QStringList({"2", "3", "1"}));
  DatasetTableModel* units = window->GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(Texts(*units, QStringLiteral("DESCRIZIONE")), QStringList({"Appartamento 1", "Cantina"}));
  // The beneficiaries' keys are not a column of the grid: read in the table.
  QStringList keys;
  corvane::TDataSet* unita = window->Document().CorvaneTableUNITA;
  for (unita->First(); !unita->Eof(); unita->Next())
    keys << QString::fromStdString(unita->FieldByName("IDSOGGETTIBENEFICIARI")->AsString());
  // "9<40>;4;15<60>" becomes "2<40>;1;3<60>", each quota staying with its subject; "4;88" loses 88
  // and becomes "1".
  EXPECT_EQ(keys, QStringList({"2<40>;1;3<60>", "1"}));
  EXPECT_EQ(QString::fromStdString(window->Document().CorvaneTableDATI->FieldByName("COMUNE")->AsString()),
            QStringLiteral("SANT'AGATA LI BATTIATI"));

  // The box may still be up when the window appears. Its hiding is waited for here, ahead of the
  // grabs.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !form.cxGroupBoxNASCONDI()->isVisible(); }, 5000));
  const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!grabs.isEmpty()) {
    window->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
    form.grab().save(grabs + QStringLiteral("/ncd-subjects.png"));
    window->ShowPage(QStringLiteral("cxTabSheetDATI"));
    form.grab().save(grabs + QStringLiteral("/ncd-units.png"));
  }
  // An import that succeeds marks the dossier as modified; the flag is cleared so that the frame
  // closes as with an unchanged dossier.
  window->Document().lPraticaModificata = false;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(WorkingFolders(), QStringList());
}

// A file the import cannot read: the new dossier opens empty, the user is
// told, and the file waits for another try.
TEST_F(NcdFrameTest, AFileWithoutUnitsLeavesTheNewDossierEmptyAndIsKept) {
  const QString ncdFile = Files() + QStringLiteral("/Le Vele.NCD");
  // The empty unit list alone would still give a UNITA table without rows. Leaving the name out of
  // Tables keeps the table itself out of the archive, and that is what makes the import fail.
  ncd::CompanionData data{ncd::LeVele(), ncd::ThreeSubjects(), {}};
  data.Tables = {"CONDOMINIO", "SOGGETTI"};
  ncd::MakeCompanionFile(*context, services, Files() + QStringLiteral("/made"), ncdFile, data);
  services.ClearCalls();
  TMainForm form(*context, services, frame);
  form.SetDossierWindowMaker(MakePraticaForm);
  ASSERT_TRUE(form.Start({QStringLiteral("/NCD"), ncdFile}, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
  auto* window = qobject_cast<TPraticaForm*>(form.MdiArea()->subWindowList().at(0));
  ASSERT_NE(window, nullptr);
  // ASSERT and not EXPECT, because at(0) needs a message. Only its head is compared: the text of
  // the error after the line break is left open.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages().at(0).startsWith(QStringLiteral("Impossibile importare i dati dal file ") + ncdFile +
                                          QStringLiteral("\r\n")))
      << Messages().at(0).toStdString();
  EXPECT_TRUE(QFile::exists(ncdFile));
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridSOGGETTIDBTableView1"))->rowCount(), 0);
  EXPECT_EQ(window->GridModel(QStringLiteral("cxGridUNITADBTableView1"))->rowCount(), 0);
  // CONDOMINIO was in the file and readable, yet its name must not stay in the dossier: the import
  // takes the whole file or nothing.
  EXPECT_EQ(window->Document().CorvaneTableDATI->FieldByName("CONDOMINIODENOMINAZIONE")->AsString(), "");
  // One folder while the window is open and none after the close: the failed import leaves no
  // folder of its own behind.
  EXPECT_EQ(WorkingFolders().size(), 1);
  window->Document().lPraticaModificata = false;
  EXPECT_TRUE(form.close());
  EXPECT_EQ(WorkingFolders(), QStringList());
}

}  // namespace
}  // namespace arv
