/*
 * Exercises the record helpers on in-memory datasets: posting, copying, display order, tree
 * collection and lenient conversion of variants and text. Most tests use the fixture's table T,
 * where Add appends a record, returns its id and leaves it current. Because the helpers start from
 * the current record, tests position T with LocateInteger before the call. Posts counts the stored
 * changes per id and is cleared after the rows are set up, so that only the helper's own posts
 * count. Failure tests also check that copy-on-append and disabled controls do not outlast an
 * exception.
 */
#include "app/store/record_helpers.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "dossier_table_fixture.h"
#include "engine/dataset/data_source.h"

namespace arv {
namespace {

using corvane::TMemoryDataSet;
using corvane::TVariant;

// ---- posting

TEST_F(DossierTableTest, PostIfEditingPostsOnlyEditsAndInserts) {
  // A null dataset is accepted and ignored.
  PostIfEditing(nullptr);
  Add(1, 0);
  PostIfEditing(&T);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  T.Edit();
  T.FieldByName("DESCRIZIONE")->SetAsString("cambiata");
  PostIfEditing(&T);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  EXPECT_EQ(*T.Rows[0].Values[3], "cambiata");
  // A record appended without any value is still an insert, so it is posted and becomes the second
  // row.
  T.Append();
  PostIfEditing(&T);
  EXPECT_EQ(T.Rows.size(), 2u);
  T.Close();
  // A closed dataset is neither posted nor opened.
  PostIfEditing(&T);
  EXPECT_FALSE(T.Active());
}

// Both datasets belong to the form and have an insert pending, yet PostAllTables must pass them
// by: the states stay dsInsert and no AfterPost runs. The plain component shows that children
// which are no datasets do no harm.
TEST(PostAllTables, LeavesDataSetsThatAreNoTableComponentsAlone) {
  corvane::TComponent form(nullptr);
  std::vector<std::string> order;
  auto* a = new TMemoryDataSet(&form);
  auto* b = new TMemoryDataSet(&form);
  new corvane::TComponent(&form);
  for (TMemoryDataSet* ds : {a, b}) {
    ds->AddColumn("X", corvane::ftInteger);
    ds->AfterPost = [&order](corvane::TDataSet* d) { order.push_back(d->Name()); };
    ds->Open();
  }
  b->Append();
  a->Append();
  PostAllTables(form);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(a->State(), corvane::dsInsert);
  EXPECT_EQ(b->State(), corvane::dsInsert);
  // The inserts are still pending here, so they are dropped before the test ends.
  a->Cancel();
  b->Cancel();
}

// ---- copies

class CopyRecordFieldsTest : public DossierTableTest {
 protected:
  // Builds a source that overlaps T only in part: T has ORDINE, which is missing here, and PADRE
  // exists on both sides but stays Null in the source. IDUNICO is 77, a value T would not assign
  // itself, so a copied id would show.
  void SetUp() override {
    DossierTableTest::SetUp();
    Source.AddColumn("IDUNICO", corvane::ftAutoInc);
    Source.AddColumn("DESCRIZIONE", corvane::ftString, 40);
    Source.AddColumn("IMPORTO", corvane::ftBCD, 2);
    Source.AddColumn("PADRE", corvane::ftInteger);
    Source.AddColumn("ALTRO", corvane::ftString, 10);
    Source.Open();
    Source.Append();
    Source.FieldByName("IDUNICO")->SetAsInteger(77);
    Source.FieldByName("DESCRIZIONE")->SetAsString("Serramenti");
    Source.FieldByName("IMPORTO")->SetAsString("1500.25");
    Source.Post();
  }
  TMemoryDataSet Source;
};

TEST_F(CopyRecordFieldsTest, AppendCopiesSameNamedFieldsButNeverTheAutoIncrement) {
  // With both flags true the target gets a new record that is already posted on return. With both
  // false, as in the next test, the current record is edited and left in dsEdit for the caller to
  // post.
  CopyRecordFields(Source, T, true, true);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  ASSERT_EQ(T.Rows.size(), 1u);
  EXPECT_EQ(Id(), 1);  // assigned on post, not 77
  EXPECT_EQ(T.FieldByName("DESCRIZIONE")->AsString(), "Serramenti");
  EXPECT_EQ(T.FieldByName("IMPORTO")->AsString(), "1500.25");
  EXPECT_TRUE(T.FieldByName("PADRE")->IsNull());
}

// The record starts with PADRE 9 and ends with Null, so a Null in the source overwrites the
// target's value instead of being skipped. ORDINE has no counterpart in the source and keeps its
// 3.
TEST_F(CopyRecordFieldsTest, EditKeepsNullAndTakesTheSourceText) {
  Add(3, 9, "Vecchia");
  T.Edit();
  T.FieldByName("IMPORTO")->SetAsString("9");
  T.Post();
  // The handler answers differently for display and for editing. The expected "testo Serramenti"
  // shows that the copy uses the editing text, not the display text and not the raw value.
  Source.FieldByName("DESCRIZIONE")->OnGetText = [](corvane::TField* f, std::string& text, bool display) {
    text = display ? "mostrata" : "testo " + f->AsString();
  };
  CopyRecordFields(Source, T, false, false);
  EXPECT_EQ(T.State(), corvane::dsEdit);
  EXPECT_EQ(T.FieldByName("DESCRIZIONE")->AsString(), "testo Serramenti");
  EXPECT_TRUE(T.FieldByName("PADRE")->IsNull());  // Null in the source
  EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 3);  // no such source field
  EXPECT_EQ(Id(), 1);
  T.Post();
  EXPECT_EQ(T.Rows.size(), 1u);
}

// Without a current record there is nothing to copy; the helper reports false and must not leave
// an insert open.
TEST_F(DossierTableTest, DuplicateRecordOnAnEmptyTableIsFalse) {
  EXPECT_FALSE(DuplicateRecord(T));
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  EXPECT_TRUE(T.Rows.empty());
}

TEST_F(DossierTableTest, DuplicateRecordCopiesWithANewIdAsItsOrder) {
  Add(1, 0, "Prima");
  const int second = Add(2, 5, "Seconda");
  T.Edit();
  T.FieldByName("NOTE")->SetAsString("riga 1\r\nriga 2");
  T.FieldByName("IMPORTO")->SetAsString("12.5");
  T.Post();
  Add(3, 0, "Terza");
  // Add(3, ...) left the third record current, so the cursor goes back to the one to be copied.
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", second));
  ASSERT_TRUE(DuplicateRecord(T));
  EXPECT_EQ(T.State(), corvane::dsBrowse);
  EXPECT_EQ(Id(), 4);
  // ORDINE follows the new id: the copied record had 2, the copy gets 4, which puts it after the
  // three existing rows.
  EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 4);
  EXPECT_EQ(T.FieldByName("PADRE")->AsInteger(), 5);
  EXPECT_EQ(T.FieldByName("DESCRIZIONE")->AsString(), "Seconda");
  EXPECT_EQ(T.FieldByName("NOTE")->AsString(), "riga 1\r\nriga 2");
  EXPECT_EQ(T.FieldByName("IMPORTO")->AsString(), "12.5");
  EXPECT_EQ(T.Rows.size(), 4u);
  // The copy-on-append is over: a new record starts blank.
  T.Append();
  EXPECT_TRUE(T.FieldByName("DESCRIZIONE")->IsNull());
  T.Cancel();
}

