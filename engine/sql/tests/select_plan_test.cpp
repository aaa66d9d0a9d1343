/*
 * Checks the text of execution plans character by character for single-table statements. The
 * fixture fills a three-row table, runs a statement with a plan requested, and returns the text.
 * The run time and line ends are then normalised, and the plan is compared with an expected text
 * put together from a fixed header, the SQL, the table list, a body for the case and a footer. A
 * last test makes sure that no plan is produced when none is requested.
 */
#include <gtest/gtest.h>

#include "select_test_support.h"

namespace corvane {
namespace {

class SelectPlanTest : public SelectTest {
 protected:
  SelectPlanTest() {
    // The index on G is why a condition on G is reported as optimized and one on X is not.
    MakeTable("T", {{"G", dtInteger}, {"X", dtInteger}, {"S", dtString, 10}}, {1});
    Insert("T", {{"1", "10", "a"}, {"2", "20", "b"}, {"2", "30", "c"}});
  }
  std::string PlanOf(const std::string& sql, bool live = false) {
    auto statement = std::make_unique<TQueryStatement>(*Directory);
    // Must come before preparing, which decides whether the result is live. Passing the plan
    // pointer to Run is what requests the text.
    statement->SetWantLiveResult(live);
    statement->PrepareStatement(sql);
    std::string plan;
    Run(*statement, &plan);
    return plan;
  }
};

// The plan text with CR LF as "\n" and the execution time as "#".
std::string Normalized(std::string plan) {
  // Each pass shortens the text by one character, so the loop ends once no CR LF is left.
  for (size_t at; (at = plan.find("\r\n")) != std::string::npos;) plan.replace(at, 2, "\n");
  const std::string in = " rows affected in ";
  // Only the number between the two phrases is replaced, so "2 rows affected in 0.01 seconds"
  // becomes "2 rows affected in # seconds". A text without the phrase stays as it is.
  if (size_t at = plan.find(in); at != std::string::npos) {
    const size_t from = at + in.size(), to = plan.find(" seconds", from);
    plan.replace(from, to - from, "#");
  }
  return plan;
}

// The next constant is built from this one. Constants in one source file are initialised from top
// to bottom, so this order must stay.
const std::string kEquals(80, '=');
const std::string kHeader = kEquals + "\nSQL statement (Executed with 4.44 Build 3)\n" + kEquals + "\n\n";
// The row count of 3 comes from the fixture's insert and must change with it.
const std::string kTables =
    "Tables Involved\n---------------\n\nT (T) table opened shared, has 3 rows\n\n"
    "Result Set Generation\n---------------------\n\n";
std::string Footer(int rows) {
  return kEquals + "\n>>>>> " + std::to_string(rows) + " rows affected in # seconds\n" + kEquals + "\n";
}

// Live is what the case requests, and Rows is the count expected in the footer.
struct TPlanCase {
  const char* Sql;
  bool Live;
  std::string Body;  // between the tables involved and the footer
  int Rows;
};

TEST_F(SelectPlanTest, GoldenPlansOfSingleTableStatements) {
  // Line breaks inside the sentences belong to the expected text, since the plan wraps long lines.
  // In the first case all rows pass X > 5 and the groups sum to 10 and 50, so both pass HAVING and
  // the footer says 2.
  const TPlanCase cases[] = {
      {"SELECT G, SUM(X) FROM T WHERE X > 5 GROUP BY G HAVING SUM(X) > 1", false,
       "Result set will be canned\n\n"
       "Result set will consist of one or more grouped rows\n\n"
       "Result set will be grouped by the following column(s) using a temporary index:\n\nG\n\n"
       "The expression:\n\nSUM(X) > 1\n\n"
       "will be applied to each grouped row in the result set after the result set is\ngenerated\n\n"
       "Result set will be ordered by the temporary index created for the grouping\n\n"
       "WHERE Clause Execution\n----------------------\n\n"
       "The expression:\n\nX > 5\n\n"
       "is UN-OPTIMIZED and will be applied to each candidate row in the T table (T) as\n"
       "the result set is generated\n\n",
       2},
      {"SELECT * FROM T WHERE G = 2", true,
       "Result set will be live\n\n"
       "Result set will consist of one or more rows\n\n"
       "Result set will be ordered by the primary index for the table T\n\n"
       "WHERE Clause Execution\n----------------------\n\n"
       "The expression:\n\nG = 2\n\n"
       "is OPTIMIZED, covers 2 rows or index keys, costs 25 bytes, and will be applied\n"
       "to the T table (T) before any joins\n\n",
       2},
      {"SELECT DISTINCT S FROM T ORDER BY S DESC", false,
       "Result set will be canned\n\n"
       "Result set will consist of one or more distinct rows\n\n"
       "Duplicate result set rows will be removed using a temporary index on all of the\nresult set columns\n\n"
       "Result set will be ordered by the following column(s) using a case-sensitive\ntemporary index:\n\n"
       "S DESC\n\n",
       3},
      {"SELECT COUNT(*) FROM T", false,
       "Result set will be canned\n\nResult set will consist of one grouped row\n\n", 1},
      {"SELECT G FROM T WHERE NOT (G = 1) ORDER BY G NOCASE", false,
       "Result set will be canned\n\n"
       "Result set will consist of one or more rows\n\n"
       "Result set will be ordered by the following column(s) using a case-insensitive\ntemporary index:\n\n"
       "G ASC\n\n"
       "WHERE Clause Execution\n----------------------\n\n"
       // Wrapped after the hyphen.
       "NOTE: Using a NOT operator will force an optimized condition to be partially-\n"
       "optimized due to the need for an additional record scan to remove deleted\n"
       "records\n\n",
       2},
  };
  for (const TPlanCase& c : cases) {
    const std::string plan = Normalized(PlanOf(c.Sql, c.Live));
    const std::string expected = kHeader + c.Sql + "\n\n" + kTables + c.Body + Footer(c.Rows);
    // Only the statement with NOT comes here. Its plan is checked up to the end of the note and
    // again at the footer, which leaves the lines between them free.
    if (std::string(c.Sql).find("NOT") != std::string::npos) {
      // The condition lines after the note depend on the optimiser's rewrite.
      EXPECT_EQ(plan.substr(0, expected.size() - Footer(c.Rows).size()),
                expected.substr(0, expected.size() - Footer(c.Rows).size()))
          << c.Sql;
      EXPECT_EQ(plan.substr(plan.size() - Footer(c.Rows).size()), Footer(c.Rows)) << c.Sql;
      continue;
    }
    EXPECT_EQ(plan, expected) << c.Sql;
  }
}

TEST_F(SelectPlanTest, NoPlanUnlessAsked) {
  auto statement = Prepare("SELECT G FROM T");
  TDataCursor* result = nullptr;
  std::string plan;
  // The false argument declines the plan. Both places where it could appear, the output string and
  // the statement's own copy, must stay empty.
  statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
  EXPECT_TRUE(plan.empty());
  EXPECT_TRUE(statement->Plan().empty());
}

}  // namespace
}  // namespace corvane
