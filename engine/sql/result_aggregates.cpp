// Accumulating, finishing and running the aggregate columns of result rows.
#include <cmath>
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/expression/exp_value.h"
#include "engine/sql/prepared_query.h"
#include "engine/sql/query_statement.h"
#include "engine/sql/result_row_builder.h"
#include "engine/sql/result_table.h"
#include "engine/storage/bcd.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/numbers.h"

namespace corvane {

namespace {

// Stops an infinity or NaN from being stored in a result row, where it would spread into later
// sums.
double CheckedFloat(double Value) {
  if (!std::isfinite(Value)) RaiseFloatingPointError();
  return Value;
}

// Raises on overflow, whereas the integer types in AddValues wrap around.
TCurrency CheckedCurrencySum(TCurrency A, TCurrency B) {
  TCurrency sum = 0;
  if (__builtin_add_overflow(A, B, &sum)) RaiseFloatingPointError();
  return sum;
}

}  // namespace

// Adds Value into Target in place, reading both at the width of DataType. Callers deal with blank
// cells first, since blanks are not checked here. Types without a case leave Target unchanged.
void TResultRowBuilder::AddValues(uint8_t DataType, uint8_t Scale, TCell& Target, const TCell& Value) const {
  uint8_t* t = Target.Data.data();
  const uint8_t* v = Value.Data.data();
  switch (DataType) {
    case dtSmallInt:
    case dtWord: {
      // The sum is cut to 16 bits, which serves signed and unsigned alike: 40000 + 30000 is stored
      // as 4464.
      const uint16_t sum = uint16_t(ReadWord(t) + ReadWord(v));
      WriteWord(t, sum);
      break;
    }
    case dtInteger:
    case dtDate:
    case dtTime:
      // Added as unsigned because signed overflow is undefined in C++; 2147483647 + 1 becomes
      // -2147483648.
      WriteInt32(t, int32_t(uint32_t(ReadInt32(t)) + uint32_t(ReadInt32(v))));
      break;
    case dtLargeInt:
      WriteInt64(t, int64_t(uint64_t(ReadInt64(t)) + uint64_t(ReadInt64(v))));
      break;
    case dtFloat:
    case dtTimeStamp:
      WriteDouble(t, CheckedFloat(ReadDouble(t) + ReadDouble(v)));
      break;
    case dtBCD:
      CurrencyToEngineBCD(Scale, t, CheckedCurrencySum(BCDValueAsCurrency(t), BCDValueAsCurrency(v)));
      break;
    default:
      break;
  }
}

// Only the sign of the result has meaning: below zero when A sorts first, zero when equal, above
// zero when B does.
int TResultRowBuilder::CompareValues(uint8_t DataType, const TCell& A, const TCell& B) const {
  const uint8_t* a = A.Data.data();
  const uint8_t* b = B.Data.data();
  auto sign = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  switch (DataType) {
    case dtString:
      return CompareLocaleText(FQuery.Query().FLocaleID, reinterpret_cast<const char*>(a),
                               reinterpret_cast<const char*>(b), false);
    case dtSmallInt:
      return sign(ReadSmallInt(a), ReadSmallInt(b));
    case dtWord:
      return sign(ReadWord(a), ReadWord(b));
    case dtInteger:
    case dtDate:
    case dtTime:
      return sign(ReadInt32(a), ReadInt32(b));
    case dtLargeInt:
      return sign(ReadInt64(a), ReadInt64(b));
    case dtFloat:
    case dtTimeStamp:
      return sign(ReadDouble(a), ReadDouble(b));
    case dtBCD:
      return sign(BCDValueAsCurrency(a), BCDValueAsCurrency(b));
    case dtBoolean:
      // Compared as truth values, so two different non-zero words count as equal.
      return sign(ReadWord(a) != 0, ReadWord(b) != 0);
    default:
      return std::memcmp(a, b, std::min(A.Data.size(), B.Data.size()));
  }
}

// Merges one row into its group's row, column by column, with the rule of each column's
// calculation. Group keeps intermediate values, such as sums of squares, until FinishGroup turns
// them into results.
void TResultRowBuilder::Accumulate(uint8_t* Group, uint8_t* Row) {
  const TDataQuery& query = FQuery.Query();
  for (const auto& column : query.FResultFields) {
    const TResultCalculation kind = column->FCalculationType;
    if (kind == rcNone) continue;
    const uint16_t at = column->FResultNum;
    const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(at);
    if (kind == rcList) {
      const std::string added = ResultBlobText(Row, at);
      // Empty text adds neither itself nor a separator, so "a", "" and "b" with the separator ","
      // give "a,b".
      if (added.empty()) continue;
      std::string text = ResultBlobText(Group, at);
      // Result positions start at 1, the separators at 0.
      if (!text.empty()) text += FListSeparators[at - 1];
      text += added;
      WriteBlobText(Group, at, text);
      continue;
    }
    TCell group, value;
    ReadCell(Row, at, value);
    // Skipping a blank here also skips the hidden count and sum below, so an average divides by
    // the number of non-blank values only.
    if (value.Blank) continue;
    ReadCell(Group, at, group);
    switch (kind) {
      case rcSum:
      case rcRunSum:
      case rcAvg:
      case rcStdDev:  // the squares
      case rcCount:
        if (group.Blank) {
          group = value;
        } else {
          AddValues(field.DataType, field.DataDecimals, group, value);
        }
        break;
      case rcMin:
      case rcMax: {
        const int order = group.Blank ? 0 : CompareValues(field.DataType, value, group);
        // The first non-blank value is taken as it is; after that only a strictly better one
        // replaces it, so on a tie the earlier value stays.
        if (group.Blank || (kind == rcMin ? order < 0 : order > 0)) group = value;
        break;
      }
      default:
        break;
    }
    WriteCell(Group, at, group);
    // The hidden count and sum columns follow their non-blank values.
    auto add_hidden = [&](uint16_t Num, uint8_t Type) {
      TCell total, added;
      ReadCell(Group, Num, total);
      ReadCell(Row, Num, added);
      if (total.Blank) {
        total = added;
      } else {
        AddValues(Type, 0, total, added);
      }
      WriteCell(Group, Num, total);
    };
    if (kind == rcAvg || kind == rcStdDev) add_hidden(column->FCountNum, dtInteger);
    // An average has a separate sum column only when FSumNum is set, and it is 64 bits wide; a
    // standard deviation sums its plain values there as floats, beside the squares in its own
    // column.
    if ((kind == rcStdDev || kind == rcAvg) && column->FSumNum != 0)
      add_hidden(column->FSumNum, kind == rcStdDev ? dtFloat : dtLargeInt);
  }
  // Comes after the loop because each column still reads Row; the caller must not go on using it.
  DiscardRow(Row);
}

// Replaces the accumulated sum with the average. Without a separate sum column the sum is
// overwritten in place, so a second call on the same row would divide again.
void TResultRowBuilder::FinishAverage(uint8_t* Row, const TResultField& Column) {
  const uint16_t at = Column.FResultNum;
  TCell sum, count;
  ReadCell(Row, Column.FSumNum != 0 ? Column.FSumNum : at, sum);
  ReadCell(Row, Column.FCountNum, count);
  const int32_t n = count.Blank ? 0 : ReadInt32(count.Data.data());
  // A group with no non-blank value has a null average, which also keeps the divisions below from
  // dividing by zero.
  if (sum.Blank || n <= 0) {
    FResult.PutField(at, Row, nullptr);
    return;
  }
  const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(at);
  uint8_t* s = sum.Data.data();
  switch (field.DataType) {
    case dtDate:
    case dtTime:
      // Summed in 64 bits beside the column.
      PutInteger(Row, at, int32_t(ReadInt64(s) / n));
      break;
    case dtInteger:
      // Integer division drops the fraction towards zero: -7 over 2 gives -3.
      PutInteger(Row, at, ReadInt32(s) / n);
      break;
    case dtLargeInt: {
      const int64_t v = ReadInt64(s);
      PutLargeInt(Row, at, v == INT64_MIN && n == -1 ? v : v / n);
      break;
    }
    case dtFloat:
    case dtTimeStamp:
      PutFloat(Row, at, CheckedFloat(ReadDouble(s) / n));
      break;
    case dtBCD: {
      const TCurrency c = BCDValueAsCurrency(s);
      // Rounded twice: first to a whole currency unit, halves away from zero, so 10001 over 2
      // gives 5001, then to the column's decimals.
      const TCurrency average = RoundCurrency(field.DataDecimals, TCurrency(std::llround(double(c) / n)));
      uint8_t bcd[ENGINE_BCD_SIZE];
      CurrencyToEngineBCD(field.DataDecimals, bcd, average);
      FResult.PutField(at, Row, bcd);
      break;
    }
    default:
      break;
  }
}

// Computes the sample standard deviation from the three running totals, without revisiting the
// rows. For 2, 4 and 6 the squares sum to 56 and the values to 12, so the variance is (56 - 144 /
// 3) / 2 = 4 and the result 2.
void TResultRowBuilder::FinishStdDev(uint8_t* Row, const TResultField& Column) {
  const uint16_t at = Column.FResultNum;
  TCell squares, sum, count;
  ReadCell(Row, at, squares);
  ReadCell(Row, Column.FSumNum, sum);
  ReadCell(Row, Column.FCountNum, count);
  const int32_t n = count.Blank ? 0 : ReadInt32(count.Data.data());
  if (squares.Blank || sum.Blank || n <= 0) {
    FResult.PutField(at, Row, nullptr);
    return;
  }
  // The formula below divides by n - 1, so a single value is answered here with 0.
  if (n == 1) {
    PutFloat(Row, at, 0.0);
    return;
  }
  const double s = ReadDouble(sum.Data.data());
  const double q = ReadDouble(squares.Data.data());
  double variance = (q - s * s / n) / (n - 1);
  // Rounding can make a tiny variance negative.
  if (!(variance > 0)) variance = 0;
  PutFloat(Row, at, CheckedFloat(std::sqrt(variance)));
}

// Tells whether FinishGroup has work to do; the other calculations are complete once accumulated.
// A new kind that needs finishing must be added in both places.
bool TResultRowBuilder::NeedsFinish() const {
  const TDataQuery& query = FQuery.Query();
  for (const auto& column : query.FResultFields)
    if (column->FCalculationType == rcAvg || column->FCalculationType == rcStdDev || column->FIsAggregateExpression)
      return true;
  return false;
}

void TResultRowBuilder::FinishGroup(uint8_t* Group) {
  const TDataQuery& query = FQuery.Query();
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType == rcAvg) FinishAverage(Group, *column);
    if (column->FCalculationType == rcStdDev) FinishStdDev(Group, *column);
  }
  // A second pass, because these expressions are evaluated on the group's own row and may use
  // averages and deviations from columns further on, which must be final by then.
  for (const auto& column : query.FResultFields) {
    if (!column->FIsAggregateExpression || !column->FExpressionTokens) continue;
    TExpToken& tree = *column->FExpressionTokens;
    EvaluateExpToken(tree, ResultContext(Group));
    StoreTokenValue(Group, column->FResultNum, tree);
  }
}

// Previous must already hold its own running totals, so rows have to be passed in result order: 5,
// 3 and 2 become 5, 8 and 10. A blank value takes over the total so far, and a blank total leaves
// Row as it is.
void TResultRowBuilder::AddRunningSums(uint8_t* Row, const uint8_t* Previous) {
  const TDataQuery& query = FQuery.Query();
  for (const auto& column : query.FResultFields) {
    if (column->FCalculationType != rcRunSum) continue;
    const uint16_t at = column->FResultNum;
    const TFieldDefinition& field = *FResult.GetFieldDefinitionByPos(at);
    TCell value, before;
    ReadCell(Row, at, value);
    ReadCell(Previous, at, before);
    if (before.Blank) continue;
    if (value.Blank) {
      value = before;
    } else {
      AddValues(field.DataType, field.DataDecimals, value, before);
    }
    WriteCell(Row, at, value);
  }
}

// A count over no rows is 0 in SQL while other aggregates are null, so only the count columns are
// written.
void TResultRowBuilder::SetEmptyCounts(uint8_t* Row) {
  for (const auto& column : FQuery.Query().FResultFields)
    if (column->FCalculationType == rcCount) PutInteger(Row, column->FResultNum, 0);
}

}  // namespace corvane
