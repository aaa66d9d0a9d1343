// Making a new dossier: CreateDossierDatabase fills an empty working folder
// with every dossier table, built field by field, and with copies of the
// model tables of the system folder (the three check lists, GESTIONESTAMPE
// and ORGANIGRAMMA). The builders also serve the schema upgrades, which add
// a missing table to an older dossier.
//
// Each builder takes the folder and the session whose name its table
// component is bound to, creates one table with the options every dossier
// table has (locale 0, user version 1.0, index pages of 4096 bytes, BLOB
// blocks of 128 bytes) and frees its component. Engine errors reach the
// caller; an unconditional builder over an existing table raises the
// engine's 13060.
//
// Threads: the thread of the sessions (the user-interface thread).
#pragma once

#include <string>

namespace corvane {
class TCorvaneSession;
class TCorvaneTable;
class TCorvaneIndexDefs;
class TCorvaneFieldDefs;
}  // namespace corvane

namespace arv {

// Fills Folder (empty) with a complete new dossier. SystemPath holds the
// settings IMPOSTAZIONI, the register PROFESSIONISTI, the model tables and
// the subfolder CHECKLIST; TempPath is the private folder of the creation's
// session "Session_RoutFile". The check-list models come from the settings
// CHECKLISTECOBONUS, CHECKLISTSISMABONUS and CHECKLISTBONUSFACCIATE when
// that model exists, else from ECOBONUS, SISMABONUS and BONUSFACCIATE;
// model files are found without regard to case and a missing one is not
// copied. When any step fails, everything the call made in Folder is
// removed before the error passes on, so no half-made dossier is left.
void CreateDossierDatabase(const std::string& Folder, const std::string& SystemPath, const std::string& TempPath);

// ---- general tables
// DATI with its one record; MILLESIMIDECIMALI comes from Impostazioni's
// current record (open).
void CreateDatiTable(const std::string& Folder, corvane::TCorvaneSession& Session, corvane::TCorvaneTable& Impostazioni);
// UNITA, with MILLESIMI and MILLESIMIIMPIANTI of IMPOSTAZIONI.MILLESIMIDECIMALI decimals.
void CreateUnitaTable(const std::string& Folder, corvane::TCorvaneSession& Session, corvane::TCorvaneTable& Impostazioni);
// Clears both collections and fills them with the layout of SOGGETTI.
void DefineSoggettiFields(corvane::TCorvaneFieldDefs& FieldDefs, corvane::TCorvaneIndexDefs& IndexDefs);
// With Table: binds it to Folder and "SOGGETTI" (its session name stays),
// defines, creates and opens it. Without: creates SOGGETTI through a
// component of its own bound to Session's name.
void CreateSoggettiTable(const std::string& Folder, corvane::TCorvaneSession& Session, corvane::TCorvaneTable* Table);
// PROFESSIONISTA with its one record: a copy of the register's record when
// SystemPath's PROFESSIONISTI holds exactly one, else CALCCODICE true and
// SESSO "MASCHILE".
void CreateProfessionistaTable(const std::string& Folder, corvane::TCorvaneSession& Session,
                               const std::string& SystemPath);

// ---- works, expenses, allocations and fees
void CreateInterventiTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateDettaglioUnitaTable(const std::string& Folder, corvane::TCorvaneSession& Session);
// These three do nothing when the table exists in Folder.
void CreateSpesePerInterventoTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateDocContabileTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateAsseverazioniTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateDettaglioSoggettiTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateDettaglioInterventiSoggettiTable(const std::string& Folder, corvane::TCorvaneSession& Session);
void CreateAltreVociImportCmTable(const std::string& Folder, corvane::TCorvaneSession& Session);
// COMPENSI with its one record (TIPOLOGIA 2, SPESEPERC 25, CASSAPREVIDENZAPERC 4).
void CreateCompensiTable(const std::string& Folder, corvane::TCorvaneSession& Session);
// COMPENSIRIGHE with a copy of every row of SystemPath's model, in its
// order, each with a fresh IDUNICO. A missing model raises after the
// table was made empty.
void CreateCompensiRigheTable(const std::string& Folder, corvane::TCorvaneSession& Session,
                              const std::string& SystemPath);

}  // namespace arv
