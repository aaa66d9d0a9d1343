// The silent rebuild that follows the building, the write-back of the
// other-bonus list, the slot of the dossier window's services, and a
// rebuild that the file layer fails halfway.
#include <gtest/gtest.h>

#include <ostream>

#include <cerrno>

#include "app/interventions/interventions_builder.h"
#include "app/interventions/other_bonus_list.h"
#include "app/store/dossier_services.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/os_file.h"
#include "interventions_fixture.h"

namespace arv::interventions {
namespace {

using Row = std::map<std::string, std::string>;
using Rows = std::map<int64_t, Row>;

// With three units the caps start at 60000 for ECOBONUS1, 8000 for TRAINATI1 on a unit and 24000
// for TRAINATICOMUNI1. The seismic zone must raise each Max by half and leave Uni as it was.
TEST_F(InterventionsTest, RegenerateRaisesCapsAndKeepsEveryOtherBonusRow) {
  for (int i = 0; i < 3; ++i) AddChosenUnit("U" + std::to_string(i), true, {{"TRAINATI1", true}});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATI1", true}, {"TRAINATICOMUNI1", true}});
  Builder().Build(true, nullptr);
  // Added after Build, because a Build without a list removes ALTRO rows when ALTRIBONUS is not
  // chosen. Regenerate has to keep them even so.
  AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(100)}, {"CODICEINTERVENTOADE", int32_t(17)},
                               {"SPESAAMMISSIBILEMAX", 1234.5}, {"GRUPPO", std::string("Z) ALTRE AGEVOLAZIONI")}});
  AddIntervention("ALTRO", 2, {{"ORDINE", int32_t(101)}, {"SPESAAMMISSIBILEMAX", 99.0}});  // no agency code
  Rows before = AllRows();

  SetDati({{"ZONASISMICA", true}});
  Builder().Regenerate();
  const Rows after = AllRows();
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [id, row] : after) {
    // Looking up by IDUNICO also proves that the rebuild keeps the keys: a row written under a new
    // key makes at() throw and the test fail.
    Row expected = before.at(id);
    if (row.at("CAMPO") == "ALTRO") {
      EXPECT_EQ(row, expected) << id;
      continue;
    }
    const double max = std::stod(expected.at("SPESAAMMISSIBILEMAX"));
    char raised[32];
    // Two decimals, to match the text in which the stored amounts are read back.
    std::snprintf(raised, sizeof raised, "%.2f", max * 1.5);
    EXPECT_EQ(row.at("SPESAAMMISSIBILEMAX"), raised) << row.at("CAMPO");
    EXPECT_EQ(row.at("SPESAAMMISSIBILEUNI"), expected.at("SPESAAMMISSIBILEUNI")) << row.at("CAMPO");
  }
}

// A measure without a catalogue entry cannot be recomputed, so its row must stay exactly as it was
// while the other rows follow the change. ECOBONUS1 goes from 2 * 20000 = 40000 to 60000.
TEST_F(InterventionsTest, MeasureMissingFromTheCatalogueKeepsItsRow) {
  AddChosenUnit("U", true, {});
  AddChosenUnit("V", true, {});
  Choose(1, {{"ECOBONUS1", true}, {"TRAINATICOMUNI12", true}});
  Builder().Build(true, nullptr);
  const Row before = RowOf("TRAINATICOMUNI12", 0);
  // TRAINATICOMUNI12 is looked up under TRAINATI12, so removing that one key is enough.
  MakeCatalogue(CatalogueWithout("TRAINATI12"));
  SetDati({{"ZONASISMICA", true}});
  Builder().Regenerate();
  EXPECT_EQ(RowOf("TRAINATICOMUNI12", 0), before);
  EXPECT_EQ(RowOf("ECOBONUS1", 0).at("SPESAAMMISSIBILEMAX"), "60000.00");
}

