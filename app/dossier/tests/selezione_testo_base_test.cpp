// The base-text and check-list model chooser: the listing and captions of
// the three modes, new models and base texts with every kind of typed
// name, copies that fail half way, replacing a dossier's check list (and
// failing to), and deleting with the protected names.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <filesystem>
#include <memory>
#include <ostream>

#include "app/dossier/selezione_testo_base_form.h"
#include "app/dossier/selezione_testo_base_logic.h"
#include "app/store/dossier_services.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_window_fixture.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file is
// not mistaken for an empty one.
QByteArray Bytes(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every file under Folder, as paths relative to it.
QStringList Tree(const std::string& Folder) {
  // The walk also returns folders, so a folder created by mistake shows up as a difference.
  // Sorting is needed because the directory order is unspecified and two listings are compared as
  // they stand.
  QStringList out;
  for (const auto& entry : fs::recursive_directory_iterator(Folder))
    out << QString::fromStdString(fs::relative(entry.path(), Folder).string());
  out.sort();
  return out;
}

// Puts the chooser's logic over a temporary folder with two base texts beside the base fixture's
// check-list models. The name prompt and the menu rebuild are replaced by lists: Answers feeds the
// prompt, Asked and Rebuilt record what the logic requested.
class ChooserTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    // Set after the base fixture's set-up and before a chooser is made, since the chooser reads
    // this folder when it is shown.
    Context.TestiPath = QString::fromStdString(Root / "testi");
    fs::create_directories(Root / "testi");
    // The accented name is the base text that may not be deleted. Each file contains its own name,
    // so the bytes of a copy tell which text it was made from.
    for (const char* name : {"Attestazione di conformità urbanistica", "Lettera al condominio"}) {
      QFile file(Context.TestiPath + u'/' + QString::fromUtf8(name) + QStringLiteral(".RTF"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("{\\rtf1 ");
      file.write(name);
      file.write("}");
    }
  }

  // Builds a chooser ready for use. The hooks are installed before FormShow, and the files to be
  // listed must already be on disk by then. The hooks write to the fixture's lists, so the logic
  // must not outlive the test.
  std::unique_ptr<SelezioneTestoBaseLogic> Chooser(TemplateChooserMode Mode, PraticaDocument* Doc = nullptr) {
    auto logic = std::make_unique<SelezioneTestoBaseLogic>(Context, Services, Mode, Doc);
    logic->InputQuery = [this](const QString& Title, const QString& Prompt, QString& Value) {
      Asked << Title + u'|' + Prompt;
      // With no answer left the prompt reports a cancel, which is different from answering with an
      // empty name.
      if (Answers.isEmpty()) return false;
      Value = Answers.takeFirst();
      return true;
    };
    logic->AggiungiMenu = [this](TemplateFolder Folder) {
      Rebuilt << (Folder == TemplateFolder::CheckLists ? QStringLiteral("CheckLists") : QStringLiteral("BaseTexts"));
    };
    logic->FormShow();
    return logic;
  }
  // Selects Name in Logic's list.
  static void Select(SelezioneTestoBaseLogic& Logic, const QString& Name) {
    // The match is exact, case included, and gives -1 for an unknown name. The assertion leaves
    // only this helper: the calling test goes on with the failure recorded.
    Logic.ItemIndex = int(Logic.Items().indexOf(Name));
    ASSERT_GE(Logic.ItemIndex, 0) << Name.toStdString();
  }
  QString Models() const { return Context.SystemPath + QStringLiteral("/CHECKLIST"); }
  // A copier that fails on its FailAt-th call (1-based) and copies otherwise.
  static std::function<bool(const QString&, const QString&)> FailingCopy(int FailAt, int& Calls) {
    // The failing call also leaves a file reading "half" at its target, as an interrupted copy
    // would, so the chooser must clean up the failed file as well as the finished ones. With
    // FailAt 2 the first file is copied whole and the second is left as "half". Calls belongs to
    // the caller and must live as long as the copier is used.
    return [FailAt, &Calls](const QString& From, const QString& To) {
      if (++Calls == FailAt) {
        QFile partial(To);
        if (partial.open(QIODevice::WriteOnly)) partial.write("half");
        return false;
      }
      return QFile::copy(From, To);
    };
  }

  QStringList Answers, Asked, Rebuilt;
};

struct ModeCase {
  TemplateChooserMode Mode;
  const char* Caption;
  bool ContextMenu;
};
// Found by the test library when it prints a parameter, so a failing case is named by its caption
// and not by its raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.Caption; }

// WithParamInterface adds only the parameter; TestWithParam would bring in a second test base next
// to the one ChooserTest already has.
class ChooserModes : public ChooserTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ChooserModes, ListFolderWithFirstSelectedCaptionAndMenuOfTheMode) {
  const ModeCase& c = GetParam();
  RecordingPraticaWindow recorder;
  PraticaDocument doc(recorder);
  auto logic = Chooser(c.Mode, &doc);
  EXPECT_EQ(logic->Caption(), QString::fromUtf8(c.Caption));
  EXPECT_EQ(logic->HasContextMenu(), c.ContextMenu);
  EXPECT_EQ(logic->ItemIndex, 0);
  // Items are listed sorted and without extension, and a model made of three files appears once.
  if (c.Mode == TemplateChooserMode::NewBaseText)
    EXPECT_EQ(logic->Items(), (QStringList{QStringLiteral("Attestazione di conformità urbanistica"),
                                           QStringLiteral("Lettera al condominio")}));
  else
    EXPECT_EQ(logic->Items(), (QStringList{QStringLiteral("BONUSFACCIATE"), QStringLiteral("ECOBONUS"),
                                           QStringLiteral("SISMABONUS")}));

