/*
 * Turns the units table into a two-sheet workbook and saves it. SurveyWorkbook picks the index
 * once, then WriteSheet walks the whole table for each sheet, keeps the rows of one cadastre and
 * fills the cells as a column array tells it. The table's cursor and index are the shared state.
 * The row order matters: a block starts where COMUNE differs from the row before, and a merged row
 * names the parcel of the last ordinary row above it.
 */
#include "app/imports/survey_workbook.h"

#include <QLocale>
#include <vector>

#include "app/imports/survey_tables.h"
#include "app/store/file_utils.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;

namespace {

// How WriteSheet fills a cell. Prog and Field both copy the field's text, Amount formats a number,
// and Graffati is composed from the row's GRAFFATO flag, so its column carries an empty field name
// that is not looked up.
enum class Value { Prog, Field, Amount, Graffati };

struct Column {
  const char* Caption;
  const char* Field;
  Value Kind;
  TCellAlign Align;
  int Pixels;
};

// The array order is the column order on the sheet, and its length sets the title's width: 12
// entries here, so the title in column 0 spans 11 further cells.
constexpr Column kBuildingColumns[] = {
    {"Prog.", "PROG", Value::Prog, TCellAlign::Center, 30},
    {"Sez.", "SEZIONE", Value::Field, TCellAlign::Right, 30},
    {"Fg.", "FOGLIO", Value::Field, TCellAlign::Right, 30},
    {"Num.", "MAPPALE", Value::Field, TCellAlign::Right, 30},
    {"Sub", "SUB", Value::Field, TCellAlign::Right, 30},
    {"Zona", "ZONA", Value::Field, TCellAlign::Right, 30},
    {"Cat.", "CATEGORIA", Value::Field, TCellAlign::Left, 30},
    {"Cl.", "CLASSE", Value::Field, TCellAlign::Right, 30},
    {"Superficie", "CONSISTENZA", Value::Field, TCellAlign::Right, 80},
    {"Rendita", "RENDITA", Value::Amount, TCellAlign::Right, 60},
    {"Ubicazione", "UBICAZIONE", Value::Field, TCellAlign::Left, 380},
    {"Graffati", "", Value::Graffati, TCellAlign::Left, 150},
};

constexpr Column kLandColumns[] = {
    {"Prog.", "PROG", Value::Prog, TCellAlign::Center, 30},
    {"Sez.", "SEZIONE", Value::Field, TCellAlign::Right, 30},
    {"Fg.", "FOGLIO", Value::Field, TCellAlign::Right, 30},
    {"Num.", "MAPPALE", Value::Field, TCellAlign::Right, 30},
    {"Sub", "SUB", Value::Field, TCellAlign::Right, 30},
    {"Cl.", "CLASSE", Value::Field, TCellAlign::Right, 30},
    {"Superficie", "CONSISTENZA", Value::Field, TCellAlign::Right, 80},
    {"Rendita", "RENDITA", Value::Amount, TCellAlign::Right, 60},
    {"Ral", "RAL", Value::Amount, TCellAlign::Right, 60},
    {"Graffati", "", Value::Graffati, TCellAlign::Left, 150},
};

QString Text(TCorvaneTable& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// One cell, optionally merged over Span further cells of its row; bold
// with a background other than white.
void WriteSurveyCell(TSheet& Sheet, int Row, int Column, const QString& Text, TCellAlign Align, bool Bold,
                     unsigned Back = kColorWhite, int Span = 0) {
  // The loop includes Column + Span, so Span 11 from column 0 formats cells 0 to 11. The covered
  // cells get no text, but they do get the border and background of the merged area.
  for (int c = Column; c <= Column + Span; ++c) {
    TSheetCell& cell = Sheet.Cell(Row, c);
    if (c == Column) {
      cell.Text = Text;
      cell.Align = Align;
    }
    cell.FontName = QStringLiteral("Arial");
    cell.FontSize = 8;
    if (Bold) cell.FontStyle = kFontBold;
    if (Back != kColorWhite) cell.BackColor = Back;
    cell.Borders = TCellBorders{1, 1, 1, 1};
  }
  if (Span > 0) Sheet.Merges.push_back(TMergedArea{Row, Column, Row, Column + Span});
}

// A null amount is written as "€ 0,00", the same as a stored zero.
QString AmountText(TCorvaneTable& Units, const char* Field) {
  corvane::TField* f = Units.FieldByName(Field);
  const double v = f->IsNull() ? 0.0 : f->AsFloat();
  return QStringLiteral("€ ") + QLocale(QLocale::Italian, QLocale::Italy).toString(v, 'f', 2);
}

template <size_t N>
void WriteSheet(TSheet& Sheet, TCorvaneTable& Units, const char* Kind, const Column (&Columns)[N]) {
  for (size_t c = 0; c < N; ++c) Sheet.ColumnPixels[int(c)] = Columns[c].Pixels;
  int row = 0;
  bool firstBlock = true;
  QString comune, lastParcel;
  for (Units.First(); !Units.Eof(); Units.Next()) {
    // Both sheets read the same table, so rows of the other cadastre are passed over without using
    // up a sheet row.
    if (Text(Units, "CATASTO") != QLatin1String(Kind)) continue;
    const bool merged = !Units.FieldByName("GRAFFATO")->IsNull() && Units.FieldByName("GRAFFATO")->AsInteger() == 1;
    // The first block has its title on row 0, the header on row 2 and records from row 3. After
    // two records row is 5, which stays blank, and the next title goes on row 6. firstBlock is
    // needed because comune starts empty: a first record without a municipality would otherwise
    // get no title or header.
    if (firstBlock || Text(Units, "COMUNE") != comune) {
      if (!firstBlock) ++row;
      firstBlock = false;
      comune = Text(Units, "COMUNE");
      WriteSurveyCell(Sheet, row++, 0, (QStringLiteral("Comune di ") + comune).toUpper(), TCellAlign::Center, true,
                      kColorSilver, int(N) - 1);
      ++row;
      for (size_t c = 0; c < N; ++c)
        WriteSurveyCell(Sheet, row, int(c), QString::fromUtf8(Columns[c].Caption), TCellAlign::Center, true);
      ++row;
    }
    // Merged rows leave lastParcel alone, so several in a row all refer to the same ordinary row.
    if (!merged) lastParcel = Text(Units, "MAPPALE");
    for (size_t c = 0; c < N; ++c) {
      const Column& col = Columns[c];
      QString value;
      switch (col.Kind) {
        case Value::Prog:
        case Value::Field: value = Text(Units, col.Field); break;
        case Value::Amount: value = AmountText(Units, col.Field); break;
        case Value::Graffati:
          if (merged) value = QStringLiteral("Graffato al mappale num. ") + lastParcel;
          break;
      }
      WriteSurveyCell(Sheet, row, int(c), value, col.Align, false);
    }
    ++row;
  }
}

}  // namespace

TSpreadsheet SurveyWorkbook(TCorvaneTable& Units) {
  TSpreadsheet book;
  // Set before either walk, since WriteSheet needs the rows of a municipality next to each other.
  Units.SetIndexName(kSurveyUnitsIndex);
  TSheet& buildings = book.Sheet(0);
  buildings.Name = QStringLiteral("Catasto Fabbricati");
  WriteSheet(buildings, Units, "CF", kBuildingColumns);
  TSheet& land = book.Sheet(1);
  land.Name = QStringLiteral("Catasto Terreni");
  WriteSheet(land, Units, "CT", kLandColumns);
  return book;
}

QString WriteSurveyWorkbook(IAppServices& Services, TCorvaneTable& Units, const QString& TempPath) {
  // The workbook is complete before a path is registered, so an exception while reading Units
  // leaves no registered file behind.
  const TSpreadsheet book = SurveyWorkbook(Units);
  const QString path = RegisterDocumentFile(Services, TempPath + QStringLiteral("/Visure"), QStringLiteral("XLSX"),
                                            true, false);
  return book.SaveXlsx(path) ? path : QString();
}

}  // namespace arv
