// The provider interface of the table and query components, called as a
// provider would call it, and the update object's link to its dataset.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_query_fixture.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_update_object.h"
#include "raised_message.h"

namespace corvane {
namespace {

using testing_support::RaisedMessage;

// Adds helpers to the query fixture. The tests mostly call components through IProviderSupport, so
// they cover the calls a provider makes, then check the outcome with separate SQL or the
// component's own state.
class ProviderSupportTest : public CorvaneQueryTest {
 protected:
  // DATI open through the interface's owner.
  TCorvaneTable& OpenDati() {
    TCorvaneTable& dati = Dati();
    dati.Open();
    return dati;
  }
  // Counts through a separate SELECT, so the result does not depend on the state of the component
  // under test.
  int RowCount(const std::string& Table) { return int(Select("SELECT ID FROM " + Table, "ID").size()); }
  // The error a real insert of a duplicate key raises.
  std::exception_ptr KeyViolation() {
    TCorvaneTable& listino = Table("LISTINO");
    listino.Open();
    try {
      // ID 1 is already taken, so the post inside AppendRecord fails.
      listino.AppendRecord({1, "doppio", 1});
    } catch (...) {
      // The refused record is still pending, and Cancel drops it. The pointer returned next keeps
      // the exception alive after this handler, so callers can rethrow it and compare it by
      // identity.
      listino.Cancel();
      return std::current_exception();
    }
    ADD_FAILURE() << "the duplicate key was accepted";
    // Callers have to test for null before rethrowing.
    return nullptr;
  }
};

// ---- record update

struct TUpdateRecordCase {
  TUpdateAction Answer;
  bool Applied;
};

class ProviderUpdateRecordTest : public ProviderSupportTest,
                                 public ::testing::WithParamInterface<TUpdateRecordCase> {};

TEST_P(ProviderUpdateRecordTest, OnlyUApplied) {
  TCorvaneTable& listino = Table("LISTINO");
  // The query is not opened: the test needs just its address, to see that the same dataset reaches
  // the handler.
  TCorvaneQuery& delta = Query("SELECT * FROM LISTINO");
  TDataSet* seen_dataset = nullptr;
  TUpdateKind seen_kind = ukModify;
  // The starting values differ from the expected ones, uaApplied against uaFail and ukModify
  // against ukDelete, so the checks below can pass only if the handler really received its
  // arguments.
  TUpdateAction preset = uaApplied;
  listino.OnUpdateRecord = [&](TDataSet* DataSet, TUpdateKind UpdateKind, TUpdateAction& Action) {
    seen_dataset = DataSet;
    seen_kind = UpdateKind;
    preset = Action;
    Action = GetParam().Answer;
  };
  IProviderSupport& provider = listino;
  EXPECT_EQ(provider.PSUpdateRecord(ukDelete, &delta), GetParam().Applied);
  EXPECT_EQ(preset, uaFail);
  EXPECT_EQ(seen_dataset, &delta);
  EXPECT_EQ(seen_kind, ukDelete);
}

// Skipping and retrying count as not applied, just like failing: uaApplied alone turns the answer
// into true.
INSTANTIATE_TEST_SUITE_P(Answers, ProviderUpdateRecordTest,
                         ::testing::Values(TUpdateRecordCase{uaFail, false}, TUpdateRecordCase{uaAbort, false},
                                           TUpdateRecordCase{uaSkip, false}, TUpdateRecordCase{uaRetry, false},
                                           TUpdateRecordCase{uaApplied, true}));

// The action is preset to uaFail, so a missing handler and a handler that does nothing give the
// same false.
TEST_F(ProviderSupportTest, WithoutAHandlerNoRecordIsApplied) {
  TCorvaneTable& listino = Table("LISTINO");
  TCorvaneQuery& delta = Query("SELECT * FROM LISTINO");
  EXPECT_FALSE(static_cast<IProviderSupport&>(listino).PSUpdateRecord(ukInsert, &delta));
  // A handler that leaves the action alone does not apply it either.
  bool called = false;
  listino.OnUpdateRecord = [&](TDataSet*, TUpdateKind, TUpdateAction&) { called = true; };
  EXPECT_FALSE(listino.PSUpdateRecord(ukModify, &delta));
  EXPECT_TRUE(called);
}

// Builds a chain of three update errors, to show where the message, the error code and the
// previous code come from.
TEST_F(ProviderSupportTest, AnEngineErrorBecomesAnUpdateErrorWithItsCode) {
  const std::exception_ptr violation = KeyViolation();
  ASSERT_TRUE(violation);
  uint16_t code = 0;
  std::string message;
  try {
    std::rethrow_exception(violation);
  } catch (const ECorvaneEngineError& e) {
    code = e.ErrorCode;
    message = e.MessageUtf8();
  }
  // A code of 0 would make the comparisons below meaningless, since 0 also stands for no code.
  ASSERT_NE(code, 0);
  TCorvaneTable& listino = Table("LISTINO");
  IProviderSupport& provider = listino;
  std::unique_ptr<EUpdateError> first = provider.PSGetUpdateException(violation, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->what(), message);
  EXPECT_EQ(first->ErrorCode(), code);
  EXPECT_EQ(first->PreviousError(), 0);
  // Pointer equality means that the original exception object is handed on, not a copy of it.
  EXPECT_EQ(first->OriginalException(), violation);

  // The next one carries the code of the one before.
  const auto plain = std::make_exception_ptr(std::runtime_error("Prezzo mancante"));
  std::unique_ptr<EUpdateError> second = provider.PSGetUpdateException(plain, first.get());
  EXPECT_STREQ(second->what(), "Prezzo mancante");
  // A standard exception has no engine code and reports 0, while its text is kept.
  EXPECT_EQ(second->ErrorCode(), 0);
  EXPECT_EQ(second->PreviousError(), code);
  EXPECT_EQ(second->OriginalException(), plain);
  std::unique_ptr<EUpdateError> third = provider.PSGetUpdateException(violation, second.get());
  EXPECT_EQ(third->ErrorCode(), code);
  // Just the direct predecessor counts: second has code 0, so the code of first does not come
  // through.
  EXPECT_EQ(third->PreviousError(), 0);
}

// ---- what the components answer

TEST_F(ProviderSupportTest, SQLIsSupportedAndNamesAreQuotedWithDoubleQuotes) {
  TCorvaneTable& table = Table("LISTINO");
  TCorvaneQuery& query = Query("SELECT * FROM LISTINO");
  // The casts give the list a common element type, which a table pointer and a query pointer do
  // not have by themselves.
  for (IProviderSupport* provider : {static_cast<IProviderSupport*>(&table), static_cast<IProviderSupport*>(&query)}) {
    EXPECT_TRUE(provider->PSIsSQLSupported());
    EXPECT_FALSE(provider->PSIsSQLBased());
    EXPECT_EQ(provider->PSGetQuoteChar(), "\"");
  }
}

TEST_F(ProviderSupportTest, ResetRefreshesTheCursor) {
  TCorvaneTable& listino = Table("LISTINO");
  listino.SetFilter("PREZZO > 10");
  listino.SetFiltered(true);
  listino.Open();
  ASSERT_EQ(listino.FilterRecordCount(), 3);
  // This insert bypasses the open table. Its price of 40 passes the filter, so the count must go
  // from 3 to 4 once PSReset has refreshed the cursor.
  Run("INSERT INTO LISTINO (ID, NOME, PREZZO) VALUES (6, 'staffa', 40)");
  listino.PSReset();
  EXPECT_EQ(listino.FilterRecordCount(), 4);
  listino.First();
  EXPECT_EQ(Column(listino, "ID"), (std::vector<int>{2, 3, 5, 6}));
  listino.Close();
  listino.PSReset();  // nothing to refresh
}

TEST_F(ProviderSupportTest, TheTableNameIsTheCommandText) {
  TCorvaneTable& table = Table("LISTINO");
  IProviderSupport& provider = table;
  EXPECT_EQ(provider.PSGetTableName(), "LISTINO");
  // An empty text is ignored and does not clear the table name.
  provider.PSSetCommandText("");
  EXPECT_EQ(table.TableName(), "LISTINO");
  provider.PSSetCommandText("DATI");
  EXPECT_EQ(table.TableName(), "DATI");
  EXPECT_EQ(provider.PSGetTableName(), "DATI");
  const std::string folder = Folder.Path() + "/altra";
  // A text with a path is split: its last part becomes the table name, and the database moves away
  // from the fixture's folder.
  provider.PSSetCommandText(folder + "/ARCHIVIO");
  EXPECT_EQ(table.TableName(), "ARCHIVIO");
  EXPECT_NE(table.DatabaseName(), Folder.Path());
}

struct TIndexTypesCase {
  TIndexOptions Types;
  std::vector<std::string> Fields;
};

class ProviderIndexDefsTest : public ProviderSupportTest, public ::testing::WithParamInterface<TIndexTypesCase> {};

TEST_P(ProviderIndexDefsTest, CopiesTheIndexesOfTheRequestedTypes) {
  TCorvaneTable& dati = Dati();
  // The table has not been opened; its indexes can be listed while it is closed.
  std::unique_ptr<TIndexDefs> indexes = static_cast<IProviderSupport&>(dati).PSGetIndexDefs(GetParam().Types);
  ASSERT_NE(indexes, nullptr);
  std::vector<std::string> fields;
  for (int i = 0; i < indexes->Count(); ++i) fields.push_back((*indexes)[i]->Fields());
  EXPECT_EQ(fields, GetParam().Fields);
  // A copy: the table's own stay as they are.
  if (indexes->Count() > 0) (*indexes)[0]->SetFields("NOME");
  EXPECT_EQ(dati.IndexDefs()[0]->Fields(), "IDUNICO");
}

// An empty set asks for no particular type and returns all three indexes. A type that no index has
// gives an empty collection, not null.
INSTANTIATE_TEST_SUITE_P(
    Types, ProviderIndexDefsTest,
    ::testing::Values(TIndexTypesCase{TIndexOptions(), {"IDUNICO", "ORDINE;IDUNICO", "IDUNITA"}},
                      TIndexTypesCase{TIndexOptions{ixPrimary}, {"IDUNICO"}},
                      TIndexTypesCase{TIndexOptions{ixPrimary, ixCaseInsensitive}, {"IDUNICO"}},
                      TIndexTypesCase{TIndexOptions{ixDescending}, {}}));

struct TDefaultOrderCase {
  std::string IndexName, IndexFieldNames;
  std::string Fields;  // empty: no order
};

class ProviderDefaultOrderTest : public ProviderSupportTest,
                                 public ::testing::WithParamInterface<TDefaultOrderCase> {};

TEST_P(ProviderDefaultOrderTest, FollowsTheIndexInUse) {
  TCorvaneTable& dati = OpenDati();
  // Empty names are not assigned, so the last case tests a table left on its own default index.
  if (!GetParam().IndexName.empty()) dati.SetIndexName(GetParam().IndexName);
  if (!GetParam().IndexFieldNames.empty()) dati.SetIndexFieldNames(GetParam().IndexFieldNames);
  std::unique_ptr<TIndexDefs> order = dati.PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->Count(), 1);
  EXPECT_EQ((*order)[0]->Fields(), GetParam().Fields);
}

// Naming ORDINE yields that index's two fields, ORDINE;IDUNICO. Choosing by field name yields
// IDUNITA, and with neither set the order is the primary index's IDUNICO.
INSTANTIATE_TEST_SUITE_P(Indexes, ProviderDefaultOrderTest,
                         ::testing::Values(TDefaultOrderCase{"ORDINE", "", "ORDINE;IDUNICO"},
                                           TDefaultOrderCase{"", "IDUNITA", "IDUNITA"},
                                           TDefaultOrderCase{"", "", "IDUNICO"}));

TEST_F(ProviderSupportTest, NoDefaultOrderWithoutTheIndexFields) {
  // Closed, the table has no fields for an index to stand on.
  TCorvaneTable& dati = Dati();
  // The answer is null, not an empty collection, so a caller has to test it before use.
  EXPECT_EQ(dati.PSGetDefaultOrder(), nullptr);
}

TEST_F(ProviderSupportTest, KeyFieldsAreTheMarkedOnesElseAUniqueIndexs) {
  TCorvaneTable& dati = OpenDati();
  IProviderSupport& provider = dati;
  EXPECT_EQ(provider.PSGetKeyFields(), "IDUNICO");
  // Marked fields replace the index's key instead of adding to it: IDUNICO is absent from the next
  // answer.
  dati.FieldByName("ORDINE")->ProviderFlags.Include(pfInKey);
  dati.FieldByName("NOME")->ProviderFlags.Include(pfInKey);
  EXPECT_EQ(provider.PSGetKeyFields(), "ORDINE;NOME");
  TCorvaneTable& missing = Table("MANCANTE");
  // A table without known keys answers with an empty string and raises nothing.
  EXPECT_EQ(missing.PSGetKeyFields(), "");
}

TEST_F(ProviderSupportTest, ParametersBecomeARangeOverTheActiveIndex) {
  TCorvaneTable& dati = Dati();
  dati.SetIndexName("IDUNITA");
  TCorvaneParams named;
  named.CreateParam(ftInteger, "IDUNITA")->SetAsInteger(20);
  // The table is still closed at this point; setting the parameters opens it, as the next check
  // demands.
  dati.PSSetParams(&named);
  ASSERT_TRUE(dati.Active());
  EXPECT_TRUE(dati.Ranged());
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{3, 4}));

  // An unnamed parameter sets the index field of its place.
  TCorvaneParams unnamed;
  unnamed.CreateParam(ftInteger, "")->SetAsInteger(10);
  // The new range replaces the former one. With 10 in the first index field the rows are 1 and 2,
  // where 20 gave 3 and 4.
  dati.PSSetParams(&unnamed);
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNICO"), (std::vector<int>{1, 2}));

  // Null removes the range, and all five rows are visible again.
  dati.PSSetParams(nullptr);
  EXPECT_FALSE(dati.Ranged());
  dati.First();
  EXPECT_EQ(Column(dati, "IDUNICO").size(), 5u);
}

