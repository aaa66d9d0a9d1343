// Dossiers as older versions of the program left them, for the upgrade
// tests. A dossier starts as a new one (CreateDossierDatabase over a copy
// of the built seed); AgeTable then takes a table back to the layout it had
// at an older user minor version: today's layout without the columns that
// the upgrade steps from that version on add (kAddedColumns, written out
// here from the table of steps, independently of the upgrade code), with
// DATI.CONDOMINIOCODFIS at its old size before the step that widens it.
// Rows are put in by the tests with Append.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/store/dossier_creation.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_defs.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/os_file.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace arv::old_layout {

// The columns the upgrade steps add to Table when it is at minor From; in
// a pattern "*" stands for each stage prefix and "+" for each stage after
// the estimate.
struct TAddedColumns {
  const char* Table;
  int From;
  std::vector<const char*> Patterns;
};

inline const TAddedColumns kAddedColumns[] = {
    {"DATI", 0, {"OGGETTO"}},
    {"DATI",
     1,
     {"RIPARTIZIONESPESEPERCENTUALE", "*TOTALEALTRIINTERVENTI", "*TOTALEALTRIINTERVENTIIVAIMPORTO",
      "*TOTALEALTRIINTERVENTIIVATO"}},
    {"DATI", 2, {"PERCORSOPF5*", "PERCORSOPGX"}},
    {"DATI", 3, {"NUMALTREUISISMABONUS"}},
    {"DATI",
     4,
     {"*IMPONIBILELAVORITRAINANTI", "*IMPONIBILELAVORITRAINATIPC", "*IMPONIBILELAVORITRAINATIPP", "*IVATRAINANTI",
      "*IVATRAINATIPC", "*IVATRAINATIPP", "*IMPONIBILESPESETRAINANTI", "*IMPONIBILESPESETRAINATIPC",
      "*IMPONIBILESPESETRAINATIPP", "+IMPONIBILELAVORITRAINATIPP_DONE", "+IVATRAINATIPP_DONE",
      "+IMPONIBILESPESETRAINATIPP_DONE", "PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_+",
      "PREVENTIVOIVATRAINATIPP_DONE_+", "PREVENTIVOIMPONIBILESPESETRAINATIPP_DONE_+", "+PERCLAVORI"}},
    {"DATI",
     5,
     {"MODALITARIPARTIZIONESPESE", "*SPESEEDILIIMPORTO", "*SPESEEDILIIVA", "*SPESEIMPTERMICOIMPORTO",
      "*SPESEIMPTERMICOIVA", "*SPESEIMPELETTRICOIMPORTO", "*SPESEIMPELETTRICOIVA", "*SPESESTRUTTURALIIMPORTO",
      "*SPESESTRUTTURALIIVA"}},
    {"DATI", 7, {"NONAPPLICAREREGOLESALSB"}},
    {"DATI", 8, {"MILLESIMIDECIMALI"}},
    {"DATI", 10, {"ALTRIBONUS"}},
    {"ORGANIGRAMMA", 0, {"TITOLOPROFESSIONALE", "PIVA"}},
    {"INTERVENTI", 0, {"CODICEINTERVENTOADE"}},
    {"INTERVENTI", 1, {"SPESANONAMMESSA"}},
    {"INTERVENTI", 2, {"TABELLARIPARTIZIONE"}},
    {"UNITA", 0, {"MILLESIMIIMPIANTI", "CATEGORIA", "SUPERFICIE"}},
    {"SPESEPERINTERVENTO",
     0,
     {"CATEGORIETARIFFARIO", "*EDIIMPONIBILE", "*EDIIVA", "*TERIMPONIBILE", "*TERIVA", "*ELEIMPONIBILE", "*ELEIVA",
      "*STRIMPONIBILE", "*STRIVA", "*SPESEEDIIMPONIBILE", "*SPESEEDIIVA", "*SPESETERIMPONIBILE", "*SPESETERIVA",
      "*SPESEELEIMPONIBILE", "*SPESEELEIVA", "*SPESESTRIMPONIBILE", "*SPESESTRIVA", "*SPESEPROFIMPONIBILE",
      "*SPESEPROFIVA", "*SPESEVISTOIMPONIBILE", "*SPESEVISTOIVA", "*SPESEALTREIMPONIBILE", "*SPESEALTREIVA"}},
};

// DATI's minor version at which CONDOMINIOCODFIS is widened, and its size before.
inline constexpr int kCodFisWidenedFrom = 6;
inline constexpr int kOldCodFisSize = 11;

