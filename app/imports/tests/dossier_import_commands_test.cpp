// The dossier window's import commands with the program's importers of this
// layer: the text wizard over a file or the clipboard, the register of
// professionals as a picker, the fee program's subject list, and the
// commands whose importers do not exist yet staying disabled, and a sibling
// document and another dossier imported through the window. With
// ARV_GRAB_DIR set the test leaves pictures of the wizard, the picker and
// the menu there.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include "app/dossier/import_commands_logic.h"
#include "app/dossier/pratica_commands.h"
#include "app/imports/elenco_soggetti_form.h"
#include "app/imports/importa_kq1_form.h"
#include "app/imports/importa_kq7_form.h"
#include "app/imports/importa_txt_form.h"
#include "app/imports/importa_visure_form.h"
#include "app/imports/importa_vuda_form.h"
#include "app/imports/program_dossier_importers.h"
#include "app/imports/tabella_professionisti_form.h"
#include "app/store/dossier_packer.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/dossier_importers.h"
#include "app/ui/professionals_register.h"
#include "fee_program_fixture.h"
#include "open_window_fixture.h"
#include "tests/fixtures/packets/packet_writer.h"
#include "tests/fixtures/survey/survey_pdf_builder.h"
#include "tests/fixtures/vuda/vuda_line_writer.h"

namespace arv {
namespace {

// Drives the dossier window's import commands from trigger to stored rows, through the real
// dialogs. A dialog test first queues a file, fills the clipboard or writes the settings the
// command will read, then hands OnModal a handler, and only then runs the command, because the
// call comes back once the modal dialog has closed. The handler copies what it sees into locals of
// the test, and the checks after the call compare these with the window's own tables and with the
// messages collected by the services. The importers and the register opener are process-wide
// settings, so the fixture sets them before the window is made and clears them afterwards.
void GrabInto(QWidget& Widget, const QString& Name) {
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    Widget.grab().save(grabs + u'/' + Name + QStringLiteral(".png"));
}

// A window made after the program's importers and register were installed.
class DossierImportCommandsTest : public OpenWindowTest {
 protected:
  // The window gets its importers when it is made, so both setters must run before the base class
  // builds it. Set afterwards, the text import actions of this window would stay disabled, as the
  // test without importers shows.
  void SetUp() override {
    SetDossierImportersMaker(MakeProgramDossierImporters);
    SetProfessionalsRegisterOpener(ShowProfessionalsRegister);
    OpenWindowTest::SetUp();
  }
  // The window goes first, while the importers it was made with are still installed. The empty
  // functions then keep the settings from leaking into later tests of the same process.
  void TearDown() override {
    OpenWindowTest::TearDown();
    SetDossierImportersMaker({});
    SetProfessionalsRegisterOpener({});
  }
  bool ActionEnabled(const char* Name) const { return Child<QAction>(Name)->isEnabled(); }
};

// The names are checked with EXPECT and printed on failure, so one run reports every action that
// lacks its importer instead of stopping at the first.
TEST_F(DossierImportCommandsTest, EveryImportCommandHasItsImporter) {
  for (const char* name : {"ActionImportazioneTXT_IMMOBILI", "ActionImportazioneTXT_SOGGETTI",
                           "ActionImportazioneMEM_IMMOBILI", "ActionImportazioneMEM_SOGGETTI", "ActionAppendiArchivio",
                           "ActionExportPQ4", "ActionImportazioneKPL", "ActionImportaVisuraPDF",
                           "ActionImportazioneDaAltraPraticaKQ7", "ActionImportaKQ1", "ActionImportaKQ3",
                           "ActionImportaKQ6", "ActionImportaQT5", "ActionImportaPGX", "ActionImportaPF5",
                           "ActionImportaVUDA"})
    EXPECT_TRUE(ActionEnabled(name)) << name;
  // The page buttons and the operations menu follow their actions.
  EXPECT_TRUE(Child<QPushButton>("cxButtonIMPORTAPF5")->isEnabled());
  EXPECT_TRUE(Child<QPushButton>("cxButtonIMPORTAPGX")->isEnabled());
  form->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  QMenu* menu = form->PopupMenuOPERAZIONI();
  // popup returns at once, unlike exec, so the test can inspect the open menu in the lines that
  // follow.
  menu->popup(form->mapToGlobal(QPoint(200, 120)));
  // The visibility checks and the picture need a menu that is really on screen, hence the wait,
  // and an ASSERT because the rest is pointless without it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  QAction* text = form->Commands().MenuItem(QStringLiteral("MenuItemIMPORTATXTSOGGETTI"));
  QAction* survey = form->Commands().MenuItem(QStringLiteral("MenuItemIMPORTAVISURAPDF"));
  ASSERT_NE(text, nullptr);
  ASSERT_NE(survey, nullptr);
  EXPECT_TRUE(text->isVisible() && text->isEnabled());
  EXPECT_TRUE(survey->isVisible() && survey->isEnabled());
  GrabInto(*menu, QStringLiteral("import_commands_subjects_menu"));
  // The menu was opened without a modal loop and nobody chooses an item, so the test closes it
  // itself.
  menu->hide();
}

TEST_F(DossierImportCommandsTest, WithoutImportersTheTextCommandsStayDisabled) {
  // Clearing the maker affects windows made from here on. The fixture's own window already has its
  // importers, so the test needs a second one.
  SetDossierImportersMaker({});
  auto* bare = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, *area));
  EXPECT_FALSE(bare->findChild<QAction*>(QStringLiteral("ActionImportazioneTXT_IMMOBILI"))->isEnabled());
  // This action is enabled even with no importers installed, which shows that its state does not
  // depend on the maker.
  EXPECT_TRUE(bare->findChild<QAction*>(QStringLiteral("ActionExportPQ4"))->isEnabled());
  bare->Discard();
}

