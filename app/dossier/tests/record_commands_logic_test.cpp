// RecordCommandsLogic over dossiers made from the built seed and their
// working folders, with a scripted view and scripted dialogs: units,
// subjects, accounting documents, the check list, interventions, the
// subjects' clipboard between two dossiers, the professionals register and
// the attachment files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QSet>
#include <QTemporaryDir>
#include <memory>

#include "app/dossier/pratica_record_commands.h"
#include "app/dossier/record_commands_logic.h"
#include "app/store/dossier_services.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/testing/recording_pratica_window.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/item_dialog.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/property_grid_model.h"
#include "dossier_window_fixture.h"

// Runs RecordCommandsLogic without a window: a scripted view supplies the page, focus, selections
// and list rows, while scripted dialogs and Services supply the answers. OpenDossier ties one
// document to its own view, dialogs and command object, and the fixture closes every opened
// dossier in TearDown. A test fills the tables or the folder, sets the page and focus, queues any
// answers and then calls a command. It checks the tables, the folder and what the view was told to
// show. Many commands act on the current record, and several helpers move it, so tests locate
// their record right before the command.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv {
namespace {

using corvane::TDataSet;

// The window as the commands see it: the page, the focused control, a
// selection per grid over the document's tables, the lists' rows.
class ScriptedView : public IRecordCommandsView {
 public:
  QString CurrentPage() const override { return Page; }
  // Just one name can hold the focus; an empty Focus means that no list or grid is focused.
  bool IsFocused(const QString& View) const override { return View == Focus; }
  // Gives null for a grid that was not set up with AddGrid. Tests that leave it out, such as the
  // one deleting a unit, have the command work on the current record.
  QItemSelectionModel* GridSelection(const QString& View) override {
    auto found = selections.find(View);
    return found == selections.end() ? nullptr : found->second.get();
  }
  // Keeps the latest rows for each list, so a test sees the state after the last reload.
  // FocusedRow also relies on them.
  void ShowAttachmentRows(const QString& View, const QList<AttachmentRow>& Rows) override { Shown[View] = Rows; }
  // A row set by the test wins. Otherwise the first row counts as focused, or -1 if the list is
  // empty: with two rows shown and no entry in Rows the answer is 0.
  int FocusedRow(const QString& View) const override { return Rows.value(View, Shown.value(View).isEmpty() ? -1 : 0); }
  // True means that a text editor took the command, and the logic must then leave the records
  // alone.
  bool TextEditorClipboard(int Code) override {
    if (!TextEditor) return false;
    TextCodes << Code;
    return true;
  }
  PropertyGridModel* CheckListGrid() override { return Grid; }
  QString FocusedCheckListRow() const override { return CheckListRow; }
  // Written back to the same field that FocusedCheckListRow reads, so a later command starts from
  // the row the logic has just focused.
  void FocusCheckListRow(const QString& Name) override { CheckListRow = Name; }
  int DocumentStage() const override { return Stage; }
  void ExpandInterventionGroups(const QString& Page) override { Expanded << Page; }

