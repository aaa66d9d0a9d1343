// Turning a picture into a one-page PDF and merging PDF files into one.
// Both write the new file under a temporary name in its folder and give it
// its name only once it is written whole; sources are deleted only after
// that, so a failure leaves the sources as they were and no output file.
//
// Threads: the user-interface thread (MergePdfFiles may ask nothing, but
// RegisterDocumentFile takes the services).
#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>
#include <string>

#include "app/store/app_services.h"

namespace arv {

// A picture or PDF that cannot be read or a PDF that cannot be written.
class EPdfError : public std::runtime_error {
 public:
  explicit EPdfError(const std::string& Message) : std::runtime_error(Message) {}
};

// Document information written into merged files.
inline constexpr const char* kPdfCreator = "Arvenia Superbonus";
inline constexpr const char* kPdfAuthor = "Arvenia";
inline constexpr const char* kPdfProducer = "Arvenia (www.arvenia.it)";

// Writes the picture FileName (BMP, PNG, JPEG) as a PDF of one page, as
// many points wide and high as the picture has pixels, beside it with the
// extension ".PDF", then deletes FileName. Answers the new path. Raises
// EPdfError when the picture cannot be read or the PDF not written (then
// FileName stays and no PDF is left).
QString ConvertToPdf(const QString& FileName);

// Merges the PDFs of Files, in list order, into the document register's
// file Folder + "/" + BaseName + ".PDF" (an existing one is replaced),
// with Title BaseName and Creator kPdfCreator, then deletes the listed
// files. BaseName defaults to "TEMP" and Folder to TempPath. An empty list
// does nothing and answers "". Raises EPdfError when a file is not a
// readable PDF or the output cannot be written: then nothing is deleted
// and no output is left.
QString MergePdfFiles(IAppServices& Services, const QStringList& Files, QString Folder, QString BaseName,
                      const QString& TempPath);

}  // namespace arv
