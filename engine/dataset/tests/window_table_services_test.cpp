// The table services the application's windows, dialogs and importers use,
// as tables of cases on one small table laid out like the interventions:
// every filter expression they set, Locate with each option set, ranges on
// a named index, FindKey, copies into the in-memory database and the copy
// of the current record on append.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/dataset/corvane_table.h"
#include "table_component_fixture.h"

namespace corvane {
namespace {

// The values of one record, without IDUNICO: that field is ftAutoInc and is assigned on Post, so a
// row's number is its position in kRows plus one.
struct Row {
  int IdUnita;
  const char* Campo;
  const char* Gruppo;
  int Graffato;  // -1: NULL
  bool Riscaldata;
  int TipoVoce;
  double Importo;
  int CodiceAde;
};

// IDUNICO 1 to 7 in this order.
const Row kRows[] = {
    {0, "TRAINANTE1", "Isolamento", 0, true, 1, 100, 1},
    {0, "TRAINATI1", "Infissi comuni", -1, false, 3, 0, 2},
    {1, "TRAINATI2", "Infissi", 1, true, 3, 50, 3},
    {2, "ALTRO", "Facciate", 0, false, 2, 0, 18},
    {2, "SCHERMATURE", "Schermature", -1, true, 1, 20, 2},
    {3, "ECOBONUS1", "Isolamento parziale", 2, false, 3, 10, 1},
    {0, "ALTRO", "Altro", 0, false, 2, 5, 18},
};

class WindowTableServicesTest : public CorvaneTableComponentTest {
 protected:
  // Builds the table from its definitions, fills it from kRows and returns it open on the first
  // row. Field and index definitions have to be in place before CreateTable, and Open follows it.
  // The reference stays valid during the test because the fixture's Tables owns the component.
  TCorvaneTable& Interventi() {
    TCorvaneTable& table = Table("INTERVENTI");
    table.FieldDefs().Add("IDUNICO", ftAutoInc);
    table.FieldDefs().Add("IDUNITA", ftInteger);
    table.FieldDefs().Add("CAMPO", ftString, 20);
    table.FieldDefs().Add("GRUPPO", ftString, 50);
    table.FieldDefs().Add("GRAFFATO", ftInteger);
    table.FieldDefs().Add("RISCALDATA", ftBoolean);
    table.FieldDefs().Add("TIPOVOCE", ftInteger);
    table.FieldDefs().Add("IMPORTOPREVENTIVO", ftBCD, 2);
    table.FieldDefs().Add("CODICEINTERVENTOADE", ftInteger);
    table.IndexDefs().Add("", "IDUNICO", TIndexOptions{ixPrimary});
    // Both named indexes end in IDUNICO, so rows with equal leading fields come in that order. The
    // expected lists of the range test depend on it.
    table.IndexDefs().Add("IdUnitaIndex", "IDUNITA;IDUNICO", TIndexOptions());
    table.IndexDefs().Add("CampoIndex", "CAMPO;IDUNITA;IDUNICO", TIndexOptions());
    table.CreateTable();
    table.Open();
    for (const Row& row : kRows) {
      table.Append();
      table.FieldByName("IDUNITA")->SetAsInteger(row.IdUnita);
      table.FieldByName("CAMPO")->SetAsString(row.Campo);
      table.FieldByName("GRUPPO")->SetAsString(row.Gruppo);
      // A negative value leaves the field unset, and the record is posted with NULL there.
      if (row.Graffato >= 0) table.FieldByName("GRAFFATO")->SetAsInteger(row.Graffato);
      table.FieldByName("RISCALDATA")->SetAsBoolean(row.Riscaldata);
      table.FieldByName("TIPOVOCE")->SetAsInteger(row.TipoVoce);
      table.FieldByName("IMPORTOPREVENTIVO")->SetAsFloat(row.Importo);
      table.FieldByName("CODICEINTERVENTOADE")->SetAsInteger(row.CodiceAde);
      table.Post();
    }
    // The last Post leaves the table on row 7.
    table.First();
    return table;
  }
  // Column reads from the current row onwards, hence the move to the first. The table is left at
  // its end.
  static std::vector<int> Ids(TDataSet& Table) {
    Table.First();
    return Column(Table, "IDUNICO");
  }
};

// A filter expression and the IDUNICO values it should keep, in the order of the primary index.
struct FilterCase {
  const char* Expression;
  std::vector<int> Ids;
};
// GoogleTest finds this by argument-dependent lookup and uses it to show a case by its expression.
void PrintTo(const FilterCase& Case, std::ostream* Out) { *Out << Case.Expression; }

class FilterCases : public WindowTableServicesTest, public testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCases, TheFilterKeepsTheRowsItNames) {
  TCorvaneTable& table = Interventi();
  table.SetFilter(GetParam().Expression);
  table.SetFiltered(true);
  EXPECT_EQ(Ids(table), GetParam().Ids) << GetParam().Expression;
  // The record count has to follow the filter, not the size of the table.
  EXPECT_EQ(table.RecordCount(), static_cast<int>(GetParam().Ids.size()));
  table.SetFiltered(false);
  // Switching the filter off must bring back all seven rows, even after a filter that kept none.
  EXPECT_EQ(Ids(table).size(), std::size(kRows));
}

// The LIKE case for 'TRAINATI%' must leave out row 1, whose CAMPO is "TRAINANTE1". In the last
// case rows 1, 4 and 7 hold 0, while rows 2 and 5 were never given a value and match through
// GRAFFATO=NULL.
INSTANTIATE_TEST_SUITE_P(
    Expressions, FilterCases,
    testing::Values(FilterCase{"IDUNITA=0", {1, 2, 7}}, FilterCase{"IDUNITA>0", {3, 4, 5, 6}},
                    FilterCase{"IDUNICO>0", {1, 2, 3, 4, 5, 6, 7}}, FilterCase{"IDUNICO<0", {}},
                    FilterCase{"IDUNICO=3 OR IDUNICO=7", {3, 7}}, FilterCase{"CAMPO='ALTRO'", {4, 7}},
                    FilterCase{"CAMPO LIKE 'TRAINATI%'", {2, 3}}, FilterCase{"GRUPPO LIKE 'Isolamento%'", {1, 6}},
                    FilterCase{"CODICEINTERVENTOADE=18 OR CODICEINTERVENTOADE=2", {2, 4, 5, 7}},
                    FilterCase{"RISCALDATA=TRUE", {1, 3, 5}}, FilterCase{"TIPOVOCE=3", {2, 3, 6}},
                    FilterCase{"IMPORTOPREVENTIVO>0", {1, 3, 5, 6, 7}},
                    FilterCase{"GRAFFATO=0 OR GRAFFATO=NULL", {1, 2, 4, 5, 7}}));

// One Locate call and the row it should land on. Zero can mean not found because IDUNICO starts at
// 1.
struct LocateCase {
  const char* Name;
  const char* Fields;
  std::vector<TVariant> Values;
  TLocateOptions Options;
  int Found;  // IDUNICO; 0: not found
};
void PrintTo(const LocateCase& Case, std::ostream* Out) { *Out << Case.Name; }

class LocateCases : public WindowTableServicesTest, public testing::WithParamInterface<LocateCase> {};

TEST_P(LocateCases, LocateFindsTheFirstMatchingRowOrStaysPut) {
  TCorvaneTable& table = Interventi();
  // Starting on the last row means that a hit has to move the table backwards, and a miss is
  // recognised by IDUNICO still being 7.
  table.Last();
  const LocateCase& c = GetParam();
  // A single field takes its value as it is; several fields take one array variant with a value
  // for each.
  const TVariant key = c.Values.size() == 1 ? c.Values[0] : TVariant(c.Values);
  EXPECT_EQ(table.Locate(c.Fields, key, c.Options), c.Found != 0);
  EXPECT_EQ(table.FieldByName("IDUNICO")->AsInteger(), c.Found != 0 ? c.Found : 7);
}

// Row 2 is "Infissi comuni" and row 3 is "Infissi". An exact search for "Infissi" passes over row
// 2 and finds 3, while a partial one stops at 2. The names become parts of the test names, so they
// must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Options, LocateCases,
    testing::Values(LocateCase{"Exact", "GRUPPO", {TVariant("Infissi")}, {}, 3},
                    LocateCase{"ExactIsCaseSensitive", "GRUPPO", {TVariant("infissi")}, {}, 0},
                    LocateCase{"CaseInsensitive", "GRUPPO", {TVariant("infissi")}, {loCaseInsensitive}, 3},
                    LocateCase{"PartialTakesTheFirstPrefix", "GRUPPO", {TVariant("Infissi")}, {loPartialKey}, 2},
                    LocateCase{"PartialIsCaseSensitive", "GRUPPO", {TVariant("infissi c")}, {loPartialKey}, 0},
                    LocateCase{"Both", "GRUPPO", {TVariant("infissi C")}, {loCaseInsensitive, loPartialKey}, 2},
                    LocateCase{"TwoFields", "IDUNITA;CAMPO", {TVariant(2), TVariant("ALTRO")}, {}, 4},
                    LocateCase{"TwoFieldsNoMatch", "IDUNITA;CAMPO", {TVariant(1), TVariant("ALTRO")}, {}, 0}),
    [](const testing::TestParamInfo<LocateCase>& Info) { return std::string(Info.param.Name); });

