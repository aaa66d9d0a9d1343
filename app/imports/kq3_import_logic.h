// Kq3ImportLogic: the state and rules of the dialog that imports a
// valuation (".KQ3") document: its tree of lots and buildings, the building
// the user focuses, and the import of that building's data, the subjects
// and the building's units.
//
// Prepare unpacks the document and keeps it until Import ends or the logic
// is destroyed (the dialog cancelled); every path deletes it. Import reads
// and checks the packets it needs before it changes anything of the dossier.
//
// The units' beneficiaries name the document's subjects: they move to the
// copies when the subjects are imported, and are dropped otherwise.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/imports/kq_import_common.h"
#include "app/imports/kq_packet_table.h"

namespace corvane {
class TDataSet;
}

namespace arv {


inline constexpr const char* kKQ3Outdated =
    "Il file selezionato non è aggiornato. E' necessario salvarlo con una versione di Arvenia Stime && Esecuzioni "
    "Immobiliari 3.01 o superiore.";
inline constexpr const char* kKQ3Empty = "Impossibile importare dati dal file selezionato";

// A node of the building tree: a lot (Kind 0) with its buildings (Kind =
// the building's TIPO).
struct Kq3Node {
  int Kind = 0;
  QString Text;
  int64_t Key = 0;
  std::vector<Kq3Node> Children;
};

// The description of the current building record: COMUNE (PROVINCIA), for
// TIPO 2 the hamlet, then the address parts that are not empty; "Immobile"
// with an empty COMUNE. Missing fields count as empty.
QString Kq3BuildingDescription(corvane::TDataSet& Building);

// REQUIRES: Document's DATI, SOGGETTI and UNITA are open.
class Kq3ImportLogic : public KqImportBase {
 public:
  using KqImportBase::KqImportBase;
  ~Kq3ImportLogic();

  // Unpacks the document and builds Tree; false (after the message and
  // with the folder deleted) for an outdated or empty document. Errors of
  // a damaged document pass on.
  bool Prepare();
  const std::vector<Kq3Node>& Tree() const { return tree_; }

  CopyChoice Soggetti = CopyChoice::Overwrite;
  CopyChoice Immobili = CopyChoice::Overwrite;

  // Focusing a node: OK is enabled only for a building.
  void Focus(int Kind, int64_t Key);
  bool OkEnabled() const { return focusedKind_ > 0; }
  int64_t FocusedBuilding() const { return focusedKey_; }

  // The import of OK for the focused building; errors pass on after the
  // clean-up. REQUIRES: OkEnabled().
  void Import();

 private:
  std::unique_ptr<UnpackedArchive> archive_;
  std::unique_ptr<KqPacketTable> buildings_;
  std::vector<Kq3Node> tree_;
  int focusedKind_ = 0;
  int64_t focusedKey_ = 0;
};

}  // namespace arv
