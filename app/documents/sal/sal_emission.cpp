/*
 * Composes the emission document of a S.A.L. by running other reports one after another into the
 * same text control. The reports share one options table and read the row it stands on, so the
 * code moves that cursor before each of them and a guard object moves it back at the end. Table
 * ids also run through the whole document: each report's result plus one is handed to the next.
 * The registration function ties this composition and the accounting documents to their report
 * codes.
 */
#include "app/documents/sal/sal_emission.h"

#include <stdexcept>
#include <string>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/allocation/beneficiary_allocation.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/sal/sal_accounting_documents.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr int kTitleGrowth = 7;
constexpr int kPaperA4 = 9, kLandscape = 2;
constexpr int kSideMargin = 919, kTopBottomMargin = 953;

// Puts the print options back on the emission's row, and the form's title
// back to the emission's (the embedded reports set their own), when the
// composition ends, however it ends.
class EmissionRowBack {
 public:
  // Takes the title as it is at this moment, so the object must be made before any report runs.
  EmissionRowBack(PrintFormLogic& Form, int Key) : form_(Form), key_(Key), title_(Form.cTitoloStampa) {}
  ~EmissionRowBack() {
    form_.cTitoloStampa = title_;
    // An exception that leaves a destructor ends the process, so a failed move stops here.
    try {
      form_.CorvaneTableGESTIONESTAMPE().FindKey({corvane::TVariant(int32_t(key_))});
    } catch (...) {
      // A failure to move back must not hide the error that ended the run.
    }
  }
  EmissionRowBack(const EmissionRowBack&) = delete;
  EmissionRowBack& operator=(const EmissionRowBack&) = delete;

 private:
  PrintFormLogic& form_;
  int key_;
  QString title_;
};

// Raises instead of going on, since the next report would otherwise run with the fonts and title
// of whatever row was current.
void PositionOptions(corvane::TCorvaneTable& Options, int Key) {
  if (!Options.FindKey({corvane::TVariant(int32_t(Key))}))
    throw std::runtime_error("Opzioni di stampa del documento n. " + std::to_string(Key) + " non trovate");
}

// After the table, one line break and a new section, which may change the
// paper's orientation.
void SectionBreak(TerControl& Ter) {
  Ter.TerPosAfterTable(true, false);
  InsertLineBreaks(Ter, CurrentParagraphId(Ter), 1);
  Ter.TerSectBreak(false);
}

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

}  // namespace

SalEmissionRows EmissionRows(int SalNumber) {
  // Summary and detail rows alternate, hence the step of two. S.A.L. 2 has k = 1 and gives 26, 7,
  // 17, 18, 30, 11.
  const int k = SalNumber - 1;
  return {25 + k, 6 + k, 15 + 2 * k, 16 + 2 * k, 29 + k, 11};
}

void ComposeSalEmission(PrintFormLogic& Form, int SalNumber, IProgressBar& Bar) {
  // EmissionRows does not check its argument, so the range is enforced here, before the form or
  // its options are touched.
  if (SalNumber < 1 || SalNumber > 3) throw std::invalid_argument("S.A.L. number out of range");
  // The reports count the estimate as stage 1, so S.A.L. 1, 2 and 3 are stages 2, 3 and 4.
  const int stage = SalNumber + 1;
  const SalEmissionRows rows = EmissionRows(SalNumber);
  TerControl& ter = Form.Toc1;
  corvane::TCorvaneTable& options = Form.CorvaneTableGESTIONESTAMPE();
  // Needs a name: an unnamed temporary would restore the row at once and not at the end of the
  // function.
  const EmissionRowBack back(Form, rows.Emission);
  PositionOptions(options, rows.Emission);

  const QString font = Text(options, "FONTNAME");
  const int size = options.FieldByName("FONTSIZE")->AsInteger();
  ter.SetTerDefaultFont(font, size, 0, 0, false);
  int paragraph = CurrentParagraphId(ter) + 1;
  // With the frontispiece on, no title is written here. Otherwise size and styles are put back
  // after it, so that what follows does not inherit them; a FONTSIZE of 10 gives a title of 17.
  if (!options.FieldByName("FRONTESPIZIO")->AsBoolean()) {
    SetTerStyle(ter, kTerStyleBold, true);
    SetTerStyle(ter, kTerStyleUnderline, true);
    SetTerFontAndSize(ter, font, size + kTitleGrowth);
    WriteTerParagraph(ter, paragraph,
                      PlaceholderResolver().ResolvePlaceholder(Form.fPraticaForm, Text(options, "TITOLO1")), 1, 0);
    SetTerFontAndSize(ter, font, size);
    SetTerStyle(ter, kTerStyleBold, false);
    SetTerStyle(ter, kTerStyleUnderline, false);
    InsertLineBreaks(ter, paragraph, 3);
  }
  SetTerFontAndSize(ter, font, size);

  PositionOptions(options, rows.StageSummary);
  int table = PrintEconomicSummary(Form, stage, 0, false);
  // For a building of a single unit these three sections are skipped, and table keeps the id from
  // the stage summary for the last report.
  if (IsMultiUnitBuilding(Form.CorvaneTableDATI().FieldByName("TIPOLOGIA")->AsInteger())) {
    SectionBreak(ter);
    PositionOptions(options, rows.AllocationSummary);
    table = PrintAllocationSummary(TargetOf(Form), stage, table + 1);
    SectionBreak(ter);
    PositionOptions(options, rows.AllocationDetail);
    table = PrintAllocationDetail(TargetOf(Form), stage, table + 1);
    SectionBreak(ter);
    PositionOptions(options, rows.Beneficiaries);
    table = PrintBeneficiaryAllocation(TargetOf(Form), Bar, stage, table + 1);
  }
  SectionBreak(ter);
  // Paper and margins are set only after the break, so the turn to landscape falls on the last
  // section.
  ter.TerSetPaper(kPaperA4, kLandscape, false);
  ter.TerSetMargin(kSideMargin, kSideMargin, kTopBottomMargin, kTopBottomMargin, false);
  PositionOptions(options, rows.EstimateSummary);
  PrintEconomicSummary(Form, 1, table + 1, true);
}

void RegisterSalReports(AppContext& Context) {
  // The lambda keeps a reference to Context and asks for its progress bar only when the report
  // runs, not at registration.
  for (int code = 25; code <= 27; ++code)
    RegisterReportRoutine(code, [&Context](PrintFormLogic& Form, const ReportArgs& Args) {
      ComposeSalEmission(Form, Args.SalNumber, *Context.ProgressBar());
    });
  // The stage comes from the arguments, not from the code. The table id returned is dropped.
  for (int code = 22; code <= 24; ++code)
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs& Args) {
      PrintSalAccountingDocuments(TargetOf(Form), Args.SalNumber, Args.TableCounter);
    });
}

}  // namespace arv
