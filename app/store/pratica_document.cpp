/*
 * Keeps the working state of a dossier window: it follows unsaved changes, shows the progress of a
 * work stage and decides which stages an amount change recomputes. The constructor creates the
 * session and its tables without opening them; OpenSession opens the session, and FormDestroy
 * closes the tables, then the session, and may delete the working folder last. Posts and deletes
 * arrive in SetDossierModified, whose flag CloseQuery reads. An edited amount arrives in
 * FieldIMPORTIChange, which turns the field's name into a list of stages and hands them in turn to
 * ImportiChangeRunner.
 */
#include "app/store/pratica_document.h"

#include <QFileInfo>
#include <QTimer>
#include <algorithm>

#include "app/store/app_context.h"
#include "app/store/file_utils.h"
#include "app/store/italian_format.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_lifecycle.h"
#include "app/store/record_helpers.h"
#include "app/store/stage_totals.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// The S.A.L. stage word of a navigation item; empty for other items.
QString StageWord(SalNavItem Item) {
  // UpdateSalProgress joins this word into column names, in front for the stage's own amounts and
  // at the end for one column of the estimate, so the spelling must match the columns of DATI.
  switch (Item) {
    case SalNavItem::dxNavBar1ItemSAL1: return QStringLiteral("SAL1");
    case SalNavItem::dxNavBar1ItemSAL2: return QStringLiteral("SAL2");
    case SalNavItem::dxNavBar1ItemSALF: return QStringLiteral("SALFINALE");
    case SalNavItem::Other: break;
  }
  return {};
}

// A null amount counts as 0, so an unfilled column does not disturb the sums.
double FloatOf(corvane::TDataSet& Table, const QString& FieldName) {
  const corvane::TField* field = Table.FieldByName(FieldName.toStdString());
  return field->IsNull() ? 0.0 : field->AsFloat();
}

QString TwoDecimals(double Value) { return ItalianFormat::FormatFloat(Value, FloatFormat::Fixed, 18, 2); }

}  // namespace

PraticaDocument::PraticaDocument(IPraticaWindow& Window)
    : window_(Window),
      components_(std::make_unique<corvane::TComponent>(nullptr)),
      lifecycle_(std::make_unique<PraticaLifecycle>(*this)) {
  // The session first: the owner frees the tables (created later) before it.
  CorvaneSessionPRATICA = new corvane::TCorvaneSession(components_.get());
  // Holds the addresses of the member pointers, so that the loop can store each new table in its
  // member. A member left out here would stay null, and ApriTutto and ChiudiTutto dereference
  // them.
  corvane::TCorvaneTable** tables[] = {
      &CorvaneTableDATI,         &CorvaneTableUNITA,           &CorvaneTableSOGGETTI,
      &CorvaneTablePROFESSIONISTA, &CorvaneTableORGANIGRAMMA,  &CorvaneTableINTERVENTI,
      &CorvaneTableINTERVENTIUNITA, &CorvaneTableDETTAGLIOUNITA, &CorvaneTableDOCCONTABILE,
      &CorvaneTableCHECKLIST,    &CorvaneTableCILAS,           &CorvaneTableUNITAFORLOOKUP,
      &CorvaneTableSOGGETTIFORLOOKUP};
  for (corvane::TCorvaneTable** table : tables) *table = new corvane::TCorvaneTable(components_.get());
  DataSourceDATI = new corvane::TDataSource(components_.get());
  DataSourceDATI->SetDataSet(CorvaneTableDATI);
  ImportiChangeRunner = [this](int nTipo) { CalcolaTotaliInterventi(nTipo, false, false); };
}

// Defined here because the header only forward-declares PraticaLifecycle, and the unique_ptr needs
// the complete type to delete it.
PraticaDocument::~PraticaDocument() = default;

void PraticaDocument::FormShow() {
  // Entry k belongs to slot k, so eight entries cover slots 1 to 7 and entry 0 stays unused.
  aTbPos.assign(kSavedPositionSlots, corvane::TBookmark());
  TimerNASCONDI().start();
}

void PraticaDocument::OpenSession(const QString& ComponentName, const QString& TempPath) {
  CorvaneSessionPRATICA->SetSessionName("Session_" + ComponentName.toStdString());
  CorvaneSessionPRATICA->SetPrivateDir(TempPath.toStdString());
  CorvaneSessionPRATICA->Open();
}

