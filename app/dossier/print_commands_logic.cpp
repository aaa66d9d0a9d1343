/*
 * Runs the print commands and keeps the state of the S.A.L. page. A print action may ask for
 * confirmation, then posts the tables, prepares the figures or lists its row calls for, and opens
 * the form or text. The S.A.L. commands share one tag, from 1 to 3 once a stage is chosen and 0
 * before. Whether a stage counts as issued is read from its PDF in the archive folder, and changes
 * are announced through Notify after the buttons are set.
 */
#include "app/dossier/print_commands_logic.h"

#include <QDir>
#include <QFile>

#include "app/store/attachments_table.h"
#include "app/store/document_services.h"
#include "app/store/dossier_services.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/store/record_helpers.h"
#include "app/ui/shell_open.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// The stages of the S.A.L. page by tag - 1.
struct SalStage {
  const char* Link;
  const char* File;
  const char* ProgressField;
  const char* Minimum;
  // The number the calculations use, one above the tag: tags 1, 2 and 3 are stages 2, 3 and 4.
  int Stage;
  SalNavItem Item;
};

constexpr SalStage kSalStages[] = {
    {"dxNavBar1ItemSALSB1", "_SAL1.PDF", "SAL1PERCLAVORI", " (minimo 30%)", 2, SalNavItem::dxNavBar1ItemSAL1},
    {"dxNavBar1ItemSALSB2", "_SAL2.PDF", "SAL2PERCLAVORI", " (minimo 60%)", 3, SalNavItem::dxNavBar1ItemSAL2},
    {"dxNavBar1ItemSALSBFINALE", "_SALFINALE.PDF", "SALFINALEPERCLAVORI", "", 4, SalNavItem::dxNavBar1ItemSALF},
};

// The tag is not checked: callers must pass 1 to 3, as 0 would read before the table.
const SalStage& StageOfTag(int Tag) { return kSalStages[Tag - 1]; }

// Any name other than the first two links, even an unknown one, means the final stage.
int TagOfSender(const QString& Sender) {
  if (Sender == QLatin1String(kSalStages[0].Link)) return 1;
  if (Sender == QLatin1String(kSalStages[1].Link)) return 2;
  return 3;
}

constexpr const char* kRulesClause = "secondo le \"regole Superbonus\" ";
constexpr const char* kDeleteSalQuestion =
    "Eliminare lo stato di avanzamento lavori? Attenzione! Una successiva riemissione del S.A.L. comporterà il "
    "ricalcolo di tutti i valori.";

}  // namespace

const PrintActionSpec* PrintActionOf(int Code) {
  for (const PrintActionSpec& spec : kPrintActionSpecs)
    if (spec.Code == Code) return &spec;
  return nullptr;
}

const PrintActionSpec* PrintActionNamed(std::string_view Name) {
  for (const PrintActionSpec& spec : kPrintActionSpecs)
    if (Name == spec.Action) return &spec;
  return nullptr;
}

QString EmissionCheckQuestion(const char* EmissionName) {
  return QStringLiteral("Attenzione non è stato ancora emesso il \"") + QString::fromUtf8(EmissionName) +
         QStringLiteral("\". Gli importi potrebbero non corrispondere a quanto contabilizzato. Proseguire ugualmente?");
}

// The closures keep a pointer to the document, which must outlive the engine and every copy of it.
PrintEngine PrintEngine::Of(PraticaDocument& Document) {
  PraticaDocument* doc = &Document;
  PrintEngine engine;
  engine.PostAllTables = [doc] { arv::PostAllTables(doc->Components()); };
  engine.CalcolaTotaliInterventi = [doc](int nTipo, bool lRegoleENEA, bool lSalva) {
    doc->CalcolaTotaliInterventi(nTipo, lRegoleENEA, lSalva);
  };
  engine.CalcolaRipartizioneSpese = [doc](int nTipo, bool lRegoleENEA) { doc->CalcolaRipartizioneSpese(nTipo, lRegoleENEA); };
  engine.CalcolaRipartizioneSoggetti = [doc](int nTipo) { doc->CalcolaRipartizioneSoggetti(nTipo); };
  engine.BuildAttachmentsTable = [doc] { arv::BuildAttachmentsTable(*doc); };
  engine.SalvaCheckList = [doc] { doc->DossierServices().SalvaCheckList(*doc); };
  return engine;
}

