// The attachments dossier (document kind 9): every PDF attachment of the
// rows of ALLEGATI, chapter by chapter, each chapter opened by its page over
// the frontispiece listing its paragraphs, each attachment optionally
// stamped with its paragraph id, merged into the working folder's dated
// "Fascicolo degli allegati".
//
// Threads: the user-interface thread (it talks through the services).
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/documents/attachments/attachment_stamp.h"
#include "app/store/app_services.h"
#include "app/ui/shell_open.h"

namespace corvane {
class TCorvaneSession;
}

namespace arv {

// One row of ALLEGATI, in primary order (CAPITOLO, PARAGRAFO, IDUNICO).
struct AllegatoRow {
  QString Capitolo;
  int Paragrafo = 0;
  QString Tipo;
  QString TipoDescrizione;
  QString Descrizione;
  int Id = 0;
};

struct AttachmentsDossierOptions {
  QString FontName;     // FONTNAME: font of the chapter pages
  StampOptions Stamp;   // STAMPAIDALLEGATO, STAMPAIDALLEGATOEVERYPAGE
  ShellOpener Opener;   // opens the result; the desktop's when empty
};

inline constexpr const char* kNoAttachmentsMessage =
    "Non sono presenti allegati nei soggetti e nelle check-list. Impossibile stampare.";
inline constexpr const char* kPdfGenerationError = "Errore nella generazione del file PDF";
inline constexpr const char* kNothingProducedMessage =
    "Non è stato possibile produrre alcun file PDF del fascicolo degli allegati.";
inline constexpr const char* kSkippedAttachmentsMessage =
    "I seguenti allegati non sono leggibili (danneggiati o protetti) e non sono stati inseriti nel fascicolo:";

// A chapter's paragraph: its id ("A.1") and the prefix of its files
// (TIPO + ID in 5 digits, "$SOG$00012").
struct AttachmentsParagraph {
  QString Id;
  QString FilePrefix;
};
struct AttachmentsChapter {
  QString Letter;
  QString Title;     // "A. SOGGETTI"
  QString Contents;  // "A.1 - ..." lines joined by CR LF
  std::vector<AttachmentsParagraph> Paragraphs;
};

// The rows of the working folder's ALLEGATI in primary order. Engine errors
// reach the caller.
std::vector<AllegatoRow> ReadAllegatiRows(const std::string& Folder, corvane::TCorvaneSession& Session);

// The chapters of Rows (consecutive rows of one CAPITOLO).
std::vector<AttachmentsChapter> AttachmentsChapters(const std::vector<AllegatoRow>& Rows);

struct AttachmentsDossierResult {
  QString Output;        // the merged file, empty when none was written
  QStringList Skipped;   // names of the attachments left out
};

// Runs the dossier. MakeFrontispiece writes the frontispiece PDF to the
// path it gets (TempPath + "/FSPZTEMP.PDF") and answers whether it did; when
// it fails the error kPdfGenerationError is shown and nothing is written.
// No rows: kNoAttachmentsMessage. Unreadable or encrypted attachments are
// skipped and named in one information message at the end; when no file at
// all could be produced, kNothingProducedMessage. The result replaces an
// older one of the same day and is opened; TempPath keeps none of the run's
// files.
AttachmentsDossierResult PrintAttachmentsDossier(IAppServices& Services, const std::vector<AllegatoRow>& Rows,
                                                 const QString& WorkingFolder, const QString& TempPath,
                                                 const std::function<bool(const QString&)>& MakeFrontispiece,
                                                 const AttachmentsDossierOptions& Options);

// The print form's check boxes: "Stampa identificativo allegati su ogni
// pagina" is enabled exactly while "Stampa identificativo allegati" is
// ticked, and clearing the first clears it.
struct AttachmentStampChecks {
  bool Stamp = true;
  bool EveryPage = false;
  bool EveryPageEnabled = true;
  void SetStamp(bool Value) {
    Stamp = Value;
    EveryPageEnabled = Value;
    if (!Value) EveryPage = false;
  }
};

}  // namespace arv
