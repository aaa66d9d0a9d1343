// TCorvaneParams and TCorvaneParam: the named, typed values that feed an
// SQL statement's "?" placeholders. A name used twice is one value: every
// later item of a name reads and writes the first item of that name (its
// alias target). ParseSQL cuts one statement out of a script, turning each
// ":name" into "?" and, when asked, adding an item per occurrence.
//
// Threads: a collection belongs to its owner's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/collection.h"
#include "engine/dataset/field_types.h"
#include "engine/dataset/variant.h"

namespace corvane {

class TComponent;
class TCorvaneParams;
class TField;
class TStream;
class TCorvaneQuery;
class TCorvaneTable;
struct TFieldDefinition;

// A collection as the engine's statement execution reads it: one
// definition per item, numbered from 1, each an indicator byte (0: NULL)
// and the value at its Offset in Record. A BLOB value (or a text longer
// than 512 characters, sent as a memo) is a 32-bit length and the address
// of a copy held in Blobs, which lives as long as the records.
struct TParamRecords {
  std::vector<TFieldDefinition> Definitions;
  std::vector<uint8_t> Record;
  std::vector<std::unique_ptr<std::string>> Blobs;
};

inline constexpr const char* SParameterNotFound = "Parameter '%s' not found";
inline constexpr const char* STooManyParams = "Too many parameters (at most %s)";
inline constexpr const char* SUnsupportedFieldType = "Field '%s' is of an unsupported type";
inline constexpr const char* SNoParameterType = "No parameter type for parameter '%s'";
// The engine's parameter definitions hold at most this many items.
inline constexpr int kMaxParams = 1024;

// True when Statement holds only blanks (codes below 33) and comments.
bool IsBlankStatement(const std::string& Statement);

class TCorvaneParam : public TNamedItem {
 public:
  explicit TCorvaneParam(TCorvaneParams* AParams);

  // ---- on the alias target
  TFieldType DataType() const;
  // Clears the value.
  void SetDataType(TFieldType Value);
  bool Bound() const;
  void SetBound(bool Value);
  bool IsNull() const;
  TVariant Value() const;
  // Bound unless Unassigned; null for Unassigned or Null; an unknown
  // DataType is taken from the value's kind.
  void SetValue(const TVariant& Value);
  // Null, Unassigned.
  void Clear();

  // Readers give 0, false or "" for a null value; "True"/"False" for a
  // Boolean one.
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  TCurrency AsCurrency() const;
  bool AsBoolean() const;
  double AsDateTime() const;
  std::string AsString() const;
  std::string Text() const { return AsString(); }
  // Each writer sets its type first.
  void SetAsInteger(int32_t Value);
  void SetAsSmallInt(int16_t Value);
  void SetAsWord(uint16_t Value);
  void SetAsLargeInt(int64_t Value);
  void SetAsFloat(double Value);
  void SetAsCurrency(TCurrency Value);
  void SetAsBCD(TCurrency Value);
  void SetAsBoolean(bool Value);
  void SetAsString(const std::string& Value);
  void SetAsMemo(const std::string& Value);
  void SetAsBlob(const std::string& Value);
  void SetAsDate(double Value);
  void SetAsTime(double Value);
  void SetAsDateTime(double Value);
  // The text stored without touching DataType.
  void SetText(const std::string& Value);

  // ---- the engine's record layout
  // Raises "Field '<name>' is of an unknown type" for ftUnknown and "... of
  // an unsupported type" for the types the engine has no value form of.
  int GetDataSize() const;
  // The value at Buffer (GetDataSize bytes): integers, floats, a BCD of
  // scale 4, dates as day numbers from year 1, times as milliseconds of
  // the day, date-times as milliseconds as a float, texts in the engine's
  // character set with a closing zero.
  void GetData(uint8_t* Buffer) const;
  // The value read back from the layout GetData writes, through the As...
  // writers (a text type keeps its type); no more than Size bytes are read
  // and a text ends at its zero byte or at Size. A BCD that does not
  // convert gives 0; ftBytes and ftVarBytes are ignored.
  void SetData(const uint8_t* Buffer, size_t Size);
  // The Size bytes as the value; a BLOB type stays, any other becomes ftBlob.
  void SetBlobData(const uint8_t* Buffer, size_t Size);
  // A text longer than 512 characters goes as a memo BLOB.
  uint8_t EngineDataType() const;
  uint8_t EngineSubType() const;
  int EngineDataSize() const;