TEST_F(DossierImportCommandsTest, TheClipboardOpensTheWizardOnItsLinesAndCancelImportsNothing) {
  // Three line ends but two lines of data: the blank line in the middle and the final line break
  // must not count as lines, so the wizard is expected to hold 2.
  Services.SetClipboardText(QStringLiteral("Rossi;Mario;RSSMRA80A01H501U\r\n\r\nBianchi;Anna;BNCNNA85B41F205X\r\n"));
  const int subjects = form->Document().CorvaneTableSOGGETTI->RecordCount();
  // Starts at a value no record count can have, so the check for 2 also fails when the wizard
  // never opens and the handler never runs.
  int lines = -1;
  QString destination;
  OnModal<TImportaTXTForm>([&](TImportaTXTForm& Wizard) {
    lines = Wizard.Logic().Lines().RecordCount();
    destination = Wizard.windowTitle();
    GrabInto(Wizard, QStringLiteral("import_commands_clipboard_wizard"));
    Wizard.reject();
  });
  form->Pratica()->Trafficator(75, QString());
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(destination, QStringLiteral("Importazione guidata testo"));
  EXPECT_EQ(form->Document().CorvaneTableSOGGETTI->RecordCount(), subjects);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(DossierImportCommandsTest, CodeTwentyFiveOpensTheRegisterAsAPickerForThePageOnShow) {
  form->ShowPage(QStringLiteral("cxTabSheetTECNICO"));
  bool picking = false;
  OnModal<TTabellaProfessionistiForm>([&](TTabellaProfessionistiForm& Register) {
    picking = Register.Logic().Picking();
    GrabInto(Register, QStringLiteral("import_commands_register_picker"));
    Register.reject();
  });
  form->Commands().Actions().Execute(24);
  // Checked before the page changes, so only the first call can have set the flag. It is true
  // because the command passes a target to fill, which makes the register a picker and not an
  // editor.
  EXPECT_TRUE(picking);
  // On another page the command opens nothing.
  form->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  form->Commands().Actions().Execute(24);
  EXPECT_EQ(Messages(), QStringList());
}

// The test lays out a small installation of the fee program, with settings and three clients, then
// chooses one client by keyboard. The subjects table must grow by exactly one row.
TEST_F(DossierImportCommandsTest, TheFeeProgramsClientsAreChosenFromItsSubjectList) {
  const std::string system = Root / "kevo";
  const std::string data = Root / "kevo/DATI";
  std::filesystem::create_directories(data);
  MakeFeeProgramSettings(system, data);
  MakeFeeProgramClients(data);
  {
    // The inner block matters: QSettings writes its changes to disk when it is destroyed, so the
    // path is in the ini file before the command looks for the program's folder.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/kevoPARCELLELT/SystemPath"), QString::fromStdString(system));
  }
  corvane::TDataSet& subjects = *form->Document().CorvaneTableSOGGETTI;
  const int before = subjects.RecordCount();
  int clients = -1;
  bool disabled = false;
  OnModal<TElencoSoggettiForm>([&](TElencoSoggettiForm& List) {
    clients = List.Logic().Clients().RecordCount();
    // Sampled while the list is open, since the controls of the subjects table are to be disabled
    // only for the length of the import. After the call the same property must be false again.
    disabled = subjects.ControlsDisabled();
    QTest::keyClicks(List.Grid(), QStringLiteral("edil"));
    GrabInto(List, QStringLiteral("import_commands_subject_list"));
    List.OkButton()->click();
  });
  form->Pratica()->Trafficator(71, QString());
  EXPECT_EQ(clients, 3);
  EXPECT_TRUE(disabled);
  EXPECT_FALSE(subjects.ControlsDisabled());
  EXPECT_EQ(subjects.RecordCount(), before + 1);
  // The grid's model is compared as well as the table. The row arrived while controls were
  // disabled, so an equal count shows that the grid caught up once they were enabled.
  EXPECT_EQ(form->GridModel(QStringLiteral("cxGridSOGGETTIDBTableView1"))->rowCount(), before + 1);
  EXPECT_EQ(Messages(), QStringList());
}

// Same layout as the previous test but without the clients' table, so the import fails before any
// list can be shown. That is why no OnModal handler is set here.
TEST_F(DossierImportCommandsTest, AFeeProgramFolderWithoutSubjectsShowsTheErrorAndAppendsNothing) {
  const std::string system = Root / "kevo";
  const std::string data = Root / "kevo/DATI";
  std::filesystem::create_directories(data);
  MakeFeeProgramSettings(system, data);
  {
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/kevoPARCELLELT/SystemPath"), QString::fromStdString(system));
  }
  corvane::TDataSet& subjects = *form->Document().CorvaneTableSOGGETTI;
  const int before = subjects.RecordCount();
  Child<QAction>("ActionImportazioneKPL")->trigger();
  const QStringList messages = Messages();
  ASSERT_EQ(messages.size(), 1);
  // Only the table's name is looked for, in any case, so the wording of the error may change
  // without breaking the test.
  EXPECT_TRUE(messages.at(0).contains(QStringLiteral("SOGGETTI"), Qt::CaseInsensitive)) << messages.at(0).toStdString();
  EXPECT_EQ(subjects.RecordCount(), before);
  // The failure path must undo the disabling too. Otherwise the subjects grid would stop following
  // its table after one failed import.
  EXPECT_FALSE(subjects.ControlsDisabled());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DossierImportCommandsTest, ASurveyPdfBecomesAUnitAndIsStoredInTheWorkingFolder) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  // One building row of the survey. The fourth cell, "345", is the value expected later in MAPPALE
  // of the new unit.
  pdf.Building({"1", "", "12", "345", "3", "", "A/2", "3", "5 vani", "Euro 800,00", "VIA ROMA 5;"});
  const QString path = QString::fromStdString(Root / "visura_rossi.pdf");
  ASSERT_TRUE(pdf.Save(path));
  corvane::TDataSet& units = *form->Document().CorvaneTableUNITA;
  const int before = units.RecordCount();
  int rows = -1;
  OnModal<TImportaVisureForm>([&](TImportaVisureForm& Dialog) {
    rows = Dialog.UnitsGrid()->model()->rowCount();
    GrabInto(Dialog, QStringLiteral("import_commands_survey"));
    Dialog.OkButton()->click();
  });
  // The queued path stands in for the user's choice in the file prompt, so it has to be there
  // before the action is triggered.
  Services.QueueFile(path);
  Child<QAction>("ActionImportaVisuraPDF")->trigger();
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(units.RecordCount(), before + 1);
  // The imported unit is read from the last row, after the count has shown that exactly one was
  // added.
  units.Last();
  EXPECT_EQ(QString::fromStdString(units.FieldByName("MAPPALE")->AsString()), QStringLiteral("345"));
  // The copy in the working folder has the fixed name VISURA.PDF, whatever the chosen file was
  // called (here visura_rossi.pdf).
  EXPECT_TRUE(QFile::exists(QDir(form->Document().cArchivioPath).filePath(QStringLiteral("VISURA.PDF"))));
  // value(0) yields an empty string when there is no message, so a missing one fails the
  // comparison instead of reading past the list.
  EXPECT_EQ(Messages().value(0), QString::fromUtf8("Operazione terminata. E' stata importata un'unità immobiliare."));
}

