/*
 * Runs one prepared query over its opened source cursors and delivers either the driving cursor
 * itself or a filled result table. Execute runs the sub-queries and merge queries first, because
 * their result tables are input here, then hands over to the caller's runner; for a SELECT this
 * leads to ExecuteSelect and on to ExecuteLive or ExecuteCanned. ExecuteCanned selects the result
 * index, places the conditions and picks one row loop, which pulls joined rows through ReadRows,
 * builds them with TResultRowBuilder and appends, accumulates or discards them. The loops share
 * the member state set there (FKeepRecordIDs, FStreaming, the row and progress counters) and rely
 * on the index it selected, so they are not usable on their own. Set operations are merged in
 * last, and only after an unaborted loop.
 */
#include "engine/sql/query_execution.h"

#include "engine/sql/result_key_map.h"
#include "engine/sql/result_merge.h"
#include "engine/sql/where_placement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_filter_tree.h"
#include "engine/expression/exp_tree_utils.h"
#include "engine/sql/deferred_result_indexes.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_rows.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/result_row_builder.h"
#include "engine/sql/result_table.h"
#include "engine/storage/data_session.h"
#include "engine/storage/field_value.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/read_lock_period.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Milliseconds of the steady clock: good for differences only, and unaffected when the system time
// is changed during a query.
uint64_t TickCount() {
  return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count());
}

std::string TrimTrailingBlanks(std::string Text) {
  while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t' || Text.back() == '\r' || Text.back() == '\n'))
    Text.pop_back();
  return Text;
}

const char* MergeOperatorName(uint8_t MergeType) {
  switch (MergeType) {
    case mtUnion: return "UNION";
    case mtUnionAll: return "UNION ALL";
    case mtIntersect: return "INTERSECT";
    case mtIntersectAll: return "INTERSECT ALL";
    case mtExcept: return "EXCEPT";
    case mtExceptAll: return "EXCEPT ALL";
    default: return "";
  }
}

// Column tokens are not folded into constants: no value is read.
void ForEachFieldToken(TExpToken* Tree, const std::function<void(TExpToken&)>& Visit) {
  // A null tree is accepted, so the recursion needs no test before descending. A node is visited
  // before its operands and arguments.
  if (!Tree) return;
  if (Tree->TokenType() == etFIELD) Visit(*Tree);
  ForEachFieldToken(Tree->LeftExpToken(), Visit);
  ForEachFieldToken(Tree->RightExpToken(), Visit);
  for (TExpToken* argument : Tree->ArgumentExpTokens()) ForEachFieldToken(argument, Visit);
}

// The first key field of the result's index 0 when it is a plain numeric
// column of a source table, stored in the result as read: its key image
// comes from the source record alone, so that a best-rows loop can pass
// over a row whose first ORDER BY value already sorts after its last kept
// row without building it. Not used when building a row may do more than
// copy values (computed columns; DECIMAL values, which a store checks).
class TLeadingKeyColumn {
 public:
  // Each early return leaves FField null, so Usable() is false and the loop builds its rows as
  // usual. The members are set only after the last test has passed.
  TLeadingKeyColumn(TPreparedQuery& Query, TDataCursor& Result) {
    const TDataQuery& query = Query.Query();
    if (query.FHasExpressions || Result.IndexPos() != 0) return;
    // A DECIMAL column anywhere rules the shortcut out, not just one in the key: a row passed over
    // would never reach the store that checks its value.
    for (uint16_t pos = 1; pos <= Result.FieldCount(); ++pos)
      if (Result.GetFieldDefinitionByPos(pos)->DataType == dtBCD) return;
    const TIndexDefinition& index = Result.GetIndexDefinition(0);
    if (index.KeyFieldCount == 0) return;
    const uint16_t key_pos = index.KeyFields[0];
    // The RecordID and RecordHash numbers do not name a column of the table, so they are sorted
    // out before the definition is looked up by position.
    if (key_pos == kRecordIDFieldNum || key_pos == kRecordHashFieldNum || key_pos > Result.FieldCount()) return;
    const TFieldDefinition& field = *Result.GetFieldDefinitionByPos(key_pos);
    if (field.ExpressionField || !NumericKeyType(field.DataType)) return;
    for (const auto& column : query.FResultFields) {
      if (column->FResultNum != key_pos) continue;
      if (column->FIsExpression || column->FCalculationType != rcNone) return;
      TPreparedSource* source = Query.Source(column->FSourceTable);
      if (!source || !source->DataCursor) return;
      if (column->FFieldNum == kRecordIDFieldNum || column->FFieldNum == kRecordHashFieldNum) return;
      // The definition the row builder reads the value through.
      const TFieldDefinition& read = *source->DataCursor->GetFieldDefinition(column->FFieldNum);
      if (source->DataCursor->GetFieldDefinitionByPos(column->FFieldNum) != &read) return;
      // With equal type and size the bytes of the source record can be keyed through the result's
      // definition without a conversion.
      if (read.DataType != field.DataType || read.DataSize != field.DataSize) return;
      FSource = source;
      FRead = &read;
      FField = &field;
      // One leading byte for "has a value" plus the key bytes of the value: a field with a 4-byte
      // key compares 5 bytes.
      FRegion = FieldKeySize(field) + 1u;
      // The first key field alone compares its bytes in its direction.
      FDescending = index.KeyDescendingFields[0];
      FKey.assign(kKeyBufferSize, 0);
      return;
    }
  }

  bool Usable() const { return FField != nullptr; }

  // REQUIRES: Usable(); LastKey is a key image of the result's index 0.
  // True when the current row's value sorts after LastKey's first field.
  bool SortsAfter(const std::vector<uint8_t>& LastKey) {
    const uint8_t* record = FSource->CurRecordBuffer.data();
    // The region is cleared for each row because the buffer is reused. A NULL leaves it all zero,
    // while a value sets the first byte to 1, so in ascending order NULL sorts before every value,
    // whatever the previous row left behind.
    std::fill_n(FKey.begin(), FRegion, uint8_t(0));
    if (!FieldIsNull(record, *FRead)) {
      FKey[0] = 1;
      FieldValueToKey(*FField, FieldValue(record, *FRead), FKey.data(), 0, false);
    }
    // Strictly greater: a row that ties with the last kept row on this first field is not passed
    // over, since later ORDER BY fields may still place it before that row. AppendBestRow decides
    // about it with the full ORDER BY key.
    return CompareBytes(FKey.data(), LastKey.data(), FRegion, FDescending) > 0;
  }

