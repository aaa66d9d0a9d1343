/*
 * Keeps the grid's rows as a tree in which each row owns its children, with a hash from name to
 * row for direct lookup. Model indexes carry the row's address, so the name-based calls and Qt's
 * index-based calls reach the same object. Add and Clear announce themselves to the views unless
 * an update bracket is open, in which case one reset at its end covers them. User edits enter
 * through setData, which checks, adjusts, stores, signals and then reports; SetValue stores
 * directly.
 */
#include "app/ui/property_grid_model.h"

#include <QSize>
#include <algorithm>

#include "app/store/italian_format.h"
#include "app/store/formula_evaluator.h"

namespace arv {

// Rows are held by unique_ptr, so their addresses survive growth and reordering of the lists; the
// hash, the Parent links and the model indexes all rely on that. Parent does not own. A Height of
// -1 means not set.
struct PropertyGridModel::Row {
  QString Name, Caption;
  bool Category = false;
  QVariant Value;
  GridRowEditor Editor;
  int Height = -1;
  Row* Parent = nullptr;
  std::vector<std::unique_ptr<Row>> Children;
};

PropertyGridModel::PropertyGridModel(QObject* Parent) : QAbstractItemModel(Parent) {}
PropertyGridModel::~PropertyGridModel() = default;

// Gives null for an unknown name, which the callers turn into a default result or no action.
PropertyGridModel::Row* PropertyGridModel::Find(const QString& Name) const { return byName_.value(Name, nullptr); }

// An invalid index stands for the root and gives null. The pointer in an index is usable only
// while its row exists.
PropertyGridModel::Row* PropertyGridModel::RowOf(const QModelIndex& Index) const {
  return Index.isValid() ? static_cast<Row*>(Index.internalPointer()) : nullptr;
}

std::vector<std::unique_ptr<PropertyGridModel::Row>>& PropertyGridModel::Siblings(const Row* R) {
  return R->Parent ? R->Parent->Children : top_;
}

namespace {

// The position of R in List; -1 when it is not there.
template <typename List>
int PositionIn(const List& Rows, const void* R) {
  for (size_t i = 0; i < Rows.size(); ++i)
    if (Rows[i].get() == R) return int(i);
  return -1;
}

}  // namespace

QModelIndex PropertyGridModel::IndexOfRow(const Row* R, int Column) const {
  // Null gives the invalid index, which is how Qt names the root; callers can therefore pass the
  // parent of a top-level row unchecked.
  if (R == nullptr) return {};
  const auto& list = R->Parent ? R->Parent->Children : top_;
  return createIndex(PositionIn(list, R), Column, const_cast<Row*>(R));
}

// Also refuses an empty name, since that stands for the top level and for "no row". The parent
// must already be there, so callers add from the top down.
bool PropertyGridModel::Add(std::unique_ptr<Row> R, const QString& Parent) {
  if (R->Name.isEmpty() || Find(R->Name) != nullptr) return false;
  Row* parent = nullptr;
  if (!Parent.isEmpty()) {
    parent = Find(Parent);
    if (parent == nullptr) return false;
  }
  auto& list = parent ? parent->Children : top_;
  const int at = int(list.size());
  // Views must hear of the insertion before the list changes and again after it. The row is
  // appended, so under a parent with two children it is announced at position 2.
  if (updating_ == 0) beginInsertRows(IndexOfRow(parent, 0), at, at);
  R->Parent = parent;
  // Registered before the move below, which leaves R empty.
  byName_.insert(R->Name, R.get());
  list.push_back(std::move(R));
  if (updating_ == 0) endInsertRows();
  return true;
}

bool PropertyGridModel::AddCategoryRow(const QString& Name, const QString& Caption, const QString& Parent) {
  auto row = std::make_unique<Row>();
  row->Name = Name;
  row->Caption = Caption;
  row->Category = true;
  return Add(std::move(row), Parent);
}

// The value is stored as given: the length limit, upper-casing and hooks apply only to edits made
// through setData.
bool PropertyGridModel::AddEditorRow(const QString& Name, const QString& Caption, const QVariant& Value,
                                     const GridRowEditor& Editor, const QString& Parent) {
  auto row = std::make_unique<Row>();
  row->Name = Name;
  row->Caption = Caption;
  row->Value = Value;
  row->Editor = Editor;
  return Add(std::move(row), Parent);
}

void PropertyGridModel::Clear() {
  if (updating_ == 0) beginResetModel();
  top_.clear();
  // The hash does not own the rows, so it must be emptied together with the tree or its pointers
  // would dangle.
  byName_.clear();
  if (updating_ == 0) endResetModel();
}

void PropertyGridModel::BeginUpdate() {
  if (updating_++ == 0) beginResetModel();
}

void PropertyGridModel::EndUpdate() {
  // A call without an open bracket is ignored, so the count cannot go below zero.
  if (updating_ > 0 && --updating_ == 0) endResetModel();
}

bool PropertyGridModel::HasRow(const QString& Name) const { return Find(Name) != nullptr; }

bool PropertyGridModel::IsCategoryRow(const QString& Name) const {
  const Row* r = Find(Name);
  return r != nullptr && r->Category;
}

QStringList PropertyGridModel::RowNames() const {
  QStringList out;
  // A std::function because the lambda has to call itself. A category A holding x and y, followed
  // by B, gives A, x, y, B.
  std::function<void(const std::vector<std::unique_ptr<Row>>&)> walk = [&](const auto& List) {
    for (const auto& r : List) {
      out << r->Name;
      walk(r->Children);
    }
  };
  walk(top_);
  return out;
}

// Empty for an unknown row as well as for a top-level one.
QString PropertyGridModel::ParentName(const QString& Name) const {
  const Row* r = Find(Name);
  return r != nullptr && r->Parent != nullptr ? r->Parent->Name : QString();
}

QStringList PropertyGridModel::ChildNames(const QString& Name) const {
  QStringList out;
  if (const Row* r = Find(Name))
    for (const auto& c : r->Children) out << c->Name;
  return out;
}

int PropertyGridModel::RowIndex(const QString& Name) const {
  const Row* r = Find(Name);
  if (r == nullptr) return -1;
  return PositionIn(r->Parent ? r->Parent->Children : top_, r);
}

void PropertyGridModel::MoveRow(const QString& Name, int Index) {
  Row* r = Find(Name);
  if (r == nullptr) return;
  auto& list = Siblings(r);
  const int from = PositionIn(list, r);
  // The list holds at least the row itself, so the upper bound is never negative. An Index of 99
  // among four siblings becomes 3.
  const int to = std::clamp(Index, 0, int(list.size()) - 1);
  if (from == to) return;
  const QModelIndex parent = IndexOfRow(r->Parent, 0);
  // Qt's destination is the position before which the row lands.
  beginMoveRows(parent, from, from, parent, to > from ? to + 1 : to);
  // Erasing first closes the gap, so "to" is the final position in both directions. In a, b, c, d,
  // moving 0 to 2 gives b, c, a, d and is announced as destination 3; moving 3 to 1 gives a, d, b,
  // c and is announced as 1.
  auto moved = std::move(list[size_t(from)]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(moved));
  endMoveRows();
}

void PropertyGridModel::Forget(Row* R) {
  byName_.remove(R->Name);
  for (auto& c : R->Children) Forget(c.get());
}

void PropertyGridModel::RemoveRow(const QString& Name) {
  Row* r = Find(Name);
  if (r == nullptr) return;
  auto& list = Siblings(r);
  const int at = PositionIn(list, r);
  beginRemoveRows(IndexOfRow(r->Parent, 0), at, at);
  // Must precede the erase, which frees the row and everything under it. Afterwards all those
  // names can be used again.
  Forget(r);
  list.erase(list.begin() + at);
  endRemoveRows();
}

QString PropertyGridModel::Caption(const QString& Name) const {
  const Row* r = Find(Name);
  return r ? r->Caption : QString();
}

void PropertyGridModel::SetCaption(const QString& Name, const QString& Caption) {
  Row* r = Find(Name);
  if (r == nullptr) return;
  r->Caption = Caption;
  const QModelIndex at = IndexOfRow(r, 0);
  emit dataChanged(at, at);
}

QVariant PropertyGridModel::Value(const QString& Name) const {
  const Row* r = Find(Name);
  return r ? r->Value : QVariant();
}

// Works in read-only mode too, which limits edits but not the program. Categories have no value
// and are left alone.
void PropertyGridModel::SetValue(const QString& Name, const QVariant& Value) {
  Row* r = Find(Name);
  if (r == nullptr || r->Category) return;
  r->Value = Value;
  const QModelIndex at = IndexOfRow(r, 1);
  emit dataChanged(at, at);
}

// A value that does not convert to the kind's type is shown as its plain text rather than hidden.
// Check groups and text rows take the default branch.
QString PropertyGridModel::FormatValue(const QVariant& Value, GridEditorKind Kind) {
  if (!Value.isValid() || Value.isNull()) return {};
  switch (Kind) {
    case GridEditorKind::Float: {
      bool ok = false;
      const double v = Value.toDouble(&ok);
      return ok ? ItalianFormat::FormatFloat(v, FloatFormat::Number, 18, 2) : Value.toString();
    }
    case GridEditorKind::Date: {
      const QDate d = Value.toDate();
      return d.isValid() ? d.toString(ItalianFormat::ShortDateFormat()) : Value.toString();
    }
    default: return Value.toString();
  }
}

QString PropertyGridModel::DisplayText(const QString& Name) const {
  const Row* r = Find(Name);
  return r ? FormatValue(r->Value, r->Editor.Kind) : QString();
}

QString PropertyGridModel::ValueText(const QString& Name) const {
  const Row* r = Find(Name);
  if (r == nullptr || !r->Value.isValid() || r->Value.isNull()) return {};
  // Only a true double takes this form; an integer stored in a Float row still gets the display
  // text.
  if (r->Editor.Kind == GridEditorKind::Float && r->Value.typeId() == QMetaType::Double)
    return FormulaNumberText(r->Value.toDouble());
  return FormatValue(r->Value, r->Editor.Kind);
}

// The reference points into the row and lasts only as long as it does; an unknown name gets a
// shared default editor.
const GridRowEditor& PropertyGridModel::Editor(const QString& Name) const {
  static const GridRowEditor none;
  const Row* r = Find(Name);
  return r ? r->Editor : none;
}

void PropertyGridModel::SetRowHeight(const QString& Name, int Height) {
  Row* r = Find(Name);
  // An unchanged height raises no signal, so repeating a layout with the same results costs the
  // views nothing.
  if (r == nullptr || r->Height == Height) return;
  r->Height = Height;
  emit dataChanged(IndexOfRow(r, 0), IndexOfRow(r, 1), {Qt::SizeHintRole});
}

int PropertyGridModel::RowHeight(const QString& Name) const {
  const Row* r = Find(Name);
  return r ? r->Height : -1;
}

void PropertyGridModel::SetReadOnly(bool Value) {
  if (readOnly_ == Value) return;
  readOnly_ = Value;
  // The signal spans the top-level rows only. An empty model has no last row to name, so it sends
  // none.
  if (!top_.empty()) emit dataChanged(index(0, 0), index(int(top_.size()) - 1, 1));
}

QModelIndex PropertyGridModel::IndexOf(const QString& Name, int Column) const { return IndexOfRow(Find(Name), Column); }

QString PropertyGridModel::NameOf(const QModelIndex& Index) const {
  const Row* r = RowOf(Index);
  return r ? r->Name : QString();
}

QModelIndex PropertyGridModel::index(int RowNo, int Column, const QModelIndex& Parent) const {
  if (Column < 0 || Column > 1 || RowNo < 0) return {};
  const Row* parent = RowOf(Parent);
  const auto& list = parent ? parent->Children : top_;
  if (RowNo >= int(list.size())) return {};
  return createIndex(RowNo, Column, list[size_t(RowNo)].get());
}

QModelIndex PropertyGridModel::parent(const QModelIndex& Child) const {
  const Row* r = RowOf(Child);
  return r && r->Parent ? IndexOfRow(r->Parent, 0) : QModelIndex();
}

int PropertyGridModel::rowCount(const QModelIndex& Parent) const {
  // By Qt's convention children hang from column 0 only, matching the column that parent()
  // returns.
  if (Parent.isValid() && Parent.column() != 0) return 0;
  const Row* parent = RowOf(Parent);
  return int(parent ? parent->Children.size() : top_.size());
}

int PropertyGridModel::columnCount(const QModelIndex&) const { return 2; }

QVariant PropertyGridModel::data(const QModelIndex& Index, int Role) const {
  const Row* r = RowOf(Index);
  if (r == nullptr) return {};
  // Applies to both columns and to categories, so it comes before the tests below. A height of 0
  // counts as set.
  if (Role == Qt::SizeHintRole) return r->Height >= 0 ? QVariant(QSize(-1, r->Height)) : QVariant();
  if (Index.column() == 0) return Role == Qt::DisplayRole || Role == Qt::ToolTipRole ? QVariant(r->Caption) : QVariant();
  if (r->Category) return {};
  switch (Role) {
    case Qt::DisplayRole: return FormatValue(r->Value, r->Editor.Kind);
    case Qt::EditRole: return r->Value;
    case kEditorKindRole: return int(r->Editor.Kind);
    default: return {};
  }
}

// Refuses categories, the caption column, other roles and read-only rows. Otherwise it stores the
// value even when it equals the old one, so each accepted call is posted.
bool PropertyGridModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  Row* r = RowOf(Index);
  if (r == nullptr || r->Category || Index.column() != 1 || Role != Qt::EditRole) return false;
  if (readOnly_ || r->Editor.ReadOnly) return false;
  QVariant value = Value;
  if (r->Editor.Kind == GridEditorKind::CheckGroup && OnCheckGroupChange)
    value = OnCheckGroupChange(r->Name, Value.toString());
  // The limit is applied before upper-casing: with MaxLength 4, "abcdef" becomes "abcd" and then
  // "ABCD". An invalid value skips this and is stored as Null, not as empty text.
  if (r->Editor.Kind == GridEditorKind::Text && value.isValid()) {
    QString text = value.toString();
    if (r->Editor.MaxLength > 0) text.truncate(r->Editor.MaxLength);
    if (r->Editor.UpperCase) text = text.toUpper();
    value = text;
  }
  r->Value = value;
  // Sent before the hook below, so the open editor already shows the adjusted value when
  // OnValuePosted runs.
  emit dataChanged(Index, Index);
  // A copy, so that the handler still has a valid name if it removes the row.
  const QString name = r->Name;
  if (OnValuePosted) OnValuePosted(name);
  return true;
}

Qt::ItemFlags PropertyGridModel::flags(const QModelIndex& Index) const {
  const Row* r = RowOf(Index);
  if (r == nullptr) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // These conditions mirror the refusals in setData and must change with them; otherwise an editor
  // could open on a value that cannot be stored.
  if (Index.column() == 1 && !r->Category && !readOnly_ && !r->Editor.ReadOnly) f |= Qt::ItemIsEditable;
  return f;
}

}  // namespace arv
