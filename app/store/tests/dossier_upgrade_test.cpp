// The dossier upgrade over new dossiers built by CreateDossierDatabase from
// a copy of the built seed and over old-layout dossiers that the tests make
// from them (old_dossier_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/store/schema_upgrade.h"
#include "default_session_table.h"
#include "dossier_layout_lists.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/tests/raised_code.h"
#include "old_dossier_fixture.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;
using corvane::TVariant;
using layout_lists::List;
using old_layout::TRows;
using old_layout::TValues;

// The versions a complete upgrade reaches. The keys also tell Minors which tables to read, so a
// table listed here must exist when that helper is called.
const std::map<std::string, int> kFinalMinors = {{"DATI", 11}, {"INTERVENTI", 3}, {"UNITA", 1},
                                                 {"ORGANIGRAMMA", 2}, {"SPESEPERINTERVENTO", 1}};
// Every table of the steps at its oldest layout.
const std::map<std::string, int> kOldest = {{"DATI", 0}, {"INTERVENTI", 0}, {"UNITA", 0},
                                            {"ORGANIGRAMMA", 0}, {"SPESEPERINTERVENTO", 0}};
// The tables that older dossiers may lack.
const std::vector<std::string> kOptionalTables = {"DOCCONTABILE",   "ASSEVERAZIONI",     "DETTAGLIOSOGGETTI",
                                                  "DETTAGLIOINTERVENTISOGGETTI", "ALTREVOCIIMPORTCM", "COMPENSI",
                                                  "COMPENSIRIGHE",  "BONUSFACCIATE"};

// Today's layout of the tables the steps change or create, as sorted entries.
std::vector<std::string> Sorted(std::vector<std::string> Entries) {
  // LayoutDifference relies on this order, since std::set_difference gives wrong results on
  // unsorted ranges.
  std::sort(Entries.begin(), Entries.end());
  return Entries;
}
// Millesimi is the number of decimals expected in UNITA, because an upgrade keeps the precision a
// dossier already has. BONUSFACCIATE and ORGANIGRAMMA have no entry, and at() would throw for
// them.
std::map<std::string, std::vector<std::string>> TodaysLayouts(int Millesimi) {
  return {{"DATI", Sorted(List(layout_lists::kDati))},
          {"INTERVENTI", Sorted(List(layout_lists::kInterventi))},
          {"UNITA", Sorted(List(layout_lists::kUnita, Millesimi))},
          {"SPESEPERINTERVENTO", Sorted(List(layout_lists::kSpesePerIntervento))},
          {"DOCCONTABILE", Sorted(List(layout_lists::kDocContabile))},
          {"ASSEVERAZIONI", Sorted(List(layout_lists::kAsseverazioni))},
          {"DETTAGLIOSOGGETTI", Sorted(List(layout_lists::kDettaglioSoggetti))},
          {"DETTAGLIOINTERVENTISOGGETTI", Sorted(List(layout_lists::kDettaglioInterventiSoggetti))},
          {"ALTREVOCIIMPORTCM", Sorted(List(layout_lists::kAltreVociImportCm))},
          {"COMPENSI", Sorted(List(layout_lists::kCompensi))},
          {"COMPENSIRIGHE", Sorted(List(layout_lists::kCompensiRighe))}};
}

// "" when Actual and Expected (sorted) agree, else what one has and the other lacks.
std::string LayoutDifference(const std::vector<std::string>& Actual, const std::vector<std::string>& Expected) {
  // For Actual {A, B} and Expected {B, C} the result is " +A -C". A column whose type differs
  // appears twice, once with each type.
  std::vector<std::string> extra, missing;
  std::set_difference(Actual.begin(), Actual.end(), Expected.begin(), Expected.end(), std::back_inserter(extra));
  std::set_difference(Expected.begin(), Expected.end(), Actual.begin(), Actual.end(), std::back_inserter(missing));
  std::string out;
  for (const std::string& e : extra) out += " +" + e;
  for (const std::string& m : missing) out += " -" + m;
  return out;
}

