/*
 * Reads the catalogue table into a two-level tree and acts on one focused row of it. The state
 * carried between calls is the focused key, not the table's cursor: building the tree walks the
 * cursor over the whole table, and focusing then puts it back. FormShow has to run first, because
 * it creates the table that nearly every other method uses. A pending edit is posted before the
 * cursor moves on or values are taken, and the editing calls throw unless the catalogue is browsed
 * in developer mode.
 */
#include "app/interventions/other_interventions_catalog.h"

#include <map>
#include <stdexcept>

#include "app/store/field_display_texts.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv::interventions {

using corvane::TCorvaneTable;
using corvane::TField;

namespace {

// Null is kept apart from 0: an empty cap becomes nullopt and later an empty text, while a stored
// 0 stays an amount.
std::optional<double> Amount(const TField* Field) {
  if (Field == nullptr || Field->IsNull()) return std::nullopt;
  return Field->AsFloat();
}

// A Null key reads as 0, so a row without PADRE is recognised as a group by comparing with 0.
int64_t IdOf(const TCorvaneTable& Table, const char* Field) {
  const TField* field = Table.FieldByName(Field);
  return field->IsNull() ? 0 : field->AsLargeInt();
}

}  // namespace

QString CatalogCapText(const std::optional<double>& Value) {
  if (!Value) return {};
  return ItalianFormat::FormatFloat(*Value, FloatFormat::Currency, 18, 2);
}

QString CatalogPercentText(const std::optional<double>& Value) {
  if (!Value) return {};
  return QString::fromStdString(FormatItalianNumber(*Value, 2)) + u'%';
}

OtherInterventionsCatalog::OtherInterventionsCatalog(AppContext& Context, IAppServices& Services, Mode Mode_,
                                                     bool DeveloperMode)
    : context_(Context), services_(Services), mode_(Mode_), developer_(DeveloperMode) {}

OtherInterventionsCatalog::~OtherInterventionsCatalog() = default;

void OtherInterventionsCatalog::FormShow() {
  table_ = std::make_unique<TCorvaneTable>(nullptr);
  table_->SetDatabaseName(context_.SystemPath.toStdString());
  table_->SetTableName(kOtherInterventionsTable);
  table_->SetIndexName(kOtherInterventionsOrderIndex);
  table_->SetReadOnly(!Editable());
  table_->Open();
  table_->FieldByName("SPESAAMMISSIBILEMAX")->OnGetText = FormatCurrencyGetText;
  table_->FieldByName("PERCDETRAZIONE")->OnGetText = PercentGetText;
  // The cursor stands on a row from here on, but with focused_ at 0 that row does not count as
  // selected.
  table_->First();
  focused_ = 0;
}

void OtherInterventionsCatalog::FormClose() {
  // The table is still null when FormShow has not run.
  if (table_ != nullptr && table_->Active()) PostIfEditing(table_.get());
}

QString OtherInterventionsCatalog::Caption() const {
  return QString::fromUtf8(mode_ == Mode::Choose ? kChooseOtherCaption : kBrowseOtherCaption);
}

QString OtherInterventionsCatalog::CancelCaption() const {
  return mode_ == Mode::Choose ? QStringLiteral("Annulla") : QStringLiteral("Chiudi");
}

std::vector<CatalogNode> OtherInterventionsCatalog::Tree() {
  std::vector<CatalogNode> groups;
  // Types are collected by their group's key and attached after the walk. Rows (1, PADRE Null),
  // (2, PADRE Null), (5, PADRE 1) and (6, PADRE 1) give group 1 the children 5 and 6, and group 2
  // none.
  std::map<int64_t, std::vector<CatalogNode>> children;
  {
    ControlsDisabled disabled(*table_);
    PostIfEditing(table_.get());
    // The index orders rows by PADRE, then ORDINE: groups first.
    for (table_->First(); !table_->Eof(); table_->Next()) {
      CatalogNode node = CurrentNode();
      if (node.Parent == 0)
        groups.push_back(std::move(node));
      else
        children[node.Parent].push_back(std::move(node));
    }
  }
  // A type whose group is missing is not shown.
  for (CatalogNode& group : groups) {
    const auto found = children.find(group.Id);
    if (found != children.end()) group.Children = std::move(found->second);
  }
  // The walk left the cursor at the end of the table; this returns it to the focused row, after
  // the block that disables the controls has ended.
  Focus(focused_);
  return groups;
}

