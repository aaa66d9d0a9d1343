// OtherBonusList: the other-bonus rows (CAMPO "ALTRO") of a dossier while
// the interventions wizard edits them: an in-memory table of the engine's
// "Memory" database with the fields of INTERVENTI, where IDUNICO numbers
// the list's own rows and IDINTERVENTO holds the IDUNICO of the dossier
// row a loaded row came from (Null for a row new in the list). Nothing
// reaches the dossier until InterventionsBuilder::Build writes the list
// back. The table is deleted with the list.
//
// Threads: the thread of the dossier's session.
#pragma once

#include <memory>
#include <string>

namespace corvane {
class TCorvaneTable;
}

namespace arv::interventions {

inline constexpr const char* kListSourceField = "IDINTERVENTO";

class OtherBonusList {
 public:
  // Creates the empty list table beside Interventi's layout.
  // REQUIRES: Interventi is open on a dossier's INTERVENTI.
  explicit OtherBonusList(corvane::TCorvaneTable& Interventi);
  ~OtherBonusList();
  OtherBonusList(const OtherBonusList&) = delete;
  OtherBonusList& operator=(const OtherBonusList&) = delete;

  // Copies every ALTRO row of Interventi (whatever its agency code) into
  // the list, emptied first; Interventi's position is lost.
  void Load(corvane::TCorvaneTable& Interventi);
  // The list, open on its rows in the order of INTERVENTI's primary index.
  corvane::TCorvaneTable& Table() { return *table_; }

 private:
  std::unique_ptr<corvane::TCorvaneTable> table_;
};

}  // namespace arv::interventions