// A file that cannot be opened reads as an empty string, so two missing files compare equal. Tests
// that compare bytes also check that the table is there.
std::string FileBytes(const std::string& Name) {
  std::ifstream in(corvane::ResolveOSFileName(Name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class DossierUpgradeTest : public old_layout::OldDossierTest {
 protected:
  void TearDown() override {
    // The engine outlives the test, while handlers set by a test may refer to its local variables.
    // They are removed first, before the base class cleans up through the same engine.
    corvane::GetEngine()->Events().ResetDefaults();
    OldDossierTest::TearDown();
  }

  // Without a session the steps run in the default one, the same that the helpers here use to read
  // the results.
  void Upgrade() { UpgradeDossierTables(Work.Path(), nullptr, System.Path()); }
  // A dossier as the current program leaves it: today's layout, every table
  // of the steps stamped with its final version.
  void MakeCurrentDossier() { MakeOldDossier(kFinalMinors); }
  // This hides the base class version that takes a list of tables, so a test with another list has
  // to name OldDossierTest::Minors in full.
  std::map<std::string, int> Minors() { return OldDossierTest::Minors(kFinalMinors); }

  // The sorted "NAME TYPE" entries of Work's Table.
  std::vector<std::string> Layout(const std::string& Table) {
    TCorvaneTable table(nullptr);
    table.SetDatabaseName(Work.Path());
    table.SetTableName(Table);
    // Update reads the definitions from the stored table without opening it, so no cursor is left
    // behind.
    table.FieldDefs().Update();
    std::vector<std::string> out;
    for (int i = 0; i < table.FieldDefs().Count(); ++i) out.push_back(layout_lists::FieldEntry(*table.FieldDefs()[i]));
    return Sorted(out);
  }
  // The rows of ORGANIGRAMMA whose QUALIFICA is Text without regard to case, as (IDUNICO, ORDINE).
  std::vector<std::pair<int64_t, int64_t>> Qualifiche(const std::string& Text) {
    // The two numbers are returned together because the upgrade gives the administrator's row its
    // own id as ORDINE; the tests compare first with second.
    auto table = OpenInDefaultSession(Work.Path(), "ORGANIGRAMMA");
    std::vector<std::pair<int64_t, int64_t>> out;
    for (table->First(); !table->Eof(); table->Next())
      if (old_layout::Upper(table->FieldByName("QUALIFICA")->AsString()) == old_layout::Upper(Text))
        out.emplace_back(table->FieldByName("IDUNICO")->AsInteger(), table->FieldByName("ORDINE")->AsInteger());
    return out;
  }
  // Deletes the rows of Work's Table whose Field reads Text.
  void DeleteWhere(const std::string& Table, const std::string& Field, const std::string& Text) {
    auto table = OpenInDefaultSession(Work.Path(), Table);
    table->First();
    while (!table->Eof()) {
      // After Delete the cursor already stands on the following row. Calling Next there as well
      // would skip it, and of two adjacent matches the second would stay.
      if (table->FieldByName(Field)->AsString() == Text)
        table->Delete();
      else
        table->Next();
    }
  }
  std::map<std::string, TRows> Snapshot(const std::vector<std::string>& Tables) {
    std::map<std::string, TRows> out;
    // Whole rows are copied as values, so comparing two snapshots with == covers the number of
    // rows, their order, the field names and the contents.
    for (const std::string& t : Tables) out[t] = Rows(t);
    return out;
  }
};

std::vector<std::string> Names(const std::map<std::string, int>& Tables) {
  std::vector<std::string> out;
  for (const auto& entry : Tables) out.push_back(entry.first);
  return out;
}

// Every value of Before is in After, row by row; a field After has more is
// empty unless Filled names it.
void ExpectRowsKept(const std::string& Table, const TRows& Before, const TRows& After,
                    const std::set<std::string>& Filled) {
  SCOPED_TRACE(Table);
  // Rows are paired by position, so a different count would make the rest meaningless. The
  // assertions leave this function but not the calling test.
  ASSERT_EQ(After.size(), Before.size());
  for (size_t i = 0; i < Before.size(); ++i) {
    for (const auto& [field, value] : Before[i]) {
      // This must be fatal, because at() on the next line throws when the upgrade has lost the
      // field.
      ASSERT_EQ(After[i].count(field), 1u) << field;
      EXPECT_EQ(After[i].at(field), value) << "row " << i << " " << field;
    }
    for (const auto& [field, value] : After[i]) {
      if (Before[i].count(field) != 0 || Filled.count(field) != 0) continue;
      EXPECT_EQ(value, "") << "row " << i << " " << field;
    }
  }
}

TEST_F(DossierUpgradeTest, NewDossierReachesEveryFinalVersionAndASecondRunChangesNothing) {
  MakeDossier();
  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups(Work.Path()));
  {
    auto dati = OpenInDefaultSession(Work.Path(), "DATI");
    ASSERT_EQ(dati->RecordCount(), 1);
    // A new dossier has all the columns but starts at minor 0, so the filling steps still run over
    // it. ALTRIBONUS stays Null because there is no ALTRO row to set it.
    EXPECT_TRUE(dati->FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean());
    EXPECT_TRUE(dati->FieldByName("ALTRIBONUS")->IsNull());
  }
  const auto administrators = Qualifiche("Amministratore di condominio");
  ASSERT_EQ(administrators.size(), 1u);
  // The added row takes its own id as ORDINE, which puts it after the rows already there.
  EXPECT_EQ(administrators[0].first, administrators[0].second);
  const std::vector<std::string> tables = {"DATI", "INTERVENTI", "UNITA", "ORGANIGRAMMA", "SPESEPERINTERVENTO",
                                           "GESTIONESTAMPE", "BONUSFACCIATE"};
  const auto before = Snapshot(tables);

  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups(Work.Path()));
  // Running again must be harmless, since the upgrade is called on a dossier without knowing
  // whether it has been done.
  EXPECT_EQ(Snapshot(tables), before);
}

TEST_F(DossierUpgradeTest, InASessionOfItsOwnEveryStepRunsAndNothingStaysOpen) {
  // Starting late in DATI and INTERVENTI and at 0 in UNITA leaves steps in several tables to run,
  // all of which have to use the given session.
  MakeOldDossier({{"DATI", 9}, {"INTERVENTI", 2}, {"UNITA", 0}});
  corvane::TTestFolder privateDir;
  corvane::TCorvaneSession session(nullptr);
  session.SetSessionName("Session_Pratica");
  session.SetPrivateDir(privateDir.Path());
  session.Open();
  // The sessions that ran a statement or wrote a row ("own" for the one given).
  std::set<std::string> sessions;
  auto seen = [&](corvane::TCorvaneSession* S) {
    // The session is recognised by its handle. A statement run in any other session would put that
    // session's name in the set and make the comparison with {"own"} fail.
    sessions.insert(S->Handle() == session.Handle() ? "own" : S->SessionName());
  };
  corvane::TCorvaneEngineEvents& events = corvane::GetEngine()->Events();
  events.SQLTrigger = [&](corvane::TEventSender, corvane::TCorvaneSession* S, corvane::TCorvaneDatabase*,
                          corvane::TSQLStatementType, const std::string&, double,
                          int32_t) { seen(S); };
  // Both triggers get the same handler, so rows written through a table are caught as well as SQL
  // statements.
  events.AfterInsertTrigger = events.AfterUpdateTrigger = [&](corvane::TEventSender, corvane::TCorvaneSession* S,
                                                              corvane::TCorvaneDatabase*, const std::string&,
                                                              corvane::TCorvaneRecord*) { seen(S); };
  UpgradeDossierTables(Work.Path(), &session, System.Path());
  // The checks below read the dossier through other sessions, which must not reach a handler that
  // records sessions.
  events.ResetDefaults();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_EQ(sessions, std::set<std::string>{"own"});
  std::vector<std::string> tables = Names(kFinalMinors);
  tables.insert(tables.end(), {"GESTIONESTAMPE", "BONUSFACCIATE"});
  for (const std::string& name : tables) {
    TCorvaneTable table(nullptr);
    table.SetDatabaseName(Work.Path());
    table.SetTableName(name);
    // The given session is still open here, so a table the upgrade left open in it would refuse
    // this exclusive open.
    table.SetExclusive(true);
    EXPECT_EQ(corvane::RaisedCode([&] { table.Open(); }), 0) << name;
  }
}

// The oldest dossier: every table of the steps at minor 0 in its old
// layout, MILLESIMI with three decimals, GESTIONESTAMPE without print 3,
// ORGANIGRAMMA without the administrator and none of the tables added since.
class OldestDossierTest : public DossierUpgradeTest {
 protected:
  void SetUp() override {
    DossierUpgradeTest::SetUp();
    // The dossier is aged first; dropping tables and deleting rows then removes what an old
    // dossier would not have. The sample rows come last and are written into the old layouts.
    MakeOldDossier(kOldest, /*MillesimiDecimals=*/3);
    for (const std::string& t : kOptionalTables) old_layout::DropTableFiles(Work.Path(), t);
    DeleteWhere("GESTIONESTAMPE", "IDSTAMPA", "3");
    DeleteWhere("ORGANIGRAMMA", "QUALIFICA", "Amministratore di condominio");
    SetFirst("DATI", {{"COMUNE", "Bologna"}, {"CONDOMINIOCODFIS", "80012345678"}, {"FOTOVOLTAICOKW", 4.5}});
    // IDUNITA 0, as here, or no value, as in the next row, marks a common work. The third row
    // belongs to unit 2 and so must get no allocation table.
    Append("INTERVENTI", {{"CAMPO", "ALTRO"}, {"DESCRIZIONE", "Manutenzione straordinaria"}, {"IDUNITA", 0}});
    Append("INTERVENTI", {{"CAMPO", "ECOBONUS2"}, {"DESCRIZIONE", "Caldaia"}, {"PREVENTIVOIMPONIBILE", 1000.5}});
    Append("INTERVENTI", {{"CAMPO", "ECOBONUS1"}, {"DESCRIZIONE", "Cappotto"}, {"IDUNITA", 2}});
    // Three decimals are used to the last digit: rebuilding the column with two would turn 0.001
    // into 0 and 123.456 into 123.46.
    Append("UNITA", {{"DESCRIZIONE", "Sub 1"}, {"MILLESIMI", 123.456}});
    Append("UNITA", {{"DESCRIZIONE", "Sub 2"}, {"MILLESIMI", 0.001}});
    Append("SPESEPERINTERVENTO", {{"CAMPO", "ECOBONUS2"}, {"DESCRIZIONE", "Ponteggi"}, {"PREVENTIVOTOTALE", 250.0}});
  }
};

TEST_F(OldestDossierTest, ReachesEveryFinalVersionInOneRunKeepingEveryValue) {
  // Taken before the run as the reference for every value the user had entered.
  const auto before = Snapshot(Names(kOldest));
  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups(Work.Path()));
  for (const auto& [table, layout] : TodaysLayouts(3)) EXPECT_EQ(LayoutDifference(Layout(table), layout), "") << table;

  // The columns that steps write a value into. In any other column that is new after the run,
  // ExpectRowsKept demands an empty value.
  const std::map<std::string, std::set<std::string>> filled = {
      {"DATI",
       {"RIPARTIZIONESPESEPERCENTUALE", "MODALITARIPARTIZIONESPESE", "NONAPPLICAREREGOLESALSB", "MILLESIMIDECIMALI",
        "ALTRIBONUS"}},
      {"INTERVENTI", {"CODICEINTERVENTOADE", "TABELLARIPARTIZIONE"}},
      {"UNITA", {"MILLESIMIIMPIANTI"}}};
  for (const auto& [table, rows] : before) {
    const auto it = filled.find(table);
    TRows after = Rows(table);
    // The administrator's row comes last (its order is its id, the highest).
    if (table == "ORGANIGRAMMA" && !after.empty()) {
      EXPECT_EQ(after.back().at("QUALIFICA"), "Amministratore di condominio");
      // The added row is taken off, because ExpectRowsKept needs as many rows after the run as
      // before it.
      after.pop_back();
    }
    ExpectRowsKept(table, rows, after, it == filled.end() ? std::set<std::string>() : it->second);
  }
  // What the steps fill.
  auto dati = OpenInDefaultSession(Work.Path(), "DATI");
  EXPECT_TRUE(dati->FieldByName("RIPARTIZIONESPESEPERCENTUALE")->AsBoolean());
  EXPECT_EQ(dati->FieldByName("MODALITARIPARTIZIONESPESE")->AsInteger(), 1);
  EXPECT_TRUE(dati->FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean());
  // The step writes a fixed 2, also here where MILLESIMI itself has three decimals.
  EXPECT_EQ(dati->FieldByName("MILLESIMIDECIMALI")->AsInteger(), 2);
  // True because of the ALTRO row added in the set-up.
  EXPECT_TRUE(dati->FieldByName("ALTRIBONUS")->AsBoolean());
  // The ALTRO row gets 17 from its description; the two ECOBONUS rows have no agency code to
  // derive.
  EXPECT_EQ(Column("INTERVENTI", "CODICEINTERVENTOADE"), (std::vector<std::string>{"17", "", ""}));
  // The common ALTRO row gets table 1, the common ECOBONUS2 row table 2 for plants, and the row of
  // unit 2 none.
  EXPECT_EQ(Column("INTERVENTI", "TABELLARIPARTIZIONE"), (std::vector<std::string>{"1", "2", ""}));
  EXPECT_EQ(Column("UNITA", "MILLESIMIIMPIANTI"), Column("UNITA", "MILLESIMI"));
  const auto administrators = Qualifiche("Amministratore di condominio");
  ASSERT_EQ(administrators.size(), 1u);
  EXPECT_EQ(administrators[0].first, administrators[0].second);

  // The tables added since, and print 3 back from the system folder.
  for (const std::string& t : kOptionalTables) EXPECT_TRUE(Exists(t)) << t;
  EXPECT_EQ(Rows("COMPENSI").size(), 1u);
  EXPECT_EQ(Rows("COMPENSIRIGHE").size(), OpenInDefaultSession(System.Path(), "COMPENSIRIGHE")->RecordCount());
  EXPECT_EQ(FileBytes(Work.Path() + "/BONUSFACCIATE.DAT"), FileBytes(System.Path() + "/CHECKLIST/BONUSFACCIATE.DAT"));
  const auto stampe = Column("GESTIONESTAMPE", "IDSTAMPA");
  // The missing print comes back once, and the total below equals that of the system folder, so
  // the prints already present were not copied a second time.
  EXPECT_EQ(std::count(stampe.begin(), stampe.end(), "3"), 1);
  EXPECT_EQ(stampe.size(), size_t(OpenInDefaultSession(System.Path(), "GESTIONESTAMPE")->RecordCount()));

  // A second run changes no row, no layout and no version.
  std::vector<std::string> all = Names(kOldest);
  // The optional tables exist by now, so the second snapshot can cover them too and show that the
  // next run does not fill them again.
  all.insert(all.end(), kOptionalTables.begin(), kOptionalTables.end());
  all.push_back("GESTIONESTAMPE");
  const auto once = Snapshot(all);
  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups(Work.Path()));
  EXPECT_EQ(Snapshot(all), once);
}

