// Helpers of the evaluation tests: a small table of typed columns, a row of
// values for them, parsing and verifying a text against those columns, and
// the field callback that fills column nodes from the row.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_value.h"
#include "engine/expression/expression_verifier.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/date_time.h"
#include "expression_test_support.h"

namespace corvane::testing {

// Name is matched without regard to case. Type, SubType, Size in bytes and Decimals are copied
// unchanged onto a column node when it is bound.
struct TTestColumn {
  const char* Name;
  uint8_t Type;
  uint8_t SubType;
  int32_t Size;
  uint8_t Decimals;
};

// The first entry is also what TTestRow::Column returns for an unknown name, so the table must not
// be empty.
inline const TTestColumn kTestColumns[] = {
    {"i", dtInteger, 0, 4, 0},    {"i2", dtInteger, 0, 4, 0}, {"s", dtSmallInt, 0, 2, 0},   {"w", dtWord, 0, 2, 0},
    {"l", dtLargeInt, 0, 8, 0},   {"f", dtFloat, 0, 8, 0},    {"bc", dtBCD, 0, 34, 2},      {"p", dtBCD, 0, 34, 4},
    {"q", dtBCD, 0, 34, 4},       {"d", dtDate, 0, 4, 0},     {"d2", dtDate, 0, 4, 0},      {"t", dtTime, 0, 4, 0},
    {"ts", dtTimeStamp, 0, 8, 0}, {"name", dtString, 0, 21, 0}, {"n2", dtString, 0, 21, 0}, {"m", dtBlob, stMemo, 8, 0},
    {"active", dtBoolean, 0, 2, 0},
};

// Values of one row by column name; a column without a value is NULL.
class TTestRow {
 public:
  // The column's type picks the stored width, so Date() and a time in milliseconds come through
  // here too and end up as 32-bit values.
  TTestRow& Int(const char* c, int64_t v) {
    std::vector<uint8_t>& b = Slot(c);
    WriteByColumn(c, b, v);
    return *this;
  }
  // Writes 8 bytes whatever type the column has. TimeStamp() relies on this, as a timestamp is
  // held as a double count of milliseconds.
  TTestRow& Float(const char* c, double v) {
    WriteDouble(Slot(c).data(), v);
    return *this;
  }
  // A BCD column from a currency count (1/10000).
  TTestRow& Currency(const char* c, TCurrency v) {
    // The scale comes from the column: 12500 is 1.25, written to bc with 2 decimals and to p with
    // 4.
    CurrencyToEngineBCD(Column(c).Decimals, Slot(c).data(), v);
    return *this;
  }
  // Replaces the 64 zero bytes of the slot, so its size becomes the text length plus the
  // terminating zero: "ABC" takes 4 bytes. FillTestColumn sizes the node from this.
  TTestRow& Text(const char* c, const std::string& v) {
    std::vector<uint8_t>& b = Slot(c);
    b.assign(v.begin(), v.end());
    b.push_back(0);
    return *this;
  }
  TTestRow& Date(const char* c, int y, int m, int d) { return Int(c, DateToDayNumber(y, m, d)); }
  TTestRow& TimeStamp(const char* c, int y, int m, int d, int32_t msecs) {
    // The day number is made a double before the multiplication, so the product is not limited to
    // the 32-bit range.
    return Float(c, double(DateToDayNumber(y, m, d)) * MSECS_PER_DAY + msecs);
  }

  // A null result means that the column was never set, which FillTestColumn turns into NULL.
  const std::vector<uint8_t>* Find(const std::string& c) const {
    auto it = FValues.find(Lower(c));
    return it == FValues.end() ? nullptr : &it->second;
  }
  // An unknown name fails the test but still returns a valid reference, so the caller runs on to
  // its end.
  static const TTestColumn& Column(const std::string& c) {
    for (const TTestColumn& col : kTestColumns)
      if (strcasecmp(col.Name, c.c_str()) == 0) return col;
    ADD_FAILURE() << "no column " << c;
    return kTestColumns[0];
  }

