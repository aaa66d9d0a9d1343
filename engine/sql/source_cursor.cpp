/*
 * Evaluates a query's computed columns inside the cursor that reads their source table.
 * ShowResultColumns copies the expressions, has BindToPhysicalFields point their column tokens at
 * this cursor, and installs the new field list. From then on CalculateExpressionFields runs the
 * copied trees over a record buffer; the evaluator calls back into ReadPhysicalField for column
 * values, and the results are written into the same buffer with PutField.
 */
#include "engine/expression/exp_engine_functions.h"
#include "engine/sql/source_cursor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/cursor/cursor_filter_host.h"
#include "engine/cursor/filter_host.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/data_session.h"
#include "engine/storage/field_definition.h"

namespace corvane {

TDirectoryUse::~TDirectoryUse() {
  // Runs after the cursor part has been destroyed because TDirectoryUse comes first in
  // TSourceCursor's base list; changing that order would give the directory back too early.
  if (FUsedDirectory) FUsedDirectory->DataSession().CloseDataDirectory(FUsedDirectory, false);
}

TSourceCursor::TSourceCursor(TDataDirectory& Owner) : TDirectoryUse(&Owner), TDataCursor(Owner) {}

TSourceCursor::~TSourceCursor() {
  // The expressions go before the cursor part closes.
  SetExpressionFieldCalculator(nullptr);
}

void TSourceCursor::BindToPhysicalFields(TExpToken* Tree, const void* Source) {
  if (!Tree) return;
  // Tokens of other sources, and those with field number 0, keep their binding. A matching token
  // changes from a position in the table to a FieldNum, and the source object set here is what
  // ReadPhysicalField later checks.
  if (Tree->TokenType() == etFIELD && Tree->DataSource() == Source && Tree->FieldNumber() != 0) {
    Tree->SetFieldNumber(GetPhysicalFieldDefinitionByPos(Tree->FieldNumber())->FieldNum);
    Tree->SetDataSource(nullptr);
    Tree->SetSourceObject(this);
  }
  BindToPhysicalFields(Tree->LeftExpToken(), Source);
  BindToPhysicalFields(Tree->RightExpToken(), Source);
  for (TExpToken* argument : Tree->ArgumentExpTokens()) BindToPhysicalFields(argument, Source);
}

void TSourceCursor::ShowResultColumns(const std::vector<TFieldDefinition>& Fields,
                                      const std::vector<TComputedColumn>& Computed, const void* Source) {
  std::vector<TExpression> expressions;
  for (const TComputedColumn& column : Computed) {
    TExpression e;
    e.FieldPos = column.FieldPos;
    // Binding rewrites tokens in place, so it works on a copy and leaves the caller's tree as it
    // was.
    e.Tree.reset(CopyExpTokenTree(column.Expression));
    BindToPhysicalFields(e.Tree.get(), Source);
    expressions.push_back(std::move(e));
  }
  std::vector<TFieldDefinition> fields = Fields;
  // FieldPos counts from 1: position 3 fills fields[2]. It must lie within Fields, as nothing
  // checks it here. The raw pointers stay good when the vector is moved below, since the trees
  // themselves do not move.
  for (const TExpression& e : expressions) fields[e.FieldPos - 1].ExpressionTokens = e.Tree.get();
  // The calculator is detached while field list and expressions do not match. FExpressions is
  // replaced only after SetFieldMapping returns, so the old trees are still held if it raises.
  SetExpressionFieldCalculator(nullptr);
  SetFieldMapping(uint16_t(fields.size()), fields.data());
  FExpressions = std::move(expressions);
  SetExpressionFieldCalculator(FExpressions.empty() ? nullptr : this);
}

bool TSourceCursor::ReadPhysicalField(void* ClientData, const uint8_t* RecordData, TExpToken* FieldToken) {
  auto& cursor = *static_cast<TSourceCursor*>(ClientData);
  // No record, field number 0 or a token bound to another object gives a null value, not an error.
  const TFieldDefinition* field =
      RecordData && FieldToken->FieldNumber() != 0 && FieldToken->SourceObject() == &cursor
          ? cursor.GetPhysicalFieldDefinitionByNumber(FieldToken->FieldNumber())
          : nullptr;
  if (!field) {
    FieldToken->SetIsNull(true);
    return true;
  }
  bool blank = true;
  if (field->DataType == dtBlob) {
    // Opening a BLOB writes its handle into the slot: a copy of the
    // physical record is used.
    std::vector<uint8_t> record(RecordData, RecordData + cursor.PhysicalRecordSize());
    // Only the physical bytes come from the caller's record; bytes added up to RecordSize are
    // zero.
    record.resize(cursor.RecordSize(), 0);
    cursor.GetPhysicalField(field->FieldNum, record.data(), nullptr, blank);
    std::vector<uint8_t> bytes;
    if (!blank) {
      int32_t size = 0;
      cursor.OpenBlob(field->FieldNum, record.data(), bomRead, true, false, size);
      bytes.resize(size_t(std::max(size, 0)));
      uint32_t actual = 0;
      // The handle lives in the local record copy, so the BLOB is freed on both paths before that
      // copy goes.
      try {
        if (!bytes.empty())
          cursor.GetBlob(field->FieldNum, record.data(), 0, bytes.data(), uint32_t(bytes.size()), actual, true);
      } catch (...) {
        cursor.FreeBlob(field->FieldNum, record.data(), true, false);
        throw;
      }
      cursor.FreeBlob(field->FieldNum, record.data(), true, false);
      bytes.resize(std::min<size_t>(actual, bytes.size()));
    }
    // A memo value carries a closing zero that counts in its size: 3 bytes of text give 4, a blank
    // memo gives 1.
    if (field->SubType == stMemo) bytes.push_back(0);
    uint8_t* value = ValueBuffer(*FieldToken, int32_t(std::max<size_t>(bytes.size(), 1)));
    FieldToken->SetDataSize(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(value, bytes.data(), bytes.size());
    FieldToken->SetIsNull(blank);
    return true;
  }
  uint8_t* value = ValueBuffer(*FieldToken, std::max<int32_t>(field->DataSize, 1));
  FieldToken->SetDataSize(field->DataSize);
  cursor.GetPhysicalField(field->FieldNum, RecordData, value, blank);
  if (field->DataType == dtString) {
    // The last byte is kept for the terminator. With DataSize 21, "abc" gets data size 4, and a
    // value filling the field is cut at 20 characters plus the zero.
    const size_t limit = field->DataSize > 0 ? size_t(field->DataSize) - 1 : 0;
    const size_t length = strnlen(reinterpret_cast<const char*>(value), limit);
    FieldToken->SetDataSize(int32_t(length + 1));
    value[length] = 0;
  }
  FieldToken->SetIsNull(blank);
  return true;
}

void TSourceCursor::CalculateExpressionFields(uint8_t* RecordBuffer) {
  TEvaluateContext context;
  context.RecordData = RecordBuffer;
  context.ClientData = this;
  context.LocaleID = LocaleID();
  context.FieldCallback = &TSourceCursor::ReadPhysicalField;
  context.Sources = FilterHost().FilterSourceServices();
  context.CustomFunctions = EngineCustomFunctions();
  for (TExpression& e : FExpressions) {
    TExpToken& token = *e.Tree;
    EvaluateExpToken(token, context);
    if (token.IsNull()) {
      PutField(e.FieldPos, RecordBuffer, nullptr, true);
      continue;
    }
    const TFieldDefinition& field = *GetFieldDefinitionByPos(e.FieldPos);
    // Conversion happens in place and may need more room than the token's value, so the buffer
    // takes the largest of the three sizes. Working on a copy also leaves the token's own value
    // alone.
    std::vector<uint8_t> buffer(
        std::max<size_t>({size_t(token.ValueBufferSize()), field.DataSize, size_t(kConvertBufferSize)}), 0);
    std::memcpy(buffer.data(), token.Value(), size_t(token.ValueBufferSize()));
    // A value that cannot be converted to the column's type is stored like a null result, and the
    // remaining columns are still calculated.
    if (token.DataType() != field.DataType &&
        !ConvertFieldValue(token.DataType(), token.DataSize(), token.DataDecimals(), buffer.data(),
                           field.DataDecimals, field.DataSize, field.DataType)) {
      PutField(e.FieldPos, RecordBuffer, nullptr, true);
      continue;
    }
    // Cuts a string too long for its column: with DataSize 11, a 15-character result keeps its
    // first 10.
    if (field.DataType == dtString) buffer[std::max<size_t>(field.DataSize, 1) - 1] = 0;
    PutField(e.FieldPos, RecordBuffer, buffer.data(), true);
  }
}

}  // namespace corvane
