/*
 * Turns the dossier window's record commands (copy, duplicate, append, delete, move, rename,
 * attach) into table edits, attachment-folder changes and calls to the view. A command asks the
 * view which page is on show and branches on it, often also on the focused grid, so the same
 * command acts on a record or on a file; a page without a branch is left alone. For files the
 * common path is PageList, which turns the page and its current record into a list name, an owner
 * id and a tag. lists_ holds the rows last handed to the view, and a focused row number has
 * meaning only against them, so a change in the folder is followed by ReloadPageList. Dataset
 * cursors are shared with the grids, so code that walks a table holds the controls and puts the
 * cursor back.
 */
#include "app/dossier/record_commands_logic.h"

#include <QFile>
#include <QFileInfo>

#include "app/store/app_context.h"
#include "app/store/dossier_creation.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/item_dialog.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/property_grid_model.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using corvane::TDataSet;

// These names are compared as they stand with the view's CurrentPage; a page renamed on one side
// alone would silently drop out of the commands that branch on it.
constexpr const char* kPageUnits = "cxTabSheetDATI";
constexpr const char* kPageProfessional = "cxTabSheetTECNICO";
constexpr const char* kPageSubjects = "cxTabSheetSOGGETTI";
constexpr const char* kPageMembers = "cxTabSheetORGANIGRAMMA";
constexpr const char* kPageCheckList = "cxTabSheetCHECKLIST";
constexpr const char* kPageRegister = "cxTabSheetALLEGATI";
constexpr const char* kPageDocuments = "cxTabSheetDOCCONTABILE";
constexpr const char* kInterventionPages[] = {"cxTabSheetINTERVENTI", "cxTabSheetMASSIMALI",
                                              "cxTabSheetQUADROECONOMICOSAL"};
// The unit-interventions grids of those pages.
constexpr const char* kUnitInterventionGrids[] = {"cxGridINTERVENTI_UNITADBTableView1",
                                                  "cxGridINTERVENTI_MAXUNITADBTableView1",
                                                  "cxGridINTERVENTI_QESALUNITADBTableView1"};
// The tag travels with the owner id in the folder calls. Ids come from separate tables, so a
// subject 7 and a document 7 can both exist, and the id alone would not tell their files apart.
constexpr const char* kSubjectTag = "$SOG$";
constexpr const char* kDocumentTag = "$DOC$";
constexpr const char* kDeleteAttachment = "Eliminare l'allegato selezionato?";
constexpr const char* kNoCategoryAttachment = "Impossibile allegare file ad una categoria";

QString U(const char* Text) { return QString::fromUtf8(Text); }

int64_t Integer(TDataSet& Table, const char* Field) { return VariantToIntSafe(Table.FieldByName(Field)->AsVariant()); }

QString Text(TDataSet& Table, const char* Field) { return QString::fromStdString(Table.FieldByName(Field)->AsString()); }

void SetText(TDataSet& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

// Null is a valid argument and answers false. The order of the tests matters: IsEmpty is asked
// only of a table that exists and is open.
bool HasRecord(const TDataSet* Table) { return Table != nullptr && Table->Active() && !Table->IsEmpty(); }

// The IDUNICO of Table's record at each selected row of Selection (the
// focused one when none is selected); the current record is kept.
QList<int> SelectedIds(TDataSet& Table, QItemSelectionModel* Selection) {
  QList<int> ids;
  auto* model = Selection != nullptr ? qobject_cast<const DatasetTableModel*>(Selection->model()) : nullptr;
  QList<int> rows = model != nullptr ? SelectedRows(*Selection) : QList<int>();
  // With no selected row, or a selection over another kind of model, the answer is the current
  // record's id alone. Callers therefore check HasRecord before coming here.
  if (rows.isEmpty()) return {static_cast<int>(Integer(Table, "IDUNICO"))};
  // Reading the ids moves the cursor from row to row. It is put back while the controls are still
  // held, so the grids do not follow the walk.
  const corvane::TBookmark here = Table.Bookmark();
  {
    ControlsDisabled disabled(Table);
    for (int row : rows) {
      const corvane::TBookmark mark = model->BookmarkAt(row);
      // A row whose bookmark is empty or no longer valid is skipped, so the result can be shorter
      // than the selection.
      if (mark.empty() || !Table.BookmarkValid(mark)) continue;
      Table.GotoBookmark(mark);
      ids << static_cast<int>(Integer(Table, "IDUNICO"));
    }
    if (!here.empty()) Table.GotoBookmark(here);
  }
  return ids;
}

// DuplicateRecord with the dataset's grids held until the copy has its
// order (see AppendUnit).
bool SettledDuplicate(TDataSet& Table) {
  ControlsDisabled disabled(Table);
  return DuplicateRecord(Table);
}

// The grid rows of the check list by IDUNICO, for the order helpers.
class CheckListOrder : public IOrderedGridRows {
 public:
  explicit CheckListOrder(PropertyGridModel& Grid) : grid_(Grid) {}
  int RowIndex(int64_t Id) override { return grid_.RowIndex(Name(Id)); }
  void SetRowIndex(int64_t Id, int Index) override { grid_.MoveRow(Name(Id), Index); }
  // A check-list record sits in the grid under an editor name or a category name. The editor name
  // is tried first; the category name is the fallback and is not checked, so an unknown id yields
  // a name the grid does not have.
  QString Name(int64_t Id) const {
    const QString editor = EditorRowName(kChecklistRows, Id);
    return grid_.HasRow(editor) ? editor : CategoryRowName(kChecklistRows, Id);
  }

 private:
  PropertyGridModel& grid_;
};

}  // namespace