 private:
  // Types whose value is held as read and keyed without locale or case.
  static bool NumericKeyType(uint8_t DataType) {
    switch (DataType) {
      case dtDate: case dtInteger: case dtTime: case dtWord: case dtSmallInt: case dtFloat: case dtTimeStamp:
      case dtLargeInt:
        return true;
      default:
        return false;
    }
  }

  // Borrowed pointers into the prepared query, the source cursor and the result cursor; this
  // object must not outlive them.
  TPreparedSource* FSource = nullptr;
  const TFieldDefinition* FRead = nullptr;
  const TFieldDefinition* FField = nullptr;
  uint32_t FRegion = 0;
  bool FDescending = false;
  std::vector<uint8_t> FKey;
};

// The hash images (TCursorFields::RecordHashImage) of the rows a DISTINCT
// loop appended, while they fit in a number of bytes. Equal images give
// equal record hashes, so a row whose image is held is a duplicate without
// its hash being computed; once full, the set takes no more and reports
// itself incomplete, and the loop looks the rows it does not find up in the
// result's hash index.
class TRowImageSet {
 public:
  explicit TRowImageSet(size_t MaxBytes) : FMaxBytes(MaxBytes) {}

  // Looks the view up directly, without making a string of it. A false answer proves the row is
  // new only while Complete() is true.
  bool Contains(std::string_view Image) const { return FImages.find(Image) != FImages.end(); }
  void Add(std::string_view Image) {
    // The bytes and about what a node of the set costs besides them.
    const size_t cost = Image.size() + 64;
    // Giving up is permanent: after one image is refused, a smaller one that would still fit is
    // refused too, so Complete() stays a reliable answer. With a limit of 1000 and images of 136
    // bytes, each costs 200; five fit exactly and the sixth ends the filling. The images already
    // held keep finding duplicates.
    if (!FComplete || FBytes + cost > FMaxBytes) {
      FComplete = false;
      return;
    }
    FBytes += cost;
    FImages.emplace(Image);
  }
  bool Complete() const { return FComplete; }

 private:
  // The is_transparent mark, together with std::equal_to<>, is what lets find() take a
  // string_view; without it each lookup would have to build a std::string.
  struct THash {
    using is_transparent = void;
    size_t operator()(std::string_view Text) const { return std::hash<std::string_view>()(Text); }
  };
  std::unordered_set<std::string, THash, std::equal_to<>> FImages;
  size_t FMaxBytes;
  size_t FBytes = 0;
  bool FComplete = true;
};

// Starts from the master table and lets the table with join order 1 replace it, so a join order
// that begins with another table is respected. Returns nullptr for a query without a driving
// table; callers that can meet such a query test for it.
TPreparedSource* DrivingSource(TPreparedQuery& Query) {
  TSourceTable* driving = Query.Query().MasterSourceTable();
  for (const auto& table : Query.Query().FSourceTables)
    if (table->FJoinOrder == 1) driving = table.get();
  return driving ? Query.Source(driving) : nullptr;
}

}  // namespace

const char* OptimizeLevelName(uint8_t Level) {
  switch (Level) {
    case olFull: return "OPTIMIZED";
    case olPartial: return "PARTIALLY-OPTIMIZED";
    default: return "UN-OPTIMIZED";
  }
}

// One instance for the whole process, created on the first call. It is handed out by reference, so
// a changed limit applies to the executions that read it afterwards.
TQueryExecution::TMemoryLimits& TQueryExecution::MemoryLimits() {
  static TMemoryLimits limits;
  return limits;
}

// Without a requested plan the plan writer gets a null pointer; the section writers then return at
// their Enabled() test before composing text.
TQueryExecution::TQueryExecution(TPreparedQuery& Query)
    : FQuery(Query),
      FStatement(Query.Statement()),
      FPlan(Query.Statement().GeneratePlan() ? &Query.Statement().Plan() : nullptr) {}

// Defined here, where TWherePlacement is a complete type, so that FPlacement can be destroyed.
TQueryExecution::~TQueryExecution() = default;

// --- Frame -------------------------------------------------------------------

bool TQueryExecution::Execute(TDataCursor*& ResultSet, const TStatementRunner& Run) {
  TDataQuery& query = FQuery.Query();
  // Taken before the sub-queries and merge queries run, so the reported time of a query includes
  // theirs.
  const uint64_t start = TickCount();
  WritePlanHeader();
  // Sub-queries and merge queries are run as SELECTs whatever the outer statement is; only the
  // outer level uses the runner the caller passed.
  auto run_member = [](TQueryExecution& member, TDataCursor*& result) { return member.ExecuteSelect(result); };
  for (const auto& sub : FQuery.SubQueries()) {
    // The INSERT pulls this SELECT's rows itself while it runs. Executing it here as well would
    // read the rows twice and fill a result table nobody needs.
    if (FQuery.StreamsInsertSelect(*sub)) continue;
    TDataCursor* result = nullptr;
    TQueryExecution member(*sub);
    if (!member.Execute(result, run_member)) return false;
  }
  // The cursor each member returns is dropped here: MergeMembers gets it again from the member's
  // prepared query. An abort in any member ends the whole statement before its own rows are read.
  for (const auto& merge : FQuery.MergeQueries()) {
    TDataCursor* result = nullptr;
    TQueryExecution member(*merge);
    if (!member.Execute(result, run_member)) return false;
  }
  ResultSet = nullptr;
  const bool done = Run(*this, ResultSet);
  const uint64_t end = TickCount();
  // Milliseconds to seconds, 1250 becoming 1.25. It has to be set before the footer is written,
  // which prints it.
  query.FExecutionTime = end > start ? double(end - start) / 1000.0 : 0.0;
  WritePlanFooter();
  return done;
}

void TQueryExecution::ResetSources() {
  TDataQuery& query = FQuery.Query();
  // A prepared query can be executed repeatedly. The filters of the previous run come off before
  // the conditions are verified with the current parameter values, and the tables are refreshed
  // after that, so neither step works on cursors restricted by old conditions.
  for (const auto& table : query.FSourceTables) {
    TPreparedSource* source = FQuery.Source(table.get());
    if (source && source->DataCursor && source->DataCursor->IsOpen()) source->DataCursor->DropFilter(0);
  }
  FQuery.VerifyWithParameterValues();
  for (const auto& table : query.FSourceTables) {
    TPreparedSource* source = FQuery.Source(table.get());
    if (source && source->DataCursor && source->DataCursor->IsOpen()) source->DataCursor->Refresh();
  }
  // Comes after the refresh, so the row counts in the plan are those this execution works with.
  WriteTablesInvolved();
  FQuery.RefreshExtraTables();
}

// --- SELECT ------------------------------------------------------------------

