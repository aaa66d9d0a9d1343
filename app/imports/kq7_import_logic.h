// Kq7ImportLogic: the state and rules of the dialog that imports from
// another dossier (".KQ7"): its subjects (with new keys), the building's
// fields and units (with their beneficiaries moved to the new keys), the
// drafting professional and the organisation chart, each skipped,
// overwritten or appended.
//
// The other dossier is unpacked into a fresh folder of TempPath and read
// through a session of its own, "SessionOrigine", with TempPath as its
// private folder; the dossier's tables are written through table
// components of the logic on the dossier's session. Every source table the
// import needs is opened, checked for the fields the import names and read
// through once before anything of the dossier changes. The folder is gone
// when Import returns or raises.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/imports/kq_import_common.h"

namespace arv {

inline constexpr const char* kKQ7Caption = "Importazione dati da altra pratica";
inline constexpr const char* kSourceSessionName = "SessionOrigine";

// REQUIRES: Document's session is open and cArchivioPath is its working
// folder.
class Kq7ImportLogic : public KqImportBase {
 public:
  using KqImportBase::KqImportBase;

  CopyChoice Immobili = CopyChoice::Overwrite;
  CopyChoice Professionista = CopyChoice::Overwrite;  // Skip or Overwrite
  CopyChoice Soggetti = CopyChoice::Overwrite;
  CopyChoice Organigramma = CopyChoice::Overwrite;

  // The import of OK; errors pass on after the clean-up.
  void Import();
};

}  // namespace arv
