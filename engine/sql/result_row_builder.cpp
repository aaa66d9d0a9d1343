/*
 * Turns the current records of a query's source tables into one row of its result table, and
 * evaluates HAVING on such a row. BuildRow clears the row, copies plain columns and starts
 * aggregates over them, then evaluates the computed columns. An aggregate column is written as if
 * its group had this one row. Expressions read fields through one of two contexts, source records
 * or a result row, and each context pairs a callback with the client data it casts. BLOB columns
 * leave buffers open on the row, which DiscardRow frees.
 */
#include "engine/expression/exp_engine_functions.h"
#include "engine/sql/result_row_builder.h"

#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_value.h"
#include "engine/sql/join_graph.h"
#include "engine/sql/join_reader.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/blob_buffer.h"
#include "engine/storage/field_definition.h"

namespace corvane {

namespace {

bool IsPlainColumn(const TResultField& Column) {
  return !Column.FIsExpression && Column.FCalculationType == rcNone;
}

// The whole content of the BLOB of a field of Record ("" when blank).
std::string ReadBlobContent(TDataCursor& Cursor, uint16_t FieldPos, uint8_t* Record) {
  bool blank = true;
  Cursor.GetField(FieldPos, Record, nullptr, blank);
  if (blank) return std::string();
  int32_t size = 0;
  Cursor.OpenBlob(FieldPos, Record, bomRead, false, false, size);
  // Frees the BLOB buffer on every way out, also when GetBlob throws.
  struct TFree {
    TDataCursor& C;
    uint16_t P;
    uint8_t* R;
    ~TFree() { C.FreeBlob(P, R, false, false); }
  } free_blob{Cursor, FieldPos, Record};
  std::string text(size_t(size > 0 ? size : 0), '\0');
  uint32_t actual = 0;
  if (size > 0) Cursor.GetBlob(FieldPos, Record, 0, text.data(), uint32_t(size), actual, false);
  // Keeps the bytes really read, which may be fewer than the size announced on opening.
  text.resize(actual);
  return text;
}

}  // namespace

// Collects the BLOB columns once, so that DiscardRow need not go through every field of each row,
// and settles the separator of each LIST column before the first row is built.
TResultRowBuilder::TResultRowBuilder(TPreparedQuery& Query) : FQuery(Query), FResult(*Query.ResultTable()) {
  const TDataQuery& query = Query.Query();
  for (uint16_t pos = 1; pos <= FResult.FieldCount(); ++pos)
    if (FResult.GetFieldDefinitionByPos(pos)->DataType == dtBlob) FBlobColumns.push_back(pos);
  FListSeparators.resize(query.FResultFields.size());
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType != rcList) continue;
    std::string separator = column->FListSeparator.empty() ? std::string(",") : column->FListSeparator;
    // A separator given as the second argument wins over FListSeparator and the default comma. It
    // is evaluated here once, not per row, and a null one joins the values with nothing between
    // them.
    if (TExpToken* given = column->FExpressionTokens ? column->FExpressionTokens->GetArgumentExpToken(1) : nullptr) {
      EvaluateExpToken(*given, SourceContext());
      separator = given->IsNull() ? std::string() : std::string(TextValue(*given));
    }
    // FResultNum counts from 1: the separator of column 3 is at index 2.
    FListSeparators[column->FResultNum - 1] = separator;
  }
}

// One shared buffer that grows and never shrinks, with the first Size bytes zeroed. The next call
// may move it and clears it again, so a pointer from here must be used up before then.
uint8_t* TResultRowBuilder::Scratch(size_t Size) {
  if (FScratch.size() < Size) FScratch.resize(Size);
  std::memset(FScratch.data(), 0, Size);
  return FScratch.data();
}

uint16_t TResultRowBuilder::RecordSize() const { return FResult.RecordSize(); }

// RecordData stays unset: source fields come from the current records of the query's tables, found
// through ClientData.
TEvaluateContext TResultRowBuilder::SourceContext() const {
  TEvaluateContext context;
  context.ClientData = &FQuery;
  context.LocaleID = FQuery.Query().FLocaleID;
  context.FieldCallback = &TResultRowBuilder::ReadSourceField;
  // Text searches and sub-selects in computed columns reach the sources.
  context.Sources = FQuery.JoinGraph().SourceServices();
  context.CustomFunctions = EngineCustomFunctions();
  return context;
}

