// TDataQuery is one parsed SQL statement: ParseQuery reads the statement at
// the owner's parser into the query type, source tables, joins, select list,
// conditions, column and index definitions and options below. Nothing is
// opened, checked against tables or executed while parsing; preparation and
// execution work from the filled object. Sub-selects, set-operation branches
// and the query of INSERT ... SELECT are further queries owned by this one.
//
// The fields are public data: the parser writes them, preparation and
// execution read them. A failing parse raises 11949 and leaves the query
// partly filled; the owner discards it. One thread at a time.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/expression/exp_token_tree.h"
#include "engine/expression/exp_token_types.h"
#include "engine/sql/sql_statement_model.h"
#include "engine/storage/text_utils.h"

namespace corvane {

class TExpressionParser;
class TExpressionVerifier;
class TSqlStatementParser;

// Query types; the same numbers are the statement type of a statement.
enum TQueryType : uint8_t {
  qtNone = 0, qtSelect = 1, qtInsert = 2, qtUpdate = 3, qtDelete = 4, qtCreateTable = 5,
  qtAlterTable = 6, qtEmptyTable = 7, qtOptimizeTable = 8, qtExportTable = 9, qtImportTable = 10,
  qtVerifyTable = 11, qtRepairTable = 12, qtUpgradeTable = 13, qtDropTable = 14, qtRenameTable = 15,
  qtCreateIndex = 16, qtDropIndex = 17, qtStartTransaction = 18, qtRollback = 19, qtCommit = 20,
  qtBackup = 21, qtRestore = 22,
};

// "SELECT", "CREATE TABLE", ... for plans, logs and messages; "UNKNOWN"
// for any other number.
const char* QueryTypeName(uint8_t QueryType);

// Right a statement type needs in its database (0 read ... 10 restore), or
// -1 for none.
int QueryTypeRight(uint8_t QueryType);


class TDataQuery {
 public:
  explicit TDataQuery(TSqlStatementParser* Owner);
  ~TDataQuery();
  TDataQuery(const TDataQuery&) = delete;
  TDataQuery& operator=(const TDataQuery&) = delete;

  // Parses one statement at the owner's current token into this query;
  // does nothing when the query is open. CallingQuery is the enclosing query
  // of a sub-select, set-operation branch or INSERT ... SELECT.
  void ParseQuery(TDataQuery* CallingQuery);

  TDataQuery* AddSubQuery(std::unique_ptr<TDataQuery> NewSubQuery);
  TDataQuery* AddMergeQuery(std::unique_ptr<TDataQuery> NewMergeQuery);

  TSqlStatementParser* QueryStatement() const { return FQueryStatement; }
  TSourceTable* MasterSourceTable() const {
    return FSourceTables.empty() ? nullptr : FSourceTables.front().get();
  }
  // FStatementText with every table password literal replaced by a mask;
  // plans and logs show this text, never the statement text itself.
  std::string LoggableStatementText() const;

  // --- Filled by parsing ---------------------------------------------------
  TSqlStatementParser* FQueryStatement;
  TDataQuery* FParentQuery = nullptr;
  std::vector<std::unique_ptr<TDataQuery>> FSubQueries;
  std::vector<std::unique_ptr<TDataQuery>> FMergeQueries;
  bool FIsOpen = false;
  uint8_t FQueryType = qtNone;
  bool FNoCaseIndex = false;
  bool FUniqueIndex = false;
  bool FUsingParentheses = false;
  double FExecutionTime = 0;
  bool FWantLiveResult = false;
  int32_t FRowsAffected = 0;
  int32_t FMaxNumOfRows = -1;
  bool FDistinctResult = false;
  bool FJoinedResult = false;
  bool FNoJoinOptimizations = false;
  bool FJoinOptimizeCosts = false;
  bool FHasWhereExpression = false;
  bool FHasHavingExpression = false;
  bool FOrderedResult = false;
  bool FAutoOrderedResult = false;
  bool FOrderByCaseInsensitive = false;
  bool FGroupedResult = false;
  bool FHavingResult = false;
  bool FHasExpressions = false;
  bool FHasAggregateCalcs = false;
  TSubSelectType FSubSelectType = TSubSelectType::stNone;
  TMergeType FMergeType = mtNone;
  std::string FResultTableName;
  std::string FNewResultTableName;
  std::string FResultIndexName;
  std::string FResultFile;
  bool FResultExclusive = false;
  bool FForceIndexRebuild = false;
  bool FHeaders = false;
  bool FNoBackups = false;
  bool FCommitFlush = false;
  bool FOnlyIfExists = false;
  bool FOnlyIfNotExists = false;
  bool FIdentityOnly = false;
  bool FSelectAllColumns = false;
  bool FStructureAltered = false;
  char FDelimiter = ',';
  std::optional<std::vector<std::string>> FFields;
  std::string FDateFormat = "yyyy-mm-dd";
  std::string FTimeFormat = "hh:mm:ss.zzz ampm";
  char FDecSeparator = '.';
  std::vector<std::unique_ptr<TSourceTable>> FSourceTables;
  std::vector<std::unique_ptr<TSourceTable>> FExtraTables;
  std::vector<TSourceTable*> FLastSmallestTable;  // not owned
  std::vector<std::unique_ptr<TJoinExpression>> FJoinExpressions;
  std::vector<std::unique_ptr<TResultField>> FResultFields;
  std::vector<TResultField*> FHiddenResultFields;  // not owned
  std::vector<std::unique_ptr<TUpdateField>> FUpdateFields;
  std::vector<std::unique_ptr<TUpdateValue>> FUpdateValues;
  std::vector<std::unique_ptr<TCreateField>> FCreateFields;
  std::vector<std::unique_ptr<TCreateIndex>> FCreateIndexes;
  std::unique_ptr<TCreateIndex> FCreateTextIndex;
  std::vector<std::unique_ptr<TOrderByField>> FOrderByFields;
  std::vector<std::unique_ptr<TGroupByField>> FGroupByFields;
  TExpTokenTreePtr FWhereExpressionTokens;
  TExpTokenTreePtr FHavingExpressionTokens;
  bool FEncrypted = false;
  std::string FEncryptionPassword;
  int32_t FLocaleID = 0;
  int32_t FIndexPageSize = 4096;
  int32_t FBlobBlockSize = 512;
  std::string FDescription;
  uint16_t FUserMajorVersion = 1;
  uint16_t FUserMinorVersion = 0;
  int32_t FLastAutoInc = -1;
  int32_t FCommitInterval = 0;
  bool FEncryptedSet = false;
  bool FLocaleIDSet = false;
  bool FIndexPageSizeSet = false;
  bool FBlobBlockSizeSet = false;
  bool FDescriptionSet = false;
  bool FUserMajorVersionSet = false;
  bool FUserMinorVersionSet = false;
  bool FCommitIntervalSet = false;
  bool FStopWordsSet = false;
  bool FSpaceCharsSet = false;
  bool FIncludeCharsSet = false;
  int32_t FTopRows = -1;
  int32_t FRangeStart = -1;
  int32_t FRangeEnd = -1;
  std::vector<std::string> FStopWords;
  TCharSet FSpaceChars;
  TCharSet FIncludeChars;
  std::optional<std::vector<std::string>> FTransactionTables;
  std::string FStatementText;

