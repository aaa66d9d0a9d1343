// Companion data files for the import tests: the engine tables CONDOMINIO,
// SOGGETTI and UNITA made with our engine in a folder of their own (never
// under TempPath), packed into a zip by the dossier packer, or written
// entry by entry with libzip for damaged and hostile archives.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <string>
#include <vector>

#include "app/store/dossier_layout.h"
#include "app/store/dossier_packer.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "zip_test_files.h"

namespace arv::ncd {

using Row = std::map<std::string, std::string>;

// What a data file holds; a table left out of Tables is not written.
struct CompanionData {
  Row Condominio;
  std::vector<Row> Soggetti, Unita;
  std::vector<std::string> Tables = {"CONDOMINIO", "SOGGETTI", "UNITA"};
};

// The building of the examples.
inline Row LeVele(const std::string& Comune = "Sant'Agata li Battiati") {
  return {{"NOME", "Condominio Le Vele"}, {"PIVA", "93012340753"}, {"COMUNE", Comune}, {"PROVINCIA", "CT"},
          {"CAP", "95030"},           {"INDIRIZZO", "Via Etnea"}, {"NUMCIV", "12/B"}};
}

// Subjects 4, 9 and 15, in that order; their names do not sort by id.
inline std::vector<Row> ThreeSubjects() {
  return {{{"IDUNICO", "4"}, {"COGNOME-RAGSOC", "Verdi"}, {"NOME", "Luca"}, {"CODFIS", "VRDLCU70A01C351X"},
           {"EMAIL", "luca@verdi.test"}, {"CARTELLA", "non copiata"}},
          {{"IDUNICO", "9"}, {"COGNOME-RAGSOC", "Bianchi"}, {"NOME", "Anna"}, {"CODFIS", "BNCNNA80A41C351Y"},
           {"EMAIL", "anna@bianchi.test"}, {"CARTELLA", "non copiata"}},
          {{"IDUNICO", "15"}, {"COGNOME-RAGSOC", "Rossi"}, {"NOME", "Mario"}, {"CODFIS", "RSSMRA60A01C351Z"},
           {"EMAIL", "mario@rossi.test"}, {"CARTELLA", "non copiata"}}};
}

inline Row Unit(const std::string& Description, const std::string& Beneficiaries) {
  return {{"DESCRIZIONE", Description}, {"FOGLIO", "3"}, {"MAPPALE", "120"}, {"IDSOGGETTIBENEFICIARI", Beneficiaries}};
}

inline void DefineTable(const std::string& Name, layout::FieldWriter& f) {
  if (Name == "CONDOMINIO") {
    f.String("NOME", 100);
    f.String("PIVA", 16);
    f.String("COMUNE", 80);
    f.String("PROVINCIA", 2);
    f.String("CAP", 5);
    f.String("INDIRIZZO", 80);
    f.String("NUMCIV", 10);
  } else if (Name == "SOGGETTI") {
    f.Integer("IDUNICO");
    f.String("COGNOME-RAGSOC", 60);
    f.String("NOME", 60);
    f.String("CODFIS", 16);
    f.String("EMAIL", 100);
    f.String("CARTELLA", 40);  // no such field in the dossier
  } else {
    f.Integer("IDUNICO");
    f.Integer("ORDINE");
    f.String("DESCRIZIONE", 50);
    f.String("FOGLIO", 7);
    f.String("MAPPALE", 8);
    f.Memo("IDSOGGETTIBENEFICIARI");
  }
}

// Writes the tables of Data into Folder (made anew) in a session of its
// own; rows in the given order.
inline void WriteTables(const QString& Folder, const CompanionData& Data) {
  QDir(Folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(Folder));
  corvane::TCorvaneSession session(nullptr);
  session.SetSessionName("Session_CompanionFile");
  session.SetPrivateDir(Folder.toStdString());
  session.Open();
  for (const std::string& name : Data.Tables) {
    auto table = layout::NewDossierTable(Folder.toStdString(), session, name);
    layout::FieldWriter fields(table->FieldDefs());
    DefineTable(name, fields);
    layout::CreateDossierTable(*table);
    table->Open();
    std::vector<Row> rows = name == "CONDOMINIO" ? std::vector<Row>{Data.Condominio}
                            : name == "SOGGETTI" ? Data.Soggetti
                                                 : Data.Unita;
    for (const Row& row : rows) {
      if (row.empty()) continue;
      table->Append();
      for (const auto& [field, value] : row) table->FieldByName(field)->SetAsString(value);
      table->Post();
    }
    table->Close();
  }
}

// The data file Path made from Data with the packer; Work is the folder the
// tables are written in first (removed afterwards).
inline void MakeCompanionFile(AppContext& Context, IAppServices& Services, const QString& Work, const QString& Path,
                              const CompanionData& Data) {
  WriteTables(Work, Data);
  SaveDossierFile(Context, Services, Work, Path);
  QDir(Work).removeRecursively();
}

// The data file Path as an archive of the files of Data's tables, the entry
// Damaged (when given) with bytes that are no table, and the entries Extra
// after them.
inline void BuildCompanionZip(const QString& Work, const QString& Path, const CompanionData& Data,
                              const QString& Damaged, const std::vector<testing_zip::ZipEntry>& Extra) {
  WriteTables(Work, Data);
  std::vector<testing_zip::ZipEntry> entries;
  for (const QString& name : QDir(Work).entryList(QDir::Files, QDir::Name)) {
    QByteArray bytes = testing_zip::ReadBytes(Work + u'/' + name);
    if (name.compare(Damaged, Qt::CaseInsensitive) == 0) bytes = testing_zip::Content(7, static_cast<int>(bytes.size()));
    entries.push_back({name.toStdString(), bytes});
  }
  entries.insert(entries.end(), Extra.begin(), Extra.end());
  testing_zip::BuildZip(Path, entries);
  QDir(Work).removeRecursively();
}

}  // namespace arv::ncd
