// The picture and memo fields of a new dossier's tables take a value and
// give it back after the table is opened again, before and after the
// upgrade chain has restructured the tables.
#include <gtest/gtest.h>

#include <string>

#include "app/store/schema_upgrade.h"
#include "default_session_table.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"
#include "old_dossier_fixture.h"

namespace arv {
namespace {

struct BlobCase {
  const char* Table;
  const char* Field;
  size_t Size;
  bool Upgraded;
};

std::string CaseName(const testing::TestParamInfo<BlobCase>& Info) {
  return std::string(Info.param.Table) + "_" + Info.param.Field + "_" + std::to_string(Info.param.Size) +
         (Info.param.Upgraded ? "_Upgraded" : "_New");
}

// Bytes that differ from block to block, so that a chain read in the wrong
// order or from the wrong block shows.
std::string Pattern(size_t Size) {
  std::string out(Size, '\0');
  for (size_t i = 0; i < Size; ++i) out[i] = char('A' + (i * 7 + i / 97) % 26);
  return out;
}

class DossierBlobFieldTest : public old_layout::OldDossierTest, public testing::WithParamInterface<BlobCase> {};

TEST_P(DossierBlobFieldTest, TakesAValueAndReadsItBackAfterReopening) {
  const BlobCase& c = GetParam();
  MakeDossier();
  if (c.Upgraded) UpgradeDossierTables(Work.Path(), nullptr, System.Path());
  const std::string value = Pattern(c.Size);
  {
    auto table = OpenInDefaultSession(Work.Path(), c.Table);
    table->First();
    if (table->Eof()) table->Append();
    else table->Edit();
    corvane::TMemoryStream in(value);
    static_cast<corvane::TBlobField*>(table->FieldByName(c.Field))->LoadFromStream(in);
    table->Post();
  }
  auto table = OpenInDefaultSession(Work.Path(), c.Table);
  table->First();
  ASSERT_FALSE(table->Eof());
  corvane::TMemoryStream out;
  static_cast<corvane::TBlobField*>(table->FieldByName(c.Field))->SaveToStream(out);
  EXPECT_EQ(out.Data().size(), value.size());
  EXPECT_TRUE(out.Data() == value);
}

constexpr size_t kFew = 5;
constexpr size_t kLarge = 100 * 1024;
const BlobCase kBlobCases[] = {
    {"DATI", "IMMAGINEFSPZ", kFew, true},       {"DATI", "IMMAGINEFSPZ", kLarge, true},
    {"DATI", "IMMAGINEFSPZ", kLarge, false},    {"DATI", "OGGETTO", kFew, true},
    {"DATI", "OGGETTO", kLarge, true},          {"DATI", "PERCORSOPGX", kLarge, true},
    {"PROFESSIONISTA", "FIRMA", kFew, true},    {"PROFESSIONISTA", "FIRMA", kLarge, true},
    {"PROFESSIONISTA", "FIRMA", kLarge, false}, {"UNITA", "GRAFFATI", kFew, true},
    {"UNITA", "SOGGETTIBENEFICIARITESTO", kLarge, true},
    {"INTERVENTI", "TESTO", kFew, true},        {"INTERVENTI", "TESTO", kLarge, true},
    {"SOGGETTI", "NOTE", kLarge, true},
};
INSTANTIATE_TEST_SUITE_P(Fields, DossierBlobFieldTest, testing::ValuesIn(kBlobCases), CaseName);

}  // namespace
}  // namespace arv
