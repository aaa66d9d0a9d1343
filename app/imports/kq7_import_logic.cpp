/*
 * Copies the chosen parts of another dossier into the open one. Import first opens, checks and
 * reads through the source tables, and only then opens and writes the dossier's tables through
 * CopyField, CopyRecordFields or AppendAllRecords. Subjects must be copied before units, because
 * their copies get new keys and the old-to-new map is what the beneficiary lists of the units are
 * rewritten with. The archive, source tables and destination tables are locals in that order, so
 * on return or error the destination tables close first and the unpacked folder goes last.
 */
#include "app/imports/kq7_import_logic.h"

#include <QStringList>
#include <array>
#include <memory>
#include <vector>

#include "app/store/dossier_tables.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using corvane::TCorvaneTable;

// Copied one for one under the same name on both sides. Each is required in the source, so a
// missing one stops the import before the dossier's DATI record is put into edit.
constexpr std::array<const char*, 16> kDatiFields = {
    "COMUNE",      "PROVINCIA",  "CAP",       "FRAZIONE",     "INDIRIZZO",           "NCIVICO",
    "PIANO",       "SCALA",      "INTERNO",   "CODICECOMUNE", "IMMAGINEFSPZ",        "TIPOLOGIA",
    "CONDOMINIODENOMINAZIONE", "CONDOMINIOCODFIS", "CENTRALIZZATO", "IMMOBILEVINCOLATO"};
// The unit fields copied as they are, which every source must have, as
// IDSOGGETTIBENEFICIARI; MILLESIMIIMPIANTI, CATEGORIA and SUPERFICIE are
// taken when it has them.
constexpr std::array<const char*, 8> kUnitFields = {"DESCRIZIONE", "MILLESIMI", "RISCALDATA", "MAPPALE",
                                                    "FOGLIO",      "SUB",       "GRAFFATI",   "GRAFFATITESTO"};

// The destination's type picks the route: a text or memo field takes the source's text whatever
// type the source field has, while other fields take the variant.
void CopyField(corvane::TDataSet& Source, const char* SourceName, corvane::TDataSet& Dest, const char* DestName) {
  corvane::TField* from = Source.FieldByName(SourceName);
  corvane::TField* to = Dest.FieldByName(DestName);
  if (from->IsNull()) {
    // Null is carried over as Null, so a value already in the destination does not survive the
    // copy.
    to->Clear();
  } else if (to->DataType() == corvane::ftString || to->DataType() == corvane::ftMemo) {
    to->SetAsString(from->AsString());
  } else {
    to->SetAsVariant(from->AsVariant());
  }
}

// Stops at the first missing name, with the table's name at the head of the message.
void RequireFields(corvane::TDataSet& Table, const std::string& TableName, const auto& Fields) {
  for (const char* name : Fields)
    if (Table.FindField(name) == nullptr)
      corvane::DatabaseError(TableName + ": " + corvane::FormatMessage(corvane::SFieldNotFound, name));
}

// Reads every value of every record once, so that a damaged table fails
// here rather than halfway through the copy.
void ReadThrough(corvane::TDataSet& Table) {
  // The values are thrown away; reading them is the whole point of the loop.
  for (Table.First(); !Table.Eof(); Table.Next())
    for (int i = 0; i < Table.Fields().Count(); ++i) (void)Table.Fields()[i]->AsVariant();
  Table.First();
}

// The source tables, on their own session, freed before it.
class SourceTables {
 public:
  // Name and private folder are set before the session opens; Open later ties each table to the
  // session by that name.
  SourceTables(const std::string& Folder, const std::string& TempPath) {
    session_.SetSessionName(kSourceSessionName);
    session_.SetPrivateDir(TempPath);
    session_.Open();
    folder_ = Folder;
  }
  // The tables are freed while the session still exists. Declaring session_ before tables_ gives
  // the same order, so keep both that way.
  ~SourceTables() { tables_.clear(); }
  SourceTables(const SourceTables&) = delete;
  SourceTables& operator=(const SourceTables&) = delete;

  // A table joins the list only once it is open; if opening raises, the local pointer frees it.
  // The returned reference stays valid as the list grows, since the vector moves pointers and not
  // tables.
  TCorvaneTable& Open(const std::string& Name) {
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    table->SetSessionName(session_.SessionName());
    table->SetDatabaseName(folder_);
    table->SetTableName(Name);
    table->SetReadOnly(true);
    table->Open();
    tables_.push_back(std::move(table));
    return *tables_.back();
  }