TEST_F(WindowTableServicesTest, ARangeOnANamedIndexKeepsTheLeadingFieldBetweenItsBounds) {
  TCorvaneTable& table = Interventi();
  table.SetIndexName("IdUnitaIndex");
  // One value is given for an index of two fields, so only IDUNITA is bounded. Both bounds are
  // included: rows 4 and 5 have 2, row 6 has 3.
  table.SetRange({TVariant(2)}, {TVariant(3)});
  EXPECT_EQ(Ids(table), (std::vector<int>{4, 5, 6}));
  table.SetRange({TVariant(0)}, {TVariant(0)});
  EXPECT_EQ(Ids(table), (std::vector<int>{1, 2, 7}));
  table.CancelRange();
  // All rows again, still in index order: IDUNITA 0 gives 1, 2 and 7, then 1 gives 3, 2 gives 4
  // and 5, and 3 gives 6.
  EXPECT_EQ(Ids(table), (std::vector<int>{1, 2, 7, 3, 4, 5, 6}));
}

TEST_F(WindowTableServicesTest, FindKeySearchesTheActiveIndex) {
  TCorvaneTable& table = Interventi();
  // No index has been named yet, so the key is looked up in the primary one, on IDUNICO.
  EXPECT_TRUE(table.FindKey({TVariant(5)}));
  EXPECT_EQ(table.FieldByName("CAMPO")->AsString(), "SCHERMATURE");
  EXPECT_FALSE(table.FindKey({TVariant(99)}));
  table.SetIndexName("CampoIndex");
  // Rows 4 and 7 both hold "ALTRO"; the further values single out row 4.
  EXPECT_TRUE(table.FindKey({TVariant("ALTRO"), TVariant(2), TVariant(4)}));
  EXPECT_EQ(table.FieldByName("IDUNICO")->AsInteger(), 4);
}

