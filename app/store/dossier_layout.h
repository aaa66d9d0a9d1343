// What every builder of a dossier table shares: a table component bound to
// a session's name and a folder, a writer that appends field definitions in
// order (with the stage prefixes of the dossier), and the table options
// every dossier table is created with.
//
// Internal to the dossier store's builders (dossier_creation.cpp,
// dossier_work_tables.cpp). Threads: the thread of the session.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/dataset/corvane_defs.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv::layout {

// The stage prefixes of the dossier's field names, in their order.
inline constexpr const char* kStages[] = {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"};
// The stages that follow the estimate (every stage but the first).
inline constexpr const char* kLaterStages[] = {"SAL1", "SAL2", "SALFINALE"};

// A closed table component with SessionName = Session's name, DatabaseName
// = Folder and TableName = Name, its field and index definitions cleared.
std::unique_ptr<corvane::TCorvaneTable> NewDossierTable(const std::string& Folder, corvane::TCorvaneSession& Session,
                                                        const std::string& Name);

// Table Name of SystemPath, opened in the default session (a component
// without a session name).
std::unique_ptr<corvane::TCorvaneTable> OpenSystemTable(const std::string& SystemPath, const std::string& Name);

// Creates Table from its definitions with the options of every dossier
// table: locale 0, user version 1.0, no encryption, password or
// description, index pages of 4096 bytes, BLOB blocks of 128 bytes, the
// automatic number left to the engine, no full-text index.
void CreateDossierTable(corvane::TCorvaneTable& Table);

// Copies the three files of table Model in SourceFolder to Folder under
// Target, overwriting; nothing without the model's data file, and a copy
// that fails part way removes what it wrote of Target.
void CopyModelTable(const std::string& SourceFolder, const std::string& Model, const std::string& Folder,
                    const std::string& Target);
// The check-list model for Table: the setting Setting of Impostazioni (open)
// when its data file is in ChecklistFolder, else Table.
std::string ChecklistModel(corvane::TCorvaneTable& Impostazioni, const std::string& Setting, const std::string& Table,
                           const std::string& ChecklistFolder);

// Appends field definitions in call order; every field is optional, with
// no default, limits, description, case change or compression.
class FieldWriter {
 public:
  explicit FieldWriter(corvane::TCorvaneFieldDefs& Defs) : defs_(Defs) {}

  void String(const std::string& Name, int Size) { Add(Name, corvane::ftString, Size); }
  void Integer(const std::string& Name) { Add(Name, corvane::ftInteger, 0); }
  void AutoInc(const std::string& Name) { Add(Name, corvane::ftAutoInc, 0); }
  void Boolean(const std::string& Name) { Add(Name, corvane::ftBoolean, 0); }
  void Date(const std::string& Name) { Add(Name, corvane::ftDate, 0); }
  void BCD(const std::string& Name, int Decimals = 2) { Add(Name, corvane::ftBCD, Decimals); }
  void Memo(const std::string& Name) { Add(Name, corvane::ftMemo, 0); }
  void Graphic(const std::string& Name) { Add(Name, corvane::ftGraphic, 0); }

  void Booleans(std::initializer_list<const char*> Names) {
    for (const char* n : Names) Boolean(n);
  }
  void BCDs(std::initializer_list<const char*> Names, int Decimals = 2) {
    for (const char* n : Names) BCD(n, Decimals);
  }
  void Memos(std::initializer_list<const char*> Names) {
    for (const char* n : Names) Memo(n);
  }
  // Prefix + each suffix, BCD with 2 decimals.
  void PrefixedBCDs(const std::string& Prefix, std::initializer_list<const char*> Suffixes) {
    for (const char* s : Suffixes) BCD(Prefix + s);
  }
  // Prefix + i (+ Suffix) for i from 1 to Count, as Booleans.
  void NumberedBooleans(const std::string& Prefix, int Count) {
    for (int i = 1; i <= Count; ++i) Boolean(Prefix + std::to_string(i));
  }

 private:
  void Add(const std::string& Name, corvane::TFieldType Type, int Size) { defs_.Add(Name, Type, Size); }

  corvane::TCorvaneFieldDefs& defs_;
};

// Index options of the dossier tables.
inline corvane::TIndexOptions PrimaryUnique() { return corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique}; }
inline corvane::TIndexOptions UniqueOnly() { return corvane::TIndexOptions{corvane::ixUnique}; }
inline corvane::TIndexOptions NoOptions() { return corvane::TIndexOptions(); }

}  // namespace arv::layout
