// TField: one column of a dataset as seen by its users: kind, number, type,
// size, flags, the As... accessors, Value, text and the validation and
// change events. TFields: the ordered list of a dataset's fields.
//
// A field holds no value of its own: it asks its dataset for the bytes of
// the active record (GetFieldData) and gives new bytes to it
// (SetFieldData), which validates them (OnValidate, before they are
// stored), stores them and then tells the field (OnChange). The bytes are
// the field type's native form: little-endian integers (Boolean as 16 bits),
// doubles for floats, currency and date-times (days from 1899-12-30), the
// scaled 64-bit currency for BCD, UTF-8 text for strings, raw bytes for
// byte fields. BLOB fields go through the dataset's BLOB stream instead.
//
// Null reads as 0, "" or False; writing Null or Unassigned clears.
//
// Threads: a field belongs to its dataset's thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dataset/component.h"
#include "engine/dataset/field_types.h"
#include "engine/dataset/stream.h"
#include "engine/dataset/variant.h"

namespace corvane {

class TDataSet;

enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
enum TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };
// How a provider uses a field: written by updates, compared in the WHERE
// of updates, part of the key, kept from its clients.
enum TProviderFlag : uint8_t { pfInUpdate, pfInWhere, pfInKey, pfHidden };
using TProviderFlags = TEnumSet<TProviderFlag, 4>;

inline constexpr const char* SFieldNotFound = "Field '%s' not found";
inline constexpr const char* SFieldReadOnly = "Field '%s' cannot be modified";
inline constexpr const char* SFieldRequired = "Field '%s' must have a value";
inline constexpr const char* SNotEditing = "Dataset not in edit or insert mode";
inline constexpr const char* SFieldAccessError = "Cannot access field '%s' as type %s";
inline constexpr const char* SFieldRangeError =
    "%s is not a valid value for field '%s'. The allowed range is %s to %s";
inline constexpr const char* SDataSetMissing = "Field '%s' has no dataset";

class TField : public TComponent {
 public:
  using TFieldNotifyEvent = std::function<void(TField* Sender)>;
  using TFieldGetTextEvent = std::function<void(TField* Sender, std::string& Text, bool DisplayText)>;
  using TFieldSetTextEvent = std::function<void(TField* Sender, const std::string& Text)>;

