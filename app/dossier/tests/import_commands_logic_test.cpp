// ImportCommandsLogic over a dossier made from the built seed: the dialogs
// of the file imports (filter, initial folder, default extension), the
// importer called with its arguments and the refresh that follows, posting
// first or not, the survey's copy under a free name, the condominium-table
// checks, the fee program's subject list, the clipboard, the stage of the
// bill-of-quantities import, the register picker and the enabled states.
#include <gtest/gtest.h>

#include <QTest>

#include "app/store/message_boxes.h"
#include "engine/dataset/dataset_errors.h"
#include "fee_program_fixture.h"
#include "import_commands_fixture.h"

namespace arv {
namespace {

// Messages are compared with WithFinalPeriod applied to their constant. Questions such as
// kQuotalisOverwrite are compared as they stand, so they must not go through here.
QString Info(const char* Text) { return WithFinalPeriod(QString::fromUtf8(Text)); }

// ---- the dialogs of the file imports

enum class Folder { ProductKey, Documents, DataPath, None };

// One import command per row. The same row drives the completed run and the cancelled one, so a
// new file import needs only a new entry in the list below.
struct DialogCase {
  const char* Name;
  int Code;
  const char* ProductKey;  // the key given a DataPath in system.ini; nullptr: none
  Folder Expected;
  const char* WindowsFilter;
  const char* QtFilter;
  // Written without the dot. Where the first filter entry has several masks, the first one counts:
  // "*.VUDA;*.VUDAX" gives "VUDA".
  const char* Suffix;
  const char* Call;        // %1: the chosen file
  bool Modified;           // the after-post reaction ran
  QStringList DisplayLog;  // what the window was asked to show afterwards
};

class ImportDialogCases : public ImportCommandsTest, public testing::WithParamInterface<DialogCase> {
 protected:
  void SetUp() override {
    ImportCommandsTest::SetUp();
    // A condominium without units: code 45 goes straight to its dialog.
    SetDati("TIPOLOGIA", int32_t(1));
    const DialogCase& c = GetParam();
    // Cases without a key leave system.ini alone, so their folder can only come from Context or
    // stay unset.
    if (c.ProductKey != nullptr) SetKey(QString::fromLatin1(c.ProductKey), QStringLiteral("DataPath"), Dir("prodotto"));
  }
  // Folder::None ends in a null QString, which compares equal to an empty one: for codes 72 and 73
  // the dialog must be given no folder at all.
  QString ExpectedFolder() const {
    switch (GetParam().Expected) {
      case Folder::ProductKey: return QString::fromStdString(Root / "prodotto");
      case Folder::Documents: return Context.DocumentsPath;
      case Folder::DataPath: return Context.DataPath;
      case Folder::None: break;
    }
    return {};
  }
};

TEST_P(ImportDialogCases, DialogImporterAndRefresh) {
  const DialogCase& c = GetParam();
  // The assertion below must stop the test on an unknown code, because spec is dereferenced right
  // after it.
  const ImportDialogSpec* spec = ImportDialogOf(c.Code);
  ASSERT_NE(spec, nullptr);
  EXPECT_STREQ(spec->Filter, c.WindowsFilter);
  const QString file = File(QStringLiteral("origine/documento"));
  // The answer has to be queued before Run, since the command opens its dialog and calls the
  // importer within that one call.
  Services.QueueFile(file);
  display.Log.clear();

  logic->Run(c.Code);

  const std::vector<FileDialogRequest> dialogs = FileDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Filter, QString::fromUtf8(c.QtFilter));
  EXPECT_EQ(dialogs[0].Folder, ExpectedFolder());
  EXPECT_EQ(dialogs[0].DefaultSuffix, QString::fromLatin1(c.Suffix));
  // No file is proposed here, unlike the survey dialog of code 13, which comes back with the last
  // survey's path.
  EXPECT_EQ(dialogs[0].FileName, QString());
  // arg() puts the chosen path in place of %1, so code 16 expects
  // "ImportVudaFile|SOGGETTI|UNITA|", the path, then "|1". Comparing the whole list also proves
  // that the importer ran once and no other did.
  EXPECT_EQ(importers.Calls, QStringList{QString::fromUtf8(c.Call).arg(file)});
  // Codes 20 and 23 go through the same KQ1 importer, yet only 20 marks the dossier as modified;
  // 23 just fires the two AfterScroll handlers. The refresh therefore depends on the command and
  // not on the importer.
  EXPECT_EQ(doc->lPraticaModificata, c.Modified);
  EXPECT_EQ(display.Log, c.DisplayLog);
  EXPECT_EQ(Messages(), QStringList());
  // The frame's dossier dialog starts in DataPath again.
  EXPECT_EQ(logic->OpenDialogMAIN.InitialDir, Context.DataPath);
}

// No file is queued, so the dialog comes back cancelled. The one recorded dialog proves that the
// command got that far and was not stopped earlier.
TEST_P(ImportDialogCases, CancelledDialogCallsNothingAndChangesNothing) {
  display.Log.clear();
  logic->Run(GetParam().Code);
  EXPECT_EQ(FileDialogs().size(), 1u);
  EXPECT_EQ(importers.Calls, QStringList());
  EXPECT_FALSE(doc->lPraticaModificata);
  EXPECT_EQ(display.Log, QStringList());
  EXPECT_EQ(logic->OpenDialogMAIN.InitialDir, Context.DataPath);
}

// Shared by codes 72 and 73. The text is a flat run of description and mask pairs, so four parts
// make two entries in the Qt form below.
const char* const kTextFilter = "File di testo|*.TXT|File di testo delimitato|*.CSV";
const char* const kTextQtFilter = "File di testo (*.TXT);;File di testo delimitato (*.CSV)";

// The name of each case becomes the test's suffix, so names must be unique and hold only
// characters that gtest accepts. Codes 20 and 23 differ in the title passed to the importer, 72
// and 73 in the target table.
INSTANTIATE_TEST_SUITE_P(
    Codes, ImportDialogCases,
    testing::Values(
        DialogCase{"Vuda", 16, "Vuda", Folder::ProductKey,
                   "Tutti i documenti di VU.D.A.|*.VUDA;*.VUDAX|Documenti di VU.D.A. - Modello 4 (*.VUDA)|*.VUDA|"
                   "Documenti di VU.D.A. - Modello Telematico (*.VUDAX)|*.VUDAX",
                   "Tutti i documenti di VU.D.A. (*.VUDA *.VUDAX);;Documenti di VU.D.A. - Modello 4 (*.VUDA);;"
                   "Documenti di VU.D.A. - Modello Telematico (*.VUDAX)",
                   "VUDA", "ImportVudaFile|SOGGETTI|UNITA|%1|1", false,
                   {"SelectFocusedRowOnly cxGridUNITADBTableView1"}},
        DialogCase{"OtherDossier", 19, nullptr, Folder::DataPath, "Pratica RuzedUzeve|*.KQ7",
                   "Pratica RuzedUzeve (*.KQ7)", "KQ7", "ImportFromOtherDossier|window|%1", true,
                   {"Group dxLayoutControlSOGGETTIGroupDETTAGLIO 0", "Group dxLayoutControlDATIGroupDETTAGLIO 0"}},
        DialogCase{"Transfers", 20, "arvTrasferimenti", Folder::ProductKey, "Trasferimenti Immobiliari|*.KQ1",
                   "Trasferimenti Immobiliari (*.KQ1)", "KQ1",
                   "ImportKQ1Document|window|%1|Importazione dati da Arvenia Trasferimenti Immobiliari", true,
                   {"Group dxLayoutControlSOGGETTIGroupDETTAGLIO 0", "Group dxLayoutControlDATIGroupDETTAGLIO 0"}},
        DialogCase{"Estimates", 21, nullptr, Folder::Documents, "Stima immobiliare|*.KQ3",
                   "Stima immobiliare (*.KQ3)", "KQ3", "ImportKQ3Document|window|%1", true,
                   {"Group dxLayoutControlSOGGETTIGroupDETTAGLIO 0", "Group dxLayoutControlDATIGroupDETTAGLIO 0"}},
        DialogCase{"DueDiligence", 23, nullptr, Folder::Documents, "Due Diligence Immobiliari|*.KQ6",
                   "Due Diligence Immobiliari (*.KQ6)", "KQ6",
                   "ImportKQ1Document|window|%1|Importazione dati da Due Diligence Immobiliari", false,
                   {"AfterScroll SOGGETTI", "AfterScroll UNITA"}},
        DialogCase{"Quotalis", 45, "Quotalis5", Folder::ProductKey, "Documento Quotalis|*.QT3",
                   "Documento Quotalis (*.QT3)", "QT3", "ImportQTEDocument|window|%1", true,
                   {"Group dxLayoutControlDATIGroupDETTAGLIO 0"}},
        DialogCase{"TextUnits", 72, nullptr, Folder::None, kTextFilter, kTextQtFilter, "TXT",
                   "ImportTextWizard|%1|UNITA|UNITA", false, {}},
        DialogCase{"TextSubjects", 73, nullptr, Folder::None, kTextFilter, kTextQtFilter, "TXT",
                   "ImportTextWizard|%1|SOGGETTI|SOGGETTI", false, {}}),
    [](const testing::TestParamInfo<DialogCase>& Info) { return std::string(Info.param.Name); });

// Code 20 points OpenDialogMAIN at the product's folder while it works. Both ways of ending
// without an import, a false result and an exception, have to put DataPath back, or the next
// dossier dialog would open in the other product's folder.
TEST_F(ImportCommandsTest, AFailedOrRefusedSiblingImportGivesTheDossierDialogDataPathBack) {
  SetKey(QStringLiteral("arvTrasferimenti"), QStringLiteral("DataPath"), Dir("trasferimenti"));
  const QString file = File(QStringLiteral("atto.KQ1"));
  for (bool throws : {false, true}) {
    importers.Throws = throws;
    importers.Result = false;
    QString during;
    // Sampled from inside the importer, because by the time Run returns the folder has already
    // been restored and the redirection can no longer be seen.
    importers.During = [&] { during = logic->OpenDialogMAIN.InitialDir; };
    Services.QueueFile(file);
    if (throws)
      EXPECT_THROW(logic->Run(20), std::runtime_error);
    else
      logic->Run(20);
    EXPECT_EQ(during, QString::fromStdString(Root / "trasferimenti"));
    EXPECT_EQ(logic->OpenDialogMAIN.InitialDir, Context.DataPath);
    // Nothing imported: no reaction.
    EXPECT_FALSE(doc->lPraticaModificata);
  }
}

// ---- posting first

struct PostCase {
  int Code;
  bool Posts;
};

// No file is queued in these cases, so the commands that open a file dialog get a cancel. A posted
// row therefore shows that posting comes before the dialog and does not wait for a successful
// import.
class PostFirstCases : public ImportCommandsTest, public testing::WithParamInterface<PostCase> {};

TEST_P(PostFirstCases, PendingSubjectEdit) {
  corvane::TDataSet& subjects = *doc->CorvaneTableSOGGETTI;
  subjects.Append();
  subjects.FieldByName("COGNOME-RAGSOC")->SetAsString("Verdi");
  SetDati("TIPOLOGIA", int32_t(1));
  // The subjects must be in an editing state when Run starts. A return to dsBrowse is then the
  // sign that the command posted them.
  subjects.Edit();
  logic->Run(GetParam().Code);
  EXPECT_EQ(subjects.State() == corvane::dsBrowse, GetParam().Posts);
}

// The split to keep: the document imports, the survey and codes 18 and 30 post first, while 70 to
// 75 leave the user's pending edit open.
INSTANTIATE_TEST_SUITE_P(Codes, PostFirstCases,
                         testing::Values(PostCase{13, true}, PostCase{16, true}, PostCase{18, true},
                                         PostCase{19, true}, PostCase{20, true}, PostCase{21, true},
                                         PostCase{23, true}, PostCase{30, true}, PostCase{45, true},
                                         PostCase{70, false}, PostCase{71, false}, PostCase{72, false},
                                         PostCase{73, false}, PostCase{74, false}, PostCase{75, false}),
                         [](const testing::TestParamInfo<PostCase>& Info) {
                           return "Code" + std::to_string(Info.param.Code);
                         });

// ---- the cadastral survey

class SurveyTest : public ImportCommandsTest {
 protected:
  // The survey's own name, lower case with a space and a year, differs on purpose from the stored
  // VISURA.PDF, so the tests can tell the copy's name from the source's.
  void SetUp() override {
    ImportCommandsTest::SetUp();
    SetDati("TIPOLOGIA", int32_t(4));
    survey = File(QStringLiteral("visure/visura 2021.pdf"), "%PDF-1.4 visura");
    logic->FreezeDataLayout = [this](bool Frozen) { frozen = Frozen; };
    // Takes the window's state at the moment the importer runs: the layout must be frozen and the
    // units' AfterScroll empty, so that rows written by the import do not drive the window.
    importers.During = [this] {
      duringFrozen = frozen;
      duringDetached = !doc->CorvaneTableUNITA->AfterScroll;
    };
  }
  // Sorted by name, which puts "VISURA (1).PDF" before "VISURA.PDF" because a space sorts before a
  // dot. The expected lists rely on that order.
  QStringList Copies() const {
    return QDir(doc->cArchivioPath).entryList({QStringLiteral("VISURA*")}, QDir::Files, QDir::Name);
  }
  // Runs code 13 once and checks what must hold however it ends: frozen and detached during the
  // import, both undone afterwards, and exactly the given copies in the working folder. The copies
  // add up over repeated calls in one test.
  void Expect(bool Imported, bool Throws, const QStringList& Copies_) {
    importers.Result = Imported;
    importers.Throws = Throws;
    // Reset on each call, otherwise a true left by an earlier import would satisfy the checks even
    // if this one never reached the importer.
    duringFrozen = duringDetached = false;
    Services.QueueFile(survey);
    if (Throws)
      EXPECT_THROW(logic->Run(13), std::runtime_error);
    else
      logic->Run(13);
    EXPECT_TRUE(duringFrozen);
    EXPECT_TRUE(duringDetached);
    EXPECT_FALSE(frozen);
    // Having some handler back is not enough; a scroll must really arrive at the window again,
    // also after an exception.
    EXPECT_TRUE(UnitsScrollReachesTheWindow());
    EXPECT_EQ(Copies(), Copies_);
  }

