/*
 * Moves field values between their callers and the dataset, and keeps the dataset's list of
 * fields. A read goes from an As... accessor through AsVariant and GetData to the dataset, and the
 * bytes come back through DataToVariant; a write goes through SetAsVariant, VariantToData and
 * SetData. The subclasses supply the two conversions for their types, while TBlobField replaces
 * the write path with BLOB streams. TFields::Add and Remove maintain each field's dataset pointer
 * together with the list, and a rename counter shared by all lists tells FindField when its name
 * index is out of date.
 */
#include "engine/dataset/field.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

template <class T>
std::string Pack(T v) {
  std::string out(sizeof v, '\0');
  std::memcpy(out.data(), &v, sizeof v);
  return out;
}

// Missing bytes read as zero and surplus bytes are ignored, so short data does not cause a read
// past its end.
template <class T>
T Unpack(const std::string& data) {
  T v{};
  std::memcpy(&v, data.data(), std::min(sizeof v, data.size()));
  return v;
}

// UTF-8 text cut to at most Count characters.
std::string CutToChars(const std::string& text, int Count) {
  size_t i = 0;
  for (int chars = 0; i < text.size() && chars < Count; ++chars) {
    // Steps over a lead byte and then its continuation bytes, so no character is split: "añb" cut
    // to 2 characters keeps 3 bytes. A Count of zero or less gives empty text.
    ++i;
    while (i < text.size() && (uint8_t(text[i]) & 0xC0) == 0x80) ++i;
  }
  return text.substr(0, i);
}

}  // namespace

TField::TField(TComponent* AOwner, TFieldType ADataType) : TComponent(AOwner), FDataType(ADataType) {}

// Leaves the dataset's list before the object is gone; otherwise the list would keep a dangling
// pointer.
TField::~TField() {
  Destroying();
  if (FDataSet != nullptr) FDataSet->Fields().Remove(this);
}

void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Must run before Add: Remove resets FDataSet to null and Add sets it to the new dataset. In the
  // other order this line would take the field out of the list it had just joined.
  if (FDataSet != nullptr) FDataSet->Fields().Remove(this);
  if (Value != nullptr) Value->Fields().Add(this);
}

int TField::DataSize() const { return 0; }

bool TField::GetData(std::string& Data) const {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, FFieldName);
  // Inside OnValidate the field reads as the proposed value, not the stored one, so a handler can
  // simply call AsInteger or IsNull. A null FValidateData means that the proposed value is Null.
  if (FValidating) {
    if (FValidateData == nullptr) return false;
    Data = *FValidateData;
    return true;
  }
  return FDataSet->GetFieldData(const_cast<TField*>(this), Data);
}

void TField::SetData(const std::string* Data) {
  if (FDataSet == nullptr) DatabaseErrorFmt(SDataSetMissing, FFieldName);
  FDataSet->SetFieldData(this, Data);
}

bool TField::IsNull() const {
  std::string data;
  return !GetData(data);
}

TVariant TField::AsVariant() const {
  std::string data;
  // Null is told by the result of GetData, not by the length of the data: an empty string that is
  // present remains a value.
  if (!GetData(data)) return TVariant::Null();
  return DataToVariant(data);
}

void TField::SetAsVariant(const TVariant& Value) {
  if (Value.IsEmptyOrNull()) {
    Clear();
    return;
  }
  // The conversion finishes before SetData is called, so a value that cannot be converted raises
  // without touching the record.
  const std::string data = VariantToData(Value);
  SetData(&data);
}

// This and the following accessors test for Null before converting and return the type's zero
// value. A caller that must tell Null from a stored 0 or "" has to ask IsNull.
std::string TField::AsString() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? std::string() : v.AsString();
}
int32_t TField::AsInteger() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? 0 : v.AsInteger();
}
int64_t TField::AsLargeInt() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? 0 : v.AsInt64();
}
double TField::AsFloat() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? 0 : v.AsDouble();
}
TCurrency TField::AsCurrency() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? TCurrency{} : v.AsCurrency();
}
bool TField::AsBoolean() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? false : v.AsBoolean();
}
double TField::AsDateTime() const {
  const TVariant v = AsVariant();
  return v.IsNull() ? 0 : v.AsDateTime();
}