CatalogNode OtherInterventionsCatalog::CurrentNode() const {
  CatalogNode node;
  node.Id = IdOf(*table_, "IDUNICO");
  node.Parent = IdOf(*table_, "PADRE");
  node.Level = node.Parent == 0 ? 0 : 1;
  node.Descrizione = QString::fromStdString(table_->FieldByName("DESCRIZIONE")->AsString());
  node.SpesaText = CatalogCapText(Amount(table_->FieldByName("SPESAAMMISSIBILEMAX")));
  node.PercText = CatalogPercentText(Amount(table_->FieldByName("PERCDETRAZIONE")));
  return node;
}

void OtherInterventionsCatalog::Focus(int64_t Id) {
  PostIfEditing(table_.get());
  // An id that cannot be located is stored as 0, so focused_ does not keep the key of a deleted
  // row.
  focused_ = Id != 0 && LocateInteger(*table_, "IDUNICO", Id) ? Id : 0;
  if (focused_ == 0) table_->First();
}

bool OtherInterventionsCatalog::FocusedIsType() const {
  // The cursor must still stand on the focused row, since the callers go on to read, delete or
  // move the current record.
  return focused_ != 0 && table_->Active() && !table_->IsEmpty() && IdOf(*table_, "IDUNICO") == focused_ &&
         IdOf(*table_, "PADRE") != 0;
}

bool OtherInterventionsCatalog::TypeFocused() const { return FocusedIsType(); }

bool OtherInterventionsCatalog::Ok() {
  if (!FocusedIsType()) {
    ShowInfo(services_, QString::fromUtf8(kChooseAnIntervention));
    return false;
  }
  PostIfEditing(table_.get());
  Result.Descrizione = QString::fromStdString(table_->FieldByName("DESCRIZIONE")->AsString());
  const TField* code = table_->FieldByName("CODICEADE");
  Result.CodiceAde = code->IsNull() ? 0 : code->AsInteger();
  Result.SpesaMax = Amount(table_->FieldByName("SPESAAMMISSIBILEMAX"));
  Result.PercDetrazione = Amount(table_->FieldByName("PERCDETRAZIONE"));
  lResult = true;
  return true;
}

bool OtherInterventionsCatalog::DoubleClick() {
  if (mode_ != Mode::Choose || !FocusedIsType()) return false;
  return Ok();
}

void OtherInterventionsCatalog::RequireEditable() const {
  if (!Editable()) throw std::logic_error("the catalogue of other interventions is not editable here");
}

int64_t OtherInterventionsCatalog::Add() {
  RequireEditable();
  if (focused_ == 0) return 0;
  // Posts a pending edit and returns to the focused row, from which the group and the code are
  // read next.
  Focus(focused_);
  // With type 12 of group 3 focused the parent is 3; with group 3 itself focused PADRE reads 0 and
  // the parent is again 3.
  const int64_t parent = IdOf(*table_, "PADRE") != 0 ? IdOf(*table_, "PADRE") : focused_;
  // Taken before Append makes the new record current; as a variant, a Null code is carried over as
  // Null.
  const corvane::TVariant code = table_->FieldByName("CODICEADE")->AsVariant();
  {
    ControlsDisabled disabled(*table_);
    table_->Append();
    table_->FieldByName("PADRE")->SetAsLargeInt(parent);
    table_->FieldByName("TIPO")->SetAsInteger(1);
    table_->FieldByName("CODICEADE")->SetAsVariant(code);
    table_->FieldByName("DESCRIZIONE")->SetAsString(kNewOtherIntervention);
    table_->Post();
    AssignOrderFromId(*table_, "IDUNICO", "ORDINE");
  }
  focused_ = IdOf(*table_, "IDUNICO");
  return focused_;
}

bool OtherInterventionsCatalog::Delete() {
  RequireEditable();
  if (!FocusedIsType()) return false;
  if (!AskYesNo(services_, QString::fromUtf8(kDeleteOtherQuestion), MsgDlgBtn::No)) return false;
  table_->Delete();
  // Whatever row the cursor is on after the deletion must not pass for the user's selection.
  focused_ = 0;
  return true;
}

void OtherInterventionsCatalog::Move(bool Up) {
  RequireEditable();
  if (!FocusedIsType()) return;
  PostIfEditing(table_.get());
  MoveRecordOrder(*table_, Up, nullptr, "IDUNICO", "ORDINE", "PADRE");
  // Finds the moved row again by key, wherever the reordering left the cursor.
  Focus(focused_);
}

}  // namespace arv::interventions
