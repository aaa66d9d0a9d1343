// The items of a parsed SQL statement: the tables of a FROM clause and the
// joins between them, the select-list columns, the targets and values of
// INSERT and UPDATE, the column and index definitions of CREATE and ALTER,
// and the ORDER BY and GROUP BY items.
//
// Every item belongs to one TDataQuery (its FDataQuery) and lives in one of
// its lists. Fields are public: the statement parser fills them, preparation
// and execution read and complete them. A field whose name ends in "Tokens"
// owns its expression tree. The fields that only preparation and execution
// use (cursors, directories, record buffers) arrive with those layers.
// Items are used by the thread that uses their query.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/expression/exp_token_tree.h"
#include "engine/sql/expression/exp_token_types.h"

namespace corvane {

class TDataQuery;
class TSourceTable;

enum TJoinType : uint8_t { jtNone = 0, jtInner = 1, jtLeftOuter = 2, jtRightOuter = 3, jtFullOuter = 4 };

enum TMergeType : uint8_t {
  mtNone = 0, mtUnion = 1, mtUnionAll = 2, mtIntersect = 3, mtIntersectAll = 4, mtExcept = 5, mtExceptAll = 6,
};

// Scoped: the subtype codes of the record layer also have an stNone.
enum class TSubSelectType : uint8_t { stNone = 0, stInsertSelect = 1, stSubSelect = 2 };

enum TResultCalculation : uint8_t {
  rcNone, rcSum, rcRunSum, rcMin, rcMax, rcAvg, rcStdDev, rcStdDevSum, rcCount, rcList,
};

// One column of a SELECT result (or a hidden aggregate column).
class TResultField {
 public:
  explicit TResultField(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  const std::string& FieldName() const { return FFieldName; }
  // Also makes Name the result name while that is empty and Name is not "*".
  void SetFieldName(const std::string& Name);

  TDataQuery* FDataQuery;
  TSourceTable* FSourceTable = nullptr;
  std::string FFieldName;
  uint16_t FFieldNum = 0;
  std::string FAliasName;
  uint8_t FDataType = 0;
  uint8_t FSubType = 0;
  uint16_t FDataSize = 0;
  uint8_t FDataDecimals = 0;
  std::string FResultName;
  bool FAutoResultName = true;
  uint16_t FResultNum = 0;
  uint8_t FResultDataType = 0;
  uint8_t FResultSubType = 0;
  uint16_t FResultDataSize = 0;
  uint8_t FResultDataDecimals = 0;
  bool FIsExpression = false;
  TResultCalculation FCalculationType = rcNone;
  uint16_t FCountNum = 0;
  uint16_t FSumNum = 0;
  bool FCountAll = false;
  std::string FListSeparator;
  bool FIsHidden = false;
  bool FIsAggregateExpression = false;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
  std::string FResultExpressionLiteral;
  TExpTokenTreePtr FResultExpressionTokens;
};

// One target column of INSERT or UPDATE; "*" stands for all columns.
class TUpdateField {
 public:
  explicit TUpdateField(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  TSourceTable* FSourceTable = nullptr;
  std::string FFieldName;
  uint16_t FFieldNum = 0;
  std::string FAliasName;
  uint8_t FDataType = 0;
  uint8_t FSubType = 0;
  uint16_t FDataSize = 0;
  uint8_t FDataDecimals = 0;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
};

// One value of INSERT VALUES, of SET, or of an INSERT ... SELECT column;
// values pair with update fields by position.
class TUpdateValue {
 public:
  explicit TUpdateValue(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
};

// One column clause of CREATE TABLE or ALTER TABLE.
class TCreateField {
 public:
  explicit TCreateField(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  std::string FFieldName;
  std::string FNewFieldName;
  uint16_t FFieldNum = 0;
  uint8_t FDataType = 0;
  uint8_t FSubType = 0;
  uint16_t FLength = 0;
  uint8_t FDecimals = 0;
  std::string FDescription;
  bool FDescriptionSet = false;
  bool FRequired = false;
  bool FRequiredSet = false;
  uint8_t FCharCase = 0;  // 0 NOCHANGE, 1 LOWER, 2 UPPER
  bool FCharCaseSet = false;
  uint8_t FCompression = 0;
  bool FCompressionSet = false;
  std::string FMinimumValue;
  bool FMinimumValueSet = false;
  std::string FMaximumValue;
  bool FMaximumValueSet = false;
  std::string FDefaultValue;
  bool FDefaultValueSet = false;
  bool FAddField = false;
  bool FRedefineField = false;
  bool FDropField = false;
  uint16_t FAtPos = 0;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
  std::string FNewExpressionLiteral;
  TExpTokenTreePtr FNewExpressionTokens;
  bool FOnlyIfExists = false;
  bool FOnlyIfNotExists = false;
};

// One column of an index definition.
class TCreateIndexField {
 public:
  explicit TCreateIndexField(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  std::string FFieldName;
  bool FDescending = false;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
};

// One index of CREATE TABLE, CREATE INDEX or ALTER TABLE, or the full-text
// index. An empty name is the primary index.
class TCreateIndex {
 public:
  explicit TCreateIndex(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  std::string FIndexName;
  std::vector<std::unique_ptr<TCreateIndexField>> FFieldsList;
  bool FUnique = false;
  bool FCaseInsensitive = false;
  uint8_t FCompressionLevel = 0;  // 0 NONE, 1 DUPBYTE, 2 TRAILBYTE, 3 FULL
  bool FNoKeyStats = false;
  bool FAddIndex = false;
  bool FRedefineIndex = false;
  bool FDropIndex = false;
  bool FTextIndex = false;
  int32_t FLine = 0;
  int32_t FColumn = 0;
};

// One GROUP BY item. FFieldNum is the result column number, given directly
// by an integer constant or found by name during preparation.
class TGroupByField {
 public:
  explicit TGroupByField(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  std::string FFieldName;
  std::string FAliasName;
  uint16_t FFieldNum = 0;
  std::string FExpressionLiteral;
  TExpTokenTreePtr FExpressionTokens;
};

// One ORDER BY item: a GROUP BY item with a direction.
class TOrderByField : public TGroupByField {
 public:
  using TGroupByField::TGroupByField;