// A handler starts with empty text and replaces the default entirely; if it assigns nothing, the
// result is empty.
std::string TField::GetText(bool DisplayText) const {
  if (OnGetText) {
    std::string text;
    OnGetText(const_cast<TField*>(this), text, DisplayText);
    return text;
  }
  return AsString();
}

// An assigned OnSetText takes over the whole write, so nothing is stored unless the handler does
// it. SetAsString goes directly to SetAsText and bypasses the handler.
void TField::SetText(const std::string& Value) {
  if (OnSetText) OnSetText(this, Value);
  else SetAsText(Value);
}

void TField::SetAsText(const std::string& Value) {
  // Empty text is a real value for these three string types and Null for the others that use this
  // method. ftGuid is not in the list, so an empty GUID text clears the field.
  if (Value.empty() && FDataType != ftString && FDataType != ftFixedChar && FDataType != ftWideString) {
    Clear();
    return;
  }
  SetAsVariant(TVariant(Value));
}

void TField::Validate(const std::string* Data) {
  if (!OnValidate) return;
  // Resets the state on every way out, including an exception from the handler. Otherwise GetData
  // would go on serving the caller's Data pointer after that string is gone.
  struct Restore {
    TField* F;
    ~Restore() {
      F->FValidating = false;
      F->FValidateData = nullptr;
    }
  } restore{this};
  FValidating = true;
  FValidateData = Data;
  OnValidate(this);
}

void TField::Change() {
  if (!OnChange) return;
  // A handler may replace OnChange while it runs: call a copy.
  const TFieldNotifyEvent handler = OnChange;
  handler(this);
}

void TField::AccessError(const char* type_name) const {
  DatabaseError(FormatMessage(FormatMessage(SFieldAccessError, DisplayLabel()).c_str(), type_name));
}

// Each FormatMessage call fills one placeholder, so the order of the arguments must follow the
// message: value, label, low, high. For 70000 in a word field labelled Qty the text ends in "field
// 'Qty'. The allowed range is 0 to 65535".
void TField::RangeError(const std::string& value, const std::string& low, const std::string& high) const {
  std::string text = FormatMessage(SFieldRangeError, value);
  for (const std::string& arg : {DisplayLabel(), low, high}) text = FormatMessage(text.c_str(), arg);
  DatabaseError(text);
}

// ---- strings

TStringField::TStringField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) {
  SetSize(ADataType == ftGuid ? 38 : 20);
  FixedChar = ADataType == ftFixedChar;
}

TVariant TStringField::DataToVariant(const std::string& Data) const { return TVariant(Data); }

// The limit counts characters, not bytes, so text outside ASCII can yield more than Size bytes.
std::string TStringField::VariantToData(const TVariant& Value) const {
  return CutToChars(Value.AsString(), Size());
}

// ---- integers

TIntegerField::TIntegerField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) {}

// These widths must agree with the integer types that DataToVariant unpacks and VariantToData
// packs.
int TIntegerField::DataSize() const {
  switch (DataType()) {
    case ftSmallint:
    case ftWord: return 2;
    case ftLargeint: return 8;
    default: return 4;
  }
}

TVariant TIntegerField::DataToVariant(const std::string& Data) const {
  switch (DataType()) {
    case ftSmallint: return TVariant(Unpack<int16_t>(Data));
    case ftWord: return TVariant(Unpack<uint16_t>(Data));
    case ftLargeint: return TVariant(Unpack<int64_t>(Data));
    default: return TVariant(Unpack<int32_t>(Data));
  }
}

std::string TIntegerField::VariantToData(const TVariant& Value) const {
  const int64_t v = Value.VarType() == varString ? TextToInt64(Value.AsString()) : Value.AsInt64();
  int64_t low = std::numeric_limits<int32_t>::min(), high = std::numeric_limits<int32_t>::max();
  if (DataType() == ftSmallint) low = -32768, high = 32767;
  if (DataType() == ftWord) low = 0, high = 65535;
  // Any int64_t fits this type, so it returns before the 32-bit default limits are applied.
  if (DataType() == ftLargeint) return Pack(v);
  // The test is made on the 64-bit value, before narrowing: 70000 cast to uint16_t would silently
  // become 4464.
  if (v < low || v > high) RangeError(std::to_string(v), std::to_string(low), std::to_string(high));
  if (DataType() == ftSmallint) return Pack(int16_t(v));
  if (DataType() == ftWord) return Pack(uint16_t(v));
  return Pack(int32_t(v));
}