 private:
  // Where this statement's text starts in the parser's text, and the ranges
  // (relative to that start) of table password literals.
  struct TTextRange {
    size_t Start, Length;
  };

  TExpressionParser& Parser() const;
  TExpressionVerifier& Verifier() const;
  bool IsTopQuery() const { return FParentQuery == nullptr; }
  TDataQuery& TopQuery();
  bool IsSymbol(const char* Keyword) const;
  void RequireSymbol(const char* Keyword);
  void SetErrorContext(const std::string& Keywords);
  [[noreturn]] void GeneralError(const std::string& Message, int32_t Line, int32_t Column) const;

  using TWordList = std::vector<const char*>;
  struct TTableReference {
    std::unique_ptr<TSourceTable> Table;
    bool AliasGiven = false;
    std::string WrittenName;  // the name as written, for messages
  };

  // Statements (data_query_statements.cpp).
  void ParseEndOfStatement();
  void ParseSelect();
  void ParseSelectTail();
  void ParseInsert();
  void ParseUpdate();
  void ParseDelete();
  void ParseCreateTable();
  void ParseCreateIndex();
  void ParseAlterTable();
  void ParseAlterItem();
  void ParseExportImport(bool Export);
  void ParseTableMaintenance();
  void ParseOptimizeTable();
  void ParseRenameTable();
  void ParseDropIndex();
  void ParseStartTransaction();
  void ParseCommitWork();
  TDataQuery* ParseNestedQuery(std::unique_ptr<TDataQuery> Query, bool Merge);

  // Clauses (data_query_clauses.cpp).
  std::string ParseTableName(std::string* WrittenName = nullptr);
  // IF EXISTS, or IF NOT EXISTS when NotExists; true when given.
  bool ParseIfExists(bool NotExists);
  void ParseSelectItem();
  void ParseInto();
  void ParseFromList(const TWordList& StopWords, bool UpdateFrom);
  TTableReference ReadTableReference(const TWordList& StopWords);
  TSourceTable* AppendSourceTable(std::unique_ptr<TSourceTable> Table);
  void ParseJoins(int32_t& OpenParentheses);
  void ParseWhere();
  void ParseGroupBy();
  void ParseHaving();
  void ParseOrderBy();
  void AddAutomaticOrderBy();
  void ParseSetOperations();
  void ParseSelectOptions();
  void ParseTop();
  void ParseLocale();
  void ParseEncryptedWith();
  void ParseJoinOptimizeOptions();
  void ParseCommitInterval();
  void ParseUpdateColumn();
  void ParseValue(TParseOptions Options);
  // An ORDER BY or GROUP BY item: a column, or an integer column number.
  void ParseColumnOrNumber(TGroupByField& Item);
  int32_t ParseIntegerToken(int32_t Min = 0, int32_t Max = INT32_MAX);

  // Definitions (data_query_definitions.cpp).
  TCreateField& ParseColumnDefinition(bool TypeRequired, bool Redefine);
  void ParseColumnType(TCreateField& Field, TExpToken& TypeToken, bool Required);
  void ParseColumnOptions(TCreateField& Field);
  std::string ParseBoundValue(const char* Phrase);
  TCreateIndex& NewIndex();
  void ParsePrimaryKey(TCreateIndex& Index);
  void ParseIndexColumns(TCreateIndex& Index, bool AllowEmpty);
  void ParseIndexOptions(TCreateIndex& Index);
  void ParseTableOptions(bool AlterTable);
  void ParseTextIndex();
  std::string ParseConstantText();
  void ParseImportExportOptions();
  char ParsePlainStringCharacter();

  // Source tables by upper-cased correlation name, for the duplicate check.
  std::unordered_map<std::string, TSourceTable*> FAliasIndex;
  size_t FTextStart = 0;
  std::vector<TTextRange> FPasswordRanges;
};

}  // namespace corvane