// ---- RecordingRecordDialogs

bool RecordingRecordDialogs::InputQuery(const QString& Caption, const QString& Prompt, QString& Value) {
  // Logged before Value is replaced, so Calls shows the text the caller proposed. A refusal leaves
  // Value as it was.
  Calls << Caption + u' ' + Prompt + u' ' + Value;
  if (InputAnswer) Value = InputValue;
  return InputAnswer;
}

bool RecordingRecordDialogs::EditOtherIntervention(int64_t Id, int64_t UnitId) {
  Calls << QStringLiteral("EditOtherIntervention %1 %2").arg(Id).arg(UnitId);
  // The hook runs whatever Confirm says, so a change to the tables can be played through before a
  // cancel as well as before an acceptance.
  if (OnEditIntervention) OnEditIntervention(Id, UnitId);
  return Confirm;
}

bool RecordingRecordDialogs::FindUnit(corvane::TCorvaneDataSet&) {
  Calls << QStringLiteral("FindUnit");
  return Found;
}

// ---- RecordCommandsLogic

RecordCommandsLogic::RecordCommandsLogic(AppContext& Context, PraticaDocument& Doc, IAppServices& Services,
                                         IRecordCommandsView& View, IRecordDialogs& Dialogs, IItemDialogs& Items)
    : context_(Context), doc_(Doc), services_(Services), view_(View), dialogs_(Dialogs), items_(Items) {}

// Built anew at each call, so a change of cArchivioPath takes effect with the next command.
AttachmentFolder RecordCommandsLogic::Folder() const { return AttachmentFolder(services_, doc_.cArchivioPath); }

void RecordCommandsLogic::LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) {
  // The cache and the view receive the same rows in the same order. FocusedPath relies on this
  // when it uses the view's row number as an index into the cache.
  lists_[View] = Folder().AttachmentList(OwnerId, Tag);
  view_.ShowAttachmentRows(View, lists_[View]);
}

void RecordCommandsLogic::ClearAttachmentList(const QString& View) {
  // Without its cache entry the list has no focused path, so opening, renaming or deleting a file
  // finds nothing to act on.
  lists_.remove(View);
  view_.ShowAttachmentRows(View, {});
}

void RecordCommandsLogic::LoadDocumentRegister() {
  const QString view = U(kDocumentRegister);
  lists_[view] = Folder().DocumentRegister();
  view_.ShowAttachmentRows(view, lists_[view]);
}

QString RecordCommandsLogic::FocusedPath(const QString& View) const {
  const QList<AttachmentRow> rows = lists_.value(View);
  const int row = view_.FocusedRow(View);
  // An empty path means "no file" to the callers. With three cached rows, 0 to 2 give a path,
  // while -1 or 3 give an empty one.
  return row >= 0 && row < rows.size() ? rows.at(row).Path : QString();
}

// The check-list grid is not tied to the table's cursor: the id comes out of the focused row's
// name, and callers must locate the record with it before they touch the table.
int64_t RecordCommandsLogic::CheckListRowId() const { return GridRowId(kChecklistRows, view_.FocusedCheckListRow()); }

// An owner with an empty View means that the page has no usable list at the moment, for instance
// when its table has no record; callers test View before anything else.
RecordCommandsLogic::ListOwner RecordCommandsLogic::PageList() const {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageSubjects) && HasRecord(doc_.CorvaneTableSOGGETTI))
    return {U(kSubjectAttachments), static_cast<int>(Integer(*doc_.CorvaneTableSOGGETTI, "IDUNICO")), U(kSubjectTag)};
  if (page == QLatin1String(kPageDocuments) && HasRecord(doc_.CorvaneTableDOCCONTABILE))
    return {U(kDocumentAttachments), static_cast<int>(Integer(*doc_.CorvaneTableDOCCONTABILE, "IDUNICO")),
            U(kDocumentTag)};
  if (page == QLatin1String(kPageRegister)) return {U(kDocumentRegister), 0, QString()};
  if (page == QLatin1String(kPageCheckList)) {
    const QString row = view_.FocusedCheckListRow();
    PropertyGridModel* grid = view_.CheckListGrid();
    const int64_t id = CheckListRowId();
    // Categories own no files, so only an item row gives an owner. The tag depends on the
    // check-list table in use, which keeps equal ids of different check lists apart.
    if (grid != nullptr && id > 0 && grid->HasRow(row) && !grid->IsCategoryRow(row))
      return {U(kCheckListAttachments), static_cast<int>(id), CheckListAttachmentTag(doc_.cCheckListTableName)};
  }
  return {};
}

void RecordCommandsLogic::ReloadPageList() {
  // The register is read as a whole, without owner and tag, hence its own loader. An empty View
  // loads nothing.
  const ListOwner owner = PageList();
  if (owner.View == QLatin1String(kDocumentRegister))
    LoadDocumentRegister();
  else if (!owner.View.isEmpty())
    LoadAttachmentList(owner.View, owner.OwnerId, owner.Tag);
}