bool TQueryExecution::ExecuteSelect(TDataCursor*& ResultSet) {
  TDataQuery& query = FQuery.Query();
  // An identity-only query takes its value from the session and reads no table, so there is
  // nothing to reset.
  if (!query.FIdentityOnly) ResetSources();
  return FQuery.FLiveResult ? ExecuteLive(ResultSet) : ExecuteCanned(ResultSet);
}

bool TQueryExecution::ExecuteLive(TDataCursor*& ResultSet) {
  TDataQuery& query = FQuery.Query();
  WriteLiveResultLines();
  // No rows are copied for a live result: the conditions go onto the source cursor that the caller
  // receives, and the row count is taken after that.
  PlaceConditions();
  TDataCursor& cursor = *FQuery.ResultTable();
  query.FRowsAffected = cursor.RecordCount();
  ResultSet = &cursor;
  query.FIsOpen = true;
  return true;
}

bool TQueryExecution::ExecuteCanned(TDataCursor*& ResultSet) {
  TDataQuery& query = FQuery.Query();
  TDataCursor& result = *FQuery.ResultTable();
  if (!result.IsOpen()) FStatement.ExecuteError("Internal error: the result table is not open");
  WriteCannedResultLines();

  result.DropFilter(0);
  // The fresh mark is given up by the first execution, which skips the emptying; from the second
  // one on the rows of the previous run are removed here.
  if (!FQuery.TakeFreshResultTable()) result.EmptyTable();
  const bool grouped_rows = query.FGroupedResult && !FQuery.FSingleRowResult;
  // The index chosen here is the one FindMatchingRow searches: the DISTINCT index finds an equal
  // row, the grouping index finds the row's group. Selecting another one would make the loops miss
  // duplicates and groups. The remaining results need no such lookup.
  if (query.FDistinctResult && !query.FGroupedResult) {
    result.SetIndexName(kDistinctIndexName);
  } else if (grouped_rows) {
    result.SetIndexName(kGroupByIndexName);
  } else if (FQuery.Parent() != nullptr) {
    result.SelectIndex(kPhysicalOrderPos);
  } else {
    result.SelectIndex(0);
  }

  TPreparedSource* driving = query.FIdentityOnly ? nullptr : DrivingSource(FQuery);
  if (driving && driving->DataCursor) {
    TDataCursor& cursor = *driving->DataCursor;
    // The source is then read in ORDER BY order already, which allows RowLimit to stop at TOP rows
    // and RunPlain to append without keeping best rows.
    if (FQuery.FOrderByExistingIndex) cursor.SelectIndex(FQuery.FOrderByIndexPos);
    PlaceConditions();
  }
  // A single-table result keyed by RecordID alone keeps the source's ids.
  FKeepRecordIDs = driving && query.FSourceTables.size() == 1 && !query.FGroupedResult &&
                   result.GetIndexDefinition(0).KeyFieldCount == 1;
  // Makes the appends keep the RecordID that AppendResultRecord copies from the source record. It
  // is switched off again after the loop, also when the loop was aborted.
  result.SetSuppressRecordIDs(FKeepRecordIDs);
  // A row may go straight to the sink only if no later row can change, replace or drop it, which
  // excludes grouping, DISTINCT and aggregate rows, and only if the result has no ordering beyond
  // RecordID. Otherwise the rows go to the result table and the sink is not called.
  FStreaming = FRowSink && driving && !query.FIdentityOnly && !FQuery.FSingleRowResult && !query.FGroupedResult &&
               !query.FDistinctResult && ResultOrderedByRecordID();

  TResultRowBuilder builder(FQuery);
  FRowsSeen = FLastRecordNumber = 0;
  FLastPercent = 0;
  FRowsProduced = 0;
  bool done = true;
  if (query.FIdentityOnly) {
    RunIdentity(builder);
  } else if (FQuery.FSingleRowResult) {
    done = FQuery.FSimpleFunctionResult ? RunSimpleFunction(builder) : RunSingleRow(builder);
  } else if (query.FGroupedResult) {
    done = RunGrouped(builder);
  } else if (query.FDistinctResult) {
    done = RunDistinct(builder);
  } else {
    done = RunPlain(builder);
  }
  result.SetSuppressRecordIDs(false);
  // An aborted result is incomplete, so it is not combined with the other members.
  if (done) MergeMembers(result);

  result.ForceRefresh();
  // The loop may have left another index active. Back on index 0 and before its first row, the
  // caller reads in the result's final order. This part also runs after an abort: the caller then
  // gets false together with the rows made so far.
  result.SelectIndex(0);
  result.SetToBegin();
  query.FRowsAffected = result.RecordCount();
  ResultSet = &result;
  query.FIsOpen = true;
  return done;
}

// --- Row reading and progress ------------------------------------------------

bool TQueryExecution::ResultOrderedByRecordID() const {
  // Its ids are made as rows are appended (the order rows are read in), or
  // kept from the source, which RunPlain puts in order before the sink.
  return FQuery.ResultTable()->GetIndexDefinition(0).KeyFieldCount == 1;
}

int32_t TQueryExecution::RowLimit() const {
  const TDataQuery& query = FQuery.Query();
  // -1 stands for no limit, while 0 is a real limit of no rows. TOP can end the reading only when
  // rows arrive in their final order and none is merged, grouped or filtered out later. With a
  // maximum of 100 and TOP 10 the limit is 10; if an ORDER BY has no existing index to follow, it
  // stays 100 and TOP is applied by keeping the best rows.
  int32_t limit = query.FMaxNumOfRows >= 0 ? query.FMaxNumOfRows : -1;
  const bool top_stops = query.FTopRows >= 0 && query.FMergeQueries.empty() && !query.FHavingExpressionTokens &&
                         !query.FGroupedResult && !query.FDistinctResult &&
                         (query.FOrderByFields.empty() || FQuery.FOrderByExistingIndex);
  if (top_stops && (limit < 0 || query.FTopRows < limit)) limit = query.FTopRows;
  return limit;
}

bool TQueryExecution::UpdateProgress() {
  // True means that the callback asked to abort; the other ways out return false and the loop
  // carries on.
  TPreparedSource* driving = FDriving;
  if (!driving || !driving->DataCursor) return false;
  TDataCursor& cursor = *driving->DataCursor;
  // A join can deliver several rows for one driving row. They share its record number and are
  // counted once, so progress follows the driving table.
  if (cursor.CurRecordNumber() == FLastRecordNumber) return false;
  FLastRecordNumber = cursor.CurRecordNumber();
  ++FRowsSeen;
  const int32_t count = cursor.RecordCount();
  if (count <= 0) return false;
  // Multiplied in 64 bits, since 30 million rows times 100 no longer fit in 32. Capped at 100 in
  // case more rows are seen than the count says. Row 50 of 400 gives 12; with a step of 5 that is
  // reported, and the next report comes at 17 or later.
  const uint16_t percent = uint16_t(std::min<uint64_t>(100, uint64_t(FRowsSeen) * 100 / uint64_t(count)));
  const uint16_t step = FStatement.DataSession().ProgressPercent();
  if (percent < FLastPercent + step) return false;
  FLastPercent = percent;
  return FStatement.ReportAbortProgress(percent);
}

