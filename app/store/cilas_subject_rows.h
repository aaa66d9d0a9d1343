// The block of subject rows of the CILAS annex "Altri soggetti coinvolti":
// a copy of the rows of the model table SOGGETTI (system folder, subfolder
// CILAS) appended to a dossier's subjects table as one more annex copy,
// with new keys and the parents pointed at the new keys.
//
// Threads: the thread of the tables' session. Engine errors (a missing or
// locked model) reach the caller; the model table is closed on every path.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "engine/dataset/dataset.h"

namespace arv {

// Appends the model's rows to Table as copy ModelId (IDMODELLO), in the
// model's primary order, when: FieldName is empty and Table holds no row
// of ModelId; or FieldName is given and Table has no row of ModelId with
// that NOMECAMPO, or that row's RISPOSTA is not empty. A copy's PADRE names
// the new IDUNICO of the copied parent (a parent not copied before its
// child keeps its number). Returns true.
bool AppendCilasSubjectRows(corvane::TDataSet& Table, int64_t ModelId, const QString& FieldName,
                            const std::string& SystemPath);

}  // namespace arv
