/*
 * Writes one table of the UNITA rows into the print form's control. One constant column list
 * decides which columns exist, their headings, widths and alignment, so heading cells and data
 * cells are matched by position alone. PrintBuildingsDraft sets the font, writes the title when it
 * is due, then writes the heading row and one row per unit. It takes the print options from the
 * form, and the building type and the beneficiaries from the window's tables.
 */
#include "app/documents/asseverations/buildings_draft.h"

#include <memory>

#include "app/documents/asseverations/asseveration_placeholders.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/document_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;

// One column in both layouts; a SingleWidth of 0 is what removes it from the single-unit table.
struct DraftColumn {
  const char* Heading;     // for TIPOLOGIA 4 the factor's heading follows
  const char* FactorHeading;
  int SingleWidth;         // 0: not in the single-unit layout
  int MultiWidth;
  int Align;               // 0 left, 1 centre, 2 right
};

// Each layout adds up to 9900: 500 + 2800 + 4 x 500 + 700 + 3900 for a single unit, and 500 + 2400
// + 4 x 500 + 700 + 2 x 800 + 2700 for several. Widening a column means narrowing another. The
// order must match the texts gathered for each row in PrintBuildingsDraft.
constexpr DraftColumn kColumns[] = {
    {"#", nullptr, 500, 500, 1},
    {"Descrizione", nullptr, 2800, 2400, 0},
    {"Cat.", nullptr, 500, 500, 2},
    {"Fgl.", nullptr, 500, 500, 2},
    {"Num.", nullptr, 500, 500, 2},
    {"Sub.", nullptr, 500, 500, 2},
    {"Sup.", nullptr, 700, 700, 2},
    {"Millesimi involucro", "Fattore involucro", 0, 800, 2},
    {"Millesimi impianti", "Fattore impianti", 0, 800, 2},
    {"Soggetti beneficiari", nullptr, 3900, 2700, 0},
};

// The pointers refer to the constant list, so they stay valid after the return: ten columns for
// several units, eight for one.
std::vector<const DraftColumn*> ColumnsOf(int Tipologia) {
  std::vector<const DraftColumn*> out;
  const bool multi = IsMultiUnitType(Tipologia);
  for (const DraftColumn& c : kColumns)
    if (multi || c.SingleWidth > 0) out.push_back(&c);
  return out;
}

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// Only a BCD field carries its own number of decimals, in Size; any other numeric field is shown
// without decimals.
QString NumberText(corvane::TDataSet& Table, const char* Field) {
  const corvane::TField* f = Table.FieldByName(Field);
  return DraftNumberText(f->AsFloat(), f->DataType() == corvane::ftBCD ? f->Size() : 0);
}

}  // namespace

QStringList BuildingsDraftHeadings(int Tipologia) {
  QStringList out;
  for (const DraftColumn* c : ColumnsOf(Tipologia))
    out << QString::fromUtf8(Tipologia == 4 && c->FactorHeading ? c->FactorHeading : c->Heading);
  return out;
}

std::vector<int> BuildingsDraftWidths(int Tipologia) {
  std::vector<int> out;
  for (const DraftColumn* c : ColumnsOf(Tipologia))
    out.push_back(IsMultiUnitType(Tipologia) ? c->MultiWidth : c->SingleWidth);
  return out;
}

// Zero is caught first, because the formatter would give it decimals: with 2 decimals 0 gives "0"
// and 1234.5 gives "1.234,50".
QString DraftNumberText(double Value, int Decimals) {
  if (Value == 0) return QStringLiteral("0");
  return ItalianFormat::FormatFloat(Value, FloatFormat::Number, 18, Decimals);
}