bool TQueryExecution::FinishProgress() {
  // 100 percent is reported once: a second call, or a loop that already got there, does not reach
  // the callback.
  if (FLastPercent >= 100) return false;
  FLastPercent = 100;
  return FStatement.ReportAbortProgress(100);
}

bool TQueryExecution::ReadRows(const std::function<bool()>& OnRow) {
  TQueryRows rows(FQuery);
  TDataQuery& query = FQuery.Query();
  const int32_t limit = RowLimit();
  // Covers a limit of 0: no row is read, yet the progress is still brought to its end. The limit
  // counts rows produced, so rows a loop discards do not use it up.
  if (limit >= 0 && FRowsProduced >= limit) {
    FinishProgress();
    return true;
  }
  FDriving = DrivingSource(FQuery);
  // Each source table's read lock is held across rows, not taken per row.
  std::vector<std::unique_ptr<TReadLockPeriod>> periods;
  std::vector<TDataCursor*> cursors;
  for (const auto& table : query.FSourceTables)
    if (TPreparedSource* source = FQuery.Source(table.get()); source && source->DataCursor) {
      cursors.push_back(source->DataCursor.get());
      // A cursor may give no period, so only real ones are kept. They end when this function is
      // left, by return or by an exception.
      if (auto period = source->DataCursor->BeginReadLockPeriod()) periods.push_back(std::move(period));
    }
  for (bool have = rows.FirstRow(); have; have = rows.NextRow()) {
    for (auto& period : periods) period->RowDone();
    if (UpdateProgress()) return false;
    // Conditions that have to be tested on the joined row are checked here, after the progress
    // update, so that rejected rows still move the progress on.
    if (FPlacement && !FPlacement->ScanConditionsTrue()) continue;
    const bool more = OnRow();
    // BLOBs opened for this row are released only after OnRow, which may still copy from them, and
    // before the next row, so that they do not pile up over a long scan.
    for (TDataCursor* cursor : cursors)
      if (cursor->OpenBlobCount() > 0) cursor->FreeAllBlobs(false);
    // Tested after the row: with a limit of 10 the loop ends on the tenth row without fetching an
    // eleventh.
    if (!more || (limit >= 0 && FRowsProduced >= limit)) break;
  }
  // A sink's rows are changes that an abort at the end still takes back.
  return !FinishProgress() || !FStreaming;
}

// --- Result rows -------------------------------------------------------------

void TQueryExecution::AppendRow(std::vector<uint8_t>& Row, bool SetRecordHash) {
  // For newly produced rows. Rows that were counted while held in memory go through
  // AppendResultRecord instead, so that they do not count twice against the row limit.
  AppendResultRecord(Row.data(), SetRecordHash);
  ++FRowsProduced;
}

void TQueryExecution::AppendResultRecord(uint8_t* Row, bool SetRecordHash) {
  TDataCursor& result = *FQuery.ResultTable();
  // The id is read from the driving table's record buffer, so the row must be appended while the
  // source record it was built from is still there.
  if (FKeepRecordIDs) {
    if (TPreparedSource* driving = DrivingSource(FQuery))
      TCursorFields::PutRecordID(Row, TCursorFields::GetRecordID(driving->CurRecordBuffer.data()));
  }
  // The result has no filter and every loop positions itself before it
  // reads, so the append does not reposition the cursor.
  result.AppendRecord(Row, false, SetRecordHash, true, true, false);
}

void TQueryExecution::AppendBestRow(TResultRowBuilder& Builder, std::vector<uint8_t>& Row,
                                    std::vector<uint8_t>& LastKey) {
  TDataQuery& query = FQuery.Query();
  TDataCursor& result = *FQuery.ResultTable();
  const int32_t count = result.RecordCount();
  // Until TOP rows are present each row is taken. The append may have changed which row is last,
  // so its remembered key is dropped.
  if (count < query.FTopRows) {
    AppendRow(Row);
    LastKey.clear();
    return;
  }
  // Only the first KeySize() bytes are ever written; the rest stay zero.
  std::vector<uint8_t>& key = FKeyBuffer;
  if (key.size() != kKeyBufferSize) key.assign(kKeyBufferSize, 0);
  result.GetKeyValues(Row.data(), key.data());
  // Only the ORDER BY fields take part in the comparison, not what follows them in the key. Rows
  // with equal ORDER BY values therefore count as equal, and the one read first stays.
  const uint8_t fields = uint8_t(std::min<size_t>(query.FOrderByFields.size(), kMaxOrderByKeyFields));
  const uint32_t length = result.KeyCompareLength(fields);
  // With the best rows in place, a row whose ORDER BY values are not below
  // the last one's would go after it: compared with the last row's key
  // (kept until the rows change), without a search.
  if (count == query.FTopRows && result.IndexPos() == 0) {
    // The last row is read once and its key kept, so a long run of rejected rows costs one key
    // comparison each instead of a search.
    if (LastKey.empty()) {
      std::vector<uint8_t> last(result.RecordSize());
      result.SetToEnd();
      if (result.GetPriorRecord(last.data()) == 0) {
        LastKey.assign(kKeyBufferSize, 0);
        result.GetKeyValues(last.data(), LastKey.data());
      }
    }
    // With TOP 3 and kept values 10, 20 and 30, a row with 35 is dropped, and so is another 30,
    // because it came later. A row with 25 goes on.
    if (!LastKey.empty() && result.CompareKeys(key.data(), LastKey.data(), length) >= 0) {
      // A built row that is not appended has to be handed to DiscardRow; the buffer is reused for
      // the next row.
      Builder.DiscardRow(Row.data());
      return;
    }
  }
  // Where the row would go in index 0: after every row whose ORDER BY
  // values are not greater.
  result.SetKeyHighValues(key.data(), length);
  // Not a near set: that would keep an end flag from the last move.
  result.SetToBookmark(key.data(), false);
  // In the example 25 would go before 30, at record 3, which is within TOP 3, so it is appended.
  // With TOP 0 the table stays empty, the search ends at EOF and each row is discarded.
  if (result.IsEOF() || result.RecordNumber() > query.FTopRows) {
    Builder.DiscardRow(Row.data());
    return;
  }
  AppendRow(Row);
  // The table holds one row more than TOP for a moment, and the row that is now last is removed.
  // That changes the last key, which is read again when next needed.
  DeleteRowsBeyond(query.FTopRows);
  LastKey.clear();
}

