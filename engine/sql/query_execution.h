// TQueryExecution: runs one prepared query. It holds the frame every
// statement type runs in (tick timing, plan header and footer, the
// sub-queries and then the merge members executed first, each in a frame
// of its own), the reset of the source tables before a statement that
// reads them (filters dropped, cursors refreshed, "Tables Involved"), and
// the SELECT: a live result (the driving table's own cursor with the WHERE
// condition as its filter) or a canned one, a result table filled by the
// row loop that fits the query (plain, DISTINCT, grouped, one aggregate
// row, identity only), with TOP n, the row limit and progress reports
// through the statement's abort-progress callback.
//
// Callers: TQueryStatement runs every statement through Execute with a
// runner for its type. INSERT, UPDATE and DELETE call ResetSources first
// and read their rows with TQueryRows; INSERT ... SELECT and the set
// operations get their member results from the frame, which has already
// executed every sub-query and merge member when the runner starts.
//
// Threads: one thread at a time, the statement's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/query_plan.h"

namespace corvane {

class TDataCursor;
class TPreparedQuery;
struct TPreparedSource;
class TQueryStatement;
class TResultRowBuilder;
class TWherePlacement;

class TQueryExecution {
 public:
  // Runs the statement type: false when aborted through the progress
  // callback. ResultSet receives the result cursor of a SELECT.
  using TStatementRunner = std::function<bool(TQueryExecution& Execution, TDataCursor*& ResultSet)>;

  explicit TQueryExecution(TPreparedQuery& Query);
  ~TQueryExecution();
  TQueryExecution(const TQueryExecution&) = delete;
  TQueryExecution& operator=(const TQueryExecution&) = delete;

  // Memory the DISTINCT and grouped loops may use for the keys they hold
  // and the grouped loop for its group rows; beyond it they go on in the
  // result table. A process-wide setting that tests lower.
  struct TMemoryLimits {
    size_t KeyBytes = 16 << 20;
    size_t GroupRowBytes = 32 << 20;
    // Rows a plain loop holds to put them in the order of their source ids
    // before handing them to a row sink.
    size_t HeldRowBytes = 32 << 20;
  };
  static TMemoryLimits& MemoryLimits();

  TPreparedQuery& Query() const { return FQuery; }
  TQueryPlan& Plan() { return FPlan; }

  // The frame: plan header, the sub-queries and merge members (each a
  // SELECT), then Run, the execution time and the plan footer. False as
  // soon as any part was aborted.
  bool Execute(TDataCursor*& ResultSet, const TStatementRunner& Run);
  // The SELECT runner.
  bool ExecuteSelect(TDataCursor*& ResultSet);

  // While set, a plain canned row loop whose rows are read in the order of
  // the result's index 0 hands every built row to the sink instead of
  // appending it to the result table, which then stays empty; otherwise
  // the result is filled as without a sink. Only for queries
  // TPreparedQuery::StreamsInsertSelect accepts.
  using TRowSink = std::function<void(uint8_t* Row)>;
  void SetRowSink(TRowSink Sink) { FRowSink = std::move(Sink); }
  // The last run handed its rows to the sink.
  bool Streamed() const { return FStreaming; }

  // Filters of every source table dropped, the WHERE condition verified
  // again when the statement's parameters have values, every source cursor
  // refreshed and listed under "Tables Involved".
  void ResetSources();

 private:
  bool ExecuteLive(TDataCursor*& ResultSet);
  bool ExecuteCanned(TDataCursor*& ResultSet);

  // Row loops; each answers false when aborted.
  bool RunPlain(TResultRowBuilder& Builder);
  // RunPlain for a row sink with the source's ids kept: the rows are held
  // and handed on in id order when every row is read, or go into the
  // result table once they pass MemoryLimits().HeldRowBytes.
  bool RunHeld(TResultRowBuilder& Builder);
  bool RunDistinct(TResultRowBuilder& Builder);
  bool RunGrouped(TResultRowBuilder& Builder);
  bool RunSingleRow(TResultRowBuilder& Builder);
  bool RunSimpleFunction(TResultRowBuilder& Builder);
  void RunIdentity(TResultRowBuilder& Builder);

  // Reads every candidate row, calling OnRow for each until it answers
  // false or the row limit is reached. False when aborted.
  bool ReadRows(const std::function<bool()>& OnRow);
  // The number of produced rows at which the loop stops, or -1.
  int32_t RowLimit() const;
  // Counts the driving table's record and reports progress; true when the
  // callback asked to abort.
  bool UpdateProgress();
  // Reports 100 unless reported; true when the callback asked to abort.
  bool FinishProgress();

  // Appends a built row to the result table and counts it as produced.
  void AppendRow(std::vector<uint8_t>& Row, bool SetRecordHash = true);
  // The append alone (a row counted when it was made).
  void AppendResultRecord(uint8_t* Row, bool SetRecordHash);
  // Appends Row only when it belongs among the best TopRows rows of
  // index 0, deleting the last row to make room. LastKey: the key of the
  // last kept row, empty when not known (cleared whenever the rows change).
  void AppendBestRow(TResultRowBuilder& Builder, std::vector<uint8_t>& Row, std::vector<uint8_t>& LastKey);
  // The result's current record matches Row over the active index's
  // fields (the group or hash look-up); Found receives the stored record.
  bool FindMatchingRow(const uint8_t* Row, std::vector<uint8_t>& Found);
  void DeleteRowsBeyond(int32_t Count);
  // Visits the result rows in the order of IndexPos; Visit answers true to
  // delete the row.
  void WalkResultRows(uint8_t IndexPos, bool Modify, const std::function<bool(uint8_t* Row)>& Visit);

  // The WHERE conditions as filters and scan conditions, joins ordered,
  // with their plan sections; the candidate rows are then tested with
  // FPlacement's scan conditions.
  void PlaceConditions();
  // The result's index 0 is the record id alone, so that rows handed on
  // in id order keep the result's order.
  bool ResultOrderedByRecordID() const;
  // The merge members' rows taken into Result (UNION, INTERSECT, EXCEPT).
  void MergeMembers(TDataCursor& Result);

  // --- Plan sections ---
  void WritePlanHeader();
  void WritePlanFooter();
  void WriteTablesInvolved();
  void WriteLiveResultLines();
  void WriteCannedResultLines();
  void WriteIndexOrderLine(uint8_t IndexPos);

  TPreparedQuery& FQuery;
  TQueryStatement& FStatement;
  TQueryPlan FPlan;
  std::unique_ptr<TWherePlacement> FPlacement;
  // Progress state of one row loop; FDriving is the source it counts.
  TPreparedSource* FDriving = nullptr;
  uint32_t FRowsSeen = 0;
  uint32_t FLastRecordNumber = 0;
  uint16_t FLastPercent = 0;
  int32_t FRowsProduced = 0;
  bool FKeepRecordIDs = false;
  // The key image of the row a best-rows loop places.
  std::vector<uint8_t> FKeyBuffer;
  TRowSink FRowSink;
  bool FStreaming = false;
};

// "UN-OPTIMIZED", "PARTIALLY-OPTIMIZED" or "OPTIMIZED".
const char* OptimizeLevelName(uint8_t Level);

}  // namespace corvane