bool RecordCommandsLogic::AddAttachment(const ListOwner& Owner) {
  if (Owner.View.isEmpty()) return false;
  // The dialog starts in the documents folder the first time and in the folder of the last chosen
  // file afterwards. A cancelled dialog leaves the remembered folder unchanged.
  if (attachFolder_.isEmpty()) attachFolder_ = context_.DocumentsPath;
  FileDialogRequest request;
  request.Folder = attachFolder_;
  const QString source = services_.ChooseOpenFile(request);
  if (source.isEmpty()) return false;
  attachFolder_ = QFileInfo(source).absolutePath();
  // The dialog path replaces a same-named file of the same owner.
  Folder().AddAttachmentFile(Owner.OwnerId, source, Owner.Tag, true);
  ReloadPageList();
  return true;
}

bool RecordCommandsLogic::DeleteFocusedFile(const QString& View, const QString& Question) {
  const QString path = FocusedPath(View);
  // The path is fixed before the question is put, so the answer applies to the file that was
  // focused when the command began. The question defaults to No.
  if (path.isEmpty() || !AskYesNo(services_, Question, MsgDlgBtn::No)) return false;
  // The list is reread only if the file was really removed. The result true means that the user
  // confirmed, not that the removal succeeded.
  if (QFile::remove(path)) ReloadPageList();
  return true;
}

// Copy and delete act on the selected rows, so after a record is added or moved the selection is
// cut down to the focused row; otherwise rows selected earlier would be taken along by the next
// command. A view without that grid is tolerated.
void RecordCommandsLogic::SelectFocusedOnly(const char* Grid) {
  if (QItemSelectionModel* selection = view_.GridSelection(U(Grid))) SelectFocusedRowOnly(*selection);
}

bool RecordCommandsLogic::UnitCountAllowed() {
  const int64_t tipologia = Integer(*doc_.CorvaneTableDATI, "TIPOLOGIA");
  // Only TIPOLOGIA 4 has this limit, and it can be overridden: with three units a fourth is added
  // without a question, with four the user must confirm the fifth.
  if (tipologia != 4 || doc_.CorvaneTableUNITA->RecordCount() < 4) return true;
  return AskYesNo(services_, U(kMaxUnitsQuestion), MsgDlgBtn::No);
}

bool RecordCommandsLogic::InterventionPage() const {
  const QString page = view_.CurrentPage();
  for (const char* name : kInterventionPages)
    if (page == QLatin1String(name)) return true;
  return false;
}

// The focused grid decides, with CorvaneTableINTERVENTI as the fallback. Callers ask once and keep
// the table, because a dialog can move the focus and a second call could then name the other one.
TDataSet* RecordCommandsLogic::InterventionsTable() const {
  for (const char* grid : kUnitInterventionGrids)
    if (view_.IsFocused(U(grid))) return doc_.CorvaneTableINTERVENTIUNITA;
  return doc_.CorvaneTableINTERVENTI;
}

void RecordCommandsLogic::RefreshInterventions() {
  // Both tables are reread whichever grid the command came from; a null or closed one is passed
  // over. The groups are expanded last, over the fresh rows.
  for (TDataSet* table : {static_cast<TDataSet*>(doc_.CorvaneTableINTERVENTI),
                          static_cast<TDataSet*>(doc_.CorvaneTableINTERVENTIUNITA)})
    if (table != nullptr && table->Active()) table->Refresh();
  view_.ExpandInterventionGroups(view_.CurrentPage());
}

// ---- cut, copy, paste

void RecordCommandsLogic::Clipboard(int Code) {
  // A text editor with the focus comes first, so copying inside a field takes its text and not the
  // subject's record. Past this point code 2 copies and 3 pastes subjects; other codes do nothing.
  if (view_.TextEditorClipboard(Code)) return;
  if (view_.CurrentPage() != QLatin1String(kPageSubjects)) return;
  // The copy table belongs to the application context and not to this document, so subjects copied
  // in one dossier can be pasted in another that shares the context.
  auto* clipboard = dynamic_cast<corvane::TCorvaneTable*>(context_.CorvaneTableSOGGETTICOPIA);
  TDataSet& subjects = *doc_.CorvaneTableSOGGETTI;
  if (clipboard == nullptr) return;
  if (Code == 2) {
    if (!HasRecord(&subjects)) return;
    // A table left open by an earlier copy is emptied first, or its subjects would be pasted again
    // with the new ones. The first copy creates the table in memory, which is why an inactive
    // table tells the paste that nothing was copied.
    if (clipboard->Active()) {
      clipboard->Close();
      clipboard->EmptyTable();
      clipboard->Open();
    } else {
      CreateSoggettiTable("MEMORY", *doc_.CorvaneSessionPRATICA, clipboard);
    }
    QItemSelectionModel* selection = view_.GridSelection(U(kSubjectsGrid));
    // The ids are gathered before the copying starts, since locating each subject moves the cursor
    // that SelectedIds has just put back. An id that can no longer be located is skipped.
    const QList<int> ids = SelectedIds(subjects, selection);
    const corvane::TBookmark here = subjects.Bookmark();
    ControlsDisabled disabled(subjects);
    for (int id : ids)
      if (LocateInteger(subjects, "IDUNICO", id)) CopyRecordFields(subjects, *clipboard, true, true);
    if (!here.empty() && subjects.BookmarkValid(here)) subjects.GotoBookmark(here);
  } else if (Code == 3) {
    if (!clipboard->Active()) return;
    {
      // The inner block releases the grids before the selection is reduced, so they have taken in
      // the pasted rows by then. The copy table is not emptied, and the same subjects can be
      // pasted again.
      ControlsDisabled disabled(subjects);
      for (clipboard->First(); !clipboard->Eof(); clipboard->Next()) CopyRecordFields(*clipboard, subjects, true, true);
    }
    SelectFocusedOnly(kSubjectsGrid);
  }
}

