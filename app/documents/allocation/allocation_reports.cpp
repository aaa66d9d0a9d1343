/*
 * Composes the allocation tables in the print form's text control, cell by cell, from the stored
 * unit and detail records. Each report writes the start, opens its own tables, asks for the column
 * set, looks up one field per column and then walks the records, so columns and fields stay paired
 * by index. Fonts and bold are current settings of the control that the helpers switch on and off,
 * which makes the order of calls significant. The table counter passes through each report:
 * creating a table advances it, and the last id is returned. Registration ties the print kinds to
 * these routines.
 */
#include "app/documents/allocation/allocation_reports.h"

#include <memory>
#include <vector>

#include "app/documents/allocation/allocation_columns.h"
#include "app/documents/allocation/beneficiary_allocation.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/print_kinds.h"
#include "app/documents/print/report_routines.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/app_context.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_predicates.h"
#include "app/store/italian_texts.h"
#include "app/store/stage_totals.h"
#include "app/store/unit_allocation.h"
#include "app/store/unit_texts.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

QString FontName(const ReportTarget& T) { return Text(T.Options, "FONTNAME"); }
int FontSize(const ReportTarget& T) { return T.Options.FieldByName("FONTSIZE")->AsInteger(); }

// " - " and the beneficiaries of the unit with their quotas; empty without.
QString BeneficiariesPart(corvane::TDataSet& Units, corvane::TDataSet& Subjects) {
  // The ids are tested trimmed but passed on as stored; a blank list gives an empty string, so the
  // caller can append the result without a stray dash.
  const QString ids = Text(Units, "IDSOGGETTIBENEFICIARI");
  if (ids.trimmed().isEmpty()) return {};
  return QStringLiteral(" - ") + DescribeBeneficiariesWithQuotas(Subjects, ids, true, false);
}

// The detail's caption of the current unit, in capitals.
QString DetailCaption(corvane::TDataSet& Units, corvane::TDataSet& Subjects) {
  // With parcel 12 and sub 3 the description is followed by " (P.lla 12, sub.3)", with sub 3 alone
  // by " (sub. 3)", and with neither by no brackets. The capitals are applied last, so they cover
  // the beneficiaries as well.
  QString caption = Text(Units, "DESCRIZIONE");
  const QString parcel = Text(Units, "MAPPALE"), sub = Text(Units, "SUB");
  if (!parcel.isEmpty() || !sub.isEmpty()) {
    caption += QStringLiteral(" (");
    if (!parcel.isEmpty()) caption += QStringLiteral("P.lla ") + parcel;
    if (!sub.isEmpty()) caption += parcel.isEmpty() ? QStringLiteral("sub. ") + sub : QStringLiteral(", sub.") + sub;
    caption += u')';
  }
  return UpperCaseAccents(caption + BeneficiariesPart(Units, Subjects));
}

// Sets no style itself: the callers switch bold on before the call.
void WriteHeadings(TerControl& Ter, int Table, int Row, const std::vector<TColonne>& Columns) {
  for (size_t c = 0; c < Columns.size(); ++c)
    WriteReportCell(Ter, Table, Row, static_cast<int>(c), Columns[c].nDimensione, Columns[c].cTitolo,
                    CellStyle::Heading);
}

}  // namespace

// Apart from the kind, which is copied, the target holds references into the form, so it must not
// outlive the form. Writing cTitoloStampa through it changes the form's own title.
ReportTarget TargetOf(PrintFormLogic& Form) {
  return ReportTarget{Form.Toc1,      Form.fPraticaForm, Form.CorvaneTableGESTIONESTAMPE(), Form.CorvaneTableDATI(),
                      Form.nIDStampa, Form.cTitoloStampa};
}

