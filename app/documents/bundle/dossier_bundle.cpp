/*
 * Composes several reports into one text control, each in its own section after the descriptive
 * tables. Three things are shared along the way: the options table, moved to a report's row before
 * that report runs; the running table number, which goes on from one report to the next; and the
 * form's DATI, refreshed after a stage is recomputed. Run reads the font, the title setting and
 * the list of stages first, because later steps move the options and overwrite the totals.
 */
#include "app/documents/bundle/dossier_bundle.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/asseverations/buildings_draft.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/reports/economic_summary_report.h"
#include "app/documents/reports/report_title.h"
#include "app/documents/reports/spending_caps_report.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr int kWidth = 10000, kRowHeight = 350, kBorder = 10;
constexpr int kHeadingColor = 12632256;  // red, green and blue 192
constexpr int kPaperA4 = 9, kLandscape = 2;
constexpr int kSideMargin = 919, kTopBottomMargin = 953;

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// Puts the print options back on the bundle's row when the composition
// ends, however it ends.
class BundleRowBack {
 public:
  explicit BundleRowBack(corvane::TCorvaneTable& Options) : options_(Options) {}
  ~BundleRowBack() {
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
      options_.FindKey({corvane::TVariant(int32_t(kBundleRow))});
    } catch (...) {
      // A failure to move back must not hide the error that ended the run.
    }
  }
  BundleRowBack(const BundleRowBack&) = delete;
  BundleRowBack& operator=(const BundleRowBack&) = delete;

 private:
  corvane::TCorvaneTable& options_;
};

class Bundle {
 public:
  explicit Bundle(PrintFormLogic& Form) : form_(Form), ter_(Form.Toc1), options_(Form.CorvaneTableGESTIONESTAMPE()) {}

  void Run() {
    // Made before the first Position, so that a throw from there on still moves the options back.
    const BundleRowBack back(options_);
    Position(kBundleRow);
    // Taken before Recompute can change the totals: a stage stored with 1500 that comes out at 0
    // is still printed.
    const std::vector<int> sals = BundleSalStages(form_);
    const QString font = Text(options_, "FONTNAME");
    const int size = options_.FieldByName("FONTSIZE")->AsInteger();
    ter_.SetTerDefaultFont(font, size, 0, 0, false);
    if (!options_.FieldByName("FRONTESPIZIO")->AsBoolean()) WriteTitleBlock(ter_, font, size, form_.cTitoloStampa, 3);
    DescriptiveTables();

    // An alias of the member, so the numbering goes on from the descriptive tables: if they used 1
    // to 3, the draft starts at 4. The draft takes one number; the other reports return the last
    // one they used.
    int& t = counter_;
    ter_.TerSectBreak(false);
    Position(kBuildingsDraftRow);
    PrintBuildingsDraft(form_, t + 1);
    t = t + 1;
    ter_.TerSectBreak(false);
    Position(kSpendingCapsRow);
    t = PrintSpendingCaps(form_, t + 1);
    ter_.TerSectBreak(false);
    // Set after the break, so the sections before keep their own orientation. The S.A.L. sections
    // below follow in landscape without setting it again.
    ter_.TerSetPaper(kPaperA4, kLandscape, false);
    ter_.TerSetMargin(kSideMargin, kSideMargin, kTopBottomMargin, kTopBottomMargin, false);
    Position(kEstimateSummaryRow);
    t = PrintEconomicSummary(form_, 1, t + 1, true);
    const bool multiUnit = IsMultiUnitBuilding(form_.CorvaneTableDATI().FieldByName("TIPOLOGIA")->AsInteger());
    if (multiUnit) t = Allocations(1, kEstimateAllocationSummaryRow, kEstimateAllocationDetailRow, t);

    for (const BundleSal& sal : kBundleSals) {
      if (std::find(sals.begin(), sals.end(), sal.Stage) == sals.end()) continue;
      Recompute(sal.Stage, multiUnit);
      ter_.TerSectBreak(false);
      Position(sal.SummaryRow);
      t = PrintEconomicSummary(form_, sal.Stage, t + 1, true);
      if (multiUnit) t = Allocations(sal.Stage, sal.AllocationSummaryRow, sal.AllocationDetailRow, t);
    }
  }

 private:
  // The reports read their settings from the current row, so a missing row has to stop the
  // composition; going on would print with the settings of another one.
  void Position(int Key) {
    if (!options_.FindKey({corvane::TVariant(int32_t(Key))}))
      throw std::runtime_error("Opzioni di stampa del documento n. " + std::to_string(Key) + " non trovate");
  }

