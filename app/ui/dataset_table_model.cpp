/*
 * Shows a dataset as a Qt table from a copied snapshot of its rows, so that views can ask for cell
 * texts without moving the dataset. Link passes the dataset's notifications to the On... handlers,
 * which either reload the snapshot or refresh one row. While a record is edited or inserted, live_
 * takes the place of its stored row. Edits go the other way, from setData through WriteText to the
 * field and a post. The flags reloading_ and moving_ and the set in Walking keep the model from
 * answering changes it causes itself.
 */
#include "app/ui/dataset_table_model.h"

#include <QColor>
#include <QFont>
#include <set>

#include "app/store/record_helpers.h"

namespace arv {

using corvane::TDataSet;
using corvane::TField;

namespace {

// Engine strings are decoded as UTF-8; WriteText encodes with toStdString, the exact counterpart.
QString FromEngine(const std::string& Text) { return QString::fromStdString(Text); }

// Upper-casing makes the look-up in textRules_ ignore case: rules set for "Importo" and "IMPORTO"
// share one entry.
std::string KeyIndex(const QString& Key) { return Key.toUpper().toStdString(); }

bool IsNumberType(corvane::TFieldType Type) {
  switch (Type) {
    case corvane::ftSmallint:
    case corvane::ftInteger:
    case corvane::ftWord:
    case corvane::ftFloat:
    case corvane::ftCurrency:
    case corvane::ftBCD:
    case corvane::ftAutoInc:
    case corvane::ftLargeint:
      return true;
    default:
      return false;
  }
}

// Datasets being walked by a model's reload: the deDataSetChange that the
// walk's EnableControls sends to every link of the dataset is not a change.
std::set<const TDataSet*>& Walking() {
  // One set serves all models. With two models on one dataset, the walk of the first must not make
  // the second start a walk of its own.
  static std::set<const TDataSet*> walking;
  return walking;
}

}  // namespace

// Opening, data and layout changes share one handler, because each may alter the columns as well
// as the rows. The scroll distance and the changed field are dropped: the handlers find the row by
// bookmark and read the whole record again.
class DatasetTableModel::Link : public corvane::TDataLink {
 public:
  explicit Link(DatasetTableModel& Model) : model_(Model) {}

 protected:
  void ActiveChanged() override { model_.OnDataSetChanged(); }
  void DataSetChanged() override { model_.OnDataSetChanged(); }
  void LayoutChanged() override { model_.OnDataSetChanged(); }
  void DataSetScrolled(int) override { model_.OnScrolled(); }
  void RecordChanged(TField*) override { model_.OnRecordChanged(); }
  void EditingChanged() override { model_.OnStateChanged(); }