// Searches the index that is active, by all of its key fields, so the caller must have selected
// the right one. True leaves the cursor on the matching row and the row in Found; after false the
// content of Found means nothing.
bool TQueryExecution::FindMatchingRow(const uint8_t* Row, std::vector<uint8_t>& Found) {
  TDataCursor& result = *FQuery.ResultTable();
  std::vector<uint8_t> key(kKeyBufferSize, 0), current(kKeyBufferSize, 0);
  result.GetKeyValues(Row, key.data());
  const uint32_t length = result.KeyCompareLength(result.KeyFieldCount());
  result.SetKeyLowValues(key.data(), length);
  result.SetToBookmark(key.data(), false);
  if (result.IsEOF() || result.IsBOF()) return false;
  if (result.GetCurrentRecord(Found.data(), false) != 0) return false;
  // The search stops at the first entry not below the key, which need not be equal: looking for 7
  // among 5 and 9 lands on 9. Only the comparison of the keys tells a match.
  result.GetKeyValues(Found.data(), current.data());
  return result.CompareKeys(current.data(), key.data(), length) == 0;
}

// Which rows are surplus is decided by index 0, the final order, whatever index the calling loop
// works with. That index is selected again at the end, because the caller's lookups depend on it.
void TQueryExecution::DeleteRowsBeyond(int32_t Count) {
  TDataCursor& result = *FQuery.ResultTable();
  const uint8_t saved = result.IndexPos();
  if (saved != 0) result.SelectIndex(0);
  std::vector<uint8_t> row(result.RecordSize());
  while (result.RecordCount() > Count) {
    // Positioned at the end anew for each row, as the delete moves the cursor. A failing read ends
    // the loop, which would otherwise never get down to Count.
    result.SetToEnd();
    if (result.GetPriorRecord(row.data()) != 0) break;
    result.DeleteRecord(row.data());
  }
  if (saved != 0) result.SelectIndex(saved);
}

// Visit gets each row in the order of IndexPos and returns true to have it deleted. With Modify a
// row that stays is written back with the changes Visit made to the buffer. The index stays
// selected afterwards.
void TQueryExecution::WalkResultRows(uint8_t IndexPos, bool Modify, const std::function<bool(uint8_t*)>& Visit) {
  TDataCursor& result = *FQuery.ResultTable();
  result.SelectIndex(IndexPos);
  result.SetToBegin();
  std::vector<uint8_t> row(result.RecordSize());
  uint16_t code = result.GetNextRecord(row.data());
  while (code == 0) {
    // Reads the row again for changing, which ModifyRecord below completes or, for a row to be
    // deleted, CancelRecord gives up.
    if (Modify) result.GetCurrentRecord(row.data(), true);
    if (Visit(row.data())) {
      if (Modify) result.CancelRecord();
      result.DeleteRecord(row.data());
      // After a delete the cursor already stands on the following row, so that one is read as the
      // current row; moving to the next would skip it.
      code = result.IsEOF() ? uint16_t(CORVANE_EOF) : result.GetCurrentRecord(row.data(), false);
      continue;
    }
    if (Modify) result.ModifyRecord(row.data(), true, true, true);
    code = result.GetNextRecord(row.data());
  }
}

bool TQueryExecution::RunPlain(TResultRowBuilder& Builder) {
  TDataQuery& query = FQuery.Query();
  // Ids kept from the source may arrive in another order than the sink needs, so those rows are
  // collected and sorted first.
  if (FStreaming && FKeepRecordIDs) return RunHeld(Builder);
  // TOP with an ORDER BY that no existing index provides: the whole source must be read, as the
  // best row may come last, but no more than TOP rows are kept.
  const bool best_rows = query.FTopRows >= 0 && !query.FOrderByFields.empty() && !FQuery.FOrderByExistingIndex;
  std::vector<uint8_t> row(Builder.RecordSize()), last_key;
  // The result's indexes are built after the loop where nothing searches them meanwhile. Best rows
  // need index 0 during the loop, and streamed rows never enter the table.
  TDeferredResultIndexes deferred(*FQuery.ResultTable(), !FStreaming && !best_rows);
  std::optional<TLeadingKeyColumn> leading;
  if (best_rows && !FStreaming) leading.emplace(FQuery, *FQuery.ResultTable());
  if (leading && !leading->Usable()) leading.reset();
  const bool done = ReadRows([&] {
    // last_key is known only while the best rows are in place.
    if (leading && !last_key.empty() && leading->SortsAfter(last_key)) return true;
    Builder.BuildRow(row.data());
    if (FStreaming) {
      FRowSink(row.data());
      // The sink bypasses AppendRow, so the row is counted here; otherwise RowLimit would never be
      // reached.
      ++FRowsProduced;
    } else if (best_rows) {
      AppendBestRow(Builder, row, last_key);
    } else {
      AppendRow(row);
    }
    return true;
  });
  // Runs after an abort too, because ExecuteCanned still selects index 0 and hands out the rows
  // collected so far.
  deferred.Build();
  return done;
}

bool TQueryExecution::RunHeld(TResultRowBuilder& Builder) {
  // Holds the finished rows one after the other in memory and gives them to the sink only when all
  // are read, in RecordID order. If the loop is aborted, the sink has received nothing.
  TDataCursor& result = *FQuery.ResultTable();
  TPreparedSource& driving = *DrivingSource(FQuery);
  const size_t size = Builder.RecordSize();
  std::vector<uint8_t> row(size), held;
  bool in_order = true;
  int32_t last_id = 0;
  const bool done = ReadRows([&] {
    Builder.BuildRow(row.data());
    if (!FStreaming) {
      AppendRow(row);
      return true;
    }
    const int32_t id = TCursorFields::GetRecordID(driving.CurRecordBuffer.data());
    TCursorFields::PutRecordID(row.data(), id);
    // Ids 3, 7, 5 clear the flag at 5. Rows that arrive in ascending order spare the sort at the
    // end.
    if (!held.empty() && id <= last_id) in_order = false;
    last_id = id;
    // Past the limit the query changes over to the result table for good. With rows of 100 bytes
    // and a limit of 1000, ten are held and the eleventh moves them all. They carry their ids and
    // were counted when held, so they are appended directly, without AppendRow.
    if (held.size() + size > MemoryLimits().HeldRowBytes) {
      // Too many to hold: the result table takes them, as without a sink.
      FStreaming = false;
      for (size_t at = 0; at < held.size(); at += size)
        result.AppendRecord(held.data() + at, false, true, true, true, false);
      held = {};
      AppendRow(row);
      return true;
    }
    held.insert(held.end(), row.begin(), row.end());
    ++FRowsProduced;
    return true;
  });
  // After a change-over the rows are in the result table and the sink is not called; FStreaming is
  // then false, which tells where the rows are.
  if (!done || !FStreaming) return done;
  // The byte offsets of the rows are sorted, not the rows themselves: for rows of 100 bytes they
  // start as 0, 100, 200.
  std::vector<size_t> order(held.size() / size);
  for (size_t i = 0; i < order.size(); ++i) order[i] = i * size;
  if (!in_order)
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return TCursorFields::GetRecordID(held.data() + a) < TCursorFields::GetRecordID(held.data() + b);
    });
  for (size_t at : order) FRowSink(held.data() + at);
  return true;
}