void PrintBuildingsDraft(PrintFormLogic& Form, int Counter) {
  TerControl& ter = Form.Toc1;
  PraticaDocument& window = Form.fPraticaForm;
  corvane::TDataSet& options = Form.CorvaneTableGESTIONESTAMPE();
  const QString font = Text(options, "FONTNAME");
  const int size = options.FieldByName("FONTSIZE")->AsInteger();
  // Body text is two sizes below FONTSIZE and the title five above it: an option of 10 gives 8 and
  // 15.
  ter.SetTerDefaultFont(font, size - 2, 0, 0, false);
  SetTerFontAndSize(ter, font, size - 2);

  if (!options.FieldByName("FRONTESPIZIO")->AsBoolean() || Counter > 0) {
    SetTerStyle(ter, kTerStyleBold, true);
    SetTerStyle(ter, kTerStyleUnderline, true);
    SetTerFontAndSize(ter, font, size + 5);
    Form.cTitoloStampa = Text(options, "DESCRIZIONE");
    int paragraph = CurrentParagraphId(ter);
    WriteTerParagraph(ter, paragraph, Form.cTitoloStampa, 1, 0);
    SetTerFontAndSize(ter, font, size - 2);
    // The styles stay on in the control until they are switched off, so without these calls the
    // text after the title would be bold and underlined too.
    SetTerStyle(ter, kTerStyleBold, false);
    SetTerStyle(ter, kTerStyleUnderline, false);
    InsertLineBreaks(ter, CurrentParagraphId(ter), 3);
  }
  SetTerFontAndSize(ter, font, size - 2);
  SetTerStyle(ter, kTerStyleBold, false);

  corvane::TCorvaneTable units(nullptr);
  OpenDossierTable(units, window.CorvaneSessionPRATICA, window.cArchivioPath.toStdString(), "UNITA", "", false);
  // Leaves before a table is created, so a dossier without units gets no lone heading row; a title
  // already written stays.
  if (units.IsEmpty()) return;

  const int tipologia = window.CorvaneTableDATI->FieldByName("TIPOLOGIA")->AsInteger();
  const bool multi = IsMultiUnitType(tipologia);
  const QStringList headings = BuildingsDraftHeadings(tipologia);
  const std::vector<int> widths = BuildingsDraftWidths(tipologia);
  const std::vector<const DraftColumn*> columns = ColumnsOf(tipologia);
  const int cols = static_cast<int>(columns.size());

  SetTerStyle(ter, kTerStyleBold, true);
  int table = Counter;
  // The extra row is the headings' row 0; units start at row 1, so the row index also serves as
  // the number printed under "#".
  CreateTerTable(ter, table, units.RecordCount() + 1, cols);
  for (int c = 0; c < cols; ++c)
    WriteTerCell(ter, table, 0, c, widths[c], headings[c], 1, 1, kBorder, kBorder, kBorder, kBorder, kRowHeight, 0, 0);
  SetTerStyle(ter, kTerStyleBold, false);

  corvane::TDataSet& subjects = *window.CorvaneTableSOGGETTI;
  int row = 0;
  for (units.First(); !units.Eof(); units.Next()) {
    ++row;
    // Seven texts here, two more for several units and the beneficiaries last make 8 or 10, the
    // same as cols. A column added to only one of the two lists would shift the cells or index
    // past the end of the texts.
    QStringList texts = {QString::number(row),         Text(units, "DESCRIZIONE"), Text(units, "CATEGORIA"),
                         Text(units, "FOGLIO"),        Text(units, "MAPPALE"),     Text(units, "SUB"),
                         NumberText(units, "SUPERFICIE")};
    if (multi) texts << NumberText(units, "MILLESIMI") << NumberText(units, "MILLESIMIIMPIANTI");
    texts << DescribeBeneficiariesWithQuotas(subjects, Text(units, "IDSOGGETTIBENEFICIARI"), true, true);
    for (int c = 0; c < cols; ++c)
      WriteTerCell(ter, table, row, c, widths[c], texts[c], columns[c]->Align, 1, kBorder, kBorder, kBorder, kBorder,
                   kRowHeight, 0, 0);
  }
  // Moves the position out of the table first, so that the line break and whatever is composed
  // next land below it.
  ter.TerPosAfterTable(true, false);
  InsertLineBreaks(ter, CurrentParagraphId(ter), 1);
}

}  // namespace arv
