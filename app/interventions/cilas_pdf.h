// The fillable CILAS forms as PDF files, with libqpdf: one template filled
// by field name, the fields of a filled copy renumbered, filled copies
// joined into one document, and the reading back of fields and document
// information (for the tests and the benchmark).
//
// Every function works on its own files and may run on any thread; none
// asks the user anything. Failures raise EPdfError (app/ui/pdf_files.h)
// and leave no output file behind.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <vector>

namespace arv {

// The document information written into every filled and joined form.
struct CilasPdfInfo {
  QString Title, Author, Producer, Creator;
  // Title "CILA Superbonus", creator "Arvenia Superbonus"; author and
  // producer the maker's name of the settings PdfAuthor and PdfProducer
  // (system.ini, as for the other printed documents), "Arvenia Superbonus"
  // when missing.
  static CilasPdfInfo FromSettings();
};

// One value to write: the field's full name and its text. A check box is
// ticked by "Yes" and cleared by anything else.
struct CilasFieldValue {
  QString Name, Value;
};

// Loads Template, sets NeedAppearances, writes every value into the fields
// of its name (a check box through its on state, so that value and
// appearance state agree), sets Info and writes Target (replacing it).
// Answers the names of Values no field carries, in order, each once.
QStringList FillCilasForm(const QString& Template, const std::vector<CilasFieldValue>& Values, const QString& Target,
                          const CilasPdfInfo& Info);

// Renames every field of File in field order to "CHECK_" (a check box) or
// "TESTO_" followed by ++Counter in seven digits, and writes File again.
void RenumberCilasFields(const QString& File, int& Counter);

// Files (at least one) joined in order into Target, which is replaced:
// every page with its fields, NeedAppearances set, Info written.
void JoinCilasForms(const QStringList& Files, const QString& Target, const CilasPdfInfo& Info);

// A field as a file holds it: a check box's Value is "Yes" when its value
// is an on state and "No" otherwise, State its appearance state name
// without the slash ("Yes", "Off"); a text field's Value is its text.
struct CilasPdfField {
  QString Name;
  bool Check = false;
  QString Value, State;
};
std::vector<CilasPdfField> ReadCilasFields(const QString& File);
// The /Info entries without their slash ("Title", "Author", ...), and
// whether the form's NeedAppearances is true.
QMap<QString, QString> ReadPdfInformation(const QString& File);
bool ReadNeedAppearances(const QString& File);

}  // namespace arv
