// TPreparedQuery: what preparing one TDataQuery opens and decides, beside the
// parsed query itself. For every source table it holds the directory use,
// the open cursor and the current-record buffer (TPreparedSource); for the
// query it holds the live-or-canned decision, the ordering chosen, the
// summary flags of the select list and the result object (the directory
// and the not yet opened cursor of a result table, or of the target table
// of a maintenance statement). Sub-queries and set-operation branches get
// prepared queries of their own, owned here in the same order as in the
// parsed query.
//
// PrepareQuery raises on the first error (11949 through the statement's
// verifier at the offending token); whatever was opened before is released
// when the prepared query is freed. Freeing closes every cursor (each
// source cursor gives back its own directory use) and then the result
// table's directory use; the one exception is the cursor of a prepared
// top-level live result, which belongs to the caller and stays open.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/data_query.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/index_header.h"

namespace corvane {

class TDataCursor;
class TDataDirectory;
class TJoinGraph;
class TQueryStatement;
struct TFieldDefinition;

// The open side of one TSourceTable.
struct TPreparedSource {
  TPreparedSource() = default;
  ~TPreparedSource();
  TPreparedSource(const TPreparedSource&) = delete;
  TPreparedSource& operator=(const TPreparedSource&) = delete;

  TSourceTable* Table = nullptr;
  TDataDirectory* DataDirectory = nullptr;  // the cursor holds one use of it
  // A TSourceCursor; nullptr for an extra table that could not be opened.
  std::unique_ptr<TDataCursor> DataCursor;
  std::vector<uint8_t> CurRecordBuffer;
  // The cursor is a live result the caller owns: it is left open (and not
  // freed) when the query goes.
  bool CallerOwned = false;
};

class TPreparedQuery {
 public:
  TPreparedQuery(TQueryStatement& Statement, TDataQuery& Query, TPreparedQuery* Parent);
  ~TPreparedQuery();
  TPreparedQuery(const TPreparedQuery&) = delete;
  TPreparedQuery& operator=(const TPreparedQuery&) = delete;

  // Prepares the sub-queries, then the merge queries, then this statement.
  void PrepareQuery();

  TQueryStatement& Statement() const { return FStatement; }
  TDataQuery& Query() const { return FQuery; }
  TPreparedQuery* Parent() const { return FParent; }
  const std::vector<std::unique_ptr<TPreparedQuery>>& SubQueries() const { return FSubQueries; }
  const std::vector<std::unique_ptr<TPreparedQuery>>& MergeQueries() const { return FMergeQueries; }

  // The open side of a source table of this query (FROM or extra), or nullptr.
  TPreparedSource* Source(const TSourceTable* Table) const;
  // The cursor of the source with join order 1, or nullptr before opening.
  TDataCursor* DrivingCursor() const;
  // Live: the driving table's cursor. Canned and maintenance: the result
  // object's cursor (created, not opened). Otherwise nullptr.
  TDataCursor* ResultTable() const;
  TDataDirectory* ResultDataDirectory() const { return FResultDataDirectory; }
  // The name the result table shows in messages ("query (...)" for a work table).
  const std::string& ResultErrorTableName() const { return FResultErrorTableName; }
  // Number of result columns without the hidden aggregate columns.
  size_t VisibleColumnCount() const;
  // The join tree, scan conditions and join execution state (join_graph.h).
  TJoinGraph& JoinGraph() const { return *FJoinGraph; }

  // True from the creation of the result table until its first execution
  // takes it: the table is as created, empty, with nothing to clear.
  bool TakeFreshResultTable() { return std::exchange(FResultTableFresh, false); }

  // --- Decisions of preparation ---
  bool FLiveResult = false;
  bool FInPlaceResult = false;
  bool FSingleRowResult = false;
  bool FSimpleFunctionResult = false;
  uint8_t FSimpleFunctionIndexPos = 0;
  bool FOrderByExistingIndex = false;
  uint8_t FOrderByIndexPos = 0;
  bool FOrderByContainsExpressions = false;
  bool FHasAvgs = false;
  bool FHasStdDevs = false;
  bool FHasRunSums = false;
  bool FHasBlobExpressions = false;
  bool FHasBlobFields = false;
  bool FContainsCalcFields = false;
  bool FContainsNonCalcFields = false;

