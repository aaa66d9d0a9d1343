#include <gtest/gtest.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "engine/expression/exp_engine_functions.h"
#include "engine/expression/exp_evaluator.h"
#include "engine/expression/exp_token_tree.h"
#include "evaluation_test_support.h"

namespace corvane {
namespace {

using testing::Evaluate;
using testing::TTestRow;

// Results are compared as text, so the number of decimals counts: "1.50" and "1.5" are different
// answers.
struct TCase {
  const char* Text;
  const char* Expected;
};

std::ostream& operator<<(std::ostream& os, const TCase& c) { return os << c.Text; }

// The values are chosen for edge cases: i2 is the smallest 32-bit integer, and n2 has blanks at
// both ends. Times are milliseconds since midnight, so 9:30 is 34200000.
TTestRow FunctionRow() {
  return TTestRow()
      .Int("i", 7)
      .Int("i2", INT32_MIN)
      .Currency("bc", 12500)  // 1.25
      .Date("d", 2024, 6, 2)
      .TimeStamp("ts", 2024, 6, 2, 13 * 3600000 + 45 * 60000 + 10 * 1000 + 5)
      .Int("t", 9 * 3600000 + 30 * 60000)
      .Text("n2", "  ab  ");
}

// name, l, f and s are NULL in FunctionRow.
const TCase kTextCases[] = {
    {"SUBSTRING('abcdef' FROM 0 FOR 2)", "ab"},
    {"SUBSTRING('abcdef' FROM 3)", "cdef"},
    {"SUBSTRING('abcdef', 2, 3)", "bcd"},
    {"SUBSTRING('abc' FROM 5)", "NULL"},
    {"SUBSTRING('abc' FROM 2 FOR -1)", "NULL"},
    {"LEFT('abc' FOR 5)", "abc"},
    {"RIGHT('abc' FOR 5)", "NULL"},
    {"RIGHT('abc' FOR 2)", "bc"},
    {"LEFT('abc' FOR 0)", "NULL"},
    {"TRIM(BOTH 'x' FROM 'xxx')", "NULL"},
    {"TRIM(LEADING 'x' FROM 'xxaxx')", "axx"},
    {"TRIM(TRAILING 'x' FROM 'xxaxx')", "xxa"},
    {"ALLTRIM(n2)", "ab"},
    {"LTRIM(n2) + '|'", "ab  |"},
    {"POS('c' IN 'abcabc')", "3"},
    {"POS('x' IN 'abc')", "0"},
    {"POS('x' IN name)", "0"},
    {"OCCURS('aa' IN 'aaaa')", "2"},
    {"OCCURS('a' IN name)", "0"},
    {"LENGTH(name)", "0"},
    {"LENGTH('abc')", "3"},
    {"REPLACE('a' WITH 'bb' IN 'banana')", "bbbnbbnbb"},
    {"REPLACE('an' WITH '' IN 'banana')", "ba"},
    {"REPLACE('a' WITH 'a' IN 'banana')", "banana"},
    {"UPPER('abc')", "ABC"},
    {"LOWER('AbC')", "abc"},
    {"REPEAT('ab' FOR 3)", "ababab"},
    {"REPEAT('ab' FOR 0)", "NULL"},
    {"CONCAT('ab' WITH 'cd')", "abcd"},
    {"CONCAT('ab' WITH name)", "ab"},
};

// Weekdays count from Monday as 1, so Sunday 2 June 2024 gives 7. Weeks follow ISO 8601, where 1
// January 2021 still belongs to week 53 of 2020. 2 June is day 154 of a leap year: 152 days to the
// end of May, plus 2. 90000000 milliseconds are 25 hours, hence one day and one hour left over. A
// part that the type lacks, such as the hour of a date, is 0, while any part of a NULL is NULL.
const TCase kDateCases[] = {
    {"EXTRACT(DAYOFWEEK FROM '2024-06-02')", "7"},
    {"EXTRACT(WEEK FROM '2021-01-01')", "53"},
    {"EXTRACT(DAYOFYEAR FROM d)", "154"},
    {"EXTRACT(YEAR FROM d)", "2024"},
    {"EXTRACT(HOUR FROM d)", "0"},
    {"EXTRACT(MINUTE FROM t)", "30"},
    {"EXTRACT(YEAR FROM t)", "0"},
    {"EXTRACT(MONTH FROM ts)", "6"},
    {"EXTRACT(SECOND FROM ts)", "10"},
    {"EXTRACT(MSECOND FROM ts)", "5"},
    {"EXTRACT(DAY FROM d2)", "NULL"},
    {"DAYSFROMMSECS(90000000)", "1"},
    {"HOURSFROMMSECS(90000000)", "1"},
    {"YEARSFROMMSECS(31536000000)", "1"},
    {"MSECSFROMMSECS(1234)", "234"},
};

// IFNULL takes the THEN branch when its first operand is NULL. A CASE without a matching WHEN and
// without ELSE gives NULL. Casts to INTEGER cut off the fraction, and a text that is no number
// gives NULL instead of an error.
const TCase kConditionalCases[] = {
    {"IFNULL(NULL THEN 1 ELSE 2)", "1"},
    {"IFNULL(5 THEN 1 ELSE 2)", "2"},
    {"IF(i > 5 THEN 'big' ELSE 'small')", "big"},
    {"COALESCE(l, s, 9)", "9"},
    {"COALESCE(l, s)", "NULL"},
    {"NULLIF(1, 2)", "1"},
    {"NULLIF(1, 1)", "NULL"},
    {"NULLIF(l, s)", "NULL"},
    {"CASE WHEN 1 = 2 THEN 'a' END", "NULL"},
    {"CASE WHEN 1 = 2 THEN 'a' WHEN 2 = 2 THEN 'b' END", "b"},
    {"CASE i WHEN 3 THEN 'x' WHEN 7 THEN 'y' ELSE 'z' END", "y"},
    {"CASE i WHEN 3 THEN 'x' ELSE 'z' END", "z"},
    {"CAST('12' AS INTEGER)", "12"},
    {"CAST(2.7 AS INTEGER)", "2"},
    {"CAST('abc' AS INTEGER)", "NULL"},
    {"CAST(i AS VARCHAR(10))", "7"},
    {"CAST(d AS VARCHAR(20))", "2024-06-02"},
    {"CAST(1.5 AS DECIMAL(10,2))", "1.50"},
};

const TCase kNumericCases[] = {
    {"ROUND(2.5)", "3"},
    {"ROUND(-2.5)", "-3"},
    {"ROUND(i)", "7"},
    {"ROUND(bc TO 1)", "1.30"},
    {"ROUND(f)", "NULL"},
    {"TRUNCATE(2.7)", "2"},
    {"TRUNCATE(-2.7)", "-2"},
    {"CEILING(3e9)", "3000000000"},
    {"CEILING(2.1)", "3"},
    {"FLOOR(-2.1)", "-3"},
    {"FLOOR(-3000000000.5)", "-3000000001"},
    {"CEILING(bc)", "2"},
    {"CEILING(i2)", "-2147483648"},
    {"LOG(0)", "NULL"},
    {"LOG(-1)", "NULL"},
    {"LOG10(1000)", "3"},
    {"ACOS(2)", "NULL"},
    {"SQRT(4)", "2"},
    {"SQRT(f)", "NULL"},
    {"ABS(-5)", "5"},
    {"ABS(i2)", "-2147483648"},
    {"ABS(0 - bc)", "1.25"},
    {"SIGN(-2.5)", "-1"},
    {"SIGN(0)", "0"},
    {"MOD(7, 3)", "1"},
    {"MOD(7, 0)", "NULL"},
    {"POWER(2 TO 10)", "1024"},
    {"ATAN2(1, 1) * 4 = PI()", "True"},
    {"PI()", "3.14159265358979"},
    {"RAND(RANGE 1)", "0"},
    {"RAND() < 1", "True"},
};

class Functions : public ::testing::TestWithParam<TCase> {};

// Evaluate parses and verifies the text anew, so no case depends on the state left by another.
TEST_P(Functions, Compute) { EXPECT_EQ(Evaluate(GetParam().Text, FunctionRow()), GetParam().Expected); }

// The fixture is instantiated once per table, and GoogleTest needs a different prefix each time.
// In the text table, an empty result is NULL: LEFT('abc' FOR 0) and a TRIM that removes
// everything. Matches do not overlap, so 'aa' occurs twice in 'aaaa'. Replaced text is not scanned
// again, otherwise replacing 'a' with 'a' would not end.
INSTANTIATE_TEST_SUITE_P(Text, Functions, ::testing::ValuesIn(kTextCases));
INSTANTIATE_TEST_SUITE_P(Date, Functions, ::testing::ValuesIn(kDateCases));
INSTANTIATE_TEST_SUITE_P(Conditional, Functions, ::testing::ValuesIn(kConditionalCases));
INSTANTIATE_TEST_SUITE_P(Numeric, Functions, ::testing::ValuesIn(kNumericCases));

TEST(NumericFunctions, ArithmeticErrorsOfTheStrictGroupRaise) {
  // The square root of -1 is not real, and 10 to the power 400 is beyond a double, whose largest
  // value is about 1.8e308.
  for (const char* text : {"SQRT(-1)", "POWER(10 TO 400)"}) {
    const auto raised = testing::RaisedBy([&] { Evaluate(text); });
    // The check has to stop the test here, as the next line reads the code through the result.
    ASSERT_TRUE(raised) << text;
    EXPECT_EQ(raised->Code, CORVANE_SQLEXEC);
  }
}

// 1e30 is far above the largest 64-bit integer, about 9.2e18, so there is no value to return.
TEST(NumericFunctions, CeilingBeyondTheLargeIntegerRangeRaises) {
  EXPECT_TRUE(testing::RaisedBy([] { Evaluate("CEILING(1e30)"); }));
}

TEST(TextFunctions, OverlongResultsRaiseInsteadOfAllocating) {
  // 3 characters times 2000000000 are 6000000000, more than 32 bits can count. A wrapped product
  // would look like an acceptable size, so the length has to be checked without overflow.
  const auto raised = testing::RaisedBy([] { Evaluate("REPEAT('abc' FOR i)", TTestRow().Int("i", 2000000000)); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->Code, CORVANE_SQLEXEC);
}

TEST(CurrentValues, ReadTheClock) {
  // The comparison is loose so that the answer does not depend on the day of the run.
  EXPECT_EQ(Evaluate("EXTRACT(YEAR FROM CURRENT_DATE) > 2000"), "True");
  // 38 characters are a GUID in braces: 32 hexadecimal digits, 4 hyphens and 2 braces.
  EXPECT_EQ(Evaluate("LENGTH(CURRENT_GUID)"), "38");
}

// Verification has given the column its type, but evaluation gets no callback to fetch a value.
// This must raise an error that names the column, not count as NULL.
TEST(FieldNodes, WithoutACallbackRaiseTheInternalError) {
  TExpTokenTreePtr tree = testing::Verified("i + 1");
  const auto raised = testing::RaisedBy([&] { EvaluateExpToken(*tree, nullptr, nullptr, 0, nullptr); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->Code, CORVANE_SQLPARSE);
  EXPECT_EQ(raised->Message, "Internal error: Column \"i\" specified illegally");
}

// Names match in any case but must match as a whole, so "SUMX" is not taken for SUM.
TEST(Aggregates, NamesMapToOperators) {
  EXPECT_EQ(AggregateOperatorByName("sum"), eoSUM);
  EXPECT_EQ(AggregateOperatorByName("List"), eoLIST);
  EXPECT_EQ(AggregateOperatorByName("STDDEV"), eoSTDDEV);
  EXPECT_EQ(AggregateOperatorByName("SUMX"), eoNOTDEFINED);
}

// Custom functions --------------------------------------------------------

struct TDefinitionTag {};
const TDefinitionTag kAddTag;
// The address serves as an identity that can be passed around and compared. There is no real
// definition behind it, so it must not be dereferenced.
const TFunctionDefinition* AddDefinition() { return reinterpret_cast<const TFunctionDefinition*>(&kAddTag); }

// Tells the parser and the verifier the signature of addup. It does not go through the host, so it
// leaves the host's lookup counter alone.
bool LookupAdd(void*, const std::string& name, TCustomFunctionInfo& info) {
  if (strcasecmp(name.c_str(), "addup") != 0) return false;
  info.Definition = AddDefinition();
  info.ResultType = dtInteger;
  info.ParamCount = 3;
  // The parameter types occupy every second entry: 0, 2 and 4 for the three parameters.
  info.ParamDefinitions[0] = dtInteger;
  info.ParamDefinitions[2] = dtString;
  info.ParamDefinitions[4] = dtInteger;
  return true;
}

// A copy of what the hook received for one parameter, so that a test can check it after the call
// has returned.
struct TParamSeen {
  std::string Name;
  uint8_t Type;
  uint16_t Offset;
  uint8_t Indicator;
};

// Records the call and returns the sum of the integer parameters that have a value. Throw makes
// the hook fail after it has recorded them.
class TTestFunctions : public TCustomFunctionHost {
 public:
  bool Throw = false;
  std::string CalledName;
  std::vector<TParamSeen> Params;
  int Lookups = 0;

  const TFunctionDefinition* GetFunctionDefinitionByName(const std::string& Name) override {
    // Counted so that a test can tell whether a definition already found is used again.
    ++Lookups;
    return strcasecmp(Name.c_str(), "addup") == 0 ? AddDefinition() : nullptr;
  }
  void CustomFunction(const std::string& FunctionName, uint16_t InParamCount, const TCustomParamDefinitions& Defs,
                      const uint8_t* InRecordBuffer, uint8_t ResultDataType, uint8_t, int32_t& ResultSize,
                      uint8_t*& ResultBuffer) override {
    CalledName = FunctionName;
    Params.clear();
    int32_t sum = 0;
    for (uint16_t i = 0; i < InParamCount; ++i) {
      const TFieldDefinition* d = Defs[i];
      // A parameter takes one indicator byte followed by its value. The value thus starts at
      // Offset + 1, and an indicator of 0 means that there is none.
      const uint8_t indicator = InRecordBuffer[d->Offset];
      Params.push_back({d->FieldName, d->DataType, d->Offset, indicator});
      // Parameters without a value and those of other types add nothing, so 3, a blank text and 5
      // give 8.
      if (indicator && d->DataType == dtInteger) sum += ReadInt32(InRecordBuffer + d->Offset + 1);
    }
    // The array of definitions is closed by a null entry after the last parameter.
    EXPECT_EQ(Defs[InParamCount], nullptr);
    // Thrown before the result is allocated, so a failing call leaves no buffer behind.
    if (Throw) throw std::runtime_error("hook failed");
    EXPECT_EQ(ResultDataType, dtInteger);
    ResultSize = 4;
    ResultBuffer = static_cast<uint8_t*>(std::malloc(4));
    WriteInt32(ResultBuffer, sum);
  }
  // Must match the malloc in CustomFunction.
  void FreeResultBuffer(uint8_t* ResultBuffer) override { std::free(ResultBuffer); }
};

class CustomFunctions : public ::testing::Test {
 protected:
  // Parser and verifier each get the lookup, since both are separate objects that have to know the
  // function. They are local, and the tree is used after they are gone.
  TExpTokenTreePtr Tree(const std::string& text) {
    TExpressionParser parser;
    parser.SetCustomFunctionLookup(nullptr, LookupAdd);
    TExpTokenTreePtr tree = testing::Parse(text, testing::kAllOptions, &parser);
    TExpressionVerifier v;
    v.SetFieldCallback(nullptr, testing::BindTestColumn);
    v.SetCustomFunctionLookup(nullptr, LookupAdd);
    v.VerifyExpression(tree.get(), false, true);
    return tree;
  }
  // Can be called repeatedly on one tree. Host keeps the parameters of the latest call but counts
  // lookups over the whole test.
  std::string Run(TExpToken& tree, const TTestRow& row) {
    TEvaluateContext c = testing::RowContext(row);
    c.CustomFunctions = &Host;
    EvaluateExpToken(tree, c);
    return testing::ResultText(tree);
  }
  TTestFunctions Host;
};

TEST_F(CustomFunctions, ReceiveParameterNamesOffsetsAndIndicators) {
  TExpTokenTreePtr tree = Tree("addup(i, n2, 5)");
  EXPECT_EQ(Run(*tree, TTestRow().Int("i", 3).Text("n2", "   ")), "8");
  // The host sees the name in upper case, although the text has it in lower case.
  EXPECT_EQ(Host.CalledName, "ADDUP");
  ASSERT_EQ(Host.Params.size(), 3u);
  // The column has no correlation name here, which leaves the leading underscore.
  EXPECT_EQ(Host.Params[0].Name, "_i_1");  // a column: correlation name, column, position
  EXPECT_EQ(Host.Params[1].Name, "_n2_2");
  EXPECT_EQ(Host.Params[2].Name, "Param_3");
  EXPECT_EQ(Host.Params[0].Offset, 0);
  EXPECT_EQ(Host.Params[1].Offset, 5);        // 1 indicator + 4 bytes
  EXPECT_EQ(Host.Params[2].Offset, 5 + 22);   // 1 indicator + 21 bytes
  EXPECT_EQ(Host.Params[0].Indicator, 1);
  EXPECT_EQ(Host.Params[1].Indicator, 0);     // only blanks: no value
  EXPECT_EQ(Host.Params[2].Indicator, 1);
}

TEST_F(CustomFunctions, NullArgumentsHaveNoIndicatorAndTheDefinitionIsLookedUpOnce) {
  TExpTokenTreePtr tree = Tree("addup(i, n2, 5)");
  // Clearing the definition forces the evaluator to ask the host. After two evaluations the
  // counter is still 1, so the definition found first is kept for the second.
  tree->SetFunctionDefinition(nullptr);  // as after unpacking
  // The NULL column i adds nothing, which leaves the 5.
  EXPECT_EQ(Run(*tree, TTestRow().Text("n2", "x")), "5");
  EXPECT_EQ(Host.Params[0].Indicator, 0);
  EXPECT_EQ(Host.Params[1].Indicator, 1);
  Run(*tree, TTestRow());
  EXPECT_EQ(Host.Lookups, 1);
}

// The exception must not leave the evaluation. The function result becomes NULL instead, and
// adding 1 to it is NULL again.
TEST_F(CustomFunctions, AThrowingHookGivesNull) {
  TExpTokenTreePtr tree = Tree("addup(i, n2, 5) + 1");
  Host.Throw = true;
  EXPECT_EQ(Run(*tree, TTestRow().Int("i", 1)), "NULL");
}

// RowContext sets no function host. That gives NULL without an error, in contrast to a sub-select
// without source services.
TEST_F(CustomFunctions, WithoutTheEngineHookTheResultIsNull) {
  TExpTokenTreePtr tree = Tree("addup(1, 'a', 2)");
  EvaluateExpToken(*tree, testing::RowContext(TTestRow()));
  EXPECT_TRUE(tree->IsNull());
}

// Sub-selects -------------------------------------------------------------

class TTestSources : public TExpSourceServices {
 public:
  // The rows that the pretended sub-query returns.
  std::vector<int32_t> SubQueryValues;
  void* SeenQuery = nullptr;
  bool SubSelectHasRecords(TExpToken& InToken, void* SubQuery) override {
    SeenQuery = SubQuery;
    // The value searched for is the node's first argument. It is evaluated here, before its buffer
    // is read.
    TExpToken& value = *InToken.GetArgumentExpToken(0);
    EvaluateExpToken(value, nullptr, nullptr, 0, nullptr);
    for (int32_t v : SubQueryValues)
      if (v == ReadInt32(value.Value())) return true;
    return false;
  }
  std::string SourceTableName(void*) override { return "T"; }
  bool TextSearch(void*, uint16_t, const std::string&, const std::string& Value, const std::string& Words,
                  bool& Bound) override {
    // Reports that the source handled the search, so that the returned answer counts.
    Bound = true;
    return Value.find(Words) != std::string::npos;
  }
  int32_t TextOccurs(void*, uint16_t, const std::string&, const std::string&, const std::string&, bool& Bound) override {
    Bound = true;
    return 2;
  }
  int32_t LastAutoIncValue(void*) override { return 41; }
};

// Builds the node by hand, without parser or verifier, so type and size must be set here; a
// boolean takes 2 bytes. Argument 0 is the value to look for, and argument 1 is a field node whose
// source object stands for the query.
TExpTokenTreePtr SubSelectIn(TExpOperator op, int32_t value, void* query) {
  TExpTokenTreePtr node(new TExpToken);
  node->SetTokenType(etEXTBINARY);
  node->SetTokenOperator(op);
  node->SetDataType(dtBoolean);
  node->SetDataSize(2);
  auto* constant = new TExpToken;
  constant->SetTokenType(etCONST);
  constant->SetDataType(dtInteger);
  constant->SetInt32Value(value);
  auto* reference = new TExpToken;
  reference->SetTokenType(etFIELD);
  reference->SetSourceObject(query);
  node->SetArgumentExpToken(0, constant);
  node->SetArgumentExpToken(1, reference);
  return node;
}

TEST(SubSelects, AskTheQueryThroughTheSourceServices) {
  TTestSources sources;
  sources.SubQueryValues = {2, 4};
  // Just an address to recognise: it must arrive at the services unchanged, and nothing reads the
  // integer.
  int query = 0;
  TEvaluateContext c;
  c.Sources = &sources;
  // The sub-query yields 2 and 4, so 4 is found and 3 is not. The negated operator turns both
  // answers round while the services still answer the plain question.
  for (const auto& [op, value, expected] : {std::tuple{eoSUBIN, 4, true}, std::tuple{eoSUBIN, 3, false},
                                            std::tuple{eoNOTSUBIN, 3, true}, std::tuple{eoNOTSUBIN, 2, false}}) {
    TExpTokenTreePtr node = SubSelectIn(op, value, &query);
    EvaluateExpToken(*node, c);
    EXPECT_EQ(BooleanWord(*node), expected) << value;
    EXPECT_EQ(sources.SeenQuery, &query);
  }
}

// Without source services there is nobody to run the query, so an error is raised instead of a
// guess at true or false.
TEST(SubSelects, WithoutAQueryEngineRaise) {
  int query = 0;
  TExpTokenTreePtr node = SubSelectIn(eoSUBIN, 1, &query);
  const auto raised = testing::RaisedBy([&] { EvaluateExpToken(*node, TEvaluateContext()); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(raised->Code, CORVANE_SQLEXEC);
}

TEST(SourceFunctions, UnboundAreFalseOrZeroAndBoundAskTheSource) {
  // No source services are passed, so the answer is False although 'xaby' contains 'ab'.
  EXPECT_EQ(Evaluate("TEXTSEARCH('ab' IN name)", TTestRow().Text("name", "xaby")), "False");
  EXPECT_EQ(Evaluate("TEXTOCCURS('ab' IN name)", TTestRow().Text("name", "xaby")), "0");
  TTestSources sources;
  TExpTokenTreePtr tree = testing::Verified("TEXTSEARCH('ab' IN name)");
  int table = 0;
  // Binds the column to a source by hand, here just an address. With this and the services in the
  // context, the search reaches TextSearch.
  tree->GetArgumentExpToken(1)->SetDataSource(&table);
  // Needs a name because the context keeps its address beyond this statement.
  const TTestRow row = TTestRow().Text("name", "xaby");
  TEvaluateContext c = testing::RowContext(row);
  c.Sources = &sources;
  // The field callback binds nothing; the verifier's binding stays.
  EvaluateExpToken(*tree, c);
  EXPECT_TRUE(BooleanWord(*tree));
  EXPECT_EQ(Evaluate("LASTAUTOINC('t')"), "0");
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

// Registers one function from one integer to an integer. The braces zero the definition first, so
// the entries not set here are 0.
void RegisterTwice(void*, uint16_t& count, TFunctionDefinition** definitions) {
  auto* d = new TFunctionDefinition{};
  std::strcpy(d->FunctionName, "Twice");
  d->ResultType = dtInteger;
  d->ParamCount = 1;
  d->ParamDefinitions[0] = dtInteger;
  definitions[0] = d;
  count = 1;
}

// Receives the definitions as an untyped pointer to an array of field definition pointers, and the
// parameters in the same layout that TTestFunctions reads: an indicator byte, then the value.
void Twice(void*, const std::string& name, uint16_t count, const void* definitions, const void* buffer, uint8_t,
           uint8_t, int32_t& size, void*& result) {
  // The function was registered as "Twice" and called as "twice", but arrives in upper case.
  EXPECT_EQ(name, "TWICE");
  ASSERT_EQ(count, 1);
  const auto* slots = static_cast<const TFieldDefinition* const*>(definitions);
  const auto* params = static_cast<const uint8_t*>(buffer);
  // The argument is a constant and not a column, so its name is made from its position.
  EXPECT_EQ(slots[0]->FieldName, "Param_1");
  size = 4;
  result = std::malloc(4);
  WriteInt32(static_cast<uint8_t*>(result), 2 * ReadInt32(params + slots[0]->Offset + 1));
}

// In contrast to LookupAdd, the signature comes from the definition that the hooks have loaded. A
// name they do not know is refused, and info is then left untouched.
bool LookupTwice(void* hooks, const std::string& name, TCustomFunctionInfo& info) {
  const TFunctionDefinition* d = static_cast<TEngineHooks*>(hooks)->GetFunctionDefinitionByName(name);
  if (!d) return false;
  info.Definition = d;
  info.ResultType = d->ResultType;
  info.ParamCount = d->ParamCount;
  std::memcpy(info.ParamDefinitions, d->ParamDefinitions, sizeof info.ParamDefinitions);
  return true;
}

// The order matters. The callbacks are set before LoadCustomFunctions, which needs RegisterTwice,
// and the functions are loaded before parsing, as LookupTwice asks the hooks for them. Evaluation
// then reaches Twice through the adapter: 2 * 21 = 42.
TEST(EngineCustomFunctions, GoThroughTheEnginesHooks) {
  TEngineHooks hooks;
  hooks.SetGetCustomFunctionsCallback(nullptr, RegisterTwice);
  hooks.SetCustomFunctionCallback(nullptr, Twice);
  hooks.LoadCustomFunctions();
  TExpressionParser parser;
  parser.SetCustomFunctionLookup(&hooks, LookupTwice);
  TExpTokenTreePtr tree = testing::Parse("twice(21)", testing::kAllOptions, &parser);
  TExpressionVerifier v;
  v.SetCustomFunctionLookup(&hooks, LookupTwice);
  v.VerifyExpression(tree.get(), false, true);
  TEngineCustomFunctions functions(&hooks);
  TEvaluateContext c;
  c.CustomFunctions = &functions;
  EvaluateExpToken(*tree, c);
  EXPECT_EQ(testing::ResultText(*tree), "42");
}

}  // namespace
}  // namespace corvane