TEST_F(WindowTableServicesTest, ACopyIntoMemoryReplacesATableOfThatName) {
  // A table with a field that the source lacks, so any remains of its structure would show after
  // the copy.
  TCorvaneTable& old = Table("LAVORO");
  old.SetDatabaseName("MEMORY");
  old.FieldDefs().Add("X", ftInteger);
  old.CreateTable();
  old.Open();
  old.AppendRecord({TVariant(1)});
  old.Close();

  TCorvaneTable& table = Interventi();
  table.CopyTable("MEMORY", "LAVORO");
  TCorvaneTable& copy = Table("LAVORO");
  copy.SetDatabaseName("MEMORY");
  copy.Open();
  EXPECT_EQ(copy.FindField("X"), nullptr);
  EXPECT_EQ(Ids(copy), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  // Closed before the next copy replaces the table it has open.
  copy.Close();

  // Without its data only the structure goes.
  table.CopyTable("MEMORY", "LAVORO", false);
  copy.Open();
  EXPECT_NE(copy.FindField("GRUPPO"), nullptr);
  EXPECT_EQ(copy.RecordCount(), 0);
}

// Append from the last record (Append moves to the end before the new
// record starts), Insert from one in the middle.
TEST_F(WindowTableServicesTest, CopyOnAppendStartsTheNewRowAsACopyOfTheCurrentOne) {
  TCorvaneTable& table = Interventi();
  table.SetCopyOnAppend(true);
  const struct {
    int From;
    bool Append;
    const char* Campo;
    const char* Gruppo;
    double Importo;
  } cases[] = {{7, true, "ALTRO", "Altro", 5}, {3, false, "TRAINATI2", "Infissi", 50}};
  // The seven rows hold 1 to 7, so the two posted below get 8 and 9.
  int next = 8;
  for (const auto& c : cases) {
    // The row that is current here is the one to be copied.
    ASSERT_TRUE(table.FindKey({TVariant(c.From)}));
    if (c.Append)
      table.Append();
    else
      table.Insert();
    EXPECT_EQ(table.FieldByName("CAMPO")->AsString(), c.Campo);
    EXPECT_EQ(table.FieldByName("GRUPPO")->AsString(), c.Gruppo);
    EXPECT_DOUBLE_EQ(table.FieldByName("IMPORTOPREVENTIVO")->AsFloat(), c.Importo);
    // The key is not copied: it stays NULL until Post assigns the next number.
    EXPECT_TRUE(table.FieldByName("IDUNICO")->IsNull());
    table.Post();
    EXPECT_EQ(table.FieldByName("IDUNICO")->AsInteger(), next++);
  }

  table.SetCopyOnAppend(false);
  table.Append();
  EXPECT_TRUE(table.FieldByName("CAMPO")->IsNull());
  // The unposted row is dropped, which leaves the seven original rows and the two copies.
  table.Cancel();
  EXPECT_EQ(table.RecordCount(), 9);
}

}  // namespace
}  // namespace corvane
