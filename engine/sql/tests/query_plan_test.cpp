/*
 * Pins how WrapPlanText breaks long text and turns line ends into CRLF, and how a TQueryPlan
 * appends to the caller's vector or, built without one, drops its lines.
 */
#include "engine/sql/query_plan.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(QueryPlanTest, WrapsAtEightyAfterBreakCharacters) {
  // A comma or hyphen stays at the end of its line, while the space at a break is dropped. 79
  // letters and "-" fill exactly 80 columns, so "bc" moves down; 90 letters offer no break and
  // stay whole.
  struct Case {
    std::string Text;
    std::string Expected;
  } cases[] = {
      {"", ""},
      {"short line", "short line"},
      {std::string(80, '='), std::string(80, '=')},
      {std::string(75, 'a') + " bbbbbbbbbb", std::string(75, 'a') + "\r\nbbbbbbbbbb"},
      {std::string(78, 'a') + ",b,c", std::string(78, 'a') + ",\r\nb,c"},
      {std::string(79, 'a') + "-bc", std::string(79, 'a') + "-\r\nbc"},
      {"one\ntwo\r\nthree", "one\r\ntwo\r\nthree"},
      {std::string(90, 'x'), std::string(90, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapPlanText(c.Text), c.Expected) << c.Text;
}

TEST(QueryPlanTest, WriterWithoutListWritesNothing) {
  TQueryPlan off;
  off.AddLine("ignored");
  EXPECT_FALSE(off.Enabled());

  std::vector<std::string> lines;
  TQueryPlan plan(&lines);
  plan.AddEqualsRule();
  plan.AddLine("SQL statement");
  plan.AddBlank();
  plan.AddDashRule();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(80, '='));
  EXPECT_EQ(lines[1], "SQL statement");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], std::string(80, '-'));
}

}  // namespace
}  // namespace corvane