  // The form is built on the logic already shown, so its list, selection and title must mirror
  // what was just checked.
  TSelezioneTestoBaseForm form(*logic);
  EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.Caption));
  EXPECT_EQ(form.cxListBox1()->count(), logic->Items().size());
  EXPECT_EQ(form.cxListBox1()->currentRow(), 0);
  // In the replace mode the form has no popup at all, and the list's policy keeps a right click
  // from asking for one.
  EXPECT_EQ(form.PopupMenu1() != nullptr, c.ContextMenu);
  EXPECT_EQ(form.cxListBox1()->contextMenuPolicy(), c.ContextMenu ? Qt::CustomContextMenu : Qt::NoContextMenu);
  // The mode's number goes into the picture's name so the three cases do not overwrite each other.
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR")) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/chooser-%1.png").arg(int(c.Mode)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChooserModes,
    testing::Values(ModeCase{TemplateChooserMode::NewBaseText, "Selezione testo base di riferimento", true},
                    ModeCase{TemplateChooserMode::NewCheckList, "Selezione checklist di riferimento", true},
                    ModeCase{TemplateChooserMode::ReplaceCheckList, "Selezione nuovo modello di check list", false}));

TEST_F(ChooserTest, NewModelCopiesTheThreeFilesAndRebuildsTheSubmenu) {
  auto logic = Chooser(TemplateChooserMode::NewCheckList);
  Select(*logic, QStringLiteral("ECOBONUS"));
  // The answer is queued before Conferma, which asks for the name while it runs.
  Answers << QStringLiteral("Condominio 2024");
  ASSERT_TRUE(logic->Conferma());
  EXPECT_EQ(Asked, QStringList{QStringLiteral("Nuova check list|Nome della check list:")});
  // The result is the path of the copied main file, with the extension in capitals.
  EXPECT_EQ(logic->cResult, Models() + QStringLiteral("/Condominio 2024.DAT"));
  // Only the extension is raised to capitals: "ECOBONUS.dat" becomes "Condominio 2024.DAT". On a
  // file system that tells case apart, looking for the copy under ".dat" would find nothing.
  for (const char* ext : {".dat", ".idx", ".blb"})
    EXPECT_EQ(Bytes(Models() + QStringLiteral("/Condominio 2024") + QLatin1String(ext).toString().toUpper()),
              Bytes(Models() + QStringLiteral("/ECOBONUS") + QLatin1String(ext)))
        << ext;
  EXPECT_EQ(Rebuilt, QStringList{QStringLiteral("CheckLists")});
  EXPECT_TRUE(Messages().isEmpty());
  // The new model opens as a table.
  corvane::TCorvaneTable table(nullptr);
  // Opening by folder and bare name shows that the table engine accepts the copied trio with its
  // capital extensions.
  table.SetDatabaseName(Models().toStdString());
  table.SetTableName("Condominio 2024");
  EXPECT_NO_THROW(table.Open());
}