 private:
  DatasetTableModel& model_;
};

DatasetTableModel::DatasetTableModel(TDataSet* DataSet, QObject* Parent)
    : QAbstractTableModel(Parent),
      source_(std::make_unique<corvane::TDataSource>(nullptr)),
      link_(std::make_unique<Link>(*this)) {
  // The link joins the source before the dataset is set, so the model already listens when
  // SetDataSet runs.
  link_->SetDataSource(source_.get());
  SetDataSet(DataSet);
}

// The link is detached first, so that letting go of the dataset cannot call back into a model
// being destroyed.
DatasetTableModel::~DatasetTableModel() {
  link_->SetDataSource(nullptr);
  source_->SetDataSet(nullptr);
}

void DatasetTableModel::SetDataSet(TDataSet* DataSet) {
  source_->SetDataSet(DataSet);
  Reload();
}

// Only these two states have a live row. Read tests for dsBrowse instead, since a walk must be
// avoided in every other state too.
bool DatasetTableModel::Editing() const {
  const TDataSet* ds = DataSet();
  return ds != nullptr && (ds->State() == corvane::dsEdit || ds->State() == corvane::dsInsert);
}

// Picks the mildest signal that covers the difference. Records A, B, C read again as A, C, B cause
// a reset; the same three in the same order with a new text in B send dataChanged for row 1 alone.
void DatasetTableModel::Reload() {
  Snapshot next = Read();
  // The sizes are compared before the loop indexes both lists. When the bookmarks match in order,
  // rowOfBookmark_ still holds and is left as it is.
  bool same = next.Fields == fields_ && next.Rows.size() == rows_.size() && next.Inserted == insertedRow_;
  for (size_t r = 0; same && r < rows_.size(); ++r) same = next.Rows[r].Bookmark == rows_[r].Bookmark;
  if (!same) {
    beginResetModel();
    fields_ = std::move(next.Fields);
    rows_ = std::move(next.Rows);
    rowOfBookmark_ = std::move(next.RowOf);
    insertedRow_ = next.Inserted;
    live_ = std::move(next.Live);
    currentRow_ = next.Current;
    endResetModel();
    // Sent even when the number is the same as before: a reset clears a selection model's current
    // index, and BindCurrentRow has to set it again.
    emit CurrentRowChanged(currentRow_);
    return;
  }
  // The same records: only texts may differ, and views keep their selection.
  live_ = std::move(next.Live);
  const int last = int(fields_.size()) - 1;
  for (size_t r = 0; r < rows_.size(); ++r) {
    if (next.Rows[r].Display == rows_[r].Display && next.Rows[r].Edit == rows_[r].Edit &&
        next.Rows[r].Style == rows_[r].Style)
      continue;
    rows_[r] = std::move(next.Rows[r]);
    if (last >= 0) emit dataChanged(index(int(r), 0), index(int(r), last));
  }
  // The inserted row sits one past the stored rows and has no earlier copy to compare with, so it
  // is announced each time.
  if (insertedRow_ && last >= 0) emit dataChanged(index(int(rows_.size()), 0), index(int(rows_.size()), last));
  if (next.Current != currentRow_) {
    currentRow_ = next.Current;
    emit CurrentRowChanged(currentRow_);
  }
}

std::vector<TField*> DatasetTableModel::VisibleFields() const {
  std::vector<TField*> fields;
  TDataSet* ds = DataSet();
  if (ds == nullptr) return fields;
  if (!columns_.empty()) {
    // Every own column yields exactly one entry, null when it has no field, because KeyOf and
    // headerData use one index for both columns_ and fields_.
    for (const GridColumn& column : columns_)
      fields.push_back(column.FieldName.isEmpty() ? nullptr : ds->FindField(column.FieldName.toStdString()));
    return fields;
  }
  if (LeadingRowNumber()) fields.push_back(nullptr);
  for (TField* f : ds->Fields())
    if (f->Visible()) fields.push_back(f);
  return fields;
}

DatasetTableModel::Row DatasetTableModel::ReadCurrent() const { return ReadCurrent(fields_); }

// Copies the record the dataset is on at this moment. The caller must know that a dataset is set,
// as it is not checked here. Read passes its own field list because fields_ still holds the old
// columns at that point.
DatasetTableModel::Row DatasetTableModel::ReadCurrent(const std::vector<TField*>& Fields) const {
  Row row;
  TDataSet* ds = DataSet();
  // An inserted record is not given a bookmark, so the one in its row stays empty.
  if (ds->State() != corvane::dsInsert) row.Bookmark = ds->Bookmark();
  const bool keyed = !textRules_.empty() || styleRule_ != nullptr;
  for (size_t c = 0; c < Fields.size(); ++c) {
    TField* f = Fields[c];
    QString display = f != nullptr ? FromEngine(f->DisplayText()) : QString();
    if (keyed) {
      const QString key = KeyOf(Fields, int(c));
      // The rule replaces the display text only. The edit text stays the field's own, so an editor
      // never starts from decorated text.
      if (const auto rule = textRules_.find(KeyIndex(key)); rule != textRules_.end()) display = rule->second(*ds, display);
      if (styleRule_ != nullptr) row.Style.push_back(styleRule_(*ds, key));
    }
    row.Display << display;
    row.Edit << (f != nullptr ? FromEngine(f->Text()) : QString());
  }
  return row;
}

// Builds the next snapshot apart from the one views are using; Reload decides how to install it. A
// dataset in browse state is walked from first to last, otherwise the stored rows are reused.
DatasetTableModel::Snapshot DatasetTableModel::Read() {
  Snapshot next;
  TDataSet* ds = DataSet();
  // A closed dataset shows nothing, not even columns: its fields may go.
  if (ds == nullptr || !ds->Active()) return next;
  next.Fields = VisibleFields();
  if (ds->State() != corvane::dsBrowse) {
    // The rows stay as they were read last: a walk would post the edited
    // record or end the dataset's other state.
    if (next.Fields == fields_) {
      // Copied, not moved, since Reload still compares against rows_ and views still read it.
      next.Rows = rows_;
      next.RowOf = rowOfBookmark_;
    } else if (ds->State() == corvane::dsEdit) {
      // Nothing read yet (the model came while the record was being
      // edited): the edited record is the one row known until the edit ends.
      next.Rows.push_back(ReadCurrent(next.Fields));
      next.RowOf.emplace(next.Rows.back().Bookmark, 0);
    }
    next.Inserted = ds->State() == corvane::dsInsert;
    if (Editing()) next.Live = ReadCurrent(next.Fields);
    // With 5 stored rows, numbered 0 to 4, the inserted record becomes row 5.
    next.Current = next.Inserted ? int(next.Rows.size()) : currentRow_;
    if (!next.Inserted && Editing()) {
      const auto it = next.RowOf.find(ds->Bookmark());
      next.Current = it == next.RowOf.end() ? -1 : it->second;
    }
    return next;
  }
  // Sets and clears both marks by scope, so they are also cleared when a display rule or the
  // dataset throws. A mark left behind would make the model ignore later changes.
  struct Walk {
    DatasetTableModel* M;
    TDataSet* D;
    Walk(DatasetTableModel* Model, TDataSet* DataSet) : M(Model), D(DataSet) {
      M->reloading_ = true;
      Walking().insert(D);
    }
    ~Walk() {
      Walking().erase(D);
      M->reloading_ = false;
    }
  } walk(this, ds);
  // Taken before beforeRead_ runs, so a hook that moves the dataset does not alter the record the
  // walk returns to.
  const corvane::TBookmark here = ds->Bookmark();
  if (beforeRead_ != nullptr) beforeRead_();
  {
    // This block ends before walk is destroyed, so what is announced when the controls come back
    // on is still ignored.
    ControlsDisabled disabled(*ds);
    ds->First();
    while (!ds->Eof()) {
      // The size before push_back is the row's own number: 0 for the first record, 1 for the
      // second.
      next.RowOf.emplace(ds->Bookmark(), int(next.Rows.size()));
      next.Rows.push_back(ReadCurrent(next.Fields));
      ds->Next();
    }
    // Without a usable bookmark the dataset is left on its first record, and the look-up below
    // then finds that row.
    if (!here.empty() && ds->BookmarkValid(here))
      ds->GotoBookmark(here);
    else
      ds->First();
  }
  if (!ds->IsEmpty()) {
    const auto it = next.RowOf.find(ds->Bookmark());
    next.Current = it == next.RowOf.end() ? -1 : it->second;
  }
  return next;
}

// Looks the bookmark up in the stored snapshot without a walk. The result is -1 for a closed or
// empty dataset and for a record the snapshot does not know.
int DatasetTableModel::ComputeCurrentRow() const {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active()) return -1;
  if (ds->State() == corvane::dsInsert) return int(rows_.size());
  return ds->IsEmpty() ? -1 : RowOf(ds->Bookmark());
}

