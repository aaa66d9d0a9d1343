/*
 * Brings tables to a newer layout by running SQL scripts and by restructuring them through the
 * table component. A settings step binds IMPOSTAZIONI, compares its user minor version with the
 * step's starting one, runs the script and then stamps the next version. UpgradeImpostazioni
 * chains the steps, so the version one step stamps is what lets the next one run. AlterFieldSizes
 * and SyncGestioneStampe check no version: they compare field sizes or IDSTAMPA values, and
 * restructure or copy rows where these differ.
 */
#include "app/store/schema_upgrade.h"

#include <cstdio>
#include <memory>

#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_defs.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_query.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/os_file.h"

namespace arv {

using corvane::TCorvaneSession;
using corvane::TCorvaneTable;

namespace {

std::string Quoted(const std::string& Text) { return corvane::GetEngine()->QuotedSQLStr(Text); }

// One settings step: when IMPOSTAZIONI is at From, Lines, then From + 1.
void ImpostazioniStep(const std::string& SystemPath, int From, const std::vector<std::string>& Lines) {
  auto table = BoundTable(SystemPath, nullptr, "IMPOSTAZIONI");
  // An exact match, so a table already past this step is left alone, and so is one that an earlier
  // step has not yet raised to From.
  if (table->UserMinorVersion() != From) return;
  RunUpgradeScript(SystemPath, nullptr, Lines);
  // Stamped after the script: if the script throws, the old version stays and the step runs again
  // next time, where IF NOT EXISTS passes over columns already added.
  AlterTableVersion(*table, -1, From + 1);
}

}  // namespace

std::unique_ptr<TCorvaneTable> BoundTable(const std::string& Folder, TCorvaneSession* Session,
                                          const std::string& Name) {
  auto table = std::make_unique<TCorvaneTable>(nullptr);
  if (Session) table->SetSessionName(Session->SessionName());
  table->SetDatabaseName(Folder);
  table->SetTableName(Name);
  return table;
}

void AlterTableVersion(TCorvaneTable& Table, int NewMajor, int NewMinor) {
  Table.FieldDefs().Update();
  Table.IndexDefs().Update();
  const uint16_t major = NewMajor < 0 ? Table.UserMajorVersion() : uint16_t(NewMajor);
  const uint16_t minor = NewMinor < 0 ? Table.UserMinorVersion() : uint16_t(NewMinor);
  Table.AlterTable(/*NewLocaleID=*/0, major, minor, /*NewEncrypted=*/false, /*NewPassword=*/"",
                   /*NewDescription=*/"", /*NewIndexPageSize=*/4096, /*NewBlobBlockSize=*/512,
                   /*NewLastAutoIncValue=*/-1);
  for (const char* ext : {".DBK", ".IBK", ".BBK"}) {
    const std::string name = corvane::ResolveOSFileName(Table.DatabaseName() + "/" + Table.TableName() + ext);
    // A copy that does not exist makes remove fail, which is ignored.
    std::remove(name.c_str());
  }
}

void RunUpgradeScript(const std::string& Folder, TCorvaneSession* Session, const std::vector<std::string>& Lines) {
  corvane::TCorvaneQuery query(nullptr);
  if (Session) query.SetSessionName(Session->SessionName());
  query.SetDatabaseName(Folder);
  for (const std::string& line : Lines) query.SQL().Add(line);
  query.ExecSQL();
}

std::string AlterFieldSizes(const std::string& Folder, const std::string& TableName, TCorvaneSession* Session,
                            bool KeepBackups, const std::vector<int>& Sizes, const std::vector<std::string>& Names) {
  auto table = BoundTable(Folder, Session, TableName);
  std::string error;
  try {
    table->FieldDefs().Update();
    table->IndexDefs().Update();
    bool changed = false;
    // The pairs end with the shorter of the two lists; names the table lacks are skipped.
    for (size_t i = 0; i < Names.size() && i < Sizes.size(); ++i) {
      const int at = table->FieldDefs().IndexOf(Names[i]);
      if (at < 0) continue;
      corvane::TCorvaneFieldDef* def = table->FieldDefs()[at];
      if (def->Size() == Sizes[i]) continue;
      def->SetSize(Sizes[i]);
      changed = true;
    }
    // KeepBackups false suppresses the backup copies; with true they stay on disk, as nothing here
    // deletes them.
    if (changed)
      table->AlterTable(/*NewLocaleID=*/0, table->UserMajorVersion(), table->UserMinorVersion(),
                        /*NewEncrypted=*/false, /*NewPassword=*/"", /*NewDescription=*/"", /*NewIndexPageSize=*/4096,
                        /*NewBlobBlockSize=*/128, /*NewLastAutoIncValue=*/-1, "", nullptr, "", "",
                        /*SuppressBackups=*/!KeepBackups);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // Runs even when the restructure failed. If the restructure went through, a failure here leaves
  // as an exception, not as the returned text.
  try {
    table->Open();
    for (table->First(); !table->Eof(); table->Next()) {
      table->Edit();
      for (int i = 0; i < table->FieldCount(); ++i) {
        corvane::TField* field = table->Fields()[i];
        if (field->DataType() == corvane::ftBCD) field->SetValue(field->Value());
      }
      table->Post();
    }
    table->Close();
  } catch (const std::exception&) {
    // A table that refused the restructure refuses the re-store for the
    // same reason: the first error is the one to hand back.
    if (error.empty()) throw;
  }
  return error;
}

void UpgradeImpostazioniV0(const std::string& SystemPath) {
  // The updates have no WHERE and set every row, so the version check is what keeps a later run
  // from overwriting changed values.
  ImpostazioniStep(SystemPath, 0,
                   {"ALTER TABLE IMPOSTAZIONI ADD IF NOT EXISTS CHECKLISTECOBONUS VARCHAR(100) NOBACKUP;",
                    "ALTER TABLE IMPOSTAZIONI ADD IF NOT EXISTS CHECKLISTSISMABONUS VARCHAR(100) NOBACKUP;",
                    "UPDATE IMPOSTAZIONI SET CHECKLISTECOBONUS=" + Quoted("ECOBONUS") + ";",
                    "UPDATE IMPOSTAZIONI SET CHECKLISTSISMABONUS=" + Quoted("SISMABONUS") + ";"});
}

void UpgradeImpostazioniV1(const std::string& SystemPath) {
  ImpostazioniStep(SystemPath, 1,
                   {"ALTER TABLE IMPOSTAZIONI ADD IF NOT EXISTS MILLESIMIDECIMALI INTEGER NOBACKUP;",
                    "UPDATE IMPOSTAZIONI SET MILLESIMIDECIMALI=2;"});
}

void UpgradeImpostazioniV2(const std::string& SystemPath) {
  ImpostazioniStep(SystemPath, 2,
                   {"ALTER TABLE IMPOSTAZIONI ADD IF NOT EXISTS CHECKLISTBONUSFACCIATE VARCHAR(100) NOBACKUP;",
                    "UPDATE IMPOSTAZIONI SET CHECKLISTBONUSFACCIATE=" + Quoted("BONUSFACCIATE") + ";"});
}

// A table at 0 goes through 1 and 2 to 3 in one call; one at 2 takes just the last step.
void UpgradeImpostazioni(const std::string& SystemPath) {
  UpgradeImpostazioniV0(SystemPath);
  UpgradeImpostazioniV1(SystemPath);
  UpgradeImpostazioniV2(SystemPath);
}

void SyncGestioneStampe(const std::string& Folder, TCorvaneSession* Session, const std::string& SystemPath) {
  auto dossier = BoundTable(Folder, Session, "GESTIONESTAMPE");
  auto system = BoundTable(SystemPath, nullptr, "GESTIONESTAMPE");
  dossier->Open();
  system->Open();
  for (system->First(); !system->Eof(); system->Next()) {
    const corvane::TVariant id = system->FieldByName("IDSTAMPA")->Value();
    // Rows the dossier already has are not updated. A copied row is posted at once, so a second
    // system row with the same IDSTAMPA finds it and is not copied again.
    if (!dossier->Locate("IDSTAMPA", id, {})) CopyRecordFields(*system, *dossier, /*Append=*/true, /*PostAfter=*/true);
  }
}

}  // namespace arv