TEST_F(InterventionsTest, ListRowsGoBackOnlyIntoTheirOwnOtherBonusRow) {
  AddChosenUnit("U", true, {});
  AddChosenUnit("V", true, {});
  Choose(1, {{"ECOBONUS1", true}, {"ALTRIBONUS", true}});
  Builder().Build(true, nullptr);
  // sismaLike holds the key of the ECOBONUS1 row. If the row is missing it becomes 0, so that at()
  // does not throw on an empty map.
  const int64_t sismaLike = RowOf("ECOBONUS1", 0).empty() ? 0 : std::stoll(RowOf("ECOBONUS1", 0).at("IDUNICO"));
  const int64_t facade = AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(100)}, {"CODICEINTERVENTOADE", int32_t(18)}});
  const int64_t other = AddIntervention("ALTRO", 1, {{"ORDINE", int32_t(101)}, {"CODICEINTERVENTOADE", int32_t(5)}});
  const int64_t dropped = AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(102)}});

  OtherBonusList list(*Doc->CorvaneTableINTERVENTI);
  list.Load(*Doc->CorvaneTableINTERVENTI);
  corvane::TCorvaneTable& rows = list.Table();
  EXPECT_EQ(rows.RecordCount(), 3);  // every ALTRO row, whatever its code
  for (rows.First(); !rows.Eof(); rows.Next()) {
    const int64_t from = rows.FieldByName(kListSourceField)->AsLargeInt();
    rows.Edit();
    if (from == facade) rows.FieldByName("DESCRIZIONE")->SetAsString("Facciata");
    if (from == other) rows.FieldByName("DESCRIZIONE")->SetAsString("Altro lavoro");
    // A list key equal to a Superbonus row's key must not reach that row.
    if (from == dropped) rows.FieldByName(kListSourceField)->SetAsLargeInt(sismaLike);
    rows.Post();
  }
  // The new row gets no value in kListSourceField, so the write-back has no dossier row to update
  // and must append it.
  rows.Append();
  rows.FieldByName("CAMPO")->SetAsString("ALTRO");
  rows.FieldByName("IDUNITA")->SetAsInteger(0);
  rows.FieldByName("ORDINE")->SetAsInteger(103);
  rows.FieldByName("DESCRIZIONE")->SetAsString("Nuovo intervento");
  rows.Post();
  // Taken before the write-back. The choices do not change, so the Build must reproduce this row
  // exactly, without any text from the list row that points at it.
  const Row superbonus = RowOf("ECOBONUS1", 0);

  Builder().Build(true, &list);
  EXPECT_EQ(RowOf("ECOBONUS1", 0), superbonus);
  const Rows all = AllRows();
  EXPECT_EQ(all.at(facade).at("DESCRIZIONE"), "Facciata");
  EXPECT_EQ(all.at(facade).at("CODICEINTERVENTOADE"), "18");
  EXPECT_EQ(all.at(other).at("DESCRIZIONE"), "Altro lavoro");
  // No list row names this key any more, so its dossier row is deleted, and the redirected list
  // row comes back under a new key.
  EXPECT_EQ(all.count(dropped), 0u);
  std::vector<std::string> descriptions;
  for (const auto& [id, row] : all) {
    EXPECT_GT(id, 0);
    if (row.at("CAMPO") == "ALTRO") descriptions.push_back(row.at("DESCRIZIONE"));
  }
  // The row whose key was a Superbonus row's, and the new one, are appended.
  EXPECT_EQ(descriptions.size(), 4u);
  EXPECT_EQ(std::count(descriptions.begin(), descriptions.end(), "Nuovo intervento"), 1);
}

// A null list means there are no edits to write back, not that the list is empty: existing ALTRO
// rows stay as long as ALTRIBONUS is chosen.
TEST_F(InterventionsTest, WithoutAListOtherBonusRowsGoOnlyWhenNotChosen) {
  Choose(2, {{"ECOBONUS1", true}, {"ALTRIBONUS", true}});
  AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(100)}});
  Builder().Build(true, nullptr);
  EXPECT_EQ(RowsOf("ALTRO", 0).size(), 1u);
  SetDati({{"ALTRIBONUS", false}});
  Builder().Build(true, nullptr);
  EXPECT_TRUE(RowsOf("ALTRO", 0).empty());
  EXPECT_EQ(RowsOf("ECOBONUS1", 0).size(), 1u);
}

