// Queries that once answered wrongly, each beside SQLite's answer: comma
// joins whose WHERE equalities came in an unlucky order, IN sub-selects
// over a partially indexed condition, COUNT(*) under NOT, and chains of
// INTERSECT.
#include "sqlite_differential_support.h"

namespace corvane {
namespace {

class WrongAnswerReproTest : public SqliteDifferentialTest {};

// Each table holds (1, 1) and (2, 2), so linked tables always meet on equal values and a fully
// linked join gives 2 rows.
TEST_F(WrongAnswerReproTest, CommaJoinKeepsEveryTableWhateverTheOrderOfTheEqualities) {
  for (int n = 1; n <= 5; ++n) {
    const std::string t = std::to_string(n);
    Both("CREATE TABLE t" + t + " (a" + t + " INTEGER PRIMARY KEY, b" + t + " INTEGER)");
    Both("INSERT INTO t" + t + " VALUES (1, 1)");
    Both("INSERT INTO t" + t + " VALUES (2, 2)");
  }
  // The third equality links t1 and t4, neither of which is yet tied to t5, t3 and t2; only the
  // fourth connects the two groups. The next statement swaps these two, so each equality touches a
  // table already linked.
  ExpectSameRows("SELECT COUNT(*) FROM t1, t2, t3, t4, t5 WHERE b5 = a3 AND b2 = a5 AND b1 = a4 AND b4 = a2");
  ExpectSameRows("SELECT COUNT(*) FROM t1, t2, t3, t4, t5 WHERE b5 = a3 AND b2 = a5 AND b4 = a2 AND b1 = a4");
  // t1 is cross-joined with the rest.
  ExpectSameRows("SELECT a4, a1 FROM t4, t1, t3, t2 WHERE b2 = a3 AND b1 = a2");
  // Without an equality on t4 or t1 both multiply the two t2-t3 pairs: 2 * 2 * 2 = 8 rows.
  ExpectSameRows("SELECT a4, a1, a3 FROM t4, t1, t3, t2 WHERE b2 = a3");
}

TEST_F(WrongAnswerReproTest, InSubSelectOverOrAndBetweenOnAnIndexedColumn) {
  Both("CREATE TABLE t (pk INTEGER PRIMARY KEY, a INTEGER, b INTEGER)");
  Both("CREATE INDEX ta ON t (a)");
  Both("INSERT INTO t VALUES (1, 10, 20)");
  Both("INSERT INTO t VALUES (2, 20, 30)");
  Both("INSERT INTO t VALUES (3, 30, 40)");
  // AND binds tighter than OR, so b = 5 applies only to the BETWEEN side. No row has b = 5 or a =
  // 99, which leaves the sub-select empty although the index on a covers all three rows. With b =
  // 30 below, pk 2 remains.
  ExpectSameRows("SELECT pk FROM t WHERE pk IN (SELECT pk FROM t WHERE b = 5 AND a BETWEEN 1 AND 100 OR a = 99)");
  ExpectSameRows("SELECT pk FROM t WHERE pk IN (SELECT pk FROM t WHERE b = 30 AND a BETWEEN 1 AND 100 OR a = 99)");
  ExpectSameRows("SELECT pk FROM t WHERE pk NOT IN (SELECT pk FROM t WHERE b = 5 AND a IN (10, 20) OR a = 99)");
}

TEST_F(WrongAnswerReproTest, CountAllUnderNot) {
  Both("CREATE TABLE t (a INTEGER)");
  for (const char* a : {"40", "58", "23"}) Both(std::string("INSERT INTO t VALUES (") + a + ")");
  ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT (a BETWEEN 0 AND 100)");
  ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT a IN (40, 58, 23)");
  // Only 58 is outside the list, so the count is 1; the statement before it must still return one
  // row, holding 0.
  ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT a IN (40, 23)");
  ExpectSameRows("SELECT COUNT(*) FROM t WHERE NOT (a BETWEEN 30 AND 50)");
}

TEST_F(WrongAnswerReproTest, ThreeBranchIntersect) {
  for (const char* table : {"a", "b", "c"}) Both(std::string("CREATE TABLE ") + table + " (x INTEGER)");
  Both("INSERT INTO a VALUES (2)");
  Both("INSERT INTO a VALUES (1)");
  Both("INSERT INTO b VALUES (2)");
  Both("INSERT INTO c VALUES (2)");
  // Only 2 is in all three tables; the 1 in a has to drop out at the first INTERSECT.
  ExpectSameRows("SELECT x FROM a INTERSECT SELECT x FROM b INTERSECT SELECT x FROM c");
}

TEST_F(WrongAnswerReproTest, HavingIsNullIsVerifiedAsWhere) {
  Both("CREATE TABLE t (a INTEGER, b INTEGER)");
  for (const char* row : {"1, 10", "1, 20", "2, NULL", "NULL, 5", "NULL, 6"})
    Both(std::string("INSERT INTO t VALUES (") + row + ")");
  ExpectSameRows("SELECT a, COUNT(*) FROM t GROUP BY a HAVING a IS NULL");
  ExpectSameRows("SELECT a, COUNT(*) FROM t GROUP BY a HAVING a IS NOT NULL");
  // Group 2 has only a NULL in b, so its MAX is NULL and it alone is kept.
  ExpectSameRows("SELECT a, MAX(b) FROM t GROUP BY a HAVING MAX(b) IS NULL");
  ExpectSameRows("SELECT a, MAX(b), COUNT(*) FROM t GROUP BY a HAVING NOT MAX(b) IS NULL AND COUNT(*) > 1");
}

}  // namespace
}  // namespace corvane