// Parses the text itself, so SetAsVariant receives an integer; empty text becomes Null, not 0.
void TIntegerField::SetAsText(const std::string& Value) {
  if (Value.empty()) Clear();
  else SetAsVariant(TVariant(TextToInt64(Value)));
}

// ---- floats

TFloatField::TFloatField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) {}

TVariant TFloatField::DataToVariant(const std::string& Data) const {
  const double v = Unpack<double>(Data);
  // Rounds to four decimals on reading: 2.34567 becomes 23457 scaled, that is 2.3457. The stored
  // double keeps its digits, but AsFloat also comes through here and sees the rounded value.
  if (DataType() == ftCurrency) return TVariant(TCurrency{int64_t(std::llround(v * 10000.0))});
  return TVariant(v);
}

std::string TFloatField::VariantToData(const TVariant& Value) const {
  return Pack(Value.VarType() == varString ? TextToFloat(Value.AsString()) : Value.AsDouble());
}

void TFloatField::SetAsText(const std::string& Value) {
  if (Value.empty()) Clear();
  else SetAsVariant(TVariant(TextToFloat(Value)));
}

// ---- BCD

TBCDField::TBCDField(TComponent* AOwner) : TField(AOwner, ftBCD) { SetSize(4); }

// Builds the BCD variant from text, so the scaled integer does not pass through a double. A stored
// 123450 stands for 12.345.
TVariant TBCDField::DataToVariant(const std::string& Data) const {
  return TVariant::FromBCD(CurrencyToText({Unpack<int64_t>(Data)}));
}

std::string TBCDField::VariantToData(const TVariant& Value) const { return Pack(Value.AsCurrency().Scaled); }

// ---- Boolean

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner, ftBoolean) {}

TVariant TBooleanField::DataToVariant(const std::string& Data) const {
  // Any non-zero 16-bit value reads as True, while VariantToData writes exactly 1 or 0.
  return TVariant(Unpack<uint16_t>(Data) != 0);
}

std::string TBooleanField::VariantToData(const TVariant& Value) const {
  return Pack(uint16_t(Value.AsBoolean() ? 1 : 0));
}

// ---- date and time

TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) {}

TVariant TDateTimeField::DataToVariant(const std::string& Data) const {
  return TVariant::FromDateTime(Unpack<double>(Data));
}

std::string TDateTimeField::VariantToData(const TVariant& Value) const {
  double v = Value.AsDateTime();
  // A date field drops the time of day and a time field drops the day: 45000.75 is stored as 45000
  // or as 0.75.
  if (DataType() == ftDate) v = std::floor(v);
  if (DataType() == ftTime) v -= std::floor(v);
  return Pack(v);
}

std::string TDateTimeField::GetText(bool DisplayText) const {
  // Null has to go to the base method, which gives empty text; the code below would format it as
  // the date-time 0. The base method also runs the handler.
  if (OnGetText || IsNull()) return TField::GetText(DisplayText);
  const double v = AsDateTime();
  if (DataType() == ftDate) return DateToText(v);
  if (DataType() == ftTime) return TimeToText(v);
  return DateTimeToText(v);
}

// ---- bytes

TBytesField::TBytesField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) { SetSize(16); }

TVariant TBytesField::DataToVariant(const std::string& Data) const { return TVariant::FromBytes(Data); }

std::string TBytesField::VariantToData(const TVariant& Value) const {
  // Cuts first, then pads ftBytes alone: with Size 16, three bytes become 16 for ftBytes and stay
  // three for ftVarBytes.
  std::string bytes = Value.AsString().substr(0, size_t(Size()));
  if (DataType() == ftBytes) bytes.resize(size_t(Size()), '\0');
  return bytes;
}

// ---- BLOB

TBlobField::TBlobField(TComponent* AOwner, TFieldType ADataType) : TField(AOwner, ADataType) {}

std::string TBlobField::ReadAll() const {
  if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, FieldName());
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), bmRead);
  // A dataset that returns no stream makes the BLOB read as empty.
  return stream ? stream->ReadRest() : std::string();
}

