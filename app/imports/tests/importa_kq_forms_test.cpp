// The dialogs of the imports from sibling documents, once each through
// their real widgets: captions, the fixed lists and their presets, the
// building tree, the building choice shown only when there is one, OK
// importing and "Annulla" leaving the dossier; an error of the import
// reaches the caller after the dialog closed. With ARV_GRAB_DIR set the
// test leaves pictures of the dialogs there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "app/dossier/import_commands_logic.h"
#include "app/imports/importa_kq1_form.h"
#include "app/imports/importa_kq3_form.h"
#include "app/imports/importa_kq7_form.h"
#include "app/imports/importa_qte_form.h"
#include "app/testing/modal_waiter.h"
#include "kq_import_fixture.h"

namespace arv {
namespace {

// Calls the import functions for sibling documents directly, on archives each test builds for
// itself, and works their dialogs through handlers given to OnModal beforehand. The handler copies
// captions, lists and states into locals, because the dialog is no longer there to ask when the
// import call returns. The call's result is true after an import, and false after a cancel or a
// file that is turned down. Success, cancel and error must all leave the temporary path clean.
void GrabInto(QWidget& Widget, const QString& Name) {
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    Widget.grab().save(grabs + u'/' + Name + QStringLiteral(".png"));
}

QStringList Items(const QComboBox* Combo) {
  QStringList items;
  for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
  return items;
}

// The two lists differ only by the space at the end of the second entry. The comparisons are
// exact, so trimming it would break the tests of the combos that have it.
const QStringList kWithSpace = {"NON COPIARE I DATI", "SOVRASCRIVI I DATI ", "AGGIUNGI I DATI"};
const QStringList kWithoutSpace = {"NON COPIARE I DATI", "SOVRASCRIVI I DATI", "AGGIUNGI I DATI"};

class ImportaKqFormsTest : public KqImportTest {
 protected:
  QString Kq1Document() {
    return Archive("Rogito.KQ1",
                   {{"DATI.XML", DatiPacket({{{"COMUNE", "LUCCA"}}})},
                    {"SOGGETTI.XML", SubjectsPacket({{{"TIPO", "1"}, {"COGNOME-RAGSOC", "VERDI"}, {"IDUNICO", "1"}}})},
                    {"IMMOBILI.XML", UnitsPacket({{{"ORDINE", "1"}, {"IDUNICO", "1"}, {"DESCRIZIONE", "Villa"}}})}});
  }
};

TEST_F(ImportaKqFormsTest, TheKq1DialogRunsUnderEachCaptionAndOkImports) {
  // ROSSI is there before both runs, so the final list shows whether a run added to the subjects,
  // replaced them or left them alone.
  AddSubject("ROSSI", "MARIO");
  for (const char* caption : {kKQ6Caption, kKQ1Caption}) {
    QString title;
    QStringList subjects, building;
    int subjectsChoice = -1, buildingChoice = -1;
    OnModal<TImportaKQ1Form>([&](TImportaKQ1Form& Form) {
      title = Form.windowTitle();
      subjects = Items(Form.cxComboBoxSOGGETTI);
      building = Items(Form.cxComboBoxIMMOBILI);
      subjectsChoice = Form.cxComboBoxSOGGETTI->currentIndex();
      buildingChoice = Form.cxComboBoxIMMOBILI->currentIndex();
      GrabInto(Form, caption == kKQ6Caption ? QStringLiteral("importa_kq6") : QStringLiteral("importa_kq1"));
      // This compares addresses and not text. It works because caption was taken from these very
      // constants in the loop above.
      if (caption == kKQ6Caption) {
        Form.CancelButton()->click();
      } else {
        // Index 2 is "AGGIUNGI I DATI", so VERDI is added and ROSSI kept. The preset, 1, would
        // have overwritten ROSSI.
        Form.cxComboBoxSOGGETTI->setCurrentIndex(2);
        Form.OkButton()->click();
      }
    });
    const bool imported =
        ImportKQ1Document(Context, Services, window, Kq1Document(), QString::fromUtf8(caption), nullptr);
    EXPECT_EQ(title, QString::fromUtf8(caption));
    EXPECT_EQ(subjects, kWithoutSpace);
    EXPECT_EQ(building, kWithSpace);
    EXPECT_EQ(subjectsChoice, 1);
    EXPECT_EQ(buildingChoice, 1);
    EXPECT_EQ(imported, caption == kKQ1Caption);
    EXPECT_TRUE(TempPathClean());
  }
  // The second run appended VERDI after ROSSI; the cancelled first left ROSSI alone.
  EXPECT_EQ(SubjectsByKey(), (QStringList{"ROSSI", "VERDI"}));
  // The archive describes its unit as "Villa", but the dossier shows a numbered text: the import
  // does not carry that description over.
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Unità immobiliare n. 1"});
}

TEST_F(ImportaKqFormsTest, AFailedImportClosesTheDialogAndReachesTheCaller) {
  // The packet breaks off in the middle of a tag, so the archive opens but its DATI.XML cannot be
  // parsed.
  const QString file = Archive("Rotto.KQ1", {{"DATI.XML", "<DATAPACKET><ROWDATA><ROW"}});
  bool closed = false;
  OnModal<TImportaKQ1Form>([&](TImportaKQ1Form& Form) {
    Form.OkButton()->click();
    // Reached only if the click returns normally. Qt does not support exceptions passing through
    // its event handling, so the error must not leave the click; it has to come out of the import
    // call once the dialog is closed.
    closed = !Form.isVisible();
  });
  const QString caption = QString::fromUtf8(kKQ1Caption);
  const std::string message =
      RaisedMessage([&] { ImportKQ1Document(Context, Services, window, file, caption, nullptr); });
  EXPECT_TRUE(closed);
  EXPECT_NE(message.find("DATI.XML"), std::string::npos) << message;
  EXPECT_TRUE(TempPathClean());
}

TEST_F(ImportaKqFormsTest, TheKq3TreeEnablesOkOnlyOnABuilding) {
  SetTipologia(1);
  // Two buildings, 10 and 11, both belong to lot 1, and lot 2 is empty. Each building has one
  // cadastral row, with sheet 7 for building 10 and sheet 8 for building 11, so the sheet number
  // tells which building was imported.
  const QString file = Archive(
      "Stima.KQ3",
      {{"IMMOBILI.XML",
        packets::DataPacketXml({{"IDUNICO", "i4"}, {"IDLOTTO", "i4"}, {"ORDINE", "i4"}, {"TIPO", "i4"},
                                {"COMUNE", "string"}, {"PROVINCIA", "string"}, {"INDIRIZZO", "string"},
                                {"NCIVICO", "string"}, {"PIANO", "string"}, {"INTERNO", "string"}},
                               {{{"IDUNICO", "10"}, {"IDLOTTO", "1"}, {"ORDINE", "1"}, {"TIPO", "1"},
                                 {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"INDIRIZZO", "VIA FILLUNGO"},
                                 {"NCIVICO", "12"}, {"PIANO", "2"}, {"INTERNO", "4"}},
                                {{"IDUNICO", "11"}, {"IDLOTTO", "1"}, {"ORDINE", "2"}, {"TIPO", "2"}}})},
       {"LOTTI.XML", packets::DataPacketXml({{"IDUNICO", "i4"}, {"DESCRIZIONE", "string"}},
                                            {{{"IDUNICO", "1"}, {"DESCRIZIONE", "Lotto 1 - Esecuzione 45/2024"}},
                                             {{"IDUNICO", "2"}, {"DESCRIZIONE", "Lotto 2"}}})},
       {"SOGGETTI.XML", SubjectsPacket({})},
       {"DATICATASTALI.XML",
        UnitsPacket({{{"ORDINE", "1"}, {"IDUNICO", "1"}, {"IDIMMOBILE", "10"}, {"FOGLIO", "7"}},
                     {{"ORDINE", "1"}, {"IDUNICO", "2"}, {"IDIMMOBILE", "11"}, {"FOGLIO", "8"}}})}});
  // Each flag starts at the opposite of what is expected, so a handler that never runs cannot pass
  // the test.
  bool header = true, okAtStart = false, okOnLot = true, okOnEmptyLot = true;
  QStringList texts;
  OnModal<TImportaKQ3Form>([&](TImportaKQ3Form& Form) {
    QTreeWidget* tree = Form.cxTreeListIMMOBILI;
    header = !tree->isHeaderHidden();
    okAtStart = Form.OkButton()->isEnabled();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      texts << tree->topLevelItem(i)->text(1);
      // Texts are gathered lot by lot, each followed by its buildings. Building 10 shows its order
      // number and address, "1) LUCCA (LU), VIA FILLUNGO 12, piano 2, int. 4". Building 11 has no
      // address and falls back to "2) Immobile".
      for (int j = 0; j < tree->topLevelItem(i)->childCount(); ++j) texts << tree->topLevelItem(i)->child(j)->text(1);
    }
    GrabInto(Form, QStringLiteral("importa_kq3"));
    tree->setCurrentItem(tree->topLevelItem(0));
    okOnLot = Form.OkButton()->isEnabled();
    tree->setCurrentItem(tree->topLevelItem(1));
    okOnEmptyLot = Form.OkButton()->isEnabled();
    // OK was disabled on both lots, with or without buildings, so the test has to move to a
    // building before it can click. The first child is building 10, hence the single sheet 7
    // below.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    Form.OkButton()->click();
  });
  EXPECT_TRUE(ImportKQ3Document(Context, Services, window, file, nullptr));
  EXPECT_FALSE(header);
  EXPECT_TRUE(okAtStart);
  EXPECT_FALSE(okOnLot);
  EXPECT_FALSE(okOnEmptyLot);
  EXPECT_EQ(texts, (QStringList{"Lotto 1 - Esecuzione 45/2024", "1) LUCCA (LU), VIA FILLUNGO 12, piano 2, int. 4",
                                "2) Immobile", "Lotto 2"}));
  EXPECT_EQ(Column(Units(), "FOGLIO"), QStringList{"7"});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(ImportaKqFormsTest, AnOutdatedKq3ShowsNoDialog) {
  // The packet has one field and no rows, and the archive has no other packets. The import answers
  // with one message and false, so no dialog handler is needed.
  const QString file = Archive("Vecchia.KQ3", {{"IMMOBILI.XML", packets::DataPacketXml({{"IDUNICO", "i4"}}, {})}});
  EXPECT_FALSE(ImportKQ3Document(Context, Services, window, file, nullptr));
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_TRUE(TempPathClean());
}

TEST_F(ImportaKqFormsTest, TheKq7DialogOffersItsFourChoices) {
  QString title;
  QStringList immobili, professionista, soggetti, organigramma;
  std::vector<int> presets;
  bool enterMoved = false, enterCancelled = false;
  // The handler only looks and cancels, so the file x.KQ7 named in the call below is never
  // created: the dialog comes up before the archive is needed.
  OnModal<TImportaKQ7Form>([&](TImportaKQ7Form& Form) {
    title = Form.windowTitle();
    immobili = Items(Form.cxComboBoxIMMOBILI);
    professionista = Items(Form.cxComboBoxPROFESSIONISTA);
    soggetti = Items(Form.cxComboBoxSOGGETTI);
    organigramma = Items(Form.cxComboBoxORGANIGRAMMA);
    for (QComboBox* c : {Form.cxComboBoxIMMOBILI, Form.cxComboBoxPROFESSIONISTA, Form.cxComboBoxSOGGETTI,
                         Form.cxComboBoxORGANIGRAMMA})
      presets.push_back(c->currentIndex());
    GrabInto(Form, QStringLiteral("importa_kq7"));
    // Enter moves from one choice to the next; on a button it presses it.
    Form.activateWindow();
    // A widget has keyboard focus only in the active window, so without this wait the hasFocus
    // check could fail for reasons unrelated to the Enter key.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&Form));
    Form.cxComboBoxIMMOBILI->setFocus();
    QTest::keyClick(Form.cxComboBoxIMMOBILI, Qt::Key_Return);
    enterMoved = Form.cxComboBoxPROFESSIONISTA->hasFocus();
    Form.CancelButton()->setFocus();
    QTest::keyClick(Form.CancelButton(), Qt::Key_Return);
    enterCancelled = !Form.isVisible() && Form.result() == QDialog::Rejected;
    // If Enter did not close the dialog, this click does. The import call can then return and the
    // test fails on its check instead of hanging.
    if (Form.isVisible()) Form.CancelButton()->click();
  });
  EXPECT_FALSE(ImportFromOtherDossier(Context, Services, window, QString::fromStdString(Root / "x.KQ7"), nullptr));
  EXPECT_EQ(title, QStringLiteral("Importazione dati da altra pratica"));
  EXPECT_EQ(immobili, kWithSpace);
  EXPECT_EQ(professionista, (QStringList{"NON COPIARE I DATI", "SOVRASCRIVI I DATI"}));
  EXPECT_EQ(soggetti, kWithSpace);
  EXPECT_EQ(organigramma, kWithoutSpace);
  EXPECT_EQ(presets, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_TRUE(enterMoved);
  EXPECT_TRUE(enterCancelled);
  EXPECT_TRUE(TempPathClean());
}

TEST_F(ImportaKqFormsTest, TheQteDialogShowsTheBuildingChoiceOnlyForSeveralAndCancelKeepsTheUnits) {
  AddUnits(1);
  // Builds documents that differ only in their buildings. Both have two tables, (A) and (B), and
  // one unit, "Int. 1", with 1000 in the first table and 600 in the second.
  auto document = [this](const std::vector<std::string>& Buildings) {
    return QteDocument(false, Buildings, {{0, "(A) Proprietà generale", ""}, {0, "(B) Riscaldamento", "R"}}, {"R"},
                       {{10, "Int. 1", {1000, 600}}});
  };
  const QString single = document({"Palazzina A"});
  const QString several = document({"Palazzina A", "Palazzina B"});
  bool singleHasChoice = true;
  OnModal<TImportaQTEForm>([&](TImportaQTEForm& Form) {
    // With a single building the combo is not created at all, so its pointer is null, and other
    // code must test it before use.
    singleHasChoice = Form.cxImageComboBoxPALAZZINA != nullptr;
    GrabInto(Form, QStringLiteral("importa_qte_one"));
    Form.CancelButton()->click();
  });
  EXPECT_FALSE(ImportQTEDocument(Context, Services, window, single, nullptr));
  EXPECT_FALSE(singleHasChoice);
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});