TEST_F(ProviderSupportTest, TheQuerysParametersAreACopy) {
  TCorvaneQuery& query = Query("SELECT NOME FROM LISTINO WHERE PREZZO > :minimo");
  query.ParamByName("minimo")->SetAsInteger(25);
  IProviderSupport& provider = query;
  const TCorvaneParams* copy = provider.PSGetParams();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, &query.Params());
  EXPECT_EQ(copy->ParamByName("minimo")->AsInteger(), 25);
  // Writes through the const pointer on purpose: if the parameters were shared, the query's own
  // value would change to 1.
  const_cast<TCorvaneParams*>(copy)->ParamByName("minimo")->SetAsInteger(1);
  EXPECT_EQ(query.ParamByName("minimo")->AsInteger(), 25);
  query.Open();
  // With 25 just tassello qualifies. A limit of 1 would also let in dado, which costs at least 20,
  // as the statement test below shows.
  EXPECT_EQ(Texts(query, "NOME"), (std::vector<std::string>{"tassello"}));
}

// Empty OrderFields mean that no order is expected at all, so the test wants null, not a
// definition without fields.
struct TSQLTextCase {
  std::string SQL;
  std::string TableName, OrderFields, DescFields;
};

class ProviderSQLTextTest : public ProviderSupportTest, public ::testing::WithParamInterface<TSQLTextCase> {};