// Each write replaces the whole contents. The inner block destroys the stream before the change
// event is sent, so AnnouncesChanges must be asked while the stream still exists.
void TBlobField::WriteAll(const std::string& Data) {
  if (DataSet() == nullptr) DatabaseErrorFmt(SDataSetMissing, FieldName());
  bool announced = false;
  {
    std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(this, bmWrite);
    // Drops the old contents first, so a shorter value does not leave the tail of a longer one
    // behind.
    stream->SetSize(0);
    stream->WriteText(Data);
    announced = stream->AnnouncesChanges();
  }
  // A stream that announces its changes itself gets no second event from here.
  if (!announced) DataSet()->DataEvent(deFieldChange, intptr_t(this));
}

bool TBlobField::IsNull() const {
  // Once the field is modified, the contents decide: zero bytes count as Null. Until then the
  // dataset's answer for the record is used.
  if (FModified) return BlobSize() == 0;
  return TField::IsNull();
}

// Reads the entire BLOB to count its bytes, so avoid calling it in a loop. For a memo this is the
// size before text conversion.
int64_t TBlobField::BlobSize() const { return int64_t(ReadAll().size()); }

void TBlobField::Clear() { WriteAll(std::string()); }

void TBlobField::LoadFromStream(TStream& Stream) {
  // Rewinds first, so the whole stream is loaded wherever its position was; SaveToStream does no
  // such seek on its target.
  Stream.Seek(0, soBeginning);
  WriteAll(Stream.ReadRest());
}

void TBlobField::SaveToStream(TStream& Stream) const { Stream.WriteText(ReadAll()); }

// Goes to WriteAll instead of SetData, so VariantToData is not used on this path. Null is written
// as zero bytes.
void TBlobField::SetAsVariant(const TVariant& Value) {
  if (Value.IsEmptyOrNull()) WriteAll(std::string());
  else WriteAll(IsMemoText() ? DataSet()->MemoTextToBlob(Value.AsString()) : Value.AsString());
}

bool TBlobField::IsMemoText() const {
  // The dataset test protects the callers that go on to use DataSet() for the conversion. Without
  // a dataset they fall through to ReadAll or WriteAll, which raise the error that names the
  // field.
  return (DataType() == ftMemo || DataType() == ftFmtMemo) && DataSet() != nullptr;
}

TVariant TBlobField::DataToVariant(const std::string& Data) const {
  return DataType() == ftMemo || DataType() == ftFmtMemo ? TVariant(Data) : TVariant::FromBytes(Data);
}

std::string TBlobField::VariantToData(const TVariant& Value) const { return Value.AsString(); }

std::string TBlobField::GetText(bool DisplayText) const {
  if (OnGetText) return TField::GetText(DisplayText);
  if (IsMemoText()) return DataSet()->MemoTextFromBlob(ReadAll());
  // BLOBs other than memos give their raw bytes for editing; for display they show the placeholder
  // "(GRAPHIC)" or "(BLOB)" without reading the contents.
  if (DataType() == ftMemo || DataType() == ftFmtMemo || !DisplayText) return ReadAll();
  return "(" + std::string(DataType() == ftGraphic ? "GRAPHIC" : "BLOB") + ")";
}

void TBlobField::SetAsText(const std::string& Value) {
  WriteAll(IsMemoText() ? DataSet()->MemoTextToBlob(Value) : Value);
}

// ---- classes and the list

bool HasFieldClass(TFieldType DataType) {
  switch (DataType) {
    case ftUnknown:
    case ftCursor:
    case ftADT:
    case ftArray:
    case ftReference:
    case ftDataSet: return false;
    default: return true;
  }
}

TField* CreateFieldOfType(TComponent* AOwner, TFieldType DataType) {
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftWideString: return new TStringField(AOwner, DataType);
    case ftGuid: return new TGuidField(AOwner);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    // The general class is created with its DataType, not TSmallintField or TWordField, so test
    // DataType() rather than the C++ class.
    case ftLargeint: return new TIntegerField(AOwner, DataType);
    case ftBoolean: return new TBooleanField(AOwner);
    case ftFloat:
    case ftCurrency: return new TFloatField(AOwner, DataType);
    case ftBCD: return new TBCDField(AOwner);
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp: return new TDateTimeField(AOwner, DataType);
    case ftBytes:
    case ftVarBytes: return new TBytesField(AOwner, DataType);
    // A type that neither this switch nor HasFieldClass names becomes a TBlobField. A new type
    // that is not a BLOB therefore needs its own case here.
    default: return HasFieldClass(DataType) ? new TBlobField(AOwner, DataType) : nullptr;
  }
}

