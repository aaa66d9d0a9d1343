// PraticaFormLogic without widgets: the component names, the creation and
// first showing, the close question with each answer and each end of the
// frame's save, the end of the window with the flag still set, a post that
// fails at close, pending edits of every table posted, and two windows at
// once.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <ostream>

#include "app/dossier/pratica_form_logic.h"
#include "app/store/message_boxes.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_window_fixture.h"
#include "engine/dataset/data_source.h"
#include "engine/storage/engine_error.h"

namespace arv {
namespace {

// Takes the place of the widgets: it keeps the last bounds and page it was given and counts the
// skin and refresh calls, so a test can check what the logic asked of its view.
class RecordingView : public IPraticaView {
 public:
  void SetRestoredBounds(const QRect& Value) override { Bounds = Value; }
  void ApplySkin() override { ++Skins; }
  void ShowFirstPages() override { Page = QStringLiteral("cxTabSheetDATI"); }
  void ShowPage(const QString& Value) override { Page = Value; }
  // Gives back the last page shown, so the logic can ask where it is just as it would with real
  // tabs.
  QString CurrentPage() const override { return Page; }
  void Refresh() override { ++Refreshes; }

  QRect Bounds;
  QString Page;
  int Skins = 0, Refreshes = 0;
};

// A window without widgets around the logic.
class LogicWindow : public IDossierWindow {
 public:
  LogicWindow(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events)
      : logic(Context, Services, Events, View, Display, *this) {}
  // Ends the logic while the view, the display and the caption still exist. A test may have called
  // FormDestroy already; the repeated call must change nothing.
  ~LogicWindow() override { logic.FormDestroy(); }

  // LogicWindow is not a QObject itself, so this member lends it an identity where one is asked
  // for.
  QObject* Object() override { return &identity; }
  PraticaDocument& Document() override { return logic.Document(); }
  QString Caption() const override { return caption; }
  void SetCaption(const QString& Value) override { caption = Value; }
  // Hands over the caption as it stands at this moment, so SetCaption has to come first.
  void InizializzaDocumento() override { logic.InizializzaDocumento(caption); }
  void ApriTutto() override { logic.Document().ApriTutto(); }
  void ChiudiTutto() override { logic.Document().ChiudiTutto(); }
  void CaricaDatiFromNCD(const QString&) override {}
  void SetEnabled(bool) override {}
  // Reports just whether the window may go. Nothing is torn down here; that is left to
  // FormDestroy.
  bool RequestClose() override { return logic.FormClose() == CloseAction::Free; }
  void Discard() override { logic.Discard(); }

