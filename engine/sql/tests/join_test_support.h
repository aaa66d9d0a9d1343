// Fixture of the join tests: small integer tables in a fresh folder, and a
// statement whose SELECT execution places the WHERE conditions, reads the
// candidate rows through TQueryRows and keeps the select-list values of
// every row that passes the scan conditions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_rows.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/where_placement.h"
#include "engine/storage/engine_error.h"

namespace corvane::testing {

using TValue = std::optional<int32_t>;
using TRow = std::vector<TValue>;

// The values of the visible select-list columns (plain integer columns)
// from the sources' current records.
inline TRow CurrentRow(TPreparedQuery& Query) {
  TRow row;
  for (const auto& column : Query.Query().FResultFields) {
    if (column->FIsHidden) continue;
    TPreparedSource* source = Query.Source(column->FSourceTable);
    if (!source) {
      row.push_back(std::nullopt);
      continue;
    }
    TDataCursor& cursor = *source->DataCursor;
    const uint16_t number = cursor.GetFieldDefinitionByPos(column->FFieldNum)->FieldNum;
    int32_t value = 0;
    bool blank = true;
    cursor.GetField(number, source->CurRecordBuffer.data(), &value, blank);
    row.push_back(blank ? TValue() : TValue(value));
  }
  return row;
}

// A statement whose SELECT collects its rows instead of building a result.
class TRowCollectingStatement : public TQueryStatement {
 public:
  using TQueryStatement::TQueryStatement;

  std::vector<TRow> Rows;
  // Backwards: the rows read from LastRow with PriorRow.
  bool Backwards = false;

 protected:
  bool ExecuteSelect(TPreparedQuery& Query, TDataCursor*& ResultSet) override {
    ResultSet = nullptr;
    Rows.clear();
    // Sub-queries here are live: their result table is their source cursor.
    for (const auto& sub : Query.SubQueries()) TWherePlacement(*sub).PlaceConditions();
    TWherePlacement placement(Query);
    placement.PlaceConditions();
    TQueryRows rows(Query);
    for (bool ok = Backwards ? rows.LastRow() : rows.FirstRow(); ok; ok = Backwards ? rows.PriorRow() : rows.NextRow())
      if (placement.ScanConditionsTrue()) Rows.push_back(CurrentRow(Query));
    Query.Query().FRowsAffected = int32_t(Rows.size());
    return true;
  }
};

struct TTableSpec {
  std::string Name;
  std::vector<std::string> Columns;  // integer columns
  std::vector<std::string> Indexed;  // columns with an index of their own
  std::vector<std::vector<TValue>> Rows;
};

struct TRaisedError {
  uint16_t Code;
  std::string Message;
  uint32_t Line;
  uint32_t Column;
};

class JoinTest : public CursorTableTest {
 protected:
  void MakeIntTable(const TTableSpec& spec) {
    TDataTableCreateParams params;
    std::vector<TFieldDefinition> fields;
    for (size_t i = 0; i < spec.Columns.size(); ++i) fields.push_back(Field(uint16_t(i + 1), spec.Columns[i], dtInteger));
    params.FieldDefinitions = Layout(fields);
    params.IndexDefinitions = {AutoPrimaryIndexDefinition()};
    for (const std::string& column : spec.Indexed) {
      const auto at = std::find(spec.Columns.begin(), spec.Columns.end(), column);
      TIndexDefinition index;
      index.IndexName = "By" + column;
      index.KeySize = 9;
      index.KeyFieldCount = 1;
      index.KeyFields[0] = uint16_t(at - spec.Columns.begin() + 1);
      params.IndexDefinitions.push_back(index);
    }
    Directory->CloseDataTable(Directory->CreateDataTable(spec.Name, params, false), false, false, false, false);
    auto cursor = NewCursor(spec.Name);
    cursor->OpenCursor();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (const auto& values : spec.Rows) {
      cursor->InitRecord(record.data());
      for (size_t i = 0; i < values.size(); ++i)
        cursor->PutField(uint16_t(i + 1), record.data(), values[i] ? &*values[i] : nullptr);
      cursor->AppendRecord(record.data());
    }
    cursor->CloseCursor(true);
  }

  std::unique_ptr<TRowCollectingStatement> Prepare(const std::string& sql) {
    auto statement = std::make_unique<TRowCollectingStatement>(*Directory);
    statement->PrepareStatement(sql);
    return statement;
  }

  // Prepares and executes sql; Plan receives the plan lines.
  std::vector<TRow> Run(const std::string& sql, std::vector<std::string>* Plan = nullptr, bool Backwards = false) {
    auto statement = Prepare(sql);
    statement->Backwards = Backwards;
    TDataCursor* result = nullptr;
    std::string text;
    statement->ExecuteStatement(result, 0, nullptr, nullptr, Plan != nullptr, text);
    if (Plan) *Plan = statement->Plan();
    return statement->Rows;
  }

  static std::vector<TRow> Sorted(std::vector<TRow> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // The error preparing sql raises.
  std::optional<TRaisedError> PrepareError(const std::string& sql) {
    try {
      Prepare(sql);
    } catch (const ECorvaneEngineError& e) {
      return TRaisedError{e.ErrorCode, e.ErrorMessage, e.ErrorLine, e.ErrorColumn};
    }
    return std::nullopt;
  }

};

}  // namespace corvane::testing
