/*
 * Helpers over a dataset's current record: they settle pending edits, copy and duplicate records,
 * renumber the display order, gather the ids of a subtree and read numbers from loosely typed
 * variants. The record the cursor stands on at entry is the input of the copying and ordering
 * functions. The two shift functions share ShiftOrders and the two tree functions share
 * CollectIds, while DuplicateRecord finishes through AssignOrderFromId.
 */
#include "app/store/record_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

using corvane::TDataSet;
using corvane::TField;
using corvane::TVariant;

// ---- posting

void PostIfEditing(TDataSet* DataSet) {
  if (DataSet != nullptr && DataSet->Active() &&
      (DataSet->State() == corvane::dsEdit || DataSet->State() == corvane::dsInsert))
    DataSet->Post();
}

void CancelIfEditing(TDataSet& DataSet) noexcept {
  try {
    // Errors from Cancel are swallowed because an exception leaving a noexcept function would end
    // the program.
    if (DataSet.State() == corvane::dsEdit || DataSet.State() == corvane::dsInsert) DataSet.Cancel();
  } catch (...) {
  }
}

void PostAllTables(corvane::TComponent& Owner) {
  for (int i = 0; i < Owner.ComponentCount(); ++i)
    if (auto* table = dynamic_cast<corvane::TCorvaneTable*>(Owner.Components(i))) PostIfEditing(table);
}

// ---- copies

void CopyRecordFields(TDataSet& Source, TDataSet& Dest, bool Append, bool PostAfter) {
  if (Append)
    Dest.Append();
  else
    Dest.Edit();
  for (TField* to : Dest.Fields()) {
    TField* from = Source.FindField(to->FieldName());
    // A field without a namesake in Source keeps what Append or Edit left in it, and an
    // auto-increment field is never overwritten.
    if (from == nullptr || to->DataType() == corvane::ftAutoInc) continue;
    if (to->DataType() == corvane::ftString || to->DataType() == corvane::ftMemo)
      to->SetAsString(from->Text());
    else
      to->SetValue(from->IsNull() ? TVariant::Null() : from->Value());
  }
  if (PostAfter) Dest.Post();
}

// Swaps in two handlers that carry the values from the old record to the new one. They capture
// this, so the scope has to outlive the insert, and its destructor puts the saved handlers back.
CopyOnAppendScope::CopyOnAppendScope(TDataSet& DataSet)
    : dataSet_(DataSet), beforeInsert_(DataSet.BeforeInsert), onNewRecord_(DataSet.OnNewRecord) {
  dataSet_.BeforeInsert = [this](TDataSet* D) {
    // The values are taken here because the source is still the current record; by OnNewRecord the
    // new one has replaced it. An empty dataset leaves the copy empty.
    copy_.clear();
    if (!D->IsEmpty())
      for (TField* f : D->Fields())
        if (f->FieldKind() == corvane::fkData && f->DataType() != corvane::ftAutoInc && !f->IsNull())
          copy_.emplace_back(f, f->Value());
    if (beforeInsert_) beforeInsert_(D);
  };
  dataSet_.OnNewRecord = [this](TDataSet* D) {
    for (auto& [field, value] : copy_) field->SetValue(value);
    // The dataset's own handler runs last, so a default it sets wins over the copied value.
    if (onNewRecord_) onNewRecord_(D);
  };
}

CopyOnAppendScope::~CopyOnAppendScope() {
  dataSet_.BeforeInsert = beforeInsert_;
  dataSet_.OnNewRecord = onNewRecord_;
}

bool DuplicateRecord(TDataSet& DataSet) {
  if (DataSet.IsEmpty()) return false;
  if (auto* engine = dynamic_cast<corvane::TCorvaneDataSet*>(&DataSet)) {
    // The engine's dataset copies the record itself, BLOBs into new BLOBs.
    struct Off {
      // Clears the flag even when Insert or Post throws; otherwise later inserts would copy
      // records too.
      corvane::TCorvaneDataSet* D;
      ~Off() { D->CopyOnAppend = false; }
    } off{engine};
    engine->CopyOnAppend = true;
    DataSet.Insert();
    DataSet.Post();
  } else {
    CopyOnAppendScope copy(DataSet);
    DataSet.Insert();
    DataSet.Post();
  }
  // The copy carries its source's ORDINE, so it gets its own id instead: a copy with IDUNICO 12 of
  // a record with ORDINE 7 ends with ORDINE 12.
  if (DataSet.FindField("ORDINE") != nullptr) AssignOrderFromId(DataSet, "IDUNICO", "ORDINE");
  return true;
}