TEST_F(DossierUpgradeTest, WithoutUnitaItStopsAtStepFourteenWithTheVersionsReached) {
  MakeOldDossier({{"DATI", 7}, {"INTERVENTI", 0}, {"ORGANIGRAMMA", 0}, {"SPESEPERINTERVENTO", 0}});
  old_layout::DropTableFiles(Work.Path(), "UNITA");
  EXPECT_EQ(corvane::RaisedCode([&] { Upgrade(); }), 11010);
  // DATI stops at 9 and INTERVENTI at 2, short of their final 11 and 3, while two other tables are
  // finished. The steps alternate between tables, and those done before the error keep their
  // stamps, so a later run can go on from there.
  const std::map<std::string, int> reached = {{"DATI", 9}, {"INTERVENTI", 2}, {"ORGANIGRAMMA", 2},
                                              {"SPESEPERINTERVENTO", 1}};
  // The full list of final versions cannot be used here, as it would ask for the version of the
  // dropped UNITA.
  EXPECT_EQ(OldDossierTest::Minors(reached), reached);
  EXPECT_TRUE(NoBackups(Work.Path()));
}

// Table aged to Minor, the step starting there failing after Statement.
struct InterruptedCase {
  const char* Title;
  // A part of the SQL text, found by substring; it has to be specific enough to pick out the
  // statement at which the step should fail.
  const char* Statement;
  const char* Table;
  int Minor;
  std::vector<const char*> Added;  // columns the failed run added
};

