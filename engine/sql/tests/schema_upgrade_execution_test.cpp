// The application's schema-upgrade scripts run, one statement at a time, on
// dossier and settings tables in their older layout: the added columns take
// their types, the old rows keep their values, the value updates report the
// rows they change, and a second run of the whole sequence changes nothing
// (no rebuild, no backup files).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/sql/tests/select_test_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

const char* const kStages[] = {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"};

// One statement of an upgrade script.
struct TUpgradeStep {
  std::string Sql;
  std::string Table;
  std::string Column;  // the added or redefined column; empty for an UPDATE
  std::string Type;    // its type text
  bool Redefine = false;
  int32_t FirstRows = 0;   // rows the statement reports on the first run
  int32_t RepeatRows = 0;  // and on the second
};

// Rows in the fixture tables.
constexpr int32_t kUnitaRows = 3;

// The upgrade scripts as the application composes them, in run order.
class TUpgradeScript {
 public:
  TUpgradeScript() {
    Add("IMPOSTAZIONI", "CHECKLISTECOBONUS", "VARCHAR(100)");
    Add("IMPOSTAZIONI", "CHECKLISTSISMABONUS", "VARCHAR(100)");
    Update("UPDATE IMPOSTAZIONI SET CHECKLISTECOBONUS='ECOBONUS';", 1, 1);
    Update("UPDATE IMPOSTAZIONI SET CHECKLISTSISMABONUS='SISMABONUS';", 1, 1);
    Add("IMPOSTAZIONI", "MILLESIMIDECIMALI", "INTEGER");
    Update("UPDATE IMPOSTAZIONI SET MILLESIMIDECIMALI=2;", 1, 1);
    Add("IMPOSTAZIONI", "CHECKLISTBONUSFACCIATE", "VARCHAR(100)");
    Update("UPDATE IMPOSTAZIONI SET CHECKLISTBONUSFACCIATE='BONUSFACCIATE';", 1, 1);

    Add("DATI", "OGGETTO", "MEMO");
    Add("ORGANIGRAMMA", "TITOLOPROFESSIONALE", "VARCHAR(20)");
    Add("ORGANIGRAMMA", "PIVA", "VARCHAR(11)");

    Add("DATI", "RIPARTIZIONESPESEPERCENTUALE", "BOOLEAN");
    for (const char* p : kStages)
      for (const char* c : {"TOTALEALTRIINTERVENTI", "TOTALEALTRIINTERVENTIIVAIMPORTO", "TOTALEALTRIINTERVENTIIVATO"})
        Add("DATI", std::string(p) + c, "DECIMAL(0,2)");
    Update("UPDATE DATI SET RIPARTIZIONESPESEPERCENTUALE=TRUE;", 1, 1);

    for (const char* p : kStages) Add("DATI", std::string("PERCORSOPF5") + p, "MEMO");
    Add("DATI", "PERCORSOPGX", "MEMO");
    Add("INTERVENTI", "CODICEINTERVENTOADE", "INTEGER");
    Add("DATI", "NUMALTREUISISMABONUS", "INTEGER");

    for (const std::string p : kStages) {
      for (const char* c : {"IMPONIBILELAVORITRAINANTI", "IMPONIBILELAVORITRAINATIPC", "IMPONIBILELAVORITRAINATIPP",
                            "IVATRAINANTI", "IVATRAINATIPC", "IVATRAINATIPP", "IMPONIBILESPESETRAINANTI",
                            "IMPONIBILESPESETRAINATIPC", "IMPONIBILESPESETRAINATIPP"})
        Add("DATI", p + c, "DECIMAL(0,2)");
      if (p != "PREVENTIVO") {
        for (const char* c : {"IMPONIBILELAVORITRAINATIPP", "IVATRAINATIPP", "IMPONIBILESPESETRAINATIPP"})
          Add("DATI", p + c + "_DONE", "DECIMAL(0,2)");
        for (const char* c : {"IMPONIBILELAVORITRAINATIPP", "IVATRAINATIPP", "IMPONIBILESPESETRAINATIPP"})
          Add("DATI", std::string("PREVENTIVO") + c + "_DONE_" + p, "DECIMAL(0,2)");
      }
      Add("DATI", p + "PERCLAVORI", "DECIMAL(0,2)");
    }

    Add("DATI", "MODALITARIPARTIZIONESPESE", "INTEGER");
    for (const char* p : kStages)
      for (const char* c : {"SPESEEDILIIMPORTO", "SPESEEDILIIVA", "SPESEIMPTERMICOIMPORTO", "SPESEIMPTERMICOIVA",
                            "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA", "SPESESTRUTTURALIIMPORTO",
                            "SPESESTRUTTURALIIVA"})
        Add("DATI", std::string(p) + c, "DECIMAL(0,2)");
    // The only statement of the scripts without the closing semicolon.
    Update(
        "UPDATE DATI SET MODALITARIPARTIZIONESPESE=RIPARTIZIONESPESEPERCENTUALE WHERE MODALITARIPARTIZIONESPESE IS "
        "NULL",
        1, 0);
    Add("SPESEPERINTERVENTO", "CATEGORIETARIFFARIO", "VARCHAR(36)");
    for (const char* p : kStages)
      for (const char* c :
           {"EDIIMPONIBILE",        "EDIIVA",           "TERIMPONIBILE",         "TERIVA",
            "ELEIMPONIBILE",        "ELEIVA",           "STRIMPONIBILE",         "STRIVA",
            "SPESEEDIIMPONIBILE",   "SPESEEDIIVA",      "SPESETERIMPONIBILE",    "SPESETERIVA",
            "SPESEELEIMPONIBILE",   "SPESEELEIVA",      "SPESESTRIMPONIBILE",    "SPESESTRIVA",
            "SPESEPROFIMPONIBILE",  "SPESEPROFIVA",     "SPESEVISTOIMPONIBILE",  "SPESEVISTOIVA",
            "SPESEALTREIMPONIBILE", "SPESEALTREIVA"})
        Add("SPESEPERINTERVENTO", std::string(p) + c, "DECIMAL(0,2)");

    Add("INTERVENTI", "SPESANONAMMESSA", "BOOLEAN");
    Steps.push_back({"ALTER TABLE DATI REDEFINE CONDOMINIOCODFIS VARCHAR(16) NOBACKUP;", "DATI", "CONDOMINIOCODFIS",
                     "VARCHAR(16)", true});
    Add("DATI", "NONAPPLICAREREGOLESALSB", "BOOLEAN");
    Add("DATI", "MILLESIMIDECIMALI", "INTEGER");
    // NULL = NULL holds: the comparison finds the rows without a value.
    Update("UPDATE DATI SET MILLESIMIDECIMALI=2 WHERE MILLESIMIDECIMALI=NULL;", 1, 0);
    // UNITA's MILLESIMI has three decimals in the fixture.
    Add("UNITA", "MILLESIMIIMPIANTI", "DECIMAL(0,3)");
    Update("UPDATE UNITA SET MILLESIMIIMPIANTI=MILLESIMI;", kUnitaRows, kUnitaRows);
    Add("UNITA", "CATEGORIA", "VARCHAR(5)");
    Add("UNITA", "SUPERFICIE", "DECIMAL(0,2)");
    Add("INTERVENTI", "TABELLARIPARTIZIONE", "INTEGER");
    Update("UPDATE DATI SET NONAPPLICAREREGOLESALSB=TRUE;", 1, 1);
    Add("DATI", "ALTRIBONUS", "BOOLEAN");
  }

  std::vector<TUpgradeStep> Steps;

 private:
  void Add(const std::string& table, const std::string& column, const std::string& type) {
    Steps.push_back({"ALTER TABLE " + table + " ADD IF NOT EXISTS " + column + " " + type + " NOBACKUP;", table,
                     column, type});
  }
  void Update(const std::string& sql, int32_t first, int32_t repeat) {
    Steps.push_back({sql, sql.substr(7, sql.find(' ', 7) - 7), "", "", false, first, repeat});
  }
};

// The fixture tables in the layout they have before the upgrades, with
// their rows.
const char* const kFixture[] = {
    "CREATE TABLE IMPOSTAZIONI (USESKIN BOOLEAN, SKINNAME VARCHAR(50))",
    "INSERT INTO IMPOSTAZIONI (USESKIN, SKINNAME) VALUES (TRUE, 'Chiaro')",

    "CREATE TABLE DATI (COMUNE VARCHAR(80), PROVINCIA VARCHAR(2), TIPOLOGIA INTEGER, "
    "CONDOMINIOCODFIS VARCHAR(11), ZONASISMICA BOOLEAN, FOTOVOLTAICOKW DECIMAL(0,2), "
    "PREVENTIVOSPESEPROFESSIONALI DECIMAL(0,2))",
    "INSERT INTO DATI (COMUNE, PROVINCIA, TIPOLOGIA, CONDOMINIOCODFIS, ZONASISMICA, FOTOVOLTAICOKW, "
    "PREVENTIVOSPESEPROFESSIONALI) VALUES ('Bologna', 'BO', 1, '91234560371', TRUE, 4.5, 1250.75)",

    "CREATE TABLE ORGANIGRAMMA (IDUNICO AUTOINC, ORDINE INTEGER, QUALIFICA VARCHAR(100), TECNICOREDATTORE BOOLEAN)",
    "INSERT INTO ORGANIGRAMMA (ORDINE, QUALIFICA, TECNICOREDATTORE) VALUES (1, 'Committente', FALSE)",
    "INSERT INTO ORGANIGRAMMA (ORDINE, QUALIFICA, TECNICOREDATTORE) VALUES (2, 'Direttore dei lavori', TRUE)",

    "CREATE TABLE INTERVENTI (ORDINE INTEGER, IDUNICO AUTOINC, IDUNITA INTEGER, CAMPO VARCHAR(20), "
    "DESCRIZIONE VARCHAR(250), PREVENTIVOIMPONIBILE DECIMAL(0,2), PRIMARY KEY (ORDINE, IDUNICO))",
    "CREATE UNIQUE INDEX IdUnitaIndex ON INTERVENTI (IDUNITA, IDUNICO)",
    "CREATE UNIQUE INDEX CampoIndex ON INTERVENTI (CAMPO, IDUNITA, IDUNICO)",
    "INSERT INTO INTERVENTI (ORDINE, IDUNITA, CAMPO, DESCRIZIONE, PREVENTIVOIMPONIBILE) "
    "VALUES (1, 0, 'ECOBONUS2', 'Sostituzione caldaia', 18000)",
    "INSERT INTO INTERVENTI (ORDINE, IDUNITA, CAMPO, DESCRIZIONE, PREVENTIVOIMPONIBILE) "
    "VALUES (2, 2, 'ALTRO', 'Manutenzione facciata', 2500.5)",
    "INSERT INTO INTERVENTI (ORDINE, IDUNITA, CAMPO, DESCRIZIONE) VALUES (3, 0, 'TRAINATICOMUNI3', 'Cappotto')",

    "CREATE TABLE SPESEPERINTERVENTO (GRUPPO VARCHAR(50), CAMPO VARCHAR(20), ORDINE INTEGER, IDUNITA INTEGER, "
    "IDUNICO AUTOINC, DESCRIZIONE VARCHAR(250), PREVENTIVOTOTALE DECIMAL(0,2), "
    "PRIMARY KEY (GRUPPO, CAMPO, ORDINE, IDUNICO))",
    "INSERT INTO SPESEPERINTERVENTO (GRUPPO, CAMPO, ORDINE, IDUNITA, DESCRIZIONE, PREVENTIVOTOTALE) "
    "VALUES ('Ecobonus', 'ECOBONUS2', 1, 0, 'Sostituzione caldaia', 21960)",
    "INSERT INTO SPESEPERINTERVENTO (GRUPPO, CAMPO, ORDINE, IDUNITA, DESCRIZIONE) "
    "VALUES ('Altri bonus', 'ALTRO|2', 2, 2, 'Manutenzione facciata')",

    "CREATE TABLE UNITA (ORDINE INTEGER, IDUNICO AUTOINC, DESCRIZIONE VARCHAR(50), MILLESIMI DECIMAL(0,3), "
    "RISCALDATA BOOLEAN, PRIMARY KEY (ORDINE, IDUNICO))",
    "CREATE INDEX CodIndex ON UNITA (IDUNICO)",
    "INSERT INTO UNITA (ORDINE, DESCRIZIONE, MILLESIMI, RISCALDATA) VALUES (1, 'Appartamento 1', 333.334, TRUE)",
    "INSERT INTO UNITA (ORDINE, DESCRIZIONE, MILLESIMI, RISCALDATA) VALUES (2, 'Appartamento 2', 166.666, FALSE)",
    "INSERT INTO UNITA (ORDINE, DESCRIZIONE, RISCALDATA) VALUES (3, 'Box', FALSE)",
};

const char* const kTables[] = {"IMPOSTAZIONI", "DATI", "ORGANIGRAMMA", "INTERVENTI", "SPESEPERINTERVENTO", "UNITA"};

// Values the scripts give to the old rows; every other added column stays NULL.
const std::map<std::string, std::map<std::string, std::string>> kSetValues = {
    {"IMPOSTAZIONI",
     {{"CHECKLISTECOBONUS", "ECOBONUS"},
      {"CHECKLISTSISMABONUS", "SISMABONUS"},
      {"MILLESIMIDECIMALI", "2"},
      {"CHECKLISTBONUSFACCIATE", "BONUSFACCIATE"}}},
    {"DATI",
     {{"RIPARTIZIONESPESEPERCENTUALE", "TRUE"},
      {"MODALITARIPARTIZIONESPESE", "1"},
      {"MILLESIMIDECIMALI", "2"},
      {"NONAPPLICAREREGOLESALSB", "TRUE"}}},
};

// A table's rows, each as column name -> cell text, in primary-index order.
using TTableRows = std::vector<std::map<std::string, std::string>>;

// Identity and stamp of one file.
struct TFileStamp {
  ino_t Inode = 0;
  fs::file_time_type WriteTime;
  bool operator==(const TFileStamp&) const = default;
};

class SchemaUpgradeExecution : public SelectTest {
 protected:
  // Prepares and runs a statement that answers no rows; the rows it reports.
  int32_t Exec(const std::string& sql) {
    auto statement = Prepare(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement->ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    return statement->RowsAffected();
  }

  TTableRows Rows(const std::string& table) {
    auto cursor = NewCursor(table);
    cursor->OpenCursor();
    TTableRows rows;
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->SetToBegin();
    while (cursor->GetNextRecord(record.data()) == 0) {
      std::map<std::string, std::string> row;
      for (uint16_t pos = 1; pos <= cursor->FieldCount(); ++pos)
        row[cursor->GetFieldDefinitionByPos(pos)->FieldName] = CellText(*cursor, pos, record.data());
      rows.push_back(row);
    }
    return rows;
  }
  std::map<std::string, TTableRows> AllRows() {
    std::map<std::string, TTableRows> all;
    for (const char* table : kTables) all[table] = Rows(table);
    return all;
  }

  std::string FilePath(const std::string& table, const char* extension) {
    return Folder.Path() + "/" + table + extension;
  }
  // The table's data, index and BLOB files that exist.
  std::map<std::string, TFileStamp> Stamps(const std::string& table) {
    std::map<std::string, TFileStamp> stamps;
    for (const char* extension : {".dat", ".idx", ".blb"}) {
      const std::string path = FilePath(table, extension);
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0) continue;
      stamps[extension] = {info.st_ino, fs::last_write_time(path)};
    }
    return stamps;
  }
  // Puts the table's files back to a fixed old write time, so that any
  // later write shows whatever the clock's granularity.
  void AgeFiles(const std::string& table) {
    const fs::file_time_type old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    for (const char* extension : {".dat", ".idx", ".blb"}) {
      const std::string path = FilePath(table, extension);
      if (fs::exists(path)) fs::last_write_time(path, old);
    }
  }
  // Backup copies left in the folder.
  std::vector<std::string> Backups() {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder.Path())) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".dbk" || extension == ".ibk" || extension == ".bbk") found.push_back(entry.path().string());
    }
    return found;
  }

  // Runs one statement; an engine error fails with the statement, its code
  // and its message.
  int32_t RunStep(const TUpgradeStep& step) {
    try {
      return Exec(step.Sql);
    } catch (const ECorvaneEngineError& e) {
      ADD_FAILURE() << step.Sql << " raised " << e.ErrorCode << ": " << e.ErrorMessage;
      return -1;
    }
  }

  void MakeFixture() {
    for (const char* sql : kFixture) ASSERT_NO_THROW(Exec(sql)) << sql;
  }

  const TUpgradeScript Script;
};