// ---- duplicate

void RecordCommandsLogic::Duplicate() {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageSubjects)) {
    if (SettledDuplicate(*doc_.CorvaneTableSOGGETTI)) SelectFocusedOnly(kSubjectsGrid);
  } else if (page == QLatin1String(kPageUnits)) {
    const int64_t tipologia = Integer(*doc_.CorvaneTableDATI, "TIPOLOGIA");
    // Types 2 and 3 stop at a single unit, as in AppendUnit, so only 1 and 4 can take a copy. This
    // is tested first so that the count question is not put for a refused command.
    if ((tipologia != 1 && tipologia != 4) || !UnitCountAllowed()) return;
    if (SettledDuplicate(*doc_.CorvaneTableUNITA)) SelectFocusedOnly(kUnitsGrid);
  } else if (page == QLatin1String(kPageCheckList)) {
    PropertyGridModel* grid = view_.CheckListGrid();
    TDataSet* table = doc_.CorvaneTableCHECKLIST;
    const QString row = view_.FocusedCheckListRow();
    const int64_t id = CheckListRowId();
    if (grid == nullptr || !HasRecord(table) || id <= 0 || grid->IsCategoryRow(row)) return;
    // The table may stand on another record than the focused grid row, and the insert below copies
    // whatever record is current.
    if (!LocateInteger(*table, "IDUNICO", id)) return;
    {
      // While the scope lives, the inserted record starts with the values of the current one. It
      // ends before the order is set, so that later appends start blank.
      CopyOnAppendScope copy(*table);
      table->Insert();
      table->Post();
    }
    // The copy came with its original's ORDINE; an order drawn from its own id gives it a place of
    // its own.
    AssignOrderFromId(*table, "IDUNICO", "ORDINE");
    const QString name = AddChecklistGridRow(*grid, *table);
    if (!name.isEmpty()) view_.FocusCheckListRow(name);
  } else if (InterventionPage()) {
    TDataSet& table = *InterventionsTable();
    if (!HasRecord(&table)) return;
    // Only interventions whose CAMPO is "ALTRO" may be copied; Delete applies the same rule. The
    // others get a message.
    if (Text(table, "CAMPO") != QLatin1String("ALTRO")) {
      ShowInfo(services_, U(kNoSuperbonusDuplicate));
      return;
    }
    // Read before the insert, which moves the cursor to the new record: "Infissi" gives a copy
    // named "Copia di Infissi".
    const QString description = Text(table, "DESCRIZIONE");
    {
      ControlsDisabled disabled(table);
      CopyOnAppendScope copy(table);
      table.Insert();
      SetText(table, "DESCRIZIONE", QStringLiteral("Copia di ") + description);
      table.Post();
    }
    // The dialog finds the intervention by id, so the copy is already posted when it opens, and a
    // cancel has to delete it again. Both ids are read now because the dialog may move the cursor.
    const int64_t id = Integer(table, "IDUNICO"), unit = Integer(table, "IDUNITA");
    if (dialogs_.EditOtherIntervention(id, unit)) {
      RefreshInterventions();
    } else {
      table.Refresh();
      // The copy is located again before the deletion; if it is not found nothing is deleted,
      // because the current record could be a different intervention.
      if (LocateInteger(table, "IDUNICO", id)) table.Delete();
    }
  } else if (page == QLatin1String(kPageDocuments)) {
    if (SettledDuplicate(*doc_.CorvaneTableDOCCONTABILE)) SelectFocusedOnly(kDocumentsGrid);
  }
}

// ---- append and insert

void RecordCommandsLogic::AppendUnit(bool Insert) {
  TDataSet& units = *doc_.CorvaneTableUNITA;
  const int64_t tipologia = Integer(*doc_.CorvaneTableDATI, "TIPOLOGIA");
  const int count = units.RecordCount();
  // Types 2 and 3 take one unit; a further append is ignored without a message.
  if ((tipologia == 2 || tipologia == 3) && count > 0) return;
  if (!UnitCountAllowed()) return;
  // A pending edit is saved before the order shift and the append move away from its record.
  PostIfEditing(&units);
  // The grids follow once the record has its place: a grid that reads the
  // rows between the post and the order would move the dataset.
  ControlsDisabled disabled(units);
  int64_t order = 0;
  // An insert makes room at the current unit and keeps the freed ORDINE. Zero stands for "no place
  // chosen", so an insert into an empty table ends as a plain append.
  if (Insert && !units.IsEmpty()) order = ShiftRecordOrder(units, "ORDINE", 1);
  units.Append();
  // count was taken before the append: with two units present the new description ends in 3.
  if (tipologia == 1 || tipologia == 4) SetText(units, "DESCRIZIONE", U(kNewUnitDescription) + QString::number(count + 1));
  units.FieldByName("RISCALDATA")->SetAsBoolean(true);
  if (order != 0) {
    units.FieldByName("ORDINE")->SetAsLargeInt(order);
    units.Post();
  } else {
    AssignOrderFromId(units, "IDUNICO", "ORDINE");
  }
  SelectFocusedOnly(kUnitsGrid);
}

