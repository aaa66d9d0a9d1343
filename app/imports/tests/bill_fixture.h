// Bills of quantities and energy certificates as the importers read them:
// engine tables written into a staging folder (VOCI also in an old file
// format), packed into a zip with the dossier packer; and a dossier window
// on a dossier whose units and interventions the test gives.
#pragma once

#include <QDir>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/store/dossier_packer.h"
#include "app/store/dossier_tables.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"
#include "tests/fixtures/old_table_writer.h"

namespace arv {

// One node of a bill: Kind 3 is a priced item; Totals from price 1 on.
struct BillRow {
  int Id = 0;
  int Parent = 0;
  int Kind = 3;
  std::string Code;
  std::string Description;
  int Category = 0;
  std::string Sub;
  std::vector<double> Totals;
  std::string Origin;
};

// A unit of the dossier (IDUNICO from 1 in order) and an intervention on
// the unit of that number (0: the common parts).
struct DossierUnit {
  std::string Mappale, Sub;
};
struct DossierWork {
  std::string Campo;
  int Unit = 0;
  int AgencyCode = 0;
};

inline void WriteVoci(const std::string& Folder, const std::vector<BillRow>& Rows, bool WithCategoryFields = true) {
  corvane::TCorvaneTable t(nullptr);
  t.SetDatabaseName(Folder);
  t.SetTableName("VOCI");
  t.FieldDefs().Add("IDUNICO", corvane::ftInteger);
  t.FieldDefs().Add("PADRE", corvane::ftInteger);
  t.FieldDefs().Add("TIPOVOCE", corvane::ftInteger);
  t.FieldDefs().Add("CODICETARIFFA", corvane::ftString, 30);
  t.FieldDefs().Add("DESCRIZIONEESTESA", corvane::ftMemo);
  if (WithCategoryFields) {
    t.FieldDefs().Add("CATDETFIS", corvane::ftInteger);
    t.FieldDefs().Add("SUB", corvane::ftString, 10);
  }
  for (int i = 1; i <= 10; ++i) t.FieldDefs().Add("TOTALE" + std::to_string(i), corvane::ftBCD, 2);
  t.FieldDefs().Add("ORIGINE", corvane::ftString, 100);
  t.IndexDefs().Add("CodIndex", "IDUNICO", corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique});
  t.CreateTable();
  t.Open();
  for (const BillRow& row : Rows) {
    t.Append();
    t.FieldByName("IDUNICO")->SetAsInteger(row.Id);
    t.FieldByName("PADRE")->SetAsInteger(row.Parent);
    t.FieldByName("TIPOVOCE")->SetAsInteger(row.Kind);
    t.FieldByName("CODICETARIFFA")->SetAsString(row.Code);
    t.FieldByName("DESCRIZIONEESTESA")->SetAsString(row.Description);
    if (WithCategoryFields) {
      t.FieldByName("CATDETFIS")->SetAsInteger(row.Category);
      t.FieldByName("SUB")->SetAsString(row.Sub);
    }
    for (size_t i = 0; i < row.Totals.size() && i < 10; ++i)
      t.FieldByName("TOTALE" + std::to_string(i + 1))->SetAsFloat(row.Totals[i]);
    t.FieldByName("ORIGINE")->SetAsString(row.Origin);
    t.Post();
  }
  t.Close();
}

// VOCI in the old "2.00" file format: the upgrade runs before it is read.
inline void WriteOldVoci(const std::string& Folder, const std::vector<BillRow>& Rows, bool WithCategoryFields) {
  using namespace corvane;
  std::vector<TOldField> fields{{.Name = "IDUNICO", .DataType = dtInteger},
                                {.Name = "PADRE", .DataType = dtInteger},
                                {.Name = "TIPOVOCE", .DataType = dtInteger},
                                {.Name = "CODICETARIFFA", .DataType = dtString, .Length = 30},
                                {.Name = "DESCRIZIONEESTESA", .DataType = dtString, .Length = 120}};
  if (WithCategoryFields) {
    fields.push_back({.Name = "CATDETFIS", .DataType = dtInteger});
    fields.push_back({.Name = "SUB", .DataType = dtString, .Length = 10});
  }
  fields.push_back({.Name = "TOTALE1", .DataType = dtBCD, .Decimals = 2});
  std::vector<TOldRecord> records;
  for (const BillRow& row : Rows) {
    TOldRecord record;
    record.Values = {OldInt(row.Id), OldInt(row.Parent), OldInt(row.Kind), OldText(row.Code), OldText(row.Description)};
    if (WithCategoryFields) {
      record.Values.push_back(OldInt(row.Category));
      record.Values.push_back(row.Sub.empty() ? OldNull() : OldText(row.Sub));
    }
    const double total = row.Totals.empty() ? 0 : row.Totals[0];
    record.Values.push_back(OldBCDValue(static_cast<int64_t>(total * 100 + (total < 0 ? -0.5 : 0.5)), 2));
    records.push_back(std::move(record));
  }
  WriteOldTable(Folder, "VOCI", kOldVersion200, fields, {{.Name = "CodIndex", .KeyFields = {1}, .Unique = true}},
                records);
}

