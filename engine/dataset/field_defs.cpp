/*
 * Keeps a dataset's field and index definitions as named items, finds them by name or field list,
 * and builds fields from them. Several setters store a value and call Changed; a notification that
 * reaches TDefCollection::Update outside a refresh clears the up-to-date mark, so the next
 * parameterless Update asks the dataset again. GetIndexForFields refreshes first, while lookups by
 * name search only what the collection already holds.
 */
#include "engine/dataset/field_defs.h"

#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_messages.h"

namespace corvane {

int DefaultFieldSize(TFieldType DataType) {
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return 20;
    case ftBytes:
    case ftVarBytes: return 16;
    case ftBCD: return 4;
    case ftArray: return 10;
    case ftGuid: return 38;
    default: return 0;
  }
}

// ---- TDefCollection

TNamedItem* TDefCollection::Find(const std::string& AName) const {
  const int i = IndexOf(AName);
  return i < 0 ? nullptr : static_cast<TNamedItem*>(Item(i));
}

// Scans in item order, so among duplicate names the lowest index wins.
int TDefCollection::IndexOf(const std::string& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(static_cast<TNamedItem*>(Item(i))->Name(), AName)) return i;
  return -1;
}

void TDefCollection::Update(TCollectionItem* Item) {
  // UpdateDefs raises the count before it opens its bracket, and the count drops only after the
  // bracket closes, since locals are destroyed in reverse order. Items the dataset adds during a
  // refresh therefore don't clear the mark.
  if (FInternalUpdate == 0) FUpdated = false;
  TCollection::Update(Item);
}

// ---- TFieldDef

TFieldDef::TFieldDef(TDefCollection* Owner) : TNamedItem(Owner) {}

TFieldDef::TFieldDef(TDefCollection* Owner, const std::string& Name, TFieldType DataType, int Size,
                     bool Required, int FieldNo)
    : TNamedItem(Owner) {
  TUpdateBracket bracket(Owner);
  SetName(Name);
  // Written directly, not through SetDataType, so no default size is filled in: ftString with Size
  // 0 stays at 0, not 20.
  FDataType = DataType;
  FSize = Size;
  FFieldNo = FieldNo;
  if (Required) FAttributes.Include(faRequired);
}

void TFieldDef::SetDataType(TFieldType Value) {
  FDataType = Value;
  // An equal type is not skipped: setting ftString again on a definition of size 50 puts it back
  // to 20 and clears the precision.
  FPrecision = 0;
  FSize = DefaultFieldSize(Value);
  Changed(false);
}

void TFieldDef::SetSize(int Value) {
  if (Value == FSize) return;
  FSize = Value;
  Changed(false);
}

void TFieldDef::SetAttributes(const TFieldAttributes& Value) {
  if (Value == FAttributes) return;
  FAttributes = Value;
  Changed(false);
}

void TFieldDef::SetRequired(bool Value) {
  // Editing a copy lets SetAttributes compare it with the stored set and notify only on a real
  // change.
  TFieldAttributes a = FAttributes;
  if (Value) a.Include(faRequired);
  else a.Exclude(faRequired);
  SetAttributes(a);
}

void TFieldDef::Assign(const TFieldDef& Source) {
  TUpdateBracket bracket(Collection());
  SetFieldNo(Source.FieldNo());
  SetName(Source.Name());
  // Must come before size and precision, which it resets. For a source of ftString and size 50,
  // this step gives 20 and SetSize then restores 50.
  SetDataType(Source.DataType());
  SetSize(Source.Size());
  SetPrecision(Source.Precision());
  SetAttributes(Source.Attributes());
  SetInternalCalcField(Source.InternalCalcField());
}

bool TFieldDef::HasFieldClass() const { return corvane::HasFieldClass(FDataType); }

TField* TFieldDef::CreateField(TComponent* Owner, const std::string& FieldName) {
  std::unique_ptr<TField> field(CreateFieldOfType(Owner, FDataType));
  if (!field) DatabaseErrorFmt(SUnknownFieldType, Name());
  field->SetSize(FSize);
  field->SetFieldName(FieldName.empty() ? Name() : FieldName);
  field->SetFieldNo(FFieldNo);
  field->SetRequired(FAttributes.Contains(faRequired));
  field->SetReadOnly(FAttributes.Contains(faReadonly));
  if (FInternalCalcField) field->SetFieldKind(fkInternalCalc);
  if (auto* text = dynamic_cast<TStringField*>(field.get()))
    text->FixedChar = FAttributes.Contains(faFixed) || FDataType == ftFixedChar;
  auto* defs = dynamic_cast<TDefCollection*>(Collection());
  // Attached last, once name, number, size and kind are set, so the dataset gets a configured
  // field. Without a dataset the field is returned unattached.
  if (defs != nullptr && defs->DataSet() != nullptr) field->SetDataSet(defs->DataSet());
  return field.release();
}

// ---- TFieldDefs

void TFieldDefs::CheckName(const std::string& Name) const {
  if (Name.empty()) DatabaseError(ComponentMessage(DataSet(), SFieldNameMissing));
}

TFieldDef* TFieldDefs::Add(const std::string& Name, TFieldType DataType, int Size, bool Required) {
  CheckName(Name);
  TUpdateBracket bracket(this);
  return new TFieldDef(this, Name, DataType, Size, Required, 0);
}

