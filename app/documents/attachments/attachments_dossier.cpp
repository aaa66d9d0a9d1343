/*
 * Builds one merged PDF out of the ALLEGATI rows. ReadAllegatiRows fetches them,
 * AttachmentsChapters groups them into titles, contents and file prefixes, and
 * PrintAttachmentsDossier turns the chapters into files in TempPath and hands them over for
 * merging. The order of pages is fixed by the order in which paths join the Merge list: a
 * chapter's page, then the files of its paragraphs. Grouping compares neighbouring rows, so the
 * table's order has to survive from reading to printing.
 */
#include "app/documents/attachments/attachments_dossier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "engine/dataset/corvane_table.h"

#include "app/store/date_texts.h"
#include "app/store/dossier_tables.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/ui/pdf_files.h"

namespace arv {

namespace {

// Uses the services' clock, so the date in the output name follows Services.Now().
TDateTime Today(IAppServices& Services) {
  const QDate Date = Services.Now().date();
  TDateTime Value = 0;
  ItalianFormat::TryEncodeDate(Date.year(), Date.month(), Date.day(), Value);
  return Value;
}

}  // namespace

std::vector<AllegatoRow> ReadAllegatiRows(const std::string& Folder, corvane::TCorvaneSession& Session) {
  corvane::TCorvaneTable Table(nullptr);
  OpenDossierTable(Table, &Session, Folder, "ALLEGATI", "", false);
  // Reads from the record the cursor stands on, so it belongs inside the loop below.
  auto Text = [&](const char* Name) { return QString::fromStdString(Table.FieldByName(Name)->AsString()); };
  std::vector<AllegatoRow> Rows;
  for (Table.First(); !Table.Eof(); Table.Next())
    Rows.push_back({Text("CAPITOLO"), static_cast<int>(Table.FieldByName("PARAGRAFO")->AsInteger()), Text("TIPO"),
                    Text("TIPODESCRIZIONE"), Text("DESCRIZIONE"), static_cast<int>(Table.FieldByName("ID")->AsInteger())});
  return Rows;
}

std::vector<AttachmentsChapter> AttachmentsChapters(const std::vector<AllegatoRow>& Rows) {
  std::vector<AttachmentsChapter> Chapters;
  for (const AllegatoRow& Row : Rows) {
    // Only the last chapter is compared: rows A, A, B give two chapters, while A, B, A would give
    // three, two of them sharing the page file name of letter A. The title comes from the
    // chapter's first row.
    if (Chapters.empty() || Chapters.back().Letter != Row.Capitolo) {
      AttachmentsChapter Chapter;
      Chapter.Letter = Row.Capitolo;
      Chapter.Title = Row.Capitolo + QStringLiteral(". ") + Row.TipoDescrizione.toUpper();
      Chapters.push_back(std::move(Chapter));
    }
    AttachmentsChapter& Chapter = Chapters.back();
    const QString Id = Row.Capitolo + QLatin1Char('.') + QString::number(Row.Paragrafo);
    // The separator goes before a line, so Contents has no trailing line break.
    if (!Chapter.Contents.isEmpty()) Chapter.Contents += QStringLiteral("\r\n");
    Chapter.Contents += Id;
    if (!Row.Descrizione.isEmpty()) Chapter.Contents += QStringLiteral(" - ") + Row.Descrizione;
    // Padding to five digits keeps ID 12 ("00012") from matching the files of ID 120 ("00120").
    Chapter.Paragraphs.push_back({Id, Row.Tipo + QStringLiteral("%1").arg(Row.Id, 5, 10, QLatin1Char('0'))});
  }
  return Chapters;
}

AttachmentsDossierResult PrintAttachmentsDossier(IAppServices& Services, const std::vector<AllegatoRow>& Rows,
                                                 const QString& WorkingFolder, const QString& TempPath,
                                                 const std::function<bool(const QString&)>& MakeFrontispiece,
                                                 const AttachmentsDossierOptions& Options) {
  BusyCursor Busy(Services);
  AttachmentsDossierResult Result;
  if (Rows.empty()) {
    ShowInfo(Services, QString::fromUtf8(kNoAttachmentsMessage));
    return Result;
  }
  const QString Frontispiece = TempPath + QStringLiteral("/FSPZTEMP.PDF");
  // A file left from an earlier run would pass the existence check below even if this run wrote
  // none.
  QFile::remove(Frontispiece);
  if (!MakeFrontispiece || !MakeFrontispiece(Frontispiece) || !QFileInfo::exists(Frontispiece)) {
    QFile::remove(Frontispiece);
    ShowError(Services, QString::fromUtf8(kPdfGenerationError));
    return Result;
  }

  QStringList Merge;
  for (const AttachmentsChapter& Chapter : AttachmentsChapters(Rows)) {
    const QString Page = TempPath + QStringLiteral("/FSPZTEMP_") + Chapter.Letter + QStringLiteral(".PDF");
    // When the page cannot be written, the chapter's attachments still join the merge.
    if (WriteChapterPage(Frontispiece, Page, Options.FontName, Chapter.Title, Chapter.Contents)) Merge << Page;
    for (const AttachmentsParagraph& Paragraph : Chapter.Paragraphs) {
      QStringList Files;
      FindFiles(WorkingFolder, Paragraph.FilePrefix + QStringLiteral("*.PDF"), Files, false);
      for (const QString& File : Files) {
        const QFileInfo Info(File);
        if (!Info.isFile()) continue;
        const QString Copy = TempPath + QLatin1Char('/') + Info.fileName();
        // Called with stamping off too, since it is also the test of whether the file can be read.
        if (StampAttachmentFile(File, Copy, Paragraph.Id, Options.Stamp))
          Merge << Copy;
        else
          Result.Skipped << Info.fileName();
      }
    }
  }

  if (Merge.isEmpty()) {
    ShowInfo(Services, QString::fromUtf8(kNothingProducedMessage));
  } else {
    // On 5 November 2024 this is "2024.11.05.Fascicolo degli allegati".
    const QString Name = DateToDottedText(Today(Services)) + QStringLiteral(".Fascicolo degli allegati");
    try {
      Result.Output = MergePdfFiles(Services, Merge, WorkingFolder, Name, TempPath);
    } catch (const EPdfError&) {
      // These are the pages and copies written to TempPath, not the attachments they came from.
      for (const QString& File : Merge) QFile::remove(File);
      ShowError(Services, QString::fromUtf8(kPdfGenerationError));
    }
    if (!Result.Output.isEmpty() && QFileInfo::exists(Result.Output)) ShellOpenFile(Services, Result.Output, Options.Opener);
  }
  // Removed this late because each chapter page is drawn over it.
  QFile::remove(Frontispiece);
  if (!Result.Skipped.isEmpty())
    ShowInfo(Services, QString::fromUtf8(kSkippedAttachmentsMessage) + QLatin1Char('\n') +
                           Result.Skipped.join(QLatin1Char('\n')));
  return Result;
}

}  // namespace arv