  TField(TComponent* AOwner, TFieldType ADataType);
  ~TField() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Moves the field into the fields of Value (nullptr: out of any).
  // REQUIRES: Value is not active.
  void SetDataSet(TDataSet* Value);

  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value);
  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value) { FFieldKind = Value; }
  bool Calculated() const { return FFieldKind == fkCalculated || FFieldKind == fkLookup; }
  TFieldType DataType() const { return FDataType; }
  int Size() const { return FSize; }
  virtual void SetSize(int Value) { FSize = Value; }
  // Bytes of the native form (strings: Size + 1).
  virtual int DataSize() const;
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  TProviderFlags ProviderFlags{pfInUpdate, pfInWhere};
  // The field name while no label is set.
  std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
  const std::string& Origin() const { return FOrigin; }
  void SetOrigin(const std::string& Value) { FOrigin = Value; }
  bool IsIndexField() const { return FIsIndexField; }
  void SetIsIndexField(bool Value) { FIsIndexField = Value; }
  virtual bool IsBlob() const { return false; }
  // Slot of a calculated or lookup field in the record buffer's calculated values.
  int CalcIndex() const { return FCalcIndex; }
  void SetCalcIndex(int Value) { FCalcIndex = Value; }

  // Lookup fields: the value of LookupResultField in the record of
  // LookupDataSet whose LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet = nullptr;
  std::string KeyFields, LookupKeyFields, LookupResultField;

  // The native bytes of the active record; false when Null.
  bool GetData(std::string& Data) const;
  // Null when Data is nullptr. Raises EDatabaseError when the dataset is
  // not editing or the field is read only.
  void SetData(const std::string* Data);
  virtual bool IsNull() const;
  virtual void Clear() { SetData(nullptr); }

  TVariant Value() const { return AsVariant(); }
  void SetValue(const TVariant& v) { SetAsVariant(v); }
  TVariant AsVariant() const;
  virtual void SetAsVariant(const TVariant& Value);
  std::string AsString() const;
  void SetAsString(const std::string& Value) { SetAsText(Value); }
  int32_t AsInteger() const;
  void SetAsInteger(int32_t Value) { SetAsVariant(TVariant(Value)); }
  int64_t AsLargeInt() const;
  void SetAsLargeInt(int64_t Value) { SetAsVariant(TVariant(Value)); }
  double AsFloat() const;
  void SetAsFloat(double Value) { SetAsVariant(TVariant(Value)); }
  TCurrency AsCurrency() const;
  void SetAsCurrency(TCurrency Value) { SetAsVariant(TVariant(Value)); }
  bool AsBoolean() const;
  void SetAsBoolean(bool Value) { SetAsVariant(TVariant(Value)); }
  double AsDateTime() const;
  void SetAsDateTime(double Value) { SetAsVariant(TVariant::FromDateTime(Value)); }

  // The text for editing (DisplayText false) or showing; OnGetText decides
  // when assigned.
  std::string Text() const { return GetText(false); }
  void SetText(const std::string& Value);
  std::string DisplayText() const { return GetText(true); }

  // Runs OnValidate with Data as the field's value; its exception passes on
  // and Data is not stored.
  void Validate(const std::string* Data);
  // Runs OnChange.
  void Change();

  TFieldNotifyEvent OnValidate, OnChange;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  // The value of non-Null native bytes.
  virtual TVariant DataToVariant(const std::string& Data) const = 0;
  // Native bytes of a non-empty, non-Null value; raises EConvertError.
  virtual std::string VariantToData(const TVariant& Value) const = 0;
  virtual std::string GetText(bool DisplayText) const;
  // Text written as the field's value.
  virtual void SetAsText(const std::string& Value);
  void SetDataType(TFieldType Value) { FDataType = Value; }
  [[noreturn]] void AccessError(const char* type_name) const;
  [[noreturn]] void RangeError(const std::string& value, const std::string& low, const std::string& high) const;

 private:
  friend class TFields;
  TDataSet* FDataSet = nullptr;
  std::string FFieldName, FDisplayLabel, FOrigin;
  int FFieldNo = 0;
  TFieldKind FFieldKind = fkData;
  TFieldType FDataType;
  int FSize = 0;
  int FCalcIndex = -1;
  bool FRequired = false, FReadOnly = false, FVisible = true, FIsIndexField = false;
  // While OnValidate runs, the value being validated.
  bool FValidating = false;
  const std::string* FValidateData = nullptr;
};

// ftString, ftFixedChar, ftWideString, ftGuid. Longer text is cut to Size
// characters.
class TStringField : public TField {
 public:
  explicit TStringField(TComponent* AOwner, TFieldType ADataType = ftString);
  int DataSize() const override { return Size() + 1; }
  bool FixedChar = false;

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
};

class TGuidField : public TStringField {
 public:
  explicit TGuidField(TComponent* AOwner) : TStringField(AOwner, ftGuid) { SetSize(38); }
};

// ftSmallint, ftInteger, ftWord, ftAutoInc, ftLargeint; values out of the
// type's range raise EDatabaseError.
class TIntegerField : public TField {
 public:
  explicit TIntegerField(TComponent* AOwner, TFieldType ADataType = ftInteger);
  int DataSize() const override;

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
  void SetAsText(const std::string& Value) override;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}
};
class TWordField : public TIntegerField {
 public:
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {}
};
class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
 public:
  explicit TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint) {}
};

// ftFloat and ftCurrency (a double shown with at most four decimals).
class TFloatField : public TField {
 public:
  explicit TFloatField(TComponent* AOwner, TFieldType ADataType = ftFloat);
  int DataSize() const override { return 8; }

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
  void SetAsText(const std::string& Value) override;
};