namespace {

// Renames of any field anywhere; an index built before a rename is stale.
std::atomic<uint64_t> gFieldRenames{0};

// The form under which SameText finds two names equal: Windows-1252 bytes up
// to the first NUL, upper-cased with the fixed table.
std::string FoldedFieldName(const std::string& Name) {
  std::string folded = Utf8ToWin1252(Name);
  if (const size_t nul = folded.find('\0'); nul != std::string::npos) folded.resize(nul);
  for (char& c : folded) c = char(AnsiUpperChar(uint8_t(c)));
  return folded;
}

}  // namespace

void TField::SetFieldName(const std::string& Value) {
  FFieldName = Value;
  // Marks the index of every TFields as stale, even lists without this field. That costs some
  // rebuilds but spares the field from having to find the index that holds its name.
  gFieldRenames.fetch_add(1, std::memory_order_relaxed);
}

TField* TFields::FindField(const std::string& FieldName) const {
  // The counter is read before the rebuild: a rename counted meanwhile, say in another dataset,
  // leaves FIndexRenames behind and causes another rebuild at the next look-up.
  const uint64_t renames = gFieldRenames.load(std::memory_order_relaxed);
  if (!FIndexed || FIndexRenames != renames) {
    FIndexByName.clear();
    // emplace does not overwrite, so of two fields whose names fold alike, at positions 2 and 5,
    // the one at 2 is found.
    for (size_t i = 0; i < FList.size(); ++i) FIndexByName.emplace(FoldedFieldName(FList[i]->FieldName()), int(i));
    FIndexRenames = renames;
    FIndexed = true;
  }
  const auto it = FIndexByName.find(FoldedFieldName(FieldName));
  return it == FIndexByName.end() ? nullptr : FList[size_t(it->second)];
}

TField* TFields::FieldByName(const std::string& FieldName) const {
  TField* f = FindField(FieldName);
  if (f == nullptr) DatabaseErrorFmt(SFieldNotFound, FieldName);
  return f;
}

// The first match wins. New fields start with number 0, so asking for 0 finds the first field that
// has no number yet.
TField* TFields::FieldByNumber(int FieldNo) const {
  for (TField* f : FList)
    if (f->FieldNo() == FieldNo) return f;
  return nullptr;
}

int TFields::IndexOf(const TField* Field) const {
  auto it = std::find(FList.begin(), FList.end(), Field);
  return it == FList.end() ? -1 : int(it - FList.begin());
}

// Does not check for duplicates or for an earlier dataset; SetDataSet takes the field out of its
// old list first.
void TFields::Add(TField* Field) {
  FIndexed = false;
  FList.push_back(Field);
  Field->FDataSet = FDataSet;
}

void TFields::Remove(TField* Field) {
  auto it = std::find(FList.begin(), FList.end(), Field);
  // A field that is not in this list is left alone, including its dataset pointer.
  if (it == FList.end()) return;
  FIndexed = false;
  FList.erase(it);
  Field->FDataSet = nullptr;
}

void TFields::Clear() {
  while (!FList.empty()) {
    TField* f = FList.back();
    // Removing before deleting sets the field's dataset pointer to null, so its destructor does
    // not come back to this list.
    Remove(f);
    if (f->Owner() == FDataSet) delete f;
  }
}

std::vector<std::string> SplitFieldNames(const std::string& FieldNames) {
  std::vector<std::string> names;
  size_t start = 0;
  // The test is <= because start may equal the size after a trailing ';'. "Id; Name;" gives "Id",
  // "Name" and an empty piece, which is dropped; start then becomes size + 1 and the loop ends.
  while (start <= FieldNames.size()) {
    size_t end = FieldNames.find(';', start);
    if (end == std::string::npos) end = FieldNames.size();
    std::string name = FieldNames.substr(start, end - start);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  return names;
}

// One unknown name raises, so no partial list is returned. An empty FieldNames gives an empty
// list, and a repeated name repeats its field.
std::vector<TField*> GetFieldList(const TFields& Fields, const std::string& FieldNames) {
  std::vector<TField*> list;
  for (const std::string& name : SplitFieldNames(FieldNames)) list.push_back(Fields.FieldByName(name));
  return list;
}

}  // namespace corvane
