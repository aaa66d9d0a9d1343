// Check-list tables for tests, made with the seeder in a test folder: the
// layout of the system models and of the dossiers' check lists (primary
// order ORDINE, then IDUNICO) and a table of it from CSV rows.
#pragma once

#include <QDir>
#include <QString>
#include <fstream>
#include <string>

#include "app/store/system_seed.h"

namespace arv {

inline constexpr const char* kChecklistLayout = R"({"table": "%1", "userMajorVersion": 1, "userMinorVersion": 0,
  "fields": [{"name": "IDUNICO", "type": "AutoInc"}, {"name": "PADRE", "type": "Integer"},
    {"name": "ORDINE", "type": "Integer"}, {"name": "TIPO", "type": "Integer"},
    {"name": "ETICHETTA", "type": "String", "size": 250}, {"name": "TIPOCAMPO", "type": "String", "size": 1},
    {"name": "RISPOSTA", "type": "Memo"}, {"name": "IDFORMULA", "type": "Integer"}, {"name": "FORMULA", "type": "Memo"},
    {"name": "DOMANDACHECK1", "type": "String", "size": 50}, {"name": "DOMANDACHECK2", "type": "String", "size": 50},
    {"name": "RISPOSTACHECK", "type": "String", "size": 2}],
  "indexes": [{"name": "PrimaryIndex", "fields": "ORDINE;IDUNICO", "options": ["primary", "unique"]}]})";

// The table Name of Layout (where %1 is its name) in Folder, filled from
// Csv (a header line of field names, then one line a row); its ".DAT" path.
inline QString MakeSeededTable(const QString& Folder, const QString& Layout, const QString& Name,
                               const std::string& Csv) {
  const std::string base = QDir(Folder).filePath(Name).toStdString();
  std::ofstream(base + ".json") << Layout.arg(Name).toStdString();
  std::ofstream(base + ".csv") << Csv;
  SeedTable(base + ".json", Folder.toStdString());
  return QDir(Folder).filePath(Name + QStringLiteral(".DAT"));
}

}  // namespace arv