 private:
  static std::string Lower(std::string s) {
    for (char& ch : s) ch = char(tolower(uint8_t(ch)));
    return s;
  }
  // Creates the value or resets it to 64 zero bytes, so setting a column twice keeps the later
  // value. References into the map stay valid when other columns are added.
  std::vector<uint8_t>& Slot(const char* c) {
    std::vector<uint8_t>& b = FValues[Lower(c)];
    b.assign(64, 0);
    return b;
  }
  static void WriteByColumn(const char* c, std::vector<uint8_t>& b, int64_t v) {
    const uint8_t type = Column(c).Type;
    if (type == dtLargeInt) return WriteInt64(b.data(), v);
    // The cast keeps the low 16 bits, so -32768 in a small integer column is stored with its
    // proper bit pattern.
    if (type == dtSmallInt || type == dtWord || type == dtBoolean) return WriteWord(b.data(), uint16_t(v));
    WriteInt32(b.data(), int32_t(v));
  }
  std::map<std::string, std::vector<uint8_t>> FValues;
};

// Gives a column node its type during verification. The value comes later, from FillTestColumn
// during evaluation.
inline bool BindTestColumn(void*, TExpToken* token) {
  const TTestColumn& c = TTestRow::Column(token->FieldName());
  token->SetDataType(c.Type);
  token->SetSubType(c.SubType);
  token->SetDataSize(c.Size);
  token->SetDataDecimals(c.Decimals);
  return true;
}

// Fills a column node from the TTestRow passed as the record.
inline bool FillTestColumn(void*, const uint8_t* record, TExpToken* token) {
  // The record pointer is really the address of a TTestRow, as set by RowContext. A null record
  // makes each column NULL.
  const auto* row = reinterpret_cast<const TTestRow*>(record);
  const std::vector<uint8_t>* v = row ? row->Find(token->FieldName()) : nullptr;
  token->SetIsNull(v == nullptr);
  const TTestColumn& c = TTestRow::Column(token->FieldName());
  if (!v) {
    // Clears the buffer so that a tree evaluated for several rows does not keep the previous row's
    // value behind the NULL flag.
    std::memset(token->Value(), 0, size_t(std::min(token->ValueBufferSize(), 64)));
    return true;
  }
  if (c.Type == dtString || c.Type == dtBlob) {
    // A string node is at least as wide as its column and grows for longer text: 30 characters in
    // name give 31 bytes, not 21. A memo takes just the size of its text.
    token->SetDataSize(std::max<int32_t>(c.Type == dtString ? c.Size : 0, int32_t(v->size())));
    std::memset(token->Value(), 0, size_t(token->DataSize()));
  }
  std::memcpy(token->Value(), v->data(), v->size());
  return true;
}

// The returned tree has typed column nodes but no row values yet, so one tree can be evaluated
// against several rows.
inline TExpTokenTreePtr Verified(const std::string& text) {
  TExpTokenTreePtr tree = Parse(text);
  TExpressionVerifier v;
  v.SetFieldCallback(nullptr, BindTestColumn);
  v.VerifyExpression(tree.get(), false, true);
  return tree;
}

// The context keeps the address of the row, not a copy, so the row must outlive the evaluation. A
// temporary row is enough when context and evaluation share one full expression.
inline TEvaluateContext RowContext(const TTestRow& row) {
  TEvaluateContext c;
  c.RecordData = reinterpret_cast<const uint8_t*>(&row);
  c.FieldCallback = FillTestColumn;
  return c;
}

// The value of a node as text: "NULL", or its value converted to a string.
inline std::string ResultText(const TExpToken& t) {
  if (t.IsNull()) return "NULL";
  // The conversion works in place, so the buffer must hold the text and not just the value: a
  // 4-byte integer can need 11 characters. The extra zero byte ends the string.
  std::vector<uint8_t> buffer(size_t(std::max(t.DataSize(), 600)) + 1, 0);
  std::memcpy(buffer.data(), t.Value(), size_t(std::min(t.DataSize(), t.ValueBufferSize())));
  uint8_t type = t.DataType();
  if (type == dtBlob) type = dtString;
  ConvertFieldValue(type, t.DataSize(), t.DataDecimals(), buffer.data(), 0, 600, dtString);
  return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// Parses, verifies and evaluates Text against Row; returns the result text.
inline std::string Evaluate(const std::string& text, const TTestRow& row = TTestRow(),
                            TEvaluateContext context = TEvaluateContext()) {
  TExpTokenTreePtr tree = Verified(text);
  TEvaluateContext c = RowContext(row);
  // Just the services are taken over from the caller's context; the record and the field callback
  // come from the row.
  c.Sources = context.Sources;
  c.CustomFunctions = context.CustomFunctions;
  EvaluateExpToken(*tree, c);
  return ResultText(*tree);
}

}  // namespace corvane::testing
