// The main frame's logic with scripted services: start-up over an installed
// configuration and without one, the MRU list in user.ini, New, Open
// (good, foreign, incomplete and damaged dossiers), the command line, the
// automatic update check, Save and Save as (and their failures), the
// window list and the shutdown order.
#include <unistd.h>

#include <QSettings>

#include "app/store/italian_format.h"
#include "app/testing/file_holder.h"
#include "app/store/pratica_document.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_table.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// QSettings splits the key at its slashes: the first part becomes the section of the ini file and
// the rest the key inside it.
const QString kMruKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN");

// A missing key and an empty value both come back as an empty string, so a test that must tell
// them apart asks contains() first.
QString StoredMru() { return QSettings(AppContext::UserIniPath(), QSettings::IniFormat).value(kMruKey).toString(); }
// The temporary QSettings writes its change out when it is destroyed at the end of the statement,
// so the text is in place before a later Start() reads it.
void StoreMru(const QString& Text) {
  QDir().mkpath(AppContext::ConfigFolder());
  QSettings(AppContext::UserIniPath(), QSettings::IniFormat).setValue(kMruKey, Text);
}

// Counts the rows of the window's open table, not those in the .KQ7 file. A test of what was saved
// must therefore open the dossier again before it counts.
int UnitaRows(IDossierWindow& Window) { return Window.Document().CorvaneTableUNITA->RecordCount(); }

TEST_F(FrameTest, StartsOverAnInstalledConfiguration) {
  Install();
  Start();
  EXPECT_EQ(view.Caption, QStringLiteral("Arvenia Superbonus"));
  EXPECT_EQ(view.Panels[1], QStringLiteral("v. 1.02g"));
  EXPECT_TRUE(view.Maximized);
  // The timer serves to open what the command line names. With no arguments there is nothing to
  // open and it stays off.
  EXPECT_FALSE(view.TimerStarted);
  // The current path comes back with symbolic links resolved, so the expected folder is made
  // canonical too; a temporary folder behind a link would otherwise differ.
  EXPECT_EQ(QDir::currentPath(), QDir(Bin()).canonicalPath());
  EXPECT_EQ(logic->HelpFile, Bin() + QStringLiteral("/HELP.CHM"));
  EXPECT_EQ(logic->OpenDialogMAIN.InitialDir, context->DataPath);
  ASSERT_NE(context->CorvaneTableCOMUNI, nullptr);
  EXPECT_TRUE(context->CorvaneTableCOMUNI->Active());
  EXPECT_TRUE(context->CorvaneTableCOMUNIFORLOOKUP->Active());
  // A lower bound rather than an exact count, so the check survives changes to the list itself.
  EXPECT_GT(context->CorvaneTableCOMUNI->RecordCount(), 1000);
  EXPECT_EQ(Messages(), QStringList());
  // Each submenu is recorded as its folder, a space and its file masks, in the order in which they
  // are filled.
  EXPECT_EQ(frame.Submenus, QStringList({context->TestiPath + QStringLiteral(" *.RTF"),
                                         context->TestiPath + QStringLiteral(" *.RTF,*.PDF"),
                                         context->SystemPath + QStringLiteral("/CHECKLIST *.DAT")}));
  EXPECT_EQ(SystemTable("IMPOSTAZIONI")->UserMinorVersion(), 3);
}

TEST_F(FrameTest, TheSettingsUpgradeRunsAtTheFirstShowing) {
  Install();
  {
    auto settings = SystemTable("IMPOSTAZIONI");
    settings->Close();
    // Puts the minor version back to 0, so that the 3 read after Start() can come only from the
    // upgrade at start-up.
    AlterTableVersion(*settings, 1, 0);
    ASSERT_EQ(settings->UserMinorVersion(), 0);
  }
  Start();
  EXPECT_EQ(SystemTable("IMPOSTAZIONI")->UserMinorVersion(), 3);
}

// The logic is built by hand here because nothing is installed. FormCreate must still precede
// FormShow, and it is FormShow that reports the missing keys and returns false.
TEST_F(FrameTest, WithoutSettingsTheProgramEndsWithNoWindow) {
  context = std::make_unique<AppContext>();
  NewFactory();
  logic = std::make_unique<MainFrameLogic>(*context, services, view, *factory, frame);
  logic->FormCreate();
  // A dossier name is passed on purpose: the refusal must win over the command line, so no window
  // is made and the timer is not started.
  EXPECT_FALSE(logic->FormShow({QStringLiteral("x.KQ7")}));
  EXPECT_TRUE(view.Terminated);
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Chiavi di registro mancanti!")}));
  EXPECT_EQ(services.Dialogs().at(0).Type, MsgDlgType::Error);
  EXPECT_EQ(factory->Count(), 0u);
  EXPECT_FALSE(view.TimerStarted);
  EXPECT_EQ(view.Caption, QString());
}

