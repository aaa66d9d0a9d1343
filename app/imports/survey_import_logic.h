// SurveyImportLogic: the cadastral survey import dialog (TImportaVisureForm)
// without its widgets. Read() fills the memory tables IMMOBILIVISURA and
// IMMOBILISOGGETTI from a survey PDF (either text layout) and shows the
// summary; the user ticks rows (IMPORT) in the two grids; Insert() appends
// the ticked units to the dossier's UNITA (merged rows to the GRAFFATI of
// the unit current then) and the ticked holders to its SOGGETTI, skipping
// a holder whose fiscal code is there already. The memory tables are
// deleted when the logic ends.
//
// ImportCadastralSurvey is the entry the dossier window's import command
// calls: read, show the dialog through a replaceable opener, answer whether
// the read found something.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/imports/survey_pdf_reader.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/shell_open.h"

namespace corvane {
class TCorvaneTable;
class TDataSet;
}  // namespace corvane

namespace arv {

inline constexpr const char* kSurveyPdfCaption = "Importa dati da visura (formato PDF)";
inline constexpr const char* kSurveyXmlCaption = "Importa dati da visura per soggetto (formato XML)";
inline constexpr const char* kSurveyNoData = "Nessun dato disponibile nel file selezionato";
inline constexpr const char* kSurveySingleUnitRule =
    "Impossibile inserire più di un'unità immobiliare per edifici unifamiliari o assimilati";

// The single-family rule of building types other than 1 and 4 over the
// ticked (IMPORT) rows of Rows: with units in DossierUnits (may be null)
// none may be ticked, else at most one. Leaves Rows on its first row.
bool SingleUnitRuleHolds(corvane::TDataSet& Rows, corvane::TDataSet* DossierUnits);

class SurveyImportLogic {
 public:
  // Units, Subjects: the dossier's UNITA and SOGGETTI (either may be null).
  // REQUIRES: the arguments outlive the logic.
  SurveyImportLogic(AppContext& Context, IAppServices& Services, QString FileName, corvane::TDataSet* Units,
                    corvane::TDataSet* Subjects, bool lXLS, int nTipologia, bool lSilent);
  ~SurveyImportLogic();
  SurveyImportLogic(const SurveyImportLogic&) = delete;
  SurveyImportLogic& operator=(const SurveyImportLogic&) = delete;

  // The page texts of the file (by default SurveyPdfText).
  std::function<QStringList(const QString& FileName)> PdfText;
  // Opens the written workbook (by default ShellOpenFile with xdg-open).
  ShellOpener Opener;

  // Reads the file (busy cursor) and shows the summary; with lXLS and a
  // result, writes and opens the workbook. True when something was found.
  // The extension chooses the reader: ".XML" ReadXml, any other the PDF.
  bool Read();
  // An ".XML" file: ReadSurveyXml into the units only (no holders table),
  // the XML caption, no summary; "Nessun dato disponibile nel file
  // selezionato" when nothing was read, also in silent mode.
  bool ReadXml();
  // Read's work over run lines already extracted (tests, fuzzing).
  bool ReadLines(const QStringList& PageTexts);

  QString Caption() const { return caption_; }
  corvane::TCorvaneTable& Units() { return *units_; }
  // Null after an XML read (no holders table).
  corvane::TCorvaneTable* Holders() { return holdersCreated_ ? holders_.get() : nullptr; }

  // "Seleziona tutti" (Checked) / "Deseleziona tutti" on the grid of Tab
  // (0 units, else holders); the current row stays.
  void SelectAll(int Tab, bool Checked);

  // "OK". False when the single-family rule refuses (the message is shown,
  // nothing inserted, the dialog stays); true when the dialog closes, also
  // after an error (shown through the services) that stopped the
  // insertion: what was posted before it stays.
  bool Insert();
  // The rule of building types other than 1 and 4.
  bool SingleUnitRuleHolds();

  // The workbook of the units; answers its path ("" when not written).
  QString ExportSurveyWorkbook();

 private:
  void Summary(bool& Result);
  void InsertUnits();
  void InsertHolders();
  QString SectionCode(const QString& Name);

  AppContext& context_;
  IAppServices& services_;
  QString fileName_;
  corvane::TDataSet* unitsTarget_;
  corvane::TDataSet* subjectsTarget_;
  bool lXLS_, lSilent_;
  int nTipologia_;
  QString caption_ = QString::fromUtf8(kSurveyPdfCaption);
  std::unique_ptr<corvane::TCorvaneTable> units_, holders_, sezct_;
  bool holdersCreated_ = false;
};

// What shows the dialog over a logic that read something (modally, in the
// program); tests replace it.
using SurveyDialogOpener = std::function<void(SurveyImportLogic& Logic)>;

// The entry: reads FileName and, when the reader found something and Units
// is given, opens the dialog (also in silent mode). Answers the reader's
// result, whatever the user chose.
bool ImportCadastralSurvey(AppContext& Context, IAppServices& Services, const QString& FileName,
                           corvane::TDataSet* Units, corvane::TDataSet* Subjects, bool lXLS, int nTipologia,
                           bool lSilent, const SurveyDialogOpener& Dialog,
                           const std::function<void(SurveyImportLogic&)>& Prepare = {});

}  // namespace arv
