// INSERT execution, and the pieces INSERT ... SELECT, UPDATE and DELETE
// share: writing one value into the target record and the statement's own
// transaction with its commit interval.
#include "engine/sql/data_change_execution.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/expression/exp_evaluator.h"
#include "engine/sql/expression/exp_value.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/field_definition.h"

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
  std::vector<uint8_t> buffer(kValueBufferSize, 0);
  const size_t size = std::min<size_t>({size_t(std::max(Evaluated.DataSize(), 0)), size_t(Evaluated.ValueBufferSize()),
                                        size_t(kMaxResultValueSize + 1)});
  std::memcpy(buffer.data(), Evaluated.Value(), size);
  if (Evaluated.DataType() != field.DataType) {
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
  cursor.InitRecord(record);
  try {
    const size_t count = std::min(FQuery.FUpdateFields.size(), FQuery.FUpdateValues.size());
    for (size_t i = 0; i < count; ++i) {
      TUpdateValue& value = *FQuery.FUpdateValues[i];
      TExpToken& token = *value.FExpressionTokens;
      EvaluateExpToken(token, nullptr, nullptr, FQuery.FLocaleID, nullptr);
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

}  // namespace corvane