TEST_F(FrameTest, TheFirstRunWritesAnEmptyMruAndExitWritesTheList) {
  Install();
  // Checked before the start so that the key found afterwards is known to be written by the
  // start-up.
  ASSERT_FALSE(QSettings(AppContext::UserIniPath(), QSettings::IniFormat).contains(kMruKey));
  Start();
  EXPECT_TRUE(QSettings(AppContext::UserIniPath(), QSettings::IniFormat).contains(kMruKey));
  EXPECT_EQ(StoredMru(), QString());
  EXPECT_TRUE(logic->btnMRUItem.Entries().isEmpty());
  const QString a = MakeDossier(QStringLiteral("A.KQ7")), b = MakeDossier(QStringLiteral("B.KQ7"));
  logic->btnApriClick(OpenSender::btnMRUItem, a);
  logic->btnApriClick(OpenSender::btnMRUItem, b);
  ASSERT_TRUE(Exit());
  // The newest path comes first, the entries are parted by CR LF, and no line break follows the
  // last one.
  EXPECT_EQ(StoredMru(), b + QStringLiteral("\r\n") + a);
}

TEST_F(FrameTest, TheStoredMruDropsEmptyLines) {
  Install();
  // Splits into "p1", "" and "p2"; the empty middle line is dropped. The test creates neither
  // file, and both names stay listed, so loading does not ask whether a path exists.
  StoreMru(QStringLiteral("p1\r\n\r\np2"));
  Start();
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({QStringLiteral("p1"), QStringLiteral("p2")}));
}

TEST_F(FrameTest, OpeningDossiersMovesAndDropsMruEntries) {
  Install();
  Start();
  QStringList paths;
  for (int i = 1; i <= 6; ++i) paths << MakeDossier(QStringLiteral("D%1.KQ7").arg(i));
  for (const QString& path : paths) logic->btnApriClick(OpenSender::btnMRUItem, path);
  // The list holds five entries. Opening D1 to D6 puts D6 in front and pushes D1 out at the end.
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({paths[5], paths[4], paths[3], paths[2], paths[1]}));
  // Cuts the three letters of the extension and puts them back in lower case, giving D3.kq7. The
  // list must take it for the same entry as D3.KQ7: the old spelling goes, the new one moves to
  // the front, and the count stays at five.
  const QString otherCase = paths[2].left(paths[2].size() - 3) + QStringLiteral("kq7");
  QFile::rename(paths[2], otherCase);
  logic->btnApriClick(OpenSender::btnMRUItem, otherCase);
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({otherCase, paths[5], paths[4], paths[3], paths[1]}));
  // Opening D3 again does not return to its first window but makes another: 6 + 1 = 7.
  EXPECT_EQ(context->nMdiChilds, 7);
}

TEST_F(FrameTest, NewProposesANumberedNameThatNeverEntersTheMru) {
  Install();
  Start();
  EXPECT_EQ(logic->NewDossierPath(), context->DataPath + QStringLiteral("/Nuovo documento.KQ7"));
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("A.KQ7")));
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("B.KQ7")));
  ASSERT_EQ(context->nMdiChilds, 2);
  // Neither A nor B is a new document, yet with two windows open the proposed name carries (2).
  // With no window open it had no number.
  EXPECT_EQ(logic->NewDossierPath(), context->DataPath + QStringLiteral("/Nuovo documento (2).KQ7"));
  logic->btnNuovoClick();
  ASSERT_EQ(context->nMdiChilds, 3);
  // Window() counts the windows in the order they were made, so index 2 is the one New has just
  // added after A and B.
  HeadlessDossierWindow* fresh = Window(2);
  EXPECT_EQ(fresh->Document().cNomeFilePraticaKQ, context->DataPath + QStringLiteral("/Nuovo documento (2).KQ7"));
  EXPECT_EQ(fresh->Caption(), QStringLiteral("Nuovo documento (2)"));
  EXPECT_TRUE(fresh->Document().CorvaneTableDATI->Active());
  EXPECT_EQ(logic->btnMRUItem.Entries().size(), 2);
  EXPECT_FALSE(logic->btnMRUItem.Entries().join(u'|').contains(QStringLiteral("Nuovo documento")));

  // Save of a new dossier is Save as; the name chosen then enters the list.
  const QString chosen = Files() + QStringLiteral("/Scelto.KQ7");
  // The queued name is what the scripted file dialog returns. Without one the dialog counts as
  // cancelled.
  services.QueueFile(chosen);
  logic->btnSalvaClick(SaveSender::btnSalva);
  ASSERT_EQ(services.CallNames().count(QStringLiteral("ChooseSaveFile")), 1);
  EXPECT_TRUE(QFileInfo::exists(chosen));
  EXPECT_EQ(logic->btnMRUItem.Entries().first(), chosen);
  EXPECT_EQ(fresh->Caption(), QStringLiteral("Scelto"));
}

