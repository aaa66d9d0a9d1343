// Kq1ImportLogic: the state and rules of the dialog that imports a transfer
// (".KQ1") or due-diligence (".KQ6") document: the building data, the
// subjects and the units, each skipped, overwritten or appended.
//
// Import reads and checks every packet it needs (DATI.XML, SOGGETTI.XML,
// IMMOBILI.XML) before it changes anything of the dossier, so a damaged
// document leaves the dossier as it was; a failure while appending keeps
// what was posted. The unpacked archive is gone when Import returns or
// raises.
//
// The units' beneficiaries name the document's subjects: they move to the
// copies when the subjects are imported, and are dropped otherwise.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/imports/kq_import_common.h"

namespace arv {

// REQUIRES: Document's DATI, SOGGETTI and UNITA are open.
class Kq1ImportLogic : public KqImportBase {
 public:
  using KqImportBase::KqImportBase;

  CopyChoice Soggetti = CopyChoice::Overwrite;
  CopyChoice Immobili = CopyChoice::Overwrite;

  // The import of OK; errors pass on after the clean-up.
  void Import();
};

// The packets' orders of the sibling documents.
inline constexpr const char* kSubjectsPacketOrder = "TIPO;COGNOME-RAGSOC;NOME;IDUNICO";
inline constexpr const char* kUnitsPacketOrder = "ORDINE;IDUNICO";

}  // namespace arv