class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) {}
};

// ftBCD: exact to four decimals (the scaled currency).
class TBCDField : public TField {
 public:
  explicit TBCDField(TComponent* AOwner);
  int DataSize() const override { return 8; }

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
};

class TBooleanField : public TField {
 public:
  explicit TBooleanField(TComponent* AOwner);
  int DataSize() const override { return 2; }

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
};

// ftDate, ftTime, ftDateTime, ftTimeStamp.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(TComponent* AOwner, TFieldType ADataType = ftDateTime);
  int DataSize() const override { return 8; }

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
  std::string GetText(bool DisplayText) const override;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
};
class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
};

// ftBytes (exactly Size bytes, padded with zeros) and ftVarBytes (up to Size).
class TBytesField : public TField {
 public:
  explicit TBytesField(TComponent* AOwner, TFieldType ADataType = ftBytes);
  int DataSize() const override { return DataType() == ftVarBytes ? Size() + 2 : Size(); }

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
};

class TVarBytesField : public TBytesField {
 public:
  explicit TVarBytesField(TComponent* AOwner) : TBytesField(AOwner, ftVarBytes) {}
};

// ftBlob, ftMemo, ftGraphic, ftFmtMemo and the other BLOB types. The value
// goes through the dataset's BLOB stream; Modified is set by every write
// and cleared when the record is posted or cancelled. A memo's text (Text,
// AsString, Value) is converted by the dataset; the streams carry its bytes.
class TBlobField : public TField {
 public:
  explicit TBlobField(TComponent* AOwner, TFieldType ADataType = ftBlob);
  int DataSize() const override { return 0; }
  bool IsBlob() const override { return true; }
  bool IsNull() const override;
  void Clear() override;
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream) const;
  int64_t BlobSize() const;
  void SetAsVariant(const TVariant& Value) override;

 protected:
  TVariant DataToVariant(const std::string& Data) const override;
  std::string VariantToData(const TVariant& Value) const override;
  std::string GetText(bool DisplayText) const override;
  void SetAsText(const std::string& Value) override;

 private:
  std::string ReadAll() const;
  void WriteAll(const std::string& Data);
  // A memo whose text its dataset converts (MemoTextFromBlob).
  bool IsMemoText() const;
  bool FModified = false;
};

class TMemoField : public TBlobField {
 public:
  explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}
};
class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

// The field class of a type, made with AOwner; nullptr for types no field
// class stands for (ftUnknown, ftCursor, ftADT, ...).
TField* CreateFieldOfType(TComponent* AOwner, TFieldType DataType);
bool HasFieldClass(TFieldType DataType);

// The fields of a dataset in their order. Does not own them. Look-ups by
// name go through an index of the names' case-folded forms, rebuilt after
// the list changes or any field is renamed.
class TFields {
 public:
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  int Count() const { return int(FList.size()); }
  // REQUIRES: 0 <= Index < Count().
  TField* operator[](int Index) const { return FList[size_t(Index)]; }
  TField* FindField(const std::string& FieldName) const;
  // Raises EDatabaseError "Field '<name>' not found".
  TField* FieldByName(const std::string& FieldName) const;
  TField* FieldByNumber(int FieldNo) const;
  int IndexOf(const TField* Field) const;
  void Add(TField* Field);
  void Remove(TField* Field);
  // Frees every field the dataset owns; the others just leave the list.
  void Clear();
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
  // Position of the first field of each folded name; valid while FIndexed
  // and no field was renamed since FIndexRenames.
  mutable std::unordered_map<std::string, int> FIndexByName;
  mutable uint64_t FIndexRenames = 0;
  mutable bool FIndexed = false;
};

// The fields named in a ";"-separated list, in order; raises EDatabaseError
// for a missing name.
std::vector<TField*> GetFieldList(const TFields& Fields, const std::string& FieldNames);
std::vector<std::string> SplitFieldNames(const std::string& FieldNames);

}  // namespace corvane
