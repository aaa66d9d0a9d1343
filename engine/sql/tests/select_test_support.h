// A fixture for SELECT execution tests: tables made from a compact column
// list, rows appended through a cursor, statements run through
// TQueryStatement and their visible result rows read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/tests/cursor_table_support.h"
#include "engine/expression/exp_value.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/bcd.h"

namespace corvane {

// One column of a test table.
struct TColumn {
  const char* Name;
  uint8_t Type;
  // Goes to Field as the column length, except for dtBCD, where Field gets 0 and this value sets
  // the two decimal counts. Types that need no length leave it out.
  uint16_t Length = 0;
};

// A cell as text; std::nullopt is NULL.
using TCellText = std::optional<std::string>;
using TRowText = std::vector<std::string>;

// A test calls MakeTable, then Insert, then Run. Cells go in as text and come back as text, so an
// expected result can be written as plain strings. Directory and NewCursor are inherited from
// CursorTableTest.
class SelectTest : public CursorTableTest {
 protected:
  // A table with the columns and, for each entry of Indexed, a secondary
  // index named "By" + column name on that column (1-based position).
  void MakeTable(const std::string& name, const std::vector<TColumn>& columns, std::vector<uint16_t> indexed = {}) {
    std::vector<TFieldDefinition> fields;
    for (size_t i = 0; i < columns.size(); ++i) {
      const bool decimal = columns[i].Type == dtBCD;
      fields.push_back(Field(uint16_t(i + 1), columns[i].Name, columns[i].Type, decimal ? 0 : columns[i].Length,
                             columns[i].Type == dtBlob ? uint8_t(stMemo) : uint8_t(0)));
      // A DECIMAL column's Length is its scale.
      if (decimal) fields.back().Decimals = fields.back().DataDecimals = uint8_t(columns[i].Length);
    }
    TDataTableCreateParams params;
    // The index loop below reads DataSize from these definitions, so they must be in place before
    // it runs.
    params.FieldDefinitions = Layout(fields);
    params.IndexDefinitions = {AutoPrimaryIndexDefinition()};
    // A position is used minus one as a vector index with no range test, so it must lie between 1
    // and columns.size().
    for (uint16_t pos : indexed) {
      TIndexDefinition index;
      index.IndexName = std::string("By") + columns[pos - 1].Name;
      index.KeyFieldCount = 1;
      index.KeyFields[0] = pos;
      // The key size follows the field: a DataSize of 4 gives 4 + 1 + 4 = 9. A dtBCD column is set
      // to 13 on the next line whatever its DataSize.
      index.KeySize = uint16_t(params.FieldDefinitions[pos - 1].DataSize + 1 + 4);
      if (columns[pos - 1].Type == dtBCD) index.KeySize = 8 + 1 + 4;
      params.IndexDefinitions.push_back(index);
    }
    // The new table is closed at once; Insert and the statements under test each open it for
    // themselves.
    Directory->CloseDataTable(Directory->CreateDataTable(name, params, false), false, false, false, false);
  }

  // Appends rows; each cell is parsed by its column's type (integers,
  // floats, strings, times in milliseconds); std::nullopt is NULL.
  void Insert(const std::string& name, const std::vector<std::vector<TCellText>>& rows) {
    auto cursor = NewCursor(name);
    cursor->OpenCursor();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (const auto& row : rows) {
      // One buffer serves every row, so it is reset here. A cell skipped below keeps the state
      // InitRecord gave it, both for std::nullopt and for columns past the end of a short row.
      cursor->InitRecord(record.data());
      for (size_t i = 0; i < row.size(); ++i) {
        if (!row[i]) continue;
        const uint16_t pos = uint16_t(i + 1);
        const TFieldDefinition& field = *cursor->GetFieldDefinitionByPos(pos);
        uint8_t value[64] = {};
        switch (field.DataType) {
          case dtSmallInt: {
            const int16_t v = int16_t(std::stoi(*row[i]));
            std::memcpy(value, &v, 2);
            break;
          }
          case dtInteger:
          case dtTime:
          case dtDate: {
            // Dates are given as the stored integer too, not as date text; std::stoi throws if the
            // cell does not start with a number.
            const int32_t v = std::stoi(*row[i]);
            std::memcpy(value, &v, 4);
            break;
          }
          case dtLargeInt: {
            const int64_t v = std::stoll(*row[i]);
            std::memcpy(value, &v, 8);
            break;
          }
          case dtFloat: {
            const double v = std::stod(*row[i]);
            std::memcpy(value, &v, 8);
            break;
          }
          case dtBCD:
            // TCurrency counts ten-thousandths, so "1.25" becomes 12500. Rounding, not truncating,
            // keeps a product that lands just below a whole number from losing one unit.
            CurrencyToEngineBCD(field.DataDecimals, value, TCurrency(std::llround(std::stod(*row[i]) * 10000)));
            break;
          // Strings and blobs leave value zeroed, because the branches below write them straight
          // from the cell's text.
          default:
            break;
        }
        if (field.DataType == dtBlob) {
          int32_t size = 0;
          // The blob must be open on this record buffer before PutBlob writes to it, and both must
          // come before AppendRecord stores the record.
          cursor->OpenBlob(pos, record.data(), 2, false, false, size);
          cursor->PutBlob(pos, record.data(), 0, row[i]->data(), uint32_t(row[i]->size()), false);
        } else if (field.DataType == dtString) {
          // The text is passed directly, so a string is not bound by the 64 bytes of value. It
          // ends at its first zero byte, while a blob is written with its full size.
          cursor->PutField(pos, record.data(), row[i]->c_str());
        } else {
          cursor->PutField(pos, record.data(), value);
        }
      }
      cursor->AppendRecord(record.data());
    }
    cursor->CloseCursor(false);
  }

