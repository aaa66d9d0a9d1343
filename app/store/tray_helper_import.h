// ImportFromTrayHelperXml: brings the exchange file that the companion's
// tray helper writes (ROZUDAVODI.XML in the temporary folder, an XML data
// packet) into a dossier table. Kind 1 appends subjects to SOGGETTI, 2
// overwrites the current row of PROFESSIONISTA, 3 overwrites or fills the
// current row of ORGANIGRAMMA, 4 merges a whole organisation chart into
// ORGANIGRAMMA by QUALIFICA, 5 appends one professional per record to the
// register PROFESSIONISTI (no duplicate check).
//
// The file is read whole, and every field the kind reads (in the file and
// in the table) is resolved, before anything is written: a missing field
// raises the dataset layer's "Field '...' not found", a malformed file its
// error with the position, the table unchanged. A failure while writing
// cancels the pending row and removes the rows this call appended.
//
// Threads: the user-interface thread (the frame's handling of the helper's
// answer).
#pragma once

#include <QString>

#include "app/store/app_services.h"
#include "engine/dataset/dataset.h"

namespace arv {

inline constexpr const char* TrayExchangeFileName = "ROZUDAVODI.XML";

// TempPath + "/ROZUDAVODI.XML".
QString TrayExchangeFilePath(const QString& TempPath);

enum class TrayImportKind { Subjects = 1, Professional = 2, ChartMember = 3, WholeChart = 4, Register = 5 };

// "Sovrascrivere i dati del "<QUALIFICA of Chart's current row>" con il
// professionista selezionato?": asked before a chart row is overwritten.
QString ChartMemberOverwriteQuestion(corvane::TDataSet& Chart);

// True when the file held at least one record and the import ran; false
// when the file is missing or holds no record, or the user declined.
bool ImportFromTrayHelperXml(IAppServices& Services, const QString& FilePath, corvane::TDataSet& Table,
                             TrayImportKind Kind);

}  // namespace arv