// Emitting only on a real change also ends the round trip with a view tied by BindCurrentRow.
void DatasetTableModel::UpdateCurrentRow() {
  const int row = ComputeCurrentRow();
  if (row != currentRow_) {
    currentRow_ = row;
    emit CurrentRowChanged(row);
  }
}

void DatasetTableModel::OnDataSetChanged() {
  // During MoveCurrent a change means only that another record became current, so the rows are not
  // read again.
  if (reloading_ || moving_ || Walking().count(DataSet()) != 0) return;
  if (Editing()) {
    OnStateChanged();
    return;
  }
  Reload();
}

void DatasetTableModel::OnScrolled() {
  if (reloading_) return;
  UpdateCurrentRow();
}

// Refreshes one row without a walk. During an edit the values go to live_ and the stored row keeps
// what was read last; otherwise the stored row itself is replaced.
void DatasetTableModel::OnRecordChanged() {
  if (reloading_ || DataSet() == nullptr || !DataSet()->Active()) return;
  if (Editing()) {
    live_ = ReadCurrent();
    const int row = insertedRow_ ? int(rows_.size()) : currentRow_;
    if (row >= 0 && !fields_.empty()) emit dataChanged(index(row, 0), index(row, int(fields_.size()) - 1));
    return;
  }
  if (currentRow_ >= 0 && currentRow_ < int(rows_.size()) && !DataSet()->IsEmpty()) {
    rows_[size_t(currentRow_)] = ReadCurrent();
    if (!fields_.empty()) emit dataChanged(index(currentRow_, 0), index(currentRow_, int(fields_.size()) - 1));
  }
}