// No Build comes first, so the rebuild called through the slot must create the ECOBONUS1 row
// itself, at 50000, and not merely update it.
TEST_F(InterventionsTest, TheStandInRunsTheInstalledRebuild) {
  Choose(2, {{"ECOBONUS1", true}});
  const std::string system = System.Path();
  SetInterventionsRegenerator([system](PraticaDocument& D) { RegenerateInterventions(D, system); });
  DossierServicesStandIn services;
  services.RegenerateInterventions(*Doc);
  // The slot is not part of the fixture, so it is emptied to keep this test's function from
  // running in later ones.
  SetInterventionsRegenerator({});
  EXPECT_EQ(services.Regenerations, 1);
  EXPECT_EQ(RowOf("ECOBONUS1", 0).at("SPESAAMMISSIBILEMAX"), "50000.00");

  // The dossier's own change handler of ZONASISMICA reaches it too, while
  // DATI is being edited, once the window shows interventions.
  OpenWindowTable(*Doc->CorvaneTableINTERVENTIUNITA, "INTERVENTI", "");
  SetInterventionsRegenerator([system](PraticaDocument& D) { RegenerateInterventions(D, system); });
  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  // Assigning the field runs this handler, and the rebuild with it, before SetAsBoolean returns.
  // That is why the slot can be emptied right after the assignment.
  dati.FieldByName("ZONASISMICA")->OnChange = [this](corvane::TField* f) { Doc->FieldTIPOLOGIAChange(f); };
  dati.Edit();
  dati.FieldByName("ZONASISMICA")->SetAsBoolean(true);
  SetInterventionsRegenerator({});
  dati.FieldByName("ZONASISMICA")->OnChange = nullptr;
  EXPECT_EQ(RowOf("ECOBONUS1", 0).at("SPESAAMMISSIBILEMAX"), "75000.00");
  // A successful rebuild posts the pending edit of DATI. After a failed one the edit must still be
  // open, as FailedRebuildTest checks.
  EXPECT_EQ(dati.State(), corvane::dsBrowse);
}

// ---- failure halfway

int gOperations = 0;
// Number of the first operation to refuse, counted from 1. Zero or a negative value refuses
// nothing and only counts.
int gFailAt = -1;
// Inside a transaction the engine only locks; a short run of refused
// locks outlasts the session's retries, so the post fails for real.
constexpr int kFailingOperations = 20;
// Returns 0 to let an operation through or an error code to refuse it. With gFailAt at 100,
// operations 100 to 119 fail and 120 works again, so the file layer is usable while the rebuild is
// undone.
int CountOperations(corvane::TOSFileOperation, corvane::TOSHandle, int32_t&) {
  ++gOperations;
  return gFailAt > 0 && gOperations >= gFailAt && gOperations < gFailAt + kFailingOperations ? EIO : 0;
}

// Resets the counters before installing the hook, and removes the hook on leaving the scope, also
// when an exception passes through. Create it only after the setup writes, or they are counted
// too.
struct FaultHook {
  explicit FaultHook(int FailAt) {
    gOperations = 0;
    gFailAt = FailAt;
    corvane::SetOSFaultHook(CountOperations);
  }
  ~FaultHook() { corvane::SetOSFaultHook(nullptr); }
};

struct FailureCase {
  const char* Name;
  int Tipologia, Units;
  const char* RaisedMax;  // ECOBONUS1's cap once the rebuild succeeds
};