TEST_F(FrameTest, OpenTakesOnlyDossierFiles) {
  Install();
  Start();
  // The extension is accepted in lower case too, and the caption is the file name without it.
  const QString lower = MakeDossier(QStringLiteral("x.kq7"));
  logic->btnApriClick(OpenSender::btnMRUItem, lower);
  ASSERT_EQ(context->nMdiChilds, 1);
  EXPECT_EQ(Window(0)->Caption(), QStringLiteral("x"));
  EXPECT_EQ(WindowCaptions(), QStringList({QStringLiteral("x")}));
  EXPECT_TRUE(Window(0)->Document().CorvaneTableUNITA->Active());

  const QString zip = Files() + QStringLiteral("/x.zip");
  // The copy has the content of a good dossier, so only its extension can be the reason for the
  // refusal.
  QFile::copy(lower, zip);
  services.ClearCalls();
  logic->btnApriClick(OpenSender::btnMRUItem, zip);
  services.QueueFile(zip);
  logic->btnApriClick(OpenSender::btnApri);
  EXPECT_EQ(context->nMdiChilds, 1);
  // The direct open of the zip left no call at all, and the one through the button left only the
  // file dialog: the refusal shows no message.
  EXPECT_EQ(services.CallNames(), QStringList({QStringLiteral("ChooseOpenFile")}));
  EXPECT_EQ(services.Calls().at(0).Request.Filter, QStringLiteral("Pratica RuzedUzeve (*.KQ7)"));
  EXPECT_EQ(services.Calls().at(0).Request.Folder, context->DataPath);
  // The single working folder belongs to x.kq7; the two refused attempts made none.
  EXPECT_EQ(WorkingFolders().size(), 1);
}

TEST_F(FrameTest, ADossierWithoutDatiIsRefusedAndForgotten) {
  Install();
  Start();
  const QString folder = Files() + QStringLiteral("/broken");
  QDir().mkpath(folder);
  CreateDossierDatabase(folder.toStdString(), context->SystemPath.toStdString(), context->TempPath.toStdString());
  // Removes each file of the DATI table before packing, which gives a readable archive that merely
  // lacks the table.
  for (const QString& name : QDir(folder).entryList({QStringLiteral("DATI.*")}, QDir::Files))
    ASSERT_TRUE(QFile::remove(folder + u'/' + name));
  const QString path = Files() + QStringLiteral("/Senza dati.KQ7");
  SaveDossierFile(*context, services, folder, path);
  QDir(folder).removeRecursively();
  // The path is put in the list beforehand, so the empty list at the end proves that a failed open
  // removes it.
  logic->btnMRUItem.Add(path);
  services.ClearCalls();

  logic->btnApriClick(OpenSender::btnMRUItem, path);
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Impossibile aprire il documento ") + path + u'.'}));
  EXPECT_TRUE(logic->btnMRUItem.Entries().isEmpty());
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_EQ(context->nMdiChilds, 0);
  // Busy states nest, and a depth of 0 shows that the failing path also ended each one it had
  // begun.
  EXPECT_EQ(services.BusyDepth(), 0);
}

TEST_F(FrameTest, ADamagedDatiTableShowsTheEngineErrorAndLeavesNoTrace) {
  Install();
  Start();
  const QString folder = Files() + QStringLiteral("/broken");
  QDir().mkpath(folder);
  CreateDossierDatabase(folder.toStdString(), context->SystemPath.toStdString(), context->TempPath.toStdString());
  QString dati;
  // Name filters of QDir ignore letter case by default, so the table file is found however its
  // name is written on disk.
  for (const QString& name : QDir(folder).entryList({QStringLiteral("DATI.DAT")}, QDir::Files)) dati = folder + u'/' + name;
  ASSERT_FALSE(dati.isEmpty());
  {
    QFile file(dati);
    // ReadWrite keeps the present content, where WriteOnly would empty the file. The write then
    // replaces the first 700 bytes and leaves the rest of the table behind them.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.write(QByteArray(700, '\x5A'));
  }
  const QString path = Files() + QStringLiteral("/Guasta.KQ7");
  SaveDossierFile(*context, services, folder, path);
  QDir(folder).removeRecursively();
  const QByteArray before = Bytes(path);
  services.ClearCalls();

  QString shown;
  // The error may reach the caller as an exception, which goes to ReportError. Either way exactly
  // one dialog must be shown, and that is checked below.
  try {
    logic->btnApriClick(OpenSender::btnMRUItem, path);
  } catch (const std::exception& error) {
    logic->ReportError(error);
  }
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs()[0].Type, MsgDlgType::Error);
  EXPECT_TRUE(services.Dialogs()[0].Text.startsWith(QStringLiteral("Corvane Engine Error # ")))
      << services.Dialogs()[0].Text.toStdString();
  EXPECT_EQ(context->nMdiChilds, 0);
  // The failure comes after the window was made, so the factory still counts it. It must be marked
  // as discarded and be gone from the window list.
  ASSERT_EQ(factory->Count(), 1u);
  EXPECT_TRUE(Window(0)->Discarded);
  EXPECT_EQ(WindowCaptions(), QStringList());
  EXPECT_EQ(WorkingFolders(), QStringList());
  // A failed open must leave the dossier on disk byte for byte as it was.
  EXPECT_EQ(Bytes(path), before);
  EXPECT_FALSE(context->CoverPanel() == nullptr);
  EXPECT_EQ(services.BusyDepth(), 0);
  EXPECT_TRUE(logic->btnMRUItem.Entries().isEmpty());
}