bool TQueryExecution::RunDistinct(TResultRowBuilder& Builder) {
  TDataQuery& query = FQuery.Query();
  TDataCursor& result = *FQuery.ResultTable();
  std::vector<uint8_t> row(Builder.RecordSize()), found(Builder.RecordSize());
  TRowImageSet appended(MemoryLimits().KeyBytes);
  std::string image;
  const bool done = ReadRows([&] {
    Builder.BuildRow(row.data());
    const std::string_view held = result.RecordHashImage(row.data());
    // A held image settles the matter without a hash or a search. An image not found proves a new
    // row only while the set is complete; after that the row's hash is looked up in the DISTINCT
    // index.
    bool duplicate = appended.Contains(held);
    if (!duplicate) {
      // The view lasts only until the cursor's next hash work.
      image.assign(held);
      // Stored in the row before the search, whose key is taken from the row, and before the
      // append, which is told not to compute the hash again.
      TCursorFields::PutRecordHash(row.data(), MD5DigestOfBuffer(image.data(), image.size()));
      if (!appended.Complete()) duplicate = FindMatchingRow(row.data(), found);
    }
    if (duplicate) {
      Builder.DiscardRow(row.data());
    } else {
      appended.Add(image);
      AppendRow(row, false);
    }
    return true;
  });
  // TOP applies to the distinct rows in their final order, known only now. With set operations it
  // has to wait for the merge, since rows of the other members may still come in or take rows
  // away.
  if (done && query.FTopRows >= 0 && query.FMergeQueries.empty()) DeleteRowsBeyond(query.FTopRows);
  return done;
}

bool TQueryExecution::RunGrouped(TResultRowBuilder& Builder) {
  TDataQuery& query = FQuery.Query();
  TDataCursor& result = *FQuery.ResultTable();
  const size_t size = Builder.RecordSize();
  // row receives each source row; group is the buffer for a group read back from the table.
  std::vector<uint8_t> row(size), group(size);
  // Group rows are held in memory, in the order of their first rows, while
  // they fit and have no BLOB column; then they are appended in that order
  // and the rest of the rows are grouped in the table.
  TResultKeyMap groups(result, MemoryLimits().KeyBytes);
  std::vector<uint8_t> held;
  bool holding = result.BlobFieldCount() == 0;
  // Moves the held groups into the table and ends the holding for good. Uses AppendResultRecord
  // because these groups were counted when they were first held.
  auto append_held = [&] {
    holding = false;
    for (size_t at = 0; at < held.size(); at += size) AppendResultRecord(held.data() + at, true);
    held.clear();
  };
  const bool done = ReadRows([&] {
    Builder.BuildRow(row.data());
    if (holding) {
      // The entry is the number of the group's row in held: entry 2 with rows of 100 bytes starts
      // at byte 200. A negative entry means a new group.
      const int64_t entry = groups.Find(row.data());
      if (entry >= 0) {
        Builder.Accumulate(held.data() + size_t(entry) * size, row.data());
        return true;
      }
      // Add gets no row, only the number the new group will have, so it belongs directly after the
      // Find for the same row. The size is tested first: a group that does not fit must not be
      // entered in the map, or a later Find would point past the held rows.
      if (held.size() + size <= MemoryLimits().GroupRowBytes && groups.Add(int64_t(held.size() / size))) {
        held.insert(held.end(), row.begin(), row.end());
        ++FRowsProduced;
        return true;
      }
      // The current row is not among the groups just moved. It goes on to the lookup below, finds
      // no match and starts its group in the table.
      append_held();
    }
    if (FindMatchingRow(row.data(), group)) {
      result.GetCurrentRecord(group.data(), true);
      Builder.Accumulate(group.data(), row.data());
      result.ModifyRecord(group.data(), true, true, true);
    } else {
      AppendRow(row);
    }
    return true;
  });
  // An aborted loop keeps the groups it made, as the table would.
  if (holding) append_held();
  // Running sums, averages and HAVING are left out for an aborted result, whose groups have not
  // seen all their rows.
  if (!done) return false;
  bool has_running_sums = false;
  for (const auto& column : query.FResultFields)
    if (column->FCalculationType == rcRunSum) has_running_sums = true;
  if (has_running_sums) {
    std::vector<uint8_t> previous;
    // Each row adds the totals of the row before it in index 0 order. The copy is made after the
    // addition, so the sums carry on: 10, 5 and 20 become 10, 15 and 35. The first row has no
    // predecessor and stays as it is.
    WalkResultRows(0, true, [&](uint8_t* current) {
      if (!previous.empty()) Builder.AddRunningSums(current, previous.data());
      previous.assign(current, current + Builder.RecordSize());
      return false;
    });
  }
  if (Builder.NeedsFinish()) {
    // Walked by the grouping index, whose key columns are the grouping columns. Index 0 may be
    // ordered by a value that finishing changes, and rows would then move while they are being
    // walked.
    WalkResultRows(1, true, [&](uint8_t* current) {
      Builder.FinishGroup(current);
      return false;
    });
  }
  // HAVING needs the finished values, so it follows the walk above. Passing is inverted because
  // the walk deletes the rows for which the visitor returns true.
  if (query.FHavingExpressionTokens)
    WalkResultRows(0, false, [&](uint8_t* current) { return !Builder.HavingPasses(current); });
  // Comes after HAVING, so that TOP counts only groups that passed it.
  if (query.FTopRows >= 0 && query.FMergeQueries.empty()) DeleteRowsBeyond(query.FTopRows);
  return true;
}