PrintCommandsLogic::PrintCommandsLogic(PraticaDocument& Document, IAppServices& Services, IDocumentServices& Documents)
    : Engine(PrintEngine::Of(Document)), document_(Document), services_(Services), documents_(Documents) {
  // The closure holds this object's address, so the logic must stay where it was built.
  OpenFile = [this](const QString& Path) { ShellOpenFile(services_, Path); };
}

// Confirmation comes first, so a refusal leaves tables and page untouched. Posting comes before
// the preparation, so that the calculations and lists work on what the user has just typed.
void PrintCommandsLogic::RunPrintAction(const PrintActionSpec& Spec, const QString& Hint) {
  // Asks only when the row names a file that is not in the archive folder; a row without one goes
  // straight on. The default answer is No.
  if (Spec.EmissionFile != nullptr &&
      !QFile::exists(QDir(document_.cArchivioPath).filePath(QString::fromLatin1(Spec.EmissionFile))) &&
      !AskYesNo(services_, EmissionCheckQuestion(Spec.EmissionName), MsgDlgBtn::No))
    return;
  if (Spec.ShowDati && ShowPage) ShowPage(QStringLiteral("cxTabSheetDATI"));
  Engine.PostAllTables();
  switch (Spec.Prepare) {
    case PrintPrepare::None:
      break;
    case PrintPrepare::CheckList:
      Engine.SalvaCheckList();
      // With the check-list page on show the holder is left as it is; on another page, or when the
      // page cannot be asked for, it is filled with the list of this row.
      if (FillChecklistHolder && !(CurrentPage && CurrentPage() == QLatin1String(kCheckListPage)))
        FillChecklistHolder(QString::fromLatin1(Spec.CheckList));
      break;
    case PrintPrepare::Stage:
      // Totals first, then the split of expenses, then the split by subject, the same order as in
      // ComputeAndOffer. The last step runs only for rows that print by subject.
      Engine.CalcolaTotaliInterventi(Spec.Stage, false, false);
      Engine.CalcolaRipartizioneSpese(Spec.Stage, false);
      if (Spec.PerSubject) Engine.CalcolaRipartizioneSoggetti(Spec.Stage);
      break;
    case PrintPrepare::Attachments:
      Engine.BuildAttachmentsTable();
      break;
  }
  switch (Spec.Target) {
    case PrintTarget::PrintForm:
      documents_.ShowPrintForm(document_, Spec.nIDStampa);
      break;
    case PrintTarget::SismabonusForm:
      documents_.PrintSismabonusForm(document_, Spec.nIDStampa);
      break;
    case PrintTarget::BaseText:
      documents_.ComposeBaseText(document_, Hint);
      break;
  }
  if (Spec.RefreshRegister && LoadDocumentRegister) LoadDocumentRegister();
}

// For tag 2 this is "_SAL2.PDF" in the archive folder. An empty result stands for no stage.
QString PrintCommandsLogic::SalFilePath(int Tag) const {
  if (Tag < 1 || Tag > 3) return {};
  return QDir(document_.cArchivioPath).filePath(QString::fromLatin1(StageOfTag(Tag).File));
}

// Once a stage is chosen, either open and delete are enabled or emit is, never both; with tag 0
// all three are off. The file on disk decides, not sal_.File, so this must run again after the
// file is written or removed.
void PrintCommandsLogic::SetButtons() {
  const bool emitted = sal_.Tag != 0 && QFile::exists(SalFilePath(sal_.Tag));
  sal_.OpenEnabled = sal_.DeleteEnabled = emitted;
  sal_.EmitEnabled = sal_.Tag != 0 && !emitted;
}

void PrintCommandsLogic::ShowSalPage(const QString& Sender) {
  const int tag = TagOfSender(Sender);
  // Done before posting, which can throw: the page must not go on showing the PDF of another stage
  // under the new tag.
  if (sal_.Tag != tag) sal_.File.clear();
  sal_.Tag = tag;
  Engine.PostAllTables();
  if (ShowPage) ShowPage(QString::fromLatin1(kSalPage));
  const QString file = SalFilePath(tag);
  try {
    if (QFile::exists(file))
      sal_.File = file;
    else {
      sal_.File.clear();
      ComputeAndOffer(tag);
    }
  } catch (...) {
    // The buttons and the viewer are brought up to date for the new stage before the error passes
    // on.
    SetButtons();
    Notify();
    throw;
  }
  SetButtons();
  Notify();
}