// This dataset has no ORDINE column, so the step that sets the order from the id must be left out
// without an error. The id 8 is not copied either, and the field stays Null.
TEST_F(DossierTableTest, DuplicateRecordWithoutOrderFieldLeavesTheRest) {
  TMemoryDataSet plain;
  plain.AddColumn("IDUNICO", corvane::ftAutoInc);
  plain.AddColumn("NOME", corvane::ftString, 10);
  plain.Open();
  plain.AppendRecord({TVariant(int32_t(8)), TVariant("x")});
  ASSERT_TRUE(DuplicateRecord(plain));
  EXPECT_EQ(plain.Rows.size(), 2u);
  EXPECT_EQ(plain.FieldByName("NOME")->AsString(), "x");
  EXPECT_TRUE(plain.FieldByName("IDUNICO")->IsNull());  // this dataset assigns no ids
}

TEST_F(DossierTableTest, CopyOnAppendEndsAlsoWhenThePostFails) {
  Add(1, 0, "Unica");
  bool fail = true;
  std::vector<std::string> newRecords;
  // Records what the description holds when the new-record handler runs: "Unica" shows that the
  // copy came first, and the empty text that the later append copied nothing.
  T.OnNewRecord = [&newRecords](corvane::TDataSet* d) {
    newRecords.push_back(d->FieldByName("DESCRIZIONE")->AsString());
  };
  // Wraps the handler already installed on T; while fail is true, the exception comes before that
  // handler is reached.
  auto post = T.BeforePost;
  T.BeforePost = [&fail, post](corvane::TDataSet* d) {
    if (fail) throw std::runtime_error("Disco pieno");
    post(d);
  };
  EXPECT_THROW(DuplicateRecord(T), std::runtime_error);
  // The failed post leaves the insert pending. It has to be cancelled before Append can show a
  // blank record.
  T.Cancel();
  fail = false;
  T.Append();
  EXPECT_TRUE(T.FieldByName("DESCRIZIONE")->IsNull());
  T.Cancel();
  // The dataset's own handler ran after the copy both times, and stays.
  EXPECT_EQ(newRecords, (std::vector<std::string>{"Unica", ""}));
  EXPECT_EQ(T.Rows.size(), 1u);
}