inline std::vector<std::string> ExpandPattern(const std::string& Pattern) {
  static const std::vector<std::string> all = {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"};
  static const std::vector<std::string> later = {"SAL1", "SAL2", "SALFINALE"};
  for (const auto& [mark, stages] : {std::pair{'*', &all}, std::pair{'+', &later}}) {
    const size_t at = Pattern.find(mark);
    if (at == std::string::npos) continue;
    std::vector<std::string> out;
    for (const std::string& stage : *stages) out.push_back(Pattern.substr(0, at) + stage + Pattern.substr(at + 1));
    return out;
  }
  return {Pattern};
}

// The columns the steps add to Table from minor Minor on.
inline std::set<std::string> ColumnsAddedSince(const std::string& Table, int Minor) {
  std::set<std::string> out;
  for (const TAddedColumns& step : kAddedColumns) {
    if (Table != step.Table || step.From < Minor) continue;
    for (const char* pattern : step.Patterns)
      for (const std::string& column : ExpandPattern(pattern)) out.insert(column);
  }
  return out;
}

// Takes Folder's Table (closed) back to its layout at user minor Minor,
// rows kept, no backups left.
inline void AgeTable(const std::string& Folder, const std::string& Table, int Minor) {
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder);
  table.SetTableName(Table);
  table.FieldDefs().Update();
  table.IndexDefs().Update();
  const std::set<std::string> added = ColumnsAddedSince(Table, Minor);
  for (int i = table.FieldDefs().Count() - 1; i >= 0; --i)
    if (added.count(table.FieldDefs()[i]->Name()) != 0) table.FieldDefs().Delete(i);
  if (Table == "DATI" && Minor <= kCodFisWidenedFrom)
    table.FieldDefs().Find("CONDOMINIOCODFIS")->SetSize(kOldCodFisSize);
  table.AlterTable(0, table.UserMajorVersion(), uint16_t(Minor), false, "", "", 4096, 128, -1, "", nullptr, "", "",
                   /*SuppressBackups=*/true);
}

// Removes the data, index and BLOB files of Table from Folder.
inline void DropTableFiles(const std::string& Folder, const std::string& Table) {
  for (const char* ext : {".DAT", ".IDX", ".BLB"})
    std::filesystem::remove(corvane::ResolveOSFileName(Folder + "/" + Table + ext));
}

inline std::string Upper(std::string Text) {
  std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
  return Text;
}

// A field's value by name.
using TValues = std::vector<std::pair<std::string, corvane::TVariant>>;
// A table's rows as text, one map per row in physical order.
using TRows = std::vector<std::map<std::string, std::string>>;

// Every test of this kind: the seed copied into System, the dossier in
// Work, the creation's private folder in Temp.
class OldDossierTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    std::filesystem::copy(ARV_SEED_DIR, System.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

  // A new dossier in Work; its MILLESIMI columns get MillesimiDecimals.
  void MakeDossier(int MillesimiDecimals = 2) {
    {
      auto impostazioni = OpenInDefaultSession(System.Path(), "IMPOSTAZIONI");
      impostazioni->First();
      impostazioni->Edit();
      impostazioni->FieldByName("MILLESIMIDECIMALI")->SetAsInteger(MillesimiDecimals);
      impostazioni->Post();
    }
    CreateDossierDatabase(Work.Path(), System.Path(), Temp.Path());
  }
  // A new dossier with every table of the upgrades aged to Minors.
  void MakeOldDossier(const std::map<std::string, int>& Minors, int MillesimiDecimals = 2) {
    MakeDossier(MillesimiDecimals);
    for (const auto& [table, minor] : Minors) AgeTable(Work.Path(), table, minor);
  }

  // Appends a row with Values to Folder's Table (Work when empty).
  void Append(const std::string& Table, const TValues& Values, const std::string& Folder = "") {
    auto table = OpenInDefaultSession(Folder.empty() ? Work.Path() : Folder, Table);
    table->Append();
    for (const auto& [field, value] : Values) table->FieldByName(field)->SetValue(value);
    table->Post();
  }
  // Sets Values on the first row of Folder's Table (Work when empty).
  void SetFirst(const std::string& Table, const TValues& Values, const std::string& Folder = "") {
    auto table = OpenInDefaultSession(Folder.empty() ? Work.Path() : Folder, Table);
    table->First();
    table->Edit();
    for (const auto& [field, value] : Values) table->FieldByName(field)->SetValue(value);
    table->Post();
  }

  static uint16_t Minor(const std::string& Folder, const std::string& Name) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Folder);
    table.SetTableName(Name);
    return table.UserMinorVersion();
  }
  std::map<std::string, int> Minors(const std::map<std::string, int>& Names) {
    std::map<std::string, int> out;
    for (const auto& entry : Names) out[entry.first] = Minor(Work.Path(), entry.first);
    return out;
  }
  static bool NoBackups(const std::string& Folder) {
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
      const std::string ext = Upper(entry.path().extension().string());
      if (ext == ".DBK" || ext == ".IBK" || ext == ".BBK") return false;
    }
    return true;
  }
  bool Exists(const std::string& Table) {
    return std::filesystem::exists(corvane::ResolveOSFileName(Work.Path() + "/" + Table + ".DAT"));
  }
  // Work's Table as text: every row, every field ("" for an empty value).
  TRows Rows(const std::string& Table) {
    auto table = OpenInDefaultSession(Work.Path(), Table);
    TRows rows;
    for (table->First(); !table->Eof(); table->Next()) {
      std::map<std::string, std::string>& row = rows.emplace_back();
      for (int i = 0; i < table->FieldCount(); ++i) {
        corvane::TField* field = table->Fields()[i];
        row[field->FieldName()] = field->IsNull() ? "" : field->AsString();
      }
    }
    return rows;
  }
  // One column of Work's Table, "" for an empty value.
  std::vector<std::string> Column(const std::string& Table, const std::string& Field) {
    std::vector<std::string> out;
    for (const auto& row : Rows(Table)) out.push_back(row.at(Field));
    return out;
  }

  corvane::TTestFolder System, Work, Temp;
};

}  // namespace arv::old_layout