// Computes the stage, stores its percentage in DATI and offers to issue it. The percentage is
// posted before the question, so it stays even if the user declines.
void PrintCommandsLogic::ComputeAndOffer(int Tag) {
  const SalStage& stage = StageOfTag(Tag);
  corvane::TCorvaneTable& dati = *document_.CorvaneTableDATI;
  try {
    // The two flags are opposites: with the field false the totals run with (true, false), with it
    // true with (false, true). Both differ from the (false, false) that closes the method.
    const bool plain = dati.FieldByName("NONAPPLICAREREGOLESALSB")->AsBoolean();
    Engine.CalcolaTotaliInterventi(stage.Stage, !plain, plain);
    Engine.CalcolaRipartizioneSpese(stage.Stage, !plain);
    Engine.CalcolaRipartizioneSoggetti(stage.Stage);
    const double percent = document_.UpdateSalProgress(stage.Item, true);
    // Edit is called only from browse state; a table already being edited goes on with its current
    // edit.
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    dati.FieldByName(stage.ProgressField)->SetAsFloat(percent);
    dati.Post();
    const QString rules = plain ? QString() : QString::fromUtf8(kRulesClause);
    const QString computed = plain ? QString() : QStringLiteral("calcolata ") + rules;
    if (percent <= 0) {
      ShowInfo(services_, QStringLiteral("L'importo dei lavori contabilizzati ") + rules +
                              QStringLiteral("è pari a zero. Non è possibile emettere il S.A.L."));
    } else if (AskYesNo(services_,
                        QStringLiteral("La percentuale dei lavori ") + computed + QStringLiteral("è pari al ") +
                            ItalianFormat::FormatFloat(percent, FloatFormat::Number, 18, 2) + QStringLiteral(" %") +
                            QString::fromUtf8(stage.Minimum) + QStringLiteral(". Si desidera emettere il S.A.L.?"),
                        MsgDlgBtn::No)) {
      // The form number follows from the stage: 2, 3 and 4 give 25, 26 and 27. The path is kept
      // only if that file exists; otherwise the page has no file to show.
      const QString written = documents_.ShowPrintForm(document_, stage.Stage + 23);
      if (!written.isEmpty() && QFile::exists(written)) sal_.File = written;
    }
  } catch (...) {
    // The stage goes back to its plain totals before the error passes on,
    // so that DATI never keeps the totals of the Superbonus rules.
    try {
      // A second failure here is swallowed so that the caller receives the first error, the one
      // that explains what went wrong.
      Engine.CalcolaTotaliInterventi(stage.Stage, false, false);
    } catch (...) {
    }
    throw;
  }
  // Reached on every normal way out: zero percentage, refusal and issue alike.
  Engine.CalcolaTotaliInterventi(stage.Stage, false, false);
}

// Goes through ShowSalPage with the link of the current stage, so tag 2 comes back as 2. If the
// PDF exists by then, it is shown and nothing is computed.
void PrintCommandsLogic::EmitSal() {
  if (sal_.Tag == 0) return;
  ShowSalPage(QString::fromLatin1(StageOfTag(sal_.Tag).Link));
}

void PrintCommandsLogic::DeleteSal() {
  if (sal_.Tag == 0) return;
  if (!AskYesNo(services_, QString::fromUtf8(kDeleteSalQuestion), MsgDlgBtn::No)) return;
  sal_.File.clear();
  const QString file = SalFilePath(sal_.Tag);
  // A file already gone counts as deleted. If removal fails, the buttons follow the file still on
  // disk, so open and delete stay enabled, and the page is updated before the error box appears.
  if (QFile::exists(file) && !QFile::remove(file)) {
    SetButtons();
    Notify();
    ShowError(services_, QStringLiteral("Impossibile eliminare il file ") + file);
    return;
  }
  SetButtons();
  Notify();
}

// The path comes from the tag, not from sal_.File, so it is the archive copy of the stage that is
// opened.
void PrintCommandsLogic::OpenSal() {
  if (sal_.Tag == 0) return;
  if (OpenFile) OpenFile(SalFilePath(sal_.Tag));
}

}  // namespace arv
