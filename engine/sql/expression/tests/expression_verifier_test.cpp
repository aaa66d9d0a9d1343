/*
 * Checks what TExpressionVerifier writes into a parsed expression tree and which error, at which
 * position, it raises for a bad one. Expression text is parsed into a token tree, a callback binds
 * its columns against one fixed in-memory table, and VerifyExpression puts types, sizes, parent
 * links and constants on the nodes, where the assertions read them. Two parameterized tables cover
 * result types and error messages; the separate tests cover the rewriting of booleans, date
 * constants, the NULLIF slot, custom functions, the source table callback and the error settings.
 * Callbacks must be installed on a verifier before it verifies a tree that needs them.
 */
#include "engine/sql/expression/expression_verifier.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>

#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "expression_test_support.h"

namespace corvane {
namespace {

using testing::Parse;
using testing::RaisedBy;

// One catalogue row, copied to a token by BindColumn. For strings, Size is one more than the
// number of characters: n with 21 holds 20, which is why CONCAT(n WITH n) is expected to be 20 +
// 20 + 1 = 41.
struct TColumn {
  const char* Name;
  uint8_t Type;
  uint8_t SubType;
  int32_t Size;
  uint8_t Decimals;
};

// Row order matters, because a column's field number is its place in this table counted from 1.
// active is the fifteenth row and a test below expects number 15, so a new column belongs at the
// end.
const TColumn kColumns[] = {
    {"i", dtInteger, 0, 4, 0},         {"auto", dtInteger, stAutoInc, 4, 0}, {"s", dtSmallInt, 0, 2, 0},
    {"w", dtWord, 0, 2, 0},            {"l", dtLargeInt, 0, 8, 0},             {"f", dtFloat, 0, 8, 0},
    {"money", dtFloat, stMoney, 8, 0}, {"bc", dtBCD, 0, 34, 2},            {"d", dtDate, 0, 4, 0},
    {"t", dtTime, 0, 4, 0},            {"ts", dtTimeStamp, 0, 8, 0},           {"n", dtString, 0, 21, 0},
    {"m", dtBlob, stMemo, 8, 0},     {"b", dtBlob, 0, 8, 0},                 {"active", dtBoolean, 0, 2, 0},
};

// Binds a column by name from kColumns, as a cursor or a query would.
bool BindColumn(void* client, TExpToken* token) {
  // client is the int registered with SetFieldCallback and must not be null here. It is raised
  // before the search, so a lookup that fails is counted as well.
  ++*static_cast<int*>(client);
  for (int n = 0; const TColumn& c : kColumns) {
    ++n;
    if (strcasecmp(c.Name, token->FieldName().c_str()) != 0) continue;
    // n was already raised for this row, so the first row gets 1 and not 0.
    token->SetFieldNumber(uint16_t(n));
    token->SetDataType(c.Type);
    token->SetSubType(c.SubType);
    token->SetDataSize(c.Size);
    token->SetDataDecimals(c.Decimals);
    return true;
  }
  // Returning false is what makes the verifier report "Expected column name", as the unknown_col
  // case expects.
  return false;
}

// Fixture shared by the single tests and, through inheritance, by both parameterized suites.
// GoogleTest builds a new instance for each test, so the lookup counter starts at zero every time.
class Verifier : public ::testing::Test {
 protected:
  // Parses and verifies in one step and hands the tree to the caller. The verifier is a local that
  // is gone on return, so the assertions can rely only on what was written into the nodes. The
  // last argument, true, lets expressions of unknown type such as NULL pass; tests that need false
  // call VerifyExpression themselves.
  TExpTokenTreePtr Verify(const std::string& text, bool transform = false) {
    TExpTokenTreePtr tree = Parse(text);
    TExpressionVerifier v;
    v.SetFieldCallback(&FieldCalls, BindColumn);
    v.VerifyExpression(tree.get(), transform, true);
    return tree;
  }
  // Gives the raised error, or an empty optional if verification succeeded, which the callers turn
  // into a failure with ASSERT_TRUE. The tree is discarded either way.
  std::optional<testing::TRaised> VerifyError(const std::string& text) {
    return RaisedBy([&] { Verify(text); });
  }
  // Number of BindColumn calls. A test that counts twice has to reset it in between.
  int FieldCalls = 0;
};

// An expression and the four attributes its root must carry after verification; the nodes below
// the root are not compared.
struct TTypeCase {
  const char* Text;
  uint8_t Type;
  uint8_t SubType;
  int32_t Size;
  uint8_t Decimals;
};

// GoogleTest finds this by argument-dependent lookup and prints the expression as the parameter's
// value; without it a failure would show the raw bytes of the struct.
void PrintTo(const TTypeCase& c, std::ostream* os) { *os << c.Text; }

class VerifierResultTypes : public Verifier, public ::testing::WithParamInterface<TTypeCase> {};

// Verifies without transformation, so a boolean root such as a BETWEEN is checked as it was
// parsed. The text is added to each expectation because all cases share this body.
TEST_P(VerifierResultTypes, AreWrittenOnTheRoot) {
  const TTypeCase& c = GetParam();
  TExpTokenTreePtr t = Verify(c.Text);
  EXPECT_EQ(t->DataType(), c.Type) << c.Text;
  EXPECT_EQ(t->SubType(), c.SubType) << c.Text;
  EXPECT_EQ(t->DataSize(), c.Size) << c.Text;
  EXPECT_EQ(t->DataDecimals(), c.Decimals) << c.Text;
}

// String sizes are worst cases plus one. REPLACE('ab' WITH 'xyz' IN n): 20 characters hold at most
// 10 matches, each growing to 3, so 30 + 1 = 31. REPLACE('a' WITH n IN 'banana') counts all 6
// characters as matches of up to 20, giving 121, although only three are an 'a'. A column as the
// search text counts as one character, hence 6 * 2 + 1 = 13. LEFT(n FOR 2) keeps the full 21.
// Joining a memo adds the characters to its 8: 8 + 20 = 28.
INSTANTIATE_TEST_SUITE_P(
    Table, VerifierResultTypes,
    ::testing::Values(
        TTypeCase{"i / i", dtFloat, 0, 8, 0}, TTypeCase{"i + l", dtLargeInt, 0, 8, 0},
        TTypeCase{"s * w", dtInteger, 0, 4, 0}, TTypeCase{"d - d", dtInteger, 0, 4, 0},
        TTypeCase{"t - t", dtInteger, 0, 4, 0}, TTypeCase{"ts - d", dtFloat, 0, 8, 0},
        TTypeCase{"d + 1", dtDate, 0, 4, 0}, TTypeCase{"1 + ts", dtTimeStamp, 0, 8, 0},
        TTypeCase{"money * 2", dtFloat, stMoney, 8, 0}, TTypeCase{"bc / 2", dtBCD, 0, 34, 2},
        TTypeCase{"bc + f", dtFloat, 0, 8, 0}, TTypeCase{"i MOD 2", dtInteger, 0, 4, 0},
        TTypeCase{"MOD(l, 2)", dtLargeInt, 0, 8, 0}, TTypeCase{"-s", dtSmallInt, 0, 2, 0},
        TTypeCase{"n + 'ab'", dtString, 0, 23, 0}, TTypeCase{"m + n", dtBlob, stMemo, 28, 0},
        TTypeCase{"n || m", dtBlob, stMemo, 28, 0}, TTypeCase{"CONCAT(n WITH n)", dtString, 0, 41, 0},
        TTypeCase{"SUM(s)", dtInteger, 0, 4, 0}, TTypeCase{"SUM(i)", dtLargeInt, 0, 8, 0},
        TTypeCase{"AVG(f)", dtFloat, 0, 8, 0}, TTypeCase{"SUM(NULL)", dtFloat, 0, 8, 0},
        TTypeCase{"MAX(auto)", dtInteger, 0, 4, 0}, TTypeCase{"COUNT(*)", dtInteger, 0, 4, 0},
        TTypeCase{"LIST(n)", dtBlob, stMemo, 8, 0}, TTypeCase{"UPPER(m)", dtBlob, stMemo, 8, 0},
        TTypeCase{"REPLACE('a' WITH 'b' IN n)", dtString, 0, 21, 0},
        TTypeCase{"REPLACE('a' WITH 'bb' IN n)", dtString, 0, 41, 0},
        TTypeCase{"REPLACE('ab' WITH 'xyz' IN n)", dtString, 0, 31, 0},
        TTypeCase{"REPLACE(n WITH 'ab' IN 'banana')", dtString, 0, 13, 0},
        TTypeCase{"REPLACE('a' WITH n IN 'banana')", dtString, 0, 121, 0},
        TTypeCase{"REPLACE('a' WITH 'bb' IN 'banana')", dtString, 0, 13, 0},
        TTypeCase{"REPEAT('ab' FOR 3)", dtString, 0, 7, 0}, TTypeCase{"LEFT(n FOR 2)", dtString, 0, 21, 0},
        TTypeCase{"CAST(i AS VARCHAR(512))", dtString, 0, 513, 0},
        TTypeCase{"CAST(i AS WIDECHAR(256))", dtString, stWideChar, 257, 0},
        TTypeCase{"CAST(n AS DECIMAL(10, 4))", dtBCD, 0, 34, 4}, TTypeCase{"CAST(n AS DATE)", dtDate, 0, 4, 0},
        TTypeCase{"CAST(NULL AS GUID)", dtString, stGUID, 39, 0},
        TTypeCase{"COALESCE(NULL, i, l)", dtLargeInt, 0, 8, 0},
        TTypeCase{"IF(i > 1 THEN n ELSE 'x')", dtString, 0, 21, 0},
        TTypeCase{"CASE WHEN i > 1 THEN 'x' ELSE n END", dtString, 0, 21, 0},
        TTypeCase{"EXTRACT(YEAR FROM '2020-01-02')", dtInteger, 0, 4, 0},
        TTypeCase{"CEILING(f)", dtLargeInt, 0, 8, 0}, TTypeCase{"ROUND(bc TO 1)", dtBCD, 0, 34, 2},
        TTypeCase{"n BETWEEN 'a' AND 'b'", dtBoolean, 0, 2, 0}, TTypeCase{"d IN ('2020-01-01', d)", dtBoolean, 0, 2, 0},
        TTypeCase{"TEXTOCCURS('x' IN m)", dtInteger, 0, 4, 0}));

// An expression that must fail, with the full message and the position of the node blamed. Line
// and Column count from 1.
struct TVerifyErrorCase {
  const char* Text;
  const char* Message;
  uint32_t Line;
  uint32_t Column;
};

void PrintTo(const TVerifyErrorCase& c, std::ostream* os) { *os << c.Text; }

// Takes VerifyError from the fixture and the case from WithParamInterface.
class VerifierErrors : public Verifier, public ::testing::WithParamInterface<TVerifyErrorCase> {};

// ASSERT_TRUE has to come first: the lines after it dereference the optional, which is empty if
// nothing was raised.
TEST_P(VerifierErrors, RaiseWithTheNodePosition) {
  const TVerifyErrorCase& c = GetParam();
  const auto e = VerifyError(c.Text);
  ASSERT_TRUE(e) << c.Text;
  EXPECT_EQ(e->Code, CORVANE_SQLPARSE);
  EXPECT_EQ(e->Message, c.Message) << c.Text;
  EXPECT_EQ(e->Line, c.Line) << c.Text;
  EXPECT_EQ(e->Column, c.Column) << c.Text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerifierErrors,
    ::testing::Values(
        TVerifyErrorCase{"d = '2020-13-01'",
                         "Expected NULL, Date, Time, or Timestamp expression but instead found '2020-13-01' in "
                         "SQL statement",
                         1, 5},
        TVerifyErrorCase{"COALESCE(NULL, NULL)",
                         "At least one of the COALESCE expression arguments must be a non-NULL value in SQL "
                         "statement",
                         1, 10},
        TVerifyErrorCase{"CASE WHEN i = 1 THEN NULL END",
                         "At least one of the CASE..THEN expression arguments must be a non-NULL value in SQL "
                         "statement",
                         1, 22},
        TVerifyErrorCase{"CAST(i AS VARCHAR(0))",
                         "Length argument must be greater than 0 and less than or equal to 512 in SQL statement", 1,
                         19},
        TVerifyErrorCase{"CAST(i AS VARCHAR(513))",
                         "Length argument must be greater than 0 and less than or equal to 512 in SQL statement", 1,
                         19},
        TVerifyErrorCase{"CAST(i AS WIDECHAR(257))",
                         "Length argument must be greater than 0 and less than or equal to 512 in SQL statement", 1,
                         20},
        TVerifyErrorCase{"CAST(i AS DECIMAL(10,5))",
                         "Scale argument must be an integer less than or equal to 4 but greater than or equal to 0 "
                         "in SQL statement",
                         1, 22},
        TVerifyErrorCase{"CAST(i AS VARCHAR(i))",
                         "Expected constant value but instead found i in SQL statement", 1, 19},
        TVerifyErrorCase{"b = b", "Expected NULL expression but instead found b in SQL statement", 1, 5},
        TVerifyErrorCase{"unknown_col > 1", "Expected column name but instead found unknown_col in SQL statement",
                         1, 1},
        TVerifyErrorCase{"i MOD 'a'",
                         "Expected NULL, SmallInt, Word, AutoInc, Integer, or LargeInt expression but instead found "
                         "'a' in SQL statement",
                         1, 7},
        TVerifyErrorCase{"n LIKE 5", "Expected NULL, Memo expression but instead found 5 in SQL statement", 1, 8},
        TVerifyErrorCase{"TEXTSEARCH('x' IN 'y')", "Expected column name but instead found 'y' in SQL statement", 1,
                         19},
        TVerifyErrorCase{"i AND active", "Expected NULL, Boolean expression but instead found i in SQL statement", 1,
                         1},
        TVerifyErrorCase{"active AND\n  d = 'bad'",
                         "Expected NULL, Date, Time, or Timestamp expression but instead found 'bad' in SQL "
                         "statement",
                         2, 7},
        TVerifyErrorCase{"n + i",
                         "Expected NULL, FixedChar, GUID, String, Memo, or BLOB expression but instead found i in "
                         "SQL statement",
                         1, 5},
        TVerifyErrorCase{"EXTRACT(DAY FROM 'noon')",
                         "Expected NULL, Date, Time, or Timestamp expression but instead found 'noon' in SQL "
                         "statement",
                         1, 18},
        TVerifyErrorCase{"REPEAT('ab' FOR 2000000)",
                         "Result of REPEAT must not be longer than 1048576 characters in SQL statement", 1, 17},
        TVerifyErrorCase{"d - ts",
                         "Expected NULL, SmallInt, Word, AutoInc, Integer, LargeInt, or Date expression but instead "
                         "found ts in SQL statement",
                         1, 5}));

// With transform set, a boolean operand standing alone is turned into a comparison with TRUE. The
// tree's owner keeps the same root pointer, so the root node itself becomes the "=" and the column
// is found in a child below it.
TEST_F(Verifier, BareBooleansBecomeComparisonsWithTrueOutsideFunctions) {
  TExpTokenTreePtr root = Verify("active", true);
  ASSERT_EQ(root->TokenType(), etBINARY);
  EXPECT_EQ(root->TokenOperator(), eoEQ);
  EXPECT_EQ(root->TokenLiteral(), "=");
  EXPECT_EQ(root->DataType(), dtBoolean);
  EXPECT_EQ(root->LeftExpToken()->FieldName(), "active");
  EXPECT_EQ(root->LeftExpToken()->FieldNumber(), 15);
  // The moved column must point up to the rewritten root, or code walking upwards would miss the
  // new comparison.
  EXPECT_EQ(root->LeftExpToken()->UpperExpToken(), root.get());
  EXPECT_EQ(root->RightExpToken()->TokenLiteral(), "TRUE");
  // The constant TRUE is stored as a two-byte integer with the value 1, so it is copied out at
  // that width.
  uint16_t truth = 0;
  std::memcpy(&truth, root->RightExpToken()->Value(), 2);
  EXPECT_EQ(truth, 1);

  // OR is the root, AND its left side and NOT the left side of that. The rewriting must reach the
  // operand under NOT and the plain column s, but leave i > 1 alone, since it is a comparison
  // already.
  TExpTokenTreePtr both = Verify("NOT active AND i > 1 OR s", true);
  const TExpToken* not_node = both->LeftExpToken()->LeftExpToken();
  ASSERT_EQ(not_node->TokenOperator(), eoNOT);
  EXPECT_EQ(not_node->LeftExpToken()->TokenOperator(), eoEQ);
  EXPECT_EQ(both->RightExpToken()->TokenOperator(), eoEQ);  // s = TRUE
  EXPECT_EQ(both->LeftExpToken()->RightExpToken()->TokenOperator(), eoGT);

  // Inside a function's arguments the column stays a plain field, and so it does at the root when
  // transform is false.
  TExpTokenTreePtr inside_if = Verify("IF(active, 1, 2) = 1", true);
  EXPECT_EQ(inside_if->LeftExpToken()->GetArgumentExpToken(0)->TokenType(), etFIELD);
  EXPECT_EQ(Verify("active", false)->TokenType(), etFIELD);
}

// A string literal compared with a date or timestamp takes over the other side's type and is
// converted once, during verification. This holds with the literal on either side of the operator.
TEST_F(Verifier, DateLiteralsBecomeDateConstants) {
  TExpTokenTreePtr t = Verify("d = '2020-01-01'");
  const TExpToken* c = t->RightExpToken();
  EXPECT_EQ(c->DataType(), dtDate);
  EXPECT_EQ(c->DataSize(), 4);
  int32_t day = 0;
  std::memcpy(&day, c->Value(), 4);
  // Dates are stored as a day number that counts 1 January of year 1 as 1: 2019 full years are
  // 2019 * 365 = 736935 days, plus 489 leap days, plus 1, which gives 737425.
  EXPECT_EQ(day, 737425);
  TExpTokenTreePtr reversed = Verify("'2020-01-01 10:00' < ts");
  EXPECT_EQ(reversed->LeftExpToken()->DataType(), dtTimeStamp);
  TExpTokenTreePtr empty = Verify("d = ''");  // '' is NULL, nothing to convert
  EXPECT_EQ(empty->RightExpToken()->DataType(), dtDate);
  EXPECT_TRUE(empty->RightExpToken()->IsNull());
}

// Verification sets the upward links, with null at the root, also for nodes held as arguments and
// not as left or right child. UPPER over a bare column must be recognised as a case-folded field.
TEST_F(Verifier, ParentLinksAndFieldBinding) {
  TExpTokenTreePtr t = Verify("UPPER(n) = 'A' AND i IN (1, 2)");
  EXPECT_EQ(t->UpperExpToken(), nullptr);
  const TExpToken* in = t->RightExpToken();
  EXPECT_EQ(in->UpperExpToken(), t.get());
  EXPECT_EQ(in->GetArgumentExpToken(1)->UpperExpToken(), in);
  EXPECT_TRUE(TExpressionVerifier::IsCaseFoldedFieldToken(t->LeftExpToken()->LeftExpToken()));
  // One call for n and one for i; literals and functions cause none.
  EXPECT_EQ(FieldCalls, 2);
  // "*" is never bound.
  FieldCalls = 0;
  Verify("COUNT(*)");
  EXPECT_EQ(FieldCalls, 0);
}

// Verifying the same tree again must not add a second slot: the two written arguments and one
// boolean work argument make three, however often the tree is verified. The result type still
// comes from i.
TEST_F(Verifier, NullIfGetsAWorkSlotOnce) {
  TExpTokenTreePtr t = Parse("NULLIF(i, 1)");
  TExpressionVerifier v;
  v.SetFieldCallback(&FieldCalls, BindColumn);
  v.VerifyExpression(t.get(), false, true);
  v.VerifyExpression(t.get(), false, true);
  ASSERT_EQ(t->ArgumentCount(), 3);
  EXPECT_EQ(t->GetArgumentExpToken(2)->DataType(), dtBoolean);
  EXPECT_EQ(t->DataType(), dtInteger);
}

// The last argument of VerifyExpression decides here. A bare NULL operand is accepted when it is
// true and raises an error naming NULL when it is false.
TEST_F(Verifier, UnknownTypesPassOnlyWhenAllowed) {
  TExpTokenTreePtr t = Parse("i = NULL");
  TExpressionVerifier v;
  v.SetFieldCallback(&FieldCalls, BindColumn);
  v.VerifyExpression(t.get(), false, true);
  EXPECT_EQ(t->DataType(), dtBoolean);
  TExpTokenTreePtr u = Parse("NULL + 1");
  const auto e = RaisedBy([&] { v.VerifyExpression(u.get(), false, false); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Message,
            "Expected NULL, FixedChar, GUID, String, SmallInt, Word, AutoInc, Integer, LargeInt, Currency, Float, "
            "BCD, Date, Time, Timestamp, Memo, or BLOB expression but instead found NULL in SQL statement");
}

// The same lookup goes to the parser and to the verifier, and the name is matched without regard
// to case.
TEST_F(Verifier, CustomFunctionArgumentsMatchTheirParameters) {
  const auto lookup = [](void*, const std::string& name, TCustomFunctionInfo& info) {
    if (strcasecmp(name.c_str(), "Overdue") != 0) return false;
    info.ResultType = dtBoolean;
    info.ParamCount = 2;
    // A parameter takes two entries, with its type in the first one: the first parameter is at
    // index 0 and the second at index 2.
    info.ParamDefinitions[0] = dtDate;
    info.ParamDefinitions[2] = dtInteger;
    return true;
  };
  TExpressionParser p;
  p.SetCustomFunctionLookup(nullptr, lookup);
  TExpressionVerifier v;
  v.SetFieldCallback(&FieldCalls, BindColumn);
  v.SetCustomFunctionLookup(nullptr, lookup);
  TExpTokenTreePtr ok = Parse("Overdue(d, 30)", testing::kAllOptions, &p);
  v.VerifyExpression(ok.get(), true, true);
  EXPECT_EQ(ok->TokenOperator(), eoEQ);  // a boolean result alone is compared with TRUE
  EXPECT_EQ(ok->LeftExpToken()->TokenOperator(), eoCUSTOMFUNC);
  TExpTokenTreePtr bad = Parse("Overdue(d, n)", testing::kAllOptions, &p);
  const auto e = RaisedBy([&] { v.VerifyExpression(bad.get(), false, true); });
  ASSERT_TRUE(e);
  // The string column n does not fit the integer parameter; it stands at column 12 of "Overdue(d,
  // n)", so the argument is blamed and not the call.
  EXPECT_EQ(e->Column, 12u);
}

// The callback receives the table name from the literal, and the pointer it returns becomes the
// node's data source. Any stable address serves here, so the test returns that of a member and
// compares pointers.
TEST_F(Verifier, LastAutoIncAsksTheQueryForItsSourceTable) {
  struct TQuery {
    std::string Table;
    int Source = 0;
  } query;
  TExpTokenTreePtr t = Parse("LASTAUTOINC('Orders')");
  TExpressionVerifier v;
  v.SetSourceTableCallback(&query, [](void* client, TExpToken*, const std::string& table) -> void* {
    auto* q = static_cast<TQuery*>(client);
    q->Table = table;
    return &q->Source;
  });
  v.VerifyExpression(t.get(), false, true);
  EXPECT_EQ(query.Table, "Orders");
  EXPECT_EQ(t->DataSource(), &query.Source);
}

// Without the fixture, because the callback refuses every column and needs no client. The code set
// replaces the default CORVANE_SQLPARSE, and the context text takes the place of "SQL statement"
// at the end of the message.
TEST(ExpressionVerifier, FilterCodeAndContextAreUsed) {
  TExpressionVerifier v;
  v.SetErrorCode(CORVANE_INVALIDFILTER);
  v.SetErrorContext("filter expression");
  v.SetErrorTableName("Orders");
  v.SetFieldCallback(nullptr, [](void*, TExpToken*) { return false; });
  TExpTokenTreePtr t = Parse("Amount > 1");
  const auto e = RaisedBy([&] { v.VerifyExpression(t.get(), true, true); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Code, CORVANE_INVALIDFILTER);
  EXPECT_EQ(e->Message, "Expected column name but instead found Amount in filter expression");
}

}  // namespace
}  // namespace corvane
