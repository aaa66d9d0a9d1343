// Opening the table components of a dossier window the same way everywhere,
// and the parts of a dossier window that shared code reads its tables
// through. OpenDossierTable reuses a component already open on the same
// table: its filter goes, its cursor and current record stay, and only the
// index changes. Errors of the table component (a missing table is engine
// error 11010) reach the caller, and a failed open leaves it closed.
//
// Threads: the thread of the tables' session.
#pragma once

#include <string>

namespace corvane {
class TCorvaneSession;
class TCorvaneTable;
}  // namespace corvane

namespace arv {

// Switches Table's filter off and clears its filter text. When Table is
// open on TableName (exact comparison), it changes only the index to
// IndexName (empty: the primary index) and keeps the current record.
// Otherwise it closes Table, binds it to Session when one is given, opens
// TableName in the folder DatabaseName with the Exclusive flag and the
// index IndexName, and gives every BCD field FormatNumberGetText.
void OpenDossierTable(corvane::TCorvaneTable& Table, corvane::TCorvaneSession* Session,
                      const std::string& DatabaseName, const std::string& TableName,
                      const std::string& IndexName, bool Exclusive);

// Closes Table when it ends, on every path; a failure to close is dropped
// (the error that ends the scope, if any, is the one that counts).
struct TableClosedAtEnd {
  corvane::TCorvaneTable& Table;
  ~TableClosedAtEnd();
};

// What a dossier window lends the code that reads its tables: its session
// (CorvaneSessionPRATICA), the working folder its tables sit in, and its
// look-up table of units. The window owns all three.
struct DossierWindowTables {
  corvane::TCorvaneSession* CorvaneSessionPRATICA = nullptr;
  std::string WorkingFolder;
  corvane::TCorvaneTable* CorvaneTableUNITAFORLOOKUP = nullptr;
};

}  // namespace arv
