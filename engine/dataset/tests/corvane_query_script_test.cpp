// Scripts run by the query component statement by statement: positions,
// blank statements, error handling and transactions.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "corvane_query_fixture.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/sql/query_statement.h"

namespace corvane {
namespace {

using QueryScriptTest = CorvaneQueryTest;

// The script can be repeated because IF NOT EXISTS lets the ALTER pass when SCONTO is already
// there, and the UPDATE writes the same 5 again.
TEST_F(QueryScriptTest, AnUpgradeScriptRunsBothStatementsAndAgainChangesNothing) {
  const std::string script =
      "ALTER TABLE LISTINO ADD IF NOT EXISTS SCONTO INTEGER NOBACKUP;\n"
      "UPDATE LISTINO SET SCONTO=5";
  // Taken before the first run, so the second run is also compared with the untouched folder.
  const std::set<std::string> files = Files();
  for (int run = 0; run < 2; ++run) {
    TCorvaneQuery& query = Query(script);
    int32_t summed = 0;
    std::vector<TSQLStatementType> kinds;
    // The statement handle exists during this event but is gone once ExecSQL returns, so each
    // statement's count and kind are collected here.
    query.AfterExecute = [&](TComponent*) {
      summed += query.StmtHandle()->RowsAffected();
      kinds.push_back(query.SQLStatementType());
    };
    query.ExecSQL();
    EXPECT_FALSE(query.Active());
    EXPECT_FALSE(query.Prepared());
    EXPECT_EQ(query.StmtHandle(), nullptr);
    EXPECT_EQ(kinds, (std::vector<TSQLStatementType>{stAlterTable, stUpdate}));
    // The query reports the sum over the script's statements, not the count of the last one. The
    // UPDATE alone gives 5; the ALTER may add to it, hence the lower bound below.
    EXPECT_EQ(query.RowsAffected(), summed);
    EXPECT_GE(query.RowsAffected(), 5);
    EXPECT_EQ(Select("SELECT SCONTO FROM LISTINO", "SCONTO"),
              (std::vector<std::string>{"5", "5", "5", "5", "5"}));
    // No backup copies beside the table, on either run.
    EXPECT_EQ(Files(), files) << "run " << run;
  }
  TCorvaneTable& listino = Table("LISTINO");
  listino.Open();
  // SCONTO appears once, so the second run added no further column.
  EXPECT_EQ(FieldNames(listino), (std::vector<std::string>{"ID", "NOME", "PREZZO", "SCONTO"}));
}

// A parse error carries the line and column of the whole script.
TEST_F(QueryScriptTest, AnErrorInTheThirdStatementCarriesItsScriptLine) {
  TCorvaneQuery& query = Query(
      "UPDATE LISTINO SET PREZZO = PREZZO;\n"
      "-- seconda\n"
      "UPDATE LISTINO SET PREZZO = PREZZO\n"
      "WHERE ID = 1;\n"
      "SELECT * FROM LISTINO WHERE ID = = 1");
  // A plain EXPECT_THROW could not look at ErrorLine, so the exception is caught by hand.
  try {
    query.ExecSQL();
    FAIL() << "no error";
  } catch (const ECorvaneEngineError& e) {
    // The faulty SELECT is the first line of its own statement but the fifth of the script,
    // counting the comment line.
    EXPECT_EQ(e.ErrorLine, 5u) << e.what();
  }
  // The text is back on the first statement.
  EXPECT_EQ(query.Text(), "UPDATE LISTINO SET PREZZO = PREZZO\n-- seconda\n");
}

TEST_F(QueryScriptTest, BlankStatementsAreSkippedAndAFinalSemicolonAddsNone) {
  struct Case {
    const char* Name;
    const char* Script;
    // How many statements should execute, which also selects the expected prices below.
    int Runs;
  } cases[] = {
      {"FinalSemicolonAndComment", "UPDATE LISTINO SET PREZZO = 1 WHERE ID = 1; -- fine\n", 1},
      {"FinalSemicolon", "UPDATE LISTINO SET PREZZO = 1 WHERE ID = 1;", 1},
      {"EmptyBetween", "UPDATE LISTINO SET PREZZO = 1 WHERE ID = 1; ;\nUPDATE LISTINO SET PREZZO = 2 WHERE ID = 2", 2},
      {"CommentBetween",
       "UPDATE LISTINO SET PREZZO = 1 WHERE ID = 1; /* niente */ ; UPDATE LISTINO SET PREZZO = 2 WHERE ID = 2", 2},
      {"BlankFirst", " ; UPDATE LISTINO SET PREZZO = 1 WHERE ID = 1; UPDATE LISTINO SET PREZZO = 2 WHERE ID = 2;;", 2},
  };
  for (const Case& c : cases) {
    // Clears what the previous case wrote; otherwise a 2 left in row 2 could hide a statement that
    // was skipped.
    Run("UPDATE LISTINO SET PREZZO = 0");
    TCorvaneQuery& query = Query(c.Script);
    int runs = 0;
    query.AfterExecute = [&](TComponent*) { ++runs; };
    query.ExecSQL();
    // In BlankFirst, for example, the blank before the first semicolon and the one between the
    // last two are skipped, leaving the two updates.
    EXPECT_EQ(runs, c.Runs) << c.Name;
    const std::vector<std::string> expected =
        c.Runs == 2 ? std::vector<std::string>{"1", "2", "0", "0", "0"} : std::vector<std::string>{"1", "0", "0", "0", "0"};
    EXPECT_EQ(Select("SELECT PREZZO FROM LISTINO", "PREZZO"), expected) << c.Name;
  }
}

TEST_F(QueryScriptTest, NoStatementIsRefusedOnOpenAndExecSQL) {
  // A text holding just a comment or just a semicolon counts as having no statement, for Open and
  // ExecSQL alike.
  for (const char* text : {"", "  -- solo un commento\n", ";"}) {
    TCorvaneQuery& query = Query(text);
    EXPECT_EQ(RaisedMessage([&] { query.Open(); }), "No SQL statement available") << text;
    EXPECT_EQ(RaisedMessage([&] { query.ExecSQL(); }), "No SQL statement available") << text;
    EXPECT_FALSE(query.Active());
    // The refusal leaves the query without a database link.
    EXPECT_EQ(query.Database(), nullptr);
  }
}

TEST_F(QueryScriptTest, MoreParametersThanTheEngineTakesAreRefused) {
  // The parenthesis stays open so that the same prefix can end either at the limit or one
  // parameter past it. The leading 0 lets each parameter be added with a comma in front.
  std::string sql = "UPDATE LISTINO SET PREZZO = 0 WHERE ID IN (0";
  for (int i = 0; i < kMaxParams; ++i) sql += ", :p" + std::to_string(i);
  TCorvaneQuery& query = Query();
  query.SQL().SetText(sql + ")");
  // The limit is inclusive: exactly kMaxParams distinct names are accepted.
  EXPECT_EQ(query.ParamCount(), kMaxParams);
  EXPECT_EQ(RaisedMessage([&] { query.SQL().SetText(sql + ", :ultimo)"); }), "Too many parameters (at most 1024)");
  // The refused text leaves an empty parameter list, not the one from the text before.
  EXPECT_EQ(query.ParamCount(), 0);
  // Running the text meets the same refusal; nothing of it runs.
  EXPECT_EQ(RaisedMessage([&] { query.ExecSQL(); }), "Too many parameters (at most 1024)");
  EXPECT_EQ(Select("SELECT PREZZO FROM LISTINO", "PREZZO"), (std::vector<std::string>{"5", "12", "20", "8", "30"}));
}

TEST_F(QueryScriptTest, AScriptEndingInASelectStaysOpenAndDescribesItsFirstStatement) {
  TCorvaneQuery& query = Query(
      "UPDATE LISTINO SET PREZZO = PREZZO + :aumento WHERE ID = :id;\n"
      "SELECT NOME FROM LISTINO WHERE PREZZO > :soglia ORDER BY NOME");
  // The parameters describe the first statement, so soglia, which belongs to the SELECT, can't be
  // set yet.
  ASSERT_EQ(query.ParamCount(), 2);
  query.ParamByName("aumento")->SetAsInteger(100);
  query.ParamByName("id")->SetAsInteger(1);
  // Runs before each statement, when Params holds that statement's parameters. FindParam returns
  // null for the UPDATE, and the SELECT gets its 15 here.
  query.BeforeExecute = [&](TComponent*) {
    if (TCorvaneParam* soglia = query.Params().FindParam("soglia")) soglia->SetAsInteger(15);
  };
  query.ExecSQL();
  ASSERT_TRUE(query.Active());
  EXPECT_EQ(query.SQLStatementType(), stSelect);
  // The UPDATE ran first: vite went from 5 to 105 and now passes the threshold of 15 along with
  // dado at 20 and tassello at 30.
  EXPECT_EQ(Texts(query, "NOME"), (std::vector<std::string>{"dado", "tassello", "vite"}));
  // The open result belongs to the SELECT, but the text and the parameters are back on the first
  // statement, with its markers shown as question marks.
  EXPECT_EQ(query.Text(), "UPDATE LISTINO SET PREZZO = PREZZO + ? WHERE ID = ?\n");
  ASSERT_EQ(query.ParamCount(), 2);
  EXPECT_EQ(query.Params().Items(0)->Name(), "aumento");
  // The value set by the caller survives the move to the second statement and back.
  EXPECT_EQ(query.ParamByName("aumento")->AsInteger(), 100);
  query.Close();
  // ExecSQL prepared the query itself, so closing the result also undoes the preparation and the
  // database link.
  EXPECT_FALSE(query.Prepared());
  EXPECT_EQ(query.Database(), nullptr);
  // A second run sends the caller's values again.
  query.ExecSQL();
  // 105 after the first run plus another 100.
  EXPECT_EQ(Select("SELECT PREZZO FROM LISTINO WHERE ID = 1", "PREZZO"), (std::vector<std::string>{"205"}));
}

// Each kind of statement reports to the events of its kind only.
TEST_F(QueryScriptTest, ProgressAndLogReachTheEventsOfTheStatementsKind) {
  struct Case {
    const char* SQL;
    // The exact set of events expected; one from another kind of statement fails the case as much
    // as a missing one.
    std::vector<std::string> Events;
  } cases[] = {
      {"UPDATE LISTINO SET PREZZO = PREZZO + 1", {"query"}},
      {"ALTER TABLE LISTINO ADD IF NOT EXISTS NOTE VARCHAR(10) NOBACKUP", {"alter"}},
      {"CREATE INDEX ByNome ON LISTINO (NOME)", {"index"}},
      {"OPTIMIZE TABLE LISTINO NOBACKUP", {"optimize"}},
      {"VERIFY TABLE LISTINO", {"verify", "verify log"}},
      {"REPAIR TABLE LISTINO", {"repair", "repair log"}},
  };
  for (const Case& c : cases) {
    TCorvaneQuery& query = Query(c.SQL);
    // A set, because an event may fire many times in a run and the number of calls doesn't matter.
    std::set<std::string> heard;
    // The returned handler outlives this call, so Name is copied into it, while heard is shared by
    // reference and lasts for the whole pass.
    auto progress = [&](const char* Name) { return [&heard, Name](TComponent*, uint16_t) { heard.insert(Name); }; };
    // These events also pass a text along with the percentage, so they need a handler of another
    // shape.
    auto stepped = [&](const char* Name) {
      return [&heard, Name](TComponent*, const std::string&, uint16_t) { heard.insert(Name); };
    };
    auto log = [&](const char* Name) {
      return [&heard, Name](TComponent*, const std::string&) { heard.insert(Name); };
    };
    query.OnQueryProgress = [&](TComponent* Sender, uint16_t, bool& Abort) {
      EXPECT_EQ(Sender, &query);
      heard.insert("query");
      // Abort is an output of the event; false lets the statement carry on.
      Abort = false;
    };
    query.OnAlterProgress = progress("alter");
    query.OnIndexProgress = progress("index");
    query.OnOptimizeProgress = progress("optimize");
    query.OnImportProgress = progress("import");
    query.OnExportProgress = progress("export");
    query.OnVerifyProgress = stepped("verify");
    query.OnRepairProgress = stepped("repair");
    query.OnUpgradeProgress = stepped("upgrade");
    query.OnVerifyLog = log("verify log");
    query.OnRepairLog = log("repair log");
    query.OnUpgradeLog = log("upgrade log");
    query.ExecSQL();
    EXPECT_EQ(heard, std::set<std::string>(c.Events.begin(), c.Events.end())) << c.SQL;
    // Nothing stays connected to the events after the run.
    EXPECT_EQ(query.StmtHandle(), nullptr);
  }
}

// The second of three statements names a missing table.
class QueryErrorTest : public QueryScriptTest {
 protected:
  // The query is returned without being run. The good statements touch different rows, so the
  // prices tell which of them ran: 100 in row 1 for the first, 300 in row 3 for the third. Before
  // is put in front of the script.
  TCorvaneQuery& FailingScript(const std::string& Before = "") {
    return Query(Before +
                 "UPDATE LISTINO SET PREZZO = 100 WHERE ID = 1;\n"
                 "INSERT INTO MANCANTE (X) VALUES (7);\n"
                 "UPDATE LISTINO SET PREZZO = 300 WHERE ID = 3");
  }
  std::vector<std::string> Prezzi() { return Select("SELECT PREZZO FROM LISTINO", "PREZZO"); }
};

TEST_F(QueryErrorTest, WithoutAHandlerTheErrorPassesOnAfterTheFirstStatement) {
  TCorvaneQuery& query = FailingScript();
  EXPECT_THROW(query.ExecSQL(), ECorvaneEngineError);
  // No transaction was open, so the first update stays; row 3 keeps its 20 because the script
  // stopped at the error.
  EXPECT_EQ(Prezzi(), (std::vector<std::string>{"100", "12", "20", "8", "30"}));
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.Database(), nullptr);
}

// Continue passes over the failing INSERT, Retry runs it again, and Abort ends the script with
// EAbort in place of the engine's error.
TEST_F(QueryErrorTest, TheHandlersAnswerDecidesWhatRunsNext) {
  struct Case {
    const char* Name;
    TAbortAction Action;
    bool Raises;
    std::vector<std::string> Prezzi;
    int Calls;
  } cases[] = {
      {"Continue", aaContinue, false, {"100", "12", "300", "8", "30"}, 1},
      {"Retry", aaRetry, false, {"100", "12", "300", "8", "30"}, 1},
      {"Abort", aaAbort, true, {"100", "12", "20", "8", "30"}, 1},
  };
  for (const Case& c : cases) {
    // Puts back the rows the previous case changed. Row 1 becomes 0 rather than 5, so a 100 there
    // has to come from this pass.
    Run("UPDATE LISTINO SET PREZZO = 0 WHERE ID = 1; UPDATE LISTINO SET PREZZO = 20 WHERE ID = 3");
    TCorvaneQuery& query = FailingScript();
    int calls = 0;
    query.OnQueryError = [&](TComponent*, const std::exception& E, TAbortAction& Action) {
      ++calls;
      EXPECT_NE(dynamic_cast<const ECorvaneEngineError*>(&E), nullptr) << c.Name;
      // The retry mends the cause first.
      if (c.Action == aaRetry) Run("CREATE TABLE MANCANTE (X INTEGER)");
      Action = c.Action;
    };
    if (c.Raises) EXPECT_THROW(query.ExecSQL(), EAbort) << c.Name;
    else EXPECT_NO_THROW(query.ExecSQL()) << c.Name;
    EXPECT_EQ(calls, c.Calls) << c.Name;
    EXPECT_EQ(Prezzi(), c.Prezzi) << c.Name;
    if (c.Action == aaRetry) {
      // The 7 shows that the INSERT was run again and not skipped as under Continue, which gives
      // the same prices.
      EXPECT_EQ(Select("SELECT X FROM MANCANTE", "X"), (std::vector<std::string>{"7"}));
      // The Abort case that follows needs the table to be missing again.
      Run("DROP TABLE MANCANTE");
    }
  }
}

TEST_F(QueryErrorTest, AScriptThatStartedATransactionIsRolledBackBeforeTheErrorPassesOn) {
  TCorvaneQuery& query = FailingScript("START TRANSACTION;\n");
  EXPECT_THROW(query.ExecSQL(), ECorvaneEngineError);
  TCorvaneDatabase* database = Session->FindDatabase(Folder.Path());
  // The session may have dropped the database once the query let go of it, so null is accepted as
  // well as a database with no transaction.
  EXPECT_TRUE(database == nullptr || !database->InTransaction());
  // Row 1 is back at 5, although its update to 100 had succeeded before the error.
  EXPECT_EQ(Prezzi(), (std::vector<std::string>{"5", "12", "20", "8", "30"}));
}

// A transaction the caller began is the caller's to end.
TEST_F(QueryErrorTest, ATransactionOfTheCallerStaysOpen) {
  // Opened by the test itself, so the database and its transaction don't depend on the query's own
  // link.
  TCorvaneDatabase& database = *Session->OpenDatabase(Folder.Path());
  database.StartTransaction();
  TCorvaneQuery& query = FailingScript();
  EXPECT_THROW(query.ExecSQL(), ECorvaneEngineError);
  // The first update is still pending inside this transaction; the Rollback below is what returns
  // row 1 from 100 to 5.
  EXPECT_TRUE(database.InTransaction());
  database.Rollback();
  // Balances the OpenDatabase above.
  Session->CloseDatabase(&database);
  EXPECT_EQ(Prezzi(), (std::vector<std::string>{"5", "12", "20", "8", "30"}));
}

}  // namespace
}  // namespace corvane
