/*
 * Loads the chosen packets of an unpacked document into temporary tables, then copies them into
 * the open dossier: building data first, then subjects, then units.
 */
#include "app/imports/kq1_import_logic.h"

#include "app/imports/kq_packet_table.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

void Kq1ImportLogic::Import() {
  BusyCursor busy(services_);
  UnpackedArchive archive(context_, services_, cFileName, true);
  const QString folder = archive.Folder();
  std::unique_ptr<KqPacketTable> dati, soggetti, immobili;
  // The building data has no choice of its own: it follows that of the units, so Skip leaves DATI
  // untouched too.
  if (Immobili != CopyChoice::Skip) {
    dati = LoadArchivePacket(folder, QStringLiteral("DATI.XML"), {}, {});
    immobili = LoadArchivePacket(folder, QStringLiteral("IMMOBILI.XML"), {}, {{"PrimaryIndex", kUnitsPacketOrder}});
  }
  if (Soggetti != CopyChoice::Skip)
    soggetti =
        LoadArchivePacket(folder, QStringLiteral("SOGGETTI.XML"), {}, {{"PrimaryIndex", kSubjectsPacketOrder}});

  ImportProgress progress(context_, 3);
  corvane::TCorvaneTable& datiDossier = *document_.CorvaneTableDATI;
  if (dati && !dati->Table().IsEmpty()) {
    dati->Table().First();
    datiDossier.First();
    // With Append false the copy lands in the current record, hence both First calls before it.
    CopyRecordFields(dati->Table(), datiDossier, /*Append=*/false, /*PostAfter=*/true);
  }
  progress.Step();
  std::map<int64_t, int64_t> newKeys;
  if (soggetti) newKeys = TakeSubjects(soggetti->Table(), Soggetti, *document_.CorvaneTableSOGGETTI);
  progress.Step();
  if (immobili) {
    // A null map says that no subjects were imported, unlike an empty one. TakeSubjects must run
    // first, as it yields the new keys.
    TakeUnits(immobili->Table(), Immobili, *document_.CorvaneTableUNITA, datiDossier, soggetti ? &newKeys : nullptr,
              *document_.CorvaneTableSOGGETTI);
  }
  progress.Step();
  lResult = true;
  ShowInfo(services_, QString::fromUtf8(kOperazioneCompletata));
}

}  // namespace arv