void RecordCommandsLogic::AppendCheckListRow(bool Insert) {
  PropertyGridModel* grid = view_.CheckListGrid();
  TDataSet* table = doc_.CorvaneTableCHECKLIST;
  const QString row = view_.FocusedCheckListRow();
  if (grid == nullptr || table == nullptr || !table->Active() || !grid->HasRow(row)) return;
  const bool category = grid->IsCategoryRow(row);
  // With the focus in the attachment list the command means "add a file", not "add a row".
  // Categories take no files, so nothing happens there.
  if (view_.IsFocused(U(kCheckListAttachments))) {
    if (!category) AddAttachment(PageList());
    return;
  }
  if (!LocateInteger(*table, "IDUNICO", CheckListRowId())) return;
  QString label, kind, question1, question2, type;
  bool subLevel = false;
  // Nothing has been changed up to here, so a cancelled dialog needs no undoing; the order shift
  // has to stay below it.
  if (!items_.AskNewTypedItem(category, label, kind, question1, question2, subLevel, type)) return;
  const int64_t id = Integer(*table, "IDUNICO");
  // A sub-level row hangs under the focused one, any other becomes its sibling. With focused row
  // 12 under parent 4, PADRE is 12 in the first case and 4 in the second.
  const int64_t parent = subLevel ? id : Integer(*table, "PADRE");
  int64_t order = 0;
  int gridIndex = -1;
  // A new sub-level row has no sibling to stand before, so Insert counts only for siblings. The
  // focused row's order and grid index are read before the shift moves it on; the new row then
  // takes both.
  if (Insert && !subLevel) {
    order = Integer(*table, "ORDINE");
    gridIndex = grid->RowIndex(row);
    ShiftChecklistOrder(*table, "ORDINE", nullptr, 1);
  }
  table->Append();
  table->FieldByName("PADRE")->SetAsLargeInt(parent);
  SetText(*table, "ETICHETTA", label);
  // Kind "3" is the row with two questions and fixes TIPO by itself. Otherwise TIPO comes from
  // type, and kind is stored only for type 2: with type "1" TIPOCAMPO stays unset. Text that is no
  // number gives TIPO 0.
  if (kind == QLatin1String("3")) {
    table->FieldByName("TIPO")->SetAsInteger(3);
    SetText(*table, "DOMANDACHECK1", question1);
    SetText(*table, "DOMANDACHECK2", question2);
  } else {
    table->FieldByName("TIPO")->SetAsInteger(type.toInt());
    if (type.toInt() == 2) SetText(*table, "TIPOCAMPO", kind);
  }
  if (order != 0) {
    table->FieldByName("ORDINE")->SetAsLargeInt(order);
    table->Post();
  } else {
    AssignOrderFromId(*table, "IDUNICO", "ORDINE");
  }
  const QString name = AddChecklistGridRow(*grid, *table);
  if (name.isEmpty()) return;
  // The helper has already placed the row; an insert then moves it to the focused row's old index.
  // The initial -1 leaves it where the helper put it.
  if (gridIndex >= 0) grid->MoveRow(name, gridIndex);
  view_.FocusCheckListRow(name);
}

void RecordCommandsLogic::Append(bool Insert) {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageUnits)) {
    AppendUnit(Insert);
  } else if (page == QLatin1String(kPageSubjects)) {
    // As on the other pages with attachments, the focused list turns the command from a new record
    // into a new file.
    if (view_.IsFocused(U(kSubjectAttachments))) {
      AddAttachment(PageList());
      return;
    }
    TDataSet& subjects = *doc_.CorvaneTableSOGGETTI;
    {
      ControlsDisabled disabled(subjects);
      subjects.Append();
      SetText(subjects, "NATURA", QStringLiteral("PERSONA FISICA"));
      SetText(subjects, "COGNOME-RAGSOC", QStringLiteral("Nuovo soggetto"));
      // The flag and the fixed texts are set before the post, so the subject is never stored
      // without them.
      subjects.FieldByName("CALCCODICE")->SetAsBoolean(true);
      SetText(subjects, "NAZIONEDIRES", QStringLiteral("italiana"));
      subjects.Post();
    }
    SelectFocusedOnly(kSubjectsGrid);
  } else if (page == QLatin1String(kPageCheckList)) {
    AppendCheckListRow(Insert);
  } else if (page == QLatin1String(kPageMembers)) {
    TDataSet& members = *doc_.CorvaneTableORGANIGRAMMA;
    ControlsDisabled disabled(members);
    members.Append();
    AssignOrderFromId(members, "IDUNICO", "ORDINE");
  } else if (page == QLatin1String(kPageRegister)) {
    if (view_.IsFocused(U(kDocumentRegister))) AddAttachment(PageList());
  } else if (InterventionPage()) {
    // Id 0 asks the dialog for a new intervention. The unit stays 0 unless a unit grid has the
    // focus; then it is the IDUNITA of the current unit intervention or, when that is absent or 0,
    // the IDUNICO of the current unit.
    int64_t unit = 0;
    for (const char* grid : kUnitInterventionGrids) {
      if (!view_.IsFocused(U(grid))) continue;
      TDataSet& table = *doc_.CorvaneTableINTERVENTIUNITA;
      if (HasRecord(&table)) unit = Integer(table, "IDUNITA");
      if (unit == 0 && HasRecord(doc_.CorvaneTableUNITA)) unit = Integer(*doc_.CorvaneTableUNITA, "IDUNICO");
    }
    if (dialogs_.EditOtherIntervention(0, unit)) RefreshInterventions();
  } else if (page == QLatin1String(kPageDocuments)) {
    if (view_.IsFocused(U(kDocumentAttachments))) {
      AddAttachment(PageList());
      return;
    }
    TDataSet& documents = *doc_.CorvaneTableDOCCONTABILE;
    const QDateTime now = services_.Now();
    corvane::TDateTime when = 0;
    ItalianFormat::TryEncodeDate(now.date().year(), now.date().month(), now.date().day(), when);
    // A date-time counts days, with the time as the fraction: 06:00 is 21,600,000 ms, divided by
    // 86,400,000 gives 0.25.
    when += now.time().msecsSinceStartOfDay() / 86400000.0;
    ControlsDisabled disabled(documents);
    documents.Append();
    // The document is filed under the stage the page is showing.
    documents.FieldByName("IDSAL")->SetAsInteger(view_.DocumentStage());
    documents.FieldByName("DATA")->SetAsDateTime(when);
    documents.FieldByName("TIPO")->SetAsInteger(1);
    documents.Post();
  }
}