  // --- Maintenance statements (maintenance_definitions.cpp,
  // maintenance_statements.cpp) ---
  // The definitions CREATE TABLE, CREATE INDEX and ALTER TABLE build:
  // fields in position order, index 0 the primary index, 1 to FIndexCount
  // the secondary ones, kTextIndexPos the full-text index.
  std::vector<TFieldDefinition> FFieldDefinitions;
  std::array<TIndexDefinition, kIndexPositions> FIndexDefinitions{};
  uint8_t FIndexCount = 0;
  // Runs the table statement on the result object's cursor and sets the
  // query's FRowsAffected where the statement reports rows.
  void ExecuteMaintenance();
  // The data changes (data_change_execution.cpp): INSERT ... VALUES adds
  // one record; INSERT ... SELECT one per row of Select's result; UPDATE
  // and DELETE change or remove the target's record of every candidate
  // row. False when aborted through the progress callback.
  void ExecuteInsertValues();
  bool ExecuteInsertSelect(TPreparedQuery& Select);
  // Whether Select, this INSERT's only sub-query, hands its rows straight
  // to the insert instead of filling its result table first: a canned,
  // plain result (no grouping, DISTINCT, best rows, merge or sub-query, no
  // BLOB column) that reads none of the target's records. The statement's
  // frame then leaves Select to ExecuteInsertSelect.
  bool StreamsInsertSelect(const TPreparedQuery& Select) const;
  bool ExecuteUpdateOrDelete();

  // --- Column binding (select_list.cpp, query_preparation.cpp) ---
  // The source table with that alias holding the column (any column for
  // "*"), or without an alias the first table holding it; FieldPos is the
  // column's position in the table (0 for "*").
  TSourceTable* FindSourceColumn(const std::string& Alias, const std::string& FieldName, uint16_t& FieldPos) const;
  // The definition of a column of a source table.
  const TFieldDefinition& SourceField(const TSourceTable& Table, uint16_t FieldPos) const;
  // Fills a field token from a column of a source table.
  void BindFieldToken(TExpToken& Token, TSourceTable& Table, uint16_t FieldPos) const;

  enum class TBinder : uint8_t { bdSource, bdAggregateArgument, bdResult };
  // Verifies a tree with one of the binders.
  void Verify(TExpToken* Tree, TBinder Binder, bool TransformBooleans, bool AllowUnknownTypes);

 private:
  void OpenSources();
  void OpenSource(TSourceTable& Table, std::vector<std::unique_ptr<TPreparedSource>>& Into, bool ReadOnly);
  void InitializeRecordBuffers();
  void PrepareSelect();
  void PrepareInsert();
  void PrepareUpdateOrDelete();
  void VerifyWhere(bool AllowUnknownTypes);
  void ResolveTargetColumns(bool AllowAllColumns);
  void MakeInsertSelectValues();
  // AllowUnknownTypes for values that hold a parameter without a value.
  void VerifyValues(bool Again = false);
  void DecideSimpleFunction();
  void ChooseExistingIndexOrdering();
  bool CanBeLive() const;
  // live_result.cpp: the driving cursor of a top-level live result becomes
  // a result set counted as one more client of its table; its fields
  // become the select list; once preparation succeeded it is the caller's.
  void MakeLiveResultSet();
  void InstallLiveColumns();
  void GiveLiveResultToCaller();
  // extra_tables.cpp: the tables LASTAUTOINC() and IDENT_CURRENT() name.
  void OpenExtraTables();