// The column's definition matches the statement's type text.
void ExpectType(const TFieldDefinition& field, const std::string& type) {
  SCOPED_TRACE(field.FieldName + " " + type);
  if (type.rfind("DECIMAL(0,", 0) == 0) {
    EXPECT_EQ(field.DataType, dtBCD);
    EXPECT_EQ(field.Decimals, type[10] - '0');
  } else if (type.rfind("VARCHAR(", 0) == 0) {
    EXPECT_EQ(field.DataType, dtString);
    EXPECT_EQ(field.Length, std::stoi(type.substr(8)));
  } else if (type == "MEMO") {
    EXPECT_EQ(field.DataType, dtBlob);
    EXPECT_EQ(field.SubType, stMemo);
  } else if (type == "INTEGER") {
    EXPECT_EQ(field.DataType, dtInteger);
  } else {
    ASSERT_EQ(type, "BOOLEAN");
    EXPECT_EQ(field.DataType, dtBoolean);
  }
}

TEST_F(SchemaUpgradeExecution, FirstRunAddsTheColumnsKeepsTheRowsAndSetsTheValues) {
  MakeFixture();
  const std::map<std::string, TTableRows> before = AllRows();
  ASSERT_EQ(before.at("UNITA").size(), size_t(kUnitaRows));

  for (const TUpgradeStep& step : Script.Steps) {
    SCOPED_TRACE(step.Sql);
    EXPECT_EQ(RunStep(step), step.FirstRows);
    EXPECT_EQ(Backups(), std::vector<std::string>{});
  }

  // Every added or redefined column with its type and size.
  std::map<std::string, std::map<std::string, std::string>> added;
  for (const TUpgradeStep& step : Script.Steps) {
    if (step.Column.empty()) continue;
    if (!step.Redefine) added[step.Table][step.Column] = step.Type;
    auto cursor = NewCursor(step.Table);
    cursor->OpenCursor();
    ASSERT_TRUE(cursor->FieldExists(step.Column)) << step.Sql;
    ExpectType(*cursor->GetFieldDefinitionByName(step.Column), step.Type);
  }
  EXPECT_EQ(added.at("DATI").size(), 114u);
  EXPECT_EQ(added.at("SPESEPERINTERVENTO").size(), 89u);

  // Old columns keep their values, added ones hold NULL or the value set.
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    const TTableRows& old_rows = before.at(table);
    const TTableRows now = Rows(table);
    ASSERT_EQ(now.size(), old_rows.size());
    for (size_t i = 0; i < now.size(); ++i) {
      EXPECT_EQ(now[i].size(), old_rows[i].size() + added[table].size());
      for (const auto& [column, value] : old_rows[i]) {
        // The redefined column keeps its text; only its size grew.
        EXPECT_EQ(now[i].at(column), value) << column << " of row " << i;
      }
      for (const auto& [column, type] : added[table]) {
        const auto set = kSetValues.find(table);
        std::string expected = "NULL";
        if (set != kSetValues.end() && set->second.count(column)) expected = set->second.at(column);
        // The plant shares start as the unit's shares.
        if (column == "MILLESIMIIMPIANTI") expected = old_rows[i].at("MILLESIMI");
        EXPECT_EQ(now[i].at(column), expected) << column << " of row " << i;
      }
    }
  }
  EXPECT_EQ(Rows("UNITA")[0].at("MILLESIMIIMPIANTI"), "333.3340");
  EXPECT_EQ(Rows("UNITA")[2].at("MILLESIMIIMPIANTI"), "NULL");

  // The secondary indexes survive the rebuilds and serve their columns.
  auto interventions = NewCursor("INTERVENTI");
  interventions->OpenCursor();
  EXPECT_TRUE(interventions->IndexExists("IdUnitaIndex"));
  EXPECT_TRUE(interventions->IndexExists("CampoIndex"));
  interventions.reset();
  auto units = NewCursor("UNITA");
  units->OpenCursor();
  EXPECT_TRUE(units->IndexExists("CodIndex"));
  units.reset();

  // The wider fiscal code column takes a personal code of 16 characters.
  EXPECT_EQ(Exec("UPDATE DATI SET CONDOMINIOCODFIS='RSSMRA80A01A944X'"), 1);
  EXPECT_EQ(Rows("DATI")[0].at("CONDOMINIOCODFIS"), "RSSMRA80A01A944X");
}