TEST_F(FrameTest, AFileThatIsNoArchiveShowsTheErrorAndLeavesNoFolder) {
  Install();
  Start();
  const QString path = Files() + QStringLiteral("/Non archivio.KQ7");
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4000, 'x'));
  }
  logic->btnMRUItem.Add(path);
  try {
    logic->btnApriClick(OpenSender::btnMRUItem, path);
    // Reached only if the open returns normally. It marks the test as failed but lets the checks
    // below run and show more.
    ADD_FAILURE() << "the open did not fail";
  } catch (const std::exception& error) {
    logic->ReportError(error);
  }
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs()[0].Type, MsgDlgType::Error);
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_EQ(Bytes(path), QByteArray(4000, 'x'));
  EXPECT_EQ(services.BusyDepth(), 0);
}

TEST_F(FrameTest, TheCommandLineOpensAFileOrMakesADossierForNcd) {
  Install();
  const QString ncd = Files() + QStringLiteral("/dati.ncd");
  {
    QFile file(ncd);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // The flag and the file are only remembered at start-up. The opening waits for the timer, which
  // the test fires by hand.
  Start({QStringLiteral("/NCD"), ncd});
  EXPECT_TRUE(view.TimerStarted);
  logic->TimerOpenTimer();
  ASSERT_EQ(context->nMdiChilds, 1);
  EXPECT_EQ(Window(0)->NcdFiles, QStringList({ncd}));
  // The remembered name must be cleared once used. Otherwise the next New would hand the same .ncd
  // file to its own window, which the second window's empty list rules out.
  EXPECT_EQ(logic->cFileFromNCD, QString());
  EXPECT_TRUE(Window(0)->Document().cNomeFilePraticaKQ.endsWith(QStringLiteral("/Nuovo documento.KQ7")));
  logic->btnNuovoClick();
  EXPECT_EQ(Window(1)->NcdFiles, QStringList());
  // Both windows hold new dossiers under proposed names, and those stay out of the list until they
  // are saved.
  EXPECT_TRUE(logic->btnMRUItem.Entries().isEmpty());
}

TEST_F(FrameTest, TheCommandLineOpensAnExistingDossier) {
  Install();
  Start();
  const QString path = MakeDossier(QStringLiteral("Da riga.KQ7"));
  Start({path});
  logic->TimerOpenTimer();
  ASSERT_EQ(context->nMdiChilds, 1);
  EXPECT_EQ(Window(0)->Document().cNomeFilePraticaKQ, path);
  // Cleared after use, like the .ncd name, so that a later tick of the timer has nothing left to
  // open.
  EXPECT_EQ(logic->cFileNameParametro, QString());
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({path}));
}

TEST_F(FrameTest, ALowerCaseNcdIsAnInvalidParameter) {
  Install();
  // The flag is compared with its letter case, so "/ncd" is taken as a file to open and fails as
  // one. The message quotes this first argument alone; "f" does not appear in it.
  Start({QStringLiteral("/ncd"), QStringLiteral("f")});
  logic->TimerOpenTimer();
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("/ncd\r\nParametro non valido.")}));
  EXPECT_EQ(services.Dialogs().at(0).Type, MsgDlgType::Information);
}

// One row gives the AUTOUPDATE record before the check and what it must hold afterwards. Days are
// counted back from the test's fixed date, and DaysAgo is ignored when EmptyLast is set.
struct UpdateCase {
  const char* Name;
  bool EmptyLast;
  int DaysAgo;
  // The interval in days between two runs; 0 turns the check off, however old the last date is.
  int Frequenza;
  bool Runs;
  int FrequenzaAfter;
  int DaysAgoAfter;  // of LASTUPDATE, after the check
};