TEST_P(ProviderSQLTextTest, TableNameAndDefaultOrderComeFromTheText) {
  TCorvaneQuery& query = Query(GetParam().SQL);
  IProviderSupport& provider = query;
  EXPECT_EQ(provider.PSGetTableName(), GetParam().TableName);
  std::unique_ptr<TIndexDefs> order = provider.PSGetDefaultOrder();
  if (GetParam().OrderFields.empty()) {
    EXPECT_EQ(order, nullptr);
    return;
  }
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->Count(), 1);
  EXPECT_EQ((*order)[0]->Fields(), GetParam().OrderFields);
  EXPECT_EQ((*order)[0]->DescFields(), GetParam().DescFields);
  // The option is set as soon as one field is descending, even if others ascend: in NOME desc,
  // PREZZO just NOME appears in DescFields.
  EXPECT_EQ((*order)[0]->Options().Contains(ixDescending), !GetParam().DescFields.empty());
}

// A single table gives its name without quotes or alias, while a list, a join or a subquery as
// source gives none. The join still yields its order, so the two answers are independent. Ordering
// by a column number or an expression gives no order, as no field can be named. A FROM inside a
// string literal or a subquery in the select list is passed over.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProviderSQLTextTest,
    ::testing::Values(
        TSQLTextCase{"SELECT NOME FROM LISTINO WHERE PREZZO > 10", "LISTINO", "", ""},
        TSQLTextCase{"select l.NOME from LISTINO l order by l.NOME desc, PREZZO", "LISTINO", "NOME;PREZZO", "NOME"},
        TSQLTextCase{"SELECT * FROM \"LISTINO\" AS L ORDER BY ID ASC", "LISTINO", "ID", ""},
        TSQLTextCase{"SELECT * FROM LISTINO, DATI", "", "", ""},
        TSQLTextCase{"SELECT * FROM LISTINO INNER JOIN DATI ON ID = IDUNICO ORDER BY NOME", "", "NOME", ""},
        TSQLTextCase{"SELECT * FROM (SELECT * FROM LISTINO) ORDER BY 1", "", "", ""},
        TSQLTextCase{"SELECT 'FROM X' AS T, (SELECT MAX(ID) FROM DATI) FROM LISTINO ORDER BY PREZZO + 1", "LISTINO",
                     "", ""},
        TSQLTextCase{"UPDATE LISTINO SET PREZZO = 0", "", "", ""}));

