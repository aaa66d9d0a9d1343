// The fee program's tables as its import reads them: SETTAGGI in its
// system folder naming its data folder, and there its SOGGETTI (the
// dossier's subject fields, its own contact fields, "ClientiIndex" on
// CLIENTE) with three clients and two suppliers.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/store/dossier_creation.h"
#include "app/store/dossier_layout.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

// REQUIRES: SystemFolder exists.
inline void MakeFeeProgramSettings(const std::string& SystemFolder, const std::string& DataFolder) {
  // Folder, table name and fields are set before CreateTable, which needs them to lay out the
  // table; the row can be appended once the table is open.
  corvane::TCorvaneTable settings(nullptr);
  settings.SetDatabaseName(SystemFolder);
  settings.SetTableName("SETTAGGI");
  settings.FieldDefs().Clear();
  settings.FieldDefs().Add("DATABASE", corvane::ftString, 250);
  settings.CreateTable();
  settings.Open();
  settings.Append();
  settings.FieldByName("DATABASE")->SetAsString(DataFolder);
  settings.Post();
}

// REQUIRES: DataFolder exists.

inline void MakeFeeProgramClients(const std::string& DataFolder) {
  using Row = std::map<std::string, std::string>;
  corvane::TCorvaneTable clients(nullptr);
  clients.SetDatabaseName(DataFolder);
  clients.SetTableName("SOGGETTI");
  DefineSoggettiFields(clients.FieldDefs(), clients.IndexDefs());
  // Drops whatever index definitions the call above left, so that the table is created with
  // ClientiIndex alone. The field definitions stay.
  clients.IndexDefs().Clear();
  // These columns must be added before CreateTable, and CLIENTE also because the index below
  // starts with it.
  for (const char* field : {"CODICEUTENTE", "CLIENTE", "TELUFF1", "TELABI1", "CELLULARE1", "EMAIL1", "FAXUFF"})
    clients.FieldDefs().Add(field, corvane::ftString, 60);
  // With CLIENTE leading, the "NO" rows and the "SI" rows form two groups, each ordered by name;
  // IDUNICO comes last and orders rows of equal name.
  clients.IndexDefs().Add("ClientiIndex", "CLIENTE;COGNOME-RAGSOC;IDUNICO", layout::NoOptions());
  clients.CreateTable();
  clients.Open();
  // The values overlap on purpose of comparison: Edilnova and Rossi share the office number "02
  // 1234" but differ in TELABI1, and Rossi, Rosati and ROSSETTI FORNITURE all start with "ros" if
  // case is ignored, the last being a supplier. Changing a name or number here can change what a
  // search finds.
  for (const Row& row : std::vector<Row>{
           {{"CLIENTE", "SI"}, {"COGNOME-RAGSOC", "Edilnova S.r.l."}, {"NATURA", "PERSONA GIURIDICA"},
            {"LDIRES", "ROMA"}, {"LSEDELEG", "MILANO"}, {"PSEDELEG", "MI"}, {"ISEDELEG", "Via Dante"},
            {"NCIVICOSEDELEG", "7"}, {"CAPSEDELEG", "20121"}, {"NAZIONESEDELEG", "italiana"},
            {"TELUFF1", "02 1234"}, {"TELABI1", "06 9999"}, {"EMAIL1", "info@edilnova.it"},
            {"LEGALI", "Conti Marco"}},
           {{"CLIENTE", "SI"}, {"COGNOME-RAGSOC", "Rossi"}, {"NOME", "Mario"}, {"NATURA", "PERSONA FISICA"},
            {"LDIRES", "ROMA"}, {"PDIRES", "RM"}, {"LSEDELEG", "MILANO"}, {"TELUFF1", "02 1234"},
            {"TELABI1", "06 5555"}, {"CELLULARE1", "333 1111"}},
           {{"CLIENTE", "SI"}, {"COGNOME-RAGSOC", "Rosati"}, {"NATURA", "PERSONA FISICA"}, {"CELLULARE1", "347 2222"}},
           {{"CLIENTE", "NO"}, {"COGNOME-RAGSOC", "Fornitore Spa"}, {"NATURA", "PERSONA GIURIDICA"}},
           {{"CLIENTE", "NO"}, {"COGNOME-RAGSOC", "ROSSETTI FORNITURE"}, {"NATURA", "PERSONA GIURIDICA"}}}) {
    clients.Append();
    // Each key in a row must be a column defined above. Columns a row leaves out are not assigned,
    // such as NOME for Rosati.
    for (const auto& [field, value] : row) clients.FieldByName(field)->SetAsString(value);
    clients.Post();
  }
}

}  // namespace arv