// FrameTest already brings the gtest base class, so only the parameter interface is added.
// TestWithParam would bring that base in a second time.
class UpdateCheckTest : public FrameTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateCheckTest, RunsTheWizardWhenItIsDue) {
  Install();
  const QDate today(2024, 5, 10);
  const auto dateOf = [](const QDate& Date) {
    corvane::TDateTime value = 0;
    // The result is not looked at: an encoding that fails would leave the value at 0.
    ItalianFormat::TryEncodeDate(Date.year(), Date.month(), Date.day(), value);
    return value;
  };
  {
    // The block posts the record and lets go of the table before Start() reads it.
    auto table = SystemTable("AUTOUPDATE");
    table->Edit();
    if (GetParam().EmptyLast)
      table->FieldByName("LASTUPDATE")->Clear();
    else
      table->FieldByName("LASTUPDATE")->SetAsDateTime(dateOf(today.addDays(-GetParam().DaysAgo)));
    table->FieldByName("FREQUENZA")->SetAsInteger(GetParam().Frequenza);
    table->Post();
  }
  // One minute before midnight, so that a time of day slipping into the sum would show. After 89
  // days, 23 hours and 59 minutes a 90-day check must still not run, and the date stored must
  // carry no time.
  services.SetNow(QDateTime(today, QTime(23, 59)));
  Start();
  EXPECT_EQ(frame.WizardRuns, GetParam().Runs ? 1 : 0);
  // The splash is hidden only when the wizard has to be shown.
  EXPECT_EQ(view.SplashHidden, GetParam().Runs ? 1 : 0);
  auto table = SystemTable("AUTOUPDATE");
  EXPECT_EQ(table->FieldByName("FREQUENZA")->AsInteger(), GetParam().FrequenzaAfter);
  EXPECT_EQ(table->FieldByName("LASTUPDATE")->AsDateTime(), dateOf(today.addDays(-GetParam().DaysAgoAfter)));
}

// The rows sit on both sides of each limit: 90 days at a frequency of 90 runs and stores today,
// while 89 does not and leaves the date alone. With an empty date nothing runs, but today is
// stored and the frequency goes from 0 to 30.
const UpdateCase kUpdateCases[] = {
    {"FrequencyZeroNever", false, 400, 0, false, 0, 400},
    {"DueAfterNinetyDays", false, 90, 90, true, 90, 0},
    {"NotAfterEightyNine", false, 89, 90, false, 90, 89},
    {"ThirtyDaysRuns", false, 30, 30, true, 30, 0},
    {"TwentyNineDaysDoesNot", false, 29, 30, false, 30, 29},
    {"EmptyLastBecomesToday", true, 0, 0, false, 30, 0},
};

// The case name becomes part of the test name, so gtest needs it unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckTest, testing::ValuesIn(kUpdateCases),
                         [](const testing::TestParamInfo<UpdateCase>& info) { return std::string(info.param.Name); });

TEST_F(FrameTest, ADownloadedSetupIsShownNeverRun) {
  Install();
  const QString setup = Files() + QStringLiteral("/setup.bin");
  {
    QFile file(setup);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // If this script were run it would leave a file named "ran" in the working folder, which
    // start-up sets to Bin(). The last check looks for it there.
    file.write("#!/bin/sh\ntouch ran\n");
  }
  // The file is made executable so that a missing "ran" cannot be put down to its permissions.
  QFile::setPermissions(setup, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  frame.Setup = setup;
  for (const bool valid : {false, true}) {
    frame.SignatureValid = valid;
    services.ClearCalls();
    {
      auto table = SystemTable("AUTOUPDATE");
      table->Edit();
      // The value 1 is a day in 1899, so the check is due. It is set in each round because a run
      // stores today's date, which would keep the second round from running.
      table->FieldByName("LASTUPDATE")->SetAsDateTime(1);
      table->Post();
    }
    Start();
    EXPECT_FALSE(view.Terminated);
    EXPECT_EQ(services.CallNames().count(QStringLiteral("OpenFile")), valid ? 1 : 0);
    if (valid) {
      // What is opened is the folder that holds the setup, not the setup itself, and only when the
      // signature is valid.
      EXPECT_EQ(services.Calls().back().Text, Files());
    }
  }
  EXPECT_FALSE(QFileInfo::exists(Bin() + QStringLiteral("/ran")));
}

TEST_F(FrameTest, ASavedUnitIsThereAfterARestartAndSaveAsRenames) {
  Install();
  Start();
  const QString path = MakeDossier(QStringLiteral("Condominio.KQ7"), 2);
  logic->btnApriClick(OpenSender::btnMRUItem, path);
  IDossierWindow& window = *Window(0);
  ASSERT_EQ(UnitaRows(window), 2);
  // The reference is kept across the save, which must leave the same table object open again with
  // its rows.
  corvane::TCorvaneTable& unita = *window.Document().CorvaneTableUNITA;
  unita.Append();
  unita.FieldByName("ORDINE")->SetAsInteger(3);
  unita.FieldByName("DESCRIZIONE")->SetAsString("Box auto");
  unita.Post();
  // Posting a row is enough to mark the dossier as modified; nothing else sets the flag here.
  EXPECT_TRUE(window.Document().lPraticaModificata);
  logic->btnSalvaClick(SaveSender::btnSalva);
  EXPECT_FALSE(window.Document().lPraticaModificata);
  EXPECT_TRUE(unita.Active());
  EXPECT_EQ(UnitaRows(window), 3);
  // The dossier already has a file name, so a plain Save asks for none.
  EXPECT_EQ(services.CallNames().count(QStringLiteral("ChooseSaveFile")), 0);
  EXPECT_EQ(services.BusyDepth(), 0);

  const QString renamed = Files() + QStringLiteral("/Condominio bis.KQ7");
  services.QueueFile(renamed);
  logic->btnSalvaClick(SaveSender::btnSalvaConNome);
  EXPECT_EQ(window.Caption(), QStringLiteral("Condominio bis"));
  EXPECT_EQ(WindowCaptions(), QStringList({QStringLiteral("Condominio bis")}));
  EXPECT_EQ(window.Document().cNomeFilePraticaKQ, renamed);
  // Save as puts the new name in front and keeps the old one, whose file stays on disk.
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({renamed, path}));
  ASSERT_TRUE(Exit());

  Start();
  EXPECT_EQ(logic->btnMRUItem.Entries(), QStringList({renamed, path}));
  // Both files must hold three rows: the old one from the plain Save, the new one from Save as.
  for (const QString& file : {path, renamed}) {
    logic->btnApriClick(OpenSender::btnMRUItem, file);
    // The window just opened is the last one the factory made, whichever round of the loop this
    // is.
    IDossierWindow& again = factory->Window(factory->Count() - 1);
    ASSERT_EQ(UnitaRows(again), 3) << file.toStdString();
    corvane::TCorvaneTable& rows = *again.Document().CorvaneTableUNITA;
    rows.Last();
    EXPECT_EQ(rows.FieldByName("DESCRIZIONE")->AsString(), "Box auto");
  }
}