// Names the case in test output instead of its bytes.
void PrintTo(const FailureCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Uses WithParamInterface because InterventionsTest already brings the test base class;
// TestWithParam would add a second one.
class FailedRebuildTest : public InterventionsTest, public testing::WithParamInterface<FailureCase> {
 protected:
  // The units, every driven measure on each heated one, the measures of
  // the common parts (which a single-unit rebuild clears from DATI and
  // posts) and the three driving ones.
  void MakeDossier() {
    ColumnValues chosen;
    for (int n = 1; n <= 12; ++n) chosen.push_back({"TRAINATI" + std::to_string(n), true});
    // Every fifth unit, starting with the first, is unheated: 8 of 40. It gets the same choices as
    // the others.
    for (int i = 0; i < GetParam().Units; ++i) AddChosenUnit("Unità " + std::to_string(i + 1), i % 5 != 0, chosen);
    ColumnValues dati = chosen;
    for (int n = 1; n <= 12; ++n) dati.push_back({"TRAINATICOMUNI" + std::to_string(n), true});
    for (const char* driving : {"ECOBONUS1", "ECOBONUS2", "SISMABONUS"}) dati.push_back({driving, true});
    // The sizes for TRAINATI9, TRAINATI10 and TRAINATI11, whose caps depend on them.
    dati.push_back({"FOTOVOLTAICOKW", 10.0});
    dati.push_back({"ACCUMULOKW", 5.0});
    dati.push_back({"NUMCOLONNINE", int32_t(4)});
    Choose(GetParam().Tipologia, dati);
    Builder().Build(true, nullptr);
  }
};

// A first rebuild only counts file operations. The dossier is then set back and the same change
// repeated with a failure at half that count, so the fault falls inside the work however many
// operations the building needs.
TEST_P(FailedRebuildTest, LeavesInterventiAndDatiAsTheyWere) {
  MakeDossier();
  // How many file operations a rebuild after the change takes.
  int operations = 0;
  {
    SetDati({{"ZONASISMICA", true}});
    FaultHook count(-1);
    Builder().Regenerate();
    operations = gOperations;
  }
  // Keeps operations / 2 at 1 or more, since a failure point of 0 would refuse nothing.
  ASSERT_GT(operations, 2);
  // Back to the choices before.
  SetDati({{"ZONASISMICA", false}, {"TRAINATICOMUNI1", true}});
  Builder().Build(true, nullptr);
  AddIntervention("ALTRO", 0, {{"ORDINE", int32_t(100)}, {"CODICEINTERVENTOADE", int32_t(17)}});
  const Rows rowsBefore = AllRows();

  corvane::TCorvaneTable& dati = *Doc->CorvaneTableDATI;
  dati.Edit();
  dati.FieldByName("ZONASISMICA")->SetAsBoolean(true);  // pending, as the change handler sees it
  // The snapshot includes the unposted ZONASISMICA, so the later comparison proves that the failed
  // rebuild neither posted nor lost the user's edit.
  const Row datiBefore = RowTexts(dati);
  {
    FaultHook fail(operations / 2);
    try {
      Builder().Regenerate();
      ADD_FAILURE() << "the rebuild did not fail";
    } catch (const corvane::ECorvaneEngineError& error) {
      EXPECT_NE(error.ErrorCode, 0);
      EXPECT_NE(std::string(error.what()).find("Corvane Engine Error # " + std::to_string(error.ErrorCode)),
                std::string::npos);
    }
    EXPECT_GE(gOperations, operations / 2);
  }
  const Rows rowsAfter = AllRows();
  EXPECT_EQ(rowsAfter, rowsBefore);
  for (const auto& [id, row] : rowsAfter) EXPECT_GT(id, 0);
  // State and field values are both checked: the record must still be open for editing, with the
  // pending value in it.
  EXPECT_EQ(dati.State(), corvane::dsEdit);
  EXPECT_EQ(RowTexts(dati), datiBefore);
  dati.Cancel();
  {
    // Reads the stored record after the pending edit is cancelled, to show that nothing of the
    // failed rebuild reached DATI.
    auto stored = FixtureTable("DATI");
    stored->First();
    EXPECT_FALSE(stored->FieldByName("ZONASISMICA")->AsBoolean());
    EXPECT_TRUE(stored->FieldByName("TRAINATICOMUNI1")->AsBoolean());
  }

  // The next rebuild works.
  dati.Edit();
  dati.FieldByName("ZONASISMICA")->SetAsBoolean(true);
  Builder().Regenerate();
  EXPECT_EQ(RowOf("ECOBONUS1", 0).at("SPESAAMMISSIBILEMAX"), GetParam().RaisedMax);
}

// Both caps include the seismic half: 40 units give (8 * 20000 + 32 * 15000) * 1.5 = 960000, and
// the single family gives 50000 * 1.5 = 75000.
INSTANTIATE_TEST_SUITE_P(Buildings, FailedRebuildTest,
                         testing::Values(FailureCase{"CondominiumOf40", 1, 40, "960000.00"},
                                         FailureCase{"SingleFamily", 2, 0, "75000.00"}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace arv::interventions