  QString title;
  QStringList buildings, envelope;
  QString envelopePreset;
  OnModal<TImportaQTEForm>([&](TImportaQTEForm& Form) {
    title = Form.windowTitle();
    buildings = Items(Form.cxImageComboBoxPALAZZINA);
    envelope = Items(Form.cxImageComboBoxINVOLUCRO);
    envelopePreset = Form.cxImageComboBoxINVOLUCRO->currentText();
    GrabInto(Form, QStringLiteral("importa_qte_several"));
    // Choosing the second table for the systems gives MILLESIMIIMPIANTI the value 600, while the
    // envelope stays on its preset (A) and gives MILLESIMI 1000. Different tables show that the
    // two choices do not get mixed up.
    Form.cxImageComboBoxIMPIANTI->setCurrentIndex(1);
    Form.OkButton()->click();
  });
  EXPECT_TRUE(ImportQTEDocument(Context, Services, window, several, nullptr));
  EXPECT_EQ(title, QStringLiteral("Importazione dati da Quotalis 5"));
  // The entry for all buildings comes before the document's own two, so a building's position in
  // this list is one higher than in the document.
  EXPECT_EQ(buildings, (QStringList{"Tutte le palazzine", "Palazzina A", "Palazzina B"}));
  EXPECT_EQ(envelope, (QStringList{QString::fromUtf8("(A) Proprietà generale"), "(B) Riscaldamento"}));
  EXPECT_EQ(envelopePreset, QString::fromUtf8("(A) Proprietà generale"));
  Units().Refresh();
  // With several buildings the unit's text starts with the building's name. "Esistente 1" is gone,
  // so the import replaced the units that survived the cancelled run.
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Palazzina A - Int. 1"});
  EXPECT_EQ(Column(Units(), "MILLESIMI"), QStringList{"1000"});
  EXPECT_EQ(Column(Units(), "MILLESIMIIMPIANTI"), QStringList{"600"});
  EXPECT_TRUE(TempPathClean());
}

}  // namespace
}  // namespace arv