QString PraticaDocument::SaveQuestion() const {
  // completeBaseName drops just the last suffix: "casa.2.dat" is asked about as "casa.2".
  return QStringLiteral("Salvare le modifiche a ") + QFileInfo(cNomeFilePraticaKQ).completeBaseName() + u'?';
}

bool PraticaDocument::CloseQuery(IAppServices& Services, const std::function<void()>& Save) {
  if (!lPraticaModificata) return true;
  switch (AskYesNoCancel(Services, SaveQuestion(), MsgDlgBtn::Yes)) {
    // An exception from Save leaves before the return, so a failed save does not let the window
    // close.
    case ModalResult::Yes: Save(); return true;
    case ModalResult::No: return true;
    default: return false;
  }
}

void PraticaDocument::FormDestroy(const QString& TempPath, bool KeepFolder) {
  // The tables close before the session they work in, and the folder goes last because open tables
  // hold files in it.
  for (int i = components_->ComponentCount() - 1; i >= 0; --i)
    if (auto* table = dynamic_cast<corvane::TCorvaneTable*>(components_->Components(i))) table->Close();
  CorvaneSessionPRATICA->Close();
  // Null when the window was not listed, or when InizializzaDocumento already took the entry back
  // after an error. When it is set, Context is set too, because InizializzaDocumento assigns
  // Context first.
  if (lifecycle_->WindowObject != nullptr) {
    lifecycle_->Context->WindowList()->RemoveWindow(lifecycle_->WindowObject);
    lifecycle_->WindowObject = nullptr;
  }
  if (!cArchivioPath.isEmpty() && !KeepFolder) DeleteFolderTree(TempPath, cArchivioPath);
}

void PraticaDocument::SetDossierModified(corvane::TDataSet* DataSet) {
  lPraticaModificata = true;
  const char* group = nullptr;
  if (DataSet == CorvaneTableSOGGETTI) group = kGroupDettaglioSoggetti;
  if (DataSet == CorvaneTableUNITA) group = kGroupDettaglioUnita;
  if (DataSet == CorvaneTableDOCCONTABILE) group = kGroupDettaglioDocContabile;
  // Active is tested first, so IsEmpty is asked only of an open table. Deleting the last unit
  // hides its group and posting the first one shows it.
  if (group != nullptr && DataSet != nullptr)
    window_.SetDetailGroupVisible(QString::fromLatin1(group), DataSet->Active() && !DataSet->IsEmpty());
}

double PraticaDocument::UpdateSalProgress(SalNavItem Item, bool KeepCaption) {
  if (!CorvaneTableDATI->Active()) return 0;
  corvane::TCorvaneTable& dati = *CorvaneTableDATI;
  double base = 0, done = 0;
  const QString stage = StageWord(Item);
  if (!stage.isEmpty()) {
    // The third part of the estimate has a column per stage, so the base can differ between stages
    // although the first two parts are shared.
    base = FloatOf(dati, QStringLiteral("PREVENTIVOIMPONIBILELAVORITRAINANTI")) +
           FloatOf(dati, QStringLiteral("PREVENTIVOIMPONIBILELAVORITRAINATIPC")) +
           FloatOf(dati, QStringLiteral("PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_") + stage);
    done = FloatOf(dati, stage + QStringLiteral("IMPONIBILELAVORITRAINANTI")) +
           FloatOf(dati, stage + QStringLiteral("IMPONIBILELAVORITRAINATIPC")) +
           FloatOf(dati, stage + QStringLiteral("IMPONIBILELAVORITRAINATIPP_DONE"));
  }
  const QString caption = QString::fromUtf8(kQuadroEconomico);
  // Also taken for an item without a stage, whose sums stay 0; it keeps a zero base out of the
  // division below.
  if (base <= 0 || done <= 0) {
    window_.SetSalProgress(0, TwoDecimals(0) + u'%');
    if (!KeepCaption) window_.SetNavItemCaption(Item, caption);
    return 0;
  }
  // With 50000 estimated and 12500 done this gives 25, shown as "25,00%".
  const double position = done / base * 100;
  // With thousands separators: works beyond the estimate read "1.250,00%".
  const QString text = ItalianFormat::FormatFloat(position, FloatFormat::Number, 18, 2);
  window_.SetSalProgress(position, text + u'%');
  if (!KeepCaption) window_.SetNavItemCaption(Item, caption + QStringLiteral(" (") + text + QStringLiteral("%)"));
  return position;
}