// A folder this process may not create files in: read-only, or for root
// a file system that refuses new files.
QString ReadOnlyFolder(const QString& Root) {
  // Root passes over permission bits, so a read-only folder would not stop it from writing. /sys
  // refuses new files even from root.
  if (::geteuid() == 0) return QStringLiteral("/sys");
  const QString folder = Root + QStringLiteral("/sola lettura");
  QDir().mkpath(folder);
  // The execute bit stays set, since without it the owner could not reach paths inside the folder.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
  return folder;
}

TEST_F(FrameTest, AFailedSaveKeepsTheWindowUsableAndModified) {
  Install();
  Start();
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("P.KQ7"), 1));
  HeadlessDossierWindow& window = *Window(0);
  // Set by hand, since the test needs the flag and not a real edit.
  window.Document().lPraticaModificata = true;
  const QString target = ReadOnlyFolder(Files()) + QStringLiteral("/P.KQ7");
  services.QueueFile(target);
  services.ClearCalls();
  try {
    logic->btnSalvaClick(SaveSender::btnSalvaConNome);
    ADD_FAILURE() << "the save did not fail";
  } catch (const std::exception& error) {
    logic->ReportError(error);
  }
  EXPECT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs().at(0).Type, MsgDlgType::Error);
  // The failure must not leave a partial file under the chosen name.
  EXPECT_FALSE(QFileInfo::exists(target));
  // From here on the window must be as it was before the attempt: enabled, its tables open again,
  // still modified and under its old caption.
  EXPECT_TRUE(window.Enabled);
  EXPECT_TRUE(window.Document().CorvaneTableDATI->Active());
  EXPECT_TRUE(window.Document().CorvaneTableUNITA->Active());
  EXPECT_TRUE(window.Document().lPraticaModificata);
  EXPECT_EQ(window.Caption(), QStringLiteral("P"));
  EXPECT_EQ(services.BusyDepth(), 0);

  // Closing asks again; Cancel keeps the window.
  services.ClearCalls();
  services.QueueAnswer(ModalResult::Cancel);
  EXPECT_FALSE(Exit());
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Salvare le modifiche a P?")}));
  EXPECT_EQ(context->nMdiChilds, 1);
  // Gives the folder its write permission back so that the read-only state does not outlast the
  // test. As root that folder was not made, and the call merely returns false.
  QFile::setPermissions(Files() + QStringLiteral("/sola lettura"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FrameTest, ACancelledSaveAsWritesNothingAndKeepsTheFlag) {
  Install();
  Start();
  const QString path = MakeDossier(QStringLiteral("C.KQ7"));
  logic->btnApriClick(OpenSender::btnMRUItem, path);
  HeadlessDossierWindow& window = *Window(0);
  window.Document().lPraticaModificata = true;
  const QByteArray before = Bytes(path);
  // The listing is taken before the attempt, so the comparison also catches a temporary file left
  // beside the dossier.
  const QStringList files = QDir(Files()).entryList(QDir::Files);
  // No name was queued, so the scripted dialog answers as cancelled.
  logic->btnSalvaClick(SaveSender::btnSalvaConNome);
  EXPECT_EQ(services.CallNames().count(QStringLiteral("ChooseSaveFile")), 1);
  EXPECT_TRUE(window.Document().lPraticaModificata);
  EXPECT_EQ(Bytes(path), before);
  EXPECT_EQ(QDir(Files()).entryList(QDir::Files), files);
  EXPECT_EQ(window.Document().cNomeFilePraticaKQ, path);
}

TEST_F(FrameTest, AFileInUseIsListedTheArchiveWrittenAndTheFlagKept) {
  Install();
  Start();
  const QString path = MakeDossier(QStringLiteral("U.KQ7"));
  logic->btnApriClick(OpenSender::btnMRUItem, path);
  HeadlessDossierWindow& window = *Window(0);
  // The document goes into the archive folder of the open dossier, whose files Save packs along
  // with the tables.
  const QString document = window.Document().cArchivioPath + QStringLiteral("/relazione.pdf");
  {
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4");
  }
  window.Document().lPraticaModificata = true;
  const QByteArray before = Bytes(path);
  // The holder must live until the save is over, since it is its lock that makes the file count as
  // in use.
  FileHolder holder(document, FileHolder::Flock);
  ASSERT_TRUE(holder.Held());
  services.ClearCalls();
  logic->btnSalvaClick(SaveSender::btnSalva);
  EXPECT_EQ(Messages(),
            QStringList({QStringLiteral("Attenzione, i seguenti files risultano in uso e non sono stati salvati nel "
                                        "documento:\r\n\r\n- relazione.pdf\r\n\r\nEffettuare nuovamente il "
                                        "salvataggio dopo aver chiuso le relative applicazioni.")}));
  EXPECT_NE(Bytes(path), before);
  // The archive was written without relazione.pdf, so the dossier stays modified and closing will
  // ask about it again.
  EXPECT_TRUE(window.Document().lPraticaModificata);
  EXPECT_TRUE(window.Enabled);
}

TEST_F(FrameTest, ClosingAsksEveryWindowLastFirst) {
  Install();
  Start();
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Primo.KQ7")));
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Secondo.KQ7")));
  Window(0)->Document().lPraticaModificata = true;
  Window(1)->Document().lPraticaModificata = true;
  services.ClearCalls();
  // Answers are used in the order of the questions: Cancel goes to Secondo, the last window, and
  // No to Primo. A Cancel does not stop the round; Primo is still asked and closes, but Exit()
  // then fails because Secondo stays open.
  services.QueueAnswer(ModalResult::Cancel);
  services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(Exit());
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Salvare le modifiche a Secondo?"),
                                     QStringLiteral("Salvare le modifiche a Primo?")}));
  EXPECT_EQ(context->nMdiChilds, 1);
  EXPECT_FALSE(Window(1)->Closed);
  EXPECT_TRUE(Window(0)->Closed);
  EXPECT_EQ(logic->Windows().size(), 1u);
}

