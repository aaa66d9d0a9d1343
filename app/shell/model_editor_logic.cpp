/*
 * Edits one model table through a tree of grid rows, where a row's name carries the IDUNICO of its
 * record. Open loads the rows, the commands act on focused_, and Close writes labels and answers
 * back. The table has a single cursor shared by the methods, so a command first locates the record
 * it means and must not count on that position after a helper has moved it. The base class holds
 * the commands, while the derived classes supply title, row building, loading order and answer
 * field; the check list also recalculates formulas and keeps the ticked boxes of the focused
 * group.
 */
#include "app/shell/model_editor_logic.h"

#include <QFileInfo>

#include "app/store/dossier_tables.h"
#include "app/store/formula_evaluator.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"

namespace arv {

namespace {

// The update bracket of a grid widget, when there is one.
class UpdateScope {
 public:
  explicit UpdateScope(IVerticalGridRows* Grid) : grid_(Grid) {
    if (grid_) grid_->BeginUpdate();
  }
  // Runs on every way out of the scope, so an exception while loading does not leave the widget's
  // update open.
  ~UpdateScope() {
    if (grid_) grid_->EndUpdate();
  }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  IVerticalGridRows* grid_;
};

int64_t Integer(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FieldByName(Field);
  return f->IsNull() ? 0 : f->AsLargeInt();
}

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// The grid's rows as the record helpers see them: by IDUNICO.
class GridOrder : public IOrderedGridRows {
 public:
  GridOrder(PropertyGridModel& Grid, const GridRowPrefixes& Rows) : grid_(Grid), rows_(Rows) {}
  int RowIndex(int64_t Id) override { return grid_.RowIndex(Name(Id)); }
  void SetRowIndex(int64_t Id, int Index) override { grid_.MoveRow(Name(Id), Index); }

 private:
  // A record's row is named with the editor prefix or the category prefix. The editor name is
  // tried first; the category name is the fallback and may not exist in the grid either.
  QString Name(int64_t Id) const {
    const QString editor = EditorRowName(rows_, Id);
    return grid_.HasRow(editor) ? editor : CategoryRowName(rows_, Id);
  }
  PropertyGridModel& grid_;
  GridRowPrefixes rows_;
};

}  // namespace

ModelEditorLogic::ModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs, PropertyGridModel& Grid,
                                   const QString& TableName, const GridRowPrefixes& Rows, const char* LabelField)
    : services_(Services), dialogs_(Dialogs), grid_(Grid), tableName_(TableName), rows_(Rows), labelField_(LabelField) {}

ModelEditorLogic::~ModelEditorLogic() {
  // Only closes the table, without writing: the derived part that knows AnswerField is already
  // destroyed here. Errors are swallowed because a destructor must not throw.
  try {
    table_.Close();
  } catch (...) {
  }
}

QString ModelEditorLogic::ModelName() const {
  const QString file = QFileInfo(tableName_).fileName();
  // The ending is matched in any case: "PROVA.dat" gives PROVA, while a name without it is kept
  // whole.
  return file.endsWith(QStringLiteral(".DAT"), Qt::CaseInsensitive) ? file.left(file.size() - 4) : file;
}

void ModelEditorLogic::Open() {
  const QString name = ModelName();
  readOnly_ = ReadOnlyModel(name);
  caption_ = TitleFor(name, readOnly_);
  grid_.SetReadOnly(readOnly_);
  UpdateScope update(Updates);
  grid_.Clear();
  OpenDossierTable(table_, nullptr, QFileInfo(tableName_).absolutePath().toStdString(), name.toStdString(), "", false);
  LoadRows();
}

bool ModelEditorLogic::LocateId(int64_t Id) { return Id != 0 && LocateInteger(table_, "IDUNICO", Id); }

bool ModelEditorLogic::LocateRow(const QString& Name) { return !Name.isEmpty() && LocateId(RowId(Name)); }

QString ModelEditorLogic::RowNameOf(int64_t Id) const {
  const QString editor = EditorRowName(rows_, Id);
  return grid_.HasRow(editor) ? editor : CategoryRowName(rows_, Id);
}

void ModelEditorLogic::Focus(const QString& Name) {
  if (OnFocusRow)
    OnFocusRow(Name);
  else
    FocusChanged(Name);
}

void ModelEditorLogic::AppendCategory(Command Which) {
  if (readOnly_) return;
  QString label;
  if (!dialogs_.AskNewCategory(label)) return;
  // Located after the dialog, so that PlaceNewRow gets the table on the focused record; located is
  // false when no row is focused.
  const bool located = LocateRow(focused_);
  const RowPlacement where = PlaceNewRow(grid_, table_, focused_, located, Which, true);
  Focus(AppendPlacedRecord(grid_, table_, where, [&] { FillNewCategory(table_, labelField_, label); },
                           [this] { return AddRow(); }));
}