inline void WriteSettings(const std::string& Folder, const std::vector<std::string>& Labels) {
  corvane::TCorvaneTable t(nullptr);
  t.SetDatabaseName(Folder);
  t.SetTableName("IMPOSTAZIONI");
  for (int i = 1; i <= 10; ++i) t.FieldDefs().Add("ETICHETTA" + std::to_string(i), corvane::ftString, 50);
  t.CreateTable();
  t.Open();
  t.Append();
  for (size_t i = 0; i < Labels.size() && i < 10; ++i)
    t.FieldByName("ETICHETTA" + std::to_string(i + 1))->SetAsString(Labels[i]);
  t.Post();
  t.Close();
}

// A dossier window on a dossier of building type Type with Units and Works.
class BillImportTest : public OpenWindowTest {
 protected:
  void SetUp() override {}
  // Opens the window; call once per test before anything else.
  void Open(int Type, std::vector<DossierUnit> Units, std::vector<DossierWork> Works) {
    type_ = Type;
    units_ = std::move(Units);
    works_ = std::move(Works);
    OpenWindowTest::SetUp();
  }
  void FillDossier(const QString& Folder) override {
    {
      corvane::TCorvaneTable dati(nullptr);
      dati.SetDatabaseName(Folder.toStdString());
      dati.SetTableName("DATI");
      dati.Open();
      dati.First();
      if (dati.IsEmpty())
        dati.Append();
      else
        dati.Edit();
      dati.FieldByName("TIPOLOGIA")->SetAsInteger(type_);
      dati.Post();
    }
    std::vector<std::map<std::string, std::string>> units;
    int order = 0;
    for (const DossierUnit& unit : units_)
      units.push_back({{"ORDINE", std::to_string(++order)},
                       {"DESCRIZIONE", "Unità sub " + unit.Sub},
                       {"MAPPALE", unit.Mappale},
                       {"SUB", unit.Sub}});
    Append(Folder, "UNITA", units);
    std::vector<std::map<std::string, std::string>> works;
    order = 0;
    for (const DossierWork& work : works_) {
      std::map<std::string, std::string> row{{"ORDINE", std::to_string(++order)},
                                             {"CAMPO", work.Campo},
                                             {"IDUNITA", std::to_string(work.Unit)},
                                             {"DESCRIZIONE", "Lavori " + work.Campo}};
      if (work.AgencyCode != 0) row["CODICEINTERVENTOADE"] = std::to_string(work.AgencyCode);
      works.push_back(row);
    }
    Append(Folder, "INTERVENTI", works);
  }

  // A staging folder for the tables of one archive.
  std::string Staging(const std::string& Name) {
    const std::string folder = Root / ("staging-" + std::to_string(++staged_) + "-" + Name);
    std::filesystem::create_directories(folder);
    return folder;
  }
  // Packs Staging into Root/documents/FileName.
  QString Pack(const std::string& StagingFolder, const std::string& FileName) {
    const std::string documents = Root / "documents";
    std::filesystem::create_directories(documents);
    const QString archive = QString::fromStdString(documents + "/" + FileName);
    SaveDossierFile(Context, Services, QString::fromStdString(StagingFolder), archive);
    return archive;
  }
  // A bill of Rows (and the labels, when given) packed as FileName.
  QString Bill(const std::vector<BillRow>& Rows, const std::vector<std::string>& Labels = {},
               const std::string& FileName = "Computo.PKM") {
    const std::string staging = Staging(FileName);
    WriteVoci(staging, Rows);
    if (!Labels.empty()) WriteSettings(staging, Labels);
    return Pack(staging, FileName);
  }

  // The taxable amount of stage Prefix of the intervention Campo on unit
  // number Unit (agency code Code for "ALTRO"); -1 when the row has none.
  double Amount(const std::string& Campo, int Unit, const std::string& Prefix = "PREVENTIVO", int Code = 0) {
    PraticaDocument& doc = form->Document();
    corvane::TCorvaneTable works(nullptr);
    OpenDossierTable(works, doc.CorvaneSessionPRATICA, doc.cArchivioPath.toStdString(), "INTERVENTI", "", false);
    TableClosedAtEnd closed{works};
    for (works.First(); !works.Eof(); works.Next()) {
      if (works.FieldByName("CAMPO")->AsString() != Campo || works.FieldByName("IDUNITA")->AsInteger() != Unit)
        continue;
      if (Code != 0 && works.FieldByName("CODICEINTERVENTOADE")->AsInteger() != Code) continue;
      const corvane::TField* amount = works.FieldByName(Prefix + "IMPONIBILE");
      return amount->IsNull() ? -1 : amount->AsFloat();
    }
    return -2;
  }
  // The entries of TempPath (the dossier's working folder "1" and the
  // sessions' lock files aside).
  QStringList TempLeftovers() const {
    QStringList entries = QDir(Context.TempPath).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("1"));
    entries.removeIf([](const QString& Entry) { return Entry.endsWith(QStringLiteral(".lck"), Qt::CaseInsensitive); });
    return entries;
  }
  std::string Dati(const std::string& Field) const {
    return form->Document().CorvaneTableDATI->FieldByName(Field)->AsString();
  }

 private:
  int type_ = 1;
  int staged_ = 0;
  std::vector<DossierUnit> units_;
  std::vector<DossierWork> works_;
};

}  // namespace arv