TEST_F(ProviderSupportTest, ExecuteRunsTheQuerysText) {
  TCorvaneQuery& query = Query("UPDATE LISTINO SET PREZZO = 0 WHERE ID < 3");
  static_cast<IProviderSupport&>(query).PSExecute();
  EXPECT_EQ(query.RowsAffected(), 2);
  // Reading back exactly rows 1 and 2 also shows that the WHERE clause was respected.
  EXPECT_EQ(Select("SELECT ID FROM LISTINO WHERE PREZZO = 0", "ID"), (std::vector<std::string>{"1", "2"}));
}

TEST_F(ProviderSupportTest, StatementsHandBackTheirResultAsADataset) {
  TCorvaneTable& listino = Table("LISTINO");
  IProviderSupport& provider = listino;
  TCorvaneParams params;
  params.CreateParam(ftInteger, "p")->SetAsInteger(20);
  std::unique_ptr<TDataSet> result;
  // The result is handed over through the last argument, and the caller owns it.
  provider.PSExecuteStatement("SELECT NOME FROM LISTINO WHERE PREZZO >= :p ORDER BY NOME", &params, &result);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(Texts(*result, "NOME"), (std::vector<std::string>{"dado", "tassello"}));
  // The result is released before the next statement deletes from the same table.
  result.reset();
  // Null in place of the result leaves just the count. The same parameter selects the two rows
  // listed above, so 2 are deleted.
  EXPECT_EQ(provider.PSExecuteStatement("DELETE FROM LISTINO WHERE PREZZO >= :p", &params, nullptr), 2);
  // The table component was not opened, and running statements through it leaves no database
  // attached.
  EXPECT_EQ(listino.Database(), nullptr);
}

