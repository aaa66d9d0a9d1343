// The fifteen upgrade steps of a dossier's tables.
#include <QString>
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "app/store/dossier_creation.h"
#include "app/store/dossier_layout.h"
#include "app/store/dossier_predicates.h"
#include "app/store/file_utils.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/os_file.h"

namespace arv {

using corvane::TCorvaneSession;
using corvane::TCorvaneTable;

namespace {

using Lines = std::vector<std::string>;

// The gate of the upgrade steps. It tests for one exact minor version, not "at most", so a table
// that is ahead or behind is left to the step that names its version.
bool AtMinor(const std::string& Folder, TCorvaneSession* Session, const std::string& Name, int Minor) {
  return BoundTable(Folder, Session, Name)->UserMinorVersion() == Minor;
}

// Moves a table to Minor through its own table object. The steps that open a table themselves
// close it before they call this.
void Stamp(const std::string& Folder, TCorvaneSession* Session, const std::string& Name, int Minor) {
  auto table = BoundTable(Folder, Session, Name);
  AlterTableVersion(*table, -1, Minor);
}

// When Name is at From: its script, then From + 1. True when it ran.
bool ScriptStep(const std::string& Folder, TCorvaneSession* Session, const std::string& Name, int From,
                const Lines& Script) {
  if (!AtMinor(Folder, Session, Name, From)) return false;
  // The script goes before the stamp. If it throws, the table keeps its old minor and the step
  // runs again next time, so a script must stand being repeated.
  RunUpgradeScript(Folder, Session, Script);
  Stamp(Folder, Session, Name, From + 1);
  return true;
}

// IF NOT EXISTS lets a step run again after a partial run, or on a table created with the column
// already in its layout. The names go in unquoted, so they must be plain identifiers.
std::string Add(const std::string& Table, const std::string& Column, const std::string& Type) {
  return "ALTER TABLE " + Table + " ADD IF NOT EXISTS " + Column + " " + Type + " NOBACKUP;";
}

// Looks for the .DAT file on disk without opening the table. Tables created on this test depend on
// no version number and are made again if their file disappears.
bool TableMissing(const std::string& Folder, const std::string& Name) {
  return !FileExistsQuiet(QString::fromStdString(corvane::ResolveOSFileName(Folder + "/" + Name + ".DAT")));
}

// The creation functions take a reference, while the upgrade steps may be given a null session;
// null stands for the engine's default session here.
TCorvaneSession& SessionOrDefault(TCorvaneSession* Session) {
  return Session ? *Session : *corvane::GetDefaultSession();
}

// The agency codes of the "ALTRO" rows from their descriptions; a later
// match overwrites an earlier one.
void FillAgencyCodes(const std::string& Folder, TCorvaneSession* Session) {
  auto table = BoundTable(Folder, Session, "INTERVENTI");
  table->Open();
  for (table->First(); !table->Eof(); table->Next()) {
    if (table->FieldByName("CAMPO")->AsString() != "ALTRO") continue;
    std::string text = table->FieldByName("DESCRIZIONE")->AsString();
    // The lambda takes unsigned char because toupper is undefined for negative values, which
    // accented bytes can be where char is signed. The words searched for below are plain ASCII.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    table->Edit();
    corvane::TField* code = table->FieldByName("CODICEINTERVENTOADE");
    // The three tests run in turn on the same field, so their order sets the priority:
    // "Ristrutturazione facciata" gets 17, then 18, and with "energetica" in the text it ends at
    // 3. With no match the code stays as it was.
    if (text.find("MANUTENZIONE") != std::string::npos || text.find("RISTRUTTURAZIONE") != std::string::npos)
      code->SetAsInteger(17);
    if (text.find("FACCIAT") != std::string::npos) code->SetAsInteger(18);
    if (text.find("ENERGETIC") != std::string::npos) code->SetAsInteger(3);
    table->Post();
  }
  table->Close();
}

}  // namespace

// DATI and ORGANIGRAMMA have separate version counters, so one can be upgraded here while the
// other is skipped. ORGANIGRAMMA goes on from 1 in UpgradeOrganigrammaV1.
void UpgradeDatiV0(const std::string& Folder, TCorvaneSession* Session) {
  ScriptStep(Folder, Session, "DATI", 0, {Add("DATI", "OGGETTO", "MEMO")});
  ScriptStep(Folder, Session, "ORGANIGRAMMA", 0,
             {Add("ORGANIGRAMMA", "TITOLOPROFESSIONALE", "VARCHAR(20)"), Add("ORGANIGRAMMA", "PIVA", "VARCHAR(11)")});
}

// Adds the three other-works totals for each stage and sets the percentage flag to TRUE in the
// rows already there. The expense table is created when this step has run; its creation function
// returns early if the table exists.
void UpgradeDatiV1(const std::string& Folder, TCorvaneSession* Session) {
  Lines script = {Add("DATI", "RIPARTIZIONESPESEPERCENTUALE", "BOOLEAN")};
  for (const char* p : layout::kStages)
    for (const char* column : {"TOTALEALTRIINTERVENTI", "TOTALEALTRIINTERVENTIIVAIMPORTO", "TOTALEALTRIINTERVENTIIVATO"})
      script.push_back(Add("DATI", std::string(p) + column, "DECIMAL(0,2)"));
  script.push_back("UPDATE DATI SET RIPARTIZIONESPESEPERCENTUALE=TRUE;");
  if (ScriptStep(Folder, Session, "DATI", 1, script)) CreateSpesePerInterventoTable(Folder, SessionOrDefault(Session));
}

void UpgradeDatiV2(const std::string& Folder, TCorvaneSession* Session) {
  Lines script;
  for (const char* column :
       {"PERCORSOPF5PREVENTIVO", "PERCORSOPF5SAL1", "PERCORSOPF5SAL2", "PERCORSOPF5SALFINALE", "PERCORSOPGX"})
    script.push_back(Add("DATI", column, "MEMO"));
  ScriptStep(Folder, Session, "DATI", 2, script);
  // INTERVENTI starts its own count here: 0 in this step, 1 in UpgradeDatiV6, 2 in UpgradeUnitaV0.
  // The codes are filled after the script because they go into the column it adds, and the version
  // gate keeps later openings from overwriting them.
  if (ScriptStep(Folder, Session, "INTERVENTI", 0, {Add("INTERVENTI", "CODICEINTERVENTOADE", "INTEGER")}))
    FillAgencyCodes(Folder, Session);
}

void EnsureDocContabile(const std::string& Folder, TCorvaneSession* Session) {
  if (TableMissing(Folder, "DOCCONTABILE")) CreateDocContabileTable(Folder, SessionOrDefault(Session));
}

void UpgradeDatiV3(const std::string& Folder, TCorvaneSession* Session) {
  ScriptStep(Folder, Session, "DATI", 3, {Add("DATI", "NUMALTREUISISMABONUS", "INTEGER")});
}

// Builds the column names from the stage prefixes. PREVENTIVO gets the nine base columns; another
// stage gets sixteen: nine base, three _DONE, three PREVENTIVO..._DONE_ and PERCLAVORI.
void UpgradeDatiV4(const std::string& Folder, TCorvaneSession* Session) {
  Lines script;
  for (const char* stage : layout::kStages) {
    const std::string p = stage;
    for (const char* column :
         {"IMPONIBILELAVORITRAINANTI", "IMPONIBILELAVORITRAINATIPC", "IMPONIBILELAVORITRAINATIPP", "IVATRAINANTI",
          "IVATRAINATIPC", "IVATRAINATIPP", "IMPONIBILESPESETRAINANTI", "IMPONIBILESPESETRAINATIPC",
          "IMPONIBILESPESETRAINATIPP"})
      script.push_back(Add("DATI", p + column, "DECIMAL(0,2)"));
    if (p != "PREVENTIVO") {
      for (const char* column :
           {"IMPONIBILELAVORITRAINATIPP_DONE", "IVATRAINATIPP_DONE", "IMPONIBILESPESETRAINATIPP_DONE"})
        script.push_back(Add("DATI", p + column, "DECIMAL(0,2)"));
      // Here the stage name goes at the end, after the trailing underscore, because the column
      // holds a PREVENTIVO amount for that stage. Both name orders exist side by side and are not
      // interchangeable.
      for (const char* column : {"PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_", "PREVENTIVOIVATRAINATIPP_DONE_",
                                 "PREVENTIVOIMPONIBILESPESETRAINATIPP_DONE_"})
        script.push_back(Add("DATI", column + p, "DECIMAL(0,2)"));
      // A progress column, like the _DONE ones: the estimate has none.
      script.push_back(Add("DATI", p + "PERCLAVORI", "DECIMAL(0,2)"));
    }
  }
  ScriptStep(Folder, Session, "DATI", 4, script);
  if (TableMissing(Folder, "ASSEVERAZIONI")) CreateAsseverazioniTable(Folder, SessionOrDefault(Session));
}

void EnsureDettaglioSoggetti(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  TCorvaneSession& session = SessionOrDefault(Session);
  // Remembered before the table is made, because the same test would be false afterwards and the
  // SyncGestioneStampe call at the end would be missed.
  const bool subjects = TableMissing(Folder, "DETTAGLIOSOGGETTI");
  if (subjects) CreateDettaglioSoggettiTable(Folder, session);
  // A detail of interventions that is there keeps its rows, also beside a
  // new DETTAGLIOSOGGETTI (making it again would fail on every opening).
  if (TableMissing(Folder, "DETTAGLIOINTERVENTISOGGETTI")) CreateDettaglioInterventiSoggettiTable(Folder, session);
  if (subjects) SyncGestioneStampe(Folder, Session, SystemPath);
}

// Must follow UpgradeDatiV1, whose RIPARTIZIONESPESEPERCENTUALE supplies the starting value of the
// new mode. DATI and SPESEPERINTERVENTO are gated separately.
void UpgradeDatiV5(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  Lines dati = {Add("DATI", "MODALITARIPARTIZIONESPESE", "INTEGER")};
  for (const char* p : layout::kStages)
    for (const char* column : {"SPESEEDILIIMPORTO", "SPESEEDILIIVA", "SPESEIMPTERMICOIMPORTO", "SPESEIMPTERMICOIVA",
                               "SPESEIMPELETTRICOIMPORTO", "SPESEIMPELETTRICOIVA", "SPESESTRUTTURALIIMPORTO",
                               "SPESESTRUTTURALIIVA"})
      dati.push_back(Add("DATI", std::string(p) + column, "DECIMAL(0,2)"));
  // The IS NULL condition keeps a mode that is already set if the script runs a second time.
  dati.push_back(
      "UPDATE DATI SET MODALITARIPARTIZIONESPESE=RIPARTIZIONESPESEPERCENTUALE WHERE MODALITARIPARTIZIONESPESE IS NULL");
  ScriptStep(Folder, Session, "DATI", 5, dati);
  // Twenty-two columns for each stage, named as in CreateSpesePerInterventoTable, which has
  // SPESEIMPONIBILE, SPESEIVA and TOTALE besides. A change to these names has to be made in both
  // places and in the imputation code that builds them from prefixes.
  Lines spese = {Add("SPESEPERINTERVENTO", "CATEGORIETARIFFARIO", "VARCHAR(36)")};
  for (const char* p : layout::kStages)
    for (const char* column :
         {"EDIIMPONIBILE", "EDIIVA", "TERIMPONIBILE", "TERIVA", "ELEIMPONIBILE", "ELEIVA", "STRIMPONIBILE", "STRIVA",
          "SPESEEDIIMPONIBILE", "SPESEEDIIVA", "SPESETERIMPONIBILE", "SPESETERIVA", "SPESEELEIMPONIBILE",
          "SPESEELEIVA", "SPESESTRIMPONIBILE", "SPESESTRIVA", "SPESEPROFIMPONIBILE", "SPESEPROFIVA",
          "SPESEVISTOIMPONIBILE", "SPESEVISTOIVA", "SPESEALTREIMPONIBILE", "SPESEALTREIVA"})
      spese.push_back(Add("SPESEPERINTERVENTO", std::string(p) + column, "DECIMAL(0,2)"));
  if (ScriptStep(Folder, Session, "SPESEPERINTERVENTO", 0, spese)) SyncGestioneStampe(Folder, Session, SystemPath);
}

// Takes INTERVENTI from 1 to 2 and DATI from 6 to 7, each on its own test; the table of the other
// items depends on its file alone.
void UpgradeDatiV6(const std::string& Folder, TCorvaneSession* Session) {
  ScriptStep(Folder, Session, "INTERVENTI", 1, {Add("INTERVENTI", "SPESANONAMMESSA", "BOOLEAN")});
  ScriptStep(Folder, Session, "DATI", 6, {"ALTER TABLE DATI REDEFINE CONDOMINIOCODFIS VARCHAR(16) NOBACKUP;"});
  if (TableMissing(Folder, "ALTREVOCIIMPORTCM")) CreateAltreVociImportCmTable(Folder, SessionOrDefault(Session));
}

void EnsureCompensi(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  if (!TableMissing(Folder, "COMPENSI")) return;
  CreateCompensiTable(Folder, SessionOrDefault(Session));
  // A COMPENSIRIGHE that is already there beside a new COMPENSI keeps its rows. The creation
  // function needs SystemPath because it fills the table from a model there.
  if (TableMissing(Folder, "COMPENSIRIGHE")) CreateCompensiRigheTable(Folder, SessionOrDefault(Session), SystemPath);
}

void UpgradeDatiV7(const std::string& Folder, TCorvaneSession* Session) {
  ScriptStep(Folder, Session, "DATI", 7, {Add("DATI", "NONAPPLICAREREGOLESALSB", "BOOLEAN")});
}

void UpgradeDatiV8(const std::string& Folder, TCorvaneSession* Session) {
  // "=NULL" is true for an empty value under the engine's NULL = NULL.
  ScriptStep(Folder, Session, "DATI", 8,
             {Add("DATI", "MILLESIMIDECIMALI", "INTEGER"), "UPDATE DATI SET MILLESIMIDECIMALI=2 WHERE MILLESIMIDECIMALI=NULL;"});
}

// Written out instead of using ScriptStep because the step looks for a record before adding one.
// The stamp comes last, so an exception on the way leaves the table at 1.
void UpgradeOrganigrammaV1(const std::string& Folder, TCorvaneSession* Session) {
  if (!AtMinor(Folder, Session, "ORGANIGRAMMA", 1)) return;
  const std::string qualifica = "Amministratore di condominio";
  auto table = BoundTable(Folder, Session, "ORGANIGRAMMA");
  table->Open();
  // The search ignores case, so a row reading "AMMINISTRATORE DI CONDOMINIO" counts as present and
  // no second one is added.
  if (!table->Locate("QUALIFICA", corvane::TVariant(qualifica), {corvane::loCaseInsensitive})) {
    table->Append();
    table->FieldByName("QUALIFICA")->SetAsString(qualifica);
    table->Post();
    AssignOrderFromId(*table, "IDUNICO", "ORDINE");
  }
  table->Close();
  Stamp(Folder, Session, "ORGANIGRAMMA", 2);
}

// Advances three tables: UNITA from 0 to 1, INTERVENTI from 2 to 3 and DATI from 9 to 10. The DATI
// step is easy to miss here, yet without it UpgradeDatiV10 would find no table at 10.
void UpgradeUnitaV0(const std::string& Folder, TCorvaneSession* Session) {
  if (AtMinor(Folder, Session, "UNITA", 0)) {
    auto unita = BoundTable(Folder, Session, "UNITA");
    unita->Open();
    // The new column takes the scale of the one it is copied from: with a size of 3 it becomes
    // DECIMAL(0,3), and the copy loses no decimals. The table is closed again before the script
    // alters it.
    const int decimals = unita->FieldByName("MILLESIMI")->Size();
    unita->Close();
    ScriptStep(Folder, Session, "UNITA", 0,
               {Add("UNITA", "MILLESIMIIMPIANTI", "DECIMAL(0," + std::to_string(decimals) + ")"),
                "UPDATE UNITA SET MILLESIMIIMPIANTI=MILLESIMI;", Add("UNITA", "CATEGORIA", "VARCHAR(5)"),
                Add("UNITA", "SUPERFICIE", "DECIMAL(0,2)")});
  }
  if (AtMinor(Folder, Session, "INTERVENTI", 2)) {
    // The script and the stamp are called separately so that the rows can be filled in between; a
    // failure while filling leaves the minor at 2.
    RunUpgradeScript(Folder, Session, {Add("INTERVENTI", "TABELLARIPARTIZIONE", "INTEGER")});
    auto table = BoundTable(Folder, Session, "INTERVENTI");
    table->Open();
    for (table->First(); !table->Eof(); table->Next()) {
      corvane::TField* unit = table->FieldByName("IDUNITA");
      // Rows tied to a unit are passed over and keep an empty TABELLARIPARTIZIONE. Null and 0 both
      // mean no unit.
      if (!unit->IsNull() && unit->AsInteger() != 0) continue;
      table->Edit();
      const bool plant = IsPlantIntervention(QString::fromStdString(table->FieldByName("CAMPO")->AsString()));
      table->FieldByName("TABELLARIPARTIZIONE")->SetAsInteger(plant ? 2 : 1);
      table->Post();
    }
    table->Close();
    Stamp(Folder, Session, "INTERVENTI", 3);
  }
  // Sets the column that UpgradeDatiV7 adds. The version chain ensures it exists, since DATI
  // reaches 9 by way of 7 and 8.
  ScriptStep(Folder, Session, "DATI", 9, {"UPDATE DATI SET NONAPPLICAREREGOLESALSB=TRUE;"});
}

void UpgradeDatiV10(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  if (ScriptStep(Folder, Session, "DATI", 10, {Add("DATI", "ALTRIBONUS", "BOOLEAN")})) {
    auto interventi = BoundTable(Folder, Session, "INTERVENTI");
    interventi->Open();
    bool altro = false;
    // Stops at the first "ALTRO" row. Next still runs once after the match, which does not matter
    // because the cursor is not used again.
    for (interventi->First(); !interventi->Eof() && !altro; interventi->Next())
      altro = interventi->FieldByName("CAMPO")->AsString() == "ALTRO";
    interventi->Close();
    if (altro) {
      auto dati = BoundTable(Folder, Session, "DATI");
      dati->Open();
      dati->First();
      dati->Edit();
      dati->FieldByName("ALTRIBONUS")->SetAsBoolean(true);
      dati->Post();
      dati->Close();
    }
  }
  // Independent of the DATI version: the checklist table is copied from a model in the system
  // folder when its file is missing.
  if (!TableMissing(Folder, "BONUSFACCIATE")) return;
  const std::string checklists = corvane::ResolveOSFileName(SystemPath + "/CHECKLIST");
  auto impostazioni = BoundTable(SystemPath, nullptr, "IMPOSTAZIONI");
  impostazioni->Open();
  const std::string model = layout::ChecklistModel(*impostazioni, "CHECKLISTBONUSFACCIATE", "BONUSFACCIATE", checklists);
  impostazioni->Close();
  layout::CopyModelTable(checklists, model, Folder, "BONUSFACCIATE");
}

// Keep this order. Each step accepts one exact minor, so a table's steps must be called in rising
// order to finish in one pass: DATI at 3 skips the first three scripts, runs 3 to 10 and ends at
// 11. On a dossier that is up to date, the calls merely check versions and files.
void UpgradeDossierTables(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  UpgradeDatiV0(Folder, Session);
  UpgradeDatiV1(Folder, Session);
  UpgradeDatiV2(Folder, Session);
  EnsureDocContabile(Folder, Session);
  UpgradeDatiV3(Folder, Session);
  UpgradeDatiV4(Folder, Session);
  EnsureDettaglioSoggetti(Folder, Session, SystemPath);
  UpgradeDatiV5(Folder, Session, SystemPath);
  UpgradeDatiV6(Folder, Session);
  EnsureCompensi(Folder, Session, SystemPath);
  UpgradeDatiV7(Folder, Session);
  UpgradeDatiV8(Folder, Session);
  UpgradeOrganigrammaV1(Folder, Session);
  UpgradeUnitaV0(Folder, Session);
  UpgradeDatiV10(Folder, Session, SystemPath);
}

}  // namespace arv
