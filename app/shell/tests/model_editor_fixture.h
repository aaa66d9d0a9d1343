// Small model tables for the model editor tests, made with the seeder in a
// fresh folder: a check list (its layout is the system models') and CILAS
// models with and without IDMODELLO. Item dialogs answer from a script.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>
#include <fstream>
#include <map>

#include "app/store/dossier_tables.h"
#include "app/store/system_seed.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/checklist_tables.h"
#include "app/testing/scripted_item_dialogs.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

inline constexpr const char* kCilasLayout = R"({"table": "%1", "userMajorVersion": 1, "userMinorVersion": 0,
  "fields": [{"name": "IDUNICO", "type": "AutoInc"}, %2{"name": "PADRE", "type": "Integer"},
    {"name": "ORDINE", "type": "Integer"}, {"name": "TIPO", "type": "Integer"},
    {"name": "DESCRIZIONE", "type": "String", "size": 250}, {"name": "NOMECAMPO", "type": "String", "size": 30},
    {"name": "TIPOCAMPO", "type": "String", "size": 1}, {"name": "DIMMAX", "type": "Integer"},
    {"name": "RISPOSTA", "type": "Memo"}, {"name": "DOMANDACHECK1", "type": "String", "size": 50},
    {"name": "DOMANDACHECK2", "type": "String", "size": 50}],
  "indexes": [{"name": "PrimaryIndex", "fields": "%3PADRE;ORDINE;IDUNICO", "options": ["primary", "unique"]}]})";

// Categories 1 (entries 2, 3, 4) and 5 (subcategory 6 with entry 7;
// entries 8 and 9); 9 is ID3*ID8, fed by 3 and 8.
inline constexpr const char* kChecklistRowsCsv =
    "IDUNICO,PADRE,ORDINE,TIPO,ETICHETTA,TIPOCAMPO,RISPOSTA,IDFORMULA,FORMULA,DOMANDACHECK1,DOMANDACHECK2,RISPOSTACHECK\n"
    "1,0,1,1,Documenti,,,0,,,,\n"
    "2,1,2,3,Asseverazione,,,0,,SI,NO,10\n"
    "3,1,3,2,Superficie,N,2,9,,,,\n"
    "4,1,4,2,Note,M,,0,,,,\n"
    "5,0,5,1,Calcoli,,,0,,,,\n"
    "6,5,6,1,Sottocategoria,,,0,,,,\n"
    "7,6,7,2,Codice,C,,0,,,,\n"
    "8,5,8,2,Altezza,N,4,9,,,,\n"
    "9,5,9,2,Volume,N,,0,ID3*ID8,,,\n";

class ModelEditorTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // The table Name (Layout with %1 its name) in the test folder; its path.
  QString Make(const QString& Layout, const QString& Name, const std::string& Csv) {
    return MakeSeededTable(dir.path(), Layout, Name, Csv);
  }
  QString Checklist(const QString& Name = QStringLiteral("PROVA")) {
    return Make(QString::fromLatin1(kChecklistLayout), Name, kChecklistRowsCsv);
  }
  // FORMULE: category 1; entries 3 (2) and 31 (4) feed 32 = ID3*ID31; the
  // rows between are of no kind and show no row.
  QString Formulas() {
    std::string csv =
        "IDUNICO,PADRE,ORDINE,TIPO,ETICHETTA,TIPOCAMPO,RISPOSTA,IDFORMULA,FORMULA,DOMANDACHECK1,DOMANDACHECK2,"
        "RISPOSTACHECK\n1,0,1,1,Calcoli,,,0,,,,\n";
    for (int id = 2; id <= 30; ++id)
      csv += std::to_string(id) + ",1," + std::to_string(id) + (id == 3 ? ",2,Base,N,2,32,,,,\n" : ",0,,,,0,,,,\n");
    csv += "31,1,31,2,Altezza,N,4,32,,,,\n32,1,32,2,Area,N,,0,ID3*ID31,,,\n";
    return Make(QString::fromLatin1(kChecklistLayout), QStringLiteral("FORMULE"), csv);
  }
  QString Cilas(const QString& Name, bool Copies, const std::string& Csv) {
    const QString layout = QString::fromLatin1(kCilasLayout)
                               .arg(QStringLiteral("%1"),
                                    Copies ? QStringLiteral(R"({"name": "IDMODELLO", "type": "Integer"}, )") : QString(),
                                    Copies ? QStringLiteral("IDMODELLO;") : QString());
    return Make(layout, Name, Csv);
  }

  // Field of every record of table Name, by IDUNICO.
  std::map<int64_t, std::string> Column(const QString& Name, const char* Field) {
    corvane::TCorvaneTable t(nullptr);
    OpenDossierTable(t, nullptr, dir.path().toStdString(), Name.toStdString(), "", false);
    std::map<int64_t, std::string> out;
    for (t.First(); !t.Eof(); t.Next())
      out[t.FieldByName("IDUNICO")->AsLargeInt()] = t.FieldByName(Field)->IsNull() ? "<null>" : t.FieldByName(Field)->AsString();
    t.Close();
    return out;
  }
  // The bytes of the table's files.
  QByteArray Files(const QString& Name) {
    QByteArray all;
    for (const char* ext : {".DAT", ".IDX", ".BLB"}) {
      QFile f(dir.filePath(Name + QLatin1String(ext)));
      if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
  }

  QTemporaryDir dir;
  FakeAppServices services;
  ScriptedItemDialogs dialogs;
};

}  // namespace arv
