/*
 * Prints the accounting documents of one S.A.L. as a single table, one row per record under a
 * heading row. One static column list drives the headings, the widths, the alignment and most of
 * the fields read, so its order must match the row of texts built for each record. The report
 * start is written before the records are narrowed to the stage, which is why a stage without
 * documents can still show its title. The type and description cells are composed by two functions
 * that touch no table.
 */
#include "app/documents/sal/sal_accounting_documents.h"

#include <memory>
#include <vector>

#include "app/documents/allocation/allocation_columns.h"
#include "app/documents/print/print_form_logic.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/italian_format.h"
#include "app/store/italian_texts.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;

// The columns, as the other reports describe theirs: heading, the field
// shown (the description cell has none) and width; the amount is the one
// currency column, right-aligned.
const std::vector<TColonne>& Columns() {
  static const std::vector<TColonne> columns = {
      {QStringLiteral("DATA"), "DATA", 1200, 0, ColumnKind::Text},
      {QStringLiteral("NUMERO"), "NUMERO", 1600, 0, ColumnKind::Text},
      {QStringLiteral("TIPO"), "TIPO", 1800, 0, ColumnKind::Text},
      {QString(), "", 9200, 0, ColumnKind::Text},
      {QStringLiteral("IMPORTO"), "IMPORTO", 1300, 0, ColumnKind::Currency},
  };
  return columns;
}

constexpr const char* kTypes[] = {"FATTURA", "BONIFICO", "COMPUTO METRICO", "CONSUNTIVO"};

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// Headings are centred, amounts right-aligned, texts left-aligned; every
// cell is centred vertically.
void WriteCell(TerControl& Ter, int Table, int Row, size_t Column, const QString& Text) {
  const TColonne& c = Columns()[Column];
  // 0 is left, 1 centred, 2 right. The row is tested first, so the heading of the amount column is
  // centred like the others.
  const int align = Row == 0 ? 1 : c.Kind == ColumnKind::Currency ? 2 : 0;
  WriteTerCell(Ter, Table, Row, static_cast<int>(Column), c.nDimensione, Text, align, 1, kBorder, kBorder, kBorder,
               kBorder, kRowHeight, 0, 0);
}

}  // namespace

QString AccountingDocumentType(int Tipo, const QString& Altro) {
  // The range check guards the array index: types count from 1, so type 3 reads kTypes[2].
  if (Tipo >= 1 && Tipo <= 4) return QString::fromLatin1(kTypes[Tipo - 1]);
  if (Tipo == 5) return Altro.isEmpty() ? QStringLiteral("ALTRO") : UpperCaseAZ(Altro);
  // An unknown type such as 0 or 8 gives an empty cell and does not stop the report.
  return {};
}

QString AccountingDocumentDescription(const QString& Supplier, const QString& VatNumber, const QString& Subjects) {
  QString text;
  // The VAT number is shown only along with a supplier; when it is empty the brackets remain, as
  // in "Edil Sud Srl ()".
  if (!Supplier.isEmpty()) text = QStringLiteral("Fornitore: ") + Supplier + QStringLiteral(" (") + VatNumber + u')';
  if (!Subjects.isEmpty()) {
    if (!text.isEmpty()) text += QStringLiteral("\r\n");
    text += QStringLiteral("Soggetti: ") + Subjects;
  }
  return text;
}

int PrintSalAccountingDocuments(const ReportTarget& T, int SalNumber, int Counter) {
  std::unique_ptr<corvane::TCorvaneTable> documents = OpenRunTable(T.Window, "DOCCONTABILE", "", false);
  // Every field read is looked up before anything is written.
  const std::vector<TColonne>& columns = Columns();
  // The indexes follow the order of Columns(). Index 3 is passed over because the description
  // column names no field.
  corvane::TField* date = documents->FieldByName(columns[0].cCampo);
  corvane::TField* number = documents->FieldByName(columns[1].cCampo);
  corvane::TField* type = documents->FieldByName(columns[2].cCampo);
  corvane::TField* amount = documents->FieldByName(columns[4].cCampo);
  for (const char* name : {"ALTRO", "FORNITORE", "FORNITORE_PIVA", "SOGGETTITESTO"}) documents->FieldByName(name);
  const QString font = Text(T.Options, "FONTNAME");
  const int size = T.Options.FieldByName("FONTSIZE")->AsInteger();

  // Only a Counter of 0 asks for the default font to be set, so a report that continues a document
  // leaves its font alone.
  WriteReportStart(T, Counter, Counter == 0);
  const corvane::TVariant sal{int32_t(SalNumber)};
  // The same value as both bounds keeps just the rows of this stage.
  documents->SetRange({sal}, {sal});
  documents->First();
  if (documents->IsEmpty()) return Counter;

  SetTerStyle(T.Ter, kTerStyleBold, true);
  SetTerFontAndSize(T.Ter, font, size);
  // One row more than the records, for the heading. The call also moves Counter on to the new
  // table's id, so 3 becomes 4; the copy taken below must come after it.
  CreateTerTable(T.Ter, Counter, documents->RecordCount() + 1, static_cast<int>(columns.size()));
  const int table = Counter;
  for (size_t c = 0; c < columns.size(); ++c) WriteCell(T.Ter, table, 0, c, columns[c].cTitolo);
  // Bold ends here so that only the heading row has it.
  SetTerStyle(T.Ter, kTerStyleBold, false);

  int row = 1;
  for (; !documents->Eof(); documents->Next(), ++row) {
    // One text per column, in the order of Columns(); a null date becomes an empty cell.
    const QString texts[] = {
        date->IsNull() ? QString() : ItalianFormat::FormatDate(date->AsDateTime()),
        QString::fromStdString(number->AsString()),
        AccountingDocumentType(type->AsInteger(), Text(*documents, "ALTRO")),
        AccountingDocumentDescription(Text(*documents, "FORNITORE"), Text(*documents, "FORNITORE_PIVA"),
                                      Text(*documents, "SOGGETTITESTO")),
        ColumnValueText(columns[4], amount->AsFloat(), 2),
    };
    for (size_t c = 0; c < columns.size(); ++c) WriteCell(T.Ter, table, row, c, texts[c]);
  }
  EndReportTable(T.Ter);
  return Counter;
}

}  // namespace arv