// Here ClientData is the result cursor, as ReadResultField expects, and fields are read from Row.
// No source services are given.
TEvaluateContext TResultRowBuilder::ResultContext(const uint8_t* Row) const {
  TEvaluateContext context;
  context.RecordData = Row;
  context.ClientData = &FResult;
  context.LocaleID = FQuery.Query().FLocaleID;
  context.FieldCallback = &TResultRowBuilder::ReadResultField;
  context.CustomFunctions = EngineCustomFunctions();
  return context;
}

// --- Field readers -----------------------------------------------------------

namespace {

void ReadCursorField(TDataCursor& Cursor, uint16_t FieldPos, uint8_t* Record, TExpToken& Token) {
  const TFieldDefinition& field = *Cursor.GetFieldDefinitionByPos(FieldPos);
  if (field.DataType == dtBlob) {
    const std::string text = ReadBlobContent(Cursor, FieldPos, Record);
    const bool memo = field.SubType == stMemo;
    // A memo takes one byte more for its terminator: "abc" gives size 4, other BLOBs of three
    // bytes give 3. An empty memo has size 1 but still counts as null.
    const int32_t size = int32_t(text.size()) + (memo ? 1 : 0);
    uint8_t* value = ValueBuffer(Token, size > 0 ? size : 1);
    if (!text.empty()) std::memcpy(value, text.data(), text.size());
    if (memo) value[text.size()] = 0;
    Token.SetDataSize(size);
    Token.SetIsNull(text.empty());
    return;
  }
  uint8_t* value = ValueBuffer(Token, field.DataSize > 0 ? field.DataSize : 1);
  bool blank = true;
  Cursor.GetField(FieldPos, Record, value, blank);
  Token.SetIsNull(blank);
}

}  // namespace

bool TResultRowBuilder::ReadSourceField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken) {
  // A source column reads its table's current record as every other
  // evaluation of the query does.
  return TJoinReader::ReadCurrentField(ClientData, RecordData, FieldToken);
}

bool TResultRowBuilder::ReadResultField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken) {
  auto& cursor = *static_cast<TDataCursor*>(ClientData);
  const uint16_t pos = FieldToken->FieldNumber();
  // Field numbers are positions from 1. Without a row or with a position out of range the token
  // becomes null, so that it keeps no value from an earlier row.
  if (!RecordData || pos == 0 || pos > cursor.FieldCount()) {
    FieldToken->SetIsNull(true);
    return false;
  }
  // BLOB reads open a buffer on the image; the image itself is not changed
  // once the buffer is freed again.
  ReadCursorField(cursor, pos, const_cast<uint8_t*>(RecordData), *FieldToken);
  return true;
}

// --- Cells -------------------------------------------------------------------

void TResultRowBuilder::ReadCell(const uint8_t* Row, uint16_t ColumnNum, TCell& Cell) {
  const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(ColumnNum);
  // At least kConvertBufferSize bytes even for a small field, which leaves room to convert the
  // value in place.
  Cell.Data.assign(std::max<size_t>(field.DataSize, kConvertBufferSize), 0);
  FResult.GetField(ColumnNum, Row, Cell.Data.data(), Cell.Blank);
}

void TResultRowBuilder::WriteCell(uint8_t* Row, uint16_t ColumnNum, const TCell& Cell) {
  FResult.PutField(ColumnNum, Row, Cell.Blank ? nullptr : Cell.Data.data());
}

// Like the two methods below, hands PutField the raw bytes of Value without conversion, so the
// column must have the matching type.
void TResultRowBuilder::PutInteger(uint8_t* Row, uint16_t ColumnNum, int32_t Value) {
  FResult.PutField(ColumnNum, Row, &Value);
}

void TResultRowBuilder::PutLargeInt(uint8_t* Row, uint16_t ColumnNum, int64_t Value) {
  FResult.PutField(ColumnNum, Row, &Value);
}

void TResultRowBuilder::PutFloat(uint8_t* Row, uint16_t ColumnNum, double Value) {
  FResult.PutField(ColumnNum, Row, &Value);
}

void TResultRowBuilder::WriteBlobText(uint8_t* Row, uint16_t ColumnNum, const std::string& Text) {
  int32_t size = 0;
  FResult.OpenBlob(ColumnNum, Row, bomReadWrite, false, false, size);
  // Cuts off earlier content first; otherwise a shorter text would keep the tail of the longer
  // one. The buffer stays open on the row afterwards.
  FResult.TruncateBlob(ColumnNum, Row, 0, false);
  if (!Text.empty()) FResult.PutBlob(ColumnNum, Row, 0, Text.data(), uint32_t(Text.size()), false);
}