struct NameCase {
  const char* Typed;
  const char* Message;  // nullptr: nothing shown and nothing made
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.Typed << '"'; }

class TypedNames : public ChooserTest, public testing::WithParamInterface<NameCase> {};

TEST_P(TypedNames, RefusedNamesCreateNothingAnywhere) {
  const NameCase& c = GetParam();
  // The snapshot covers the whole temporary root and not just the models' folder, because a name
  // such as "../x" would land outside it.
  const QStringList before = Tree(Root.Path());
  auto logic = Chooser(TemplateChooserMode::NewCheckList);
  Select(*logic, QStringLiteral("SISMABONUS"));
  Answers << QString::fromUtf8(c.Typed);
  EXPECT_FALSE(logic->Conferma());
  EXPECT_EQ(Tree(Root.Path()), before);
  // A null message stands for a silent refusal. That is the empty name: the prompt was confirmed,
  // but with nothing typed.
  EXPECT_EQ(Messages(), c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
  EXPECT_TRUE(Rebuilt.isEmpty());
  EXPECT_TRUE(logic->cResult.isEmpty());
}

// "ecobonus" counts as existing although the file on disk is in capitals, so two models cannot
// differ by case alone. Blanks, or a dot between blanks, are refused with a message, unlike the
// empty name.
INSTANTIATE_TEST_SUITE_P(
    Names, TypedNames,
    testing::Values(NameCase{"", nullptr}, NameCase{"ECOBONUS", "Check list già esistente. Impossibile proseguire."},
                    NameCase{"ecobonus", "Check list già esistente. Impossibile proseguire."},
                    NameCase{"../x", "Nome non valido. Impossibile proseguire."},
                    NameCase{"a/b", "Nome non valido. Impossibile proseguire."},
                    NameCase{"a\\b", "Nome non valido. Impossibile proseguire."},
                    NameCase{"..", "Nome non valido. Impossibile proseguire."},
                    NameCase{" . ", "Nome non valido. Impossibile proseguire."},
                    NameCase{"   ", "Nome non valido. Impossibile proseguire."},
                    NameCase{"riga\nnuova", "Nome non valido. Impossibile proseguire."}));

TEST_F(ChooserTest, LongNameIsCutToItsFirstHundredCharacters) {
  auto logic = Chooser(TemplateChooserMode::NewCheckList);
  Select(*logic, QStringLiteral("ECOBONUS"));
  // Two-byte characters in UTF-8: the cut counts characters.
  const QString typed = QString(130, QChar(0xE8));
  Answers << typed;
  ASSERT_TRUE(logic->Conferma());
  // Typed are 130 characters, kept are 100, which take 200 bytes in UTF-8. A cut at 100 bytes
  // would leave only 50 of them.
  EXPECT_EQ(logic->cResult, Models() + u'/' + QString(100, QChar(0xE8)) + QStringLiteral(".DAT"));
  EXPECT_TRUE(QFile::exists(logic->cResult));
}

TEST_F(ChooserTest, FailedCopyOfANewModelRemovesWhatItCopied) {
  // Each of the three copies fails once, so the clean-up is tried with none, one and two files
  // already complete.
  for (int failAt : {1, 2, 3}) {
    const QStringList before = Tree(Root.Path());
    auto logic = Chooser(TemplateChooserMode::NewCheckList);
    Select(*logic, QStringLiteral("ECOBONUS"));
    int calls = 0;
    // The copier is replaced after the chooser is built and before Conferma, which does the
    // copying.
    logic->CopyFile = FailingCopy(failAt, calls);
    Answers << QStringLiteral("Parziale");
    EXPECT_FALSE(logic->Conferma()) << failAt;
    EXPECT_EQ(Tree(Root.Path()), before) << failAt;
    ASSERT_EQ(Messages().size(), 1) << failAt;
    EXPECT_TRUE(Messages().first().startsWith(QStringLiteral("Impossibile copiare il file "))) << failAt;
    EXPECT_TRUE(Rebuilt.isEmpty());
    // Empties the recorded messages, or the next round's count of exactly one would include this
    // round's.
    Services.ClearCalls();
  }
}

TEST_F(ChooserTest, NewBaseTextCopiesTheTextAndRebuildsBothSubmenus) {
  auto logic = Chooser(TemplateChooserMode::NewBaseText);
  Select(*logic, QStringLiteral("Lettera al condominio"));
  Answers << QStringLiteral("Lettera 2");
  ASSERT_TRUE(logic->Conferma());
  EXPECT_EQ(Asked, QStringList{QStringLiteral("Nuovo testo base|Nome del testo base:")});
  EXPECT_EQ(logic->cResult, Context.TestiPath + QStringLiteral("/Lettera 2.RTF"));
  EXPECT_EQ(Bytes(logic->cResult), Bytes(Context.TestiPath + QStringLiteral("/Lettera al condominio.RTF")));
  // A single notice naming the base texts is expected from the chooser.
  EXPECT_EQ(Rebuilt, QStringList{QStringLiteral("BaseTexts")});

  // The same chooser is used again after its success. The first name matches an existing text
  // except for case, the other two contain a path separator. The expected message is picked by the
  // initial "l", which only the first has.
  for (const char* typed : {"lettera AL condominio", "../fuori", "x/y"}) {
    const QStringList before = Tree(Root.Path());
    Services.ClearCalls();
    Answers << QString::fromUtf8(typed);
    EXPECT_FALSE(logic->Conferma()) << typed;
    EXPECT_EQ(Tree(Root.Path()), before) << typed;
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(typed[0] == 'l'
                                                            ? "Testo base già esistente. Impossibile proseguire."
                                                            : "Nome non valido. Impossibile proseguire.")})
        << typed;
  }
}