// The font is set before the front page test, so it applies even when no title is written. With
// FONTSIZE 10 the text is set at 9 and the title at 16.
void WriteReportStart(const ReportTarget& T, int Counter, bool AsDefault) {
  const QString font = FontName(T);
  const int size = FontSize(T);
  if (AsDefault)
    T.Ter.SetTerDefaultFont(font, size - 1, 0, 0, false);
  else
    SetTerFontAndSize(T.Ter, font, size - 1);
  // With a front page and no table made yet the title is left out, and cTitoloStampa keeps its
  // previous value.
  if (T.Options.FieldByName("FRONTESPIZIO")->AsBoolean() && Counter <= 0) return;
  SetTerStyle(T.Ter, kTerStyleBold, true);
  SetTerStyle(T.Ter, kTerStyleUnderline, true);
  SetTerFontAndSize(T.Ter, font, size + 6);
  T.cTitoloStampa = Text(T.Options, "DESCRIZIONE");
  int paragraph = CurrentParagraphId(T.Ter);
  WriteTerParagraph(T.Ter, paragraph, T.cTitoloStampa, 1, 0);
  // The text font returns and both styles end before the line breaks, so what follows does not
  // inherit the title's look.
  SetTerFontAndSize(T.Ter, font, size - 1);
  SetTerStyle(T.Ter, kTerStyleBold, false);
  SetTerStyle(T.Ter, kTerStyleUnderline, false);
  InsertLineBreaks(T.Ter, CurrentParagraphId(T.Ter), 3);
}

void WriteReportCell(TerControl& Ter, int Table, int Row, int Column, int Width, const QString& Text,
                     CellStyle Style) {
  const int align = Style == CellStyle::Heading ? 1 : Style == CellStyle::Text ? 0 : 2;
  const int vertical = Style == CellStyle::Heading ? 1 : 2;
  WriteTerCell(Ter, Table, Row, Column, Width, Text, align, vertical, kBorder, kBorder, kBorder, kBorder, kRowHeight,
               0, 0);
}

void WriteCaptionAndHeadings(TerControl& Ter, int Table, const QString& Caption,
                             const std::vector<TColonne>& Columns) {
  SetTerStyle(Ter, kTerStyleBold, true);
  // The caption cell is as wide as all the columns of row 1 together, so both rows end at the same
  // edge.
  WriteReportCell(Ter, Table, 0, 0, kReportTableWidth, Caption, CellStyle::Heading);
  WriteHeadings(Ter, Table, 1, Columns);
}

// Columns and Fields must have the same length and order, and the fields must belong to Detail:
// their values change with each Next(). Blank is asked during the walk, so it can judge the
// current record.
void WriteAmountRows(TerControl& Ter, int Table, corvane::TDataSet& Detail, const std::vector<TColonne>& Columns,
                     const std::vector<corvane::TField*>& Fields, const std::function<bool(size_t Column)>& Blank) {
  int row = 2;
  for (Detail.First(); !Detail.Eof(); Detail.Next()) {
    const QString description = QString::fromStdString(Fields[0]->AsString());
    // Skipping comes before the row number advances, so the written rows follow each other without
    // gaps.
    if (description.isEmpty()) continue;
    SetTerStyle(Ter, kTerStyleBold, description.startsWith(QLatin1String("TOTALE")));
    WriteReportCell(Ter, Table, row, 0, Columns[0].nDimensione, description, CellStyle::Text);
    for (size_t c = 1; c < Columns.size(); ++c)
      WriteReportCell(Ter, Table, row, static_cast<int>(c), Columns[c].nDimensione,
                      Blank(c) ? QString() : ColumnValueText(Columns[c], Fields[c]->AsFloat(), 2), CellStyle::Number);
    ++row;
  }
  SetTerStyle(Ter, kTerStyleBold, false);
}

void EndReportTable(TerControl& Ter) {
  Ter.TerPosAfterTable(true, false);
  InsertLineBreaks(Ter, CurrentParagraphId(Ter), 1);
}

