// Functions that reach outside the tree: custom functions through the
// engine's hook, full-text search and the last auto-increment value of a
// bound source.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/expression/exp_functions_internal.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/field_definition.h"

namespace corvane {
namespace {

constexpr int32_t kMaxCustomParams = 64;

std::string UpperName(std::string Name) {
  // The cast to uint8_t matters: std::toupper is undefined for negative values, which bytes above
  // 127 become where char is signed.
  for (char& ch : Name) ch = char(std::toupper(uint8_t(ch)));
  return Name;
}

// Builds the name under which the hook sees a parameter: field NAME of alias c in position 2
// becomes "c_NAME_2", a computed argument in that position "Param_2". Names over
// kMaxFieldNameLength are cut at the end, where the position stands.
std::string ParamName(const TExpToken& Function, const TExpToken& Argument, int32_t Position,
                      const TEvaluateContext& c) {
  std::string name;
  if (Argument.TokenType() == etFIELD) {
    std::string prefix = Argument.SourceAlias();
    // When the function node is bound to a source and the services are present, the table name
    // replaces the alias.
    if (Function.DataSource() && c.Sources) prefix = c.Sources->SourceTableName(Argument.DataSource());
    name = prefix + "_" + Argument.FieldName() + "_" + std::to_string(Position);
  } else {
    name = "Param_" + std::to_string(Position);
  }
  if (name.size() > kMaxFieldNameLength) name.resize(kMaxFieldNameLength);
  return name;
}

// Indicator of a parameter: 1 when a value is present. A string other than
// fixed-char loses its trailing blanks first and counts only when not empty.
uint8_t ParamIndicator(const TExpToken& Argument, uint8_t* Value) {
  if (Argument.IsNull()) return 0;
  if (Argument.ParamDataType() != dtString || Argument.SubType() == stFixedChar) return 1;
  const int32_t size = Argument.ParamDataSize();
  // The search for the terminator is bounded by the size, as the text may fill its space. Blanks
  // are then overwritten with zeros in the parameter record, not in the argument's node: "ab  "
  // becomes "ab", and a text of blanks alone ends with length 0 and indicator 0.
  int32_t length = int32_t(strnlen(reinterpret_cast<const char*>(Value), size_t(std::max(size, 0))));
  while (length > 0 && Value[length - 1] == ' ') Value[--length] = 0;
  return length > 0 ? 1 : 0;
}

void EvaluateTextSearch(TExpToken& Token, const TEvaluateContext& c) {
  TExpToken& words = EvaluatedArgument(Token, 0, c);
  TExpToken& column = EvaluatedArgument(Token, 1, c);
  bool bound = false;
  int64_t result = 0;
  // The services decide whether the column is bound to something that
  // holds a full-text index (a cursor's filter has no data source).
  if (c.Sources) {
    const std::string value = column.IsNull() ? std::string() : std::string(TextValue(column));
    const std::string text = words.IsNull() ? std::string() : std::string(TextValue(words));
    if (Token.TokenOperator() == eoTEXTSEARCH)
      result = c.Sources->TextSearch(column.DataSource(), column.FieldNumber(), column.FieldName(), value, text, bound);
    else
      result = c.Sources->TextOccurs(column.DataSource(), column.FieldNumber(), column.FieldName(), value, text, bound);
  }
  // A result counts only when the services report a bound column; otherwise the search is false
  // and the number of occurrences 0.
  if (!bound) result = 0;
  if (Token.TokenOperator() == eoTEXTSEARCH)
    SetBooleanWord(Token, result != 0);
  else
    StoreLargeInt(Token, result);
}

}  // namespace

bool EvaluateSourceFunction(TExpToken& Token, const TEvaluateContext& c) {
  switch (Token.TokenOperator()) {
    case eoTEXTSEARCH: case eoTEXTOCCURS: EvaluateTextSearch(Token, c); return true;
    case eoLASTAUTOINC: case eoIDENTCURRENT:
      // Without a source or the services the value is 0, not NULL.
      StoreLargeInt(Token, Token.DataSource() && c.Sources ? c.Sources->LastAutoIncValue(Token.DataSource()) : 0);
      return true;
    default:
      return false;
  }
}

// Works in two passes: the first evaluates the arguments and lays out the parameter record, the
// second fills the record and the field definitions that describe it. The hook then gets both, and
// its result is copied into the node. Arguments beyond kMaxCustomParams are neither evaluated nor
// passed.
void EvaluateCustomFunction(TExpToken& Token, const TEvaluateContext& c) {
  TCustomFunctionHost* host = c.CustomFunctions;
  // A definition found once stays on the node, so later rows skip the lookup by name.
  if (!Token.FunctionDefinition() && host) Token.SetFunctionDefinition(host->GetFunctionDefinitionByName(Token.TokenLiteral()));
  const int32_t count = std::min(Token.ArgumentCount(), kMaxCustomParams);
  std::vector<int32_t> offsets(size_t(count) + 1, 0);
  for (int32_t i = 0; i < count; ++i) {
    TExpToken& argument = EvaluatedArgument(Token, i, c);
    // Each parameter takes one indicator byte and then its value. Sizes 4 and 11 give offsets 0, 5
    // and 17, the last being the length of the whole record.
    offsets[size_t(i) + 1] = offsets[size_t(i)] + std::max(argument.ParamDataSize(), 0) + 1;
  }
  // Checked only after the arguments were evaluated, so their errors are raised even when the
  // function is unknown.
  if (!host || !Token.FunctionDefinition()) return SetNullValue(Token);

  std::vector<uint8_t> params(std::size_t(offsets.back()) + 1, 0);
  // The slots point into this array, so it must keep its place and live until the hook has
  // returned.
  std::unique_ptr<TFieldDefinition[]> definitions(new TFieldDefinition[std::max<size_t>(size_t(count), 1)]);
  TCustomParamDefinitions slots{};
  for (int32_t i = 0; i < count; ++i) {
    TExpToken& argument = *Token.GetArgumentExpToken(i);
    uint8_t* indicator = params.data() + offsets[size_t(i)];
    // The value of a NULL argument stays zero-filled from the construction of the record.
    if (!argument.IsNull()) argument.CopyParamValue(indicator + 1);
    *indicator = ParamIndicator(argument, indicator + 1);
    TFieldDefinition& d = definitions[size_t(i)];
    // Field numbers count from 1, while slots and offsets count from 0.
    d.FieldNum = uint16_t(i + 1);
    d.FieldName = ParamName(Token, argument, i + 1, c);
    d.DataType = argument.ParamDataType();
    d.SubType = argument.ParamSubType();
    d.DataSize = uint16_t(argument.ParamDataSize());
    // For text the length is one less than the data size: 11 bytes give length 10. Other types
    // have length 0.
    d.Length = d.DataType == dtString ? uint16_t(std::max(argument.ParamDataSize() - 1, 0)) : 0;
    d.Decimals = argument.DataDecimals();
    d.DataDecimals = argument.DataDecimals();
    // Points at the indicator byte; the value begins one byte later.
    d.Offset = uint16_t(offsets[size_t(i)]);
    slots[size_t(i)] = &d;
  }

  int32_t result_size = 0;
  uint8_t* result = nullptr;
  try {
    host->CustomFunction(UpperName(Token.TokenLiteral()), uint16_t(count), slots, params.data(), Token.DataType(),
                         Token.SubType(), result_size, result);
  } catch (...) {
    // A failing hook gives NULL; evaluation goes on.
    if (result) host->FreeResultBuffer(result);
    return SetNullValue(Token);
  }
  if (!result) return SetNullValue(Token);
  // An empty result counts as NULL, but its buffer still has to go back to the host.
  if (result_size <= 0) {
    host->FreeResultBuffer(result);
    return SetNullValue(Token);
  }
  Token.SetDataSize(result_size);
  std::memcpy(Token.Value(), result, size_t(result_size));
  host->FreeResultBuffer(result);
  Token.SetIsNull(false);
}

}  // namespace corvane