// ---- display order

TEST_F(DossierTableTest, AssignOrderFromIdIsFalseForIdZero) {
  // The first record has id 1 and order 5, so the first call changes the order to 1. In the second
  // call the id field holds 0: the result is false, but the 0 is still written to ORDINE and
  // posted.
  Add(5, 0);
  EXPECT_TRUE(AssignOrderFromId(T, "IDUNICO", "ORDINE"));
  EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 1);
  T.Edit();
  T.FieldByName("PADRE")->SetAsInteger(0);
  EXPECT_FALSE(AssignOrderFromId(T, "PADRE", "ORDINE"));  // posts the pending edit first
  EXPECT_EQ(T.FieldByName("ORDINE")->AsInteger(), 0);
  EXPECT_EQ(T.State(), corvane::dsBrowse);
}

// One shift: Orders and After list the records in the order they were added, Current is an index
// into them, and Returned is the order the current record had before the shift.
struct ShiftCase {
  std::vector<int> Orders;
  int Current;  // index of the current record
  int Delta;
  std::vector<int> After;
  int Returned;
};

// gtest prints this text for a failing case, for example "from 20 by 5" for the first one.
void PrintTo(const ShiftCase& c, std::ostream* os) { *os << "from " << c.Orders[size_t(c.Current)] << " by " << c.Delta; }

class ShiftOrder : public DossierTableTest, public testing::WithParamInterface<ShiftCase> {};