class InterruptedStepTest : public DossierUpgradeTest, public testing::WithParamInterface<InterruptedCase> {};

TEST_P(InterruptedStepTest, AFailureBeforeTheStampReachesTheCallerAndTheNextRunCompletes) {
  const InterruptedCase& c = GetParam();
  MakeOldDossier({{c.Table, c.Minor}}, /*MillesimiDecimals=*/3);
  // Makes sure that the aged table lacks the columns, otherwise finding them after the failure
  // would prove nothing.
  for (const char* column : c.Added) ASSERT_EQ(OpenInDefaultSession(Work.Path(), c.Table)->FindField(column), nullptr);
  bool failed = false;
  corvane::GetEngine()->Events().SQLTrigger = [&](corvane::TEventSender, corvane::TCorvaneSession*,
                                                  corvane::TCorvaneDatabase*, corvane::TSQLStatementType,
                                                  const std::string& SQL, double, int32_t) {
    // The flag lets the handler throw once. It stays hooked during the second run, which then
    // passes the same statement undisturbed.
    if (!failed && SQL.find(c.Statement) != std::string::npos) {
      failed = true;
      throw std::runtime_error("interrotto");
    }
  };
  // The exception thrown inside the trigger reaches the caller as an engine error with this code.
  EXPECT_EQ(corvane::RaisedCode([&] { Upgrade(); }), 11316);
  EXPECT_TRUE(failed);
  // The version is stamped after the step's work, so a failed step keeps its old number although
  // its column is already in the table. The next run repeats the step and has to accept that
  // column.
  EXPECT_EQ(Minor(Work.Path(), c.Table), c.Minor);
  {
    auto table = OpenInDefaultSession(Work.Path(), c.Table);
    for (const char* column : c.Added) EXPECT_NE(table->FindField(column), nullptr) << column;
  }
  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_EQ(LayoutDifference(Layout(c.Table), TodaysLayouts(3).at(c.Table)), "");
  EXPECT_TRUE(NoBackups(Work.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, InterruptedStepTest,
    testing::Values(InterruptedCase{"AfterTheOnlyAddition", "ADD IF NOT EXISTS ALTRIBONUS", "DATI", 10, {"ALTRIBONUS"}},
                    InterruptedCase{"AfterTheUpdate", "MILLESIMIDECIMALI=2", "DATI", 8, {"MILLESIMIDECIMALI"}},
                    InterruptedCase{"InTheMiddle", "SET MILLESIMIIMPIANTI=MILLESIMI", "UNITA", 0,
                                    {"MILLESIMIIMPIANTI"}}),
    [](const testing::TestParamInfo<InterruptedCase>& info) { return std::string(info.param.Title); });

TEST_F(DossierUpgradeTest, AtTheFinalVersionsOnlyTheMissingTablesAndBonusFacciateAreChecked) {
  MakeCurrentDossier();
  // Values a step would change if it ran again.
  SetFirst("DATI", {{"NONAPPLICAREREGOLESALSB", false},
                    {"MILLESIMIDECIMALI", TVariant::Null()},
                    {"MODALITARIPARTIZIONESPESE", TVariant::Null()}});
  // An ALTRO row without an agency code, a unit without plant millesimi and the missing
  // administrator are all things a repeated step would fill in.
  Append("INTERVENTI", {{"CAMPO", "ALTRO"}, {"DESCRIZIONE", "Manutenzione straordinaria"}, {"IDUNITA", 0}});
  Append("UNITA", {{"DESCRIZIONE", "Sub 1"}, {"MILLESIMI", 10.0}});
  DeleteWhere("ORGANIGRAMMA", "QUALIFICA", "Amministratore di condominio");
  // DETTAGLIOSOGGETTI stays, so the snapshot also shows that an optional table already present is
  // left alone while the others are made.
  for (const std::string& t : kOptionalTables)
    if (t != "DETTAGLIOSOGGETTI") old_layout::DropTableFiles(Work.Path(), t);
  const std::vector<std::string> kept = {"DATI", "INTERVENTI", "UNITA", "ORGANIGRAMMA", "SPESEPERINTERVENTO",
                                         "GESTIONESTAMPE", "DETTAGLIOSOGGETTI"};
  const auto before = Snapshot(kept);

  Upgrade();
  EXPECT_EQ(Minors(), kFinalMinors);
  // The final stamps alone decide that the steps are skipped; the contents that look unfinished
  // are not inspected.
  EXPECT_EQ(Snapshot(kept), before);
  const auto layouts = TodaysLayouts(2);
  for (const std::string& t : kOptionalTables) {
    ASSERT_TRUE(Exists(t)) << t;
    // BONUSFACCIATE is copied from a model and has no layout in the list, so its bytes are
    // compared below instead.
    if (layouts.count(t)) {
      EXPECT_EQ(LayoutDifference(Layout(t), layouts.at(t)), "") << t;
    }
  }
  EXPECT_EQ(FileBytes(Work.Path() + "/BONUSFACCIATE.DAT"), FileBytes(System.Path() + "/CHECKLIST/BONUSFACCIATE.DAT"));
}

struct SyncCase {
  const char* Title;
  std::vector<std::string> Missing;
  bool Synced;
};

class PrintSyncTest : public DossierUpgradeTest, public testing::WithParamInterface<SyncCase> {};

TEST_P(PrintSyncTest, ANewDetailTableOfSubjectsBringsTheMissingPrints) {
  const SyncCase& c = GetParam();
  MakeCurrentDossier();
  // With print 3 gone, its return shows whether the prints were brought over from the system
  // folder. Creating DETTAGLIOINTERVENTISOGGETTI alone must not bring it back.
  DeleteWhere("GESTIONESTAMPE", "IDSTAMPA", "3");
  for (const std::string& t : c.Missing) old_layout::DropTableFiles(Work.Path(), t);
  Upgrade();
  for (const std::string& t : c.Missing) EXPECT_TRUE(Exists(t)) << t;
  const auto stampe = Column("GESTIONESTAMPE", "IDSTAMPA");
  EXPECT_EQ(std::count(stampe.begin(), stampe.end(), "3"), c.Synced ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintSyncTest,
    testing::Values(SyncCase{"BothDetailTablesMissing", {"DETTAGLIOSOGGETTI", "DETTAGLIOINTERVENTISOGGETTI"}, true},
                    SyncCase{"OnlyTheInterventionDetailMissing", {"DETTAGLIOINTERVENTISOGGETTI"}, false},
                    SyncCase{"NothingMissing", {}, false}),
    [](const testing::TestParamInfo<SyncCase>& info) { return std::string(info.param.Title); });

// Table missing beside its companion, which holds a row of the user's.
struct CompanionCase {
  const char* Title;
  const char* Missing;
  const char* Companion;
};

class CompanionTableTest : public DossierUpgradeTest, public testing::WithParamInterface<CompanionCase> {};

TEST_P(CompanionTableTest, AMissingTableIsMadeAndItsCompanionKeepsItsRows) {
  const CompanionCase& c = GetParam();
  MakeCurrentDossier();
  old_layout::DropTableFiles(Work.Path(), c.Missing);
  // The companion already holds a row of its own. Creating both tables of the pair together would
  // raise an error or lose this row.
  Append(c.Companion, {{"DESCRIZIONE", "Voce propria"}});
  const TRows companion = Rows(c.Companion);
  // 0 means that no engine error was raised.
  EXPECT_EQ(corvane::RaisedCode([&] { Upgrade(); }), 0);
  ASSERT_TRUE(Exists(c.Missing));
  EXPECT_EQ(LayoutDifference(Layout(c.Missing), TodaysLayouts(2).at(c.Missing)), "");
  EXPECT_EQ(Rows(c.Companion), companion);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompanionTableTest,
    testing::Values(CompanionCase{"SubjectsBesideTheirInterventions", "DETTAGLIOSOGGETTI", "DETTAGLIOINTERVENTISOGGETTI"},
                    CompanionCase{"FeesBesideTheirRows", "COMPENSI", "COMPENSIRIGHE"}),
    [](const testing::TestParamInfo<CompanionCase>& info) { return std::string(info.param.Title); });

TEST_F(DossierUpgradeTest, AgencyCodesOfAltroRowsFromTheirDescriptions) {
  struct Row {
    const char* Campo;
    const char* Descrizione;
    const char* Code;
  };
  // The word for energy wins over the word for facade: the fifth row holds both and gets 3, not
  // 18. Letter case does not matter in DESCRIZIONE but does in CAMPO, so "Altro" and "altro" get
  // no code, and neither does another CAMPO with a matching description.
  const Row rows[] = {
      {"ALTRO", "Manutenzione straordinaria", "17"},
      {"ALTRO", "Ristrutturazione edilizia", "17"},
      {"ALTRO", "Rifacimento facciate", "18"},
      {"ALTRO", "manutenzione della FACCIATA", "18"},
      {"ALTRO", "Riqualificazione energetica della facciata", "3"},
      {"ALTRO", "Tinteggiatura interna", ""},
      {"Altro", "Manutenzione straordinaria", ""},
      {"altro", "Rifacimento facciate", ""},
      {"ECOBONUS1", "Riqualificazione energetica", ""},
  };
  MakeOldDossier({{"INTERVENTI", 0}});
  for (const Row& r : rows) Append("INTERVENTI", {{"CAMPO", r.Campo}, {"DESCRIZIONE", r.Descrizione}});
  Upgrade();
  // The three columns are read in the same row order, so one index refers to one row in all of
  // them.
  const auto campi = Column("INTERVENTI", "CAMPO");
  const auto descrizioni = Column("INTERVENTI", "DESCRIZIONE");
  const auto codes = Column("INTERVENTI", "CODICEINTERVENTOADE");
  ASSERT_EQ(codes.size(), std::size(rows));
  for (size_t i = 0; i < codes.size(); ++i) {
    // Rows come back in their key order; find each by its texts.
    const Row* row = std::find_if(std::begin(rows), std::end(rows), [&](const Row& r) {
      // The comparison is exact, since two pairs of rows differ only in the case of CAMPO. Each
      // combination of both texts must stay unique in the list.
      return campi[i] == r.Campo && descrizioni[i] == r.Descrizione;
    });
    ASSERT_NE(row, std::end(rows));
    EXPECT_EQ(codes[i], row->Code) << row->Campo << " " << row->Descrizione;
  }
}

TEST_F(DossierUpgradeTest, AllocationTablesOfCommonRowsAndPlantMillesimiWithThreeDecimals) {
  struct Row {
    const char* Campo;
    std::optional<int> IdUnita;
    const char* Tabella;
  };
  // An empty IdUnita leaves the field Null, which counts as a common work just like 0. Of the
  // common rows, ECOBONUS2, TRAINATICOMUNI2 and TRAINATICOMUNI7 are plants and get table 2, the
  // others table 1. Rows of a unit get none, whatever their code.
  const Row rows[] = {
      {"ECOBONUS2", 0, "2"},       {"TRAINATICOMUNI7", std::nullopt, "2"},
      {"TRAINATICOMUNI2", 0, "2"}, {"TRAINATICOMUNI4", 0, "1"},
      {"ECOBONUS1", std::nullopt, "1"}, {"ECOBONUS2", 3, ""},
      {"TRAINATICOMUNI4", 5, ""},
  };
  MakeOldDossier({{"INTERVENTI", 2}, {"UNITA", 0}}, /*MillesimiDecimals=*/3);
  for (size_t i = 0; i < std::size(rows); ++i) {
    // ORDINE rises with the position in the list, because the results are compared with it by
    // position below.
    TValues values = {{"CAMPO", rows[i].Campo}, {"ORDINE", int32_t(i)}};
    if (rows[i].IdUnita) values.emplace_back("IDUNITA", *rows[i].IdUnita);
    Append("INTERVENTI", values);
  }
  for (double millesimi : {123.456, 0.001, 999.999}) Append("UNITA", {{"MILLESIMI", millesimi}});
  // A unit without millesimi must come out without plant millesimi too, and not with 0.
  Append("UNITA", {{"DESCRIZIONE", "senza millesimi"}});
  Upgrade();

  std::vector<std::string> expected;
  for (const Row& r : rows) expected.push_back(r.Tabella);
  EXPECT_EQ(Column("INTERVENTI", "TABELLARIPARTIZIONE"), expected);
  EXPECT_EQ(LayoutDifference(Layout("UNITA"), TodaysLayouts(3).at("UNITA")), "");
  const auto millesimi = Column("UNITA", "MILLESIMI");
  // Compared as texts, so the empty value of the last unit is covered as well.
  EXPECT_EQ(Column("UNITA", "MILLESIMIIMPIANTI"), millesimi);
  auto unita = OpenInDefaultSession(Work.Path(), "UNITA");
  unita->First();
  // Guards the third decimal, which a column added with two decimals would round away to 123.46.
  EXPECT_DOUBLE_EQ(unita->FieldByName("MILLESIMIIMPIANTI")->AsFloat(), 123.456);
}

// DATI after a run from From (-1: a new dossier's DATI, at minor 0 with
// every column), with Dati set before the run and Interventi rows added.
struct DatiFillCase {
  const char* Title;
  // A start of 8 lacks MILLESIMIDECIMALI, so the run adds it. To start with a value in a column
  // that steps add later, a case needs -1, where the column is already there.
  int From;
  TValues Dati;
  std::vector<const char*> Interventi;  // CAMPO of each row
  const char* Field;
  // Null means that the field has to be left empty.
  TVariant Expected;
};

class DatiFillTest : public DossierUpgradeTest, public testing::WithParamInterface<DatiFillCase> {};

TEST_P(DatiFillTest, TheStepsFillOnlyWhatTheyShould) {
  const DatiFillCase& c = GetParam();
  if (c.From < 0)
    MakeDossier();
  else
    MakeOldDossier({{"DATI", c.From}});
  // Set before the run, so that the steps meet a value they either build on or must not overwrite.
  if (!c.Dati.empty()) SetFirst("DATI", c.Dati);
  for (const char* campo : c.Interventi) Append("INTERVENTI", {{"CAMPO", campo}});
  Upgrade();
  EXPECT_EQ(Minor(Work.Path(), "DATI"), 11);
  auto dati = OpenInDefaultSession(Work.Path(), "DATI");
  const TVariant value = dati->FieldByName(c.Field)->Value();
  // An empty field may read as empty or as Null, so it is tested apart instead of by equality.
  if (c.Expected.IsNull())
    EXPECT_TRUE(value.IsEmptyOrNull()) << value.AsString();
  else
    EXPECT_EQ(value, c.Expected) << value.AsString();
}

// The cases come in opposing pairs. An empty MILLESIMIDECIMALI gets 2 but an existing 3 stays; a
// percentage flag of true gives mode 1 and false gives 0, while a mode of 2 already set is kept;
// ALTRO sets ALTRIBONUS, but "altro" and "Altro" leave it Null.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatiFillTest,
    testing::Values(
        DatiFillCase{"MillesimiDecimaliAddedGetsTwo", 8, {}, {}, "MILLESIMIDECIMALI", TVariant(int32_t(2))},
        DatiFillCase{"MillesimiDecimaliEmptyGetsTwo", -1, {{"MILLESIMIDECIMALI", TVariant::Null()}}, {},
                     "MILLESIMIDECIMALI", TVariant(int32_t(2))},
        DatiFillCase{"MillesimiDecimaliThreeStays", -1, {{"MILLESIMIDECIMALI", 3}}, {}, "MILLESIMIDECIMALI",
                     TVariant(int32_t(3))},
        DatiFillCase{"PercentageTrueGivesOne", 5, {{"RIPARTIZIONESPESEPERCENTUALE", true}}, {},
                     "MODALITARIPARTIZIONESPESE", TVariant(int32_t(1))},
        DatiFillCase{"PercentageFalseGivesZero", 5, {{"RIPARTIZIONESPESEPERCENTUALE", false}}, {},
                     "MODALITARIPARTIZIONESPESE", TVariant(int32_t(0))},
        DatiFillCase{"ModeAlreadySetKept", -1, {{"MODALITARIPARTIZIONESPESE", 2}}, {}, "MODALITARIPARTIZIONESPESE",
                     TVariant(int32_t(2))},
        DatiFillCase{"AltroRowSetsAltriBonus", 10, {}, {"ECOBONUS1", "ALTRO"}, "ALTRIBONUS", TVariant(true)},
        DatiFillCase{"LowerCaseAltroDoesNot", 10, {}, {"altro", "Altro"}, "ALTRIBONUS", TVariant::Null()},
        DatiFillCase{"OldDossierGetsTheSalRules", 7, {}, {}, "NONAPPLICAREREGOLESALSB", TVariant(true)}),
    [](const testing::TestParamInfo<DatiFillCase>& info) { return std::string(info.param.Title); });

TEST_F(DossierUpgradeTest, DatiAtSixWidensTheCondominiumCodeAndKeepsItsValue) {
  MakeOldDossier({{"DATI", 6}});
  SetFirst("DATI", {{"CONDOMINIOCODFIS", "80012345678"}});
  // Confirms the starting point: the aged table has today's columns less those added after minor
  // 6, so the widening is done by the run and was not there before.
  EXPECT_EQ(Layout("DATI").size(), List(layout_lists::kDati).size() - old_layout::ColumnsAddedSince("DATI", 6).size());
  Upgrade();
  EXPECT_EQ(LayoutDifference(Layout("DATI"), TodaysLayouts(2).at("DATI")), "");
  EXPECT_EQ(Column("DATI", "CONDOMINIOCODFIS"), std::vector<std::string>{"80012345678"});
  // The first value has 11 characters and this one 16. It reads back whole only from a column at
  // least that wide.
  SetFirst("DATI", {{"CONDOMINIOCODFIS", "RSSMRA80A01H501U"}});
  EXPECT_EQ(Column("DATI", "CONDOMINIOCODFIS"), std::vector<std::string>{"RSSMRA80A01H501U"});
}

struct FacciateCase {
  const char* Title;
  // The model name stored in the settings; its files are looked for under CHECKLIST.
  const char* Setting;
  std::vector<const char*> ModelFiles;  // tables under CHECKLIST after the set-up
  const char* CopiedFrom;               // nullptr: no copy
};

class BonusFacciateTest : public DossierUpgradeTest, public testing::WithParamInterface<FacciateCase> {};

TEST_P(BonusFacciateTest, AMissingTableIsCopiedFromTheSettingsModelOrTheFixedOne) {
  const FacciateCase& c = GetParam();
  MakeCurrentDossier();
  old_layout::DropTableFiles(Work.Path(), "BONUSFACCIATE");
  const std::string checklist = corvane::ResolveOSFileName(System.Path() + "/CHECKLIST");
  // "MIO MODELLO" is a copy of the ECOBONUS model, so that its bytes differ from BONUSFACCIATE's.
  for (const char* ext : {".DAT", ".IDX", ".BLB"}) {
    const std::string source = corvane::ResolveOSFileName(checklist + "/ECOBONUS" + ext);
    // A model need not have all three files, so one that is absent is passed over.
    if (fs::exists(source)) fs::copy_file(source, checklist + "/MIO MODELLO" + ext);
  }
  // Both models are present at this point, and those the case does not list are removed. The list
  // of a case therefore states exactly which of the two remain.
  for (const char* model : {"BONUSFACCIATE", "MIO MODELLO"})
    if (std::find_if(c.ModelFiles.begin(), c.ModelFiles.end(), [&](const char* m) { return std::string(m) == model; }) ==
        c.ModelFiles.end())
      old_layout::DropTableFiles(checklist, model);
  // The setting is in the system folder's IMPOSTAZIONI, not in the dossier.
  SetFirst("IMPOSTAZIONI", {{"CHECKLISTBONUSFACCIATE", c.Setting}}, System.Path());

  // The upgrade goes through even when neither model exists; the table is then simply not made.
  EXPECT_EQ(corvane::RaisedCode([&] { Upgrade(); }), 0);
  if (c.CopiedFrom == nullptr) {
    EXPECT_FALSE(Exists("BONUSFACCIATE"));
    return;
  }
  for (const char* ext : {".DAT", ".IDX", ".BLB"}) {
    const std::string model = checklist + "/" + c.CopiedFrom + ext;
    // Where the model has no such file there is nothing to compare.
    if (!fs::exists(corvane::ResolveOSFileName(model))) continue;
    EXPECT_EQ(FileBytes(Work.Path() + "/BONUSFACCIATE" + ext), FileBytes(model)) << ext;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BonusFacciateTest,
    testing::Values(FacciateCase{"TheSettingsModel", "MIO MODELLO", {"BONUSFACCIATE", "MIO MODELLO"}, "MIO MODELLO"},
                    FacciateCase{"SettingsModelMissing", "MIO MODELLO", {"BONUSFACCIATE"}, "BONUSFACCIATE"},
                    FacciateCase{"NoModelAtAll", "MIO MODELLO", {}, nullptr}),
    [](const testing::TestParamInfo<FacciateCase>& info) { return std::string(info.param.Title); });

// ORGANIGRAMMA built by the test at Minor with the given qualifiche.
void MakeOrganigramma(const std::string& Folder, int Minor, const std::vector<std::string>& Qualifiche) {
  // Built by hand instead of aged, so that the qualifiche and the version are exactly those of the
  // case. The key is assigned on post and ORDINE stays empty in these rows.
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName("ORGANIGRAMMA");
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  table.FieldDefs().Add("IDUNICO", corvane::ftAutoInc);
  table.FieldDefs().Add("ORDINE", corvane::ftInteger);
  table.FieldDefs().Add("QUALIFICA", corvane::ftString, 100);
  // The last argument stamps the minor version, from which the step decides whether it has work to
  // do.
  table.CreateTable(0, 1, uint16_t(Minor));
  table.Open();
  for (const std::string& q : Qualifiche) {
    table.Append();
    table.FieldByName("QUALIFICA")->SetAsString(q);
    table.Post();
  }
}

struct OrganigrammaCase {
  const char* Title;
  int Minor;
  std::vector<std::string> Rows;
  // Whether the step is expected to add the administrator's row.
  bool Added;
};

class UpgradeOrganigrammaTest : public DossierUpgradeTest, public testing::WithParamInterface<OrganigrammaCase> {};

TEST_P(UpgradeOrganigrammaTest, AddsTheAdministratorOnlyWhenMissingAndStampsFinal) {
  const OrganigrammaCase& c = GetParam();
  MakeOrganigramma(Work.Path(), c.Minor, c.Rows);
  // Calls the one step directly, so no other table of the dossier plays a part in the result.
  UpgradeOrganigrammaV1(Work.Path(), nullptr);
  EXPECT_EQ(Minor(Work.Path(), "ORGANIGRAMMA"), 2);
  const auto rows = Qualifiche("Amministratore di condominio");
  // Counts the administrators the case itself put in, in capitals. Qualifiche ignores case, so it
  // finds these as well as the row the step adds in mixed case.
  const size_t before = std::count_if(c.Rows.begin(), c.Rows.end(), [](const std::string& r) {
    return r == "AMMINISTRATORE DI CONDOMINIO";
  });
  ASSERT_EQ(rows.size(), before + (c.Added ? 1 : 0));
  if (c.Added) {
    EXPECT_EQ(rows.back().first, rows.back().second);
  }
}

// In the last case the administrator is missing but the version is already 2, and nothing is
// added: the stamp is looked at before the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeOrganigrammaTest,
    testing::Values(OrganigrammaCase{"OneStepBeforeWithout", 1, {"COMMITTENTE"}, true},
                    OrganigrammaCase{"OneStepBeforeWithIt", 1, {"COMMITTENTE", "AMMINISTRATORE DI CONDOMINIO"}, false},
                    OrganigrammaCase{"AlreadyFinal", 2, {"COMMITTENTE"}, false}),
    [](const testing::TestParamInfo<OrganigrammaCase>& info) { return std::string(info.param.Title); });

}  // namespace
}  // namespace arv
