// The document information of a PDF file (/Info), and its writing into
// finished PDF bytes with libqpdf. Kept free of the document model so that
// it compiles in the language level qpdf's headers need.
//
// WithPdfInformation is a pure function (any thread); FromSettings reads
// system.ini (the user-interface thread).
#pragma once

#include <QByteArray>
#include <QString>

namespace arv {

inline constexpr const char* kPdfDefaultAuthor = "Arvenia Superbonus";

// The document information. Author and producer default to the settings
// PdfAuthor and PdfProducer of the program's key in system.ini, themselves
// "Arvenia Superbonus" when missing; the creator is the program.
struct PdfInfo {
  QString Title, Author, Producer, Creator, Subject, Keywords;
  static PdfInfo FromSettings(const QString& Title);
};

// Pdf with every non-empty field of Info in its /Info dictionary; empty
// when Pdf cannot be read or written.
QByteArray WithPdfInformation(const QByteArray& Pdf, const PdfInfo& Info);

}  // namespace arv
