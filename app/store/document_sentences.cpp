/*
 * Builds a one-line Italian description of an accounting document from the current record. The
 * text grows from left to right: the stage is always written, then the kind, number, date,
 * supplier and subjects are added when present. Columns are read with FieldByName, so each one
 * named here has to exist in the table.
 */
#include "app/store/document_sentences.h"

#include "app/store/italian_format.h"
#include "engine/dataset/dataset.h"

namespace arv {

namespace {

QString FieldText(corvane::TDataSet& Row, const char* Name) {
  return QString::fromStdString(Row.FieldByName(Name)->AsString());
}

// The document kinds by TIPO; 5 is "other", spelled by ALTRO.
QString KindText(corvane::TDataSet& Row) {
  switch (Row.FieldByName("TIPO")->AsInteger()) {
    case 1: return QStringLiteral(" Fattura");
    case 2: return QStringLiteral(" Bonifico");
    case 3: return QStringLiteral(" Computo metrico");
    case 4: return QStringLiteral(" Consuntivo");
    case 5: return QStringLiteral(" ") + FieldText(Row, "ALTRO").toUpper();
    // Any other TIPO, such as 0, leaves the kind out of the sentence.
    default: return {};
  }
}

// The separator is written only between parts, never at the start of an empty text.
void AppendPart(QString& Text, const QString& Separator, const QString& Part) {
  if (!Text.isEmpty()) Text += Separator;
  Text += Part;
}

}  // namespace

QString DescribeAccountingDocument(corvane::TDataSet& Row) {
  const int stage = Row.FieldByName("IDSAL")->AsInteger();
  // The stage ends in a space and the kind begins with one, so stage 1 with kind 1 reads "SAL n.
  // 1.  Fattura" with two spaces.
  QString text = stage == 3 ? QStringLiteral("SAL finale. ") : QStringLiteral("SAL n. %1. ").arg(stage);
  text += KindText(Row);
  const QString number = FieldText(Row, "NUMERO");
  if (!number.isEmpty()) AppendPart(text, QStringLiteral(" "), QStringLiteral("num. ") + number);
  corvane::TField* date = Row.FieldByName("DATA");
  // The null test keeps a missing date from being formatted as the value 0.
  if (!date->IsNull())
    AppendPart(text, QStringLiteral(" "), QStringLiteral("del ") + ItalianFormat::FormatDate(date->AsDateTime()));
  const QString supplier = FieldText(Row, "FORNITORE");
  if (!supplier.isEmpty())
    AppendPart(text, QStringLiteral(" "),
               QStringLiteral("[Fornitore: ") + supplier + QStringLiteral(" (") + FieldText(Row, "FORNITORE_PIVA") +
                   QStringLiteral(")]"));
  const QString subjects = FieldText(Row, "SOGGETTITESTO");
  if (!subjects.isEmpty()) AppendPart(text, QStringLiteral(" - "), QStringLiteral("Soggetti: ") + subjects);
  return text;
}

}  // namespace arv
