// The schema upgrades of the settings table and of a dossier: each step
// looks at one table's user minor version, runs its script through a query
// component when the version is the step's starting one, and stamps the
// next minor version with AlterTableVersion. Nothing is caught: an engine
// or SQL error ends the run at that step with the versions reached kept.
//
// Threads: the thread of the sessions (the user-interface thread).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace corvane {
class TCorvaneSession;
class TCorvaneTable;
}  // namespace corvane

namespace arv {

// A closed table component on Folder's Name, bound to Session's name
// (nullptr: the default session).
std::unique_ptr<corvane::TCorvaneTable> BoundTable(const std::string& Folder, corvane::TCorvaneSession* Session,
                                                   const std::string& Name);

// Restructures Table (closed) to its own field and index definitions,
// refreshed from the table, with NewMajor and NewMinor (-1 keeps the
// current value), locale 0, BLOB blocks of 512 bytes and backups kept, then
// deletes the ".DBK", ".IBK" and ".BBK" copies beside it.
void AlterTableVersion(corvane::TCorvaneTable& Table, int NewMajor, int NewMinor);

// Runs Lines as one script on the tables of Folder, in Session (nullptr:
// the default session).
void RunUpgradeScript(const std::string& Folder, corvane::TCorvaneSession* Session,
                      const std::vector<std::string>& Lines);

// Sets the size (for BCD: the decimals) of each field Names[i] that Table
// has to Sizes[i] in Folder's TableName, restructuring only when a size
// differs (current versions kept, backups unless KeepBackups), then stores
// every BCD value of every record again. Any failure before the re-store
// comes back as the returned error text (empty: none); the re-store runs
// in every case.
std::string AlterFieldSizes(const std::string& Folder, const std::string& TableName, corvane::TCorvaneSession* Session,
                            bool KeepBackups, const std::vector<int>& Sizes, const std::vector<std::string>& Names);

// ---- the settings table: SystemPath's IMPOSTAZIONI, default session
void UpgradeImpostazioniV0(const std::string& SystemPath);
void UpgradeImpostazioniV1(const std::string& SystemPath);
void UpgradeImpostazioniV2(const std::string& SystemPath);
// The three in their order.
void UpgradeImpostazioni(const std::string& SystemPath);

// ---- a dossier: each step on the tables of Folder in Session (nullptr:
// the default session); SystemPath is the system folder of the settings
// and model tables. Run in this order by UpgradeDossierTables.
void UpgradeDatiV0(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV1(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV2(const std::string& Folder, corvane::TCorvaneSession* Session);
void EnsureDocContabile(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV3(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV4(const std::string& Folder, corvane::TCorvaneSession* Session);
// The detail tables of subjects: each one made when missing; a new
// DETTAGLIOSOGGETTI brings the missing print kinds (SyncGestioneStampe).
// A table that is there keeps its rows.
void EnsureDettaglioSoggetti(const std::string& Folder, corvane::TCorvaneSession* Session,
                             const std::string& SystemPath);
void UpgradeDatiV5(const std::string& Folder, corvane::TCorvaneSession* Session, const std::string& SystemPath);
void UpgradeDatiV6(const std::string& Folder, corvane::TCorvaneSession* Session);
// A missing COMPENSI made with its record, and COMPENSIRIGHE from the
// model when that is missing too.
void EnsureCompensi(const std::string& Folder, corvane::TCorvaneSession* Session, const std::string& SystemPath);
void UpgradeDatiV7(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV8(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeOrganigrammaV1(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeUnitaV0(const std::string& Folder, corvane::TCorvaneSession* Session);
void UpgradeDatiV10(const std::string& Folder, corvane::TCorvaneSession* Session, const std::string& SystemPath);
void UpgradeDossierTables(const std::string& Folder, corvane::TCorvaneSession* Session,
                          const std::string& SystemPath);

// Adds to Folder's GESTIONESTAMPE a copy of every row of SystemPath's
// GESTIONESTAMPE whose IDSTAMPA it lacks (same-named fields, the counter
// excepted). Compares by IDSTAMPA whatever the row counts.
void SyncGestioneStampe(const std::string& Folder, corvane::TCorvaneSession* Session, const std::string& SystemPath);

}  // namespace arv