std::string TResultRowBuilder::ResultBlobText(uint8_t* Row, uint16_t ColumnNum) {
  // A row still being built has its text only in the open buffer, so that is read first and left
  // open. Without a valid handle the BLOB is opened, read and freed.
  if (FResult.ValidBlobHandle(ColumnNum, Row, false)) {
    uint32_t size = 0;
    FResult.GetBlobSize(ColumnNum, Row, size, false);
    std::string text(size, '\0');
    uint32_t actual = 0;
    if (size > 0) FResult.GetBlob(ColumnNum, Row, 0, text.data(), size, actual, false);
    text.resize(actual);
    return text;
  }
  return ReadBlobContent(FResult, ColumnNum, Row);
}

// For a row that is given up: frees the BLOB buffers that WriteBlobText left open. Columns without
// a valid handle are passed over, so rows with blank BLOBs are fine.
void TResultRowBuilder::DiscardRow(uint8_t* Row) {
  for (const uint16_t pos : FBlobColumns)
    if (FResult.ValidBlobHandle(pos, Row, false)) FResult.FreeBlob(pos, Row, false, false);
}

// --- Building a row ------------------------------------------------------------

void TResultRowBuilder::StoreTokenValue(uint8_t* Row, uint16_t ColumnNum, TExpToken& Token) {
  if (Token.IsNull()) {
    FResult.PutField(ColumnNum, Row, nullptr);
    return;
  }
  const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(ColumnNum);
  if (field.DataType == dtBlob) {
    // Strings without their terminator.
    size_t length = size_t(std::max<int32_t>(Token.DataSize(), 0));
    // DataSize may count the terminator and unused bytes after it, so text ends at its first zero
    // byte. Other BLOBs keep their full length, zero bytes included.
    if (Token.DataType() == dtString || (Token.DataType() == dtBlob && Token.SubType() == stMemo))
      length = ::strnlen(reinterpret_cast<const char*>(Token.Value()), length);
    WriteBlobText(Row, ColumnNum, std::string(reinterpret_cast<const char*>(Token.Value()), length));
    return;
  }
  // The value is converted in place, so the buffer must hold the larger of its two forms.
  uint8_t* buffer = Scratch(std::max<size_t>({size_t(Token.ValueBufferSize()), field.DataSize, kConvertBufferSize}));
  std::memcpy(buffer, Token.Value(), size_t(Token.ValueBufferSize()));
  if (Token.DataType() != field.DataType &&
      !ConvertFieldValue(Token.DataType(), Token.DataSize(), Token.DataDecimals(), buffer, field.DataDecimals,
                         field.DataSize, field.DataType)) {
    // A value that cannot be converted is stored as blank and raises no error.
    FResult.PutField(ColumnNum, Row, nullptr);
    return;
  }
  // A string cut to the column still ends in zero: with DataSize 5 the last byte is index 4,
  // leaving four characters.
  if (field.DataType == dtString) buffer[std::max<size_t>(field.DataSize, 1) - 1] = 0;
  FResult.PutField(ColumnNum, Row, buffer);
}

// Copies the field without conversion, so the result column must have the type of the source
// field. A missing source or an empty BLOB leaves the column as ClearRecord set it.
void TResultRowBuilder::StorePlain(uint8_t* Row, const TResultField& Column) {
  TPreparedSource* source = FQuery.Source(Column.FSourceTable);
  if (!source || !source->DataCursor) return;
  TDataCursor& cursor = *source->DataCursor;
  uint8_t* record = source->CurRecordBuffer.data();
  const TFieldDefinition& field = *cursor.GetFieldDefinitionByPos(Column.FFieldNum);
  if (field.DataType == dtBlob) {
    const std::string text = ReadBlobContent(cursor, Column.FFieldNum, record);
    if (!text.empty()) WriteBlobText(Row, Column.FResultNum, text);
    return;
  }
  uint8_t* value = Scratch(std::max<size_t>(field.DataSize, 1));
  bool blank = true;
  cursor.GetField(Column.FFieldNum, record, value, blank);
  FResult.PutField(Column.FResultNum, Row, blank ? nullptr : value);
}