  QString survey;
  bool frozen = false, duringFrozen = false, duringDetached = false;
};

TEST_F(SurveyTest, TheSameSurveyTwiceIsStoredUnderTheNextFreeName) {
  Expect(true, false, {"VISURA.PDF"});
  // The 4 matches the TIPOLOGIA set in SetUp. The last field is false for the command and true for
  // dropped files, which are imported silently.
  EXPECT_EQ(importers.Calls, QStringList{"ImportCadastralSurvey|" + survey + "|UNITA|SOGGETTI|false|4|false"});
  // VISURA.PDF is taken by the first run, so the second copy gets the next free number and the
  // first one stays in place.
  Expect(true, false, {"VISURA (1).PDF", "VISURA.PDF"});
  QFile copy(QDir(doc->cArchivioPath).filePath(QStringLiteral("VISURA (1).PDF")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), QByteArray("%PDF-1.4 visura"));
  // The survey dialog opens where the last survey was.
  const std::vector<FileDialogRequest> dialogs = FileDialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  // The size is asserted first because the second dialog is read by index. Its folder and proposed
  // file both come from the survey chosen in the first run.
  EXPECT_EQ(dialogs[1].Folder, QFileInfo(survey).absolutePath());
  EXPECT_EQ(dialogs[1].FileName, survey);
}

// The importer runs and answers false. The copy is made only after a positive result, so the
// folder stays empty.
TEST_F(SurveyTest, ARejectedSurveyIsNotStored) { Expect(false, false, {}); }

// The importer is set to succeed, but the exception comes before any result, so nothing may be
// stored. Expect also checks that the layout and the handler are given back while the error passes
// through.
TEST_F(SurveyTest, AnImporterThatThrowsStoresNothingAndRestoresTheWindow) { Expect(true, true, {}); }

// The dialog returns a path that was never created. The command has to notice this before it calls
// the importer, so neither a call nor a copy may appear.
TEST_F(SurveyTest, AFileThatIsNotThereImportsNothing) {
  Services.QueueFile(QString::fromStdString(Root / "visure/nessuna.pdf"));
  logic->Run(13);
  EXPECT_EQ(importers.Calls, QStringList());
  EXPECT_EQ(Copies(), QStringList());
}

TEST_F(SurveyTest, DroppedSurveysAreImportedSilentlyAndStoredWhenTaken) {
  // The upper-case extension shows that dropped files are recognised whatever the case of their
  // ending.
  const QString second = File(QStringLiteral("visure/seconda.PDF"), "%PDF-1.4 seconda");
  const QString rejected = File(QStringLiteral("visure/respinta.pdf"), "%PDF-1.4 respinta");
  logic->DropOnUnits({survey, second});
  EXPECT_EQ(importers.Calls, (QStringList{"ImportCadastralSurvey|" + survey + "|UNITA|SOGGETTI|false|4|true",
                                          "ImportCadastralSurvey|" + second + "|UNITA|SOGGETTI|false|4|true"}));
  EXPECT_EQ(Copies(), (QStringList{"VISURA (1).PDF", "VISURA.PDF"}));
  EXPECT_TRUE(duringFrozen);
  EXPECT_TRUE(duringDetached);
  EXPECT_FALSE(frozen);
  EXPECT_TRUE(UnitsScrollReachesTheWindow());
  importers.Result = false;
  logic->DropOnUnits({rejected});
  // The count goes from two to three: the rejected file did reach the importer, and only its copy
  // was left out.
  EXPECT_EQ(importers.Calls.size(), 3);
  EXPECT_EQ(Copies(), (QStringList{"VISURA (1).PDF", "VISURA.PDF"}));
  // Other files reach no importer.
  logic->DropOnUnits({File(QStringLiteral("pianta.png"))});
  EXPECT_EQ(importers.Calls.size(), 3);
  EXPECT_EQ(Messages(), QStringList());
}

// Asked and Imported are separate because an import can happen without the question, when there
// are no units, and a question can end without an import, when the answer is No.
struct QuotalisDropCase {
  const char* Name;
  int Tipologia;
  bool Units;
  ModalResult Answer;   // to the overwrite question, when asked
  bool Asked, Imported;
};

class QuotalisDrop : public ImportCommandsTest, public ::testing::WithParamInterface<QuotalisDropCase> {};

TEST_P(QuotalisDrop, FollowsTheBuildingTypeAndTheQuestion) {
  const QuotalisDropCase& c = GetParam();
  SetDati("TIPOLOGIA", int32_t(c.Tipologia));
  if (c.Units) AppendUnit();
  // Queued even where no question is due. In the NoUnits case the waiting answer is No and the
  // import still runs, which proves that the question was not put.
  Services.QueueAnswer(c.Answer);
  const QString file = File(QStringLiteral("tabelle.QT3"));
  logic->DropOnUnits({file});
  // A drop on a single-family building is ignored without a word, whereas code 45 shows
  // kQuotalisSingleFamily for the same building.
  EXPECT_EQ(Messages(), c.Asked ? QStringList{QString::fromUtf8(kQuotalisOverwrite)} : QStringList());
  EXPECT_EQ(importers.Calls, c.Imported ? QStringList{"ImportQTEDocument|window|" + file} : QStringList());
  EXPECT_TRUE(FileDialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuotalisDrop,
    ::testing::Values(QuotalisDropCase{"SingleFamily", 2, false, ModalResult::Yes, false, false},
                      QuotalisDropCase{"UnitsAnsweredNo", 1, true, ModalResult::No, true, false},
                      QuotalisDropCase{"UnitsAnsweredYes", 4, true, ModalResult::Yes, true, true},
                      QuotalisDropCase{"NoUnits", 1, false, ModalResult::No, false, true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// ---- condominium tables

TEST_F(ImportCommandsTest, QuotalisRefusesASingleFamilyBuildingBeforeAnyDialog) {
  for (int type : {2, 3}) {
    // Cleared on each pass, so that exactly one message is expected for each type and not a
    // growing list.
    Services.ClearCalls();
    SetDati("TIPOLOGIA", int32_t(type));
    logic->Run(45);
    EXPECT_EQ(Messages(), QStringList{Info(kQuotalisSingleFamily)});
    EXPECT_TRUE(FileDialogs().empty());
  }
  EXPECT_EQ(importers.Calls, QStringList());
}

// The question comes before the file dialog: No ends the command with no dialog opened, Yes goes
// on to the file. The second pass uses type 4, so both types that accept tables are seen asking.
TEST_F(ImportCommandsTest, QuotalisAsksBeforeOverwritingUnits) {
  SetDati("TIPOLOGIA", int32_t(1));
  AppendUnit();
  Services.QueueAnswer(ModalResult::No);
  logic->Run(45);
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kQuotalisOverwrite));
  // The default is No, so pressing Enter by habit keeps the units already entered.
  EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  EXPECT_TRUE(FileDialogs().empty());

  const QString file = File(QStringLiteral("tabelle.QT3"));
  Services.QueueAnswer(ModalResult::Yes);
  Services.QueueFile(file);
  SetDati("TIPOLOGIA", int32_t(4));
  logic->Run(45);
  EXPECT_EQ(importers.Calls, QStringList{"ImportQTEDocument|window|" + file});
  EXPECT_TRUE(doc->lPraticaModificata);
  EXPECT_EQ(display.GroupVisible.value(QString::fromLatin1(kGroupDettaglioUnita)), true);
}

// ---- the fee program's subjects

struct FeeCase {
  const char* Name;
  bool Key;
  bool SystemFolder;  // SystemPath exists
  int Settings;       // 0 no SETTAGGI, 1 valid, 2 damaged
  bool DataFolder;    // its DATABASE folder exists
  const char* Message;  // nullptr: the list opens (or, damaged, the engine's error)
};

class FeeProgramCases : public ImportCommandsTest, public testing::WithParamInterface<FeeCase> {};

TEST_P(FeeProgramCases, KeyFolderSettingsAndList) {
  const FeeCase& c = GetParam();
  // These are only paths at first; the folders are made below if the case wants them. A key can
  // therefore name a folder that does not exist.
  const QString system = QString::fromStdString(Root / "kevo/system");
  const QString data = QString::fromStdString(Root / "kevo/DATI");
  if (c.Key) SetKey(QString::fromLatin1(kFeeProgramKey), QStringLiteral("SystemPath"), system);
  if (c.SystemFolder) Dir(QStringLiteral("kevo/system"));
  if (c.DataFolder) Dir(QStringLiteral("kevo/DATI"));
  QByteArray damaged;
  if (c.Settings > 0) MakeFeeProgramSettings(system.toStdString(), data.toStdString());
  const QStringList files = QDir(system).entryList({QStringLiteral("SETTAGGI.*")}, QDir::Files);
  if (c.Settings == 2) {
    ASSERT_FALSE(files.isEmpty());
    // Every byte is overwritten at unchanged length, so the file is present with its usual size
    // and only its content is unreadable. The QFile closes at the end of the block, before the
    // command opens the table.
    QFile file(QDir(system).filePath(files.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    damaged = QByteArray(int(file.size()), '\x5A');
    file.write(damaged);
  }
  bool disabledDuring = false;
  importers.During = [&] { disabledDuring = doc->CorvaneTableSOGGETTI->ControlsDisabled(); };
  const int subjects = doc->CorvaneTableSOGGETTI->RecordCount();

  if (c.Settings == 2) {
    // The engine's error passes through unchanged instead of becoming one of the command's own
    // messages. The file is then read back to show that the other program's settings were neither
    // repaired nor rewritten.
    EXPECT_THROW(logic->Run(71), corvane::EDatabaseError);
    QFile file(QDir(system).filePath(files.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
  } else {
    logic->Run(71);
  }
  if (c.Message != nullptr) {
    QString text = QString::fromUtf8(c.Message);
    // A constant ending in an opening bracket is completed with the data folder and a closing
    // bracket. The final period is added last, by Info.
    if (text.endsWith(u'(')) text += data + u')';
    EXPECT_EQ(Messages(), QStringList{Info(text.toUtf8().constData())});
  } else {
    EXPECT_EQ(Messages(), QStringList());
  }
  const bool listed = c.Message == nullptr && c.Settings == 1;
  EXPECT_EQ(importers.Calls, listed ? QStringList{"ShowSubjectList|SOGGETTI|" + data} : QStringList());
  // False whenever the list does not open, because the callback never runs. When it does open, the
  // subjects' controls must be disabled while it is up and enabled again after Run.
  EXPECT_EQ(disabledDuring, listed);
  EXPECT_FALSE(doc->CorvaneTableSOGGETTI->ControlsDisabled());
  EXPECT_EQ(doc->CorvaneTableSOGGETTI->RecordCount(), subjects);
}

// NoKey and NoDataFolder each lack one thing only, so their message can have no other cause.
// NoSystemFolder has no settings either, as there is no folder to hold them.
INSTANTIATE_TEST_SUITE_P(
    Steps, FeeProgramCases,
    testing::Values(FeeCase{"NoKey", false, true, 1, true, kFeeProgramMissing},
                    FeeCase{"NoSystemFolder", true, false, 0, true, kFeeProgramBroken},
                    FeeCase{"NoDataFolder", true, true, 1, false, kFeeDataMissing},
                    FeeCase{"DamagedSettings", true, true, 2, true, nullptr},
                    FeeCase{"ListOpens", true, true, 1, true, nullptr}),
    [](const testing::TestParamInfo<FeeCase>& Info) { return std::string(Info.param.Name); });

// ---- the clipboard

TEST_F(ImportCommandsTest, AnEmptyClipboardIsRefused) {
  for (int code : {74, 75}) logic->Run(code);
  EXPECT_EQ(Messages(), (QStringList{Info(kClipboardEmpty), Info(kClipboardEmpty)}));
  EXPECT_EQ(importers.Calls, QStringList());
}

TEST_F(ImportCommandsTest, TheClipboardGoesToTheWizard) {
  // The importer gets the marker #CLIPBOARD in place of a path and not the text itself. The text
  // matters here only for passing the check on an empty clipboard.
  Services.SetClipboardText(QStringLiteral("Rossi;Mario\r\n"));
  logic->Run(74);
  logic->Run(75);
  EXPECT_EQ(importers.Calls, (QStringList{"ImportTextWizard|#CLIPBOARD|UNITA|UNITA",
                                          "ImportTextWizard|#CLIPBOARD|SOGGETTI|SOGGETTI"}));
  EXPECT_EQ(Messages(), QStringList());
}

// ---- the stage of the bill of quantities; the energy certificate

TEST_F(ImportCommandsTest, BillOfQuantitiesTakesTheStageOnShowAndEnergyCertificateTheWindow) {
  int bound = 3;
  // The callback reads bound by reference, so the second run must pass 4. A stage remembered from
  // the first run would show up as 3 again.
  logic->EconomicStage = [&] { return bound; };
  logic->Run(30);
  bound = 4;
  logic->Run(30);
  logic->Run(18);
  EXPECT_EQ(importers.Calls,
            (QStringList{"ImportPF5Document|window|3", "ImportPF5Document|window|4", "ImportPGXDocument|window"}));
  EXPECT_TRUE(FileDialogs().empty());
}

// ---- the register picker

TEST_F(ImportCommandsTest, TheRegisterFillsTheTableOfThePageOnShow) {
  QString page;
  std::vector<corvane::TDataSet*> targets;
  logic->CurrentPage = [&] { return page; };
  // Code 25 depends on the OpenRegister callback and not on an importer, which is why it is
  // disabled until the callback is set.
  EXPECT_FALSE(logic->Enabled(25));
  logic->OpenRegister = [&](corvane::TDataSet* Target) { targets.push_back(Target); };
  EXPECT_TRUE(logic->Enabled(25));
  for (const char* p : {"cxTabSheetTECNICO", "cxTabSheetORGANIGRAMMA", "cxTabSheetSOGGETTI"}) {
    page = QString::fromLatin1(p);
    logic->Run(25);
  }
  // Three runs leave two targets: on the subjects' page the command has no table to fill and does
  // not open the register.
  EXPECT_EQ(targets, (std::vector<corvane::TDataSet*>{doc->CorvaneTablePROFESSIONISTA, doc->CorvaneTableORGANIGRAMMA}));
}

// ---- enabled states

TEST_F(ImportCommandsTest, ACommandIsEnabledExactlyWhenItsImporterExists) {
  for (int code : ImportCommandsLogic::Codes()) EXPECT_EQ(logic->Enabled(code), code != 25) << code;
  // Codes 20 and 23 go off together because both need the KQ1 importer, while 13 and 71 each lose
  // their own.
  importers.Missing = {DossierImporter::CadastralSurvey, DossierImporter::KQ1Document, DossierImporter::SubjectList};
  for (int code : {13, 20, 23, 71}) EXPECT_FALSE(logic->Enabled(code)) << code;
  for (int code : {16, 19, 21, 70, 72, 74}) EXPECT_TRUE(logic->Enabled(code)) << code;
  // A disabled command does nothing.
  Services.QueueFile(File(QStringLiteral("atto.KQ1")));
  // A file is waiting, yet no call at all is recorded: Run checks the enabled state before it
  // opens the dialog.
  logic->Run(20);
  EXPECT_TRUE(Services.Calls().empty());

  // Without importers only the export (it needs none) runs.
  ImportCommandsLogic none(Context, Services, window, nullptr);
  for (int code : ImportCommandsLogic::Codes()) EXPECT_EQ(none.Enabled(code), code == 70) << code;
  EXPECT_FALSE(none.Enabled(22));
}

// ---- the filter form

TEST(QtFilterOf, EntriesAndMasks) {
  // Masks split by semicolons become separated by spaces, and entries are joined by two
  // semicolons. A description that already ends in its mask, such as "B (*.Z)", does not get it
  // twice, and text without a mask gives an empty filter.
  const std::pair<const char*, const char*> cases[] = {
      {"Pratica RuzedUzeve|*.KQ7", "Pratica RuzedUzeve (*.KQ7)"},
      {"A|*.X;*.Y|B (*.Z)|*.Z", "A (*.X *.Y);;B (*.Z)"},
      {"", ""},
      {"Solo testo", ""},
  };
  for (const auto& [windows, qt] : cases) EXPECT_EQ(QtFilterOf(QString::fromUtf8(windows)), QString::fromUtf8(qt));
  EXPECT_EQ(SuffixOf(QStringLiteral("*.VUDA;*.VUDAX")), QStringLiteral("VUDA"));
  EXPECT_EQ(SuffixOf(QStringLiteral("TXT")), QStringLiteral("TXT"));
}

}  // namespace
}  // namespace arv