  RecordingView View;
  RecordingPraticaWindow Display;
  QObject identity;
  QString caption;
  // Must stay the last member. It is built with references to View and Display, which therefore
  // have to be constructed before it, and it is destroyed before they are.
  PraticaFormLogic logic;
};

// Owns the windows of a test and brings them through the steps a real one takes: creation,
// showing, the paths and the caption, then initialisation.
class PraticaFormLogicTest : public DossierWindowTest {
 protected:
  // The windows go first, because their destructors run FormDestroy, which still uses the Context,
  // Services and Frame the base class looks after.
  void TearDown() override {
    windows.clear();
    DossierWindowTest::TearDown();
  }
  // A window on a new dossier saved as Path, created, shown and initialised.
  LogicWindow& Open(const QString& Path = QStringLiteral("/pratiche/Condominio Aurora.KQ7"), int Number = 1) {
    // The windows are held by pointer, so the reference returned for one stays valid when a second
    // is opened and the vector grows.
    windows.push_back(std::make_unique<LogicWindow>(Context, Services, Frame));
    LogicWindow& w = *windows.back();
    w.logic.FormCreate();
    w.logic.FormShow();
    // The folder, file name and caption are set before InizializzaDocumento, which opens the
    // tables in that folder and uses the caption.
    w.Document().cArchivioPath = NewDossier(Number);
    w.Document().cNomeFilePraticaKQ = Path;
    // completeBaseName drops the folder and the last suffix: "/pratiche/Condominio Aurora.KQ7"
    // gives "Condominio Aurora", the name the close question later shows.
    w.SetCaption(QFileInfo(Path).completeBaseName());
    w.InizializzaDocumento();
    return w;
  }
  std::vector<std::unique_ptr<LogicWindow>> windows;
};

// The names are given on construction, without FormCreate. The first window has no number and the
// next ones get _2 and _3.
TEST_F(PraticaFormLogicTest, ComponentNamesAreUniqueAmongTheLiveWindows) {
  auto a = std::make_unique<LogicWindow>(Context, Services, Frame);
  auto b = std::make_unique<LogicWindow>(Context, Services, Frame);
  auto c = std::make_unique<LogicWindow>(Context, Services, Frame);
  EXPECT_EQ(a->logic.ComponentName(), QStringLiteral("PraticaForm"));
  EXPECT_EQ(b->logic.ComponentName(), QStringLiteral("PraticaForm_2"));
  EXPECT_EQ(c->logic.ComponentName(), QStringLiteral("PraticaForm_3"));
  b.reset();
  auto d = std::make_unique<LogicWindow>(Context, Services, Frame);
  // With b gone, _2 is free again and is used before _4 would be. Four windows made and one
  // destroyed leave the count at 3.
  EXPECT_EQ(d->logic.ComponentName(), QStringLiteral("PraticaForm_2"));
  EXPECT_EQ(Context.nMdiChilds, 3);
}

TEST_F(PraticaFormLogicTest, CreationAndInitialisationSetTheWindowUp) {
  LogicWindow& w = Open();
  EXPECT_EQ(w.View.Bounds, QRect(10, 10, 620, 380));
  EXPECT_EQ(w.View.Skins, 1);
  EXPECT_EQ(w.View.Page, QStringLiteral("cxTabSheetDATI"));
  EXPECT_EQ(Context.nMdiChilds, 1);
  EXPECT_EQ(Frame.Created, std::vector<IDossierWindow*>{&w});
  EXPECT_EQ(WindowCaptions(), QStringList{QStringLiteral("Condominio Aurora")});
  // The session name is built from the component name, so unique component names are what keep the
  // database sessions of two windows apart.
  EXPECT_EQ(w.Document().CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm");
  EXPECT_EQ(w.Document().aTbPos.size(), 8u);
  for (const char* name : {"DataSourceDATI", "DataSourceUNITA", "DataSourcePROFESSIONISTA", "DataSourceSOGGETTI",
                           "DataSourceORGANIGRAMMA", "DataSourceINTERVENTI", "DataSourceINTERVENTIUNITA",
                           "DataSourceDETTAGLIOUNITA", "DataSourceDOCCONTABILE"}) {
    // Looked up by name, with null for a name that is not known, as the last check of this test
    // shows. Callers have to test the result.
    corvane::TDataSource* source = w.logic.DataSource(QString::fromLatin1(name));
    ASSERT_NE(source, nullptr) << name;
    ASSERT_NE(source->DataSet(), nullptr) << name;
    EXPECT_TRUE(source->DataSet()->Active()) << name;
    EXPECT_EQ(source->Name(), name);
  }
  // The units table belongs to the document, whereas the lookup table of the next check belongs to
  // the Context, outside this window's own document.
  EXPECT_EQ(w.logic.DataSource(QStringLiteral("DataSourceUNITA"))->DataSet(), w.Document().CorvaneTableUNITA);
  EXPECT_EQ(w.logic.DataSource(QStringLiteral("DataSourceCOMUNIFORLOOKUP"))->DataSet(),
            Context.CorvaneTableCOMUNIFORLOOKUP);
  EXPECT_EQ(w.logic.DataSource(QStringLiteral("DataSourceALTRO")), nullptr);
}

TEST_F(PraticaFormLogicTest, LinksShowTheirPages) {
  LogicWindow& w = Open();
  const struct {
    const char* Link;
    const char* Page;
  } cases[] = {{"dxNavBar1ItemTECNICO", "cxTabSheetTECNICO"},
               {"dxNavBar1ItemCOMMITTENTI", "cxTabSheetSOGGETTI"},
               {"dxNavBar1ItemCHECKLISTSISMA", "cxTabSheetCHECKLIST"},
               {"dxNavBar1ItemSAL2", "cxTabSheetQUADROECONOMICOSAL"},
               {"dxNavBar1ItemRIPARTIZIONESPESESALF", "cxTabSheetRIPARTIZIONESPESE"},
               {"dxNavBar1ItemSALSBFINALE", "cxTabSheetSALSUPERBONUS"},
               {"dxNavBar1ItemDOCUMENTAZIONE", "cxTabSheetALLEGATI"},
               {"dxNavBar1ItemDOCUMENTAZIONECONTABILE2", "cxTabSheetDOCCONTABILE"},
               {"dxNavBar1ItemNESSUNO", "cxTabSheetDOCCONTABILE"},
               {"dxNavBar1ItemDATIGENERALI", "cxTabSheetDATI"}};
  // The order of the cases matters. The unknown link dxNavBar1ItemNESSUNO follows one that shows
  // cxTabSheetDOCCONTABILE and must leave that page in place. The last case returns to the page
  // the window started on, so a click that did nothing would be noticed there too.
  for (const auto& c : cases) {
    w.logic.LinkClick(QString::fromLatin1(c.Link));
    EXPECT_EQ(w.View.Page, QString::fromLatin1(c.Page)) << c.Link;
  }
}

TEST_F(PraticaFormLogicTest, AnUnchangedDossierClosesWithoutAQuestionAndCountsDownOnce) {
  LogicWindow& w = Open();
  EXPECT_EQ(w.logic.FormClose(), CloseAction::Free);
  // Called twice here and once more by the destructor. The count of windows would fall below 0 if
  // a repeated call were not ignored, and the frame would be told of the end more than once.
  w.logic.FormDestroy();
  w.logic.FormDestroy();
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(Context.nMdiChilds, 0);
  EXPECT_EQ(Frame.Destroyed.size(), 1u);
  EXPECT_EQ(WindowCaptions(), QStringList());
  // The working folder is deleted with the window. The document object is still there, which is
  // why its path and session can be read afterwards.
  EXPECT_FALSE(QFileInfo::exists(w.Document().cArchivioPath));
  EXPECT_FALSE(w.Document().CorvaneSessionPRATICA->Active());
}

// One row of the close question. Answer and Outcome go in, being what the user picks and how the
// frame's save ends; the fields from Action on are what must come out. Outcome has no effect in
// rows where no save is asked for.
struct CloseCase {
  const char* Name;
  ModalResult Answer;
  SaveOutcome Outcome;
  CloseAction Action;
  // The value of lPraticaModificata after FormClose. It decides whether the FormDestroy that
  // follows would ask again.
  bool FlagAfter;
  int Saves;
  bool ErrorShown;
};
// Lets googletest print a failing row by its name instead of its bytes. It is found by argument
// lookup, so it has to stay in the namespace of CloseCase.
void PrintTo(const CloseCase& Case, std::ostream* Out) { *Out << Case.Name; }


class CloseAnswers : public PraticaFormLogicTest, public testing::WithParamInterface<CloseCase> {};

// Posts a unit to set the modified flag, answers the question and checks the state left behind.
// Where the window may go, it continues with FormDestroy to see that both steps together ask once.
TEST_P(CloseAnswers, TheQuestionAfterAPostEndsAsAnswered) {
  const CloseCase& c = GetParam();
  LogicWindow& w = Open();
  PostAUnit(w.Document());
  // An unmodified dossier closes without a question, so without the flag the queued answer would
  // go unused and the case would prove nothing.
  ASSERT_TRUE(w.Document().lPraticaModificata);
  Services.QueueAnswer(c.Answer);
  Frame.Outcome = c.Outcome;

  EXPECT_EQ(w.logic.FormClose(), c.Action);
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  const FakeCall question = Services.Dialogs().at(0);
  EXPECT_EQ(question.Text, QStringLiteral("Salvare le modifiche a Condominio Aurora?"));
  // Three buttons with Yes as default, because here the user can still go back to the window. The
  // question asked by FormDestroy differs in both respects.
  EXPECT_EQ(question.Buttons, MsgDlgButtons(MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel));
  EXPECT_EQ(question.DefaultButton, MsgDlgBtn::Yes);
  EXPECT_EQ(w.View.Refreshes, 1);
  // False after No as well as after a clean save. No has to clear the flag, or the FormDestroy
  // below would put the question a second time.
  EXPECT_EQ(w.Document().lPraticaModificata, c.FlagAfter);
  EXPECT_EQ(Frame.Saves.size(), static_cast<qsizetype>(c.Saves));
  EXPECT_EQ(Frame.Errors.size(), c.ErrorShown ? 1 : 0);
  // FormClose leaves the count alone even when it returns Free; FormDestroy takes the window off
  // it.
  EXPECT_EQ(Context.nMdiChilds, 1);
  if (c.Action == CloseAction::Free) {
    // The window then goes, without a second question.
    w.logic.FormDestroy();
    EXPECT_EQ(Services.Dialogs().size(), 1u);
    EXPECT_EQ(Context.nMdiChilds, 0);
    EXPECT_FALSE(QFileInfo::exists(w.Document().cArchivioPath));
  } else {
    // A window that stays must stay usable: its tables are still open and its caption is still
    // listed.
    EXPECT_TRUE(w.Document().CorvaneTableUNITA->Active());
    EXPECT_EQ(WindowCaptions().size(), 1);
  }
}

// A save that leaves files out and one that throws both keep the window and the flag. They differ
// in ErrorShown: the exception is reported through the frame, the files in use are not reported as
// an error there.
INSTANTIATE_TEST_SUITE_P(
    Answers, CloseAnswers,
    testing::Values(CloseCase{"YesCleanSave", ModalResult::Yes, SaveOutcome::Clean, CloseAction::Free, false, 1, false},
                    CloseCase{"YesFilesInUse", ModalResult::Yes, SaveOutcome::FilesInUse, CloseAction::None, true, 1,
                              false},
                    CloseCase{"YesSaveThrows", ModalResult::Yes, SaveOutcome::Throws, CloseAction::None, true, 1, true},
                    CloseCase{"No", ModalResult::No, SaveOutcome::Clean, CloseAction::Free, false, 0, false},
                    CloseCase{"Cancel", ModalResult::Cancel, SaveOutcome::Clean, CloseAction::None, true, 0, false}),
    [](const testing::TestParamInfo<CloseCase>& Info) { return std::string(Info.param.Name); });

// One row for a window that ends with changes unsaved. Save, FolderKept and ErrorShown are the
// expected results; the other fields after Name set the case up.
struct DestroyCase {
  const char* Name;
  // The file name decides which save is asked for: "Nuovo documento (2)" leads to "Salva con
  // nome", "Villa Rosa" to "Salva".
  const char* Path;
  ModalResult Answer;
  SaveOutcome Outcome;
  const char* Save;  // the frame's save asked for; null: none
  bool FolderKept;
  bool ErrorShown;
};
void PrintTo(const DestroyCase& Case, std::ostream* Out) { *Out << Case.Name; }

class DestroyAnswers : public PraticaFormLogicTest, public testing::WithParamInterface<DestroyCase> {};

// Calls FormDestroy without FormClose before it. The window can no longer be kept, so when the
// save fails the working folder is kept instead, as the remaining copy of the changes.
TEST_P(DestroyAnswers, TheEndWithTheFlagSetAsksAndKeepsTheFolderOfAFailedSave) {
  const DestroyCase& c = GetParam();
  LogicWindow& w = Open(QString::fromUtf8(c.Path));
  PostAUnit(w.Document());
  const QString folder = w.Document().cArchivioPath;
  Services.QueueAnswer(c.Answer);
  Frame.Outcome = c.Outcome;

  w.logic.FormDestroy();
  QStringList expected{QStringLiteral("Salvare le modifiche a ") + QFileInfo(QString::fromUtf8(c.Path)).completeBaseName() +
                       u'?'};
  // After a failed save a second message tells where the folder is, with the path added to the
  // fixed text and closed by a full stop. The comparison below also requires it to come after the
  // question.
  if (c.FolderKept) expected << WithFinalPeriod(QString::fromUtf8(kFolderKept) + folder);
  EXPECT_EQ(Messages(), expected);
  const FakeCall question = Services.Dialogs().at(0);
  // Cancel cannot keep the window here: it means going on without saving, and the folder is then
  // deleted with the changes in it.
  EXPECT_EQ(question.Buttons, MsgDlgButtons(MsgDlgButton::Ok | MsgDlgButton::Cancel));
  EXPECT_EQ(question.DefaultButton, MsgDlgBtn::Cancel);
  EXPECT_EQ(Frame.Saves, c.Save ? QStringList{QString::fromUtf8(c.Save)} : QStringList());
  EXPECT_EQ(Frame.Errors.size(), c.ErrorShown ? 1 : 0);
  EXPECT_EQ(FolderKept(folder), c.FolderKept);
  // From here on the checks are the same in every row: a failed save keeps the folder, but the
  // caption, the session, the table and the count are released all the same.
  EXPECT_EQ(WindowCaptions(), QStringList());
  EXPECT_FALSE(w.Document().CorvaneSessionPRATICA->Active());
  EXPECT_FALSE(w.Document().CorvaneTableUNITA->Active());
  EXPECT_EQ(Context.nMdiChilds, 0);
  // The folder was kept on purpose, so the test has to remove it from the disk itself.
  if (c.FolderKept) QDir(folder).removeRecursively();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DestroyAnswers,
    testing::Values(
        DestroyCase{"OkSaves", "/pratiche/Villa Rosa.KQ7", ModalResult::Ok, SaveOutcome::Clean, "Salva", false, false},
        DestroyCase{"ANewDossierGoesToSaveAs", "/pratiche/Nuovo documento (2).KQ7", ModalResult::Ok,
                    SaveOutcome::Clean, "Salva con nome", false, false},
        DestroyCase{"FilesLeftOutKeepTheFolder", "/pratiche/Villa Rosa.KQ7", ModalResult::Ok,
                    SaveOutcome::FilesInUse, "Salva", true, false},
        DestroyCase{"ASaveThatThrowsKeepsTheFolder", "/pratiche/Villa Rosa.KQ7", ModalResult::Ok,
                    SaveOutcome::Throws, "Salva", true, true},
        DestroyCase{"CancelSavesNothing", "/pratiche/Villa Rosa.KQ7", ModalResult::Cancel, SaveOutcome::Clean,
                    nullptr, false, false}),
    [](const testing::TestParamInfo<DestroyCase>& Info) { return std::string(Info.param.Name); });

TEST_F(PraticaFormLogicTest, APostThatFailsAtCloseKeepsTheWindowAndShowsTheError) {
  LogicWindow& w = Open();
  corvane::TCorvaneTable& unita = *w.Document().CorvaneTableUNITA;
  // Makes the post of a unit fail. FormClose posts the pending record before it considers a
  // question, so the exception arises inside it and must come back as CloseAction::None with the
  // text given to the frame.
  unita.BeforePost = [](corvane::TDataSet*) { throw corvane::EDatabaseError("Valore non ammesso"); };
  unita.Append();
  EXPECT_EQ(w.logic.FormClose(), CloseAction::None);
  EXPECT_EQ(Frame.Errors, QStringList{QStringLiteral("Valore non ammesso")});
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(Context.nMdiChilds, 1);
  // Without the hook and the pending record, the teardown can end the window in the ordinary way.
  unita.BeforePost = nullptr;
  unita.Cancel();
}

TEST_F(PraticaFormLogicTest, PendingEditsOfEveryTableAreStoredAtClose) {
  LogicWindow& w = Open();
  PraticaDocument& doc = w.Document();
  Append(doc.cArchivioPath, "UNITA", {{{"DESCRIZIONE", "Box"}}});
  corvane::TCorvaneTable& lookup = *doc.CorvaneTableUNITAFORLOOKUP;
  // Attached by hand to the window's session and folder, so that this table is open with an edit
  // pending at close. The names have to be set before Open.
  lookup.SetSessionName(doc.CorvaneSessionPRATICA->SessionName());
  lookup.SetDatabaseName(doc.cArchivioPath.toStdString());
  lookup.SetTableName("UNITA");
  lookup.Open();
  lookup.Edit();
  lookup.FieldByName("DESCRIZIONE")->SetAsString("Box auto");
  doc.CorvaneTableDATI->Edit();
  doc.CorvaneTableDATI->FieldByName("COMUNE")->SetAsString("PARMA");

  // DATI's post marks the dossier modified; Cancel keeps the window.
  Services.QueueAnswer(ModalResult::Cancel);
  EXPECT_EQ(w.logic.FormClose(), CloseAction::None);
  // Browse state alone could also mean that the edit was cancelled. The values read below, after a
  // Refresh for the lookup table, show that it was posted.
  EXPECT_EQ(lookup.State(), corvane::dsBrowse);
  EXPECT_EQ(doc.CorvaneTableDATI->State(), corvane::dsBrowse);
  lookup.Refresh();
  EXPECT_EQ(lookup.FieldByName("DESCRIZIONE")->AsString(), "Box auto");
  EXPECT_EQ(doc.CorvaneTableDATI->FieldByName("COMUNE")->AsString(), "PARMA");
}

TEST_F(PraticaFormLogicTest, TwoWindowsHaveTheirOwnSessionsAndClosingOneLeavesTheOther) {
  LogicWindow& a = Open(QStringLiteral("/pratiche/A.KQ7"), 1);
  LogicWindow& b = Open(QStringLiteral("/pratiche/B.KQ7"), 2);
  // Both windows are alive at once, so the second gets a numbered session. With a shared session,
  // ending the first would close the tables of the second.
  EXPECT_EQ(a.Document().CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm");
  EXPECT_EQ(b.Document().CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm_2");
  EXPECT_EQ(Context.nMdiChilds, 2);
  EXPECT_EQ(a.logic.FormClose(), CloseAction::Free);
  a.logic.FormDestroy();
  EXPECT_EQ(Context.nMdiChilds, 1);
  EXPECT_EQ(WindowCaptions(), QStringList{QStringLiteral("B")});
  EXPECT_TRUE(b.Document().CorvaneSessionPRATICA->Active());
  EXPECT_TRUE(b.Document().CorvaneTableUNITA->Active());
  // The other window must still accept a record, not merely report its table as active.
  PostAUnit(b.Document());
  EXPECT_EQ(b.Document().CorvaneTableUNITA->RecordCount(), 1);
}

TEST_F(PraticaFormLogicTest, DiscardEndsAWindowWithoutAQuestion) {
  LogicWindow& w = Open();
  PostAUnit(w.Document());
  // The unit posted above has set the modified flag, which would make a plain FormDestroy ask.
  // After Discard it asks nothing, saves nothing and deletes the folder.
  w.logic.Discard();
  w.logic.FormDestroy();
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(Frame.Saves, QStringList());
  EXPECT_EQ(Context.nMdiChilds, 0);
  EXPECT_FALSE(QFileInfo::exists(w.Document().cArchivioPath));
}

}  // namespace
}  // namespace arv