TEST_F(ChooserTest, DeleteAsksThenRemovesTheThreeFilesAndTheItem) {
  auto logic = Chooser(TemplateChooserMode::NewCheckList);
  Select(*logic, QStringLiteral("BONUSFACCIATE"));
  // Refusing comes first, so the same selected item is still there for the second attempt.
  Services.QueueAnswer(ModalResult::No);
  logic->Elimina();
  // The recorded messages include questions, so the confirmation text is checked here as well.
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Eliminare la check list \"BONUSFACCIATE\"?")});
  EXPECT_EQ(Services.Dialogs().front().DefaultButton, MsgDlgBtn::No);
  EXPECT_TRUE(QFile::exists(Models() + QStringLiteral("/BONUSFACCIATE.dat")));
  EXPECT_TRUE(Rebuilt.isEmpty());

  Services.QueueAnswer(ModalResult::Yes);
  logic->Elimina();
  // All three files must go, since a leftover index or memo file would belong to no table.
  for (const char* ext : {".dat", ".idx", ".blb"})
    EXPECT_FALSE(QFile::exists(Models() + QStringLiteral("/BONUSFACCIATE") + QLatin1String(ext))) << ext;
  // The item leaves the list without the chooser being shown again.
  EXPECT_EQ(logic->Items(), (QStringList{QStringLiteral("ECOBONUS"), QStringLiteral("SISMABONUS")}));
  // One entry in all: the refused attempt added none.
  EXPECT_EQ(Rebuilt, QStringList{QStringLiteral("CheckLists")});
}

struct ProtectedCase {
  TemplateChooserMode Mode;
  const char* Listed;  // the item as listed
  const char* Message;
};
void PrintTo(const ProtectedCase& c, std::ostream* os) { *os << c.Listed; }

class ProtectedNames : public ChooserTest, public testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedNames, CannotBeDeletedWhateverTheirCase) {
  const ProtectedCase& c = GetParam();
  // Puts the model on disk in small letters before the chooser lists the folder, so the protected
  // name is met in another case. The snapshot below is taken after this renaming and so does not
  // count it as a change.
  if (QString::fromUtf8(c.Listed) == QStringLiteral("ecobonus")) {
    for (const char* ext : {".dat", ".idx", ".blb"})
      ASSERT_TRUE(QFile::rename(Models() + QStringLiteral("/ECOBONUS") + QLatin1String(ext),
                                Models() + QStringLiteral("/ecobonus") + QLatin1String(ext)));
  }
  auto logic = Chooser(c.Mode);
  Select(*logic, QString::fromUtf8(c.Listed));
  const QStringList before = Tree(Root.Path());
  // A Yes stands ready so that a chooser which did ask would go on to delete, and the tree
  // comparison would catch it. The refusal being the only message shows that no question came
  // first.
  Services.QueueAnswer(ModalResult::Yes);
  logic->Elimina();
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.Message)});
  EXPECT_EQ(Tree(Root.Path()), before);
  EXPECT_TRUE(Rebuilt.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ProtectedNames,
    testing::Values(ProtectedCase{TemplateChooserMode::NewCheckList, "ECOBONUS",
                                  "Impossibile eliminare la check list selezionata."},
                    ProtectedCase{TemplateChooserMode::NewCheckList, "ecobonus",
                                  "Impossibile eliminare la check list selezionata."},
                    ProtectedCase{TemplateChooserMode::NewCheckList, "SISMABONUS",
                                  "Impossibile eliminare la check list selezionata."},
                    ProtectedCase{TemplateChooserMode::NewBaseText, "Attestazione di conformità urbanistica",
                                  "Impossibile eliminare il testo base selezionato."}));

