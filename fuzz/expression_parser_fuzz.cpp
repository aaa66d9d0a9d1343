// Parses arbitrary text as an expression, verifies the tree against a few
// typed columns, copies and frees it. The only acceptable failure is a clean
// 11949 engine error; anything else (a crash, a leak, another exception)
// is a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/expression/exp_token_tree.h"
#include "engine/expression/expression_parser.h"
#include "engine/expression/expression_verifier.h"
#include "engine/storage/engine_error.h"

namespace {

using namespace corvane;

// Columns are typed by the first letter of their name, so that inputs reach
// every type rule: a..o map onto the engine's data types.
bool BindColumn(void*, TExpToken* token) {
  static const struct {
    uint8_t Type, SubType;
    int32_t Size;
  } kTypes[] = {{1, 0, 21}, {2, 0, 4},  {3, 0, 8},  {3, 22, 8}, {4, 0, 2},  {5, 0, 2},
                {6, 0, 4},  {6, 29, 4}, {7, 0, 8},  {7, 21, 8}, {8, 0, 34}, {9, 0, 16},
                {10, 0, 4}, {11, 0, 8}, {12, 0, 2}, {15, 0, 16}, {18, 0, 8}};
  const std::string& name = token->FieldName();
  if (name.empty() || name[0] == 'z') return false;
  const auto& t = kTypes[uint8_t(name[0]) % (sizeof(kTypes) / sizeof(kTypes[0]))];
  token->SetDataType(t.Type);
  token->SetSubType(t.SubType);
  token->SetDataSize(t.Size);
  token->SetDataDecimals(t.Type == 8 ? 2 : 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TParseOptions options = {pmAllowExtPredicates};
  if (flags & 1) options = options.With(pmAllowAggregates);
  if (flags & 2) options = options.With(pmAllowAllFields);
  if (flags & 4) options = options.With(pmAllowParameters);
  if (flags & 8) options = options.With(pmAllowTableQualifier);
  if (flags & 16) options = options.With(pmAllowSubSelects);
  try {
    TExpressionParser parser;
    parser.SetExpression(text.c_str());
    parser.NextToken();
    TExpTokenTreePtr tree = parser.ParseExpression1(options);
    TExpressionVerifier verifier;
    verifier.SetFieldCallback(nullptr, BindColumn);
    verifier.VerifyExpression(tree.get(), flags & 32, flags & 64);
    TExpToken* copy = CopyExpTokenTree(tree.get());
    FreeExpTokenTree(copy);
  } catch (const ECorvaneEngineError& e) {
    if (e.ErrorCode != CORVANE_SQLPARSE) std::abort();
  }
  return 0;
}
