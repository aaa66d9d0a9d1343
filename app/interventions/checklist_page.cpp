/*
 * Moves a check list between its table and the grid, and keeps computed rows up to date while the
 * user types. CaricaCheckList fills the grid and remembers the table, which the grid's
 * posted-value callback then hands to ValuePosted. SalvaCheckList writes the answers back, and the
 * two append commands share Append to place a new record and its grid row. All of them find
 * records through the IDUNICO held in the row name, moving the table's cursor as they go.
 */
#include "app/interventions/checklist_page.h"

#include <optional>

#include "app/store/formula_evaluator.h"
#include "app/store/record_helpers.h"
#include "app/ui/model_grid_rows.h"

namespace arv {

namespace {

// A missing or null field counts as 0, which ValuePosted takes as "feeds no formula".
int64_t Integer(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FindField(Field);
  return f != nullptr && !f->IsNull() ? f->AsLargeInt() : 0;
}

QString Text(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* f = Table.FindField(Field);
  return f != nullptr && !f->IsNull() ? QString::fromStdString(f->AsString()) : QString();
}

bool IsCheckGroup(const PropertyGridModel& Grid, const QString& Name) {
  return Grid.Editor(Name).Kind == GridEditorKind::CheckGroup;
}

}  // namespace

ChecklistPage::ChecklistPage(PropertyGridModel& Grid, IItemDialogs& Dialogs) : grid_(Grid), dialogs_(Dialogs) {
  grid_.OnCheckGroupChange = [this](const QString& Name, const QString& Now) {
    return YesNoGroupChange(grid_, Name, Now);
  };
  grid_.OnValuePosted = [this](const QString& Name) {
    // table_ is null until the first load, so values posted before it compute nothing.
    if (table_ != nullptr) ValuePosted(*table_, Name);
  };
}

// Any name other than the first two, an empty one included, gets the last marker.
QString ChecklistPage::AttachmentMarker(const QString& TableName) {
  if (TableName == u"ECOBONUS") return QStringLiteral("$ECB$");
  if (TableName == u"SISMABONUS") return QStringLiteral("$SMB$");
  return QStringLiteral("$BFC$");
}

void ChecklistPage::CaricaCheckList(corvane::TDataSet& Table, const QString& TableName) {
  tableName_ = TableName;
  // The pointer is kept after the load for later posted values, so the dataset object must live as
  // long as the grid can post. ValuePosted copes with a closed table, not with a destroyed one.
  table_ = &Table;
  // The destructor ends the grid update even if reading a record throws; otherwise the grid would
  // stay in its update state.
  struct Update {
    PropertyGridModel& Grid;
    explicit Update(PropertyGridModel& G) : Grid(G) { Grid.BeginUpdate(); }
    ~Update() { Grid.EndUpdate(); }
  } update(grid_);
  grid_.Clear();
  ControlsDisabled quiet(Table);
  for (Table.First(); !Table.Eof(); Table.Next()) AddChecklistGridRow(grid_, Table);
}

void ChecklistPage::SalvaCheckList(corvane::TDataSet& Table) {
  ControlsDisabled quiet(Table);
  // The answer's field depends on the row's editor, so the callback chooses it row by row.
  WriteGridRows(grid_, Table, kChecklistRows, "ETICHETTA", [this](const QString& Row) {
    return IsCheckGroup(grid_, Row) ? "RISPOSTACHECK" : "RISPOSTA";
  });
  // A cleared answer is written back empty, so that it stays cleared.
  for (const QString& name : grid_.RowNames()) {
    if (grid_.IsCategoryRow(name)) continue;
    const QVariant value = grid_.Value(name);
    // Only empty answers go further; the others were handled by WriteGridRows.
    if (value.isValid() && !value.isNull()) continue;
    const int64_t id = GridRowId(kChecklistRows, name);
    if (id == 0 || !LocateInteger(Table, "IDUNICO", id)) continue;
    const char* field = IsCheckGroup(grid_, name) ? "RISPOSTACHECK" : "RISPOSTA";
    // An answer already null in the table needs no edit, so rows never answered are left
    // untouched.
    if (Table.FieldByName(field)->IsNull()) continue;
    Table.Edit();
    Table.FieldByName(field)->Clear();
    Table.Post();
  }
}

void ChecklistPage::ValuePosted(corvane::TDataSet& Table, const QString& Name) {
  if (!Table.Active()) return;
  const int64_t id = GridRowId(kChecklistRows, Name);
  // The order of the two searches matters, as each moves the cursor. For row 5 with IDFORMULA 9,
  // record 5 is found and its IDFORMULA read, then record 9 is found, and FORMULA is read from
  // there.
  if (id <= 0 || !LocateInteger(Table, "IDUNICO", id)) return;
  const int64_t formulaId = Integer(Table, "IDFORMULA");
  if (formulaId <= 0 || !LocateInteger(Table, "IDUNICO", formulaId)) return;
  const QString formulaRow = EditorRowName(kChecklistRows, formulaId);
  if (!grid_.HasRow(formulaRow)) return;
  // Set when a referenced row is absent or empty. The result is then cleared rather than computed
  // with a 0 in the gap.
  bool missing = false;
  const QString text = SubstituteFormulaReferences(Text(Table, "FORMULA"), [&](int64_t Ref) -> std::optional<double> {
    const QString row = EditorRowName(kChecklistRows, Ref);
    const QVariant v = grid_.HasRow(row) ? grid_.Value(row) : QVariant();
    if (!v.isValid() || v.isNull()) {
      missing = true;
      return std::nullopt;
    }
    return LenientTextToFloat(grid_.ValueText(row).toStdString());
  });
  double value = 0;
  int position = 0;
  QString error;
  // missing is tested first, so a formula with gaps is never evaluated.
  if (missing || !EvaluateFormula(text, value, position, error))
    grid_.SetValue(formulaRow, QVariant());
  else
    grid_.SetValue(formulaRow, value);
}

// Three outcomes: an unknown row gives the default Focus, a category only its caption, and an
// entry its Id too. The marker is set only with a positive Id.
ChecklistPage::Focus ChecklistPage::FocusChanged(const QString& Name) {
  Focus focus;
  if (!grid_.HasRow(Name)) return focus;
  focus.Description = grid_.Caption(Name);
  if (grid_.IsCategoryRow(Name)) return focus;
  focus.Id = GridRowId(kChecklistRows, Name);
  if (focus.Id > 0) focus.Marker = AttachmentMarker(tableName_);
  return focus;
}

QString ChecklistPage::Append(corvane::TDataSet& Table, RowCommand Which, const QString& Focused, bool Category,
                              const std::function<void()>& Fill) {
  const int64_t id = grid_.HasRow(Focused) ? GridRowId(kChecklistRows, Focused) : 0;
  // Leaves the cursor on the focused record when it exists, and tells PlaceNewRow whether it does.
  const bool located = id != 0 && LocateInteger(Table, "IDUNICO", id);
  const RowPlacement where = PlaceNewRow(grid_, Table, Focused, located, Which, Category);
  // A negative parent means there is no place for the row; Fill has not run and no record has been
  // added.
  if (where.Parent < 0) return {};
  ControlsDisabled quiet(Table);
  return AppendPlacedRecord(grid_, Table, where, Fill, [&] { return AddChecklistGridRow(grid_, Table); });
}

QString ChecklistPage::AppendCategory(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) {
  QString label;
  // The dialog comes before any access to the table, so cancelling it leaves records and cursor
  // alone.
  if (!dialogs_.AskNewCategory(label)) return {};
  return Append(Table, Which, Focused, true, [&] { FillNewCategory(Table, "ETICHETTA", label); });
}

QString ChecklistPage::AppendItem(corvane::TDataSet& Table, RowCommand Which, const QString& Focused) {
  QString label, kind, first, second;
  if (!dialogs_.AskNewItem(label, kind, first, second)) return {};
  // Fill captures the local texts by reference, which works because Append uses it before
  // returning.
  return Append(Table, Which, Focused, false,
                [&] { FillNewEntry(Table, "ETICHETTA", label, kind, first, second); });
}

std::unique_ptr<ICheckListPage> MakeProgramCheckListPage(PropertyGridModel& Grid, IItemDialogs& Dialogs) {
  return std::make_unique<ChecklistPage>(Grid, Dialogs);
}

}  // namespace arv