// The stand-in services, logging what the chooser asks of them.
class LoggingServices : public DossierServicesStandIn {
 public:
  void CaricaCheckList(PraticaDocument& Doc) override {
    Log << QStringLiteral("CaricaCheckList");
    DossierServicesStandIn::CaricaCheckList(Doc);
  }
  void SalvaCheckList(PraticaDocument& Doc) override {
    Log << QStringLiteral("SalvaCheckList");
    DossierServicesStandIn::SalvaCheckList(Doc);
  }
  QStringList Log;
};

// A dossier's working folder whose check list ECOBONUS is on show.
class ReplaceTest : public ChooserTest {
 protected:
  // The order matters: the files must lie in the working folder, and the document must know its
  // folder, table name and services, before the check list is loaded.
  void SetUp() override {
    ChooserTest::SetUp();
    Work = QString::fromStdString(Root / "lavoro");
    fs::create_directories(Work.toStdString());
    for (const char* ext : {".dat", ".idx", ".blb"})
      ASSERT_TRUE(QFile::copy(Models() + QStringLiteral("/ECOBONUS") + QLatin1String(ext),
                              Work + QStringLiteral("/ECOBONUS") + QLatin1String(ext)));
    Doc = std::make_unique<PraticaDocument>(Recorder);
    Doc->OpenSession(QStringLiteral("PraticaForm1"), Context.TempPath);
    Doc->cArchivioPath = Work;
    Doc->cCheckListTableName = QStringLiteral("ECOBONUS");
    Doc->SetDossierServices(&Dossier);
    Doc->DossierServices().CaricaCheckList(*Doc);
    ASSERT_TRUE(Doc->CorvaneTableCHECKLIST->Active());
    // The loading above is logged too; clearing leaves only what the chooser causes.
    Recorder.Log.clear();
    Dossier.Log.clear();
    // Taken after the table was opened, so whatever opening does to the files is already part of
    // the reference.
    Old = Files();
  }
  void TearDown() override {
    // The document is released while its folder, services and window still exist, before the base
    // fixture clears up.
    Doc.reset();
    ChooserTest::TearDown();
  }
  // Reads the contents under the fixed name ECOBONUS, in the order .dat, .idx, .blb. ModelFiles
  // uses the same order, so the two lists can be compared directly.
  QList<QByteArray> Files() const {
    QList<QByteArray> out;
    for (const char* ext : {".dat", ".idx", ".blb"}) out << Bytes(Work + QStringLiteral("/ECOBONUS") + QLatin1String(ext));
    return out;
  }
  QList<QByteArray> ModelFiles(const char* Name) const {
    QList<QByteArray> out;
    for (const char* ext : {".dat", ".idx", ".blb"})
      out << Bytes(Models() + u'/' + QLatin1String(Name) + QLatin1String(ext));
    return out;
  }

  QString Work;
  LoggingServices Dossier;
  RecordingPraticaWindow Recorder;
  // Declared after the services and the window it refers to, so it is also destroyed before them.
  std::unique_ptr<PraticaDocument> Doc;
  QList<QByteArray> Old;
};

