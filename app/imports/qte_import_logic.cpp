/*
 * Replaces a dossier's units with those of an unpacked condominium-tables document. Prepare must
 * run first: it unpacks the archive and fills the lists of buildings and thousandths tables from
 * which the dialog sets Palazzina, Involucro and Impianti. Import then reads the units by these
 * choices into memory, and only after that empties and refills the dossier's UNITA. The unpacked
 * archive is the state both steps share, and it stays alive as long as the logic.
 */
#include "app/imports/qte_import_logic.h"

#include <map>

#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;

QString Text(corvane::TDataSet& DataSet, const char* Field) {
  return QString::fromStdString(DataSet.FieldByName(Field)->AsString());
}

// A null field counts as 0, which the callers below use as "no parent" and "no building".
int64_t Integer(corvane::TDataSet& DataSet, const char* Field) {
  corvane::TField* field = DataSet.FieldByName(Field);
  return field->IsNull() ? 0 : field->AsLargeInt();
}

// A document table of the unpacked folder, read-only, closed at the end.
struct DocumentTable {
  // Uses the dossier document's session but the unpacked folder as database, so the table names
  // cannot be confused with the dossier's own tables, such as UNITA.
  DocumentTable(PraticaDocument& Document, const QString& Folder, const std::string& Name) {
    table.SetSessionName(Document.CorvaneSessionPRATICA->SessionName());
    table.SetDatabaseName(Folder.toStdString());
    table.SetTableName(Name);
    table.SetReadOnly(true);
    table.Open();
  }
  // Declared before closed, because members are destroyed in reverse order: the guard must close
  // the table while it still exists.
  TCorvaneTable table{nullptr};
  TableClosedAtEnd closed{table};
};

}  // namespace

QteImportLogic::~QteImportLogic() { archive_.reset(); }

// Answers 0 both for a heat-accounting document, after telling the user, and for one without
// buildings. Each table is opened in its own block so that it is closed before the next step.
int QteImportLogic::Prepare() {
  archive_ = std::make_unique<UnpackedArchive>(context_, services_, cFileName, true);
  const QString folder = archive_->Folder();
  {
    DocumentTable generali(document_, folder, "GENERALI");
    generali.table.First();
    if (!generali.table.IsEmpty() && VariantToBoolSafe(generali.table.FieldByName("PRATICA10200")->AsVariant())) {
      ShowInfo(services_, QString::fromUtf8(kQTEHeatAccounting));
      return 0;
    }
  }
  {
    DocumentTable palazzine(document_, folder, "PALAZZINE");
    allBuildings_.clear();
    for (palazzine.table.First(); !palazzine.table.Eof(); palazzine.table.Next())
      allBuildings_.emplace_back(Text(palazzine.table, "DESCRIZIONE"), Integer(palazzine.table, "IDUNICO"));
  }
  // The choice is offered only for two or more buildings: with three, the list has four entries,
  // the first being "all" with key 0. With one building it stays empty and Palazzina stays 0,
  // which takes every unit.
  buildings_.clear();
  if (allBuildings_.size() > 1) {
    buildings_.emplace_back(QString::fromUtf8(kQTEAllBuildings), 0);
    buildings_.insert(buildings_.end(), allBuildings_.begin(), allBuildings_.end());
  }
  Palazzina = 0;
  {
    DocumentTable tabelle(document_, folder, "TABELLE");
    tables_.clear();
    for (tabelle.table.First(); !tabelle.table.Eof(); tabelle.table.Next()) {
      // Only top-level tables are offered; those with a parent are left out.
      if (Integer(tabelle.table, "PADRE") != 0) continue;
      const QString sigla = Text(tabelle.table, "SIGLA").trimmed();
      // The field name in UNITA is derived from the code: an empty SIGLA gives "MILLESIMI", while
      // "B" gives "MILLESIMI.B".
      tables_.emplace_back(Text(tabelle.table, "DESCRIZIONE"),
                           sigla.isEmpty() ? QStringLiteral("MILLESIMI") : QStringLiteral("MILLESIMI.") + sigla);
    }
  }
  if (tables_.empty()) tables_.emplace_back(QString::fromUtf8(kQTEGeneralTable), QStringLiteral("MILLESIMI"));
  Involucro = Impianti = QStringLiteral("MILLESIMI");
  {
    // The units table must open; it is read at the import.
    DocumentTable unita(document_, folder, "UNITA");
  }
  return int(allBuildings_.size());
}

// The field lookups come before the loop, so a chosen thousandths field that is missing shows up
// before Import deletes anything, even when there are no units.
std::vector<QteImportLogic::Unit> QteImportLogic::ReadUnits() {
  DocumentTable unita(document_, archive_->Folder(), "UNITA");
  TCorvaneTable& t = unita.table;
  corvane::TField* palazzina = t.FieldByName("PALAZZINA");
  corvane::TField* descrizione = t.FieldByName("DESCRIZIONE");
  corvane::TField* involucro = t.FieldByName(Involucro.toStdString());
  corvane::TField* impianti = t.FieldByName(Impianti.toStdString());
  std::vector<Unit> units;
  for (t.First(); !t.Eof(); t.Next()) {
    const int64_t building = palazzina->IsNull() ? 0 : palazzina->AsLargeInt();
    // Palazzina 0 switches the filter off, so units without a building are taken as well.
    if (Palazzina != 0 && building != Palazzina) continue;
    units.push_back({building, QString::fromStdString(descrizione->AsString()), involucro->AsVariant(),
                     impianti->AsVariant()});
  }
  return units;
}

void QteImportLogic::Import() {
  if (!archive_) return;
  BusyCursor busy(services_);
  const std::vector<Unit> units = ReadUnits();
  std::map<int64_t, QString> names;
  for (const auto& [name, key] : allBuildings_) names[key] = name;
  // With one building chosen its units keep their own description. Otherwise the building's name
  // goes in front: "Scala A" and "Int. 1" give "Scala A - Int. 1", and a blank unit description
  // gives just "Scala A".
  const bool ownDescriptions = Palazzina != 0;

  TCorvaneTable dossierUnits(nullptr);
  TableClosedAtEnd closed{dossierUnits};
  OpenDossierTable(dossierUnits, document_.CorvaneSessionPRATICA, document_.cArchivioPath.toStdString(), "UNITA", "",
                   false);
  // Must stay after ReadUnits: from here on the dossier's old units are gone.
  DeleteAllRecords(dossierUnits);
  for (const Unit& unit : units) {
    QString description = unit.Descrizione;
    if (!ownDescriptions) {
      description = names.count(unit.Palazzina) != 0 ? names[unit.Palazzina] : QString();
      if (!unit.Descrizione.trimmed().isEmpty()) description += QStringLiteral(" - ") + unit.Descrizione;
    }
    dossierUnits.Append();
    dossierUnits.FieldByName("DESCRIZIONE")->SetAsString(description.toStdString());
    dossierUnits.FieldByName("MILLESIMI")->SetAsVariant(unit.Millesimi);
    dossierUnits.FieldByName("MILLESIMIIMPIANTI")->SetAsVariant(unit.MillesimiImpianti);
    dossierUnits.FieldByName("RISCALDATA")->SetAsBoolean(true);
    dossierUnits.Post();
    AssignOrderFromId(dossierUnits, "IDUNICO", "ORDINE");
  }
  lResult = true;
}

}  // namespace arv