  std::unique_ptr<TQueryStatement> Prepare(const std::string& sql) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    statement->PrepareStatement(sql);
    return statement;
  }

  // Executes and answers the result rows; Plan receives the plan text when
  // given, Completed whether the execution was not aborted.
  std::vector<TRowText> Run(TQueryStatement& statement, std::string* plan = nullptr, bool* completed = nullptr) {
    TDataCursor* result = nullptr;
    std::string text;
    // The plan is requested only when the caller passed somewhere to put it.
    const bool done = statement.ExecuteStatement(result, 0, nullptr, nullptr, plan != nullptr, text);
    if (plan) *plan = text;
    if (completed) *completed = done;
    // An EXPECT is used because ASSERT cannot return from a function with a result; the last line
    // therefore handles a null cursor and answers no rows.
    EXPECT_NE(result, nullptr);
    // Reading stops at the visible columns, so further columns of the result cursor stay out of
    // the comparison. An identity-only query is read as one column.
    const size_t columns = statement.DataQuery()->FIdentityOnly ? 1 : statement.PreparedQuery()->VisibleColumnCount();
    return result ? Rows(*result, columns) : std::vector<TRowText>{};
  }
  std::vector<TRowText> Run(const std::string& sql) {
    auto statement = Prepare(sql);
    // The rows are copied into strings before the statement is destroyed on return, so nothing the
    // caller gets depends on it.
    return Run(*statement);
  }

  // The first Columns columns of every row of the cursor in its order.
  static std::vector<TRowText> Rows(TDataCursor& cursor, size_t columns) {
    std::vector<TRowText> rows;
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.SetToBegin();
    // Any non-zero code ends the loop, not just the one for the end of the rows.
    while (cursor.GetNextRecord(record.data()) == 0) {
      TRowText row;
      for (uint16_t pos = 1; pos <= columns; ++pos) row.push_back(CellText(cursor, pos, record.data()));
      rows.push_back(row);
    }
    return rows;
  }

  static std::string CellText(TDataCursor& cursor, uint16_t pos, uint8_t* record) {
    const TFieldDefinition& field = *cursor.GetFieldDefinitionByPos(pos);
    // At least 64 bytes, or the field's own size for wider ones, zero-filled so that a string read
    // from it is terminated when the field leaves bytes over.
    std::vector<uint8_t> value(std::max<size_t>(field.DataSize, 64), 0);
    bool blank = true;
    cursor.GetField(pos, record, value.data(), blank);
    // Tested before the type, so NULL looks the same for every column; a string cell holding the
    // text NULL cannot be told from it.
    if (blank) return "NULL";
    char text[64];
    switch (field.DataType) {
      case dtString:
        return std::string(reinterpret_cast<const char*>(value.data()));
      case dtSmallInt:
        return std::to_string(ReadSmallInt(value.data()));
      case dtWord:
        return std::to_string(ReadWord(value.data()));
      case dtInteger:
      case dtDate:
      case dtTime:
        return std::to_string(ReadInt32(value.data()));
      case dtLargeInt:
        return std::to_string(ReadInt64(value.data()));
      case dtFloat:
        // Ten significant digits hide binary noise: 0.1 + 0.2 reads as "0.3", and 2.0 as "2".
        std::snprintf(text, sizeof(text), "%.10g", ReadDouble(value.data()));
        return text;
      case dtBoolean:
        return ReadWord(value.data()) ? "TRUE" : "FALSE";
      case dtBCD:
        // Four decimals are printed whatever the column's scale: 12500 reads as "1.2500".
        std::snprintf(text, sizeof(text), "%.4f", double(EngineBCDToCurrency(value.data())) / 10000.0);
        return text;
      case dtBlob: {
        int32_t size = 0;
        cursor.OpenBlob(pos, record, 1, false, false, size);
        // The clamp keeps a negative size from turning into a huge unsigned length.
        std::string blob(size_t(std::max(size, 0)), '\0');
        uint32_t actual = 0;
        if (size > 0) cursor.GetBlob(pos, record, 0, blob.data(), uint32_t(size), actual, false);
        // The blob is released before the caller reuses the record buffer for the next row. An
        // empty blob skips GetBlob, leaves actual at 0 and yields an empty string.
        cursor.FreeBlob(pos, record, false, false);
        blob.resize(actual);
        return blob;
      }
      default:
        return "?";
    }
  }
};

}  // namespace corvane