TEST_F(ReplaceTest, NoLeavesTheFilesYesReplacesThemAndReloads) {
  auto logic = Chooser(TemplateChooserMode::ReplaceCheckList, Doc.get());
  Select(*logic, QStringLiteral("SISMABONUS"));
  Services.QueueAnswer(ModalResult::No);
  EXPECT_FALSE(logic->Conferma());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                            "Attenzione! Tutte le eventuali modifiche apportate alla check list ECOBONUS verranno "
                            "sovrascritte. Proseguire con l'operazione?")});
  EXPECT_EQ(Files(), Old);
  EXPECT_TRUE(logic->cResult.isEmpty());
  EXPECT_TRUE(Doc->CorvaneTableCHECKLIST->Active());

  Services.QueueAnswer(ModalResult::Yes);
  ASSERT_TRUE(logic->Conferma());
  // When replacing, the result is a marker that the dossier was changed and not a path as in the
  // other two modes.
  EXPECT_EQ(logic->cResult, QStringLiteral("PRATICAMODIFICATA"));
  // The files keep the name ECOBONUS and take over the contents of SISMABONUS.
  EXPECT_EQ(Files(), ModelFiles("SISMABONUS"));
  // Makes sure the two models really differ; otherwise the comparison above would hold without any
  // copying.
  EXPECT_NE(Files(), Old);
  EXPECT_EQ(Recorder.Log.filter(QStringLiteral("CheckListGrid")).size(), 1);
  // Saving comes before the files are replaced and loading after. The log was last cleared in the
  // set-up, so it also shows that the refused attempt called neither.
  EXPECT_EQ(Dossier.Log, (QStringList{QStringLiteral("SalvaCheckList"), QStringLiteral("CaricaCheckList")}));
  EXPECT_TRUE(Doc->CorvaneTableCHECKLIST->Active());
  EXPECT_TRUE(QDir(Work).entryList({QStringLiteral("*~")}, QDir::Files).isEmpty()) << "nothing left behind";
  // Only the dossier's own copy changed, not the folder of models, so no menu needs rebuilding.
  EXPECT_TRUE(Rebuilt.isEmpty());
}

TEST_F(ReplaceTest, FailedCopyLeavesTheOldCheckListWholeAndShown) {
  // All rounds share one document and one folder, so each must leave the old check list complete
  // for the next to start from.
  for (int failAt : {1, 2, 3}) {
    auto logic = Chooser(TemplateChooserMode::ReplaceCheckList, Doc.get());
    Select(*logic, QStringLiteral("SISMABONUS"));
    int calls = 0;
    logic->CopyFile = FailingCopy(failAt, calls);
    Services.QueueAnswer(ModalResult::Yes);
    Recorder.Log.clear();
    EXPECT_FALSE(logic->Conferma()) << failAt;
    // All three files must be the old ones, including those already overwritten before the
    // failure: with failAt 3 two new files were in place and had to be put back.
    EXPECT_EQ(Files(), Old) << failAt;
    EXPECT_TRUE(QDir(Work).entryList({QStringLiteral("*~")}, QDir::Files).isEmpty()) << failAt;
    EXPECT_TRUE(logic->cResult.isEmpty());
    // The confirmation question and then the copy error.
    ASSERT_EQ(Messages().size(), 2);
    EXPECT_TRUE(Messages().last().startsWith(QStringLiteral("Impossibile copiare il file ")));
    EXPECT_TRUE(Doc->CorvaneTableCHECKLIST->Active()) << "the old check list is shown again";
    // The failed replacement goes through the same saving and loading as a successful one, which
    // is how the old table comes to be open again.
    EXPECT_EQ(Dossier.Log, (QStringList{QStringLiteral("SalvaCheckList"), QStringLiteral("CaricaCheckList")}));
    Dossier.Log.clear();
    Services.ClearCalls();
  }
}

TEST_F(ReplaceTest, WithoutACheckListOnShowNothingHappens) {
  // Only the name is cleared; the table opened in the set-up stays as it is. The name is thus what
  // decides whether there is a check list to replace.
  Doc->cCheckListTableName.clear();
  auto logic = Chooser(TemplateChooserMode::ReplaceCheckList, Doc.get());
  Select(*logic, QStringLiteral("SISMABONUS"));
  // The return value is left unchecked; what counts is that no question, file change or result
  // follows. No answer is queued, as none should be asked for.
  logic->Conferma();
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(Files(), Old);
  EXPECT_TRUE(logic->cResult.isEmpty());
}

}  // namespace
}  // namespace arv