TEST_F(DossierImportCommandsTest, TheKq6CommandRunsTheDocumentDialogOverTheWindowsTables) {
  const std::string path = Root / "Due diligence.KQ6";
  packets::WriteZip(path, {{"DATI.XML", packets::DataPacketXml({{"COMUNE", "string"}}, {{{"COMUNE", "VIAREGGIO"}}})},
                           {"SOGGETTI.XML",
                            packets::DataPacketXml({{"TIPO", "i4"}, {"COGNOME-RAGSOC", "string"}, {"NOME", "string"},
                                                    {"IDUNICO", "i4"}},
                                                   {{{"TIPO", "1"}, {"COGNOME-RAGSOC", "GIALLI"}, {"NOME", "ADA"},
                                                     {"IDUNICO", "1"}}})}});
  corvane::TDataSet& subjects = *form->Document().CorvaneTableSOGGETTI;
  // A subject is put in beforehand so that overwriting can be told from adding: ROSSI plus GIALLI
  // would make 2 rows, while replacing leaves 1.
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("ROSSI");
  subjects.Post();
  QString title;
  OnModal<TImportaKQ1Form>([&](TImportaKQ1Form& Dialog) {
    title = Dialog.windowTitle();
    // Index 0 is "NON COPIARE I DATI", as the archive holds no units packet. The subjects' choice
    // stays at its preset, index 1, which overwrites.
    Dialog.cxComboBoxIMMOBILI->setCurrentIndex(0);
    Dialog.OkButton()->click();
  });
  Services.QueueFile(QString::fromStdString(path));
  Child<QAction>("ActionImportaKQ6")->trigger();
  EXPECT_EQ(title, QString::fromUtf8(kKQ6Caption));
  // "SOVRASCRIVI I DATI": the window's subject is replaced.
  subjects.First();
  ASSERT_EQ(subjects.RecordCount(), 1);
  EXPECT_EQ(subjects.FieldByName("COGNOME-RAGSOC")->AsString(), "GIALLI");
  EXPECT_EQ(Messages(), QStringList{"Operazione completata."});
}

