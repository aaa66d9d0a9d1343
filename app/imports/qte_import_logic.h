// QteImportLogic: the state and rules of the dialog that takes a
// condominium-tables document (".QT3"): the dossier's units replaced by the
// document's, each with its description and the two thousandths chosen
// among the document's tables.
//
// The document's engine tables are read where the archive was unpacked (a
// fresh folder of TempPath of this run), never copied under fixed names;
// the folder is deleted when the logic ends, on every path. Import reads
// and checks every unit it takes (the chosen thousandths fields exist)
// before it deletes a unit of the dossier.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "app/imports/kq_import_common.h"
#include "engine/dataset/variant.h"

namespace arv {

inline constexpr const char* kQTECaption = "Importazione dati da Quotalis 5";
inline constexpr const char* kQTEHeatAccounting =
    "Impossibile importare dati da una pratica di contabilizzazione del calore";
inline constexpr const char* kQTEAllBuildings = "Tutte le palazzine";
inline constexpr const char* kQTEGeneralTable = "(A) Proprietà generale";

// REQUIRES: Document's session is open and cArchivioPath is its working
// folder.
class QteImportLogic : public KqImportBase {
 public:
  using KqImportBase::KqImportBase;
  ~QteImportLogic();

  // Unpacks and reads the document; the building count (0: no dialog).
  // Errors of a damaged document pass on.
  int Prepare();

  // The building choice: empty with a single building, else "Tutte le
  // palazzine" = 0 and each building (DESCRIZIONE = IDUNICO).
  const std::vector<std::pair<QString, int64_t>>& Buildings() const { return buildings_; }
  // The thousandths choices: description = field name.
  const std::vector<std::pair<QString, QString>>& Tables() const { return tables_; }

  int64_t Palazzina = 0;
  QString Involucro = QStringLiteral("MILLESIMI");
  QString Impianti = QStringLiteral("MILLESIMI");

  // The import of OK; errors pass on with the dossier's units unchanged
  // when the document's units cannot be read.
  void Import();

 private:
  struct Unit {
    int64_t Palazzina = 0;
    QString Descrizione;
    corvane::TVariant Millesimi, MillesimiImpianti;
  };
  std::vector<Unit> ReadUnits();

  std::unique_ptr<UnpackedArchive> archive_;
  std::vector<std::pair<QString, int64_t>> buildings_;
  std::vector<std::pair<QString, int64_t>> allBuildings_;
  std::vector<std::pair<QString, QString>> tables_;
};

}  // namespace arv
