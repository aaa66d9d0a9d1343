// What the imports from sibling documents (KQ1, KQ6, KQ3, KQ7, QT3) share:
// the fixed lists of their choices, the unpacked archive that is deleted on
// every path, the main window's progress bar for the steps of one import,
// and the rule by which a unit of a document joins the dossier's units.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TDataSet;
}

namespace arv {

inline constexpr const char* kOperazioneCompletata = "Operazione completata";
inline constexpr const char* kUnitaImmobiliareN = "Unità immobiliare n. ";

// A choice of the fixed lists: its item index.
enum class CopyChoice { Skip = 0, Overwrite = 1, Append = 2 };

// "NON COPIARE I DATI", "SOVRASCRIVI I DATI" (with a trailing space when
// TrailingSpace), and "AGGIUNGI I DATI" unless WithoutAppend.
QStringList CopyChoiceItems(bool TrailingSpace, bool WithoutAppend = false);

// The document unpacked into a fresh numbered folder of TempPath (the
// packer's Apri, with the progress bar when Progress), deleted with the
// object on every path; also when the unpacking raises after making it.
class UnpackedArchive {
 public:
  UnpackedArchive(AppContext& Context, IAppServices& Services, const QString& FileName, bool Progress);
  ~UnpackedArchive();
  UnpackedArchive(const UnpackedArchive&) = delete;
  UnpackedArchive& operator=(const UnpackedArchive&) = delete;

  const QString& Folder() const { return folder_; }

 private:
  AppContext& context_;
  QString folder_;
};

// The main window's progress bar shown from 0 to Maximum for the steps of
// one import; reset to 0 and hidden when the object ends.
class ImportProgress {
 public:
  ImportProgress(AppContext& Context, int Maximum);
  ~ImportProgress();
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;
  void Step();

 private:
  AppContext& context_;
  int position_ = 0;
};

// The units rule for the current record of Source: with nTipologia neither
// 1 nor 4 and Units not empty the record is skipped (false); otherwise a
// unit copied by name is appended, with 1 or 4 DESCRIZIONE becomes
// "Unità immobiliare n. " + (units before + 1), RISCALDATA true, and after
// the post ORDINE := IDUNICO. Engine errors pass on.
// Adjust, when given, runs on the new unit before its post.
bool TakeUnitByRule(corvane::TDataSet& Source, corvane::TDataSet& Units, int nTipologia,
                    const std::function<void(corvane::TDataSet& Unit)>& Adjust = {});

// Deletes every record of DataSet (from the first).
void DeleteAllRecords(corvane::TDataSet& DataSet);

// DATI.TIPOLOGIA of the dossier record (0 when Null).
int DossierTipologia(corvane::TDataSet& Dati);

}  // namespace arv

namespace arv {

// Appends a copy by name of every record of Source (from its first, in its
// order) to Dest, each posted.
void AppendAllRecords(corvane::TDataSet& Source, corvane::TDataSet& Dest);

// The beneficiaries of a copied unit: Source ("4<50>;9<50>;11") with each
// key that has a pair in NewKeys and whose new subject Subject describes
// (its "SURNAME NAME (FISCALCODE)") moved to the new key, notes kept;
// Text gets the descriptions joined by "; ". Entries without a pair or
// subject are dropped; an empty answer means no list.
QString RebuildBeneficiaries(const QString& Source, const std::map<int64_t, int64_t>& NewKeys,
                             const std::function<std::optional<QString>(int64_t)>& Subject, QString& Text);

// "SURNAME NAME (FISCALCODE)" of the current subject record, the name
// part trimmed.
QString SubjectDescription(corvane::TDataSet& Subjects);

// The subjects step of the sibling documents: on Overwrite every subject
// goes first, then each record of Source is appended by name. Answers the
// new IDUNICO of each copied subject by its IDUNICO in Source.
std::map<int64_t, int64_t> TakeSubjects(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Subjects);
// The units step: on Overwrite every unit goes first, then each record of
// Source joins by the units rule with the TIPOLOGIA of Dati's first record.
// A unit's beneficiaries name the document's subjects: with NewKeys (the
// subjects were copied) they move to the copies in Subjects as
// RebuildBeneficiaries does, otherwise, or when none is left, the unit
// keeps no beneficiaries.
void TakeUnits(corvane::TDataSet& Source, CopyChoice Choice, corvane::TDataSet& Units, corvane::TDataSet& Dati,
               const std::map<int64_t, int64_t>* NewKeys, corvane::TDataSet& Subjects);

class PraticaDocument;

// What every import of these documents holds: the program's context and
// services, the dossier it imports into, the file, and whether something
// was imported (lResult).
class KqImportBase {
 public:
  // REQUIRES: the arguments outlive the object.
  KqImportBase(AppContext& Context, IAppServices& Services, PraticaDocument& Document, const QString& FileName)
      : context_(Context), services_(Services), document_(Document), cFileName(FileName) {}
  bool lResult = false;

 protected:
  AppContext& context_;
  IAppServices& services_;
  PraticaDocument& document_;
  QString cFileName;
};

}  // namespace arv
