// The reader of ".VUDAX" succession documents (the "Modello Telematico"): a
// zip archive holding the sibling program's SOGGETTI and IMMOBILI tables in
// the engine's format, current or older.
//
// The archive is unpacked with the dossier packer into a fresh numbered
// folder of TempPath (its entry checks apply: a path part, "..", a link is
// refused); only the tables SOGGETTI and IMMOBILI there are read, each
// upgraded to the current format first. The folder, the upgrade's backups
// with it, is deleted on every path, so that two imports never meet and
// nothing else in TempPath is touched.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TDataSet;
}

namespace arv {

// The CONSISTENZA of an IMMOBILI record: Register ("CT", "TT" land, else a
// building), the source size as text (empty for none), the hectares text
// ("h.a.c") and the category. Land: "CT" the hectares as h x 10000 + a x
// 100 + c, "TT" the source size as it is. A building with a size above 0:
// by the category's first letter "A" "vani " + size, "B" size + " m³", "C"
// size + " m²", others none. Raises EConvertError for hectares whose part
// is a number but not an integer.
QString VudaArchiveSize(const QString& Register, const QString& Size, const QString& Hectares,
                        const QString& Category);

// Appends the archive's subjects (by the subject rule, IDUNICO 1, 2, ...,
// ticked) to Subjects (SOGGETTI_VISURA) and its properties (unticked) to
// Properties (IMMOBILI_VISURA). A missing table gives no rows. Raises the
// packer's EArchiveError for an unreadable archive, the engine's error for
// a damaged table, EConvertError for a value that does not convert.
void ReadVudaArchive(AppContext& Context, IAppServices& Services, const QString& ArchivePath,
                     corvane::TDataSet& Subjects, corvane::TDataSet& Properties);

}  // namespace arv