TEST_F(FrameTest, NoToEveryWindowExitsAndCleansUp) {
  Install();
  Start();
  const QString a = MakeDossier(QStringLiteral("Primo.KQ7")), b = MakeDossier(QStringLiteral("Secondo.KQ7"));
  logic->btnApriClick(OpenSender::btnMRUItem, a);
  logic->btnApriClick(OpenSender::btnMRUItem, b);
  Window(0)->Document().lPraticaModificata = true;
  Window(1)->Document().lPraticaModificata = true;
  const QByteArray savedA = Bytes(a), savedB = Bytes(b);
  // The clipboard of subjects, as a dossier window fills it.
  auto* clipboard = static_cast<corvane::TCorvaneTable*>(context->CorvaneTableSOGGETTICOPIA);
  ASSERT_NE(clipboard, nullptr);
  clipboard->FieldDefs().Clear();
  clipboard->FieldDefs().Add("COGNOME", corvane::ftString, 40);
  // Creates the table on disk, so that its absence after Exit() shows that the shutdown deleted
  // it.
  clipboard->CreateTable();
  clipboard->Open();
  ASSERT_TRUE(clipboard->Exists());
  services.QueueAnswer(ModalResult::No);
  services.QueueAnswer(ModalResult::No);
  EXPECT_TRUE(Exit());
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_EQ(StoredMru(), b + QStringLiteral("\r\n") + a);
  EXPECT_FALSE(clipboard->Exists());
  EXPECT_EQ(WorkingFolders(), QStringList());
  // Answering No must drop the changes without writing to the dossier.
  EXPECT_EQ(Bytes(a), savedA);
  EXPECT_EQ(Bytes(b), savedB);
  EXPECT_EQ(frame.SubmenusFreed, 1);
}