TEST_F(SchemaUpgradeExecution, SecondRunChangesNothing) {
  MakeFixture();
  for (const TUpgradeStep& step : Script.Steps) RunStep(step);
  ASSERT_FALSE(HasFailure());
  const std::map<std::string, TTableRows> after_first = AllRows();

  for (const TUpgradeStep& step : Script.Steps) {
    SCOPED_TRACE(step.Sql);
    const bool adds = !step.Column.empty() && !step.Redefine;
    if (adds) AgeFiles(step.Table);
    const std::map<std::string, TFileStamp> stamps = Stamps(step.Table);
    EXPECT_EQ(RunStep(step), step.RepeatRows);
    // A column that exists already leaves the table's files untouched.
    if (adds) {
      EXPECT_EQ(Stamps(step.Table), stamps);
    }
    EXPECT_EQ(Backups(), std::vector<std::string>{});
  }
  EXPECT_EQ(AllRows(), after_first);
}

// The script's UPDATE statement that starts with the text.
const TUpgradeStep& ScriptUpdate(const TUpgradeScript& script, const std::string& start) {
  for (const TUpgradeStep& step : script.Steps)
    if (step.Sql.rfind(start, 0) == 0) return step;
  throw std::out_of_range(start);
}

TEST_F(SchemaUpgradeExecution, ConditionalUpdatesFillOnlyTheRowsWithoutAValue) {
  Exec("CREATE TABLE DATI (RIPARTIZIONESPESEPERCENTUALE BOOLEAN, MODALITARIPARTIZIONESPESE INTEGER, "
       "MILLESIMIDECIMALI INTEGER)");
  Exec("INSERT INTO DATI VALUES (TRUE, NULL, NULL)");
  Exec("INSERT INTO DATI VALUES (FALSE, NULL, 3)");
  Exec("INSERT INTO DATI VALUES (NULL, NULL, 0)");
  Exec("INSERT INTO DATI VALUES (TRUE, 2, NULL)");
  struct Case {
    const char* Start;
    int32_t Rows;
    const char* Column;
    std::vector<std::string> Values;  // in row order afterwards
  } cases[] = {
      // A true share becomes mode 1, a false one mode 0; a mode already
      // chosen stays.
      {"UPDATE DATI SET MODALITARIPARTIZIONESPESE=", 3, "MODALITARIPARTIZIONESPESE", {"1", "0", "NULL", "2"}},
      {"UPDATE DATI SET MILLESIMIDECIMALI=", 2, "MILLESIMIDECIMALI", {"2", "3", "0", "2"}},
  };
  for (const Case& c : cases) {
    const TUpgradeStep& step = ScriptUpdate(Script, c.Start);
    SCOPED_TRACE(step.Sql);
    EXPECT_EQ(RunStep(step), c.Rows);
    std::vector<std::string> values;
    for (const auto& row : Rows("DATI")) values.push_back(row.at(c.Column));
    EXPECT_EQ(values, c.Values);
  }
}

}  // namespace
}  // namespace corvane