  bool FDescending = false;
};

// One edge of the join tree, kept by its source table; built by preparation.
class TJoin {
 public:
  TJoin(TSourceTable* SourceTable, TSourceTable* TargetTable, TExpTokenTreePtr JoinTokens, TJoinType JoinType)
      : FSourceTable(SourceTable), FJoinType(JoinType), FTargetTable(TargetTable),
        FJoinTokens(std::move(JoinTokens)) {}

  // Some comparison of the condition (reached through NOT, AND and OR) has
  // on either side a first column bound to Parent, or one of the target's
  // own joins depends on Parent.
  bool DependsUpon(const TSourceTable* Parent) const;

  TSourceTable* FSourceTable;
  TJoinType FJoinType;
  TSourceTable* FTargetTable;
  TExpTokenTreePtr FJoinTokens;  // none for a cartesian link
  uint32_t FJoinFilterHandle = 0;
  TOptimizeLevel FJoinOptimizeLevel = olNone;
  bool FScanTokensGenerated = false;
};

// One table of a FROM clause, or the single table of INSERT, UPDATE and
// DELETE.
class TSourceTable {
 public:
  explicit TSourceTable(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  const std::string& TableName() const { return FTableName; }
  const std::string& DirectoryName() const { return FDirectoryName; }
  const std::string& AliasName() const { return FAliasName; }
  // Splits a name as written into directory and table name: "/" reads as
  // "\", a name holding ":" or "\" carries its directory, the data-file
  // extension is dropped; a name without a directory belongs to
  // StatementDirectory. Without an alias the table name serves as one.
  void SetTableName(const std::string& Name, const std::string& StatementDirectory,
                    const std::string& DataFileExtension);
  void SetAliasName(const std::string& Name) { FAliasName = Name; }
  // Where Join goes in FJoins so that it follows every join whose target it
  // depends upon: 1 + the index of the last such join, or 0.
  size_t GetJoinPosition(const TJoin& Join) const;

  TDataQuery* FDataQuery;
  uint16_t FJoinOrder = 0;
  uint16_t FOutputOrder = 0;
  std::string FDirectoryName;
  std::string FTableName;
  std::string FAliasName;
  bool FExclusive = false;
  std::vector<std::unique_ptr<TJoin>> FJoins;
  TExpTokenTreePtr FJoinScanTokens;
  int32_t FLine = 0;
  int32_t FColumn = 0;
};

// A JOIN ... ON clause as parsed; preparation turns it into a TJoin and
// takes its condition.
class TJoinExpression {
 public:
  explicit TJoinExpression(TDataQuery* DataQuery) : FDataQuery(DataQuery) {}

  TDataQuery* FDataQuery;
  TJoinType FJoinType = jtNone;
  TSourceTable* FTargetTable = nullptr;
  TExpTokenTreePtr FJoinTokens;
};

// Name without a trailing data-file extension (compared ignoring case).
std::string StripDataFileExtension(const std::string& Name, const std::string& DataFileExtension);

}  // namespace corvane
