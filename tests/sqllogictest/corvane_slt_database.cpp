/*
 * Turns SQL text into engine calls and result records into typed values for the test runner. Open
 * builds an engine, a session and a directory in that order, and Execute and Query then work on
 * that directory, so neither may run before Open or after Close. Both go through RunStatement,
 * which hands the result cursor to a callback while the statement is still alive. Query's callback
 * walks the cursor and converts each visible field with ReadValue.
 */
#include "tests/sqllogictest/corvane_slt_database.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/bcd.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"

namespace corvane {

namespace {

// One column of the current result record as the runner wants it.
TSltValue ReadValue(TDataCursor& Cursor, const TFieldDefinition& Field, uint8_t* Record) {
  // A blob is opened to learn its size, copied, then freed before the null test, so the early
  // return for an empty one leaves nothing open. Size 0 is reported as null, and the text is cut
  // to the bytes GetBlob delivered.
  if (Field.DataType == dtBlob) {
    int32_t size = 0;
    Cursor.OpenBlob(Field.FieldNum, Record, bomRead, false, false, size);
    std::string text(size_t(std::max(size, 0)), '\0');
    uint32_t read = 0;
    if (size > 0) Cursor.GetBlob(Field.FieldNum, Record, 0, text.data(), uint32_t(size), read, false);
    Cursor.FreeBlob(Field.FieldNum, Record, false, false);
    if (size == 0) return TSltValue::Null();
    text.resize(read);
    return TSltValue::OfText(text);
  }
  // The zeroed 64 bytes past DataSize leave a terminator behind the value, which the default case
  // needs to read it as a C string.
  std::vector<uint8_t> buffer(size_t(Field.DataSize) + 64, 0);
  bool blank = true;
  Cursor.GetField(Field.FieldNum, Record, buffer.data(), blank);
  if (blank) return TSltValue::Null();
  const uint8_t* v = buffer.data();
  switch (Field.DataType) {
    case dtSmallInt: {
      // The buffer is plain bytes, so memcpy reads the number without relying on alignment; the
      // other numeric cases do the same.
      int16_t x;
      std::memcpy(&x, v, 2);
      return TSltValue::OfInteger(x);
    }
    case dtWord: {
      uint16_t x;
      std::memcpy(&x, v, 2);
      return TSltValue::OfInteger(x);
    }
    case dtInteger: {
      int32_t x;
      std::memcpy(&x, v, 4);
      return TSltValue::OfInteger(x);
    }
    case dtLargeInt: {
      int64_t x;
      std::memcpy(&x, v, 8);
      return TSltValue::OfInteger(x);
    }
    case dtBoolean:
      return TSltValue::OfInteger(v[0] != 0 ? 1 : 0);
    case dtFloat: {
      double x;
      std::memcpy(&x, v, 8);
      return TSltValue::OfReal(x);
    }
    case dtBCD:
      // The converted amount counts ten-thousandths: 125000 becomes 12.5.
      return TSltValue::OfReal(double(EngineBCDToCurrency(v)) / 10000.0);
    default:
      return TSltValue::OfText(std::string(reinterpret_cast<const char*>(v)));
  }
}

// Prepares and executes Sql; engine errors become the database's refusal.
template <typename F>
void RunStatement(TDataDirectory& Directory, const std::string& Sql, F&& OnResult) {
  try {
    TQueryStatement statement(Directory);
    statement.PrepareStatement(Sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    // Runs inside the try, so an engine error raised while rows are being read is also reported as
    // a refusal of the statement.
    OnResult(result);
  } catch (const ECorvaneEngineError& e) {
    throw ESltSqlError(e.what());
  }
}

}  // namespace

TCorvaneSltDatabase::TCorvaneSltDatabase() = default;

TCorvaneSltDatabase::~TCorvaneSltDatabase() { Close(); }

void TCorvaneSltDatabase::Open(const std::string& Folder) {
  // Opening again drops the previous engine first, so no state carries over from one folder to the
  // next.
  Close();
  FEngine = std::make_unique<TDataEngine>();
  FEngine->Initialize("corvane.lck");
  FSession = FEngine->StartDataSession();
  // Result sets (and the private directory's lock file) stay inside the
  // file's folder, which the runner removes.
  const std::string privateFolder = Folder + "/private";
  // Folder must already exist, since only the last level is created; a private folder that is
  // already there is accepted.
  std::filesystem::create_directory(privateFolder);
  FSession->SetPrivateDirectory(privateFolder);
  FDirectory = static_cast<TDataDirectory*>(FSession->OpenDataDirectory("SLT", Folder, false, false, false));
}

void TCorvaneSltDatabase::Close() {
  // The engine frees its sessions, their directories and open tables.
  FDirectory = nullptr;
  FSession = nullptr;
  // On an empty pointer this does nothing, so Close may run before the first Open, twice in a row,
  // or from the destructor after an explicit Close.
  FEngine.reset();
}

void TCorvaneSltDatabase::Execute(const std::string& Sql) {
  RunStatement(*FDirectory, Sql, [](TDataCursor*) {});
}

TSltRows TCorvaneSltDatabase::Query(const std::string& Sql) {
  TSltRows rows;
  RunStatement(*FDirectory, Sql, [&rows](TDataCursor* result) {
    if (!result) throw ESltSqlError("the statement gave no result set");
    std::vector<const TFieldDefinition*> columns;
    // Field positions start at 1, hence the inclusive upper bound.
    for (uint16_t pos = 1; pos <= result->FieldCount(); ++pos) {
      const TFieldDefinition* field = result->GetFieldDefinitionByPos(pos);
      if (!field->Hidden) columns.push_back(field);
    }
    // Values is one flat list in row order, and ColumnCount is what splits it: 3 records of 2
    // visible columns give 6 values, the second record at indexes 2 and 3.
    rows.ColumnCount = columns.size();
    std::vector<uint8_t> record(result->RecordSize());
    result->SetToBegin();
    while (result->GetNextRecord(record.data()) == 0)
      for (const TFieldDefinition* field : columns) rows.Values.push_back(ReadValue(*result, *field, record.data()));
  });
  return rows;
}

}  // namespace corvane
