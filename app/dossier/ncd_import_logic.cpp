/*
 * Imports the building, subjects and units of a companion file into the open dossier.
 * CaricaDatiFromNCD checks the tables, unpacks the file, reports errors and cleans up; Import
 * copies the records in a single transaction, so a failure leaves no partial import. Subjects are
 * copied before units, because each unit's beneficiary list must be rewritten with the ids the
 * subjects received in the dossier. The source file is removed only after success.
 */
#include "app/dossier/ncd_import_logic.h"

#include <QFile>
#include <QStringList>
#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/dossier_packer.h"
#include "app/store/file_utils.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;
using corvane::TDataSet;

// What a failure without a text of its own reports.
constexpr const char* kUnknownError = "An unknown error occurred";

std::string Text(const TDataSet& Table, const char* Field) { return Table.FieldByName(Field)->AsString(); }

// The companion's three tables, read-only in a session of their own over
// the unpacked folder; the tables close before the session.
class CompanionTables {
 public:
  explicit CompanionTables(const QString& Folder) : session_(nullptr) {
    // The counter gives every import its own session name. The tables find their session by that
    // name, so two sessions must not share one.
    static std::atomic<int> serial{0};
    session_.SetSessionName("Session_NCD_" + std::to_string(++serial));
    session_.SetPrivateDir(Folder.toStdString());
    session_.Open();
    for (auto [table, name] : {std::pair{&Condominio, "CONDOMINIO"}, {&Soggetti, "SOGGETTI"}, {&Unita, "UNITA"}}) {
      *table = std::make_unique<TCorvaneTable>(nullptr);
      (*table)->SetSessionName(session_.SessionName());
      (*table)->SetDatabaseName(Folder.toStdString());
      (*table)->SetTableName(name);
      (*table)->SetReadOnly(true);
      (*table)->Open();
    }
  }
  // Closes the tables in the reverse of their opening order; session_ is destroyed only after this
  // body has run.
  ~CompanionTables() {
    Unita.reset();
    Soggetti.reset();
    Condominio.reset();
  }
  CompanionTables(const CompanionTables&) = delete;
  CompanionTables& operator=(const CompanionTables&) = delete;

 private:
  // Before the tables, so that it outlives them also when the constructor
  // raises.
  corvane::TCorvaneSession session_;

 public:
  std::unique_ptr<TCorvaneTable> Condominio, Soggetti, Unita;
};

// Puts the three dossier tables back on what their files hold after a
// rollback: pending edits dropped, buffers read again.
void Reread(std::initializer_list<TCorvaneTable*> Tables) {
  // Each table has its own try block, so one that cannot be reread does not stop the others, nor
  // replace the error that led to the rollback.
  for (TCorvaneTable* table : Tables) {
    try {
      if (table->State() == corvane::dsEdit || table->State() == corvane::dsInsert) table->Cancel();
      table->Refresh();
    } catch (...) {
    }
  }
}

}  // namespace

// Entries are separated by semicolons, each an id with an optional part in angle brackets. With 3
// mapped to 12 and 7 to 15, "3<50>;7;9" becomes "12<50>;15": the bracketed part is kept and the
// unknown 9 dropped.
QString RemapBeneficiaries(const QString& List, const std::map<int64_t, int64_t>& NewIds) {
  QStringList entries;
  for (const QString& entry : List.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype open = entry.indexOf(u'<');
    bool number = false;
    const int64_t id = (open < 0 ? entry : entry.left(open)).trimmed().toLongLong(&number);
    const auto mapped = NewIds.find(id);
    // The number flag matters because a failed conversion gives 0, which could otherwise match a
    // real id of 0.
    if (!number || mapped == NewIds.end()) continue;
    QString remapped = QString::number(mapped->second);
    if (open >= 0) {
      // Without a closing bracket the rest of the entry is taken and the bracket added, so "3<50"
      // also becomes "12<50>".
      const qsizetype close = entry.indexOf(u'>', open + 1);
      remapped += u'<' + entry.mid(open + 1, close < 0 ? -1 : close - open - 1) + u'>';
    }
    entries << remapped;
  }
  return entries.join(u';');
}

NcdImport::NcdImport(AppContext& Context, IAppServices& Services, PraticaDocument& Document)
    : context_(Context), services_(Services), document_(Document) {}