// ---- delete

void RecordCommandsLogic::DeleteWithAttachments(TDataSet& Table, const char* Grid, const QString& One,
                                                const QString& Many, const QString& Tag) {
  QItemSelectionModel* selection = view_.GridSelection(U(Grid));
  auto* model = selection != nullptr ? qobject_cast<DatasetTableModel*>(selection->model()) : nullptr;
  if (model == nullptr) return;
  // With nothing selected the focused row becomes the selection, so the ids collected below and
  // the records deleted afterwards are the same ones.
  if (SelectedRows(*selection).isEmpty()) SelectFocusedRowOnly(*selection);
  // Every deleted record's files go with it, not only the current one's.
  const QList<int> owners = SelectedIds(Table, selection);
  // The owners had to be read before this call, since their ids go with the records. A refusal
  // returns before any file is touched.
  if (!DeleteSelectedRecords(services_, *model, *selection, One, Many)) return;
  Folder().DeleteOwnersAttachments(owners, Tag);
  ReloadPageList();
}

void RecordCommandsLogic::DeleteCheckListRow() {
  PropertyGridModel* grid = view_.CheckListGrid();
  TDataSet* table = doc_.CorvaneTableCHECKLIST;
  const QString row = view_.FocusedCheckListRow();
  if (grid == nullptr || !HasRecord(table) || !grid->HasRow(row)) return;
  const bool category = grid->IsCategoryRow(row);
  if (view_.IsFocused(U(kCheckListAttachments))) {
    // An empty list asks no question. Either way the command ends here, so a delete in the
    // attachment list can never reach the check-list row itself.
    if (!lists_.value(U(kCheckListAttachments)).isEmpty())
      DeleteFocusedFile(U(kCheckListAttachments), U(kDeleteAttachment));
    return;
  }
  const QString question =
      QStringLiteral("Eliminare la ") + (category ? QStringLiteral("categoria") : QStringLiteral("voce")) +
      QStringLiteral(" selezionata?");
  if (!AskYesNo(services_, question, MsgDlgBtn::No)) return;
  QStringList ids;
  // The list of ids is complete before the first deletion, because removing records during the
  // walk would disturb the search for children.
  CollectTreeChildIds(*table, CheckListRowId(), ids);
  CheckListOrder rows(*grid);
  for (const QString& id : ids) {
    if (!LocateInteger(*table, "IDUNICO", id.toLongLong())) continue;
    // The name is worked out while the grid still holds the row, since Name asks the grid whether
    // it is an editor or a category. Grid and table are changed in step, as the grid does not
    // follow the dataset.
    grid->RemoveRow(rows.Name(id.toLongLong()));
    table->Delete();
  }
}