  // Type, value (or clear), Bound and Name of Source.
  void Assign(const TCorvaneParam& Source);
  // The field's type (a fixed-width text gives ftFixedChar, a memo longer
  // than 512 ftString), then Value (Null clears); Bound.
  void AssignFieldValue(const TField& Field, const TVariant& Value);
  // The same with the field's value, then the field's name.
  void AssignField(const TField& Field);
  // The field's value := this value (Null for a null one).
  void AssignToField(TField& Field) const;
  // DataType := BlobType; the whole stream from position 0 becomes the
  // value, byte for byte.
  void LoadFromStream(TStream& Stream, TFieldType BlobType);
  // AsString written from position 0.
  void SaveToStream(TStream& Stream) const;
  // The same from and to a file; a file that cannot be opened or created
  // raises with its name.
  void LoadFromFile(const std::string& FileName, TFieldType BlobType);
  void SaveToFile(const std::string& FileName) const;
  // The stream image of a table or query, as ftBlob; AssignToDataSet loads
  // this value into one with its LoadFromStream.
  void AssignDataSet(TCorvaneTable& Source);
  void AssignDataSet(TCorvaneQuery& Source);
  void AssignToDataSet(TCorvaneTable& Dest) const;
  void AssignToDataSet(TCorvaneQuery& Dest) const;
  // The item holding this one's value (itself unless an earlier item bears
  // its name).
  TCorvaneParam& Target() const;

 private:
  friend class TCorvaneParams;
  void Store(TFieldType Type, const TVariant& Value);
  TVariant FData;
  bool FNull = true;
  TFieldType FDataType = ftUnknown;
  bool FBound = false;
};

class TCorvaneParams : public TCollection {
 public:
  explicit TCorvaneParams(TComponent* AOwner = nullptr) : FOwner(AOwner) {}
  TComponent* Owner() const { return FOwner; }

  // The item's alias target.
  TCorvaneParam* operator[](int Index) const { return &static_cast<TCorvaneParam*>(Item(Index))->Target(); }
  // The item itself, alias or not.
  TCorvaneParam* Items(int Index) const { return static_cast<TCorvaneParam*>(Item(Index)); }
  // Raises "Too many parameters (at most 1024)" past the engine's room.
  TCorvaneParam* CreateParam(TFieldType FldType, const std::string& ParamName);
  // The first item of that name without regard to case, or nullptr.
  TCorvaneParam* FindParam(const std::string& Value) const;
  // Raises "Parameter '<name>' not found".
  TCorvaneParam* ParamByName(const std::string& Value) const;
  // A name list "A;B" reads an array of the items' values and writes
  // element i to item i; a single name its item's value.
  TVariant ParamValues(const std::string& ParamName) const;
  void SetParamValues(const std::string& ParamName, const TVariant& Value);
  // Every item of Value whose name is found here is assigned to it.
  void AssignValues(const TCorvaneParams& Value);
  // Same count and, pairwise, value, name, type, null state and Bound.
  bool IsEqual(const TCorvaneParams& Value) const;
  void Assign(const TCorvaneParams& Source);
  // The records the engine executes a statement with; a blank text goes as
  // NULL. Raises "No parameter type for parameter '<name>'" for an item
  // the engine has no type for.
  void BuildParamDefinitions(TParamRecords& Records) const;
  // The collection rebuilt from Count engine records (a remote procedure's
  // results): one item per definition, named and typed by it, its value
  // read from Record at the definition's Offset when the indicator byte is
  // set (a BLOB type from its length and address), else cleared. A
  // definition reaching past RecordSize raises "Field '<name>' is of an
  // unsupported type".
  void ReadParamDefinitions(int Count, const TFieldDefinition* Definitions, const uint8_t* Record,
                            size_t RecordSize);

  // Cuts the statement that starts at TextPos (1-based) out of SQL: up to
  // a ";" outside literals, brackets and comments, which is dropped; the
  // blanks and comments after it are kept so that TextPos ends on the next
  // statement's first significant character. ":name", ':"a name"' and
  // ":[a name]" become "?" (DoCreate: the collection is cleared first and
  // an item is added per named occurrence). LastTextLine/LastTextColumn
  // receive the statement's starting line and column; TextLine and
  // TextColumn end on the new TextPos (both count from 1).
  void ParseSQL(const std::string& SQL, int& TextPos, int& TextLine, int& TextColumn, int& LastTextLine,
                int& LastTextColumn, bool DoCreate, std::string& Statement);

 private:
  TComponent* FOwner;
};

}  // namespace corvane
