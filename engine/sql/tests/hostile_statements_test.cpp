// SQL statements that would store a number other than the one written,
// hide a second statement, exhaust memory or cut a grown text: each is
// refused with the engine's own error, or answered whole.
#include <gtest/gtest.h>

#include "engine/sql/tests/select_test_support.h"
#include "tests/fixtures/address_space_limit.h"

namespace corvane {
namespace {

// Table N of every integer type and a DECIMAL, holding one row (K = 1).
class HostileStatements : public SelectTest {
 protected:
  // The row is given only K, so a refused statement has one known row to leave unchanged.
  HostileStatements() {
    Execute("CREATE TABLE N (S SMALLINT, K INTEGER, W WORD, L LARGEINT, D DECIMAL(10,2))");
    Execute("INSERT INTO N (K) VALUES (1)");
  }
  // The result is dropped, and engine errors pass on to the caller.
  void Execute(const std::string& sql) {
    auto statement = Prepare(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  }
  // Turns the outcome into one text to compare, such as "11950: Integer overflow". "(no error)"
  // means that the statement ran and its effects stand.
  std::string Fails(const std::string& sql) {
    try {
      Execute(sql);
    } catch (const ECorvaneEngineError& e) {
      std::string text = std::to_string(e.ErrorCode) + ": " + e.ErrorMessage;
      // Parse errors also carry their position, added as line:column.
      if (e.ErrorCode == CORVANE_SQLPARSE)
        text += " at " + std::to_string(e.ErrorLine) + ":" + std::to_string(e.ErrorColumn);
      return text;
    }
    return "(no error)";
  }
  std::vector<TRowText> Table() { return Run("SELECT S, K, W, L, D FROM N"); }
};

// --- Numbers stored as written or refused --------------------------------

TEST_F(HostileStatements, OutOfRangeValuesAreRefusedAndNothingIsStored) {
  // Several values miss by one, such as 32768 for a SMALLINT or -1 for a WORD. The quoted '40000'
  // shows that text converted to a number is held to the same range.
  const struct {
    const char* Column;
    const char* Value;
  } cases[] = {
      {"S", "32768"},
      {"S", "-32769"},
      {"W", "-1"},
      {"W", "65536"},
      {"K", "3000000000"},
      {"K", "-2147483649"},
      {"K", "12345678901234567890"},
      {"L", "12345678901234567890"},
      {"L", "-1e19"},
      {"K", "1e10"},
      {"D", "1e300"},
      {"S", "'40000'"},
  };
  // Taken once for all cases, since none of the statements may change the table.
  const auto before = Table();
  for (const auto& c : cases) {
    // Each value goes through both paths: the INSERT would add a row, the UPDATE would alter the
    // existing one.
    for (const std::string& sql : {std::string("INSERT INTO N (") + c.Column + ") VALUES (" + c.Value + ")",
                                   std::string("UPDATE N SET ") + c.Column + " = " + c.Value}) {
      const bool update = sql[0] == 'U';
      // The message repeats the value as written, with its quotes or exponent.
      EXPECT_EQ(Fails(sql), "11950: Internal error: type mismatch between column " +
                                std::string(c.Column) + " and constant value " + c.Value + " in " +
                                (update ? "UPDATE" : "INSERT") + " statement")
          << sql;
      EXPECT_EQ(Table(), before) << sql;
    }
  }
}

TEST_F(HostileStatements, TheLargestAndSmallestValuesThatFitAreStoredExactly) {
  // Removes the fixture's row so that the two inserted rows are the whole table.
  Execute("DELETE FROM N");
  Execute("INSERT INTO N VALUES (32767, 2147483647, 65535, 9223372036854775807, 99999999.99)");
  // The lowest LARGEINT is written as a subtraction because the digits 9223372036854775808, taken
  // without their sign, exceed the largest signed 64-bit number.
  Execute("INSERT INTO N VALUES (-32768, -2147483648, 0, -9223372036854775807 - 1, -99999999.99)");
  EXPECT_EQ(Table(), (std::vector<TRowText>{
                         {"32767", "2147483647", "65535", "9223372036854775807", "99999999.9900"},
                         {"-32768", "-2147483648", "0", "-9223372036854775808", "-99999999.9900"},
                     }));
}

TEST_F(HostileStatements, LiteralsTooLargeForIntegerAreTypedByTheirSize) {
  // The first two fit 64 bits and come back exact. The third does not, and comes back as a
  // floating-point number with nine digits.
  EXPECT_EQ(Run("SELECT 3000000000 AS A, -2147483649 AS B, 12345678901234567890 AS C FROM N"),
            (std::vector<TRowText>{{"3000000000", "-2147483649", "1.23456789e+19"}}));
}

TEST_F(HostileStatements, IntegerArithmeticThatOverflowsRaises) {
  // 2147483647 + 1 would fit 64 bits but still raises, so two INTEGER operands are not widened.
  // 4611686018427387904 * 2 is one more than the largest LARGEINT.
  for (const char* sql : {"SELECT 2147483647 * 2147483647 FROM N", "SELECT 2147483647 + 1 FROM N",
                          "SELECT -2147483647 - 2 FROM N", "SELECT 9223372036854775807 + 1 FROM N",
                          "SELECT 4611686018427387904 * 2 FROM N"}) {
    EXPECT_EQ(Fails(sql), "11950: Integer overflow") << sql;
  }
  // The first sum lands exactly on the INTEGER maximum. In the second, 3000000000 is already too
  // large for INTEGER, so the product is worked out in the wider type.
  EXPECT_EQ(Run("SELECT 2147483646 + 1, 3000000000 * 2 FROM N"),
            (std::vector<TRowText>{{"2147483647", "6000000000"}}));
}

// --- One statement per text -----------------------------------------------

TEST_F(HostileStatements, TextAfterTheClosingSemicolonIsRefusedAndNotRun) {
  // Columns count from 1: the semicolon is at 16 and DROP begins at 18.
  EXPECT_EQ(Fails("SELECT 1 FROM N; DROP TABLE N"),
            "11949: Expected end of statement but instead found DROP in SELECT SQL statement at 1:18");
  EXPECT_EQ(Fails("SELECT 1 FROM N;\n\n  DELETE FROM N"),
            "11949: Expected end of statement but instead found DELETE in SELECT SQL statement at 3:3");
  // Had either second statement run, N would be gone or empty.
  EXPECT_EQ(Table().size(), 1u);
  EXPECT_EQ(Fails("SELECT 1 FROM N;"), "(no error)");
  EXPECT_EQ(Fails("SELECT 1 FROM N;  \n\t "), "(no error)");
}

// --- REPLACE sized for its grown text -------------------------------------

TEST_F(HostileStatements, ReplaceReadsBackWhole) {
  // Three letters each grow by one, so 6 characters become 9.
  EXPECT_EQ(Run("SELECT REPLACE('a' WITH 'bb' IN 'banana') AS R FROM N"), (std::vector<TRowText>{{"bbbnbbnbb"}}));
  // 'banana' fills Name completely, so a result sized by the column would lose its end.
  Execute("CREATE TABLE W (Name VARCHAR(6), Part VARCHAR(3))");
  Execute("INSERT INTO W VALUES ('banana', 'xyz')");
  // 'an' occurs twice and becomes 'xyz', giving 8 characters. 'xyz' does not occur in the name, so
  // the last text is unchanged.
  EXPECT_EQ(Run("SELECT REPLACE('a' WITH 'bb' IN Name), REPLACE('an' WITH Part IN Name), "
                "REPLACE(Part WITH 'a' IN Name) FROM W"),
            (std::vector<TRowText>{{"bbbnbbnbb", "bxyzxyza", "banana"}}));
}

// --- Out of memory ---------------------------------------------------------

TEST_F(HostileStatements, AHugeLiteralUnderAnAddressSpaceLimitRaisesTheMemoryErrorAndTheEngineGoesOn) {
  if (kAddressSanitizerActive) GTEST_SKIP() << "an address-space limit does not combine with the address sanitizer";
  // The body reports by number: 0 for success, 12 for no error, 13 for another error code, 15 for
  // a wrong answer afterwards.
  const int status = RunUnderAddressSpaceLimit(size_t(2) << 30, [&] {
    std::string sql;
    // Reserving first keeps the appends from reallocating. The text then takes just over half of
    // the 2 GiB, which leaves no room for a second full copy.
    sql.reserve((size_t(1) << 30) + 64);
    sql += "SELECT '";
    sql.append(size_t(1) << 30, 'x');
    sql += "' FROM N";
    try {
      Execute(sql);
      return 12;
    } catch (const ECorvaneEngineError& e) {
      if (e.ErrorCode != CORVANE_OSENOMEM) return 13;
    }
    // The same fixture must still answer a plain query after the failure.
    return Run("SELECT K FROM N") == std::vector<TRowText>{{"1"}} ? 0 : 15;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace corvane