void RecordCommandsLogic::Delete() {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageUnits)) {
    // Acts on the current unit alone, even when several rows are selected, unlike subjects,
    // members and documents.
    if (HasRecord(doc_.CorvaneTableUNITA) &&
        AskYesNo(services_, QStringLiteral("Eliminare l'unità immobiliare selezionata?"), MsgDlgBtn::No))
      doc_.CorvaneTableUNITA->Delete();
  } else if (page == QLatin1String(kPageSubjects)) {
    if (view_.IsFocused(U(kSubjectAttachments))) {
      if (!lists_.value(U(kSubjectAttachments)).isEmpty())
        DeleteFocusedFile(U(kSubjectAttachments), U(kDeleteAttachment));
      return;
    }
    if (!HasRecord(doc_.CorvaneTableSOGGETTI)) return;
    DeleteWithAttachments(*doc_.CorvaneTableSOGGETTI, kSubjectsGrid, QStringLiteral("Eliminare il soggetto selezionato?"),
                          QStringLiteral("Eliminare i soggetti selezionati?"), U(kSubjectTag));
  } else if (page == QLatin1String(kPageCheckList)) {
    DeleteCheckListRow();
  } else if (page == QLatin1String(kPageMembers)) {
    QItemSelectionModel* selection = view_.GridSelection(U(kMembersGrid));
    auto* model = selection != nullptr ? qobject_cast<DatasetTableModel*>(selection->model()) : nullptr;
    const QString question = QStringLiteral("Eliminare il soggetto selezionato?");
    if (model != nullptr) DeleteSelectedRecords(services_, *model, *selection, question, question);
  } else if (page == QLatin1String(kPageRegister)) {
    if (view_.IsFocused(U(kDocumentRegister))) DeleteFocusedFile(U(kDocumentRegister), QStringLiteral("Eliminare il file selezionato?"));
  } else if (InterventionPage()) {
    TDataSet& table = *InterventionsTable();
    if (!HasRecord(&table)) return;
    if (Text(table, "CAMPO") != QLatin1String("ALTRO")) {
      ShowInfo(services_, U(kNoSuperbonusDelete));
      return;
    }
    if (AskYesNo(services_, QStringLiteral("Eliminare l'intervento selezionato?"), MsgDlgBtn::No)) table.Delete();
  } else if (page == QLatin1String(kPageDocuments)) {
    if (view_.IsFocused(U(kDocumentAttachments))) {
      if (!lists_.value(U(kDocumentAttachments)).isEmpty())
        DeleteFocusedFile(U(kDocumentAttachments), U(kDeleteAttachment));
      return;
    }
    if (!HasRecord(doc_.CorvaneTableDOCCONTABILE)) return;
    const QString question = QStringLiteral("Eliminare il record selezionato?");
    DeleteWithAttachments(*doc_.CorvaneTableDOCCONTABILE, kDocumentsGrid, question, question, U(kDocumentTag));
  }
}

// ---- move, rename

void RecordCommandsLogic::Move(bool Up) {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageUnits)) {
    if (!HasRecord(doc_.CorvaneTableUNITA)) return;
    // No row helper is passed here, because the unit grid shows the dataset directly.
    MoveRecordOrder(*doc_.CorvaneTableUNITA, Up, nullptr, "IDUNICO", "ORDINE", "PADRE");
    SelectFocusedOnly(kUnitsGrid);
  } else if (page == QLatin1String(kPageCheckList)) {
    PropertyGridModel* grid = view_.CheckListGrid();
    TDataSet* table = doc_.CorvaneTableCHECKLIST;
    if (grid == nullptr || !HasRecord(table) || !LocateInteger(*table, "IDUNICO", CheckListRowId())) return;
    // The property grid does not follow the dataset, so the helper is given the rows to move along
    // with the records; without them the screen would keep the old order.
    CheckListOrder rows(*grid);
    MoveRecordOrder(*table, Up, &rows, "IDUNICO", "ORDINE", "PADRE");
  }
}

void RecordCommandsLogic::Rename() {
  const QString page = view_.CurrentPage();
  if (page == QLatin1String(kPageCheckList) && !view_.IsFocused(U(kCheckListAttachments))) {
    PropertyGridModel* grid = view_.CheckListGrid();
    const QString row = view_.FocusedCheckListRow();
    if (grid == nullptr || !grid->HasRow(row)) return;
    QString label = grid->Caption(row);
    // The table takes the caption when the grid is saved.
    if (items_.AskRenameItem(label)) grid->SetCaption(row, label);
    return;
  }
  const ListOwner owner = PageList();
  // Files in the register cannot be renamed by this command.
  if (owner.View.isEmpty() || owner.View == QLatin1String(kDocumentRegister)) return;
  const QString path = FocusedPath(owner.View);
  // An attachment's file name also carries its owner data; only a name that parses can be renamed,
  // and the shown part is all the user gets to edit.
  const auto parsed = AttachmentName::Parse(QFileInfo(path).fileName());
  if (path.isEmpty() || !parsed) return;
  // The extension is held back from the user. Only the last suffix is cut: "pianta.v2.pdf" is
  // offered as "pianta.v2".
  QString name = QFileInfo(parsed->Shown).completeBaseName();
  if (!dialogs_.InputQuery(QStringLiteral("Rinomina"), QStringLiteral("Nome dell'allegato:"), name)) return;
  // An empty result means that nothing was renamed. After a rename the cached paths are out of
  // date, hence the reload.
  if (!Folder().RenameAttachment(path, name).isEmpty()) ReloadPageList();
}

// ---- registers, detail, search

void RecordCommandsLogic::IntoRegister() {
  TDataSet& professional = *doc_.CorvaneTablePROFESSIONISTA;
  if (!HasRecord(&professional)) return;
  corvane::TCorvaneTable record(nullptr);
  record.SetDatabaseName(context_.SystemPath.toStdString());
  record.SetTableName("PROFESSIONISTI");
  record.Open();
  const std::string codfis = professional.FieldByName("CODFIS")->AsString();
  // A professional without CODFIS cannot be compared with the register and is copied without a
  // question.
  if (!codfis.empty()) {
    bool present = false;
    // Next still runs once after a match, so the cursor does not stay on the record found; only
    // the flag is used afterwards.
    for (record.First(); !record.Eof() && !present; record.Next())
      present = record.FieldByName("CODFIS")->AsString() == codfis;
    if (present && !AskYesNo(services_, U(kProfessionalPresent), MsgDlgBtn::No)) return;
  }
  // The copy adds a record, as it does for the subjects' clipboard, so confirming the question
  // leaves both entries in the register and replaces neither.
  CopyRecordFields(professional, record, true, true);
  record.Close();
  ShowInfo(services_, U(kProfessionalCopied));
}