// The start is written before the units are checked: a dossier without units still gets its title,
// and Counter comes back unchanged.
int PrintAllocationSummary(const ReportTarget& T, int Stage, int Counter) {
  WriteReportStart(T, Counter, true);
  std::unique_ptr<corvane::TCorvaneTable> units = OpenRunTable(T.Window, "UNITA", "", false);
  units->First();
  if (units->IsEmpty()) return Counter;
  std::unique_ptr<corvane::TCorvaneTable> subjects = OpenRunTable(T.Window, "SOGGETTI", "", false);
  const bool vat = AnyUnitVatSubject(*units);
  std::vector<TColonne> columns = AllocationColumns(AllocationReport::Summary, Stage, T.nIDStampa, vat,
                                                    T.Dati.FieldByName("TIPOLOGIA")->AsInteger());
  // Entry 0 stays null because the unit's description is composed by DescribeUnit and not read
  // from a field; the loops over fields therefore begin at 1.
  std::vector<corvane::TField*> fields(columns.size(), nullptr);
  std::vector<int> decimals(columns.size(), 2);
  for (size_t c = 1; c < columns.size(); ++c) {
    fields[c] = units->FieldByName(columns[c].cCampo);
    // The thousandths are written with as many decimals as the size of their field; the other
    // columns keep 2.
    if (columns[c].Kind == ColumnKind::Thousandths) decimals[c] = fields[c]->Size();
  }
  const int unitCount = units->RecordCount();
  // The two extra rows are the headings and the totals: 3 units need 5 rows, with the units in
  // rows 1 to 3 and the totals in row 4.
  CreateTerTable(T.Ter, Counter, unitCount + 2, static_cast<int>(columns.size()));
  // Read after the creation, which has moved Counter on to the new table's id.
  const int table = Counter;
  SetTerStyle(T.Ter, kTerStyleBold, true);
  WriteHeadings(T.Ter, table, 0, columns);
  SetTerStyle(T.Ter, kTerStyleBold, false);

  int row = 1;
  for (units->First(); !units->Eof(); units->Next(), ++row) {
    WriteReportCell(T.Ter, table, row, 0, columns[0].nDimensione,
                    DescribeUnit(*units, 0, true, true) + BeneficiariesPart(*units, *subjects), CellStyle::Text);
    for (size_t c = 1; c < columns.size(); ++c) {
      const double value = fields[c]->AsFloat();
      columns[c].nTotale += value;
      WriteReportCell(T.Ter, table, row, static_cast<int>(c), columns[c].nDimensione,
                      ColumnValueText(columns[c], value, decimals[c]), CellStyle::Number);
    }
  }
  WriteReportCell(T.Ter, table, row, 0, columns[0].nDimensione, QStringLiteral("TOTALE"), CellStyle::Number);
  for (size_t c = 1; c < columns.size(); ++c) {
    QString text;
    // Percentages of single units cannot be added up, so the total is worked out again from the
    // general totals: 40000 on an estimate of 100000 gives 40. The cell stays empty unless both
    // amounts are above zero, which also avoids a division by zero.
    if (columns[c].Kind == ColumnKind::Percent) {
      const double stage = T.Dati.FieldByName(StagePrefix(Stage) + "TOTALEGENERALE")->AsFloat();
      const double estimate = T.Dati.FieldByName("PREVENTIVOTOTALEGENERALE")->AsFloat();
      if (stage > 0 && estimate > 0) text = ColumnValueText(columns[c], stage / estimate * 100, 2);
    } else {
      text = ColumnValueText(columns[c], columns[c].nTotale, decimals[c]);
    }
    WriteReportCell(T.Ter, table, row, static_cast<int>(c), columns[c].nDimensione, text, CellStyle::Number);
  }
  EndReportTable(T.Ter);
  return Counter;
}