void ModelEditorLogic::AppendItem(Command Which) {
  if (readOnly_) return;
  QString label, kind, first, second;
  if (!dialogs_.AskNewItem(label, kind, first, second)) return;
  const bool located = LocateRow(focused_);
  const RowPlacement where = PlaceNewRow(grid_, table_, focused_, located, Which, false);
  // A negative parent means an entry has no place there: nothing is appended and the focus stays.
  if (where.Parent < 0) return;
  Focus(AppendPlacedRecord(grid_, table_, where, [&] { FillNewEntry(table_, labelField_, label, kind, first, second); },
                           [this] { return AddRow(); }));
}

void ModelEditorLogic::Duplicate() {
  if (readOnly_ || !DuplicateVisible() || !LocateRow(focused_)) return;
  if (!DuplicateRecord(table_)) return;
  // AddRow builds from the current record, so DuplicateRecord has to leave the table on the copy.
  Focus(AddRow());
}

void ModelEditorLogic::Delete() {
  if (readOnly_ || focused_.isEmpty()) return;
  const QString word = grid_.IsCategoryRow(focused_) ? QStringLiteral("categoria") : QStringLiteral("voce");
  if (!LocateRow(focused_)) return;
  if (!AskYesNo(services_, QStringLiteral("Eliminare la ") + word + QStringLiteral(" selezionata?"), MsgDlgBtn::No))
    return;
  // The ids are gathered before the first deletion, since deleting changes the tree being walked
  // and moves the cursor. The list has to include the focused record itself, as nothing else here
  // removes it.
  QStringList ids;
  CollectTreeChildIds(table_, RowId(focused_), ids);
  for (const QString& text : ids) {
    const int64_t id = text.toLongLong();
    if (!LocateId(id)) continue;
    const QString name = RowNameOf(id);
    if (grid_.HasRow(name)) grid_.RemoveRow(name);
    table_.Delete();
  }
  focused_.clear();
}

void ModelEditorLogic::Rename() {
  if (readOnly_ || focused_.isEmpty()) return;
  QString label = grid_.Caption(focused_);
  if (dialogs_.AskRenameItem(label)) grid_.SetCaption(focused_, label);
}

void ModelEditorLogic::Move(bool Up) {
  if (readOnly_ || RowId(focused_) <= 0 || !LocateRow(focused_)) return;
  // Where the table holds several copies, a row never trades places with
  // a row of another copy.
  if (corvane::TField* model = table_.FindField("IDMODELLO")) {
    const int64_t mine = model->AsLargeInt();
    // Steps to the neighbour to read its IDMODELLO; LocateRow then goes back. If the last record
    // of model 1 is moved down and the next one belongs to model 2, nothing is moved; at the
    // table's edge MoveBy gives 0, with the same outcome.
    const bool beside = table_.MoveBy(Up ? -1 : 1) != 0 && model->AsLargeInt() == mine;
    if (!beside || !LocateRow(focused_)) return;
  }
  GridOrder order(grid_, rows_);
  MoveRecordOrder(table_, Up, &order, "IDUNICO", "ORDINE", "PADRE");
}

void ModelEditorLogic::Close() {
  if (readOnly_ || !table_.Active()) {
    table_.Close();
    return;
  }
  // If a write throws, the table stays open, so the form can keep its window and call Close again.
  WriteGridRows(grid_, table_, rows_, labelField_, [this](const QString& Row) { return AnswerField(Row); });
  table_.Close();
}

// ---- check list

ChecklistModelEditorLogic::ChecklistModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs,
                                                     PropertyGridModel& Grid, const QString& TableName,
                                                     bool DeveloperMode, bool ViewOnly)
    : ModelEditorLogic(Services, Dialogs, Grid, TableName, kChecklistRows, "ETICHETTA"),
      developerMode_(DeveloperMode),
      viewOnly_(ViewOnly) {
  // The grid model keeps these callbacks, which point at this object, so it must not fire them
  // after the logic is gone.
  grid_.OnCheckGroupChange = [this](const QString& Name, const QString& Now) { return CheckGroupChange(Name, Now); };
  grid_.OnValuePosted = [this](const QString& Name) {
    if (grid_.Editor(Name).Kind == GridEditorKind::Float) FormulaInputChanged(Name);
  };
}

bool ChecklistModelEditorLogic::ReadOnlyModel(const QString& Name) const {
  // Developer mode wins over both other rules: even with ViewOnly set, ECOBONUS can be edited.
  if (developerMode_) return false;
  return viewOnly_ || Name.compare(QStringLiteral("ECOBONUS"), Qt::CaseInsensitive) == 0 ||
         Name.compare(QStringLiteral("SISMABONUS"), Qt::CaseInsensitive) == 0;
}

