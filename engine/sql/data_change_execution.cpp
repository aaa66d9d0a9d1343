// INSERT execution, and the pieces INSERT ... SELECT, UPDATE and DELETE
// share: writing one value into the target record and the statement's own
// transaction with its commit interval.
#include "engine/expression/exp_engine_functions.h"
#include "engine/sql/data_change_execution.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_value.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/join_reader.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_execution.h"
#include "engine/sql/query_rows.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/result_row_builder.h"
#include "engine/sql/where_placement.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/record_image.h"
#include "engine/storage/table_names.h"

namespace corvane {

namespace {

// Value buffers hold any non-BLOB value with room for conversions.
constexpr size_t kValueBufferSize = 600;

}  // namespace

// --- Own transaction ---------------------------------------------------------

TDataChangeTransaction::TDataChangeTransaction(TPreparedQuery& Query, TDataCursor& Target,
                                               TDataDirectory& Directory)
    : FQuery(Query), FTarget(Target), FDirectory(Directory) {}

TDataChangeTransaction::~TDataChangeTransaction() {
  // An error left the transaction running: nothing of it is kept.
  if (FOwn && FDirectory.InTransaction()) {
    try {
      FDirectory.RollbackTransaction(false);
    } catch (...) {
    }
  }
  if (FEscalating != nullptr) FEscalating->AllowLockEscalation(false);
}

void TDataChangeTransaction::Begin() {
  TDataQuery& q = FQuery.Query();
  FOwn = !FDirectory.InTransaction();
  if (!q.FCommitIntervalSet && FOwn) {
    const TDataEngineSettings& settings = FQuery.Statement().DataSession().DataEngine().Settings();
    const int32_t record_size = std::max<int32_t>(FTarget.PhysicalRecordSize(), 1);
    q.FCommitInterval = std::min<int32_t>(settings.MaxDataBufferSize * 2 / record_size, settings.MaxDataBufferCount);
  }
  FInterval = (FOwn || q.FCommitIntervalSet) ? std::max<int32_t>(q.FCommitInterval, 1) : 0;
  if (FEscalating == nullptr && FTarget.DataTable() != nullptr) {
    FEscalating = FTarget.DataTable();
    FEscalating->AllowLockEscalation(true);
  }
  if (!FOwn) return;
  q.FTransactionTables.emplace();
  q.FTransactionTables->push_back(FTarget.TableName());
  FDirectory.StartTransaction(false, *q.FTransactionTables);
}

void TDataChangeTransaction::RowDone() {
  TDataQuery& q = FQuery.Query();
  ++FRows;
  if (!FOwn) q.FRowsAffected = FRows;
  if (FInterval > 0 && FRows % FInterval == 0) {
    // Interim commit: durable and visible, the locks and the transaction kept.
    FDirectory.CommitTransaction(q.FCommitFlush, false, false);
    FTarget.SynchLastUpdateStamps();
    q.FRowsAffected = FRows;
  }
}

void TDataChangeTransaction::Finish(bool Aborted) {
  TDataQuery& q = FQuery.Query();
  if (!FOwn) {
    q.FRowsAffected = FRows;
    return;
  }
  if (Aborted) {
    FDirectory.RollbackTransaction(false);
  } else {
    FDirectory.CommitTransaction(q.FCommitFlush, true, false);
    q.FRowsAffected = FRows;
  }
}

// --- Writing one value ---------------------------------------------------------

void WriteTargetValue(TPreparedQuery& Query, TDataCursor& Target, uint8_t* RecordBuffer, const TUpdateField& Column,
                      const TUpdateValue& Value, TExpToken& Evaluated, bool Update) {
  const TFieldDefinition& field = *Target.GetFieldDefinitionByPos(Column.FFieldNum);
  const uint16_t number = Column.FFieldNum;
  if (field.DataType == dtBlob) {
    int32_t size = 0;
    Target.OpenBlob(number, RecordBuffer, bomReadWrite, false, false, size);
    if (Update || size != 0) Target.TruncateBlob(number, RecordBuffer, 0, false);
    if (!Evaluated.IsNull()) {
      const bool text = Evaluated.DataType() == dtString ||
                        (Evaluated.DataType() == dtBlob && Evaluated.SubType() == stMemo);
      const uint32_t bytes = text ? uint32_t(Evaluated.StringValue().size()) : uint32_t(Evaluated.DataSize());
      if (bytes > 0) Target.PutBlob(number, RecordBuffer, 0, Evaluated.Value(), bytes, false);
    }
    return;
  }
  if (Evaluated.IsNull()) {
    Target.PutField(number, RecordBuffer, nullptr);
    return;
  }
  std::array<uint8_t, kValueBufferSize> buffer;
  const size_t size = std::min<size_t>({size_t(std::max(Evaluated.DataSize(), 0)), size_t(Evaluated.ValueBufferSize()),
                                        size_t(kMaxResultValueSize + 1)});
  std::memcpy(buffer.data(), Evaluated.Value(), size);
  // A value of the field's own type is read within the field's size; a
  // conversion may read or write anywhere in the buffer.
  const bool convert = Evaluated.DataType() != field.DataType;
  const size_t used = convert ? buffer.size() : std::min<size_t>(buffer.size(), size_t(field.DataSize) + 1);
  if (used > size) std::memset(buffer.data() + size, 0, used - size);
  if (convert) {
    if (!ConvertFieldValue(Evaluated.DataType(), Evaluated.DataSize(), Evaluated.DataDecimals(), buffer.data(),
                           field.DataDecimals, field.DataSize, field.DataType)) {
      Query.Statement().ExecuteError("Internal error: type mismatch between column " + Column.FFieldName +
                                     " and constant value " + Value.FExpressionLiteral + " in " +
                                     (Update ? "UPDATE" : "INSERT") + " statement");
    }
  }
  Target.PutField(number, RecordBuffer, buffer.data());
}

// --- INSERT ... VALUES ---------------------------------------------------------

void TPreparedQuery::ExecuteInsertValues() {
  TPreparedSource& target = *Source(FQuery.MasterSourceTable());
  TDataCursor& cursor = *target.DataCursor;
  uint8_t* record = target.CurRecordBuffer.data();
  FQuery.FRowsAffected = 0;
  VerifyWithParameterValues();
  RefreshExtraTables();
  TEvaluateContext context;
  context.LocaleID = FQuery.FLocaleID;
  context.Sources = FJoinGraph->SourceServices();
  context.CustomFunctions = EngineCustomFunctions();
  cursor.InitRecord(record);
  try {
    const size_t count = std::min(FQuery.FUpdateFields.size(), FQuery.FUpdateValues.size());
    for (size_t i = 0; i < count; ++i) {
      TUpdateValue& value = *FQuery.FUpdateValues[i];
      TExpToken& token = *value.FExpressionTokens;
      EvaluateExpToken(token, context);
      WriteTargetValue(*this, cursor, record, *FQuery.FUpdateFields[i], value, token, false);
    }
    cursor.AppendRecord(record, true, true, false, false, false);
  } catch (...) {
    cursor.CancelAllBlobs(record);
    cursor.CancelRecord();
    throw;
  }
  FQuery.FRowsAffected = 1;
}

// --- Progress -----------------------------------------------------------------

namespace {

// Progress over the rows a data change reads: percent of Total, reported
// to the statement's abort callback every progress step.
class TChangeProgress {
 public:
  TChangeProgress(TQueryStatement& Statement, int32_t Total)
      : FStatement(Statement), FTotal(Total), FStep(Statement.DataSession().ProgressPercent()) {}
  // True when the callback asked to abort.
  bool Row() {
    ++FRows;
    if (FTotal <= 0) return false;
    const uint16_t percent = uint16_t(std::min<int64_t>(100, int64_t(FRows) * 100 / FTotal));
    if (percent < FLast + FStep) return false;
    FLast = percent;
    return FStatement.ReportAbortProgress(percent);
  }
  void Finish() {
    if (FLast < 100) FStatement.ReportAbortProgress(100);
  }