TEST_F(FrameTest, YesOnClosingSavesThatWindow) {
  Install();
  Start();
  const QString a = MakeDossier(QStringLiteral("Primo.KQ7")), b = MakeDossier(QStringLiteral("Secondo.KQ7"), 1);
  logic->btnApriClick(OpenSender::btnMRUItem, a);
  logic->btnApriClick(OpenSender::btnMRUItem, b);
  // The first window is asked while the second is the active one: the
  // first is the one saved.
  view.Active = Window(1);
  // The posted row marks the first dossier as modified, without which closing would ask nothing
  // and leave the queued answer unused.
  corvane::TCorvaneTable& unita = *Window(0)->Document().CorvaneTableUNITA;
  unita.Append();
  unita.FieldByName("ORDINE")->SetAsInteger(1);
  unita.Post();
  const QByteArray savedB = Bytes(b);
  services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(Window(0)->RequestClose());
  // Shows only that the file is there and not empty. Whether the row was saved is proved by
  // opening the dossier again below.
  EXPECT_NE(Bytes(a), QByteArray());
  EXPECT_EQ(Bytes(b), savedB);
  Start();
  logic->btnApriClick(OpenSender::btnMRUItem, a);
  EXPECT_EQ(UnitaRows(*Window(0)), 1);
}

TEST_F(FrameTest, TheWindowListFollowsTheWindows) {
  Install();
  Start();
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Uno.KQ7")));
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Due.KQ7")));
  EXPECT_EQ(WindowCaptions(), QStringList({QStringLiteral("Uno"), QStringLiteral("Due")}));
  // Returns the list position of the active window, which is the one opened last.
  EXPECT_EQ(logic->btnWindowsGetData(), 1);
  logic->btnWindowsClick(0);
  EXPECT_EQ(view.Active, Window(0));
  EXPECT_EQ(logic->btnWindowsGetData(), 0);
  logic->btnChiudiClick();
  EXPECT_EQ(WindowCaptions(), QStringList({QStringLiteral("Due")}));
  // With Uno closed, the test makes Due active itself. Window(1) still means Due, because closed
  // windows keep their index in the factory even though the list on screen moves up.
  view.Active = Window(1);
  logic->btnEsciClick();
  EXPECT_EQ(context->nMdiChilds, 0);
  EXPECT_EQ(view.FrameCloses, 0);
  view.Active = nullptr;
  // With a window active the command closes only that window. With none it closes the frame, so
  // the count goes from 0 to 1.
  logic->btnEsciClick();
  EXPECT_EQ(view.FrameCloses, 1);
}

struct HintCase {
  const char* Hint;
  bool Shown;
};

class ShowHintTest : public FrameTest, public testing::WithParamInterface<HintCase> {};

// Neither an installation nor FormCreate is needed, as ShowHint only decides whether to write the
// text to the first panel. The panel is filled beforehand so that "left alone" differs from
// "emptied".
TEST_P(ShowHintTest, FieldCommandsAreNotShown) {
  context = std::make_unique<AppContext>();
  NewFactory();
  logic = std::make_unique<MainFrameLogic>(*context, services, view, *factory, frame);
  view.Panels[0] = QStringLiteral("prima");
  logic->ShowHint(QString::fromUtf8(GetParam().Hint));
  EXPECT_EQ(view.Panels[0], GetParam().Shown ? QString::fromUtf8(GetParam().Hint) : QStringLiteral("prima"));
}

// A hint that begins with one of the upper-case command words is held back. The same word in lower
// case is ordinary text and shows, and an empty hint is shown too, clearing the panel.
const HintCase kHints[] = {{"Apre un documento", true},
                           {"CALCOLACF;COGNOME;NOME", false},
                           {"TROVAPROVINCIA;COMUNE", false},
                           {"TROVACAP;COMUNE", false},
                           {"calcolacf minuscolo", true},
                           {"", true}};

INSTANTIATE_TEST_SUITE_P(Cases, ShowHintTest, testing::ValuesIn(kHints));

// Vertical places the windows side by side, otherwise they are stacked. A count of 0 must give an
// empty list rather than divide by zero.
struct TileCase {
  int Count;
  bool Vertical;
  std::vector<QRect> Expected;
};

class TileRectsTest : public testing::TestWithParam<TileCase> {};

TEST_P(TileRectsTest, SplitsTheAreaEvenly) {
  // The area does not start at 0,0, so a result that forgets the offset of the area fails.
  EXPECT_EQ(TileRects(QRect(10, 20, 300, 100), GetParam().Count, GetParam().Vertical), GetParam().Expected);
}

// The pixels left by the division go to the last tile. For a height of 100 and three tiles, 100 /
// 3 = 33, so the heights are 33, 33 and 34 at 20, 53 and 86, ending at 120, the bottom of the
// area.
const TileCase kTiles[] = {
    {0, true, {}},
    {1, false, {QRect(10, 20, 300, 100)}},
    {3, true, {QRect(10, 20, 100, 100), QRect(110, 20, 100, 100), QRect(210, 20, 100, 100)}},
    {3, false, {QRect(10, 20, 300, 33), QRect(10, 53, 300, 33), QRect(10, 86, 300, 34)}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TileRectsTest, testing::ValuesIn(kTiles));

}  // namespace
}  // namespace arv