int PraticaDocument::ImportiChangeStage() const {
  if (QesalImponibileFieldName.startsWith(QLatin1String("PREVENTIVO"))) return 1;
  if (QesalImponibileFieldName.startsWith(QLatin1String("SAL1"))) return 2;
  if (QesalImponibileFieldName.startsWith(QLatin1String("SAL2"))) return 3;
  return 4;
}

std::vector<int> PraticaDocument::ImportiChangeStages() const { return ImportiChangeStages(std::string()); }

std::vector<int> PraticaDocument::ImportiChangeStages(const std::string& ChangedField) const {
  const int shown = ImportiChangeStage();
  const int own = StageOfFieldName(ChangedField);
  // With stage 3 shown, a field of stage 2 gives {2, 3}, and a field of stage 3 or of no stage
  // gives {3}. A field of stage 1 gives all four, as does any field while stage 1 is shown.
  if (shown == 1 || own == 1) return {1, 2, 3, 4};
  if (own == 0 || own == shown) return {shown};
  return {std::min(shown, own), std::max(shown, own)};
}

void PraticaDocument::FieldIMPORTIChange(corvane::TField* Sender) {
  if (!ImportiChangeRunner) return;
  // The list is built once, before the first run. An exception from one stage keeps the later ones
  // from running.
  for (int stage : ImportiChangeStages(Sender != nullptr ? Sender->FieldName() : std::string())) ImportiChangeRunner(stage);
}

void EnsureSalUnitRecord(corvane::TCorvaneDataSet& Table, int IdSal, int IdUnita) {
  // Stores a pending row before Locate moves the cursor away from it.
  PostIfEditing(&Table);
  // The values must stand in the same order as the column names given to Locate.
  const corvane::TVariant key(std::vector<corvane::TVariant>{corvane::TVariant(int32_t(IdSal)), corvane::TVariant(int32_t(IdUnita))});
  if (Table.Locate("IDSAL;IDUNITA", key, corvane::TLocateOptions())) {
    Table.Edit();
    return;
  }
  Table.Append();
  Table.FieldByName("IDSAL")->SetAsInteger(IdSal);
  Table.FieldByName("IDUNITA")->SetAsInteger(IdUnita);
}

void CorvaneTableSOGGETTITIPODOCCFGetText(corvane::TField* Sender, std::string& Text, bool) {
  Text.clear();
  corvane::TDataSet* table = Sender->DataSet();
  if (table == nullptr) return;
  // The same handler serves both fields: for TIPODOCCCF the suffix turns NUMDOC into NUMDOCCCF,
  // and likewise the other names, so the sentence is built from the card's own columns.
  const bool card = Sender->FieldName() == "TIPODOCCCF";
  const std::string suffix = card ? "CCF" : "";
  const auto text = [&](const char* Name) {
    const corvane::TField* field = table->FieldByName(Name + suffix);
    return field->IsNull() ? std::string() : field->AsString();
  };
  const std::string kind = text("TIPODOC"), number = text("NUMDOC");
  if (kind.empty() || number.empty()) return;
  Text = kind + " n. " + number;
  const std::string issuer = text("AUTDOC"), date = text("DATADOC");
  if (!issuer.empty() && !date.empty()) {
    // Italian agreement: "passaporto" is masculine, and every other kind gets the feminine form.
    // The lower-casing lets "Passaporto" match as well.
    const bool passport = QString::fromStdString(kind).toLower() == QStringLiteral("passaporto");
    Text += (passport ? " rilasciato da " : " rilasciata da ") + issuer + " in data " + date;
  }
  if (card) {
    const corvane::TField* expiry = table->FieldByName("DATASCADENZACCF");
    if (!expiry->IsNull() && !expiry->AsString().empty()) Text += " con scadenza il " + expiry->AsString();
  }
}

}  // namespace arv