 private:
  TQueryStatement& FStatement;
  int32_t FTotal;
  uint16_t FStep;
  int32_t FRows = 0;
  uint16_t FLast = 0;
};

// Change detection off on every source cursor that reads the target table
// itself, for the statement's length.
class TChangeDetectionOff {
 public:
  TChangeDetectionOff(TPreparedQuery& Query, TPreparedSource& Target) {
    for (const auto& table : Query.Query().FSourceTables) {
      TPreparedSource* source = Query.Source(table.get());
      if (!source || !source->DataCursor) continue;
      if (source->DataDirectory != Target.DataDirectory ||
          !SameNameIgnoringCase(source->Table->TableName(), Target.Table->TableName()))
        continue;
      source->DataCursor->SetNoCursorChangeDetection(true);
      FCursors.push_back(source->DataCursor.get());
    }
  }
  ~TChangeDetectionOff() {
    for (TDataCursor* cursor : FCursors) cursor->SetNoCursorChangeDetection(false);
  }
  TChangeDetectionOff(const TChangeDetectionOff&) = delete;
  TChangeDetectionOff& operator=(const TChangeDetectionOff&) = delete;

 private:
  std::vector<TDataCursor*> FCursors;
};

}  // namespace

// --- INSERT ... SELECT -------------------------------------------------------

namespace {

// A sub-query column that goes into its target column as its stored bytes:
// a plain result column (not a live result's expression) of the target
// column's type, subtype, size and decimals. Reading it into a value and
// writing that back would hand PutField the same bytes; BLOB and BCD values
// keep the evaluated path.
struct TDirectColumn {
  const TFieldDefinition* Source = nullptr;
  const TFieldDefinition* Target = nullptr;
  // The target stores the bytes as they are given (no text rules, no
  // normalised flag, no expression fields to compute after it): the null
  // flag and the value are copied, as PutField would store them.
  bool Raw = false;
};

bool StoresBytesAsGiven(uint8_t DataType) {
  switch (DataType) {
    case dtDate:
    case dtSmallInt:
    case dtInteger:
    case dtFloat:
    case dtBytes:
    case dtTime:
    case dtTimeStamp:
    case dtWord:
    case dtVarBytes:
    case dtLargeInt:
      return true;
    default:
      return false;
  }
}

TDirectColumn DirectColumn(const TPreparedQuery& Select, TDataCursor& Rows, TDataCursor& Target, uint16_t TargetNum,
                           const TExpToken& Value) {
  if (Select.FLiveResult || Value.TokenType() != etFIELD || Value.TokenOperator() != eoFIELD ||
      Value.SourceObject() != &Select.Query())
    return {};
  const uint16_t pos = Value.FieldNumber();
  if (pos == 0 || pos > Rows.FieldCount() || TargetNum == 0 || TargetNum > Target.FieldCount()) return {};
  const TFieldDefinition& source = *Rows.GetFieldDefinitionByPos(pos);
  const TFieldDefinition& target = *Target.GetFieldDefinitionByPos(TargetNum);
  if (target.DataType == dtBlob || target.DataType == dtBCD || source.DataType != target.DataType ||
      Value.DataType() != target.DataType || source.SubType != target.SubType ||
      source.DataSize != target.DataSize || source.DataDecimals != target.DataDecimals ||
      source.DataSize > kMaxResultValueSize || IsPseudoField(source) || IsPseudoField(target))
    return {};
  const bool raw = StoresBytesAsGiven(target.DataType) && !target.ExpressionField && !Target.HasExpressionFields();
  return {&source, &target, raw};
}

// Writes the column of Row into Record as PutField of its value would.
void CopyDirectColumn(TDataCursor& Target, uint16_t TargetNum, const TDirectColumn& Column, const uint8_t* Row,
                      uint8_t* Record) {
  const TFieldDefinition& source = *Column.Source;
  const bool null = FieldIsNull(Row, source);
  if (!Column.Raw) {
    Target.PutField(TargetNum, Record, null ? nullptr : FieldValue(Row, source));
    return;
  }
  const TFieldDefinition& target = *Column.Target;
  uint8_t* value = FieldValue(Record, target);
  if (null)
    std::memset(value, 0, target.DataSize);
  else
    std::memcpy(value, FieldValue(Row, source), target.DataSize);
  SetFieldNull(Record, target, null);
}

}  // namespace

bool TPreparedQuery::StreamsInsertSelect(const TPreparedQuery& Select) const {
  if (FQuery.FQueryType != qtInsert || Select.FQuery.FSubSelectType != TSubSelectType::stInsertSelect) return false;
  if (FSubQueries.size() != 1 || !FMergeQueries.empty()) return false;
  const TDataQuery& q = Select.FQuery;
  if (Select.FLiveResult || Select.FSingleRowResult || q.FIdentityOnly || q.FGroupedResult || q.FDistinctResult ||
      q.FHavingExpressionTokens || !Select.FSubQueries.empty() || !Select.FMergeQueries.empty())
    return false;
  // Best rows need the result table to compare with.
  if (q.FTopRows >= 0 && !q.FOrderByFields.empty() && !Select.FOrderByExistingIndex) return false;
  const TDataCursor* result = Select.ResultTable();
  if (!result || result->BlobFieldCount() != 0) return false;
  // Rows read from the target would include those the insert adds.
  const TPreparedSource* target = Source(FQuery.MasterSourceTable());
  if (!target || !target->DataCursor || !target->Table) return false;
  for (const auto& table : q.FSourceTables) {
    const TPreparedSource* source = Select.Source(table.get());
    if (!source || !source->DataCursor || !source->Table) return false;
    if (source->DataCursor->DataTable() == target->DataCursor->DataTable()) return false;
    if (source->DataDirectory == target->DataDirectory &&
        SameNameIgnoringCase(source->Table->TableName(), target->Table->TableName()))
      return false;
  }
  return true;
}

bool TPreparedQuery::ExecuteInsertSelect(TPreparedQuery& Select) {
  TPreparedSource& target = *Source(FQuery.MasterSourceTable());
  TDataCursor& cursor = *target.DataCursor;
  uint8_t* record = target.CurRecordBuffer.data();
  // Rows are read by result column of the sub-query's result table: from
  // the table once it is filled, or as each row is built when streamed
  // (the sub-query then runs here, not in the statement's frame).
  TDataCursor& rows = *Select.ResultTable();
  const bool streamed = StreamsInsertSelect(Select);
  RefreshExtraTables();
  TDataChangeTransaction transaction(*this, cursor, *target.DataDirectory);
  transaction.Begin();
  const size_t count = std::min(FQuery.FUpdateFields.size(), FQuery.FUpdateValues.size());
  std::vector<TDirectColumn> direct(count);
  for (size_t i = 0; i < count; ++i)
    direct[i] = DirectColumn(Select, rows, cursor, FQuery.FUpdateFields[i]->FFieldNum,
                             *FQuery.FUpdateValues[i]->FExpressionTokens);
  // Without a filter or a range on the target, an append changes nothing
  // that a refresh per row would find: the range bounds follow each append
  // and the cursor goes back onto the last new record once, at the end.
  const bool bulk = !cursor.FilterActive() && !cursor.RangeInEffect();
  uint32_t last_added = 0;
  const auto finish = [&](bool aborted) {
    transaction.Finish(aborted);
    if (aborted || last_added == 0) return;
    cursor.SetCurrentRecord(last_added);
    cursor.RepositionCurrentRecord();
  };
  auto insert_row = [&](uint8_t* row) {
    cursor.InitRecord(record);
    try {
      for (size_t i = 0; i < count; ++i) {
        if (direct[i].Source) {
          CopyDirectColumn(cursor, FQuery.FUpdateFields[i]->FFieldNum, direct[i], row, record);
          continue;
        }
        TUpdateValue& value = *FQuery.FUpdateValues[i];
        TExpToken& token = *value.FExpressionTokens;
        EvaluateExpToken(token, row, &rows, FQuery.FLocaleID, &TResultRowBuilder::ReadResultField);
        WriteTargetValue(*this, cursor, record, *FQuery.FUpdateFields[i], value, token, false);
      }
      cursor.AppendRecord(record, !bulk, true, false, false, false);
    } catch (...) {
      cursor.CancelAllBlobs(record);
      cursor.CancelRecord();
      throw;
    }
    if (bulk) last_added = cursor.CurRecordNumber();
    if (rows.OpenBlobCount() > 0) rows.FreeAllBlobs(false);
    transaction.RowDone();
  };
  if (streamed) {
    // One pass: the sub-query's progress over its driving table is the
    // statement's, and an abort there rolls the insert back.
    TQueryExecution member(Select);
    member.SetRowSink(insert_row);
    TDataCursor* result = nullptr;
    const bool done = member.Execute(
        result, [](TQueryExecution& frame, TDataCursor*& set) { return frame.ExecuteSelect(set); });
    if (!done || member.Streamed()) {
      finish(!done);
      return done;
    }
    // Read in another order: the result table holds the rows, as below.
  }
  TChangeProgress progress(FStatement, rows.RecordCount());
  std::vector<uint8_t> row(rows.RecordSize());
  rows.SetToBegin();
  while (rows.GetNextRecord(row.data()) == 0) {
    if (progress.Row()) {
      finish(true);
      return false;
    }
    if (GetRecordStatus(row.data()) != 0) continue;
    insert_row(row.data());
  }
  progress.Finish();
  finish(false);
  return true;
}

// --- UPDATE and DELETE ---------------------------------------------------------

bool TPreparedQuery::ExecuteUpdateOrDelete() {
  const bool update = FQuery.FQueryType == qtUpdate;
  TPreparedSource& target = *Source(FQuery.MasterSourceTable());
  TDataCursor& cursor = *target.DataCursor;
  TQueryExecution frame(*this);
  frame.ResetSources();
  TWherePlacement placement(*this);
  placement.PlaceConditions();

  TDataChangeTransaction transaction(*this, cursor, *target.DataDirectory);
  transaction.Begin();
  TChangeDetectionOff detection(*this, target);
  TChangeProgress progress(FStatement, cursor.RecordCount());
  const bool joined = FQuery.FSourceTables.size() > 1;
  const size_t count = std::min(FQuery.FUpdateFields.size(), FQuery.FUpdateValues.size());
  std::vector<uint8_t> edit(cursor.RecordSize());
  uint32_t last_changed = 0;
  TEvaluateContext context;
  context.ClientData = this;
  context.LocaleID = FQuery.FLocaleID;
  context.FieldCallback = &TJoinReader::ReadCurrentField;
  context.Sources = FJoinGraph->SourceServices();
  context.CustomFunctions = EngineCustomFunctions();
  TQueryRows rows(*this);
  bool have = rows.FirstRow();
  while (have) {
    if (progress.Row()) {
      transaction.Finish(true);
      return false;
    }
    if (!placement.ScanConditionsTrue()) {
      have = rows.NextRow();
      continue;
    }
    if (!update) {
      // Deleted with the filter update of the delete itself (not "without
      // refreshing filters"): every filter on the target drops just this
      // record and the cursor stays before the record that followed it,
      // which the next-row-after-delete read takes; the other way rebuilds
      // every filter of the cursor after each deleted row.
      cursor.DeleteRecord(target.CurRecordBuffer.data(), true);
      transaction.RowDone();
      have = rows.NextRowAfterDelete();
      continue;
    }
    // A record met again right after its own change is not changed twice.
    if (!joined && cursor.CurRecordNumber() == last_changed) {
      have = rows.NextRow();
      continue;
    }
    // The values read the row as it was; the edit goes into its own copy.
    std::copy(target.CurRecordBuffer.begin(), target.CurRecordBuffer.end(), edit.begin());
    cursor.GetCurrentRecord(edit.data(), true);
    try {
      for (size_t i = 0; i < count; ++i) {
        TUpdateValue& value = *FQuery.FUpdateValues[i];
        TExpToken& token = *value.FExpressionTokens;
        EvaluateExpToken(token, context);
        WriteTargetValue(*this, cursor, edit.data(), *FQuery.FUpdateFields[i], value, token, true);
      }
      cursor.ModifyRecord(edit.data(), true, false, false);
    } catch (...) {
      cursor.CancelAllBlobs(edit.data());
      cursor.CancelRecord();
      throw;
    }
    cursor.GetCurrentRecord(target.CurRecordBuffer.data(), false);
    last_changed = cursor.CurRecordNumber();
    transaction.RowDone();
    have = rows.NextRow();
  }
  progress.Finish();
  transaction.Finish(false);
  return true;
}

}  // namespace corvane
