// The dossier upgrade over a new dossier built by CreateDossierDatabase
// from a copy of the built seed, and single steps over old-layout tables
// that the tests build themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/store/dossier_creation.h"
#include "app/store/schema_upgrade.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;

const std::map<std::string, int> kFinalMinors = {{"DATI", 11}, {"INTERVENTI", 3}, {"UNITA", 1},
                                                 {"ORGANIGRAMMA", 2}, {"SPESEPERINTERVENTO", 1}};

class DossierUpgradeTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::copy(ARV_SEED_DIR, System.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  static uint16_t Minor(const std::string& Folder, const std::string& Name) {
    TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder);
    table.SetTableName(Name);
    return table.UserMinorVersion();
  }
  std::map<std::string, int> Minors() {
    std::map<std::string, int> out;
    for (const auto& [name, minor] : kFinalMinors) out[name] = Minor(Work.Path(), name);
    return out;
  }
  bool NoBackups() {
    for (const auto& entry : fs::directory_iterator(Work.Path())) {
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (ext == ".DBK" || ext == ".IBK" || ext == ".BBK") return false;
    }
    return true;
  }
  // The rows of ORGANIGRAMMA whose QUALIFICA is Text without regard to case, as (IDUNICO, ORDINE).
  std::vector<std::pair<int64_t, int64_t>> Qualifiche(const std::string& Text) {
    auto table = OpenInDefaultSession(Work.Path(), "ORGANIGRAMMA");
    std::vector<std::pair<int64_t, int64_t>> out;
    auto upper = [](std::string s) {
      for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
      return s;
    };
    for (table->First(); !table->Eof(); table->Next())
      if (upper(table->FieldByName("QUALIFICA")->AsString()) == upper(Text))
        out.emplace_back(table->FieldByName("IDUNICO")->AsInteger(), table->FieldByName("ORDINE")->AsInteger());
    return out;
  }

  corvane::TTestFolder System, Work, Temp;
};

TEST_F(DossierUpgradeTest, NewDossierReachesEveryFinalVersionAndASecondRunChangesNothing) {
  CreateDossierDatabase(Work.Path(), System.Path(), Temp.Path());
  UpgradeDossierTables(Work.Path(), nullptr, System.Path());
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups());
  {
    auto dati = OpenInDefaultSession(Work.Path(), "DATI");
    ASSERT_EQ(dati->RecordCount(), 1);
    EXPECT_TRUE(dati->FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean());
    EXPECT_TRUE(dati->FieldByName("ALTRIBONUS")->IsNull());
  }
  EXPECT_EQ(Qualifiche("Amministratore di condominio").size(), 1u);

  UpgradeDossierTables(Work.Path(), nullptr, System.Path());
  EXPECT_EQ(Minors(), kFinalMinors);
  EXPECT_TRUE(NoBackups());
  EXPECT_EQ(Qualifiche("Amministratore di condominio").size(), 1u);
}

// ORGANIGRAMMA at Minor with the given qualifiche.
void MakeOrganigramma(const std::string& Folder, int Minor, const std::vector<std::string>& Qualifiche) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName("ORGANIGRAMMA");
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  table.FieldDefs().Add("IDUNICO", corvane::ftAutoInc);
  table.FieldDefs().Add("ORDINE", corvane::ftInteger);
  table.FieldDefs().Add("QUALIFICA", corvane::ftString, 100);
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
  bool Added;
};

class UpgradeOrganigrammaTest : public DossierUpgradeTest, public testing::WithParamInterface<OrganigrammaCase> {};

TEST_P(UpgradeOrganigrammaTest, AddsTheAdministratorOnlyWhenMissingAndStampsFinal) {
  const OrganigrammaCase& c = GetParam();
  MakeOrganigramma(Work.Path(), c.Minor, c.Rows);
  UpgradeOrganigrammaV1(Work.Path(), nullptr);
  EXPECT_EQ(Minor(Work.Path(), "ORGANIGRAMMA"), 2);
  const auto rows = Qualifiche("Amministratore di condominio");
  const size_t before = std::count_if(c.Rows.begin(), c.Rows.end(), [](const std::string& r) {
    return r == "AMMINISTRATORE DI CONDOMINIO";
  });
  ASSERT_EQ(rows.size(), before + (c.Added ? 1 : 0));
  if (c.Added) {
    EXPECT_EQ(rows.back().first, rows.back().second);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpgradeOrganigrammaTest,
    testing::Values(OrganigrammaCase{"OneStepBeforeWithout", 1, {"COMMITTENTE"}, true},
                    OrganigrammaCase{"OneStepBeforeWithIt", 1, {"COMMITTENTE", "AMMINISTRATORE DI CONDOMINIO"}, false},
                    OrganigrammaCase{"AlreadyFinal", 2, {"COMMITTENTE"}, false}),
    [](const testing::TestParamInfo<OrganigrammaCase>& info) { return std::string(info.param.Title); });

}  // namespace
}  // namespace arv