void RecordCommandsLogic::ViewDetail() {
  if (InterventionPage()) {
    TDataSet& table = *InterventionsTable();
    if (HasRecord(&table) &&
        dialogs_.EditOtherIntervention(Integer(table, "IDUNICO"), Integer(table, "IDUNITA")))
      RefreshInterventions();
  } else if (view_.CurrentPage() == QLatin1String(kPageMembers)) {
    TDataSet& members = *doc_.CorvaneTableORGANIGRAMMA;
    // A member flagged TECNICOREDATTORE has no editable detail, and the command passes over it
    // silently.
    if (HasRecord(&members) && !VariantToBoolSafe(members.FieldByName("TECNICOREDATTORE")->AsVariant()))
      dialogs_.EditMember();
  }
}

void RecordCommandsLogic::FindUnit() {
  if (view_.CurrentPage() != QLatin1String(kPageUnits) || !HasRecord(doc_.CorvaneTableUNITA)) return;
  if (dialogs_.FindUnit(*doc_.CorvaneTableUNITA)) SelectFocusedOnly(kUnitsGrid);
}

// ---- files

void RecordCommandsLogic::OpenFocusedFile(const QString& View) {
  const QString path = FocusedPath(View);
  if (!path.isEmpty()) services_.OpenFile(path);
}

void RecordCommandsLogic::OpenDocumentsFolder() { services_.OpenFile(context_.DocumentsPath); }

StampPosition RecordCommandsLogic::FocusedStampPosition() const {
  const ListOwner owner = PageList();
  // Only files of subjects and check-list items carry a stamp position; the other lists answer
  // None, as does a name that does not parse.
  if (owner.View != QLatin1String(kSubjectAttachments) && owner.View != QLatin1String(kCheckListAttachments))
    return StampPosition::None;
  const auto parsed = AttachmentName::Parse(QFileInfo(FocusedPath(owner.View)).fileName());
  return parsed ? EffectiveStampPosition(parsed->Position) : StampPosition::None;
}

void RecordCommandsLogic::SetStampPosition(StampPosition Position) {
  const ListOwner owner = PageList();
  // On the check-list page the attachment list must have the focus; on the subjects page the
  // focused file is enough.
  if (owner.View == QLatin1String(kCheckListAttachments) && !view_.IsFocused(owner.View)) return;
  if (owner.View != QLatin1String(kSubjectAttachments) && owner.View != QLatin1String(kCheckListAttachments)) return;
  const QString path = FocusedPath(owner.View);
  // The position is kept in the file name, so setting it gives the file a new path. Without the
  // reload the cached path would point to the old name.
  if (!path.isEmpty() && !Folder().SetStampPosition(path, Position).isEmpty()) ReloadPageList();
}

void RecordCommandsLogic::DropFiles(const QStringList& Paths) {
  const QString page = view_.CurrentPage();
  // Without a current record there is no owner, so the whole drop is ignored.
  if (page == QLatin1String(kPageSubjects) && !HasRecord(doc_.CorvaneTableSOGGETTI)) return;
  if (page == QLatin1String(kPageDocuments) && !HasRecord(doc_.CorvaneTableDOCCONTABILE)) return;
  static const QStringList attachable = {QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("BMP"),
                                         QStringLiteral("JPEG"), QStringLiteral("PNG")};
  const bool checkList = page == QLatin1String(kPageCheckList);
  for (const QString& path : Paths) {
    // The test looks at the last suffix in capitals, so "Foto.Jpeg" passes. Other types are
    // accepted on the register page alone, with owner 0 and no tag; elsewhere the file is skipped
    // and the loop goes on.
    if (!attachable.contains(QFileInfo(path).suffix().toUpper())) {
      if (page == QLatin1String(kPageRegister)) Folder().AddAttachmentFile(0, path, QString());
      continue;
    }
    if (checkList) {
      PropertyGridModel* grid = view_.CheckListGrid();
      const QString row = view_.FocusedCheckListRow();
      if (grid == nullptr || !grid->HasRow(row)) continue;
      // Dropping on a category shows the message once for each attachable file, as the test sits
      // inside the loop.
      if (grid->IsCategoryRow(row)) {
        ShowInfo(services_, U(kNoCategoryAttachment));
        continue;
      }
    }
    const ListOwner owner = PageList();
    // Unlike AddAttachment this passes no replace argument, so the folder's default decides about
    // a file of the same name.
    if (!owner.View.isEmpty()) Folder().AddAttachmentFile(owner.OwnerId, path, owner.Tag);
  }
  // One reload after the loop covers all the files.
  if (!Paths.isEmpty()) ReloadPageList();
}

bool RecordCommandsLogic::ScanOwner(int& OwnerId, QString& Tag) const {
  const ListOwner owner = PageList();
  if (owner.View.isEmpty()) return false;
  // A scan into the register is given owner 1, not the 0 that PageList uses for it. When the page
  // has no list, OwnerId and Tag are left unchanged.
  OwnerId = owner.View == QLatin1String(kDocumentRegister) ? 1 : owner.OwnerId;
  Tag = owner.Tag;
  return true;
}

}  // namespace arv
