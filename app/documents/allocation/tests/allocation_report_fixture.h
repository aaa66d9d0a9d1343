// A dossier for the allocation reports: the amount engine's dossier of the
// store's tests (DATI, UNITA, INTERVENTI, ...) with the allocation tables,
// the subjects and a GESTIONESTAMPE row, a control to write into, and
// readers of the tables the reports wrote (cell texts, widths, emphasis).
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "app/documents/allocation/allocation_reports.h"
#include "app/documents/ter_control.h"
#include "app/store/dossier_creation.h"
#include "app/store/number_texts.h"
#include "stage_totals_fixture.h"

namespace arv {

// One written table: its id, and per row the visible cells' texts (a cell's
// paragraphs joined by "\n"), widths and whether its first text is bold.
struct WrittenTable {
  int Id = 0;
  std::vector<QStringList> Texts;
  std::vector<std::vector<int>> Widths;
  std::vector<bool> Bold;
  int RowWidth(size_t Row) const {
    int sum = 0;
    for (int w : Widths[Row]) sum += w;
    return sum;
  }
};

class AllocationReportTest : public StageTotalsTest {
 protected:
  void SetUp() override {
    StageTotalsTest::SetUp();
    CreateAllocationTables();
    Run("CREATE TABLE GESTIONESTAMPE (IDSTAMPA INTEGER, DESCRIZIONE VARCHAR(100), FONTNAME VARCHAR(50), "
        "FONTSIZE INTEGER, FRONTESPIZIO BOOLEAN)");
    Run("INSERT INTO GESTIONESTAMPE (IDSTAMPA, DESCRIZIONE, FONTNAME, FONTSIZE, FRONTESPIZIO) "
        "VALUES (1, 'Ripartizione delle spese', 'DejaVu Sans', 10, FALSE)");
    SetDati({{"TIPOLOGIA", int32_t(1)}});
  }
  void TearDown() override {
    options_.reset();
    StageTotalsTest::TearDown();
  }

  // A unit with a description, land-registry data and beneficiaries.
  int64_t AddNamedUnit(const std::string& Description, double Millesimi, const ColumnValues& Values = {},
                       bool VatSubject = false) {
    const int64_t id = AddUnit(Millesimi, Millesimi, VatSubject);
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    units.Edit();
    units.FieldByName("DESCRIZIONE")->SetAsString(Description);
    Write(units, Values);
    units.Post();
    return id;
  }
  static std::string Id(int64_t V) { return std::to_string(V); }

  // Stage-1 amounts of a work as the stage totals leave them.
  static ColumnValues Stage1(double Imponibile, double Iva, double Perc = 0) {
    return {{"PREVENTIVOIMPONIBILE", Imponibile},
            {"PREVENTIVOIVA", Iva},
            {"PREVENTIVOIMPORTOTOTALE", Imponibile + Iva},
            {"PERCDETRAZIONE", Perc}};
  }
  void Allocate(int Stage) {
    Doc->CalcolaRipartizioneSpese(Stage, false);
    Doc->CalcolaRipartizioneSoggetti(Stage);
  }

  // Sets fields of the print options' row.
  void SetOptions(const std::vector<std::pair<std::string, std::string>>& Values) {
    auto table = FixtureTable("GESTIONESTAMPE");
    table->First();
    table->Edit();
    for (const auto& [field, value] : Values) table->FieldByName(field)->SetAsString(value);
    table->Post();
  }
  ReportTarget Target(int Kind) {
    options_ = FixtureTable("GESTIONESTAMPE");
    options_->First();
    Doc->CorvaneTableDATI->Refresh();
    return ReportTarget{Ter, *Doc, *options_, *Doc->CorvaneTableDATI, Kind, Title};
  }

  std::vector<WrittenTable> Tables() const {
    std::vector<WrittenTable> out;
    for (const Section& s : Ter.Document().Sections)
      for (const Block& b : s.Blocks) {
        const auto* t = std::get_if<Table>(&b);
        if (!t) continue;
        WrittenTable w;
        w.Id = t->Id;
        for (const Row& r : t->Rows) {
          QStringList texts;
          std::vector<int> widths;
          bool bold = false, boldSeen = false;
          for (int k : VisibleCells(*t, r)) {
            const Cell& c = r.Cells[k];
            QStringList paras;
            for (const Paragraph& p : c.Paras) {
              QString text;
              for (const Inline& i : p.Inlines) {
                if (i.kind != Inline::kRun) continue;
                if (!boldSeen && !i.Text.isEmpty()) bold = i.Format.Bold, boldSeen = true;
                text += i.Text;
              }
              paras << text;
            }
            texts << paras.join(u'\n');
            widths.push_back(c.Width);
          }
          w.Texts.push_back(texts);
          w.Widths.push_back(widths);
          w.Bold.push_back(bold);
        }
        out.push_back(w);
      }
    return out;
  }
  // The top-level paragraphs' texts that are not empty, and "<page>" for
  // each page break, in order.
  QStringList Outline() const {
    QStringList out;
    for (const Section& s : Ter.Document().Sections)
      for (const Block& b : s.Blocks) {
        if (std::holds_alternative<PageBreak>(b)) out << QStringLiteral("<page>");
        if (std::holds_alternative<Table>(b)) out << QStringLiteral("<table %1>").arg(std::get<Table>(b).Id);
        if (const auto* p = std::get_if<Paragraph>(&b)) {
          QString text;
          for (const Inline& i : p->Inlines)
            if (i.kind == Inline::kRun) text += i.Text;
          if (!text.isEmpty()) out << text;
        }
      }
    return out;
  }
  // The stored amount of a field of the current row in the currency text.
  static QString Money(corvane::TDataSet& Table, const std::string& Field) {
    return FormatAmount(FloatFormat::Currency, 18, 2, Table.FieldByName(Field)->AsFloat(), false, false);
  }

  TerControl Ter;
  QString Title;

 private:
  std::unique_ptr<corvane::TCorvaneTable> options_;
};

}  // namespace arv