bool NcdImport::CaricaDatiFromNCD(const QString& cFileNCD) {
  QString error;
  const bool open = [this] {
    for (TCorvaneTable* table :
         {document_.CorvaneTableDATI, document_.CorvaneTableSOGGETTI, document_.CorvaneTableUNITA})
      if (table == nullptr || !table->Active()) return false;
    return true;
  }();
  if (!open) {
    error = QString::fromLatin1(corvane::SDataSetClosed);
  } else {
    // The cursor and control guards live in this block only, so they have ended before the error
    // message below is shown.
    BusyCursor busy(services_);
    ControlsDisabled soggetti(*document_.CorvaneTableSOGGETTI);
    ControlsDisabled unita(*document_.CorvaneTableUNITA);
    TRoutFile packer(context_, services_);
    bool imported = false;
    try {
      Import(packer.Apri(cFileNCD, false));
      imported = true;
    } catch (const std::exception& e) {
      error = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // An exception may carry an empty text. Without this line it would pass for success, and the
    // source file would be deleted.
    if (!imported && error.isEmpty()) error = QString::fromLatin1(kUnknownError);
    // Done after success and failure alike. Import has returned by now, so its companion tables no
    // longer hold files in the folder open.
    if (!packer.WorkingFolder().isEmpty()) DeleteFolderTree(context_.TempPath, packer.WorkingFolder());
  }
  if (!error.isEmpty()) {
    ShowError(services_, QStringLiteral("Impossibile importare i dati dal file ") + cFileNCD + QStringLiteral("\r\n") +
                             error);
    return false;
  }
  QFile::remove(cFileNCD);
  return true;
}

void NcdImport::Import(const QString& Folder) {
  CompanionTables file(Folder);
  TCorvaneTable& dati = *document_.CorvaneTableDATI;
  TCorvaneTable& soggetti = *document_.CorvaneTableSOGGETTI;
  TCorvaneTable& unita = *document_.CorvaneTableUNITA;
  // What the window holds unposted (the totals of its opening) is the
  // dossier as created: posted before the import's transaction starts.
  for (TCorvaneTable* table : {&dati, &soggetti, &unita}) PostIfEditing(table);
  // Read after the posts above, so a rollback restores the flag as it stood just before the
  // import's own changes.
  const bool modified = document_.lPraticaModificata;
  corvane::TCorvaneDatabase& database = *dati.Database();
  database.StartTransaction();
  try {
    TDataSet& condominio = *file.Condominio;
    // Only the first building record is used; if there is none, DATI is left unchanged.
    condominio.First();
    if (!condominio.Eof()) {
      dati.Edit();
      dati.FieldByName("TIPOLOGIA")->SetAsInteger(1);
      dati.FieldByName("CONDOMINIODENOMINAZIONE")->SetAsString(Text(condominio, "NOME"));
      dati.FieldByName("CONDOMINIOCODFIS")->SetAsString(Text(condominio, "PIVA"));
      dati.FieldByName("COMUNE")->SetAsString(QString::fromStdString(Text(condominio, "COMUNE")).toUpper().toStdString());
      for (const char* field : {"PROVINCIA", "CAP", "INDIRIZZO"})
        dati.FieldByName(field)->SetAsString(Text(condominio, field));
      dati.FieldByName("NCIVICO")->SetAsString(Text(condominio, "NUMCIV"));
      dati.Post();
    }

    std::map<int64_t, int64_t> newIds;
    TDataSet& subjects = *file.Soggetti;
    for (subjects.First(); !subjects.Eof(); subjects.Next()) {
      // The copied subject gets its own IDUNICO in the dossier, read back right after the copy to
      // map the old id to the new. Subjects with a null id are copied but cannot be mapped.
      CopyRecordFields(subjects, soggetti, true, true);
      const corvane::TField* id = subjects.FieldByName("IDUNICO");
      if (!id->IsNull()) newIds[id->AsLargeInt()] = soggetti.FieldByName("IDUNICO")->AsLargeInt();
    }

    TDataSet& units = *file.Unita;
    int count = 0;
    for (units.First(); !units.Eof(); units.Next()) {
      // The last argument differs from the subjects' copy: the new unit stays in edit state so its
      // beneficiary list can be replaced before the Post below.
      CopyRecordFields(units, unita, true, false);
      unita.FieldByName("IDSOGGETTIBENEFICIARI")
          ->SetAsString(
              RemapBeneficiaries(QString::fromStdString(Text(units, "IDSOGGETTIBENEFICIARI")), newIds).toStdString());
      // The optional callback receives a count starting at 1, before the unit is posted. An
      // exception from it rolls back the whole import.
      if (UnitAppended) UnitAppended(++count);
      unita.Post();
    }
    database.Commit();
  } catch (...) {
    // The import's own error is the one reported; the rollback's is not.
    try {
      if (database.InTransaction()) database.Rollback();
    } catch (...) {
    }
    Reread({&dati, &soggetti, &unita});
    // Restored after the reread, so that neither the undone edits nor the refresh can leave the
    // dossier marked as modified.
    document_.lPraticaModificata = modified;
    throw;
  }
}

}  // namespace arv