// Writes the starting state of an aggregate for a single row, including the helper columns at
// FCountNum and FSumNum that AVG and STDDEV need.
void TResultRowBuilder::StoreAggregate(uint8_t* Row, const TResultField& Column, const TExpToken* Value) {
  const uint16_t at = Column.FResultNum;
  // Tested before the null check, because a count of all rows also counts those with null values.
  if (Column.FCalculationType == rcCount && Column.FCountAll) {
    PutInteger(Row, at, 1);
    return;
  }
  // Nulls take no part in an aggregate: neither the column nor its helper columns are written.
  if (!Value || Value->IsNull()) return;
  const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(at);
  if (Column.FCalculationType == rcCount) {
    PutInteger(Row, at, 1);
    return;
  }
  if (field.DataType == dtBlob) {
    // LIST: the text of the value.
    size_t length = size_t(std::max<int32_t>(Value->DataSize(), 0));
    length = ::strnlen(reinterpret_cast<const char*>(Value->Value()), length);
    WriteBlobText(Row, at, std::string(reinterpret_cast<const char*>(Value->Value()), length));
    return;
  }
  // Widened to the column's type (SUM, RUNSUM, AVG: INTEGER or LARGEINT;
  // STDDEV: FLOAT; MIN, MAX: unchanged).
  uint8_t* buffer = Scratch(std::max<size_t>({size_t(Value->ValueBufferSize()), field.DataSize, kConvertBufferSize}));
  std::memcpy(buffer, Value->Value(), size_t(Value->ValueBufferSize()));
  if (Value->DataType() != field.DataType &&
      !ConvertFieldValue(Value->DataType(), Value->DataSize(), Value->DataDecimals(), buffer,
                         field.DataDecimals, field.DataSize, field.DataType))
    return;
  if (field.DataType == dtString) buffer[std::max<size_t>(field.DataSize, 1) - 1] = 0;
  FResult.PutField(at, Row, buffer);
  if (Column.FCalculationType == rcAvg) {
    PutInteger(Row, Column.FCountNum, 1);
    // When there is a sum column, it gets the value as a LARGEINT, apart from the INTEGER average.
    if (Column.FSumNum != 0) PutLargeInt(Row, Column.FSumNum, IntegerValueOf(dtInteger, buffer));
  } else if (Column.FCalculationType == rcStdDev) {
    // The column itself holds the sum of squares and FSumNum the plain sum: a value of 3 stores 9,
    // 3 and a count of 1.
    double v = 0;
    std::memcpy(&v, buffer, sizeof(v));
    PutFloat(Row, Column.FSumNum, v);
    PutFloat(Row, at, v * v);
    PutInteger(Row, Column.FCountNum, 1);
  }
}

void TResultRowBuilder::StoreComputed(uint8_t* Row, const TResultField& Column) {
  TExpToken* tree = Column.FExpressionTokens.get();
  if (!tree) return;
  const TEvaluateContext context = SourceContext();
  if (Column.FCalculationType != rcNone) {
    TExpToken* argument = tree->GetArgumentExpToken(0);
    // Only the argument is evaluated, not the aggregate around it, and a count of all rows needs
    // no value at all.
    if (argument && !Column.FCountAll) EvaluateExpToken(*argument, context);
    StoreAggregate(Row, Column, argument);
    return;
  }
  EvaluateExpToken(*tree, context);
  StoreTokenValue(Row, Column.FResultNum, *tree);
}

// Row must have no open BLOB buffers worth keeping, as it is cleared first. Columns skipped below,
// such as expressions built on aggregates, stay as cleared.
void TResultRowBuilder::BuildRow(uint8_t* Row) {
  FResult.ClearRecord(Row);
  const TDataQuery& query = FQuery.Query();
  for (const auto& column : query.FResultFields) {
    if (column->FIsExpression) continue;
    if (IsPlainColumn(*column)) {
      StorePlain(Row, *column);
      continue;
    }
    // An aggregate over a plain column.
    if (column->FCountAll) {
      StoreAggregate(Row, *column, nullptr);
      continue;
    }
    TExpToken* argument = column->FExpressionTokens ? column->FExpressionTokens->GetArgumentExpToken(0) : nullptr;
    // The argument is a bare column, so its token is filled straight from the current record
    // without the evaluator.
    if (argument) ReadSourceField(&FQuery, nullptr, argument);
    StoreAggregate(Row, *column, argument);
  }
  // Spares queries without expressions a second pass over the columns.
  if (!query.FHasExpressions) return;
  for (const auto& column : query.FResultFields)
    if (column->FIsExpression && !column->FIsAggregateExpression) StoreComputed(Row, *column);
}

// Clears the row and puts Value in its first column, which must be an INTEGER.
void TResultRowBuilder::BuildIdentityRow(uint8_t* Row, int32_t Value) {
  FResult.ClearRecord(Row);
  PutInteger(Row, 1, Value);
}

bool TResultRowBuilder::HavingPasses(const uint8_t* Row) {
  TExpToken* having = FQuery.Query().FHavingExpressionTokens.get();
  if (!having) return true;
  EvaluateExpToken(*having, ResultContext(Row));
  // A null condition rejects the row just as a false one does; a query without HAVING accepts
  // every row.
  return !having->IsNull() && BooleanWord(*having);
}

}  // namespace corvane
