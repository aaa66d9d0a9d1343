// The two memory tables the succession-document import fills on the
// database "MEMORY": SOGGETTI_VISURA (one row per heir, renouncer or other
// subject, primary index on TIPOSOGGETTO;IDUNICO) and IMMOBILI_VISURA (one
// row per property, no index), and the subject rule both readers apply.
// Create* closes and deletes the table when it exists, defines its fields,
// creates and opens it.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <optional>

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kVudaSubjectsTable = "SOGGETTI_VISURA";
inline constexpr const char* kVudaPropertiesTable = "IMMOBILI_VISURA";

void CreateVudaSubjectsTable(corvane::TCorvaneTable& Table);
void CreateVudaPropertiesTable(corvane::TCorvaneTable& Table);

// The TIPOSOGGETTO of a subject of Type and Status (both as read, trimmed);
// nullopt for a record to skip (status "2"). A type other than "2" is kept;
// "2" (renouncer) only with status "1", else the type is empty.
std::optional<QString> VudaSubjectType(const QString& Type, const QString& Status);

}  // namespace arv
