// The definitions a dataset keeps of its fields and indexes: TFieldDef and
// TFieldDefs, TIndexDef and TIndexDefs, both collections of the
// TDefCollection kind, which knows its dataset and whether its items are
// up to date (Updated). Update refreshes an out-of-date collection from
// the dataset (InitFieldDefs, UpdateIndexDefs) inside one update bracket.
//
// Threads: the definitions belong to their dataset's thread.
#pragma once

#include <string>

#include "engine/dataset/collection.h"
#include "engine/dataset/field.h"
#include "engine/dataset/field_types.h"

namespace corvane {

class TDataSet;

inline constexpr const char* SFieldNameMissing = "Field name missing";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SNoIndexForFields = "No index for fields '%s'";
inline constexpr const char* SDuplicateIndexName = "Duplicate index name '%s'";
inline constexpr const char* SUnknownFieldType = "Field '%s' is of an unknown type";
inline constexpr const char* SPrimaryIndexName = "<Primary>";

// The size a definition takes when its type is set: 20 for the text types,
// 16 for the byte types, 4 for ftBCD, 10 for ftArray, 38 for ftGuid, else 0.
int DefaultFieldSize(TFieldType DataType);

class TDefCollection : public TCollection {
 public:
  explicit TDefCollection(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  TDataSet* DataSet() const { return FDataSet; }
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }
  // The item of that name (without regard to case), or nullptr.
  TNamedItem* Find(const std::string& AName) const;
  int IndexOf(const std::string& AName) const;

 protected:
  // A change from outside an update run marks the collection out of date.
  void Update(TCollectionItem* Item) override;
  // Runs Method in one bracket unless the collection is up to date; then
  // marks it so.
  template <class TMethod>
  void UpdateDefs(TMethod Method) {
    if (FUpdated) return;
    ++FInternalUpdate;
    struct Done {
      int& Count;
      ~Done() { --Count; }
    } done{FInternalUpdate};
    TUpdateBracket bracket(this);
    Method();
    FUpdated = true;
  }

 private:
  TDataSet* FDataSet;
  bool FUpdated = false;
  int FInternalUpdate = 0;
};

enum TFieldAttribute : uint8_t { faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed };
using TFieldAttributes = TEnumSet<TFieldAttribute, 6>;

class TFieldDef : public TNamedItem {
 public:
  explicit TFieldDef(TDefCollection* Owner);
  TFieldDef(TDefCollection* Owner, const std::string& Name, TFieldType DataType, int Size, bool Required,
            int FieldNo);

  int FieldNo() const { return FFieldNo; }
  void SetFieldNo(int Value) { FFieldNo = Value; }
  TFieldType DataType() const { return FDataType; }
  // Stores the type and resets Size to DefaultFieldSize.
  virtual void SetDataType(TFieldType Value);
  int Size() const { return FSize; }
  virtual void SetSize(int Value);
  int Precision() const { return FPrecision; }
  void SetPrecision(int Value) { FPrecision = Value; }
  const TFieldAttributes& Attributes() const { return FAttributes; }
  void SetAttributes(const TFieldAttributes& Value);
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool Value);
  bool InternalCalcField() const { return FInternalCalcField; }
  void SetInternalCalcField(bool Value) { FInternalCalcField = Value; }
  bool HasFieldClass() const;
  // Takes Source's number, name, type, size and attributes, inside one
  // update bracket of the collection.
  virtual void Assign(const TFieldDef& Source);
  // A field of this definition owned by Owner, attached to the collection's
  // dataset; raises "Field '<name>' is of an unknown type" when no field
  // class stands for the type. The field is freed when a step raises.
  TField* CreateField(TComponent* Owner, const std::string& FieldName = "");

 protected:
  TFieldType FDataType = ftUnknown;
  int FSize = 0;

 private:
  int FFieldNo = 0, FPrecision = 0;
  TFieldAttributes FAttributes;
  bool FInternalCalcField = false;
};

class TFieldDefs : public TDefCollection {
 public:
  using TDefCollection::TDefCollection;
  // Raises "Field name missing" (and adds nothing) when Name is empty.
  TFieldDef* Add(const std::string& Name, TFieldType DataType, int Size = 0, bool Required = false);
  TFieldDef* AddFieldDef() { return new TFieldDef(this); }
  // Raises "Field '<name>' not found".
  TFieldDef* Find(const std::string& Name) const;
  TFieldDef* operator[](int Index) const { return static_cast<TFieldDef*>(Item(Index)); }
  // Asks the dataset for its definitions (InitFieldDefs) unless Updated.
  using TDefCollection::Update;
  void Update();

 protected:
  // Checks Name before an item is made.
  void CheckName(const std::string& Name) const;
};

enum TIndexOption : uint8_t { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained };
using TIndexOptions = TEnumSet<TIndexOption, 6>;

class TIndexDef : public TNamedItem {
 public:
  explicit TIndexDef(TDefCollection* Owner) : TNamedItem(Owner) {}
  TIndexDef(TDefCollection* Owner, const std::string& Name, const std::string& Fields,
            const TIndexOptions& Options);

  // Empty while ixExpression is set.
  std::string Fields() const;
  // A different text, or any text while ixExpression is set, drops
  // ixExpression.
  void SetFields(const std::string& Value);
  std::string Expression() const;
  // Sets ixExpression.
  void SetExpression(const std::string& Value);
  const std::string& FieldExpression() const { return FFieldExpression; }
  const std::string& DescFields() const { return FDescFields; }
  // A different non-empty text adds ixDescending.
  void SetDescFields(const std::string& Value);
  const std::string& CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const std::string& Value);
  const TIndexOptions& Options() const { return FOptions; }
  // With ixDescending and no DescFields, DescFields becomes Fields.
  void SetOptions(const TIndexOptions& Value);
  const std::string& Source() const { return FSource; }
  void SetSource(const std::string& Value) { FSource = Value; }
  // "<Primary>" for an unnamed primary index.
  std::string DisplayName() const override;

 private:
  std::string FFieldExpression, FDescFields, FCaseInsFields, FSource;
  TIndexOptions FOptions;
};

class TIndexDefs : public TDefCollection {
 public:
  using TDefCollection::TDefCollection;
  TIndexDef* Add(const std::string& Name, const std::string& Fields, const TIndexOptions& Options);
  TIndexDef* AddIndexDef() { return new TIndexDef(this); }
  // Raises "Index '<name>' not found".
  TIndexDef* Find(const std::string& Name) const;
  TIndexDef* operator[](int Index) const { return static_cast<TIndexDef*>(Item(Index)); }
  // The first index (expression indexes never) whose fields are Fields,
  // else the first that begins with them at a field boundary; with
  // CaseInsensitive only ixCaseInsensitive indexes. nullptr when none.
  TIndexDef* GetIndexForFields(const std::string& Fields, bool CaseInsensitive);
  // Raises "No index for fields '<fields>'" when GetIndexForFields finds none.
  TIndexDef* FindIndexForFields(const std::string& Fields);
  // Asks the dataset for its indexes (UpdateIndexDefs) unless Updated.
  using TDefCollection::Update;
  void Update();
};

}  // namespace corvane