// Follows the dataset into and out of editing: adds the extra row when an insert starts, removes
// it when the insert ends, and fills live_ when an edit begins.
void DatasetTableModel::OnStateChanged() {
  if (reloading_ || DataSet() == nullptr) return;
  TDataSet* ds = DataSet();
  const bool inserting = ds->Active() && ds->State() == corvane::dsInsert;
  if (inserting && !insertedRow_) {
    beginInsertRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
    insertedRow_ = true;
    // Filled before endInsertRows, because views may ask for the new row's cells as soon as that
    // call announces it.
    live_ = ReadCurrent();
    endInsertRows();
  } else if (!inserting && insertedRow_) {
    // Posted or cancelled. The dataset is not settled yet: the change it
    // announces next reads the rows again. A view whose current row goes
    // with the removed one must not move the dataset off its record.
    struct Settling {
      bool& Flag;
      explicit Settling(bool& F) : Flag(F) { Flag = true; }
      ~Settling() { Flag = false; }
    } settling(settling_);
    beginRemoveRows(QModelIndex(), int(rows_.size()), int(rows_.size()));
    insertedRow_ = false;
    endRemoveRows();
    return;
  } else if (Editing()) {
    live_ = ReadCurrent();
  } else if (!columns_.empty() && VisibleFields() != fields_) {
    // An edit ended after a column was bound anew.
    Reload();
    return;
  }
  // The order matters: OnRecordChanged writes the dataset's record into the row currentRow_ names,
  // so that number must be right first.
  UpdateCurrentRow();
  OnRecordChanged();
}

int DatasetTableModel::rowCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : int(rows_.size()) + (insertedRow_ ? 1 : 0);
}

int DatasetTableModel::columnCount(const QModelIndex& Parent) const {
  return Parent.isValid() ? 0 : int(fields_.size());
}

// Texts and styles come from the snapshot; the field is asked only for its type.
QVariant DatasetTableModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || Index.column() >= int(fields_.size()) || Index.row() >= rowCount()) return {};
  const Row& row = *RowAt(Index.row());
  switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      // Computed from the position and not stored, so row 0 shows 1 in both roles.
      if (IsRowNumberColumn(Index.column())) return QString::number(Index.row() + 1);
      if (Index.column() >= row.Display.size() || (Role == Qt::DisplayRole && IsTickColumn(Index.column())))
        return {};
      return Role == Qt::DisplayRole ? row.Display[Index.column()] : row.Edit[Index.column()];
    case Qt::CheckStateRole:
      if (Index.column() >= row.Edit.size() || !IsTickColumn(Index.column())) return {};
      // Any text other than "True", an empty one included, shows as unticked.
      return row.Edit[Index.column()].compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                            : Qt::Unchecked;
    case Qt::TextAlignmentRole:
      if (TField* field = FieldAt(Index.column()); field != nullptr && IsNumberType(field->DataType()))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return {};
    case Qt::FontRole:
      if (StyleAt(Index.row(), Index.column()).Bold) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::BackgroundRole:
      if (StyleAt(Index.row(), Index.column()).ReadOnly) return QColor(0xE8, 0xE8, 0xE8);
      return {};
    default:
      return {};
  }
}

bool DatasetTableModel::IsTickColumn(int Column) const {
  TField* field = FieldAt(Column);
  return field != nullptr && field->DataType() == corvane::ftBoolean && !IsRowNumberColumn(Column) &&
         textRules_.find(KeyIndex(ColumnKey(Column))) == textRules_.end();
}

// REQUIRES: 0 <= RowIndex < rowCount(). With 5 stored rows and an insert under way, index 5 gives
// live_; while row 2 is being edited, index 2 does. The pointer holds only until the rows change.
const DatasetTableModel::Row* DatasetTableModel::RowAt(int RowIndex) const {
  const bool live = Editing() && RowIndex == (insertedRow_ ? int(rows_.size()) : currentRow_);
  return live ? &live_ : &rows_[size_t(RowIndex)];
}

DatasetTableModel::CellStyle DatasetTableModel::StyleAt(int RowIndex, int Column) const {
  if (RowIndex < 0 || Column < 0 || Column >= int(fields_.size()) || RowIndex >= rowCount()) return {};
  const Row& row = *RowAt(RowIndex);
  return size_t(Column) < row.Style.size() ? row.Style[size_t(Column)] : CellStyle{};
}

// Goes by the key, so an own column of that name shows the position too.
bool DatasetTableModel::IsRowNumberColumn(int Column) const {
  return !rowNumberKey_.isEmpty() && ColumnKey(Column).compare(rowNumberKey_, Qt::CaseInsensitive) == 0;
}