 private:
  corvane::TCorvaneSession session_{nullptr};
  std::string folder_;
  std::vector<std::unique_ptr<TCorvaneTable>> tables_;
};

// The dossier's tables, opened by the logic on the dossier's session.
class DestinationTables {
 public:
  explicit DestinationTables(PraticaDocument& Document) : document_(Document) {}
  // Also runs when Import raises midway. Each table has its own try, so a failure on one neither
  // leaves the destructor nor keeps the others from closing.
  ~DestinationTables() {
    for (auto& table : tables_) {
      try {
        PostIfEditing(table.get());
        table->Close();
      } catch (...) {
      }
    }
  }
  DestinationTables(const DestinationTables&) = delete;
  DestinationTables& operator=(const DestinationTables&) = delete;

  // The table is listed before it is opened, so the destructor also visits one whose opening
  // failed.
  TCorvaneTable& Open(const std::string& Name, const std::string& IndexName = "") {
    tables_.push_back(std::make_unique<TCorvaneTable>(nullptr));
    OpenDossierTable(*tables_.back(), document_.CorvaneSessionPRATICA, document_.cArchivioPath.toStdString(), Name,
                     IndexName, false);
    return *tables_.back();
  }

 private:
  PraticaDocument& document_;
  std::vector<std::unique_ptr<TCorvaneTable>> tables_;
};

}  // namespace

