/*
 * Drives the expression parser from text to tree and checks the nodes, literals, data types and
 * error positions it produces. Most cases go through the Parse and ParseError helpers; those that
 * need an owner, an error context or a starting position set up a TExpressionParser first. A
 * direct caller sets the text, reads the first token with NextToken and then calls
 * ParseExpression1, which stops at the first token it cannot use. Owner objects derived from
 * TExpressionParserHost receive parameters and parse sub-selects. The last cases cover the
 * tokenizer itself and the limit on depth.
 */
#include "engine/expression/expression_parser.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "expression_test_support.h"

namespace corvane {
namespace {

using testing::kAllOptions;
using testing::Parse;
using testing::ParseError;

// DataSize for strings counts the terminating zero, so the four characters of It's give 5.
// StringValue is null for the other types, which skips the string check.
struct TConstantCase {
  const char* Text;
  uint8_t DataType;
  int32_t DataSize;
  bool IsNull;
  const char* StringValue;  // for strings
};

// GoogleTest finds this by argument lookup and prints the expression text for a failing case
// instead of the raw bytes of the struct.
void PrintTo(const TConstantCase& c, std::ostream* os) { *os << c.Text; }

class ParserConstants : public ::testing::TestWithParam<TConstantCase> {};

TEST_P(ParserConstants, ReadAsTheirTypes) {
  const TConstantCase& c = GetParam();
  TExpTokenTreePtr t = Parse(c.Text);
  EXPECT_EQ(t->TokenType(), etCONST);
  EXPECT_EQ(t->DataType(), c.DataType);
  EXPECT_EQ(t->DataSize(), c.DataSize);
  EXPECT_EQ(t->IsNull(), c.IsNull);
  // The literal keeps the spelling of the source, such as the doubled quote in 'It''s', while the
  // value holds the decoded form.
  EXPECT_EQ(t->TokenLiteral(), c.Text);
  if (c.StringValue) {
    EXPECT_EQ(t->StringValue(), c.StringValue);
  }
}

// Integer literals take the smallest type that holds them: 2147483647 is the largest 32-bit value,
// one more needs 64 bits, and twenty nines exceed 64 bits and become a float. An empty string
// reads as a null string that still has size 1, and leading zeros in #0065 make no difference.
INSTANTIATE_TEST_SUITE_P(
    Literals, ParserConstants,
    ::testing::Values(TConstantCase{"'It''s'", dtString, 5, false, "It's"},
                      TConstantCase{"''", dtString, 1, true, ""},
                      TConstantCase{"#65", dtString, 2, false, "A"},
                      TConstantCase{"#0065", dtString, 2, false, "A"},
                      TConstantCase{"2147483647", dtInteger, 4, false, nullptr},
                      TConstantCase{"2147483648", dtLargeInt, 8, false, nullptr},
                      TConstantCase{"99999999999999999999", dtFloat, 8, false, nullptr},
                      TConstantCase{"1.5e3", dtFloat, 8, false, nullptr},
                      TConstantCase{".25", dtFloat, 8, false, nullptr},
                      TConstantCase{"TRUE", dtBoolean, 2, false, nullptr},
                      TConstantCase{"null", kUnknownDataType, 0, true, nullptr}));

TEST(Parser, NumbersHoldTheirValues) {
  double f = 0;
  std::memcpy(&f, Parse("1.5e3")->Value(), 8);
  EXPECT_EQ(f, 1500.0);
  int64_t l = 0;
  std::memcpy(&l, Parse("2147483648")->Value(), 8);
  EXPECT_EQ(l, 2147483648LL);
  // Without blanks the minus must still be read as an operator between two numbers, not as the
  // sign of a literal -2.
  TExpTokenTreePtr sub = Parse("3-2");
  EXPECT_EQ(sub->TokenType(), etBINARY);
  EXPECT_EQ(sub->TokenOperator(), eoSUB);
  EXPECT_EQ(sub->LeftExpToken()->TokenLiteral(), "3");
  EXPECT_EQ(sub->RightExpToken()->TokenLiteral(), "2");
}

// Options travel with each case because some texts are wrong only under a restricted set. Line and
// Column count from 1.
struct TErrorCase {
  const char* Text;
  TParseOptions Options;
  const char* Message;
  uint32_t Line;
  uint32_t Column;
};

void PrintTo(const TErrorCase& c, std::ostream* os) { *os << c.Text; }

class ParserErrors : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(ParserErrors, RaiseSqlParseWithPosition) {
  const TErrorCase& c = GetParam();
  const auto e = ParseError(c.Text, c.Options);
  // Stops the case when nothing was raised, since the checks below read through the result.
  ASSERT_TRUE(e) << c.Text;
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
  EXPECT_EQ(e->Message, c.Message) << c.Text;
  EXPECT_EQ(e->Line, c.Line) << c.Text;
  EXPECT_EQ(e->Column, c.Column) << c.Text;
}

// Leaves out pmAllowExtPredicates, so x NOT LIKE 'a%' is refused at the word NOT, column 3,
// although the same predicate parses elsewhere with the extensions allowed.
const TParseOptions kNoExt = {pmAllowAggregates, pmAllowTableQualifier};

INSTANTIATE_TEST_SUITE_P(
    Texts, ParserErrors,
    ::testing::Values(
        TErrorCase{"#256", kAllOptions,
                   "Expected character constant but instead found #256 in SQL statement", 1, 1},
        TErrorCase{"a + #", kAllOptions,
                   "Expected character constant but instead found # in SQL statement", 1, 5},
        TErrorCase{"1e", kAllOptions, "Expected numeric expression but instead found 1e in SQL statement",
                   1, 1},
        TErrorCase{"x NOT LIKE 'a%'", kNoExt, "Invalid expression NOT found  in SQL statement", 1, 3},
        TErrorCase{"SUM(a)", {pmAllowExtPredicates}, "Invalid expression SUM found  in SQL statement", 1, 1},
        TErrorCase{"LEFT + 1", kAllOptions, "Expected ( but instead found + in SQL statement", 1, 6},
        TErrorCase{"a /* open", kAllOptions, "Missing / in SQL statement", 1, 10},
        TErrorCase{"'abc", kAllOptions, "Missing ' in SQL statement", 1, 5},
        TErrorCase{"[abc\n]", kAllOptions, "Missing ] in SQL statement", 1, 5},
        TErrorCase{"a = 1 AND\n-- note\n  b = ", kAllOptions, "Missing expression in SQL statement", 3,
                   7},
        TErrorCase{"a = 1 AND\r\n\r\n  (b = 2", kAllOptions, "Missing ) in SQL statement", 3, 9},
        TErrorCase{"a = 1 AND\n\n  b = )", kAllOptions,
                   "Expected expression but instead found ) in SQL statement", 3, 7},
        TErrorCase{"a | b", kAllOptions, "Expected | but instead found b in SQL statement", 1, 5},
        TErrorCase{"a IS 5", kAllOptions, "Expected NULL or NOT but instead found 5 in SQL statement", 1,
                   6},
        TErrorCase{"a IS NOT 5", kAllOptions, "Expected NULL but instead found 5 in SQL statement", 1, 10},
        TErrorCase{"a NOT b", kAllOptions, "Expected expression but instead found b in SQL statement", 1,
                   7},
        TErrorCase{"a BETWEEN 1 OR 2", kAllOptions, "Expected AND but instead found OR in SQL statement", 1,
                   13},
        TErrorCase{"t.a", {pmAllowExtPredicates}, "Invalid expression . found  in SQL statement", 1, 2},
        TErrorCase{"t.*", {pmAllowTableQualifier}, "Invalid expression * found  in SQL statement", 1, 3},
        TErrorCase{"t.'x'", kAllOptions, "Expected identifier but instead found 'x' in SQL statement", 1, 3},
        TErrorCase{"* + 1", kAllOptions, "Invalid expression + found  in SQL statement", 1, 3},
        TErrorCase{"a = *", kAllOptions, "Invalid expression * found  in SQL statement", 1, 5},
        TErrorCase{"?", kNoExt, "Invalid expression ? found  in SQL statement", 1, 1},
        TErrorCase{"LEFT(a, 1", kAllOptions, "Missing ) in SQL statement", 1, 10},
        TErrorCase{"LEFT(a WITH 1)", kAllOptions, "Expected FOR or , but instead found WITH in SQL statement",
                   1, 8},
        TErrorCase{"TRIM(a FROM b)", kAllOptions,
                   "Expected LEADING, TRAILING, or BOTH but instead found a in SQL statement", 1, 6},
        TErrorCase{"CAST(a AS TEXT)", kAllOptions,
                   "Expected SQL data type but instead found TEXT in SQL statement", 1, 11},
        TErrorCase{"CASE x THEN 1 END", kAllOptions, "Expected WHEN but instead found THEN in SQL statement",
                   1, 8},
        TErrorCase{"CASE WHEN a THEN 1", kAllOptions, "Missing END in SQL statement", 1, 19},
        TErrorCase{"NULLIF(a b)", kAllOptions, "Expected , but instead found b in SQL statement", 1, 10},
        // Errors deep inside a partly built tree (LeakSanitizer checks that it is freed).
        TErrorCase{"a = 1 AND IF(b IN (1, 2) THEN CASE x + 1 WHEN 1 THEN 'a' WHEN 2 THEN SUM(c) END",
                   kAllOptions, "Missing ELSE or , in SQL statement", 1, 80},
        TErrorCase{"CAST(a AS DECIMAL(10 5))", kAllOptions, "Expected , but instead found 5 in SQL statement",
                   1, 22}));

TEST(Parser, ColumnOffsetAppliesToTheFirstLineOnly) {
  TExpressionParser p;
  p.SetExpression("a +\n  )", 5, 20);
  p.NextToken();
  EXPECT_EQ(p.CurLine(), 5);
  EXPECT_EQ(p.CurColumn(), 20);
  const auto e = testing::RaisedBy([&] { p.ParseExpression1(kAllOptions); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Line, 6u);
  EXPECT_EQ(e->Column, 3u);
}

TEST(Parser, ErrorCodeAndContextComeFromTheOwner) {
  TExpressionParser p;
  // These three settings replace the defaults seen in the other error cases: the code
  // CORVANE_SQLPARSE and the closing words SQL statement. They must be set before parsing, as the
  // error is built at the point of failure.
  p.SetErrorCode(CORVANE_INVALIDFILTER);
  p.SetErrorContext("filter expression");
  p.SetErrorTableName("Customers");
  const auto e = testing::RaisedBy([&] { Parse("a = ", kAllOptions, &p); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Code, CORVANE_INVALIDFILTER);
  EXPECT_EQ(e->Message, "Missing expression in filter expression");
  // The table name is read from LastError() rather than from the caught error.
  EXPECT_EQ(LastError().TableName, "Customers");
}

TEST(Parser, NotLikeWithEscapeHasThreeArguments) {
  TExpTokenTreePtr t = Parse("x NOT LIKE 'a%' ESCAPE '!'");
  EXPECT_EQ(t->TokenType(), etEXTBINARY);
  // The NOT is folded into the operator, so no separate unary node is built above the predicate.
  EXPECT_EQ(t->TokenOperator(), eoNOTLIKE);
  EXPECT_EQ(t->TokenLiteral(), "NOT LIKE");
  ASSERT_EQ(t->ArgumentCount(), 3);
  EXPECT_EQ(t->GetArgumentExpToken(0)->FieldName(), "x");
  EXPECT_EQ(t->GetArgumentExpToken(1)->StringValue(), "a%");
  // The ESCAPE character is an ordinary third argument after the tested value and the pattern.
  EXPECT_EQ(t->GetArgumentExpToken(2)->StringValue(), "!");
  EXPECT_EQ(t->DataType(), dtBoolean);
}

TEST(Parser, PredicatesBuildTheirNodes) {
  // Arguments counts the tested value too, so a IN (1, 2, 3) has 4. Binary and unary nodes keep
  // their operands in the left and right links and show 0. The literal is the operator as written,
  // blanks included, as in NOT  IN; for a unary minus it covers the operand as well. Several
  // spellings share one operator: < > and >< both give eoNE.
  struct TCase {
    const char* Text;
    TExpTokenType Type;
    TExpOperator Operator;
    const char* Literal;
    int32_t Arguments;
  } cases[] = {
      {"a BETWEEN 1 AND 5", etEXTBINARY, eoBETWEEN, "BETWEEN", 3},
      {"a not between 1 and 5", etEXTBINARY, eoNOTBETWEEN, "not between", 3},
      {"a IN (1, 2, 3)", etEXTBINARY, eoIN, "IN", 4},
      {"a NOT  IN (1)", etEXTBINARY, eoNOTIN, "NOT  IN", 2},
      {"a IS NULL", etBINARY, eoEQ, "IS NULL", 0},
      {"a IS NOT NULL", etBINARY, eoNE, "IS NOT NULL", 0},
      {"a < > b", etBINARY, eoNE, "< >", 0},
      {"a >< b", etBINARY, eoNE, "><", 0},
      {"a <= b", etBINARY, eoLE, "<=", 0},
      {"a >= b", etBINARY, eoGE, ">=", 0},
      {"a > b", etBINARY, eoGT, ">", 0},
      {"a || b", etBINARY, eoADD, "||", 0},
      {"a | | b", etBINARY, eoADD, "| |", 0},
      {"a MOD b", etBINARY, eoMOD, "MOD", 0},
      {"NOT a", etUNARY, eoNOT, "NOT", 0},
      {"-a", etUNARY, eoMINUS, "-a", 0},
  };
  for (const TCase& c : cases) {
    TExpTokenTreePtr t = Parse(c.Text);
    EXPECT_EQ(t->TokenType(), c.Type) << c.Text;
    EXPECT_EQ(t->TokenOperator(), c.Operator) << c.Text;
    EXPECT_EQ(t->TokenLiteral(), c.Literal) << c.Text;
    EXPECT_EQ(t->ArgumentCount(), c.Arguments) << c.Text;
  }
  TExpTokenTreePtr is_null = Parse("a IS NULL");
  // IS NULL becomes an equality with a null constant made by the parser. Its empty literal tells
  // it apart from a NULL written in the text.
  EXPECT_TRUE(is_null->RightExpToken()->IsNull());
  EXPECT_EQ(is_null->RightExpToken()->TokenLiteral(), "");
}

TEST(Parser, PrecedenceAndTheCallerKeepsASecondComparison) {
  // Expected grouping is a OR (b AND (NOT (c = (1 + (2 * 3))))). NOT takes the whole comparison as
  // its operand, and the single operand of a unary node is its left child. The ASSERT checks guard
  // the pointers followed in the next steps.
  TExpTokenTreePtr t = Parse("a OR b AND NOT c = 1 + 2 * 3");
  ASSERT_EQ(t->TokenOperator(), eoOR);
  const TExpToken* and_node = t->RightExpToken();
  ASSERT_EQ(and_node->TokenOperator(), eoAND);
  const TExpToken* not_node = and_node->RightExpToken();
  ASSERT_EQ(not_node->TokenOperator(), eoNOT);
  const TExpToken* eq = not_node->LeftExpToken();
  ASSERT_EQ(eq->TokenOperator(), eoEQ);
  ASSERT_EQ(eq->RightExpToken()->TokenOperator(), eoADD);
  EXPECT_EQ(eq->RightExpToken()->RightExpToken()->TokenOperator(), eoMUL);

  TExpressionParser p;
  // Comparisons do not chain: the parser returns a = b and leaves the second equals sign, at
  // column 7, as the current token. A caller that expects the whole text to be used must check
  // what remains.
  p.SetExpression("a = b = c");
  p.NextToken();
  TExpTokenTreePtr first = p.ParseExpression1(kAllOptions);
  EXPECT_EQ(first->TokenOperator(), eoEQ);
  EXPECT_EQ(first->RightExpToken()->FieldName(), "b");
  EXPECT_TRUE(p.CheckToken('='));
  EXPECT_EQ(p.CurColumn(), 7);
}

TEST(Parser, QuotedNamesAreColumnsAndBareFunctionNamesAreNot) {
  // Quoting turns a function name into a plain column name. Blanks just inside the brackets are
  // dropped, those within the name stay, and a doubled quote inside quotes stands for one.
  for (const char* text : {"[LEFT]", "\"LEFT\"", "[ first name ]", "\"a\"\"b\""}) {
    TExpTokenTreePtr t = Parse(text);
    EXPECT_EQ(t->TokenType(), etFIELD) << text;
  }
  EXPECT_EQ(Parse("[LEFT]")->FieldName(), "LEFT");
  EXPECT_EQ(Parse("[ first name ]")->FieldName(), "first name");
  EXPECT_EQ(Parse("\"a\"\"b\"")->FieldName(), "a\"b");
  TExpTokenTreePtr f = Parse("left(name FOR 2)");
  EXPECT_EQ(f->TokenType(), etFUNC);
  EXPECT_EQ(f->TokenOperator(), eoLEFT);
  // Function names match without regard to case, and the literal keeps the case that was typed.
  EXPECT_EQ(f->TokenLiteral(), "left");
  EXPECT_EQ(f->ArgumentCount(), 2);
}

TEST(Parser, TableQualifiers) {
  TExpTokenTreePtr t = Parse("[c:\\data\\Cust.DAT].\"Name\"");
  // A file path used as qualifier is reduced to its base name: the folder c:\data and the
  // extension .DAT are dropped from the alias, while the literal keeps them.
  EXPECT_EQ(t->SourceAlias(), "Cust");
  EXPECT_EQ(t->FieldName(), "Name");
  EXPECT_EQ(t->TokenLiteral(), "[c:\\data\\Cust.DAT].\"Name\"");
  TExpTokenTreePtr all = Parse("c.*");
  EXPECT_EQ(all->SourceAlias(), "c");
  EXPECT_EQ(all->FieldName(), "*");
  // A qualified star must stand alone, so it cannot be an operand of a comparison.
  EXPECT_TRUE(testing::ParseError("c.* = 1"));
}

TEST(Parser, CaseWithSelectorComparesACopyOfIt) {
  TExpTokenTreePtr t = Parse("CASE x WHEN 1 THEN 'a' END");
  ASSERT_EQ(t->TokenOperator(), eoCASE);
  // CASE has two arguments, a list of conditions and a list of results, matched by index. The
  // results hold one entry more than the conditions, the last being the ELSE value.
  ASSERT_EQ(t->ArgumentCount(), 2);
  const TExpToken* options = t->GetArgumentExpToken(0);
  const TExpToken* results = t->GetArgumentExpToken(1);
  EXPECT_EQ(options->TokenOperator(), eoCASEOPTION);
  EXPECT_EQ(results->TokenOperator(), eoCASERESULT);
  ASSERT_EQ(options->ArgumentCount(), 1);
  const TExpToken* condition = options->GetArgumentExpToken(0);
  // With a selector, each WHEN value is turned into a full comparison, here x = 1, so both forms
  // of CASE end up as a list of conditions.
  EXPECT_EQ(condition->TokenType(), etBINARY);
  EXPECT_EQ(condition->TokenOperator(), eoEQ);
  EXPECT_EQ(condition->TokenLiteral(), "=");
  EXPECT_EQ(condition->LeftExpToken()->FieldName(), "x");
  EXPECT_EQ(condition->RightExpToken()->TokenLiteral(), "1");
  ASSERT_EQ(results->ArgumentCount(), 2);
  EXPECT_EQ(results->GetArgumentExpToken(0)->StringValue(), "a");
  // Without ELSE the parser adds a null constant, giving 2 results for 1 condition.
  EXPECT_TRUE(results->GetArgumentExpToken(1)->IsNull());
  EXPECT_EQ(results->GetArgumentExpToken(1)->TokenLiteral(), "NULL");

  // In the searched form the conditions are taken as written. Two WHEN parts and an ELSE give 2
  // conditions and 3 results.
  TExpTokenTreePtr searched = Parse("CASE WHEN a > 1 THEN 1 WHEN b THEN 2 ELSE 3 END");
  EXPECT_EQ(searched->GetArgumentExpToken(0)->ArgumentCount(), 2);
  EXPECT_EQ(searched->GetArgumentExpToken(0)->GetArgumentExpToken(0)->TokenOperator(), eoGT);
  EXPECT_EQ(searched->GetArgumentExpToken(1)->ArgumentCount(), 3);
}

TEST(Parser, FunctionForms) {
  // Keyword and comma forms lead to the same kind of node. RTRIM(a) has 2 arguments because the
  // blank to trim is supplied by the parser. EXTRACT has 1, since the part to extract is expressed
  // by the operator. PI and RAND() have none, and the star in COUNT(*) counts as one.
  struct TCase {
    const char* Text;
    TExpOperator Operator;
    int32_t Arguments;
  } cases[] = {
      {"SUBSTRING(a FROM 2 FOR 3)", eoSUBSTRING, 3},
      {"SUBSTRING(a, 2)", eoSUBSTRING, 2},
      {"REPLACE('a' WITH 'b' IN c)", eoREPLACE, 3},
      {"POSITION('a', c)", eoPOS, 2},
      {"TRIM(TRAILING ' ' FROM a)", eoTRIMTRAILING, 2},
      {"RTRIM(a)", eoTRIMTRAILING, 2},
      {"EXTRACT(DAYOFWEEK FROM d)", eoEXTRACTDAYOFWEEK, 1},
      {"ROUND(a TO 2)", eoROUND, 2},
      {"TRUNC(a)", eoTRUNCATE, 1},
      {"MOD(a, 3)", eoMOD, 2},
      {"POWER(a TO 2)", eoPOWER, 2},
      {"PI", eoPI, 0},
      {"PI()", eoPI, 0},
      {"RAND(RANGE 10)", eoRAND, 1},
      {"RAND()", eoRAND, 0},
      {"IF(a > 1, 'x', 'y')", eoIF, 3},
      {"IFNULL(a THEN 1 ELSE 2)", eoIFNULL, 3},
      {"NULLIF(a, 1)", eoNULLIF, 2},
      {"COALESCE(a, b, c)", eoCOALESCE, 3},
      {"TEXTSEARCH('x' IN memo)", eoTEXTSEARCH, 2},
      {"COUNT(*)", eoCOUNT, 1},
      {"LIST(a, ';')", eoLIST, 2},
      {"CURRENT_DATE", eoCURDATE, 0},
      {"IDENT_CURRENT('t')", eoIDENTCURRENT, 1},
      {"CAST(a AS VARCHAR(20))", eoCAST, 2},
  };
  for (const TCase& c : cases) {
    TExpTokenTreePtr t = Parse(c.Text);
    EXPECT_EQ(t->TokenType(), etFUNC) << c.Text;
    EXPECT_EQ(t->TokenOperator(), c.Operator) << c.Text;
    EXPECT_EQ(t->ArgumentCount(), c.Arguments) << c.Text;
  }
  TExpTokenTreePtr cast = Parse("CAST(a AS INTEGER IDENTITY)");
  EXPECT_EQ(cast->DataType(), dtInteger);
  // IDENTITY does not change the data type; it shows up as the subtype of the cast.
  EXPECT_EQ(cast->SubType(), stAutoInc);
  TExpTokenTreePtr dec = Parse("CAST(a AS DECIMAL(10, 2))");
  EXPECT_EQ(dec->DataType(), dtBCD);
  // The scale becomes an argument of its own at index 2, so a cast to DECIMAL(10, 2) has more
  // arguments than one to VARCHAR(20).
  EXPECT_EQ(dec->GetArgumentExpToken(2)->TokenLiteral(), "2");
  TExpTokenTreePtr guid = Parse("CURRENT_GUID()");
  EXPECT_EQ(guid->DataSize(), 39);
  // The implied blank comes first, ahead of the text to trim, in the same order as TRIM(LEADING '
  // ' FROM a).
  EXPECT_EQ(Parse("LTRIM(a)")->GetArgumentExpToken(0)->StringValue(), " ");
}

TEST(Parser, ParametersAreRegisteredWithTheOwningStatement) {
  // Collects the parameter nodes in the order in which they appear. The sub-select methods are
  // stubs, needed because the interface declares them.
  struct THost : TExpressionParserHost {
    std::vector<TExpToken*> Parameters;
    void AddConstantParameter(TExpToken* t) override { Parameters.push_back(t); }
    void* NewSubSelectQuery(void*) override { return nullptr; }
    std::string ParseSubSelectQuery(TExpressionParser&, void*) override { return {}; }
  } host;
  TExpressionParser p(&host);
  TExpTokenTreePtr t = Parse("a = ? OR b = ?", kAllOptions, &p);
  ASSERT_EQ(host.Parameters.size(), 2u);
  // The owner receives the very node that sits in the tree, not a copy. The stored pointer is
  // therefore valid only as long as the tree lives.
  EXPECT_EQ(host.Parameters[0], t->LeftExpToken()->RightExpToken());
  EXPECT_TRUE(host.Parameters[1]->IsNull());
}

TEST(Parser, SubSelectsAreParsedByTheOwnerInTheirOwnContext) {
  struct THost : TExpressionParserHost {
    int Outer = 0, Inner = 0;
    void* SeenContext = nullptr;
    bool Fail = false;
    void AddConstantParameter(TExpToken*) override {}
    // Receives the context of the enclosing query and returns the one for the sub-select, which
    // the parser makes current while ParseSubSelectQuery runs.
    void* NewSubSelectQuery(void* outer) override {
      EXPECT_EQ(outer, &Outer);
      return &Inner;
    }
    std::string ParseSubSelectQuery(TExpressionParser& p, void*) override {
      SeenContext = p.ObjectContext();
      // Marks the current token, SELECT, as the start of the text that StatementAsString returns.
      // The loop below stops at the closing bracket without consuming it and also at the end of
      // the text, because NextToken keeps returning the end token and the loop would otherwise not
      // finish.
      p.MarkStatement();
      while (!p.CheckToken(')') && p.Token() != TExpressionParser::kEndOfText) p.NextToken();
      // Raises from inside the nested parse, so the case can check that the outer context is put
      // back on that path as well.
      if (Fail) p.ExpectedExpressionError("FROM", false);
      return p.StatementAsString();
    }
  } host;
  // kAllOptions does not turn sub-selects on, so the option is added here.
  const TParseOptions options = kAllOptions.With(pmAllowSubSelects);
  TExpressionParser p(&host);
  p.SetObjectContext(&host.Outer);
  TExpTokenTreePtr t = Parse("a NOT IN (SELECT id FROM t)", options, &p);
  EXPECT_EQ(t->TokenOperator(), eoNOTSUBIN);
  ASSERT_EQ(t->ArgumentCount(), 2);
  // The sub-select is represented by a field node: SourceObject points to the inner query and the
  // literal holds its text, without the enclosing brackets.
  EXPECT_EQ(t->GetArgumentExpToken(1)->TokenType(), etFIELD);
  EXPECT_EQ(t->GetArgumentExpToken(1)->SourceObject(), &host.Inner);
  EXPECT_EQ(t->GetArgumentExpToken(1)->TokenLiteral(), "SELECT id FROM t");
  EXPECT_EQ(host.SeenContext, &host.Inner);
  EXPECT_EQ(p.ObjectContext(), &host.Outer);

  host.Fail = true;
  EXPECT_TRUE(testing::RaisedBy([&] { Parse("a IN (SELECT x)", options, &p); }));
  EXPECT_EQ(p.ObjectContext(), &host.Outer);  // restored on error too
  // Without an owner a sub-select cannot be parsed.
  EXPECT_EQ(ParseError("a IN (SELECT x)", options)->Message,
            "Invalid expression SELECT found  in SQL statement");
}

TEST(Parser, CustomFunctionsTakeTheirDefinedArguments) {
  TExpressionParser p;
  // The first argument is passed on to the callback as its first parameter and is not needed here.
  // Returning false means the name is not a function, which is why other is read as a column
  // below.
  p.SetCustomFunctionLookup(nullptr, [](void*, const std::string& name, TCustomFunctionInfo& info) {
    if (strcasecmp(name.c_str(), "DaysLeft") != 0) return false;
    info.ResultType = dtInteger;
    info.ParamCount = 2;
    return true;
  });
  TExpTokenTreePtr t = Parse("daysleft(a, b + 1)", kAllOptions, &p);
  EXPECT_EQ(t->TokenOperator(), eoCUSTOMFUNC);
  EXPECT_EQ(t->FieldName(), "daysleft");
  // The size follows from the result type set by the callback: a dtInteger takes 4 bytes.
  EXPECT_EQ(t->DataSize(), 4);
  EXPECT_EQ(t->ArgumentCount(), 2);
  // The callback announced two parameters, so a call with one is an error.
  EXPECT_TRUE(testing::RaisedBy([&] { Parse("daysleft(a)", kAllOptions, &p); }));
  EXPECT_EQ(Parse("other", kAllOptions, &p)->TokenType(), etFIELD);
}

TEST(Parser, LexerMarksAndTokenValues) {
  TExpressionParser p;
  // Mixes a bracketed name, a doubled quote, a comment, a two-character line break and a tab, so
  // that token values, positions and marks are checked against each other.
  p.SetExpression("SELECT [a b], 'x''y' --c\r\n FROM\tt");
  EXPECT_EQ(p.NextToken(), TExpressionParser::kIdentifier);
  EXPECT_TRUE(p.CheckTokenSymbol("select"));
  p.NextToken();
  p.MarkExpression();
  EXPECT_EQ(p.Token(), TExpressionParser::kBracketedName);
  // A bracketed name does not match as a symbol even when its text is equal, which is how quoted
  // keywords remain names.
  EXPECT_FALSE(p.CheckTokenSymbol("a b"));
  EXPECT_EQ(p.TokenAsString(), "a b");
  p.NextToken();
  EXPECT_TRUE(p.CheckToken(','));
  p.NextToken();
  EXPECT_TRUE(p.TokenIsString());
  EXPECT_EQ(p.TokenAsString(), "x'y");
  EXPECT_EQ(p.TokenLiteralString(), "'x''y'");
  // The string comparison ignores case and works on the decoded value x'y, not on the literal with
  // its doubled quote.
  EXPECT_TRUE(p.CheckTokenString("X'Y"));
  p.NextToken();
  EXPECT_TRUE(p.CheckTokenSymbol("FROM"));
  // The line break counts once, and the blank before FROM puts it at column 2.
  EXPECT_EQ(p.CurLine(), 2);
  EXPECT_EQ(p.CurColumn(), 2);
  // The marked text runs from the bracketed name to the end of the token before the current one,
  // so the comment and line break ahead of FROM are left out.
  EXPECT_EQ(p.ExpressionAsString(), "[a b], 'x''y'");
  p.NextToken();
  p.NextToken();
  EXPECT_EQ(p.Token(), TExpressionParser::kEndOfText);
  // Reading past the end is harmless and repeats the end token, which loops over tokens rely on.
  EXPECT_EQ(p.NextToken(), TExpressionParser::kEndOfText);
}

}  // namespace
}  // namespace corvane

namespace corvane {
namespace {

TEST(Parser, DepthIsBoundedForNestingAndChains) {
  const int limit = TExpressionParser::kMaxExpressionDepth;
  // Half the limit in brackets must still parse, and the brackets leave no node behind: the result
  // is the plain column.
  std::string nested = std::string(limit / 2, '(') + "a" + std::string(limit / 2, ')');
  EXPECT_EQ(testing::Parse(nested)->FieldName(), "a");
  std::string deep = std::string(limit + 1, '(') + "a" + std::string(limit + 1, ')');
  const auto e = testing::ParseError(deep);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message, "Invalid expression ( found  in SQL statement");

  // A chain is not nested in the text, but every + puts the tree so far under a new node on the
  // left, so the depth grows by one per operator and has to be limited as well.
  std::string chain = "a";
  for (int i = 0; i < limit; ++i) chain += " + a";
  EXPECT_TRUE(testing::ParseError(chain));
  std::string call = "a";
  // Nested calls go through the argument parser rather than through brackets, and they must count
  // towards the same limit.
  for (int i = 0; i < limit; ++i) call = "ABS(" + call + ")";
  EXPECT_TRUE(testing::ParseError(call));
}

}  // namespace
}  // namespace corvane