TEST_P(ShiftOrder, ShiftsTheCurrentAndEveryLaterRecordOnce) {
  const ShiftCase& c = GetParam();
  std::vector<int> ids;
  for (int o : c.Orders) ids.push_back(Add(o, 0));
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", ids[size_t(c.Current)]));
  // Adding the rows was counted as well; from here on only the shift's posts count.
  Posts.clear();
  EXPECT_EQ(ShiftRecordOrder(T, "ORDINE", c.Delta), c.Returned);
  EXPECT_EQ(Column("ORDINE"), c.After);
  // A shifted record must be posted exactly once and an unshifted one not at all. A record that
  // moved ahead of the walk and was met again would show a second post and a doubled delta.
  for (size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(Posts[ids[i]], c.After[i] != c.Orders[i] ? 1 : 0) << i;
  EXPECT_FALSE(T.ControlsDisabled());
}

// In the first case the current order is 20 and the delta 5: 10 stays, 20 and 30 become 25 and 35,
// and 20 is returned. In the second, 2 becomes 3 while another record still has 3, which must not
// confuse the walk. The last case moves 3 down to 2 and shows that equal orders are accepted.
INSTANTIATE_TEST_SUITE_P(Orders, ShiftOrder,
                         testing::Values(ShiftCase{{10, 20, 30}, 1, 5, {10, 25, 35}, 20},
                                         ShiftCase{{1, 2, 3}, 1, 1, {1, 3, 4}, 2},
                                         ShiftCase{{1, 2, 3}, 0, 10, {11, 12, 13}, 1},
                                         ShiftCase{{1, 2, 3}, 2, -1, {1, 2, 2}, 3}));

// Grid rows by id, as the check-list grid keeps them.
class FakeGridRows : public IOrderedGridRows {
 public:
  // Looks with count first, because operator[] on the map would create a row 0 for an unknown id.
  // The answer -1 means that the id has no row.
  int RowIndex(int64_t Id) override { return Index.count(Id) ? Index[Id] : -1; }
  // Logs the call as well as storing it, so that tests can check which rows were moved and in what
  // sequence.
  void SetRowIndex(int64_t Id, int I) override {
    Index[Id] = I;
    Moves.push_back({Id, I});
  }
  std::map<int64_t, int> Index;
  std::vector<std::pair<int64_t, int>> Moves;
};

TEST_F(DossierTableTest, ShiftChecklistOrderMovesTheShiftedGridRows) {
  const int a = Add(1, 0), b = Add(2, 0), c = Add(3, 0);
  FakeGridRows grid;
  grid.Index = {{a, 0}, {b, 1}};  // c has no row
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", b));
  // The grid index moves by the same delta as the order: b goes from row 1 to row 3. Record a lies
  // before the current one and is not touched, and c is shifted in the table but has no row to
  // move.
  EXPECT_EQ(ShiftChecklistOrder(T, "ORDINE", &grid, 2), 2);
  EXPECT_EQ(Column("ORDINE"), (std::vector<int>{1, 4, 5}));
  EXPECT_EQ(grid.Moves, (std::vector<std::pair<int64_t, int>>{{b, 3}}));
  EXPECT_EQ(grid.RowIndex(c), -1);
}

// Records a and b share group 7, so moving b up exchanges their orders 2 and 1. The grid is told
// only about the moved record, b to row 0, and the cursor is back on b afterwards.
TEST_F(DossierTableTest, MoveRecordOrderSwapsWithinTheGroup) {
  const int a = Add(1, 7), b = Add(2, 7), c = Add(3, 8);
  FakeGridRows grid;
  grid.Index = {{a, 0}, {b, 1}, {c, 2}};
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", b));
  MoveRecordOrder(T, true, &grid, "IDUNICO", "ORDINE", "PADRE");
  EXPECT_EQ(Column("ORDINE"), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(Id(), b);
  EXPECT_EQ(grid.Moves, (std::vector<std::pair<int64_t, int>>{{b, 0}}));
  EXPECT_FALSE(T.ControlsDisabled());
}

// A move that has no neighbour to swap with. Current is an index into the three rows of the test,
// and an empty GroupField means that no group limits the move.
struct NoMoveCase {
  const char* Name;
  int Current;  // index
  bool Up;
  const char* GroupField;
};

void PrintTo(const NoMoveCase& c, std::ostream* os) { *os << c.Name; }

class MoveOrderNoChange : public DossierTableTest, public testing::WithParamInterface<NoMoveCase> {};

TEST_P(MoveOrderNoChange, LeavesEveryOrder) {
  std::vector<int> ids{Add(1, 7), Add(2, 7), Add(3, 8)};
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", ids[size_t(GetParam().Current)]));
  Posts.clear();
  MoveRecordOrder(T, GetParam().Up, nullptr, "IDUNICO", "ORDINE", GetParam().GroupField);
  EXPECT_EQ(Column("ORDINE"), (std::vector<int>{1, 2, 3}));
  // No post at all may happen; writing the same orders back would also count as a change.
  EXPECT_TRUE(Posts.empty());
  EXPECT_EQ(Id(), ids[size_t(GetParam().Current)]);
}

// The rows have groups 7, 7 and 8. The third row therefore cannot go up, since its upper neighbour
// is in group 7, and the second cannot go down past the end of its group.
INSTANTIATE_TEST_SUITE_P(Cases, MoveOrderNoChange,
                         testing::Values(NoMoveCase{"UpOnTheFirstRowOfAGroup", 2, true, "PADRE"},
                                         NoMoveCase{"DownOnTheLastRowOfAGroup", 1, false, "PADRE"},
                                         NoMoveCase{"UpOnTheFirstRow", 0, true, ""},
                                         NoMoveCase{"DownOnTheLastRow", 2, false, "PADRE"}));

// The rows differ in PADRE, 7 and 8, but with GRUPPO as the group field this does not stop the
// move. The two orders are exchanged as they are, 1 and 3, rather than raised or lowered by one.
TEST_F(DossierTableTest, MoveRecordOrderWithoutGroupFieldCrossesGroups) {
  Add(1, 7);
  const int c = Add(3, 8);
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", c));
  MoveRecordOrder(T, true, nullptr, "IDUNICO", "ORDINE", "GRUPPO");
  EXPECT_EQ(Column("ORDINE"), (std::vector<int>{3, 1}));
}

TEST_F(DossierTableTest, OrderRoutinesEnableControlsAgainAfterAFailure) {
  Add(1, 0);
  Add(2, 0);
  // The last record added is current, so moving up has a neighbour and really reaches a post.
  T.BeforePost = [](corvane::TDataSet*) { throw std::runtime_error("Tabella bloccata"); };
  EXPECT_THROW(MoveRecordOrder(T, true, nullptr, "IDUNICO", "ORDINE", ""), std::runtime_error);
  EXPECT_FALSE(T.ControlsDisabled());
  // The failed post left T in an edit, which is dropped before the next routine starts.
  T.Cancel();
  EXPECT_THROW(ShiftRecordOrder(T, "ORDINE", 1), std::runtime_error);
  EXPECT_FALSE(T.ControlsDisabled());
}

// A control that fails whenever the dataset announces a change.
class FailingLink : public corvane::TDataLink {
 protected:
  void DataSetChanged() override { throw std::runtime_error("controllo"); }
};

// The guard enables the controls in its destructor, which announces the change and makes the link
// throw. With no other exception that error reaches the caller. When the block is already being
// left by an exception, a second one escaping the destructor would end the process, so the
// logic_error must come through alone.
TEST_F(DossierTableTest, ControlsDisabledPassesOnTheControlsErrorUnlessAnotherIsUnderway) {
  Add(1, 0);
  corvane::TDataSource source(nullptr);
  source.SetDataSet(&T);
  FailingLink link;
  link.SetDataSource(&source);
  const auto run = [this](bool failInside) {
    ControlsDisabled disabled(T);
    if (failInside) throw std::logic_error("operazione");
  };
  EXPECT_THROW(run(false), std::runtime_error);
  EXPECT_THROW(run(true), std::logic_error);
  EXPECT_FALSE(T.ControlsDisabled());
  link.SetDataSource(nullptr);
}

// ---- trees

TEST_F(DossierTableTest, CollectTreeChildIdsFindsChildrenThatAreNotConsecutive) {
  // In table order a grandchild (3) and another tree's row (5) lie between
  // the siblings 2 and 4, and child 6 comes last.
  const int root = Add(1, 0);      // 1
  Add(2, root);                    // 2
  Add(3, 2);                       // 3, child of 2
  Add(4, 99);                      // 4, elsewhere
  Add(5, root);                    // 5
  Add(6, 3);                       // 6, child of 3
  Add(7, root);                    // 7
  ASSERT_TRUE(LocateInteger(T, "IDUNICO", 4));
  QStringList list;
  CollectTreeChildIds(T, root, list);
  // Depth first: below 2 come its child 3 and grandchild 6 before the siblings 5 and 7. Row 4 has
  // parent 99 and is left out.
  EXPECT_EQ(list, (QStringList{"1", "2", "3", "6", "5", "7"}));
  EXPECT_EQ(Id(), 4);  // the current record is kept
}

TEST_F(DossierTableTest, CollectTreeChildIdsEndsOnACycle) {
  for (int i = 1; i <= 9; ++i) Add(i, 0);
  // Makes 4 and 9 each other's parent. Starting at 4 the walk lists 4, then 9, then finds 4 again
  // in the list and stops.
  for (auto [id, padre] : {std::pair{4, 9}, std::pair{9, 4}}) {
    ASSERT_TRUE(LocateInteger(T, "IDUNICO", id));
    T.Edit();
    T.FieldByName("PADRE")->SetAsInteger(padre);
    T.Post();
  }
  QStringList list;
  CollectTreeChildIds(T, 4, list);
  EXPECT_EQ(list, (QStringList{"4", "9"}));
}

TEST_F(DossierTableTest, CollectTreeChildIdsSkipsIdsAlreadyListed) {
  const int root = Add(1, 0);
  const int child = Add(2, root);
  Add(3, child);
  // With 2 already listed, the walk does not go into it either, so its child 3 is missing from the
  // result. Existing entries stay in front and new ones are appended.
  QStringList list{"2"};
  CollectTreeChildIds(T, root, list);
  EXPECT_EQ(list, (QStringList{"2", "1"}));
}

TEST(CollectModelTreeChildIds, StaysWithinTheModel) {
  TMemoryDataSet rows;
  rows.AddColumn("IDUNICO", corvane::ftInteger);
  rows.AddColumn("IDMODELLO", corvane::ftInteger);
  rows.AddColumn("PADRE", corvane::ftInteger);
  rows.Open();
  // Each row is id, model, parent. Ids 2, 3 and 6 all have parent 1, but 3 belongs to model 20.
  const int data[][3] = {{1, 10, 0}, {2, 10, 1}, {3, 20, 1}, {4, 10, 2}, {5, 20, 3}, {6, 10, 1}};
  for (const auto& r : data) rows.AppendRecord({TVariant(int32_t(r[0])), TVariant(int32_t(r[1])), TVariant(int32_t(r[2]))});
  QStringList list;
  CollectModelTreeChildIds(rows, 1, 10, list);
  EXPECT_EQ(list, (QStringList{"1", "2", "4", "6"}));
  list.clear();
  // The starting id is listed without a check of its model: row 1 belongs to model 10, yet the
  // list begins with 1 and goes on with 3 and 5 of model 20.
  CollectModelTreeChildIds(rows, 1, 20, list);
  EXPECT_EQ(list, (QStringList{"1", "3", "5"}));
}

// ---- variants

struct VariantCase {
  // Label that gtest prints for the case.
  const char* Name;
  TVariant Value;
  bool Bool;
  int64_t Int;
  double Float;
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.Name; }

class VariantReaders : public testing::TestWithParam<VariantCase> {};

TEST_P(VariantReaders, ReadSafely) {
  const VariantCase& c = GetParam();
  // Text cases with Bool false skip the boolean check, so their false is a placeholder and not an
  // expected result.
  if (c.Value.VarType() != corvane::varString || c.Bool) { EXPECT_EQ(VariantToBoolSafe(c.Value), c.Bool); }
  EXPECT_EQ(VariantToIntSafe(c.Value), c.Int);
  EXPECT_DOUBLE_EQ(VariantToFloatSafe(c.Value), c.Float);
}

// The readers differ in what they accept. The integer reader takes Italian text, with dots for
// thousands and a comma for decimals, and cuts towards zero: "1.234,5" gives 1234 and "-3,9" gives
// -3. The float reader gives 0 for text, integers and booleans, and a value only for double,
// currency and BCD. TCurrency counts ten-thousandths, so 25000 is 2.5.
INSTANTIATE_TEST_SUITE_P(
    Values, VariantReaders,
    testing::Values(VariantCase{"Null", TVariant::Null(), false, 0, 0},
                    VariantCase{"ItalianText", TVariant("1.234,5"), false, 1234, 0},
                    VariantCase{"NegativeText", TVariant("-3,9"), false, -3, 0},
                    VariantCase{"NoNumber", TVariant("abc"), false, 0, 0},
                    VariantCase{"Integer", TVariant(int32_t(7)), true, 7, 0},
                    VariantCase{"Zero", TVariant(int32_t(0)), false, 0, 0},
                    VariantCase{"Double", TVariant(2.75), true, 2, 2.75},
                    VariantCase{"Currency", TVariant(corvane::TCurrency{25000}), true, 2, 2.5},
                    VariantCase{"BCD", TVariant::FromBCD("1234.56"), true, 1234, 1234.56},
                    VariantCase{"True", TVariant(true), true, 0, 0}));

struct LenientCase {
  const char* Text;
  double Value;
};

// Quotes the text so that blanks and the empty case can be seen in the output.
void PrintTo(const LenientCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

class LenientNumbers : public testing::TestWithParam<LenientCase> {};

TEST_P(LenientNumbers, TolerateSeparators) { EXPECT_DOUBLE_EQ(LenientTextToFloat(GetParam().Text), GetParam().Value); }

// When both separators occur, the last one marks the decimals, so "1.234,5" and "1,234.5" are both
// 1234.5. A separator that repeats alone groups thousands, and a single one is a decimal mark.
// Blanks around the number are ignored. Text that is no finite number as a whole gives 0, such as
// "12abc", "inf" or a mix in which both separators repeat.
INSTANTIATE_TEST_SUITE_P(Texts, LenientNumbers,
                         testing::Values(LenientCase{"1.234,5", 1234.5}, LenientCase{"1,234.5", 1234.5},
                                         LenientCase{"1.234.567", 1234567}, LenientCase{"1,234,567.25", 1234567.25},
                                         LenientCase{" 2,5 ", 2.5}, LenientCase{"2.5", 2.5},
                                         LenientCase{"-0,75", -0.75}, LenientCase{"1e3", 1000},
                                         LenientCase{"", 0}, LenientCase{"12abc", 0}, LenientCase{"inf", 0},
                                         LenientCase{"1.2.3,4,5", 0}));

}  // namespace
}  // namespace arv