void Kq7ImportLogic::Import() {
  BusyCursor busy(services_);
  // The archive outlives the tables open on it.
  UnpackedArchive archive(context_, services_, cFileName, true);
  SourceTables source(archive.Folder().toStdString(), context_.TempPath.toStdString());
  DestinationTables dest(document_);

  TCorvaneTable *srcSoggetti = nullptr, *srcDati = nullptr, *srcUnita = nullptr, *srcProfessionista = nullptr,
                *srcOrganigramma = nullptr;
  // A skipped part leaves its pointer null, and the null tests further down stand for the choice
  // from here on.
  if (Soggetti != CopyChoice::Skip) srcSoggetti = &source.Open("SOGGETTI");
  if (Immobili != CopyChoice::Skip) {
    srcDati = &source.Open("DATI");
    RequireFields(*srcDati, "DATI", kDatiFields);
    srcUnita = &source.Open("UNITA");
    RequireFields(*srcUnita, "UNITA", kUnitFields);
    RequireFields(*srcUnita, "UNITA", std::array{"IDSOGGETTIBENEFICIARI"});
    // Source keys are needed only when units and subjects are both copied, to match beneficiaries
    // with their copies; subjects copied alone may lack IDUNICO.
    if (srcSoggetti != nullptr) RequireFields(*srcSoggetti, "SOGGETTI", std::array{"IDUNICO"});
  }
  if (Professionista != CopyChoice::Skip) srcProfessionista = &source.Open("PROFESSIONISTA");
  if (Organigramma != CopyChoice::Skip) srcOrganigramma = &source.Open("ORGANIGRAMMA");
  for (TCorvaneTable* table : {srcSoggetti, srcDati, srcUnita, srcProfessionista, srcOrganigramma})
    if (table != nullptr) ReadThrough(*table);

  // One step each for subjects, building, professional and chart. A skipped part still steps, so
  // the bar reaches 4 whatever was chosen.
  ImportProgress progress(context_, 4);
  std::map<int64_t, int64_t> newKeys;
  TCorvaneTable* subjects = nullptr;
  if (srcSoggetti != nullptr) {
    // describe calls FindKey with a single new subject key on the table opened here with this
    // index.
    subjects = &dest.Open("SOGGETTI", "CodIndex");
    if (Soggetti == CopyChoice::Overwrite) DeleteAllRecords(*subjects);
    for (srcSoggetti->First(); !srcSoggetti->Eof(); srcSoggetti->Next()) {
      CopyRecordFields(*srcSoggetti, *subjects, /*Append=*/true, /*PostAfter=*/true);
      // The copy is already posted and current, so its IDUNICO is the new key: source subject 4
      // stored as 31 gives newKeys[4] = 31. A subject with a Null key is copied but gets no pair;
      // on a repeated source key the last copy wins.
      if (corvane::TField* id = srcSoggetti->FindField("IDUNICO"); id != nullptr && !id->IsNull())
        newKeys[id->AsLargeInt()] = subjects->FieldByName("IDUNICO")->AsLargeInt();
    }
  }
  progress.Step();

  // DATI is treated as one record: the source's first is written over the dossier's first, on
  // Append as well as on Overwrite. The choice makes a difference only for the units.
  if (srcDati != nullptr) {
    TCorvaneTable& dati = dest.Open("DATI");
    srcDati->First();
    dati.First();
    if (!srcDati->IsEmpty()) {
      dati.Edit();
      for (const char* name : kDatiFields) CopyField(*srcDati, name, dati, name);
      dati.Post();
    }
    TCorvaneTable& units = dest.Open("UNITA");
    if (Immobili == CopyChoice::Overwrite) DeleteAllRecords(units);
    const bool hasImpianti = srcUnita->FindField("MILLESIMIIMPIANTI") != nullptr;
    const bool hasCategoria = srcUnita->FindField("CATEGORIA") != nullptr;
    // SUPERFICIE is taken only from a source that also has CATEGORIA.
    const bool hasSuperficie = hasCategoria && srcUnita->FindField("SUPERFICIE") != nullptr;
    // Without copied subjects the source keys mean nothing in this dossier, so the beneficiary
    // fields are then not written at all.
    const bool rebuild = subjects != nullptr && !newKeys.empty();
    // Moves the cursor of subjects, which is harmless here because the copying of subjects has
    // ended.
    auto describe = [subjects](int64_t Key) -> std::optional<QString> {
      if (!subjects->FindKey({corvane::TVariant(Key)})) return std::nullopt;
      return SubjectDescription(*subjects);
    };
    for (srcUnita->First(); !srcUnita->Eof(); srcUnita->Next()) {
      // Counted before Append so that ORDINE goes on from the existing units: with 3 present the
      // first copy gets 3 and the next 4; in an emptied table they start at 0.
      const int before = units.RecordCount();
      units.Append();
      units.FieldByName("ORDINE")->SetAsInteger(before);
      for (const char* name : kUnitFields) CopyField(*srcUnita, name, units, name);
      // A source without MILLESIMIIMPIANTI supplies its MILLESIMI for both fields.
      CopyField(*srcUnita, hasImpianti ? "MILLESIMIIMPIANTI" : "MILLESIMI", units, "MILLESIMIIMPIANTI");
      if (hasCategoria) CopyField(*srcUnita, "CATEGORIA", units, "CATEGORIA");
      if (hasSuperficie) CopyField(*srcUnita, "SUPERFICIE", units, "SUPERFICIE");
      if (rebuild) {
        QString text;
        const QString list = RebuildBeneficiaries(
            QString::fromStdString(srcUnita->FieldByName("IDSOGGETTIBENEFICIARI")->AsString()), newKeys, describe,
            text);
        if (!list.isEmpty()) {
          units.FieldByName("IDSOGGETTIBENEFICIARI")->SetAsString(list.toStdString());
          units.FieldByName("SOGGETTIBENEFICIARITESTO")->SetAsString(text.toStdString());
        }
      }
      units.Post();
    }
  }
  progress.Step();

  // An empty source table leaves the dossier's professional as it is.
  if (srcProfessionista != nullptr && !srcProfessionista->IsEmpty()) {
    TCorvaneTable& professional = dest.Open("PROFESSIONISTA");
    srcProfessionista->First();
    professional.First();
    // The first record is overwritten in place, or one is appended when the table has none.
    CopyRecordFields(*srcProfessionista, professional, /*Append=*/professional.IsEmpty(), /*PostAfter=*/true);
  }
  progress.Step();

  if (srcOrganigramma != nullptr) {
    TCorvaneTable& chart = dest.Open("ORGANIGRAMMA");
    if (Organigramma == CopyChoice::Overwrite) DeleteAllRecords(chart);
    AppendAllRecords(*srcOrganigramma, chart);
  }
  progress.Step();
  // Reached only when no step raised; otherwise lResult keeps its earlier value.
  lResult = true;
  ShowInfo(services_, QString::fromUtf8(kOperazioneCompletata));
}

}  // namespace arv