bool TQueryExecution::RunSingleRow(TResultRowBuilder& Builder) {
  std::vector<uint8_t> row(Builder.RecordSize()), group(Builder.RecordSize());
  bool first = true;
  const bool done = ReadRows([&] {
    // The first row becomes the group row itself; later ones are built in a second buffer and
    // added to it.
    if (first) {
      Builder.BuildRow(group.data());
      first = false;
    } else {
      Builder.BuildRow(row.data());
      Builder.Accumulate(group.data(), row.data());
    }
    return true;
  });
  if (!done) {
    Builder.DiscardRow(group.data());
    return false;
  }
  // Without any source row there is still one result row: cleared, with its counts set explicitly,
  // before it is finished like any other.
  if (first) {
    Builder.Result().ClearRecord(group.data());
    Builder.SetEmptyCounts(group.data());
  }
  Builder.FinishGroup(group.data());
  AppendRow(group);
  return true;
}

// Answers a lone COUNT, MIN or MAX from the cursor, without going through ReadRows.
// PlaceConditions has already run, so the count and the search work on the cursor with its
// conditions placed.
bool TQueryExecution::RunSimpleFunction(TResultRowBuilder& Builder) {
  TDataQuery& query = FQuery.Query();
  TPreparedSource& driving = *DrivingSource(FQuery);
  TDataCursor& cursor = *driving.DataCursor;
  const TResultField& column = *query.FResultFields.front();
  std::vector<uint8_t> row(Builder.RecordSize());
  Builder.Result().ClearRecord(row.data());
  if (column.FCalculationType == rcCount) {
    const int32_t count = cursor.RecordCount();
    Builder.Result().PutField(column.FResultNum, row.data(), &count);
  } else {
    // MIN or MAX from the end of the kept index where its first key column
    // holds the wanted extreme; blank values are skipped.
    const uint8_t saved = cursor.IndexPos();
    cursor.SelectIndex(FQuery.FSimpleFunctionIndexPos);
    // Puts the source cursor back on its index when the block is left, also when a read raises an
    // error.
    struct TRestore {
      TDataCursor& C;
      uint8_t Pos;
      ~TRestore() { C.SelectIndex(Pos); }
    } restore{cursor, saved};
    const TIndexDefinition& index = cursor.GetIndexDefinition(FQuery.FSimpleFunctionIndexPos);
    // KeyDescending says only that some key field is; the first one's own flag
    // gives the end that holds the extreme.
    const bool descending = index.KeyDescendingFields[0];
    // MIN on an ascending key reads from the start, on a descending key from the end; for MAX it
    // is the other way round.
    const bool forward = (column.FCalculationType == rcMin) != descending;
    uint8_t* record = driving.CurRecordBuffer.data();
    if (forward) {
      cursor.SetToBegin();
    } else {
      cursor.SetToEnd();
    }
    for (;;) {
      const uint16_t code = forward ? cursor.GetNextRecord(record) : cursor.GetPriorRecord(record);
      if (code != 0) {
        // No record, or none with a value: one row whose column is NULL.
        Builder.Result().ClearRecord(row.data());
        break;
      }
      bool blank = true;
      cursor.GetField(column.FFieldNum, record, nullptr, blank);
      // A NULL is neither a minimum nor a maximum, and NULLs can stand at the end where the
      // reading starts, so it moves on to the first row with a value.
      if (blank) continue;
      Builder.BuildRow(row.data());
      break;
    }
  }
  // The row stands for the whole table, not for the source record in the buffer, so
  // AppendResultRecord must not give it that record's id.
  FKeepRecordIDs = false;
  AppendRow(row);
  FinishProgress();
  return true;
}

// Adds the single row that carries the session's last autoincrement value; no source cursor is
// involved.
void TQueryExecution::RunIdentity(TResultRowBuilder& Builder) {
  std::vector<uint8_t> row(Builder.RecordSize());
  Builder.BuildIdentityRow(row.data(), FStatement.DataSession().SessionLastAutoInc());
  AppendRow(row);
}

// --- Set operations -----------------------------------------------------------

void TQueryExecution::MergeMembers(TDataCursor& Result) {
  std::vector<TMergeMember> members;
  bool intersects = false;
  for (const auto& merge : FQuery.MergeQueries()) {
    const TMergeType type = merge->Query().FMergeType;
    members.push_back({merge->ResultTable(), type});
    intersects = intersects || type == mtIntersect || type == mtIntersectAll;
  }
  // Left before the index is touched when there are no set operations.
  if (members.empty()) return;
  Result.SelectIndex(0);
  // TOP is passed on here because the DISTINCT and grouped loops leave it to the merge when there
  // are merge queries. The lambda captures nothing and gets the statement through the last
  // argument, which lets it serve as a plain function pointer for raising errors.
  MergeResultTables(
      Result, members, uint16_t(FQuery.VisibleColumnCount()), intersects ? Result.FieldCount() : 0,
      FQuery.Query().FTopRows,
      [](void* Statement, const std::string& Message) { static_cast<TQueryStatement*>(Statement)->ExecuteError(Message); },
      &FStatement);
}

// --- WHERE and joins ------------------------------------------------------------

void TQueryExecution::PlaceConditions() {
  // Made anew for each execution and kept as a member, since ReadRows asks it for the scan
  // conditions on every row.
  FPlacement = std::make_unique<TWherePlacement>(FQuery);
  FPlacement->PlaceConditions();
}

// --- Plan sections -----------------------------------------------------------

void TQueryExecution::WritePlanHeader() {
  if (!FPlan.Enabled()) return;
  TDataQuery& query = FQuery.Query();
  const std::string text = TrimTrailingBlanks(query.LoggableStatementText());
  // The statement itself is framed by equals rules; sub-queries and set-operation members get dash
  // rules and a title saying which of the two they are.
  if (FQuery.Parent() == nullptr) {
    FPlan.AddEqualsRule();
    FPlan.AddLine("SQL statement (Executed with 4.44 Build 3)");
    FPlan.AddEqualsRule();
  } else {
    FPlan.AddDashRule();
    if (query.FMergeType != mtNone) {
      FPlan.AddLine(std::string(MergeOperatorName(query.FMergeType)) + " query");
    } else {
      FPlan.AddLine("Sub-query");
    }
    FPlan.AddDashRule();
  }
  FPlan.AddBlank();
  FPlan.AddLine(text);
  FPlan.AddBlank();
}

void TQueryExecution::WritePlanFooter() {
  if (!FPlan.Enabled()) return;
  TDataQuery& query = FQuery.Query();
  // Only the outermost query reports rows and time. Its time already contains that of its members.
  if (FQuery.Parent() != nullptr) {
    FPlan.AddDashRule();
    FPlan.AddBlank();
    return;
  }
  char seconds[64];
  // Up to 15 significant digits without trailing zeros, so 1.25 prints as 1.25.
  std::snprintf(seconds, sizeof(seconds), "%.15g", query.FExecutionTime);
  FPlan.AddEqualsRule();
  FPlan.AddLine(">>>>> " + std::to_string(query.FRowsAffected) + " rows affected in " + seconds + " seconds");
  FPlan.AddEqualsRule();
}