// ---- transactions

class ProviderTransactionTest : public ProviderSupportTest, public ::testing::WithParamInterface<bool> {};

// Runs once with commit and once with rollback. PSStartTransaction attaches a database to a closed
// table and marks the hold with dbfProvider.
TEST_P(ProviderTransactionTest, HoldTheDatabaseUntilTheyEnd) {
  const bool commit = GetParam();
  TCorvaneTable& listino = Table("LISTINO");
  IProviderSupport& provider = listino;
  provider.PSStartTransaction();
  EXPECT_TRUE(listino.DBFlags().test(dbfProvider));
  ASSERT_NE(listino.Database(), nullptr);
  EXPECT_TRUE(listino.Database()->InTransaction());
  EXPECT_TRUE(provider.PSInTransaction());
  listino.Open();
  listino.AppendRecord({6, "staffa", 40});
  // Closing gives up the table's own use of the database, so what keeps it attached below is the
  // provider flag alone.
  listino.Close();
  // The database is still held by the transaction.
  EXPECT_NE(listino.Database(), nullptr);
  provider.PSEndTransaction(commit);
  EXPECT_FALSE(listino.DBFlags().test(dbfProvider));
  // The table is already closed, so ending the transaction removes the last hold and the database
  // is detached.
  EXPECT_EQ(listino.Database(), nullptr);
  EXPECT_FALSE(provider.PSInTransaction());
  // Starting from five rows, the appended one survives a commit and disappears on rollback.
  EXPECT_EQ(RowCount("LISTINO"), commit ? 6 : 5);
}

INSTANTIATE_TEST_SUITE_P(CommitOrRollback, ProviderTransactionTest, ::testing::Bool());

