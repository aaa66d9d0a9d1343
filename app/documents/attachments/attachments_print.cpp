/*
 * Feeds the dossier from a print form: the rows come from the session of the form's document, the
 * options from its settings row, and the frontispiece from a callback that the dossier runs once
 * it knows there are rows.
 */
#include "app/documents/attachments/attachments_print.h"

#include <QFile>

#include "app/documents/print/print_form_logic.h"
#include "app/documents/print/report_routines.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

AttachmentsDossierOptions AttachmentsOptionsOf(PrintFormLogic& Form) {
  corvane::TCorvaneTable& options = Form.CorvaneTableGESTIONESTAMPE();
  AttachmentsDossierOptions o;
  // Without a settings row the struct's defaults stand and no field is read.
  if (!Form.RowFound()) return o;
  o.FontName = QString::fromStdString(options.FieldByName("FONTNAME")->AsString());
  o.Stamp.Stamp = options.FieldByName("STAMPAIDALLEGATO")->AsBoolean();
  // A stored every-page flag counts only together with the stamp flag, the rule
  // AttachmentStampChecks keeps on screen.
  o.Stamp.EveryPage = o.Stamp.Stamp && options.FieldByName("STAMPAIDALLEGATOEVERYPAGE")->AsBoolean();
  return o;
}

AttachmentsDossierResult PrintAttachmentsDossier(PrintFormLogic& Form, const ShellOpener& Opener) {
  PraticaDocument& window = Form.fPraticaForm;
  const std::vector<AllegatoRow> rows =
      ReadAllegatiRows(window.cArchivioPath.toStdString(), *window.CorvaneSessionPRATICA);
  AttachmentsDossierOptions options = AttachmentsOptionsOf(Form);
  options.Opener = Opener;
  const auto frontispiece = [&Form](const QString& Path) {
    // A std::runtime_error becomes a plain failure, which the dossier reports; other exceptions
    // pass through.
    try {
      Form.InsertFrontispiece(false, false);
    } catch (const std::runtime_error&) {
      return false;
    }
    if (Form.WriteToc1Pdf(Path)) return true;
    QFile::remove(Path);
    return false;
  };
  AttachmentsDossierResult result = PrintAttachmentsDossier(Form.Services(), rows, window.cArchivioPath,
                                                            Form.TempPath(), frontispiece, options);
  // Assigned even when empty, so the path of an earlier run does not linger.
  Form.cPathFileOutput = result.Output;
  return result;
}

void RegisterAttachmentsDossier() {
  RegisterReportRoutine(9, [](PrintFormLogic& Form, const ReportArgs&) {
    IAppServices& services = Form.Services();
    PrintAttachmentsDossier(Form, [&services](const QString& File) {
      return services.OpenFile(File) ? kShellOpenSucceeded : kShellNoAssociation;
    });
  });
}

}  // namespace arv