TFieldDef* TFieldDefs::Find(const std::string& Name) const {
  // Hides the base Find, hence the qualified call. To test whether a name exists without an
  // exception, use IndexOf.
  auto* def = static_cast<TFieldDef*>(TDefCollection::Find(Name));
  if (def == nullptr) DatabaseError(ComponentMessage(DataSet(), FormatMessage(SFieldNotFound, Name)));
  return def;
}

void TFieldDefs::Update() {
  // The collection is marked current only after InitFieldDefs returns; if that raises, the next
  // call asks again. With no dataset, definitions added by hand stay as they are.
  if (DataSet() != nullptr) UpdateDefs([this] { DataSet()->InitFieldDefs(); });
}

// ---- TIndexDef

TIndexDef::TIndexDef(TDefCollection* Owner, const std::string& Name, const std::string& Fields,
                     const TIndexOptions& Options)
    : TNamedItem(Owner) {
  SetName(Name);
  // One string holds either the field list or the expression; ixExpression in the options decides
  // which of Fields and Expression returns it.
  FFieldExpression = Fields;
  FOptions = Options;
}

std::string TIndexDef::Fields() const { return FOptions.Contains(ixExpression) ? std::string() : FFieldExpression; }

std::string TIndexDef::Expression() const {
  return FOptions.Contains(ixExpression) ? FFieldExpression : std::string();
}

void TIndexDef::SetFields(const std::string& Value) {
  // Equal text is not enough to return early: if it is stored as an expression, ixExpression must
  // still be dropped.
  if (Value == FFieldExpression && !FOptions.Contains(ixExpression)) return;
  FOptions.Exclude(ixExpression);
  FFieldExpression = Value;
  Changed(false);
}

void TIndexDef::SetExpression(const std::string& Value) {
  if (Value == FFieldExpression && FOptions.Contains(ixExpression)) return;
  FOptions.Include(ixExpression);
  FFieldExpression = Value;
  Changed(false);
}

void TIndexDef::SetDescFields(const std::string& Value) {
  if (Value == FDescFields) return;
  // Clearing the list leaves ixDescending set; only SetOptions can remove it.
  if (!Value.empty()) FOptions.Include(ixDescending);
  FDescFields = Value;
  Changed(false);
}

void TIndexDef::SetCaseInsFields(const std::string& Value) {
  if (Value == FCaseInsFields) return;
  if (!Value.empty()) FOptions.Include(ixCaseInsensitive);
  FCaseInsFields = Value;
  Changed(false);
}

void TIndexDef::SetOptions(const TIndexOptions& Value) {
  FOptions = Value;
  // Fields() reads the options just stored. With fields "A;B" and ixDescending, DescFields becomes
  // "A;B"; with ixExpression also set, Fields() is empty and so DescFields stays empty.
  if (FOptions.Contains(ixDescending) && FDescFields.empty()) FDescFields = Fields();
  Changed(false);
}

std::string TIndexDef::DisplayName() const {
  if (Name().empty() && FOptions.Contains(ixPrimary)) return SPrimaryIndexName;
  return Name();
}

// ---- TIndexDefs

TIndexDef* TIndexDefs::Add(const std::string& Name, const std::string& Fields, const TIndexOptions& Options) {
  TUpdateBracket bracket(this);
  return new TIndexDef(this, Name, Fields, Options);
}

TIndexDef* TIndexDefs::Find(const std::string& Name) const {
  auto* def = static_cast<TIndexDef*>(TDefCollection::Find(Name));
  if (def == nullptr) DatabaseError(ComponentMessage(DataSet(), FormatMessage(SIndexNotFound, Name)));
  return def;
}

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& Fields, bool CaseInsensitive) {
  Update();
  const size_t n = Fields.size();
  auto eligible = [CaseInsensitive](const TIndexDef* d) {
    // CaseInsensitive narrows the choice only when true; when false, indexes of both kinds
    // qualify. Field names are compared without regard to case either way.
    return !d->Options().Contains(ixExpression) && (!CaseInsensitive || d->Options().Contains(ixCaseInsensitive));
  };
  // Exact matches get a full pass of their own, so for "Name" an index on "Name" wins even if one
  // on "Name;City" comes earlier.
  for (int i = 0; i < Count(); ++i) {
    TIndexDef* d = (*this)[i];
    if (eligible(d) && SameText(d->Fields(), Fields)) return d;
  }
  for (int i = 0; i < Count(); ++i) {
    TIndexDef* d = (*this)[i];
    if (!eligible(d)) continue;
    const std::string fields = d->Fields();
    // The character after the prefix must be a separator. For "Name", n is 4: "Name;City" has ';'
    // at position 4 and matches, "NameExt" has 'E' there and does not.
    if (fields.size() >= n && SameText(fields.substr(0, n), Fields) && (fields.size() == n || fields[n] == ';'))
      return d;
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(const std::string& Fields) {
  TIndexDef* d = GetIndexForFields(Fields, false);
  if (d == nullptr) DatabaseError(ComponentMessage(DataSet(), FormatMessage(SNoIndexForFields, Fields)));
  return d;
}

void TIndexDefs::Update() {
  if (DataSet() != nullptr) UpdateDefs([this] { DataSet()->UpdateIndexDefs(); });
}

}  // namespace corvane