 public:
  // The verifier's source-table callback: a new extra table named
  // TableName for Token (a LASTAUTOINC() or IDENT_CURRENT() call).
  static void* AddExtraTable(void* ClientData, TExpToken* Token, const std::string& TableName);
  // Before each execution: every extra table's cursor re-reads its table;
  // 11950 "Illegal use of LASTAUTOINC() or IDENT_CURRENT() functions" for
  // one that could not be opened.
  void RefreshExtraTables();
  // Once the statement's parameters have values: the WHERE, scan and join
  // conditions, the join scan conditions and the INSERT and UPDATE values
  // that hold a parameter are verified again (unknown types allowed).
  void VerifyWithParameterValues();

 private:
  bool HoldsParameter(const TExpToken* Tree) const;
  void PrepareHaving();
  // The result object for FResultTableName (an empty name: a work table in
  // the session's private directory).
  void MakeResultObject();
  // The Memory directory, or the folder DirectoryName names inside the
  // statement's own folder; 11013 naming WrittenName when it reaches outside.
  TDataDirectory* OpenDirectory(const std::string& DirectoryName, const std::string& WrittenName);

  // maintenance_definitions.cpp
  void PrepareMaintenance();
  void PrepareCreateTable();
  void PrepareCreateIndex();
  void PrepareAlterTable();
  // A field definition from a column clause, numbered FieldNum.
  TFieldDefinition MakeFieldDefinition(const TCreateField& Field, uint16_t FieldNum) const;
  // An index definition from an index clause, its columns resolved against
  // Fields by name (RecordID and RecordHash included).
  TIndexDefinition MakeIndexDefinition(const TCreateIndex& Index, const std::vector<TFieldDefinition>& Fields) const;
  // The target table open exclusively for the engine's own use, closed
  // again by the caller.
  void OpenTargetForDefinitions();

  // select_list.cpp
  void ResolveSelectList();
  void MakeHiddenColumns();
  void ExpandAllColumns();
  void TypeColumns();
  void ClassifyAndNameColumns();
  void ReplaceAggregateCalls();
  void CheckMergeQueries();
  void CheckOrderBy();
  void CheckGroupBy();
  void CheckDistinct();
  // Finds the result column an ORDER BY or GROUP BY item names and sets its
  // FFieldNum; Clause is "ORDER BY" or "GROUP BY".
  void ResolveItem(TGroupByField& Item, const char* Clause);
  // The naming rule: the requested name, else one made from the column
  // name (nullptr: none) and the kind, made unique against the columns
  // before Position.
  std::string ResultColumnName(const std::string* ColumnName, const std::string& Requested,
                               TResultCalculation Kind, size_t Position) const;
  // A visible result column by alias and source column name, or without an
  // alias by source column name or result name (only plain columns match
  // by source column name when PlainOnly).
  TResultField* FindResultColumn(const std::string& Alias, const std::string& Name, bool PlainOnly = false) const;

  static bool BindField(void* ClientData, TExpToken* FieldToken);

  TQueryStatement& FStatement;
  TDataQuery& FQuery;
  TPreparedQuery* FParent;
  std::vector<std::unique_ptr<TPreparedQuery>> FSubQueries;
  std::vector<std::unique_ptr<TPreparedQuery>> FMergeQueries;
  std::vector<std::unique_ptr<TPreparedSource>> FSources;
  std::vector<std::unique_ptr<TPreparedSource>> FExtraSources;
  TBinder FBinder = TBinder::bdSource;
  TDataDirectory* FResultDataDirectory = nullptr;  // one use, when a result object was made
  std::unique_ptr<TDataCursor> FResultCursor;      // canned or maintenance
  bool FResultTableFresh = false;
  TDataCursor* FLiveCursor = nullptr;              // the driving cursor of a live result
  std::string FResultErrorTableName;
  std::unique_ptr<TJoinGraph> FJoinGraph;
};

// Largest select list, ORDER BY, GROUP BY and DISTINCT.
inline constexpr size_t kMaxResultColumns = 1024;
// Longest result column name.
inline constexpr size_t kMaxResultNameLength = 60;
// Longest string or byte-string result value.
inline constexpr int32_t kMaxResultValueSize = 512;

}  // namespace corvane