TEST_F(DossierImportCommandsTest, AnotherDossiersSubjectsAndUnitsReachTheWindowsGrids) {
  const std::string other = Root / "altra";
  CopyUpgradedDossier(other, System(), Temp());
  // The rows go into the folder before it is packed, because the import reads the archive and not
  // the folder.
  Append(QString::fromStdString(other), "SOGGETTI", {{{"COGNOME-RAGSOC", "BLU"}, {"NOME", "ELIO"}}});
  Append(QString::fromStdString(other), "UNITA", {{{"DESCRIZIONE", "Soffitta"}}, {{"DESCRIZIONE", "Cantina"}}});
  const QString archive = QString::fromStdString(Root / "Altra.KQ7");
  SaveDossierFile(Context, Services, QString::fromStdString(other), archive);
  OnModal<TImportaKQ7Form>([&](TImportaKQ7Form& Dialog) { Dialog.OkButton()->click(); });
  Services.QueueFile(archive);
  Child<QAction>("ActionImportazioneDaAltraPraticaKQ7")->trigger();
  corvane::TDataSet& subjects = *form->Document().CorvaneTableSOGGETTI;
  corvane::TDataSet& units = *form->Document().CorvaneTableUNITA;
  ASSERT_EQ(subjects.RecordCount(), 1);
  subjects.First();
  EXPECT_EQ(subjects.FieldByName("COGNOME-RAGSOC")->AsString(), "BLU");
  EXPECT_EQ(units.RecordCount(), 2);
  // The import changed the dossier's tables, so the document has to be marked as modified.
  EXPECT_TRUE(form->Document().lPraticaModificata);
  EXPECT_EQ(Messages(), QStringList{"Operazione completata."});
}

TEST_F(DossierImportCommandsTest, ASuccessionDocumentBringsTheTickedSubjectAndProperty) {
  using namespace testing_vuda;
  VudaLine heir("04");
  heir.Put(subject::Type, "1").Put(subject::Surname, "GALLI").Put(subject::Name, "ELENA");
  VudaLine house("05");
  house.Put(property::Municipality, "PISA").Put(property::Sheet, "12").Put(property::Parcel, "345");
  const QString path = QString::fromStdString(Root / "galli.VUDA");
  {
    // The block closes the file, and so flushes it, before the command opens the same path.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(VudaFileBytes({heir, house}));
  }
  corvane::TDataSet& units = *form->Document().CorvaneTableUNITA;
  corvane::TDataSet& subjects = *form->Document().CorvaneTableSOGGETTI;
  const int unitsBefore = units.RecordCount(), subjectsBefore = subjects.RecordCount();
  bool shown = false;
  OnModal<TImportaVudaForm>([&](TImportaVudaForm& Dialog) {
    shown = true;
    // The test ticks no subject, yet one is imported, so the heir is already ticked when the
    // dialog opens. The property is not, and is ticked through the model before the second click,
    // which completes the import.
    Dialog.NextButton()->click();
    QAbstractItemModel* properties = Dialog.PropertiesGrid()->model();
    EXPECT_TRUE(properties->setData(properties->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    Dialog.NextButton()->click();
  });
  Services.QueueFile(path);
  Child<QAction>("ActionImportaVUDA")->trigger();
  // The checks inside the handler run only if the dialog appears, and this flag proves that it
  // did.
  EXPECT_TRUE(shown);
  EXPECT_EQ(subjects.RecordCount(), subjectsBefore + 1);
  ASSERT_EQ(units.RecordCount(), unitsBefore + 1);
  units.Last();
  EXPECT_EQ(QString::fromStdString(units.FieldByName("MAPPALE")->AsString()), QStringLiteral("345"));
}

}  // namespace
}  // namespace arv
