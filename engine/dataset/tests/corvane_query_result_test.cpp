// Results of the query component as datasets: live and canned results,
// their fields, editing through a live result, releasing the source
// table, row limits, master-driven parameters and Database.Execute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corvane_query_fixture.h"
#include "engine/dataset/corvane_database.h"
#include "engine/sql/query_statement.h"

namespace corvane {
namespace {

using QueryResultTest = CorvaneQueryTest;

// Both cases ask for a live result and keep the prices above 10 (12, 20 and 30). What separates
// them is the ORDER BY: NOME has no index, so the second statement gets a canned result even
// though a live one was requested.
TEST_F(QueryResultTest, AResultShowsTheStatementsOwnColumns) {
  struct Case {
    const char* Name;
    const char* SQL;
    // The kind of result expected, not the kind requested, which is live in both cases.
    bool Live;
    // Expected names in row order. The first entry also picks the row whose DOPPIO is checked.
    std::vector<std::string> Nomi;
  } cases[] = {
      {"Live", "SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO WHERE PREZZO > 10", true, {"bullone", "dado", "tassello"}},
      {"CannedByAnUnindexedOrder", "SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO WHERE PREZZO > 10 ORDER BY NOME DESC",
       false, {"tassello", "dado", "bullone"}},
  };
  for (const Case& c : cases) {
    TCorvaneQuery& query = Query(c.SQL);
    query.SetRequestLive(true);
    query.Open();
    EXPECT_EQ(query.ResultIsLive(), c.Live) << c.Name;
    EXPECT_EQ(FieldNames(query), (std::vector<std::string>{"NOME", "DOPPIO"})) << c.Name;
    EXPECT_EQ(Texts(query, "NOME"), c.Nomi) << c.Name;
    // Texts walks to the end of the result, so the cursor has to go back before a field of the
    // first row is read.
    query.First();
    // The expected value comes from the stored price rather than a literal: bullone at 12 gives 24
    // in the live case, tassello at 30 gives 60 in the canned one.
    EXPECT_EQ(query.FieldByName("DOPPIO")->AsInteger(), 2 * std::stoi(Select(
        "SELECT PREZZO FROM LISTINO WHERE NOME = '" + c.Nomi[0] + "'", "PREZZO")[0])) << c.Name;
    query.Close();
  }
}

// Listing the fields of a closed query runs it for the time and lets go.
TEST_F(QueryResultTest, TheFieldsOfAClosedQueryAreListedWithoutHoldingAnything) {
  for (bool live : {true, false}) {
    TCorvaneQuery& query = Query("SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO");
    query.SetRequestLive(live);
    // Update works on a query that was never opened. The computed column DOPPIO is part of the
    // list, so the definitions come from the statement's result and not from the table.
    query.FieldDefs().Update();
    ASSERT_EQ(query.FieldDefs().Count(), 2) << live;
    EXPECT_EQ(query.FieldDefs()[1]->Name(), "DOPPIO") << live;
    EXPECT_FALSE(query.Active());
    // Two separate holds are checked: the query's link to its database, and the lock on the table
    // as another process sees it.
    EXPECT_EQ(query.Database(), nullptr) << live;
    EXPECT_TRUE(ChildOpensExclusively("LISTINO")) << live;
  }
}

// The edit changes NOME while the filter is on PREZZO, so the row stays within the result after
// the post.
TEST_F(QueryResultTest, AnEditThroughALiveResultReachesTheTable) {
  TCorvaneQuery& query = Query("SELECT NOME, PREZZO*2 AS DOPPIO FROM LISTINO WHERE PREZZO > 10");
  query.SetRequestLive(true);
  query.Open();
  ASSERT_TRUE(query.ResultIsLive());
  ASSERT_TRUE(query.CanModify());
  query.First();
  // Pins the cursor to ID 2, the first row above 10. The final check looks that ID up, so an edit
  // on another row would go unnoticed without this.
  ASSERT_EQ(query.FieldByName("NOME")->AsString(), "bullone");
  query.Edit();
  query.FieldByName("NOME")->SetAsString("bullone M8");
  query.Post();
  query.Close();
  // Read back by a separate query after the close, so the value comes from the table and not from
  // the edited query's buffers.
  EXPECT_EQ(Select("SELECT NOME FROM LISTINO WHERE ID = 2", "NOME"), (std::vector<std::string>{"bullone M8"}));
}

// ReadOnly doesn't turn the result into a canned one: it is still live, but CanModify is false and
// Edit throws.
TEST_F(QueryResultTest, ARequestedReadOnlyQueryRefusesEdits) {
  TCorvaneQuery& query = Query("SELECT NOME FROM LISTINO");
  query.SetRequestLive(true);
  query.SetReadOnly(true);
  query.Open();
  EXPECT_TRUE(query.ResultIsLive());
  EXPECT_FALSE(query.CanModify());
  EXPECT_THROW(query.Edit(), EDatabaseError);
  query.Close();
}

// Closing lets go of the source table: another process can then take it.
TEST_F(QueryResultTest, ClosingAQueryReleasesItsSourceTable) {
  for (bool live : {true, false}) {
    // Both passes request a live result; the unindexed ORDER BY is what makes the second one
    // canned.
    TCorvaneQuery& query = Query(live ? "SELECT NOME FROM LISTINO WHERE PREZZO > 10"
                                      : "SELECT NOME FROM LISTINO WHERE PREZZO > 10 ORDER BY NOME");
    query.SetRequestLive(true);
    query.Open();
    EXPECT_EQ(query.ResultIsLive(), live);
    // The table is known to be held while a live result is open. Nothing is asserted about the
    // canned one at this point.
    if (live) {
      EXPECT_FALSE(ChildOpensExclusively("LISTINO"));
    }
    query.Close();
    EXPECT_TRUE(ChildOpensExclusively("LISTINO")) << (live ? "live" : "canned");
    // Opening again works on a fresh statement.
    query.Open();
    // The two statements return their rows in different orders, so the count is compared: 12, 20
    // and 30 make three.
    EXPECT_EQ(Texts(query, "NOME").size(), 3u);
    query.Close();
  }
}

// An explicitly prepared live query closes its result too, and opens again.
TEST_F(QueryResultTest, APreparedLiveQueryReleasesItsTableOnClose) {
  TCorvaneQuery& query = Query("SELECT NOME FROM LISTINO WHERE PREZZO > 10");
  query.SetRequestLive(true);
  query.Prepare();
  ASSERT_TRUE(query.Prepared());
  query.Open();
  query.Close();
  // The query is still prepared here, so the table is let go by Close itself and not by UnPrepare.
  EXPECT_TRUE(ChildOpensExclusively("LISTINO"));
  query.Open();
  EXPECT_EQ(Texts(query, "NOME"), (std::vector<std::string>{"bullone", "dado", "tassello"}));
  query.Close();
  query.UnPrepare();
  // The link to the database lasts as long as the preparation, and goes with UnPrepare.
  EXPECT_EQ(query.Database(), nullptr);
  // Prepared but never run: unpreparing frees the result made at preparation.
  query.Prepare();
  query.UnPrepare();
  EXPECT_TRUE(ChildOpensExclusively("LISTINO"));
}

TEST_F(QueryResultTest, MaxRowCountLimitsTheRows) {
  std::string inserts;
  // Each INSERT ends in a semicolon, so the table and its thirty rows are made by one script.
  for (int i = 1; i <= 30; ++i) inserts += "INSERT INTO NUMERI (N) VALUES (" + std::to_string(i) + ");";
  Run("CREATE TABLE NUMERI (N INTEGER); " + inserts);
  TCorvaneQuery& query = Query("SELECT N FROM NUMERI");
  query.SetMaxRowCount(10);
  query.Open();
  EXPECT_EQ(Texts(query, "N").size(), 10u);
  query.Close();
  query.Prepare();
  // Changing the limit on a prepared query reaches the existing statement at once, as its handle
  // shows before the next Open.
  query.SetMaxRowCount(4);
  EXPECT_EQ(query.StmtHandle()->MaxNumOfRows(), 4);
  query.Open();
  EXPECT_EQ(Texts(query, "N").size(), 4u);
  query.Close();
  // -1 lifts the limit, and all thirty rows come back without preparing again.
  query.SetMaxRowCount(-1);
  EXPECT_EQ(query.StmtHandle()->MaxNumOfRows(), -1);
  query.Open();
  EXPECT_EQ(Texts(query, "N").size(), 30u);
  query.Close();
  query.UnPrepare();
}

// DA gets its value from the test. IDUNITA is left unset, so it is filled from the master's field
// of the same name and the query runs again as the master moves.
TEST_F(QueryResultTest, UnboundParametersFollowTheMastersCurrentRow) {
  TCorvaneTable& master = Dati();
  master.SetIndexName("ORDINE");
  master.Open();
  TDataSource source(nullptr);
  source.SetDataSet(&master);
  // A live detail is freed and made again on every move.
  for (bool live : {false, true}) {
    // The previous pass left the master on its last row.
    master.First();
    TCorvaneQuery& query =
        Query("SELECT IDUNICO FROM DATI WHERE IDUNITA = :IDUNITA AND IDUNICO >= :DA ORDER BY IDUNICO");
    query.SetRequestLive(live);
    query.ParamByName("DA")->SetAsInteger(2);
    query.SetDataSource(&source);
    int runs = 0;
    query.BeforeExecute = [&](TComponent*) { ++runs; };
    query.Open();
    EXPECT_EQ(query.ResultIsLive(), live);
    EXPECT_EQ(Texts(query, "IDUNICO"), (std::vector<std::string>{"2"}));
    master.Next();
    master.Next();
    EXPECT_EQ(master.FieldByName("IDUNITA")->AsInteger(), 20);
    EXPECT_EQ(Texts(query, "IDUNICO"), (std::vector<std::string>{"3", "4"}));
    master.Last();
    EXPECT_EQ(Texts(query, "IDUNICO"), (std::vector<std::string>{"5"}));
    // One run for Open, two for the Next calls and one for Last. Reading the rows through Texts
    // adds none.
    EXPECT_EQ(runs, 4);
    // The caller's value stays; the master's follows the row.
    EXPECT_TRUE(query.ParamByName("DA")->Bound());
    EXPECT_FALSE(query.ParamByName("IDUNITA")->Bound());
    EXPECT_EQ(query.ParamByName("IDUNITA")->AsInteger(), 30);
    std::vector<TField*> master_fields, detail_fields;
    query.GetDetailLinkFields(master_fields, detail_fields);
    // DA is bound by the caller, so IDUNITA is the one parameter that links to a master field.
    ASSERT_EQ(master_fields.size(), 1u);
    EXPECT_EQ(master_fields[0], master.FieldByName("IDUNITA"));
    EXPECT_TRUE(detail_fields.empty());
    query.Close();
    // The query stays in Queries until TearDown and so outlives the local source; the link is cut
    // while both still exist.
    query.SetDataSource(nullptr);
  }
}

// The source already shows the query's own rows, so accepting it would make the query its own
// master.
TEST_F(QueryResultTest, ADataSourceThatFollowsTheQueryIsRefused) {
  TCorvaneQuery& query = Query("SELECT ID FROM LISTINO");
  TDataSource own(nullptr);
  own.SetDataSet(&query);
  EXPECT_EQ(RaisedMessage([&] { query.SetDataSource(&own); }), "Circular data links are not allowed");
}

TEST_F(QueryResultTest, DatabaseExecuteReturnsTheRowsChanged) {
  TCorvaneDatabase database(nullptr);
  database.SetSessionName("Session_Tabelle");
  database.SetDatabaseName("Listino");
  database.SetDirectory(Folder.Path());
  // Matches the prices 12, 20 and 30, hence three rows.
  EXPECT_EQ(database.Execute("UPDATE LISTINO SET PREZZO = PREZZO + 1 WHERE PREZZO > 10"), 3);
  TCorvaneParams params;
  params.CreateParam(ftInteger, "p")->SetAsInteger(99);
  params.CreateParam(ftInteger, "id")->SetAsInteger(4);
  TCorvaneQuery& query = Query();
  EXPECT_EQ(database.Execute("UPDATE LISTINO SET PREZZO = :p WHERE ID = :id", &params, &query), 1);
  EXPECT_FALSE(query.Active());
  // Query() had set the folder path as the database name; Execute leaves the caller's query under
  // the database's own name instead.
  EXPECT_EQ(query.DatabaseName(), "Listino");
  // Both updates show: 12, 20 and 30 went up by one, and ID 4 went from 8 to 99.
  EXPECT_EQ(Select("SELECT PREZZO FROM LISTINO", "PREZZO"), (std::vector<std::string>{"5", "13", "21", "99", "31"}));
}

TEST_F(QueryResultTest, PlanSaveAndWhatTheStatementReports) {
  TCorvaneQuery& query = Query("SELECT NOME, PREZZO FROM LISTINO WHERE PREZZO > 10 ORDER BY PREZZO");
  // The statement type is unknown until the text has been prepared or run.
  EXPECT_EQ(query.SQLStatementType(), stUnknown);
  EXPECT_FALSE(query.ResultIsLive());
  int saves = 0;
  query.OnSaveProgress = [&](TComponent* Sender, uint16_t) {
    EXPECT_EQ(Sender, &query);
    ++saves;
  };
  // Nothing to save before there is a result.
  const std::set<std::string> files = Files();
  query.SaveToTable(Folder.Path(), "COPIA");
  EXPECT_EQ(Files(), files);
  // Set ahead of Open, since the plan is gathered while the statement runs.
  query.GeneratePlan = true;
  query.Open();
  EXPECT_FALSE(query.Plan().empty());
  EXPECT_GE(query.ExecutionTime(), 0);
  EXPECT_EQ(query.LocaleID(), query.StmtHandle()->LocaleID());
  query.SaveToTable(Folder.Path(), "COPIA");
  EXPECT_GT(saves, 0);
  query.Close();
  // COPIA is read without an ORDER BY, so the names come in the order they were saved, by price:
  // 12, 20, 30.
  EXPECT_EQ(Select("SELECT NOME FROM COPIA", "NOME"), (std::vector<std::string>{"bullone", "dado", "tassello"}));
}

TEST_F(QueryResultTest, ProviderStatementsRunThroughTheDatasetsDatabase) {
  TCorvaneTable& dati = Dati();
  TCorvaneParams params;
  params.CreateParam(ftString, "n")->SetAsString("venti");
  params.CreateParam(ftInteger, "u")->SetAsInteger(20);
  EXPECT_EQ(dati.PSExecuteStatement("UPDATE DATI SET NOME = :n WHERE IDUNITA = :u", &params), 2);
  // The table component was closed, so it borrows its database for the statement and gives it back
  // afterwards.
  EXPECT_EQ(dati.Database(), nullptr);
  std::unique_ptr<TCorvaneQuery> result;
  // The same parameter list serves again although this statement has no :n. The open result is
  // handed over in the unique_ptr, so the caller owns it.
  dati.PSExecuteStatement("SELECT NOME FROM DATI WHERE IDUNITA = :u ORDER BY NOME", &params, &result);
  ASSERT_NE(result, nullptr);
  ASSERT_TRUE(result->Active());
  EXPECT_EQ(Texts(*result, "NOME"), (std::vector<std::string>{"venti", "venti"}));
  // Destroying the result is enough to close it and free DATI.
  result.reset();
  EXPECT_TRUE(ChildOpensExclusively("DATI"));
}

TEST_F(QueryResultTest, ProviderParametersAndCommandText) {
  TCorvaneQuery& query = Query("SELECT NOME FROM LISTINO WHERE PREZZO > :minimo ORDER BY NOME");
  query.ParamByName("minimo")->SetAsInteger(25);
  const TCorvaneParams& copy = *query.PSGetParams();
  EXPECT_TRUE(copy.IsEqual(query.Params()));
  query.Open();
  TCorvaneParams values;
  // The name differs from :minimo in case and still matches. The threshold drops from 25, which
  // lets through tassello alone, to 10, which lets through three rows.
  values.CreateParam(ftInteger, "MINIMO")->SetAsInteger(10);
  query.PSSetParams(&values);
  // New parameters close the open result, so the next Open runs with them.
  EXPECT_FALSE(query.Active());
  query.Open();
  EXPECT_EQ(Texts(query, "NOME"), (std::vector<std::string>{"bullone", "dado", "tassello"}));
  query.PSSetCommandText("");
  EXPECT_TRUE(query.Active());
  // A new command text closes the query and rebuilds its parameters from that text: minimo is gone
  // and id takes its place.
  query.PSSetCommandText("SELECT NOME FROM LISTINO WHERE ID = :id");
  EXPECT_FALSE(query.Active());
  EXPECT_EQ(query.Params().Items(0)->Name(), "id");
}

}  // namespace
}  // namespace corvane