void DatasetTableModel::SetCellText(const QString& Key, CellTextRule Rule) {
  if (Rule == nullptr)
    textRules_.erase(KeyIndex(Key));
  else
    textRules_[KeyIndex(Key)] = std::move(Rule);
  // While editing, the stored rows keep their old texts until they are next read.
  if (!Editing()) Reload();
}

void DatasetTableModel::SetCellStyle(CellStyleRule Rule) {
  styleRule_ = std::move(Rule);
  if (!Editing()) Reload();
}

void DatasetTableModel::SetRowNumberColumn(const QString& Key) {
  rowNumberKey_ = Key;
  if (!Editing()) Reload();
}

void DatasetTableModel::SetBeforeRead(std::function<void()> Prepare) { beforeRead_ = std::move(Prepare); }

// The reference points into the snapshot or to a shared empty string, so copy the text if it must
// outlive a reload.
const QString& DatasetTableModel::EditText(int RowIndex, int Column) const {
  static const QString none;
  if (RowIndex < 0 || Column < 0 || Column >= int(fields_.size()) || RowIndex >= rowCount()) return none;
  const Row& row = *RowAt(RowIndex);
  return Column < row.Edit.size() ? row.Edit[Column] : none;
}

// A cell is either tickable or text-editable, never both. setData tests the same flags, so a cell
// made read-only by the style rule also refuses writes from code.
Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  TField* field = FieldAt(Index.column());
  TDataSet* ds = DataSet();
  if (field != nullptr && ds != nullptr && !field->ReadOnly() && !field->Calculated() && ds->CanModify() &&
      !StyleAt(Index.row(), Index.column()).ReadOnly)
    f |= IsTickColumn(Index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
  return f;
}

bool DatasetTableModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (!Index.isValid()) return false;
  if (Role == Qt::CheckStateRole) {
    if (!(flags(Index) & Qt::ItemIsUserCheckable)) return false;
    return WriteText(Index, Value.toInt() == Qt::Checked ? QStringLiteral("True") : QStringLiteral("False"));
  }
  if (Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable)) return false;
  return WriteText(Index, Value.toString());
}

// Each cell edit is posted at once. If the record was already being edited, its other pending
// values are posted along with this one.
bool DatasetTableModel::WriteText(const QModelIndex& Index, const QString& Text) {
  TField* field = FieldAt(Index.column());
  TDataSet* ds = DataSet();
  if (field == nullptr || ds == nullptr || !ds->Active()) return false;
  const bool insertedRow = insertedRow_ && Index.row() == int(rows_.size());
  try {
    // Stays inside the try, because moving to the row first posts a pending edit, and that post
    // can fail as well.
    if (!insertedRow && Index.row() != currentRow_) GoToRow(Index.row());
    if (!Editing()) ds->Edit();
    field->SetText(Text.toStdString());
    ds->Post();
  } catch (const std::exception& e) {
    lastError_ = QString::fromStdString(e.what());
    // Cancelled before EditFailed is emitted, so listeners find the record out of its edit.
    if (Editing()) ds->Cancel();
    emit EditFailed(lastError_);
    return false;
  }
  lastError_.clear();
  return true;
}

// A caption set through SetCaption wins, then "#" for the leading row number, then the own
// column's caption, then the field's label or the column's name.
QVariant DatasetTableModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  if (Role != Qt::DisplayRole) return {};
  if (Orientation == Qt::Vertical) return Section + 1;
  if (Section < 0 || Section >= int(fields_.size())) return {};
  if (const auto caption = captions_.find(ColumnKey(Section).toUpper().toStdString()); caption != captions_.end())
    return caption->second;
  TField* field = FieldAt(Section);
  if (LeadingRowNumber() && Section == 0) return QStringLiteral("#");
  if (!columns_.empty() && !columns_[size_t(Section)].Caption.isEmpty()) return columns_[size_t(Section)].Caption;
  return field != nullptr ? FromEngine(field->DisplayLabel()) : columns_[size_t(Section)].Name;
}

void DatasetTableModel::SetCaption(const QString& Key, const QString& Caption) {
  const std::string key = Key.toUpper().toStdString();
  if (Caption.isEmpty())
    captions_.erase(key);
  else
    captions_[key] = Caption;
  // Only a column on show is announced. The caption is kept by key, so it may be set before the
  // dataset is open.
  const int column = ColumnOf(Key);
  if (column >= 0) emit headerDataChanged(Qt::Horizontal, column, column);
}

TField* DatasetTableModel::FieldAt(int Column) const {
  return Column >= 0 && Column < int(fields_.size()) ? fields_[size_t(Column)] : nullptr;
}