void TQueryExecution::WriteTablesInvolved() {
  if (!FPlan.Enabled()) return;
  FPlan.AddLine("Tables Involved");
  FPlan.AddLine("---------------");
  FPlan.AddBlank();
  for (const auto& table : FQuery.Query().FSourceTables) {
    TPreparedSource* source = FQuery.Source(table.get());
    if (!source || !source->DataCursor) continue;
    TDataCursor& cursor = *source->DataCursor;
    FPlan.AddLine(table->TableName() + " (" + table->AliasName() + ") table opened " +
                  (cursor.Exclusive() ? "exclusive" : "shared") + ", has " +
                  std::to_string(cursor.TotalRecordCount()) + " rows");
  }
  FPlan.AddBlank();
}

// Callers test that the plan is enabled before coming here, as this method does not.
void TQueryExecution::WriteIndexOrderLine(uint8_t IndexPos) {
  TPreparedSource* driving = DrivingSource(FQuery);
  if (!driving) return;
  const std::string& table = driving->Table->TableName();
  // Tested first, because the physical order is no index whose definition could be looked up for a
  // name.
  if (IndexPos == kPhysicalOrderPos) {
    FPlan.AddLine("Result set will be in physical record order for the table " + table);
  } else if (IndexPos != 0) {
    FPlan.AddLine("Result set will be ordered by the secondary index " +
                  driving->DataCursor->GetIndexDefinition(IndexPos).IndexName + " for the table " + table);
  } else {
    FPlan.AddLine("Result set will be ordered by the primary index for the table " + table);
  }
  FPlan.AddBlank();
}

void TQueryExecution::WriteLiveResultLines() {
  if (!FPlan.Enabled()) return;
  FPlan.AddLine("Result Set Generation");
  FPlan.AddLine("---------------------");
  FPlan.AddBlank();
  FPlan.AddLine("Result set will be live");
  FPlan.AddBlank();
  FPlan.AddLine("Result set will consist of one or more rows");
  FPlan.AddBlank();
  TDataCursor* cursor = FQuery.ResultTable();
  WriteIndexOrderLine(cursor ? cursor->IndexPos() : uint8_t(0));
}

void TQueryExecution::WriteCannedResultLines() {
  if (!FPlan.Enabled()) return;
  TDataQuery& query = FQuery.Query();
  TDataCursor& result = *FQuery.ResultTable();
  FPlan.AddLine("Result Set Generation");
  FPlan.AddLine("---------------------");
  FPlan.AddBlank();
  FPlan.AddLine("Result set will be canned");
  FPlan.AddBlank();
  // The same test as in ExecuteCanned, so the plan names the grouping index exactly when the rows
  // are grouped through it.
  const bool grouped_rows = query.FGroupedResult && !FQuery.FSingleRowResult;
  if (FQuery.FSingleRowResult) {
    FPlan.AddLine("Result set will consist of one grouped row");
    FPlan.AddBlank();
  } else if (grouped_rows) {
    FPlan.AddLine("Result set will consist of one or more grouped rows");
    FPlan.AddBlank();
    FPlan.AddLine("Result set will be grouped by the following column(s) using a temporary index:");
    FPlan.AddBlank();
    const TIndexDefinition& group = result.GetIndexDefinition(1);
    for (uint8_t i = 0; i < group.KeyFieldCount; ++i)
      FPlan.AddLine(result.GetFieldDefinitionByPos(group.KeyFields[i])->FieldName);
    FPlan.AddBlank();
    if (query.FHavingExpressionTokens) {
      FPlan.AddLine("The expression:");
      FPlan.AddBlank();
      // Column references that stand for aggregate columns print as the
      // calls they replaced.
      TExpTokenTreePtr having(CopyExpTokenTree(query.FHavingExpressionTokens.get()));
      ForEachFieldToken(having.get(), [](TExpToken& field) {
        const auto* column = static_cast<const TResultField*>(field.SourceObject());
        // Tokens bound to a data source, and columns without a stored expression text, keep their
        // own literal.
        if (column && field.DataSource() == nullptr && !column->FExpressionLiteral.empty())
          field.SetTokenLiteral(column->FExpressionLiteral);
      });
      FPlan.AddLine(ExpTokenToText(having.get()));
      FPlan.AddBlank();
      FPlan.AddLine("will be applied to each grouped row in the result set after the result set is generated");
      FPlan.AddBlank();
    }
  } else if (query.FDistinctResult) {
    FPlan.AddLine("Result set will consist of one or more distinct rows");
    FPlan.AddBlank();
    FPlan.AddLine("Duplicate result set rows will be removed using a temporary index on all of the result set "
                  "columns");
    FPlan.AddBlank();
  } else {
    FPlan.AddLine("Result set will consist of one or more rows");
    FPlan.AddBlank();
  }
  if (!query.FOrderByFields.empty() && FQuery.FOrderByExistingIndex) {
    WriteIndexOrderLine(FQuery.FOrderByIndexPos);
  } else if (!query.FOrderByFields.empty()) {
    FPlan.AddLine(std::string("Result set will be ordered by the following column(s) using a ") +
                  (query.FOrderByCaseInsensitive ? "case-insensitive" : "case-sensitive") + " temporary index:");
    FPlan.AddBlank();
    const TIndexDefinition& primary = result.GetIndexDefinition(0);
    for (uint8_t i = 0; i < primary.KeyFieldCount; ++i) {
      const uint16_t field = primary.KeyFields[i];
      // RecordID and RecordHash are not columns the query names, so an ORDER BY on one column
      // prints one line even if the key ends with RecordID.
      if (field == kRecordIDFieldNum || field == kRecordHashFieldNum) continue;
      FPlan.AddLine(result.GetFieldDefinitionByPos(field)->FieldName +
                    (primary.KeyDescendingFields[i] ? " DESC" : " ASC"));
    }
    // Reached for a grouped result only without an ORDER BY; the grouping index then gives the
    // order.
    FPlan.AddBlank();
  } else if (grouped_rows) {
    FPlan.AddLine("Result set will be ordered by the temporary index created for the grouping");
    FPlan.AddBlank();
  }
  if (!query.FMergeQueries.empty()) {
    FPlan.AddLine("Result set will be merged with another result set by the UNION, INTERSECT, or EXCEPT "
                  "operations, and any distinct merging will use a temporary index");
    FPlan.AddBlank();
  }
}


}  // namespace corvane
