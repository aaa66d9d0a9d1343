#include "app/documents/sal/sal_accounting_documents.h"

#include <memory>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/italian_format.h"
#include "app/store/italian_texts.h"
#include "app/store/number_texts.h"
#include "app/store/unit_allocation.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

constexpr int kRowHeight = 350, kBorder = 10;

// The columns: heading, width in twips and alignment (0 left, 2 right).
struct AccountingColumn {
  const char* Heading;
  int Width;
  int Align;
};
constexpr AccountingColumn kColumns[] = {
    {"DATA", 1200, 0}, {"NUMERO", 1600, 0}, {"TIPO", 1800, 0}, {"", 9200, 0}, {"IMPORTO", 1300, 2},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

constexpr const char* kTypes[] = {"FATTURA", "BONIFICO", "COMPUTO METRICO", "CONSUNTIVO"};

QString Text(corvane::TDataSet& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

void WriteCell(TerControl& Ter, int Table, int Row, int Column, const QString& Text, int Align) {
  WriteTerCell(Ter, Table, Row, Column, kColumns[Column].Width, Text, Align, 1, kBorder, kBorder, kBorder, kBorder,
               kRowHeight, 0, 0);
}

}  // namespace

QString AccountingDocumentType(int Tipo, const QString& Altro) {
  if (Tipo >= 1 && Tipo <= 4) return QString::fromLatin1(kTypes[Tipo - 1]);
  if (Tipo == 5) return Altro.isEmpty() ? QStringLiteral("ALTRO") : UpperCaseAZ(Altro);
  return {};
}

QString AccountingDocumentDescription(const QString& Supplier, const QString& VatNumber, const QString& Subjects) {
  QString text;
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
  corvane::TField* date = documents->FieldByName("DATA");
  corvane::TField* number = documents->FieldByName("NUMERO");
  corvane::TField* type = documents->FieldByName("TIPO");
  corvane::TField* amount = documents->FieldByName("IMPORTO");
  for (const char* name : {"ALTRO", "FORNITORE", "FORNITORE_PIVA", "SOGGETTITESTO"}) documents->FieldByName(name);
  const QString font = Text(T.Options, "FONTNAME");
  const int size = T.Options.FieldByName("FONTSIZE")->AsInteger();

  WriteReportStart(T, Counter, Counter == 0);
  const corvane::TVariant sal{int32_t(SalNumber)};
  documents->SetRange({sal}, {sal});
  documents->First();
  if (documents->IsEmpty()) return Counter;

  SetTerStyle(T.Ter, kTerStyleBold, true);
  SetTerFontAndSize(T.Ter, font, size);
  CreateTerTable(T.Ter, Counter, documents->RecordCount() + 1, kColumnCount);
  const int table = Counter;
  for (int c = 0; c < kColumnCount; ++c) WriteCell(T.Ter, table, 0, c, QString::fromLatin1(kColumns[c].Heading), 1);
  SetTerStyle(T.Ter, kTerStyleBold, false);

  int row = 1;
  for (; !documents->Eof(); documents->Next(), ++row) {
    const QString texts[kColumnCount] = {
        date->IsNull() ? QString() : ItalianFormat::FormatDate(date->AsDateTime()),
        QString::fromStdString(number->AsString()),
        AccountingDocumentType(type->AsInteger(), Text(*documents, "ALTRO")),
        AccountingDocumentDescription(Text(*documents, "FORNITORE"), Text(*documents, "FORNITORE_PIVA"),
                                      Text(*documents, "SOGGETTITESTO")),
        FormatAmount(FloatFormat::Currency, 18, 2, amount->AsFloat(), false, false),
    };
    for (int c = 0; c < kColumnCount; ++c) WriteCell(T.Ter, table, row, c, texts[c], kColumns[c].Align);
  }
  EndReportTable(T.Ter);
  return Counter;
}

}  // namespace arv
