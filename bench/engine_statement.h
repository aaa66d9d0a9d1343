// Runs one SQL statement on the engine for the benchmark programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"

namespace corvane::bench {

// Prepares and runs sql on directory with a canned result and reads every
// row of a SELECT's result; the rows read, or the rows a change affected.
// When first is given, it receives the first column of every row read (an
// integer).
inline int64_t RunStatement(TDataDirectory& directory, const std::string& sql,
                            std::vector<int64_t>* first = nullptr) {
  TQueryStatement statement(directory);
  statement.PrepareStatement(sql);
  TDataCursor* result = nullptr;
  std::string plan;
  statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  if (!result) return statement.RowsAffected();
  std::vector<uint8_t> record(result->RecordSize());
  int64_t rows = 0;
  result->SetToBegin();
  while (result->GetNextRecord(record.data()) == 0) {
    ++rows;
    if (first) {
      int32_t v = 0;
      bool blank = true;
      result->GetField(1, record.data(), &v, blank);
      first->push_back(v);
    }
  }
  return rows;
}

}  // namespace corvane::bench