// ---- display order

bool AssignOrderFromId(TDataSet& DataSet, const std::string& IdField, const std::string& OrderField) {
  // A pending record is posted before its id is read, so that an id given on posting is there.
  PostIfEditing(&DataSet);
  const int64_t id = DataSet.FieldByName(IdField)->AsLargeInt();
  DataSet.Edit();
  DataSet.FieldByName(OrderField)->SetAsLargeInt(id);
  DataSet.Post();
  return id != 0;
}

// Walks from the first record and stops on the first match. A failed search leaves the cursor at
// the end, not where it was.
bool LocateInteger(TDataSet& DataSet, const std::string& Field, int64_t Value) {
  TField* field = DataSet.FieldByName(Field);
  for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
    if (!field->IsNull() && field->AsLargeInt() == Value) return true;
  return false;
}

namespace {

void SetOrder(TDataSet& DataSet, const std::string& OrderField, int64_t Order) {
  DataSet.Edit();
  DataSet.FieldByName(OrderField)->SetAsLargeInt(Order);
  DataSet.Post();
}

// Adds Delta to the current record's order and to all higher ones, counting on a dataset sorted by
// OrderField. It goes from the last record backwards so that, with a positive Delta, a shifted
// record does not come up again. With orders 1, 2, 3, 4, the cursor on 2 and Delta 1, it writes 5,
// 4, 3, stops at 1 and returns 2, the freed position.
int64_t ShiftOrders(TDataSet& DataSet, const std::string& OrderField, IOrderedGridRows* Grid, int64_t Delta) {
  PostIfEditing(&DataSet);
  ControlsDisabled disabled(DataSet);
  TField* order = DataSet.FieldByName(OrderField);
  const int64_t from = order->AsLargeInt();
  DataSet.Last();
  while (!DataSet.IsEmpty()) {
    const int64_t o = order->AsLargeInt();
    if (o < from) break;
    SetOrder(DataSet, OrderField, o + Delta);
    if (Grid != nullptr) {
      const int64_t id = DataSet.FieldByName("IDUNICO")->AsLargeInt();
      const int k = Grid->RowIndex(id);
      if (k >= 0) Grid->SetRowIndex(id, int(k + Delta));
    }
    // No move means the first record was just shifted, which ends the walk when no order lies
    // below the starting one.
    if (DataSet.MoveBy(-1) == 0) break;
  }
  return from;
}

}  // namespace

// Exchanges the order values of the current record and its neighbour. If id 5 has order 3 and id 8
// below it order 4, moving down writes 3 to id 8, finds id 5 again and writes 4 there. Finding it
// by id matters because the first write can re-sort the dataset.
void MoveRecordOrder(TDataSet& DataSet, bool Up, IOrderedGridRows* Grid, const std::string& IdField,
                     const std::string& OrderField, const std::string& GroupField) {
  ControlsDisabled disabled(DataSet);
  TField* order = DataSet.FieldByName(OrderField);
  TField* id = DataSet.FieldByName(IdField);
  TField* group = GroupField.empty() ? nullptr : DataSet.FindField(GroupField);
  const int64_t o = order->AsLargeInt();
  const int64_t i = id->AsLargeInt();
  const int64_t g = group != nullptr ? group->AsLargeInt() : -1;
  int64_t n = -1;
  int gridIndex = -1;
  const bool moved = DataSet.MoveBy(Up ? -1 : 1) != 0;
  // A neighbour in another group leaves n at -1, so nothing is exchanged across a group's border.
  if (moved && (g == -1 || group->AsLargeInt() == g)) {
    n = order->AsLargeInt();
    if (Grid != nullptr) gridIndex = Grid->RowIndex(id->AsLargeInt());
    SetOrder(DataSet, OrderField, o);
  }
  // The search stands first in the condition so that the cursor returns to the starting record
  // even when there was nothing to exchange.
  if (LocateInteger(DataSet, IdField, i) && n >= 0) {
    SetOrder(DataSet, OrderField, n);
    if (gridIndex >= 0 && Grid != nullptr) Grid->SetRowIndex(i, gridIndex);
  }
}

int64_t ShiftRecordOrder(TDataSet& DataSet, const std::string& OrderField, int64_t Delta) {
  return ShiftOrders(DataSet, OrderField, nullptr, Delta);
}

int64_t ShiftChecklistOrder(TDataSet& DataSet, const std::string& OrderField, IOrderedGridRows* Grid,
                            int64_t Delta) {
  return ShiftOrders(DataSet, OrderField, Grid, Delta);
}