QString DatasetTableModel::ColumnKey(int Column) const { return KeyOf(fields_, Column); }

QString DatasetTableModel::KeyOf(const std::vector<TField*>& Fields, int Column) const {
  if (Column < 0 || Column >= int(Fields.size())) return {};
  // The size is checked because SetColumns during an edit replaces columns_ at once, while fields_
  // follows only after the edit.
  if (!columns_.empty()) return size_t(Column) < columns_.size() ? columns_[size_t(Column)].Name : QString();
  if (Fields[size_t(Column)] == nullptr) return rowNumberKey_;
  return FromEngine(Fields[size_t(Column)]->FieldName());
}

int DatasetTableModel::ColumnOf(const QString& Key) const {
  for (int c = 0; c < int(fields_.size()); ++c)
    if (ColumnKey(c).compare(Key, Qt::CaseInsensitive) == 0) return c;
  return -1;
}

void DatasetTableModel::SetColumns(std::vector<GridColumn> Columns) {
  columns_ = std::move(Columns);
  if (!Editing()) Reload();
}

void DatasetTableModel::BindColumn(const QString& Column, const QString& FieldName) {
  for (GridColumn& column : columns_)
    if (column.Name.compare(Column, Qt::CaseInsensitive) == 0) {
      // Binding to the same field again costs no walk.
      if (column.FieldName == FieldName) return;
      column.FieldName = FieldName;
      if (!Editing()) Reload();
      return;
    }
}

QString DatasetTableModel::ColumnFieldName(const QString& Column) const {
  for (const GridColumn& column : columns_)
    if (column.Name.compare(Column, Qt::CaseInsensitive) == 0) return column.FieldName;
  return {};
}

// The inserted row has no entry in rows_ and so gives an empty bookmark, by which GoToRow and
// BindCurrentRow pass over it.
corvane::TBookmark DatasetTableModel::BookmarkAt(int Row) const {
  return Row >= 0 && Row < int(rows_.size()) ? rows_[size_t(Row)].Bookmark : corvane::TBookmark();
}

int DatasetTableModel::RowOf(const corvane::TBookmark& Bookmark) const {
  const auto it = rowOfBookmark_.find(Bookmark);
  return it == rowOfBookmark_.end() ? -1 : it->second;
}

void DatasetTableModel::GoToRow(int Row) {
  if (settling_) return;
  // The row is turned into a bookmark before MoveCurrent posts a pending edit, since that post may
  // reload and renumber the rows.
  const corvane::TBookmark b = BookmarkAt(Row);
  if (!b.empty() && DataSet() != nullptr) MoveCurrent([&] { DataSet()->GotoBookmark(b); });
}

void DatasetTableModel::MoveCurrent(const std::function<void()>& Move) {
  TDataSet* ds = DataSet();
  if (ds == nullptr || !ds->Active()) {
    Move();
    return;
  }
  // Done before moving_ is set, so that a change announced by the post still reloads the rows.
  ds->CheckBrowseMode();
  // The destructor also runs when Move throws, so the flag is cleared and the current row is
  // brought up to date either way.
  struct Moving {
    DatasetTableModel& Model;
    explicit Moving(DatasetTableModel& M) : Model(M) { Model.moving_ = true; }
    ~Moving() {
      Model.moving_ = false;
      Model.UpdateCurrentRow();
    }
  } moving(*this);
  Move();
}

// Each side acts only when the rows differ, which stops the two connections from calling each
// other without end. A row of -1 leaves the view's index where it is, and a scroll keeps the
// view's column.
void BindCurrentRow(DatasetTableModel& Model, QItemSelectionModel& Selection) {
  QObject::connect(&Selection, &QItemSelectionModel::currentRowChanged, &Model,
                   [&Model](const QModelIndex& Current, const QModelIndex&) {
                     if (Current.isValid() && Current.row() != Model.CurrentRow() &&
                         Current.row() < int(Model.rowCount()) && !Model.BookmarkAt(Current.row()).empty())
                       Model.GoToRow(Current.row());
                   });
  QObject::connect(&Model, &DatasetTableModel::CurrentRowChanged, &Selection, [&Model, &Selection](int Row) {
    const QModelIndex current = Selection.currentIndex();
    if (Row < 0 || (current.isValid() && current.row() == Row)) return;
    Selection.setCurrentIndex(Model.index(Row, current.isValid() ? current.column() : 0),
                              QItemSelectionModel::NoUpdate);
  });
}

}  // namespace arv
