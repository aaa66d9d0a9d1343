// VudaImportLogic: the succession-document import dialog (TImportaVudaForm)
// without its widgets. Read() fills SOGGETTI_VISURA and IMMOBILI_VISURA
// from a ".VUDA" text or a ".VUDAX" archive (the extension, without regard
// to case, chooses the reader); the dialog has two pages, the subjects
// (page 0) and the properties (page 1), where the user ticks rows (IMPORT);
// Next() on the properties page inserts the ticked subjects into the
// dossier's SOGGETTI and the ticked properties into its UNITA. The memory
// tables are deleted when the logic ends.
//
// ImportVudaFile is the entry the dossier window's import command calls:
// read, show the dialog through a replaceable opener when something was
// read, else the "no data" message; a read error is shown and no dialog
// opens.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

inline constexpr const char* kVudaCaption = "Importazione dati da VU.D.A. II";
inline constexpr const char* kVudaNoData = "Il file selezionato non contiene dati relativi a soggetti ed immobili";

class VudaImportLogic {
 public:
  // Subjects, Units: the dossier's SOGGETTI and UNITA; nTipologia its
  // building type. REQUIRES: the arguments outlive the logic.
  VudaImportLogic(AppContext& Context, IAppServices& Services, QString FileName, corvane::TDataSet& Subjects,
                  corvane::TDataSet& Units, int nTipologia);
  ~VudaImportLogic();
  VudaImportLogic(const VudaImportLogic&) = delete;
  VudaImportLogic& operator=(const VudaImportLogic&) = delete;

  // Posts a pending edit of the dossier's subjects, creates the memory
  // tables and runs the reader of the extension (busy cursor); both tables
  // end on their first rows. True when either holds a row; false for
  // another extension. A reader's error passes on.
  bool Read();
  // Read's work over the bytes of a ".VUDA" file (tests, fuzzing).
  bool ReadText(const QByteArray& Bytes);

  corvane::TCorvaneTable& Subjects() { return *subjects_; }
  corvane::TCorvaneTable& Properties() { return *properties_; }

  // The page shown: 0 the subjects, 1 the properties.
  int Page() const { return page_; }
  // "<< Indietro" is enabled only past the first page.
  bool BackEnabled() const { return page_ > 0; }
  // "<< Indietro": back to the subjects.
  void Back() { page_ = 0; }
  // "Avanti >>": on the subjects page moves to the properties and answers
  // false; on the properties page inserts and answers whether the dialog
  // closes (false when the single-family rule refuses).
  bool Next();

  // The insertion. False when the single-family rule refuses (the message
  // is shown, nothing inserted); true when the dialog closes, also after an
  // error (shown through the services) that stopped it: what was posted
  // before it stays.
  bool Insert();

 private:
  bool Finish();
  void InsertSubjects();
  void InsertUnits();

  AppContext& context_;
  IAppServices& services_;
  QString fileName_;
  corvane::TDataSet& subjectsTarget_;
  corvane::TDataSet& unitsTarget_;
  int nTipologia_;
  int page_ = 0;
  std::unique_ptr<corvane::TCorvaneTable> subjects_, properties_;
};

// What shows the dialog over a logic that read something (modally, in the
// program); tests replace it.
using VudaDialogOpener = std::function<void(VudaImportLogic& Logic)>;

// The entry: reads FileName; the dialog when the read found something, the
// "no data" message when not, the error's message when the read failed.
// Answers whether the dialog was shown.
bool ImportVudaFile(AppContext& Context, IAppServices& Services, corvane::TDataSet& Subjects,
                    corvane::TDataSet& Units, const QString& FileName, int nTipologia,
                    const VudaDialogOpener& Dialog);

}  // namespace arv