// ---- trees

namespace {

void CollectIds(TDataSet& DataSet, int64_t Id, const int64_t* ModelId, QStringList& List) {
  // Children by parent, read in one walk that returns to the current record.
  std::map<int64_t, std::vector<int64_t>> children;
  {
    ControlsDisabled disabled(DataSet);
    const corvane::TBookmark here = DataSet.Bookmark();
    TField* idField = DataSet.FieldByName("IDUNICO");
    TField* parentField = DataSet.FieldByName("PADRE");
    TField* modelField = ModelId != nullptr ? DataSet.FieldByName("IDMODELLO") : nullptr;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
      if (modelField != nullptr && (modelField->IsNull() || modelField->AsLargeInt() != *ModelId)) continue;
      if (parentField->IsNull()) continue;
      children[parentField->AsLargeInt()].push_back(idField->AsLargeInt());
    }
    if (!here.empty()) DataSet.GotoBookmark(here);
  }
  for (auto& [parent, ids] : children) std::sort(ids.begin(), ids.end());

  // Ids already listed are neither repeated nor descended into, which also ends the walk when
  // parents form a loop. Only the starting id is added without this test.
  std::set<QString> listed(List.begin(), List.end());
  // Depth first, as the recursion over the table would visit them.
  std::vector<int64_t> pending{Id};
  bool first = true;
  while (!pending.empty()) {
    const int64_t current = pending.back();
    pending.pop_back();
    const QString text = QString::number(current);
    if (!first && listed.count(text) != 0) continue;
    first = false;
    List << text;
    listed.insert(text);
    const auto it = children.find(current);
    if (it == children.end()) continue;
    // Pushed in reverse so that the smallest id is popped first: if 1 has children 2 and 3, and 2
    // has child 4, the list becomes 1, 2, 4, 3.
    for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
      if (listed.count(QString::number(*child)) == 0) pending.push_back(*child);
  }
}

}  // namespace

void CollectTreeChildIds(TDataSet& DataSet, int64_t Id, QStringList& List) { CollectIds(DataSet, Id, nullptr, List); }

void CollectModelTreeChildIds(TDataSet& DataSet, int64_t Id, int64_t ModelId, QStringList& List) {
  CollectIds(DataSet, Id, &ModelId, List);
}

// ---- variants

double LenientTextToFloat(const std::string& Text) {
  // Accepts either decimal sign. With both present the last one is the decimal: "1.234,56" gives
  // 1234.56. A single separator is taken as decimal, so "1.234" gives 1.234, while a repeated one
  // only groups digits: "1.234.567" gives 1234567.
  std::string t;
  for (char c : Text)
    if (c != ' ' && c != '\t' && c != '\'') t += c;
  if (t.empty()) return 0;
  const size_t dots = size_t(std::count(t.begin(), t.end(), '.'));
  const size_t commas = size_t(std::count(t.begin(), t.end(), ','));
  char decimal = 0;
  if (dots != 0 && commas != 0)
    decimal = t.find_last_of(".,") == t.rfind('.') ? '.' : ',';
  else if (dots == 1)
    decimal = '.';
  else if (commas == 1)
    decimal = ',';
  std::string plain;
  for (char c : t) {
    if (c == decimal)
      plain += '.';
    else if (c != '.' && c != ',')
      plain += c;
  }
  char* end = nullptr;
  const double value = std::strtod(plain.c_str(), &end);
  // The whole text has to be a finite number; "12abc" gives 0, not 12.
  if (end == plain.c_str() || *end != '\0' || !std::isfinite(value)) return 0;
  return value;
}

bool VariantToBoolSafe(const TVariant& Value) { return Value.IsNull() ? false : Value.AsBoolean(); }

int64_t VariantToIntSafe(const TVariant& Value) {
  if (Value.IsNull()) return 0;
  const double v = std::trunc(LenientTextToFloat(Value.AsString()));
  // Converting a double outside the range of int64_t is undefined, so values near or past its
  // limits give 0.
  if (v >= 9.2e18 || v <= -9.2e18) return 0;
  return int64_t(v);
}

// Only the double, currency and BCD types are read; null, integer and text variants give 0.
double VariantToFloatSafe(const TVariant& Value) {
  switch (Value.VarType()) {
    case corvane::varDouble:
    case corvane::varCurrency:
    case corvane::varBCD: return LenientTextToFloat(Value.AsString());
    default: return 0;
  }
}

}  // namespace arv