int PrintAllocationDetail(const ReportTarget& T, int Stage, int Counter) {
  WriteReportStart(T, Counter, true);
  std::unique_ptr<corvane::TCorvaneTable> units = OpenRunTable(T.Window, "UNITA", "", false);
  std::unique_ptr<corvane::TCorvaneTable> detail = OpenRunTable(T.Window, "DETTAGLIOUNITA", "", false);
  const bool emission = IsEmissionKind(T.nIDStampa);
  if (emission) {
    // Other interventions are left out of the S.A.L. emission.
    detail->SetFilter("CAMPO<>'ALTRO'");
    // The filter is on before the emptiness check and the row counts below.
    detail->SetFiltered(true);
  }
  detail->First();
  if (detail->IsEmpty()) return Counter;
  std::unique_ptr<corvane::TCorvaneTable> subjects = OpenRunTable(T.Window, "SOGGETTI", "", false);
  const std::vector<TColonne> columns =
      AllocationColumns(AllocationReport::Detail, Stage, T.nIDStampa, AnyUnitVatSubject(*units),
                        T.Dati.FieldByName("TIPOLOGIA")->AsInteger());
  // The rule for blank amounts holds only in an emission, and the dossier can switch it off with
  // NONAPPLICAREREGOLESALSB.
  const bool salRule = emission && !T.Dati.FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean();
  const QString font = FontName(T);
  const int size = FontSize(T);
  std::vector<corvane::TField*> fields(columns.size(), nullptr);
  for (size_t c = 0; c < columns.size(); ++c) fields[c] = detail->FieldByName(columns[c].cCampo);
  // These three are looked up by name, apart from the column set, because the rule needs them
  // whether or not a column shows them.
  corvane::TField* campo = detail->FieldByName("CAMPO");
  corvane::TField* project = detail->FieldByName("PREVENTIVOIMPORTOTOTALE");
  corvane::TField* stageTotal = detail->FieldByName("IMPORTOTOTALE");

  for (units->First(); !units->Eof(); units->Next()) {
    const corvane::TVariant id(units->FieldByName("IDUNICO")->AsLargeInt());
    // Equal bounds confine the detail to the rows of this unit, so the row count and the walk in
    // WriteAmountRows see no others.
    detail->SetRange({id}, {id});
    CreateTerTable(T.Ter, Counter, detail->RecordCount() + 2, static_cast<int>(columns.size()));
    const int table = Counter;
    SetTerFontAndSize(T.Ter, font, size - 1);
    WriteCaptionAndHeadings(T.Ter, table, DetailCaption(*units, *subjects), columns);
    SetTerFontAndSize(T.Ter, font, size - 1);
    // WriteCaptionAndHeadings leaves bold on; it ends here, and each amount row then sets its own.
    SetTerStyle(T.Ter, kTerStyleBold, false);
    WriteAmountRows(T.Ter, table, *detail, columns, fields, [&](size_t Column) {
      // Columns 5 to 7 of the detail are IMPORTO AMMESSO, IMPORTO NON AMMESSO and DETRAZIONE
      // SPETTANTE. Added columns come after them, so the numbers hold with VAT too, but a change
      // in the order of kDetail must be carried over here.
      if (!salRule || Column < 5 || Column > 7) return false;
      const QString code = QString::fromStdString(campo->AsString());
      return !code.isEmpty() && IsPrivateTrainatoBelowProject(code, project->AsFloat(), stageTotal->AsFloat());
    });
    EndReportTable(T.Ter);
  }
  // Adds one more line break after the last table, besides the one that follows each table.
  EndReportTable(T.Ter);
  return Counter;
}

// Each routine builds its target when it is called, so fonts, options and title are those of the
// form being printed at that moment.
void RegisterAllocationReports(AppContext& Context) {
  for (int code : {5, 15, 17, 19})
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs& Args) {
      PrintAllocationSummary(TargetOf(Form), Args.Stage, Args.TableCounter);
    });
  for (int code : {14, 16, 18, 20})
    RegisterReportRoutine(code, [](PrintFormLogic& Form, const ReportArgs& Args) {
      PrintAllocationDetail(TargetOf(Form), Args.Stage, Args.TableCounter);
    });
  // These routines keep a reference to Context and ask it for the progress bar only when they run.
  for (int code = 28; code <= 31; ++code)
    RegisterReportRoutine(code, [&Context](PrintFormLogic& Form, const ReportArgs& Args) {
      PrintBeneficiaryAllocation(TargetOf(Form), *Context.ProgressBar(), Args.Stage, Args.TableCounter);
    });
}

}  // namespace arv
