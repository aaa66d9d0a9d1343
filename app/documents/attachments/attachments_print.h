// The attachments dossier as the print form runs it for kind 9: "Stampa"
// reads the dossier's ALLEGATI, the options FONTNAME, STAMPAIDALLEGATO and
// STAMPAIDALLEGATOEVERYPAGE of the form's GESTIONESTAMPE row, composes the
// frontispiece (no section break, no picture) and converts it to PDF, and
// runs PrintAttachmentsDossier into the working folder.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include "app/documents/attachments/attachments_dossier.h"

namespace arv {

class PrintFormLogic;

// The options of the form's current GESTIONESTAMPE row.
AttachmentsDossierOptions AttachmentsOptionsOf(PrintFormLogic& Form);

// Runs the dossier for Form; the merged file is Form's cPathFileOutput
// (empty when none was written). A frontispiece that cannot be read or
// converted gives kPdfGenerationError and writes nothing. Engine errors of
// reading ALLEGATI pass on. REQUIRES: Form was shown for kind 9.
AttachmentsDossierResult PrintAttachmentsDossier(PrintFormLogic& Form, const ShellOpener& Opener = {});

// Registers the dossier for kind 9, opening the result with the services.
void RegisterAttachmentsDossier();

}  // namespace arv