  // Opens a second table on the same dossier data, so that filtering and moving here leave the
  // window's own table on its record. The caller owns it.
  std::unique_ptr<corvane::TCorvaneTable> Private(const char* Name) {
    auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
    OpenDossierTable(*table, form_.fPraticaForm.CorvaneSessionPRATICA, form_.fPraticaForm.cArchivioPath.toStdString(),
                     Name, "", false);
    return table;
  }

  // A descriptive table: the grey heading row and one row per text.
  void Descriptive(const QString& Heading, const QStringList& Rows) {
    // One row more than the texts, for the heading in row 0; text r goes to row r + 1. Afterwards
    // counter_ holds the new table's number, which the cells are addressed by.
    CreateTerTable(ter_, counter_, int(Rows.size()) + 1, 1);
    const int table = counter_;
    SetTerStyle(ter_, kTerStyleBold, true);
    WriteTerCell(ter_, table, 0, 0, kWidth, Heading, 0, 1, kBorder, kBorder, kBorder, kBorder, kRowHeight, 0,
                 kHeadingColor);
    SetTerStyle(ter_, kTerStyleBold, false);
    for (int r = 0; r < Rows.size(); ++r)
      WriteTerCell(ter_, table, r + 1, 0, kWidth, Rows[r], 0, 1, kBorder, kBorder, kBorder, kBorder, kRowHeight, 0, 0);
    ter_.TerPosAfterTable(true, false);
    InsertLineBreaks(ter_, CurrentParagraphId(ter_), 1);
  }

  void DescriptiveTables() {
    PraticaDocument& window = form_.fPraticaForm;
    Descriptive(QStringLiteral("OGGETTO DELL'OPERA"), {Text(form_.CorvaneTableDATI(), "OGGETTO")});
    Descriptive(QStringLiteral("TECNICO REDATTORE"),
                {DescribeProfessional(*window.CorvaneTablePROFESSIONISTA, false, false, false)});

    auto chart = Private("ORGANIGRAMMA");
    // Roles with nobody named are filtered out; when none is left the heading is not printed
    // either.
    chart->SetFilter("NOMINATIVO<>''");
    chart->SetFiltered(true);
    QStringList members;
    for (chart->First(); !chart->Eof(); chart->Next()) {
      const QString role = Text(*chart, "QUALIFICA");
      bool redactor = false;
      members << role + QStringLiteral(":\r\n") + DescribeOrgChartMember(*chart, role, redactor, false);
    }
    if (!members.isEmpty()) Descriptive(QStringLiteral("ORGANIGRAMMA"), members);

    auto subjects = Private("SOGGETTI");
    subjects->First();
    if (!subjects->Eof())
      Descriptive(QStringLiteral("SOGGETTI BENEFICIARI"), {DescribeSubjectsList(*subjects, false, false, false, false)});
  }

  // T is the last table number used so far; each report starts at the next one, and the caller
  // gets back the last number of the detail.
  int Allocations(int Stage, int SummaryRow, int DetailRow, int T) {
    ter_.TerSectBreak(false);
    Position(SummaryRow);
    T = PrintAllocationSummary(TargetOf(form_), Stage, T + 1);
    ter_.TerSectBreak(false);
    Position(DetailRow);
    return PrintAllocationDetail(TargetOf(form_), Stage, T + 1);
  }

  // The stage totals, and for several units the allocation, of Stage on
  // the dossier window; DATI is posted and the form's copy refreshed.
  void Recompute(int Stage, bool MultiUnit) {
    PraticaDocument& window = form_.fPraticaForm;
    window.CalcolaTotaliInterventi(Stage, false, false);
    // The form's DATI re-reads stored rows at the end, so an edit still open on the window's table
    // must be posted first, once after the totals and once after the allocation.
    PostIfEditing(window.CorvaneTableDATI);
    if (MultiUnit) window.CalcolaRipartizioneSpese(Stage, false);
    PostIfEditing(window.CorvaneTableDATI);
    form_.CorvaneTableDATI().Refresh();
  }

  PrintFormLogic& form_;
  TerControl& ter_;
  corvane::TCorvaneTable& options_;
  int counter_ = 0;  // the running table number, also of the descriptive tables
};

}  // namespace

std::vector<int> BundleSalStages(PrintFormLogic& Form) {
  std::vector<int> stages;
  corvane::TCorvaneTable& dati = *Form.fPraticaForm.CorvaneTableDATI;
  // Stored totals of 0, 0 and 1500 give just stage 4.
  for (const BundleSal& sal : kBundleSals)
    if (dati.FieldByName(sal.TotalField)->AsFloat() > 0) stages.push_back(sal.Stage);
  return stages;
}

void ComposeDossierBundle(PrintFormLogic& Form) { Bundle(Form).Run(); }

void RegisterDossierBundle() {
  RegisterReportRoutine(kBundleRow, [](PrintFormLogic& Form, const ReportArgs&) { ComposeDossierBundle(Form); });
}

}  // namespace arv