  // A grid View over Table: its model and selection.
  DatasetTableModel& AddGrid(const QString& View, TDataSet& Table) {
    // The view owns both objects. The selection model only points at the table model, so it has to
    // go first.
    auto model = std::make_unique<DatasetTableModel>(&Table);
    selections[View] = std::make_unique<QItemSelectionModel>(model.get());
    // Only the pointer moves into the vector; the model stays where it is, so the selection model
    // and the returned reference remain valid when more grids are added.
    models.push_back(std::move(model));
    return *models.back();
  }
  // Selects the grid rows of the records whose IDUNICO is in Ids.
  void Select(const QString& View, TDataSet& Table, const QSet<int>& Ids) {
    // Throws if the grid was not added first, which ends the test at once.
    QItemSelectionModel& selection = *selections.at(View);
    auto& model = *static_cast<DatasetTableModel*>(selection.model());
    // Records may have been appended since AddGrid, so the model is reloaded before its rows are
    // matched with records.
    model.Reload();
    selection.clearSelection();
    for (int row = 0; row < model.rowCount(); ++row) {
      // Moves the table's cursor through every row and leaves it on the last one. A test that
      // needs another current record has to locate it after Select.
      Table.GotoBookmark(model.BookmarkAt(row));
      if (Ids.contains(Table.FieldByName("IDUNICO")->AsInteger()))
        selection.select(model.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  QString Page, Focus, CheckListRow;
  bool TextEditor = false;
  QList<int> TextCodes;
  int Stage = 1;
  // Not owned; null except in the check-list tests, which point it at the fixture's grid.
  PropertyGridModel* Grid = nullptr;
  QHash<QString, QList<AttachmentRow>> Shown;
  QHash<QString, int> Rows;
  QStringList Expanded;
  // Declared before the selections on purpose: members are destroyed in reverse order, so the
  // selection models go before the models they point at.
  std::vector<std::unique_ptr<DatasetTableModel>> models;
  std::map<QString, std::unique_ptr<QItemSelectionModel>> selections;
};

// The check-list item dialog with one scripted answer.
class ScriptedItems : public IItemDialogs {
 public:
  // This question and the next are declined and not recorded; the tests here work through the
  // rename and typed-item questions.
  bool AskNewCategory(QString&) override { return false; }
  bool AskNewItem(QString&, QString&, QString&, QString&) override { return false; }
  bool AskRenameItem(QString& Label) override {
    // Recorded before the label is overwritten, so Calls shows the text that the command offered.
    Calls << QStringLiteral("Rinomina ") + Label;
    if (Answer) Label = NewLabel;
    return Answer;
  }
  bool AskNewTypedItem(bool OfferSubLevel, QString& Label, QString& Kind, QString& Question1, QString& Question2,
                       bool& SubLevel, QString& Type) override {
    // The flag is written as a number: "Nuova voce 1" if a sub-level was offered, "Nuova voce 0"
    // if not.
    Calls << QStringLiteral("Nuova voce %1").arg(OfferSubLevel);
    // The outputs are filled even when the answer is no, so a cancelled test also shows that the
    // caller goes by the return value and not by the fields.
    Label = NewLabel, Kind = NewKind, Question1 = QStringLiteral("SI"), Question2 = QStringLiteral("NO");
    SubLevel = Sub, Type = NewType;
    return Answer;
  }
  bool Answer = true, Sub = false;
  QString NewLabel, NewKind = QStringLiteral("M"), NewType = QStringLiteral("2");
  QStringList Calls;
};

// One open dossier and the commands over it.
struct OpenDossier {
  OpenDossier(AppContext& Context, IAppServices& Services, const QString& Folder) {
    doc = std::make_unique<PraticaDocument>(window);
    // The folder is set before FormShow and InizializzaDocumento run on the document.
    doc->cArchivioPath = Folder;
    doc->FormShow();
    doc->ImportiChangeRunner = nullptr;
    // The folder's own name is part of the object name, so two dossiers open at once get different
    // names.
    doc->InizializzaDocumento(Context, &object, QStringLiteral("PraticaForm") + QFileInfo(Folder).fileName(),
                              QStringLiteral("Pratica"));
    // Made last, as it works on the initialised document, its tables and the scripted helpers.
    logic = std::make_unique<RecordCommandsLogic>(Context, *doc, Services, view, dialogs, items);
  }
  // Takes things down from the user to the used: the commands, then the selections, then the
  // models over the document's tables, and the document last. A second call does nothing, which
  // matters because one test closes its dossiers itself before TearDown does.
  void Close(AppContext& Context) {
    logic.reset();
    view.selections.clear();
    view.models.clear();
    if (doc) doc->FormDestroy(Context.TempPath);
    doc.reset();
  }
  // The order of the members counts here: the document is built on the window and the commands on
  // everything above them, so destruction in reverse keeps each one's partners alive.
  RecordingPraticaWindow window;
  QObject object;
  ScriptedView view;
  RecordingRecordDialogs dialogs;
  ScriptedItems items;
  std::unique_ptr<PraticaDocument> doc;
  std::unique_ptr<RecordCommandsLogic> logic;
};

// Gives the tests their dossiers, shorthand for filling tables and a separate folder for files to
// attach.
class RecordCommandsTest : public DossierWindowTest {
 protected:
  // The reference stays valid when another dossier is opened, because the vector holds pointers
  // and not the dossiers themselves.
  OpenDossier& Open(const QString& Folder) {
    dossiers.push_back(std::make_unique<OpenDossier>(Context, Services, Folder));
    return *dossiers.back();
  }
  // The dossiers are closed while Context is still in place; the base class cleans up only after
  // that.
  void TearDown() override {
    for (auto& d : dossiers) d->Close(Context);
    dossiers.clear();
    DossierWindowTest::TearDown();
  }
  // The dossier's DATI.TIPOLOGIA and N units described "Alloggio k".
  static void Units(PraticaDocument& Doc, int Tipologia, int Count) {
    // The building type is set first and applies to the append and duplicate commands, not to the
    // records added directly below.
    Doc.CorvaneTableDATI->Edit();
    Doc.CorvaneTableDATI->FieldByName("TIPOLOGIA")->SetAsInteger(Tipologia);
    Doc.CorvaneTableDATI->Post();
    for (int k = 1; k <= Count; ++k) {
      Doc.CorvaneTableUNITA->Append();
      Doc.CorvaneTableUNITA->FieldByName("DESCRIZIONE")->SetAsString("Alloggio " + std::to_string(k));
      Doc.CorvaneTableUNITA->Post();
      // ORDINE takes the value of IDUNICO, so units sort in the order they were added until a
      // command changes it.
      AssignOrderFromId(*Doc.CorvaneTableUNITA, "IDUNICO", "ORDINE");
    }
  }
  // In a new dossier the names get the ids 1, 2, 3 and so on in list order. Tests rely on this
  // when they select {1, 3} or build names such as "$SOG$00001-a.PDF". The last name is left as
  // the current record.
  static void Subjects(PraticaDocument& Doc, const QStringList& Names) {
    for (const QString& name : Names) {
      Doc.CorvaneTableSOGGETTI->Append();
      Doc.CorvaneTableSOGGETTI->FieldByName("COGNOME-RAGSOC")->SetAsString(name.toStdString());
      Doc.CorvaneTableSOGGETTI->Post();
    }
  }
  // (DESCRIZIONE, ORDINE) of every unit in order.
  static std::vector<std::pair<std::string, int>> UnitOrder(TDataSet& Units) {
    // Walks the table to its end, so the caller's current record is lost; tests call it before
    // they locate a unit or go back to one afterwards.
    std::vector<std::pair<std::string, int>> rows;
    for (Units.First(); !Units.Eof(); Units.Next())
      rows.emplace_back(Units.FieldByName("DESCRIZIONE")->AsString(), Units.FieldByName("ORDINE")->AsInteger());
    return rows;
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The file is
  // closed, and its byte written, when the local object goes out of scope.
  static QString Touch(const QString& Folder, const QString& Name) {
    QFile file(Folder + u'/' + Name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    return file.fileName();
  }
  static QStringList Files(const QString& Folder, const QString& Mask) {
    return QDir(Folder).entryList({Mask}, QDir::Files, QDir::Name);
  }
  // Takes only the names on show; the path in each row is checked separately where it matters.
  static QStringList Shown(const QList<AttachmentRow>& Rows) {
    QStringList names;
    for (const AttachmentRow& row : Rows) names << row.Shown;
    return names;
  }
  // Saves a real image, a blue rectangle on white, in the format given by the extension, because
  // attaching a picture has to decode it to make a PDF.
  QString Picture(const QString& Name) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 20; y < 60; ++y)
      for (int x = 30; x < 90; ++x) image.setPixel(x, y, qRgb(40, 90, 200));
    const QString path = sources.path() + u'/' + Name;
    EXPECT_TRUE(image.save(path));
    return path;
  }

  // Lies outside the dossier folders, so a file that turns up in a dossier must have been put
  // there by the command.
  QTemporaryDir sources;
  std::vector<std::unique_ptr<OpenDossier>> dossiers;
};

// ---- units

struct UnitAppendCase {
  const char* Name;
  // In the cases below, types 2 and 3 hold a single unit, type 4 asks before going past four, and
  // type 1 goes from 7 to 8 without a question.
  int Tipologia;
  int Units;
  bool Duplicate;
  bool Asked;           // the four-units question comes first
  // Used only when Asked is set; otherwise nothing is queued and no message may appear.
  ModalResult Answer;
  int UnitsAfter;
  // An empty string still stands for an added unit, one with no description; only nullptr says
  // that none was added.
  const char* Description;  // of the new unit; nullptr: none added
};

// Combines the dossier fixture with a table of cases, so each case starts from a new dossier.
class UnitAppend : public RecordCommandsTest, public ::testing::WithParamInterface<UnitAppendCase> {};

TEST_P(UnitAppend, FollowsTheBuildingType) {
  const UnitAppendCase& c = GetParam();
  OpenDossier& d = Open(NewDossier());
  Units(*d.doc, c.Tipologia, c.Units);
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  d.view.AddGrid(QString::fromLatin1(kUnitsGrid), *d.doc->CorvaneTableUNITA);
  // An answer is queued only where a question is due, so an unexpected question shows up as a
  // message in the checks below.
  if (c.Asked) Services.QueueAnswer(c.Answer);
  if (c.Duplicate)
    d.logic->Duplicate();
  else
    d.logic->Append(false);
  auto& units = *d.doc->CorvaneTableUNITA;
  EXPECT_EQ(units.RecordCount(), c.UnitsAfter);
  if (c.Asked) {
    ASSERT_EQ(Services.Dialogs().size(), 1u);
    EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kMaxUnitsQuestion));
    // The default button is "No", so confirming without reading does not add a fifth unit.
    EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  } else {
    EXPECT_EQ(Messages(), QStringList());
  }
  // When the command was refused there is no new record, and the checks that follow would look at
  // an old one.
  if (c.Description == nullptr) return;
  // The new unit is the current one and the last in order.
  EXPECT_EQ(units.FieldByName("DESCRIZIONE")->AsString(), c.Description);
  // Holds because the new unit goes to the end; an insert would take the order of another unit
  // instead.
  EXPECT_EQ(units.FieldByName("ORDINE")->AsInteger(), units.FieldByName("IDUNICO")->AsInteger());
  // Checked for appended units only, as a duplicate takes its values from its source.
  if (!c.Duplicate) EXPECT_TRUE(units.FieldByName("RISCALDATA")->AsBoolean());
  units.Last();
  EXPECT_EQ(units.FieldByName("DESCRIZIONE")->AsString(), c.Description);
}

// The number in a new description counts the units including the new one: 7 units give "n. 8".
// With type 4, three units grow to four unasked, while four lead to the question, and "Yes" makes
// five. A duplicate copies the current unit, the last one added, hence "Alloggio 4". Each Name
// becomes part of a test name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnitAppend,
    ::testing::Values(
        UnitAppendCase{"Condominium", 1, 7, false, false, ModalResult::None, 8, "Unità immobiliare n. 8"},
        UnitAppendCase{"SingleFamilyWithItsUnit", 2, 1, false, false, ModalResult::None, 1, nullptr},
        UnitAppendCase{"AssimilatedWithItsUnit", 3, 1, false, false, ModalResult::None, 1, nullptr},
        UnitAppendCase{"SingleFamilyFirstUnit", 2, 0, false, false, ModalResult::None, 1, ""},
        UnitAppendCase{"FourUnitsNo", 4, 4, false, true, ModalResult::No, 4, nullptr},
        UnitAppendCase{"FourUnitsYes", 4, 4, false, true, ModalResult::Yes, 5, "Unità immobiliare n. 5"},
        UnitAppendCase{"ThreeUnitsNoQuestion", 4, 3, false, false, ModalResult::None, 4, "Unità immobiliare n. 4"},
        UnitAppendCase{"DuplicateFourUnitsNo", 4, 4, true, true, ModalResult::No, 4, nullptr},
        UnitAppendCase{"DuplicateFourUnitsYes", 4, 4, true, true, ModalResult::Yes, 5, "Alloggio 4"},
        UnitAppendCase{"DuplicateSingleFamily", 2, 1, true, false, ModalResult::None, 1, nullptr},
        UnitAppendCase{"DuplicateCondominium", 1, 2, true, false, ModalResult::None, 3, "Alloggio 2"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RecordCommandsTest, InsertTakesTheFocusedUnitsOrderAndShiftsTheRest) {
  OpenDossier& d = Open(NewDossier());
  Units(*d.doc, 1, 5);
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  auto& units = *d.doc->CorvaneTableUNITA;
  // Taken before the Locate below, because UnitOrder leaves the cursor at the end of the table.
  const auto before = UnitOrder(units);
  ASSERT_TRUE(units.Locate("DESCRIZIONE", corvane::TVariant(std::string("Alloggio 3")), {}));
  const int third = units.FieldByName("ORDINE")->AsInteger();
  d.logic->Append(true);
  // The number is the count of units, not the place: the sixth unit sits third but is called "n.
  // 6".
  EXPECT_EQ(units.FieldByName("DESCRIZIONE")->AsString(), "Unità immobiliare n. 6");
  EXPECT_EQ(units.FieldByName("ORDINE")->AsInteger(), third);
  const auto after = UnitOrder(units);
  ASSERT_EQ(after.size(), 6u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[1], before[1]);
  EXPECT_EQ(after[2], std::make_pair(std::string("Unità immobiliare n. 6"), third));
  // The units from the third on move one place and one order number down. With orders 1 to 5,
  // "Alloggio 3" goes from index 2 and order 3 to index 3 and order 4, and "Alloggio 5" ends with
  // order 6.
  for (size_t k = 2; k < 5; ++k) EXPECT_EQ(after[k + 1], std::make_pair(before[k].first, before[k].second + 1));
}

TEST_F(RecordCommandsTest, MovingAUnitSwapsItsOrderWithTheNeighbour) {
  OpenDossier& d = Open(NewDossier());
  Units(*d.doc, 1, 3);
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  auto& units = *d.doc->CorvaneTableUNITA;
  ASSERT_TRUE(units.Locate("DESCRIZIONE", corvane::TVariant(std::string("Alloggio 2")), {}));
  // True means up: "Alloggio 2" trades its order with "Alloggio 1", and the third unit keeps its
  // own.
  d.logic->Move(true);
  const auto order = UnitOrder(units);
  EXPECT_EQ(order[0].first, "Alloggio 2");
  EXPECT_EQ(order[1].first, "Alloggio 1");
  EXPECT_EQ(order[2].first, "Alloggio 3");
  // The first cannot go further up.
  units.First();
  // The first unit has no neighbour above to swap with, so the whole list has to stay as it was.
  d.logic->Move(true);
  EXPECT_EQ(UnitOrder(units), order);
}

TEST_F(RecordCommandsTest, DeletingAUnitAsksFirst) {
  OpenDossier& d = Open(NewDossier());
  Units(*d.doc, 1, 2);
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  Services.QueueAnswer(ModalResult::No);
  d.logic->Delete();
  EXPECT_EQ(d.doc->CorvaneTableUNITA->RecordCount(), 2);
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  EXPECT_EQ(d.doc->CorvaneTableUNITA->RecordCount(), 1);
  // Two equal messages: the question is asked each time, also for the deletion that was refused.
  EXPECT_EQ(Messages(), QStringList(2, QStringLiteral("Eliminare l'unità immobiliare selezionata?")));
}

TEST_F(RecordCommandsTest, UnitSearchRunsOnTheUnitsPageWithAUnit) {
  OpenDossier& d = Open(NewDossier());
  // The dialog would report a hit, so the empty call lists below show that the search was not even
  // opened.
  d.dialogs.Found = true;
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  d.logic->FindUnit();
  EXPECT_EQ(d.dialogs.Calls, QStringList());
  // Now there are units, but the page is still the wrong one: page and unit are both required.
  Units(*d.doc, 1, 2);
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  d.logic->FindUnit();
  EXPECT_EQ(d.dialogs.Calls, QStringList());
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  d.logic->FindUnit();
  EXPECT_EQ(d.dialogs.Calls, QStringList{QStringLiteral("FindUnit")});
}

TEST_F(RecordCommandsTest, OrganisationChartMembersAreAppendedDetailedAndDeleted) {
  OpenDossier& d = Open(NewDossier());
  auto& members = *d.doc->CorvaneTableORGANIGRAMMA;
  d.view.Page = QStringLiteral("cxTabSheetORGANIGRAMMA");
  d.view.AddGrid(QString::fromLatin1(kMembersGrid), members);
  // A new dossier may already hold members, so the counts are compared with this one.
  const int before = members.RecordCount();
  d.logic->Append(false);
  ASSERT_EQ(members.RecordCount(), before + 1);
  // The command has posted the record, so no edit is left open for the next command to trip over.
  EXPECT_EQ(members.State(), corvane::dsBrowse);
  // The new member is the current record after the command, so its id can be read without
  // searching.
  const int id = members.FieldByName("IDUNICO")->AsInteger();
  EXPECT_EQ(members.FieldByName("ORDINE")->AsInteger(), id);
  // The advanced editor, except for the drafting professional.
  d.logic->ViewDetail();
  EXPECT_EQ(d.dialogs.Calls, QStringList{QStringLiteral("EditMember")});
  members.Edit();
  members.FieldByName("TECNICOREDATTORE")->SetAsBoolean(true);
  members.Post();
  // ViewDetail works on the current record, so the member is located again after the post.
  ASSERT_TRUE(LocateInteger(members, "IDUNICO", id));
  d.dialogs.Calls.clear();
  d.logic->ViewDetail();
  EXPECT_EQ(d.dialogs.Calls, QStringList());
  // Deletion here goes by the selected rows, so exactly the new member is selected.
  d.view.Select(QString::fromLatin1(kMembersGrid), members, {id});
  Services.QueueAnswer(ModalResult::No);
  d.logic->Delete();
  EXPECT_EQ(members.RecordCount(), before + 1);
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  EXPECT_EQ(members.RecordCount(), before);
  // The count alone would not tell which member went; the id does.
  EXPECT_FALSE(LocateInteger(members, "IDUNICO", id));
  EXPECT_EQ(Messages(), QStringList(2, QStringLiteral("Eliminare il soggetto selezionato?")));
}

// ---- subjects and accounting documents

TEST_F(RecordCommandsTest, NewSubjectIsANaturalPersonAndTheOnlySelectedRow) {
  OpenDossier& d = Open(NewDossier());
  Subjects(*d.doc, {QStringLiteral("Bianchi"), QStringLiteral("Rossi")});
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  auto& subjects = *d.doc->CorvaneTableSOGGETTI;
  d.view.AddGrid(QString::fromLatin1(kSubjectsGrid), subjects);
  // Two rows are selected beforehand so that the test can see the old selection being dropped.
  d.view.Select(QString::fromLatin1(kSubjectsGrid), subjects, {1, 2});
  d.logic->Append(false);
  EXPECT_EQ(subjects.State(), corvane::dsBrowse);
  EXPECT_EQ(subjects.RecordCount(), 3);
  EXPECT_EQ(subjects.FieldByName("NATURA")->AsString(), "PERSONA FISICA");
  EXPECT_EQ(subjects.FieldByName("COGNOME-RAGSOC")->AsString(), "Nuovo soggetto");
  EXPECT_TRUE(subjects.FieldByName("CALCCODICE")->AsBoolean());
  EXPECT_EQ(subjects.FieldByName("NAZIONEDIRES")->AsString(), "italiana");
  QItemSelectionModel& selection = *d.view.GridSelection(QString::fromLatin1(kSubjectsGrid));
  auto& model = *static_cast<DatasetTableModel*>(selection.model());
  // One row is left, and it is the grid's current row, the new subject. Otherwise a following
  // delete would also hit the two subjects selected earlier.
  ASSERT_EQ(SelectedRows(selection).size(), 1);
  EXPECT_EQ(SelectedRows(selection).front(), model.CurrentRow());
}

TEST_F(RecordCommandsTest, NewAccountingDocumentTakesTheStageOnShowAndTheClock) {
  OpenDossier& d = Open(NewDossier());
  d.view.Page = QStringLiteral("cxTabSheetDOCCONTABILE");
  d.view.Stage = 2;
  // The clock has a time of day on purpose: DATA must equal the bare day, so 10:30 has to be
  // dropped.
  Services.SetNow(QDateTime(QDate(2021, 3, 4), QTime(10, 30)));
  d.logic->Append(false);
  auto& documents = *d.doc->CorvaneTableDOCCONTABILE;
  ASSERT_EQ(documents.RecordCount(), 1);
  EXPECT_EQ(documents.State(), corvane::dsBrowse);
  EXPECT_EQ(documents.FieldByName("IDSAL")->AsInteger(), 2);
  EXPECT_EQ(documents.FieldByName("TIPO")->AsInteger(), 1);
  corvane::TDateTime day = 0;
  ASSERT_TRUE(ItalianFormat::TryEncodeDate(2021, 3, 4, day));
  // DATA holds the day.
  EXPECT_EQ(documents.FieldByName("DATA")->AsDateTime(), day);
}

TEST_F(RecordCommandsTest, APictureAttachedToADocumentBecomesAPdfThatNeverReplacesAnother) {
  const QString folder = NewDossier();
  OpenDossier& d = Open(folder);
  d.view.Page = QStringLiteral("cxTabSheetDOCCONTABILE");
  // Seven documents give the last one id 7, which shows in the file name as "00007".
  for (int k = 0; k < 7; ++k) d.logic->Append(false);
  auto& documents = *d.doc->CorvaneTableDOCCONTABILE;
  ASSERT_TRUE(LocateInteger(documents, "IDUNICO", 7));
  // The focus on the list turns the same Append from "new document" into "attach a file to the
  // current document".
  d.view.Focus = QString::fromLatin1(kDocumentAttachments);
  Context.DocumentsPath = sources.path();
  const QString picture = Picture(QStringLiteral("pianta.png"));
  Services.QueueFile(picture);
  d.logic->Append(false);
  // Still seven, so the command attached a file and added no document.
  EXPECT_EQ(documents.RecordCount(), 7);
  EXPECT_EQ(Files(folder, QStringLiteral("$DOC$*")), QStringList{QStringLiteral("$DOC$00007-pianta.PDF")});
  // The dialog opened on the documents folder.
  EXPECT_EQ(Services.Calls().back().Name, QStringLiteral("ChooseOpenFile"));
  EXPECT_EQ(Services.Calls().back().Request.Folder, sources.path());
  // The same picture again: since a converted picture does not replace an existing file, the
  // second PDF becomes "pianta (1).PDF".
  Services.QueueFile(picture);
  d.logic->Append(false);
  // "pianta (1).PDF" comes first because a space sorts before a dot.
  EXPECT_EQ(Files(folder, QStringLiteral("$DOC$*")),
            (QStringList{QStringLiteral("$DOC$00007-pianta (1).PDF"), QStringLiteral("$DOC$00007-pianta.PDF")}));
  // Only the PDF reaches the dossier; the picture itself is not left beside it.
  EXPECT_EQ(Files(folder, QStringLiteral("*.png")), QStringList());
  EXPECT_EQ(Shown(d.view.Shown.value(QString::fromLatin1(kDocumentAttachments))),
            (QStringList{QStringLiteral("pianta (1).PDF"), QStringLiteral("pianta.PDF")}));
  // A cancelled dialog adds nothing.
  d.logic->Append(false);
  // No file was queued for the last call, which the services report as a cancelled choice.
  EXPECT_EQ(Files(folder, QStringLiteral("$DOC$*")).size(), 2);
  // Copies the PDF out for viewing, only when the environment variable names a folder; the test's
  // result does not depend on it.
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    QFile::copy(folder + QStringLiteral("/$DOC$00007-pianta.PDF"), grabs + QStringLiteral("/pianta.pdf"));
}

TEST_F(RecordCommandsTest, SubjectListsItsOwnFilesAndMovesTheStampPosition) {
  const QString folder = NewDossier();
  // Two files belong to subject 4. The other two are near misses: id 40 shares digits with 4, and
  // "$ECB$" is another tag with the same id. Neither may appear in the list.
  for (const char* name : {"$SOG$00004-[AS]-delega.PDF", "$SOG$00004-ci.PDF", "$SOG$00040-x.PDF", "$ECB$00004-y.PDF"})
    Touch(folder, QString::fromUtf8(name));
  OpenDossier& d = Open(folder);
  // Four names are needed to get a subject with id 4.
  Subjects(*d.doc, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
  auto& subjects = *d.doc->CorvaneTableSOGGETTI;
  ASSERT_TRUE(LocateInteger(subjects, "IDUNICO", 4));
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  const QString list = QString::fromLatin1(kSubjectAttachments);
  d.logic->ReloadPageList();
  // Sorted by the full file name, not by the shown one: "[AS]-delega.PDF" comes before "ci.PDF"
  // because a bracket sorts before small letters.
  EXPECT_EQ(Shown(d.view.Shown.value(list)), (QStringList{QStringLiteral("delega.PDF"), QStringLiteral("ci.PDF")}));
  d.view.Rows[list] = 0;
  EXPECT_EQ(d.logic->FocusedStampPosition(), StampPosition::TopLeft);
  d.view.Rows[list] = 1;
  // A file without a position part counts as bottom right.
  EXPECT_EQ(d.logic->FocusedStampPosition(), StampPosition::BottomRight);
  d.view.Rows[list] = 0;
  d.logic->SetStampPosition(StampPositionOfSender(QStringLiteral("MenuItemALLINEAMENTOALLEGATOBD")));
  // Only the focused file is renamed: its "[AS]" gives way to "[BD]", and the part is not added a
  // second time.
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$00004-*")),
            (QStringList{QStringLiteral("$SOG$00004-[BD]-delega.PDF"), QStringLiteral("$SOG$00004-ci.PDF")}));
  // Reloaded: the list shows the moved file under its name.
  EXPECT_EQ(d.view.Shown.value(list).size(), 2);
  EXPECT_TRUE(d.view.Shown.value(list).front().Path.endsWith(QStringLiteral("$SOG$00004-[BD]-delega.PDF")));
  // Another page: no position.
  d.view.Page = QStringLiteral("cxTabSheetDATI");
  // None means that there is no attachment to speak of, unlike the bottom right given for a file
  // with no position part.
  EXPECT_EQ(d.logic->FocusedStampPosition(), StampPosition::None);
}

TEST_F(RecordCommandsTest, TheDialogPathReplacesTheSameOwnersSameNamedPdf) {
  const QString folder = NewDossier();
  OpenDossier& d = Open(folder);
  Subjects(*d.doc, {QStringLiteral("Alfa"), QStringLiteral("Beta")});
  auto& subjects = *d.doc->CorvaneTableSOGGETTI;
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  d.view.Focus = QString::fromLatin1(kSubjectAttachments);
  // Writes the same source file anew with other content, makes the given subject current and
  // attaches it. Locating the owner each time is needed because the file goes to the current
  // subject.
  const auto attach = [&](int Owner, const QByteArray& Content) {
    QFile source(sources.path() + QStringLiteral("/delega.pdf"));
    EXPECT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(Content);
    source.close();
    ASSERT_TRUE(LocateInteger(subjects, "IDUNICO", Owner));
    Services.QueueFile(source.fileName());
    d.logic->Append(false);
  };
  // Gives an empty array if the file cannot be opened, which then fails the comparison with the
  // expected text.
  const auto content = [&](const char* Name) {
    QFile file(folder + u'/' + QString::fromLatin1(Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  attach(1, "prima");
  attach(2, "altra");
  // The third call repeats the first owner and name: the PDF of subject 1 is replaced without a
  // question or a numbered copy, and that of subject 2 stays because its prefix differs.
  attach(1, "seconda");
  // A file that is already a PDF keeps its extension as written, ".pdf", while converted pictures
  // end in ".PDF".
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")),
            (QStringList{QStringLiteral("$SOG$00001-delega.pdf"), QStringLiteral("$SOG$00002-delega.pdf")}));
  EXPECT_EQ(content("$SOG$00001-delega.pdf"), QByteArray("seconda"));
  EXPECT_EQ(content("$SOG$00002-delega.pdf"), QByteArray("altra"));
  EXPECT_EQ(subjects.RecordCount(), 2);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(RecordCommandsTest, RenamingAnAttachmentKeepsOwnerPositionAndExtension) {
  const QString folder = NewDossier();
  Touch(folder, QStringLiteral("$SOG$00001-[AD]-contratto.PDF"));
  Touch(folder, QStringLiteral("$SOG$00001-[AD]-altro.PDF"));
  OpenDossier& d = Open(folder);
  Subjects(*d.doc, {QStringLiteral("A")});
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  d.logic->ReloadPageList();
  const QString list = QString::fromLatin1(kSubjectAttachments);
  ASSERT_EQ(Shown(d.view.Shown.value(list)), (QStringList{QStringLiteral("altro.PDF"), QStringLiteral("contratto.PDF")}));
  // Row 1 is "contratto.PDF", since "altro.PDF" sorts before it.
  d.view.Rows[list] = 1;
  d.dialogs.InputAnswer = true;
  d.dialogs.InputValue = QStringLiteral("preliminare");
  d.logic->Rename();
  // The user is offered only the bare name; the prefix, position and extension are kept by the
  // command and put back afterwards.
  EXPECT_EQ(d.dialogs.Calls.last(), QStringLiteral("Rinomina Nome dell'allegato: contratto"));
  const QStringList renamed{QStringLiteral("$SOG$00001-[AD]-altro.PDF"),
                            QStringLiteral("$SOG$00001-[AD]-preliminare.PDF")};
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")), renamed);
  EXPECT_EQ(Shown(d.view.Shown.value(list)), (QStringList{QStringLiteral("altro.PDF"), QStringLiteral("preliminare.PDF")}));
  // A name that exists, or one with a path or none, is refused and nothing moves.
  for (const char* refused : {"altro", "../fuori", ""}) {
    // Empties the record of calls so that Messages() holds just the refusal of this round.
    Services.ClearCalls();
    d.view.Rows[list] = 1;
    // "altro" would collide with the other file of the same owner and position, "../fuori" would
    // leave the folder, and the empty name leaves nothing to call the file.
    d.dialogs.InputValue = QString::fromUtf8(refused);
    d.logic->Rename();
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Nome dell'allegato non valido")}) << refused;
    EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")), renamed) << refused;
  }
  // Cancelled: nothing is asked of the folder.
  Services.ClearCalls();
  d.dialogs.InputAnswer = false;
  d.logic->Rename();
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")), renamed);
}

TEST_F(RecordCommandsTest, DeletingSelectedSubjectsDeletesEveryOnesAttachments) {
  const QString folder = NewDossier();
  for (const char* name : {"$SOG$00001-a.PDF", "$SOG$00001-b.PDF", "$SOG$00003-c.PDF", "$SOG$00003-d.PDF",
                           "$SOG$00002-keep.PDF"})
    Touch(folder, QString::fromUtf8(name));
  OpenDossier& d = Open(folder);
  Subjects(*d.doc, {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
  auto& subjects = *d.doc->CorvaneTableSOGGETTI;
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  d.view.AddGrid(QString::fromLatin1(kSubjectsGrid), subjects);
  // Ids 1 and 3, each with two files; subject 2 lies between them and must keep its own.
  d.view.Select(QString::fromLatin1(kSubjectsGrid), subjects, {1, 3});
  Services.QueueAnswer(ModalResult::No);
  d.logic->Delete();
  EXPECT_EQ(subjects.RecordCount(), 3);
  // After "No" neither a record nor a file may be gone.
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")).size(), 5);
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  // Several selected rows bring the plural question; a single one is asked about in the singular.
  EXPECT_EQ(Messages(), QStringList(2, QStringLiteral("Eliminare i soggetti selezionati?")));
  ASSERT_EQ(subjects.RecordCount(), 1);
  subjects.First();
  EXPECT_EQ(subjects.FieldByName("COGNOME-RAGSOC")->AsString(), "Beta");
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")), QStringList{QStringLiteral("$SOG$00002-keep.PDF")});
}

TEST_F(RecordCommandsTest, DeletingFromAFocusedListDeletesOnlyTheFile) {
  const QString folder = NewDossier();
  Touch(folder, QStringLiteral("$SOG$00001-a.PDF"));
  Touch(folder, QStringLiteral("$SOG$00001-b.PDF"));
  OpenDossier& d = Open(folder);
  Subjects(*d.doc, {QStringLiteral("Alfa")});
  d.view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  d.view.Focus = QString::fromLatin1(kSubjectAttachments);
  // Fills the list first, so that the row number below refers to a real file.
  d.logic->ReloadPageList();
  // Row 1 is "b.PDF"; choosing the second row shows that the focused one is deleted and not simply
  // the first.
  d.view.Rows[d.view.Focus] = 1;
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  // The question names the attachment, so the user can tell it from the deletion of the whole
  // subject.
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Eliminare l'allegato selezionato?")});
  EXPECT_EQ(Files(folder, QStringLiteral("$SOG$*")), QStringList{QStringLiteral("$SOG$00001-a.PDF")});
  EXPECT_EQ(d.doc->CorvaneTableSOGGETTI->RecordCount(), 1);
  EXPECT_EQ(Shown(d.view.Shown.value(d.view.Focus)), QStringList{QStringLiteral("a.PDF")});
}

TEST_F(RecordCommandsTest, DocumentRegisterAddsUnderTheOwnNameAndDeletesAfterTheQuestion) {
  const QString folder = NewDossier();
  OpenDossier& d = Open(folder);
  d.view.Page = QStringLiteral("cxTabSheetALLEGATI");
  d.view.Focus = QString::fromLatin1(kDocumentRegister);
  QFile source(sources.path() + QStringLiteral("/Relazione.docx"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.write("relazione");
  source.close();
  Services.QueueFile(source.fileName());
  d.logic->Append(false);
  // The register takes any kind of file under its own name, without an owner's prefix. The
  // dossier's tables, such as DATI.dat, lie in the same folder but are not listed.
  EXPECT_EQ(Shown(d.view.Shown.value(d.view.Focus)), QStringList{QStringLiteral("Relazione.docx")});
  // A dossier table's name is refused.
  QFile table(sources.path() + QStringLiteral("/DATI.DAT"));
  ASSERT_TRUE(table.open(QIODevice::WriteOnly));
  table.close();
  // The table's bytes are read before the attempt, to prove afterwards that the refused file has
  // not overwritten them.
  const QByteArray dati = [&] {
    QFile f(folder + QStringLiteral("/DATI.dat"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  // The name differs from the dossier's DATI.dat only in the case of its extension, and it still
  // counts as reserved.
  Services.QueueFile(table.fileName());
  d.logic->Append(false);
  EXPECT_EQ(Messages().last(),
            QStringLiteral("Impossibile aggiungere il file \"DATI.DAT\": il nome è riservato ai dati della pratica"));
  QFile kept(folder + QStringLiteral("/DATI.dat"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), dati);
  Services.QueueAnswer(ModalResult::Yes);
  // No row was set by the test, so the scripted view reports the first one, "Relazione.docx".
  d.logic->Delete();
  EXPECT_EQ(Messages().last(), QStringLiteral("Eliminare il file selezionato?"));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Relazione.docx")));
  EXPECT_EQ(d.view.Shown.value(d.view.Focus), QList<AttachmentRow>());
}

// ---- the subjects' clipboard

TEST_F(RecordCommandsTest, SubjectsCopiedInOneDossierArePastedIntoAnother) {
  // An in-memory table that both dossiers reach through Context; this is how subjects travel from
  // one to the other.
  corvane::TCorvaneTable clipboard(nullptr);
  clipboard.SetDatabaseName("Memory");
  clipboard.SetTableName("SOGGETTICOPIA");
  Context.CorvaneTableSOGGETTICOPIA = &clipboard;
  OpenDossier& a = Open(NewDossier(1));
  OpenDossier& b = Open(NewDossier(2));
  Subjects(*a.doc, {QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")});
  for (OpenDossier* d : {&a, &b}) {
    d->view.Page = QStringLiteral("cxTabSheetSOGGETTI");
    d->view.AddGrid(QString::fromLatin1(kSubjectsGrid), *d->doc->CorvaneTableSOGGETTI);
  }
  auto& source = *a.doc->CorvaneTableSOGGETTI;
  // "Beta" is left out, so the paste shows that only the selected rows are copied.
  a.view.Select(QString::fromLatin1(kSubjectsGrid), source, {1, 3});
  // The codes are 1 for cut, 2 for copy and 3 for paste.
  a.logic->Clipboard(2);
  b.logic->Clipboard(3);
  // Walks the table to its end, so its current record changes.
  const auto names = [](TDataSet& Table) {
    QStringList list;
    for (Table.First(); !Table.Eof(); Table.Next())
      list << QString::fromStdString(Table.FieldByName("COGNOME-RAGSOC")->AsString());
    return list;
  };
  EXPECT_EQ(names(*b.doc->CorvaneTableSOGGETTI), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Gamma")}));
  // A second copy replaces what the clipboard held.
  a.view.Select(QString::fromLatin1(kSubjectsGrid), source, {2});
  a.logic->Clipboard(2);
  // Only "Beta" is left: a copy first empties the clipboard, or the next paste would bring "Alfa"
  // and "Gamma" again.
  EXPECT_EQ(names(clipboard), QStringList{QStringLiteral("Beta")});
  // "Beta" is pasted last but appears between the other two, so the table is read in order of
  // name.
  b.logic->Clipboard(3);
  EXPECT_EQ(names(*b.doc->CorvaneTableSOGGETTI),
            (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));
  // Cut does nothing here; a focused text editor takes the command.
  b.logic->Clipboard(1);
  EXPECT_EQ(b.doc->CorvaneTableSOGGETTI->RecordCount(), 3);
  // Now the view claims the command: code 3 is passed to the editor, and the subjects stay at
  // three although the clipboard still holds one.
  b.view.TextEditor = true;
  b.logic->Clipboard(3);
  EXPECT_EQ(b.view.TextCodes, QList<int>{3});
  EXPECT_EQ(b.doc->CorvaneTableSOGGETTI->RecordCount(), 3);
  // The dossiers are closed while the clipboard table, a local of this test, still exists.
  // TearDown closes them again, which does nothing.
  for (auto& d : dossiers) d->Close(Context);
  clipboard.Close();
}

// ---- the professionals register

TEST_F(RecordCommandsTest, IntoTheRegisterAsksWhenTheFiscalCodeIsThere) {
  OpenDossier& d = Open(NewDossier());
  auto& professional = *d.doc->CorvaneTablePROFESSIONISTA;
  professional.Edit();
  professional.FieldByName("CODFIS")->SetAsString("RSSMRA80A01H501U");
  professional.Post();
  // Opens the register through a table of its own at each call, so it counts what is stored and
  // does not disturb the cursor of the code under test.
  const auto count = [&] {
    corvane::TCorvaneTable record(nullptr);
    record.SetDatabaseName(System());
    record.SetTableName("PROFESSIONISTI");
    record.Open();
    int n = 0;
    for (record.First(); !record.Eof(); record.Next())
      n += record.FieldByName("CODFIS")->AsString() == "RSSMRA80A01H501U" ? 1 : 0;
    return n;
  };
  const QString copied = QString::fromUtf8(kProfessionalCopied) + u'.';
  d.logic->IntoRegister();
  // The code was not in the register yet, so it is copied without a question and the only message
  // is the confirmation.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(Messages(), QStringList{copied});
  Services.QueueAnswer(ModalResult::No);
  d.logic->IntoRegister();
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(Messages().last(), QString::fromUtf8(kProfessionalPresent));
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->IntoRegister();
  // "Yes" adds a second record with the same code; the existing one is not overwritten.
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(Messages().last(), copied);
}

// ---- interventions

TEST_F(RecordCommandsTest, SuperbonusInterventionsAreRefusedAndAnOtherCopyNeedsItsDetail) {
  OpenDossier& d = Open(NewDossier());
  auto& interventions = *d.doc->CorvaneTableINTERVENTI;
  // The new dossier can have interventions of its own, so the counts are taken relative to this
  // one.
  const int base = interventions.RecordCount();
  for (const char* campo : {"TRAINANTE1", "ALTRO"}) {
    interventions.Append();
    interventions.FieldByName("CAMPO")->SetAsString(campo);
    interventions.FieldByName("DESCRIZIONE")->SetAsString(std::string("Lavori ") + campo);
    interventions.FieldByName("IDUNITA")->SetAsInteger(0);
    interventions.Post();
  }
  d.view.Page = QStringLiteral("cxTabSheetINTERVENTI");
  ASSERT_TRUE(interventions.Locate("CAMPO", corvane::TVariant(std::string("TRAINANTE1")), {}));
  // No answer is queued for this call or the next: the refusal comes as a message, before any
  // question.
  d.logic->Duplicate();
  d.logic->Delete();
  EXPECT_EQ(Messages(), (QStringList{QString::fromUtf8(kNoSuperbonusDuplicate) + u'.',
                                     QString::fromUtf8(kNoSuperbonusDelete) + u'.'}));
  EXPECT_EQ(interventions.RecordCount(), base + 2);
  ASSERT_TRUE(interventions.Locate("CAMPO", corvane::TVariant(std::string("ALTRO")), {}));
  QString described;
  // Called while the dialog is open. It finds the copy by its id, so the copy is already stored in
  // the table at that point, and its description can be read there.
  d.dialogs.OnEditIntervention = [&](int64_t Id, int64_t) {
    ASSERT_TRUE(LocateInteger(interventions, "IDUNICO", Id));
    described = QString::fromStdString(interventions.FieldByName("DESCRIZIONE")->AsString());
  };
  d.dialogs.Confirm = false;
  d.logic->Duplicate();
  EXPECT_EQ(described, QStringLiteral("Copia di Lavori ALTRO"));
  // The dialog was declined, so the stored copy has been taken out again.
  EXPECT_EQ(interventions.RecordCount(), base + 2);
  // The removed copy was the last record touched, so the original is made current again before the
  // second try.
  ASSERT_TRUE(interventions.Locate("CAMPO", corvane::TVariant(std::string("ALTRO")), {}));
  d.dialogs.Confirm = true;
  d.logic->Duplicate();
  EXPECT_EQ(interventions.RecordCount(), base + 3);
  // One entry for two tries: the groups are expanded after the confirmed copy and not after the
  // declined one.
  EXPECT_EQ(d.view.Expanded, QStringList{QStringLiteral("cxTabSheetINTERVENTI")});
  // An "ALTRO" row is deleted after the question.
  ASSERT_TRUE(interventions.Locate("DESCRIZIONE", corvane::TVariant(std::string("Copia di Lavori ALTRO")), {}));
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  EXPECT_EQ(Messages().last(), QStringLiteral("Eliminare l'intervento selezionato?"));
  EXPECT_EQ(interventions.RecordCount(), base + 2);
}

TEST_F(RecordCommandsTest, NewInterventionBelongsToTheFocusedUnitGrid) {
  OpenDossier& d = Open(NewDossier());
  Units(*d.doc, 1, 2);
  d.view.Page = QStringLiteral("cxTabSheetMASSIMALI");
  d.logic->Append(false);
  d.view.Focus = QStringLiteral("cxGridINTERVENTI_MAXUNITADBTableView1");
  // The last unit added is still current, and its id is the one the dialog should receive.
  const int unit = d.doc->CorvaneTableUNITA->FieldByName("IDUNICO")->AsInteger();
  d.logic->Append(false);
  // The second number is the unit: 0 while no unit grid is focused, then the id of the current
  // unit.
  EXPECT_EQ(d.dialogs.Calls, (QStringList{QStringLiteral("EditOtherIntervention 0 0"),
                                          QStringLiteral("EditOtherIntervention 0 %1").arg(unit)}));
}

// ---- the check list

class CheckListCommandsTest : public RecordCommandsTest {
 protected:
  // The dossier's Ecobonus check list: a category (1) with an entry (2), a
  // sub-category (3) holding an entry (4) and a sub-sub-category (5) with
  // an entry (6); a second category (7) with two entries (8, 9).
  OpenDossier& OpenCheckList() {
    OpenDossier& d = Open(NewDossier());
    // Names the list that CaricaCheckList is to load, so it has to be set first.
    d.doc->cCheckListTableName = QStringLiteral("ECOBONUS");
    d.doc->DossierServices().CaricaCheckList(*d.doc);
    auto& table = *d.doc->CorvaneTableCHECKLIST;
    EXPECT_TRUE(table.Active());
    // Removes the rows that came with the list, so that the tests know every row and count from
    // zero.
    while (!table.IsEmpty()) {
      table.First();
      table.Delete();
    }
    const struct {
      // Padre is the number of the parent's row in this table, counted from 1, with 0 for none.
      // Tipo is 1 for a category and 2 for an entry.
      int Padre, Tipo;
      const char* Label;
    } rows[] = {{0, 1, "Documenti"}, {1, 2, "Relazione"}, {1, 1, "Impianti"},  {3, 2, "Caldaia"}, {3, 1, "Solare"},
                {5, 2, "Pannelli"},  {0, 1, "Pagamenti"}, {7, 2, "Bonifico"}, {7, 2, "Fattura"}};
    std::vector<int> made;  // the IDUNICO of each row, by its number - 1
    for (const auto& row : rows) {
      table.Append();
      // Turns a row number into a real id: "Caldaia" has parent 3, so it takes made.at(2), the id
      // of "Impianti". A parent must therefore stand above its children in the table.
      table.FieldByName("PADRE")->SetAsInteger(row.Padre == 0 ? 0 : made.at(size_t(row.Padre - 1)));
      table.FieldByName("TIPO")->SetAsInteger(row.Tipo);
      table.FieldByName("TIPOCAMPO")->SetAsString("M");
      table.FieldByName("ETICHETTA")->SetAsString(row.Label);
      table.Post();
      AssignOrderFromId(table, "IDUNICO", "ORDINE");
      made.push_back(table.FieldByName("IDUNICO")->AsInteger());
    }
    // Done only when all the rows have their order, so the grid's rows are added in the table's
    // order, parents before children.
    for (table.First(); !table.Eof(); table.Next()) AddChecklistGridRow(grid, table);
    ids.clear();
    // Labels serve as keys, so no two rows may share one.
    for (table.First(); !table.Eof(); table.Next())
      ids[QString::fromStdString(table.FieldByName("ETICHETTA")->AsString())] = table.FieldByName("IDUNICO")->AsInteger();
    d.view.Page = QStringLiteral("cxTabSheetCHECKLIST");
    d.view.Grid = &grid;
    return d;
  }
  // Entries and categories have differently built row names. The entry's name is tried first, and
  // if the grid has no such row the id is taken for a category's.
  QString Row(const char* Label) const {
    const int id = ids.value(QString::fromUtf8(Label));
    const QString editor = EditorRowName(kChecklistRows, id);
    return grid.HasRow(editor) ? editor : CategoryRowName(kChecklistRows, id);
  }
  // Walks the whole table in its order and leaves the cursor at the end.
  QStringList Labels(TDataSet& Table) const {
    QStringList labels;
    for (Table.First(); !Table.Eof(); Table.Next())
      labels << QString::fromStdString(Table.FieldByName("ETICHETTA")->AsString());
    return labels;
  }
  PropertyGridModel grid;
  QHash<QString, int> ids;
};

TEST_F(CheckListCommandsTest, DeletingACategoryDeletesEveryDescendantAndItsRow) {
  OpenDossier& d = OpenCheckList();
  auto& table = *d.doc->CorvaneTableCHECKLIST;
  d.view.CheckListRow = Row("Documenti");
  Services.QueueAnswer(ModalResult::No);
  d.logic->Delete();
  EXPECT_EQ(table.RecordCount(), 9);
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  EXPECT_EQ(Messages(), QStringList(2, QStringLiteral("Eliminare la categoria selezionata?")));
  // Six of the nine rows go: "Documenti" and the five below it, down to "Pannelli" at the third
  // sub-level.
  EXPECT_EQ(Labels(table),
            (QStringList{QStringLiteral("Pagamenti"), QStringLiteral("Bonifico"), QStringLiteral("Fattura")}));
  // The grid must lose the same rows as the table; a row left behind would point at a record that
  // is gone.
  EXPECT_EQ(grid.RowNames(), (QStringList{Row("Pagamenti"), Row("Bonifico"), Row("Fattura")}));
  // An entry: "voce".
  d.view.CheckListRow = Row("Fattura");
  Services.QueueAnswer(ModalResult::Yes);
  d.logic->Delete();
  // An entry is asked about as "voce", a category as "categoria".
  EXPECT_EQ(Messages().last(), QStringLiteral("Eliminare la voce selezionata?"));
  EXPECT_EQ(table.RecordCount(), 2);
}

TEST_F(CheckListCommandsTest, MovingSwapsOnlyWithASiblingAndMovesTheGridRow) {
  OpenDossier& d = OpenCheckList();
  auto& table = *d.doc->CorvaneTableCHECKLIST;
  // Reads the order by locating the row, so it also moves the table's cursor. What the command
  // moves is set separately, through CheckListRow.
  const auto order = [&](const char* Label) {
    EXPECT_TRUE(LocateInteger(table, "IDUNICO", ids.value(QString::fromUtf8(Label))));
    return table.FieldByName("ORDINE")->AsInteger();
  };
  // "Fattura" goes above "Bonifico", its sibling.
  const int bonifico = order("Bonifico"), fattura = order("Fattura");
  d.view.CheckListRow = Row("Fattura");
  d.logic->Move(true);
  // The two numbers are exchanged, so no other row has to be renumbered.
  EXPECT_EQ(order("Fattura"), bonifico);
  EXPECT_EQ(order("Bonifico"), fattura);
  // The grid row moves along with the record, without the grid being built anew.
  EXPECT_EQ(grid.ChildNames(Row("Pagamenti")), (QStringList{Row("Fattura"), Row("Bonifico")}));
  // "Pagamenti" follows "Pannelli", of another parent: nothing moves.
  const int pagamenti = order("Pagamenti"), pannelli = order("Pannelli");
  d.view.CheckListRow = Row("Pagamenti");
  d.logic->Move(true);
  // The row just above in the table belongs to another category. Swapping the orders would put
  // "Pagamenti" in the middle of the branch of "Documenti".
  EXPECT_EQ(order("Pagamenti"), pagamenti);
  EXPECT_EQ(order("Pannelli"), pannelli);
}

TEST_F(CheckListCommandsTest, AppendAndInsertAskTheRowAndPlaceIt) {
  OpenDossier& d = OpenCheckList();
  auto& table = *d.doc->CorvaneTableCHECKLIST;
  // A child of a category: the sub-level button is offered and down.
  d.view.CheckListRow = Row("Pagamenti");
  d.items.NewLabel = QStringLiteral("Ricevuta");
  d.items.Sub = true;
  d.logic->Append(false);
  EXPECT_EQ(d.items.Calls.last(), QStringLiteral("Nuova voce 1"));
  // The new row is the table's current record after the command, so its fields can be read
  // directly.
  EXPECT_EQ(table.FieldByName("PADRE")->AsInteger(), ids.value(QStringLiteral("Pagamenti")));
  // The kind "M" gives an entry of type 2 with "M" as its field type; the kind "3" further down
  // gives type 3.
  EXPECT_EQ(table.FieldByName("TIPO")->AsInteger(), 2);
  EXPECT_EQ(table.FieldByName("TIPOCAMPO")->AsString(), "M");
  EXPECT_EQ(table.FieldByName("ORDINE")->AsInteger(), table.FieldByName("IDUNICO")->AsInteger());
  const QString ricevuta = EditorRowName(kChecklistRows, table.FieldByName("IDUNICO")->AsInteger());
  // The focus moves to the new row, which the next command would then act on.
  EXPECT_EQ(d.view.CheckListRow, ricevuta);
  EXPECT_EQ(grid.ChildNames(Row("Pagamenti")).last(), ricevuta);
  // Insert of a check entry before "Bonifico": its order and place.
  d.view.CheckListRow = Row("Bonifico");
  // Bonifico's order is read before the insert, because the insert gives this number to the new
  // row and shifts the others.
  const int bonifico = [&] {
    EXPECT_TRUE(LocateInteger(table, "IDUNICO", ids.value(QStringLiteral("Bonifico"))));
    return table.FieldByName("ORDINE")->AsInteger();
  }();
  d.items.Sub = false;
  d.items.NewLabel = QStringLiteral("Quietanza");
  d.items.NewKind = QStringLiteral("3");
  d.logic->Append(true);
  // The focused row is an entry, so no sub-level is offered and the new row becomes its sibling.
  EXPECT_EQ(d.items.Calls.last(), QStringLiteral("Nuova voce 0"));
  EXPECT_EQ(table.FieldByName("ETICHETTA")->AsString(), "Quietanza");
  EXPECT_EQ(table.FieldByName("TIPO")->AsInteger(), 3);
  EXPECT_EQ(table.FieldByName("DOMANDACHECK1")->AsString(), "SI");
  EXPECT_EQ(table.FieldByName("ORDINE")->AsInteger(), bonifico);
  // In front of "Bonifico", which was the first child, so it is now first itself.
  EXPECT_EQ(grid.ChildNames(Row("Pagamenti")).front(), d.view.CheckListRow);
  // "Pagamenti" and its children are the last in the table, so the rest of the list from there on
  // is exactly this branch.
  QStringList pagamenti = Labels(table).mid(Labels(table).indexOf(QStringLiteral("Pagamenti")));
  EXPECT_EQ(pagamenti, (QStringList{QStringLiteral("Pagamenti"), QStringLiteral("Quietanza"), QStringLiteral("Bonifico"),
                                    QStringLiteral("Fattura"), QStringLiteral("Ricevuta")}));
  // Cancelled: nothing.
  const int rows = table.RecordCount();
  // The dialog still fills in a label and kind, but its answer is no, so no row may be added.
  d.items.Answer = false;
  d.logic->Append(false);
  EXPECT_EQ(table.RecordCount(), rows);
}

TEST_F(CheckListCommandsTest, RenameSetsTheCaptionAndAttachmentsTakeTheListsTag) {
  OpenDossier& d = OpenCheckList();
  d.view.CheckListRow = Row("Caldaia");
  d.items.NewLabel = QStringLiteral("Caldaia a condensazione");
  d.logic->Rename();
  EXPECT_EQ(d.items.Calls.last(), QStringLiteral("Rinomina Caldaia"));
  // The id map keeps the old label as its key, so Row("Caldaia") still finds the renamed row.
  EXPECT_EQ(grid.Caption(Row("Caldaia")), QStringLiteral("Caldaia a condensazione"));
  // An entry's attachment: "$ECB$" and its id.
  d.view.Focus = QString::fromLatin1(kCheckListAttachments);
  QFile source(sources.path() + QStringLiteral("/libretto.pdf"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.close();
  Services.QueueFile(source.fileName());
  d.logic->Append(false);
  // The id is padded with zeros to five digits: id 14 would give "$ECB$00014-libretto.pdf".
  const QString name = QStringLiteral("$ECB$%1-libretto.pdf").arg(ids.value(QStringLiteral("Caldaia")), 5, 10, QChar(u'0'));
  EXPECT_TRUE(QFile::exists(d.doc->cArchivioPath + u'/' + name)) << name.toStdString();
  EXPECT_EQ(Shown(d.view.Shown.value(d.view.Focus)), QStringList{QStringLiteral("libretto.pdf")});
  // A category takes no attachment and asks for no row.
  const QStringList calls = Services.CallNames();
  d.view.CheckListRow = Row("Impianti");
  d.logic->Append(false);
  EXPECT_EQ(Services.CallNames(), calls);
  // The focus is still on the attachment list, so Append does not fall back to adding a check-list
  // row either.
  EXPECT_EQ(d.doc->CorvaneTableCHECKLIST->RecordCount(), 9);
}

// ---- drops

struct FileDropCase {
  const char* Name;
  const char* Page;
  const char* File;      // dropped from the sources folder
  // These rows also set the owner's id: 27 subjects make the last one 27, which gives
  // "$SOG$00027-" in the file name.
  int Subjects;          // appended before; the last one is current
  int Documents;         // accounting documents appended; the last is current
  // Empty when the page does not take the file; the test then expects an unchanged folder.
  const char* Added;     // the working folder's new files, ";"-separated
  const char* Listed;    // the list of the page afterwards, ";"-separated
};

// Each case gets its own dossier, so "new files" can be found by comparing the folder before and
// after.
class FileDrop : public RecordCommandsTest, public ::testing::WithParamInterface<FileDropCase> {};

TEST_P(FileDrop, AddsWhatThePageTakes) {
  const FileDropCase& c = GetParam();
  const QString folder = NewDossier();
  OpenDossier& d = Open(folder);
  QStringList names;
  for (int k = 1; k <= c.Subjects; ++k) names << QStringLiteral("Soggetto %1").arg(k);
  Subjects(*d.doc, names);
  // Append adds by page, so this page is set while the documents are made; the page of the case
  // follows afterwards.
  d.view.Page = QStringLiteral("cxTabSheetDOCCONTABILE");
  for (int k = 0; k < c.Documents; ++k) d.logic->Append(false);
  d.view.Page = QString::fromLatin1(c.Page);
  const QString file = QString::fromUtf8(c.File);
  // A picture must be a real image, since it is converted; for other files one byte will do,
  // because they are copied as they are.
  const QString source = file.endsWith(QStringLiteral(".png")) ? Picture(file) : Touch(sources.path(), file);
  // Listed after the records are added, so table files written up to here do not count as new.
  const QStringList existing = Files(folder, QStringLiteral("*"));
  const QSet<QString> before(existing.begin(), existing.end());
  d.logic->DropFiles({source});
  QStringList added;
  for (const QString& name : Files(folder, QStringLiteral("*")))
    if (!before.contains(name)) added << name;
  EXPECT_EQ(added.join(u';'), QString::fromUtf8(c.Added));
  QStringList listed;
  // Joins the rows of all the lists that were shown. An empty list adds nothing, so a page that
  // takes no file gives an empty text.
  for (const auto& rows : d.view.Shown) listed << Shown(rows);
  EXPECT_EQ(listed.join(u';'), QString::fromUtf8(c.Listed));
  EXPECT_TRUE(QFile::exists(source));  // a drop copies
  // Files that do not fit the page, or that have no owner, are passed over without a message.
  EXPECT_EQ(Messages(), QStringList());
}

// The same "offerta.docx" is passed over on the subjects page but taken by the register, which
// adds no prefix. With no subject or document there is no owner to attach to, and the units page
// has no list for files.
INSTANTIATE_TEST_SUITE_P(
    Pages, FileDrop,
    ::testing::Values(
        FileDropCase{"DocumentOnSubjects", "cxTabSheetSOGGETTI", "offerta.docx", 27, 0, "", ""},
        FileDropCase{"DocumentOnRegister", "cxTabSheetALLEGATI", "offerta.docx", 0, 0, "offerta.docx", "offerta.docx"},
        FileDropCase{"PictureOnSubject", "cxTabSheetSOGGETTI", "pianta.png", 27, 0, "$SOG$00027-pianta.PDF",
                     "pianta.PDF"},
        FileDropCase{"PdfOnDocument", "cxTabSheetDOCCONTABILE", "fattura.pdf", 0, 4, "$DOC$00004-fattura.pdf",
                     "fattura.pdf"},
        FileDropCase{"PdfOnRegister", "cxTabSheetALLEGATI", "fattura.pdf", 0, 0, "fattura.pdf", "fattura.pdf"},
        FileDropCase{"NoSubjects", "cxTabSheetSOGGETTI", "pianta.png", 0, 0, "", ""},
        FileDropCase{"NoDocuments", "cxTabSheetDOCCONTABILE", "fattura.pdf", 0, 0, "", ""},
        FileDropCase{"UnitsPage", "cxTabSheetDATI", "fattura.pdf", 0, 0, "", ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(CheckListCommandsTest, DropsGoToTheFocusedItemAndACategoryRefusesThem) {
  OpenDossier& d = OpenCheckList();
  QFile source(sources.path() + QStringLiteral("/libretto.pdf"));
  ASSERT_TRUE(source.open(QIODevice::WriteOnly));
  source.close();
  // The folder's full content before the drops, to show that the two refused ones leave nothing
  // behind.
  const QStringList before = QDir(d.doc->cArchivioPath).entryList(QDir::Files);
  d.view.CheckListRow = Row("Impianti");
  d.logic->DropFiles({source.fileName()});
  // A category is refused with a message, unlike the pages that quietly pass over a file.
  EXPECT_EQ(Messages(), QStringList{WithFinalPeriod(QStringLiteral("Impossibile allegare file ad una categoria"))});
  EXPECT_EQ(QDir(d.doc->cArchivioPath).entryList(QDir::Files), before);
  // No focused row: nothing, and no message.
  d.view.CheckListRow.clear();
  d.logic->DropFiles({source.fileName()});
  // Still the one message from the category: without a focused row the drop ends in silence.
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(QDir(d.doc->cArchivioPath).entryList(QDir::Files), before);
  // An entry can own files, so the same drop now succeeds, under the entry's tag and id.
  d.view.CheckListRow = Row("Caldaia");
  d.logic->DropFiles({source.fileName()});
  const QString name =
      QStringLiteral("$ECB$%1-libretto.pdf").arg(ids.value(QStringLiteral("Caldaia")), 5, 10, QChar(u'0'));
  EXPECT_TRUE(QFile::exists(d.doc->cArchivioPath + u'/' + name)) << name.toStdString();
  EXPECT_EQ(Shown(d.view.Shown.value(QString::fromLatin1(kCheckListAttachments))),
            QStringList{QStringLiteral("libretto.pdf")});
}

// ---- senders

TEST(RecordCommandSenders, PositionAndClipboardCodes) {
  // The last two letters of the sender's name choose the corner, for menu items and bar buttons
  // alike and regardless of case. Names without such an ending, even an empty one, give top left.
  const std::pair<const char*, StampPosition> positions[] = {
      {"MenuItemALLINEAMENTOALLEGATOAS", StampPosition::TopLeft},
      {"MenuItemALLINEAMENTOALLEGATOAD", StampPosition::TopRight},
      {"MenuItemALLINEAMENTOALLEGATOBS", StampPosition::BottomLeft},
      {"MenuItemALLINEAMENTOALLEGATOBD", StampPosition::BottomRight},
      {"btnOP_ALLINEAMENTOALLEGATOBS", StampPosition::BottomLeft},
      {"btnop_allineamentoallegatoad", StampPosition::TopRight},
      {"ActionRinomina", StampPosition::TopLeft},
      {"", StampPosition::TopLeft}};
  for (const auto& [sender, position] : positions)
    EXPECT_EQ(StampPositionOfSender(QString::fromLatin1(sender)), position) << sender;
  // The action and the bar button of the same command must give the same code, as with
  // "ActionCopia" and "btnOP_COPIA", both 2.
  const std::pair<const char*, int> codes[] = {
      {"ActionTaglia", 1}, {"ActionCopia", 2}, {"ActionIncolla", 3}, {"btnOP_COPIA", 2}, {"btnOP_INCOLLA", 3}};
  for (const auto& [sender, code] : codes) EXPECT_EQ(ClipboardCodeOfSender(QString::fromLatin1(sender)), code) << sender;
}

}  // namespace
}  // namespace arv