QString ChecklistModelEditorLogic::TitleFor(const QString& Name, bool ReadOnly) const {
  return QStringLiteral("Modifica check list [") + Name + (ReadOnly ? QStringLiteral(" - SOLO LETTURA]") : QStringLiteral("]"));
}

void ChecklistModelEditorLogic::LoadRows() {
  for (table_.First(); !table_.Eof(); table_.Next()) AddRow();
}

QString ChecklistModelEditorLogic::AddRow() { return AddChecklistGridRow(grid_, table_); }

const char* ChecklistModelEditorLogic::AnswerField(const QString& RowName) const {
  return grid_.Editor(RowName).Kind == GridEditorKind::CheckGroup ? "RISPOSTACHECK" : "RISPOSTA";
}

void ChecklistModelEditorLogic::FocusChanged(const QString& Name) {
  ModelEditorLogic::FocusChanged(Name);
  RememberStates(Name);
}

void ChecklistModelEditorLogic::RememberStates(const QString& Name) {
  if (grid_.Editor(Name).Kind != GridEditorKind::CheckGroup || grid_.IsCategoryRow(Name)) return;
  const QString value = grid_.Value(Name).toString();
  state_ = value.size() == 2 ? value : QStringLiteral("00");
  stateRow_ = Name;
}

QString ChecklistModelEditorLogic::CheckGroupChange(const QString& Name, const QString& Now) {
  // A group changed without being focused first starts from its own value.
  if (Name != stateRow_) RememberStates(Name);
  // The old state shows which box is new: with "10" remembered and "11" arriving, it is the
  // second. The result is kept as the base for the next change.
  state_ = ExclusiveCheckStates(Now, state_);
  return state_;
}

void ChecklistModelEditorLogic::FormulaInputChanged(const QString& Name) {
  if (!LocateRow(Name)) return;
  // The table first stands on the changed entry, to read IDFORMULA, then on the formula's own
  // record, to read FORMULA.
  const int64_t formulaId = Integer(table_, "IDFORMULA");
  if (formulaId <= 0 || !LocateId(formulaId)) return;
  const QString formulaRow = EditorRowName(rows_, formulaId);
  if (!grid_.HasRow(formulaRow)) return;
  // Values come from the grid, because typed answers are not in the table until Close.
  const QString text = SubstituteFormulaReferences(Text(table_, "FORMULA"), [this](int64_t Id) -> std::optional<double> {
    const QString row = EditorRowName(rows_, Id);
    const QVariant v = grid_.Value(row);
    if (!grid_.HasRow(row) || !v.isValid() || v.isNull()) return 0.0;
    return LenientTextToFloat(grid_.ValueText(row).toStdString());
  });
  double value = 0;
  int position = 0;
  QString error;
  EvaluateFormula(text, value, position, error);
  grid_.SetValue(formulaRow, value);
}

// ---- CILAS

CilasModelEditorLogic::CilasModelEditorLogic(IAppServices& Services, IItemDialogs& Dialogs, PropertyGridModel& Grid,
                                             const QString& TableName)
    : ModelEditorLogic(Services, Dialogs, Grid, TableName, kCilasRows, "DESCRIZIONE") {
  grid_.OnCheckGroupChange = [this](const QString& Name, const QString& Now) { return YesNoGroupChange(grid_, Name, Now); };
}

QString CilasModelEditorLogic::TitleFor(const QString& Name, bool) const {
  return QStringLiteral("Modifica CILA Superbonus [") + Name + u']';
}

QString CilasModelEditorLogic::AddRow() { return AddCilasGridRow(grid_, table_); }

void CilasModelEditorLogic::LoadRows() {
  const bool copies = table_.FindField("IDMODELLO") != nullptr;
  // With IDMODELLO the range is (1, 0), model 1 and parent 0; without it, just parent 0.
  const std::vector<corvane::TVariant> top =
      copies ? std::vector<corvane::TVariant>{corvane::TVariant(1), corvane::TVariant(0)}
             : std::vector<corvane::TVariant>{corvane::TVariant(0)};
  // The top-level rows (of model 1) in table order, then each with its tree.
  std::vector<int64_t> roots;
  // The root ids are collected first, since walking a tree moves the cursor, and the range is
  // lifted before that because child records lie outside it. With roots 3 and 8, the whole tree of
  // 3 is added before that of 8.
  table_.SetRange(top, top);
  try {
    for (table_.First(); !table_.Eof(); table_.Next()) roots.push_back(Integer(table_, "IDUNICO"));
  } catch (...) {
    // A range left behind would hide records from later searches.
    table_.CancelRange();
    throw;
  }
  table_.CancelRange();
  for (const int64_t root : roots) {
    QStringList ids;
    CollectTreeChildIds(table_, root, ids);
    for (const QString& text : ids)
      if (LocateId(text.toLongLong())) AddRow();
  }
}

}  // namespace arv