TEST_F(ProviderSupportTest, EndingNoTransactionRaisesAndLetsTheDatabaseGo) {
  TCorvaneTable& listino = Table("LISTINO");
  listino.Open();
  // Sets the flag by hand to imitate a held database without starting a transaction.
  listino.SetDBFlag(dbfProvider, true);
  EXPECT_NE(RaisedMessage([&] { listino.PSEndTransaction(true); }).find("has no active transaction"),
            std::string::npos);
  // The flag is cleared although the call raised, so a failed end does not keep the database held.
  // The table is still open, so its own dbfOpened stays.
  EXPECT_FALSE(listino.DBFlags().test(dbfProvider));
  EXPECT_TRUE(listino.DBFlags().test(dbfOpened));
  // Without a database nothing is asked.
  listino.Close();
  // An empty message means that nothing was raised.
  EXPECT_EQ(RaisedMessage([&] { listino.PSEndTransaction(false); }), "");
}

// ---- the update object

class TRecordingUpdateObject : public TCorvaneDataSetUpdateObject {
 public:
  using TCorvaneDataSetUpdateObject::TCorvaneDataSetUpdateObject;
  TCorvaneDataSet* GetDataSet() override { return FDataSet; }
  // Counts the assignments, so a test can tell a link written again from one left alone.
  void SetDataSet(TCorvaneDataSet* ADataSet) override {
    FDataSet = ADataSet;
    ++Changes;
  }
  void Apply(TUpdateKind UpdateKind) override { Applied.push_back(UpdateKind); }
  int Changes = 0;
  std::vector<TUpdateKind> Applied;

 private:
  TCorvaneDataSet* FDataSet = nullptr;
};

// The link has two ends, and SetUpdateObject keeps them in step: when b takes the object, a must
// lose it, or two datasets would claim the same one.
TEST(CorvaneUpdateObjectTest, FollowsTheLastDatasetThatTookIt) {
  // None of these components has an owner, because they live on the stack and an owner would try
  // to delete them.
  TCorvaneQuery a(nullptr), b(nullptr);
  TRecordingUpdateObject object(nullptr);
  a.SetUpdateObject(&object);
  EXPECT_EQ(object.DataSet(), &a);
  b.SetUpdateObject(&object);
  EXPECT_EQ(a.UpdateObject(), nullptr);
  EXPECT_EQ(b.UpdateObject(), &object);
  EXPECT_EQ(object.DataSet(), &b);
  // Writing it again changes nothing.
  const int changes = object.Changes;
  b.SetUpdateObject(&object);
  EXPECT_EQ(object.Changes, changes);
  EXPECT_EQ(object.DataSet(), &b);
}

TEST(CorvaneUpdateObjectTest, ReplacingItLetsTheOldOneGo) {
  TCorvaneTable table(nullptr), other(nullptr);
  TRecordingUpdateObject first(nullptr), second(nullptr);
  table.SetUpdateObject(&first);
  table.SetUpdateObject(&second);
  EXPECT_EQ(first.DataSet(), nullptr);
  EXPECT_EQ(second.DataSet(), &table);
  // An old object that no longer points back is left where it points.
  second.SetDataSetLink(&other);
  table.SetUpdateObject(&first);
  EXPECT_EQ(second.DataSet(), &other);
  EXPECT_EQ(first.DataSet(), &table);
  // Null detaches the object and clears both ends.
  table.SetUpdateObject(nullptr);
  EXPECT_EQ(first.DataSet(), nullptr);
  EXPECT_EQ(table.UpdateObject(), nullptr);
}

// The inner scopes decide which side dies first; the survivor must not keep a pointer to the
// destroyed one.
TEST(CorvaneUpdateObjectTest, DestroyingEitherSideBreaksTheLink) {
  TRecordingUpdateObject object(nullptr);
  {
    TCorvaneQuery b(nullptr);
    b.SetUpdateObject(&object);
    ASSERT_EQ(object.DataSet(), &b);
  }
  EXPECT_EQ(object.DataSet(), nullptr);

  TCorvaneTable table(nullptr);
  {
    TRecordingUpdateObject short_lived(nullptr);
    table.SetUpdateObject(&short_lived);
  }
  EXPECT_EQ(table.UpdateObject(), nullptr);
  // An object whose dataset was destroyed can be linked again.
  table.SetUpdateObject(&object);
  EXPECT_EQ(object.DataSet(), &table);
}

}  // namespace
}  // namespace corvane
