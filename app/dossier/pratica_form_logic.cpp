/*
 * Runs the life of a dossier window from creation to teardown, reaching the screen through
 * IPraticaView and the frame through FrameWindowEvents. The constructor makes the data sources
 * that InizializzaDocumento later relies on; FormClose decides whether the window may go, and
 * FormDestroy or Discard takes it down once. The document's lPraticaModificata flag links these
 * steps: it decides whether the user is asked and whether a save counts as done.
 */
#include "app/dossier/pratica_form_logic.h"

#include <QCoreApplication>
#include <set>

#include "app/dossier/pratica_form_layout.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "app/store/tray_helper_request.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// The component names of the windows alive in the process.
std::set<QString>& NamesInUse() {
  static std::set<QString> names;
  return names;
}

// The first window is PraticaForm, the next PraticaForm_2, then PraticaForm_3. The lowest free
// name is taken, so a closed window's name is used again.
QString ClaimComponentName() {
  QString name = QString::fromLatin1(kPraticaFormName);
  for (int n = 2; NamesInUse().count(name) != 0; ++n) name = QString::fromLatin1(kPraticaFormName) + u'_' + QString::number(n);
  NamesInUse().insert(name);
  return name;
}

}  // namespace

PraticaFormLogic::PraticaFormLogic(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events,
                                   IPraticaView& View, IPraticaWindow& Display, IDossierWindow& Self)
    : context_(Context),
      services_(Services),
      events_(Events),
      view_(View),
      self_(Self),
      document_(Display),
      componentName_(ClaimComponentName()) {
  for (const DataSourceSpec& spec : DataSourceSpecs()) {
    auto* source = new corvane::TDataSource(&document_.Components());
    source->SetName(spec.Name);
    source->SetDataSet(document_.*spec.Table);
    dataSources_.emplace_back(QString::fromLatin1(spec.Name), source);
  }
  // This source starts without a dataset; InizializzaDocumento attaches the context's table.
  auto* comuni = new corvane::TDataSource(&document_.Components());
  comuni->SetName(kDataSourceComuni);
  dataSources_.emplace_back(QString::fromLatin1(kDataSourceComuni), comuni);
  events_.WindowCreated(&self_);
}

PraticaFormLogic::~PraticaFormLogic() {
  // Repeats the detaching done in End, for a window destroyed without FormDestroy or Discard.
  for (const auto& entry : dataSources_) entry.second->SetDataSet(nullptr);
  NamesInUse().erase(componentName_);
}

corvane::TDataSource* PraticaFormLogic::DataSource(const QString& Name) const {
  for (const auto& [name, source] : dataSources_)
    if (name == Name) return source;
  return nullptr;
}

void PraticaFormLogic::FormCreate() {
  view_.SetRestoredBounds(QRect(10, 10, 620, 380));
  view_.ApplySkin();
}

void PraticaFormLogic::FormShow() {
  view_.ShowFirstPages();
  document_.FormShow();
}

void PraticaFormLogic::InizializzaDocumento(const QString& Caption) {
  DataSource(QString::fromLatin1(kDataSourceComuni))->SetDataSet(context_.CorvaneTableCOMUNIFORLOOKUP);
  document_.InizializzaDocumento(context_, self_.Object(), componentName_, Caption);
  // The first totals leave DATI in edit: storing them is no change of the
  // user's, so that a dossier only opened closes without a question.
  const bool modified = document_.lPraticaModificata;
  PostIfEditing(document_.CorvaneTableDATI);
  document_.lPraticaModificata = modified;
}

bool PraticaFormLogic::TrayHelperCommand(int Code) {
  if (context_.TrayHelperRequests == nullptr) return false;
  return RequestFromTrayHelper(services_, *context_.TrayHelperRequests, Code, [this](const QString& Link) {
    // Pending edits are posted before the page changes, and the events are processed afterwards so
    // that the new page can appear before the request goes on.
    PostAllTables(document_.Components());
    LinkClick(Link);
    QCoreApplication::processEvents();
  });
}

void PraticaFormLogic::LinkClick(const QString& Link) {
  if (Navigate) {
    Navigate(Link);
    return;
  }
  // The converted link name is a temporary, but page points to a literal of the table and so
  // outlives it.
  if (const char* page = PageOfLink(Link.toLatin1().constData())) view_.ShowPage(QString::fromLatin1(page));
}

CloseAction PraticaFormLogic::FormClose() {
  try {
    // Posting comes before the flag is tested because it can itself mark the dossier as changed.
    // If it fails, the window stays open.
    PostAllTables(document_.Components());
  } catch (const std::exception& error) {
    events_.ReportError(error);
    return CloseAction::None;
  }
  if (!document_.lPraticaModificata) return CloseAction::Free;
  const ModalResult answer = AskYesNoCancel(services_, document_.SaveQuestion(), MsgDlgBtn::Yes);
  view_.Refresh();
  switch (answer) {
    case ModalResult::Yes:
      return SaveThroughFrame(false) ? CloseAction::Free : CloseAction::None;
    case ModalResult::No:
      // Cleared so that FormDestroy does not ask the same question again.
      document_.lPraticaModificata = false;
      return CloseAction::Free;
    default:
      return CloseAction::None;
  }
}

bool PraticaFormLogic::SaveThroughFrame(bool SaveAs) {
  try {
    if (SaveAs)
      events_.SaveWindowAs(&self_);
    else
      events_.SaveWindow(&self_);
  } catch (const std::exception& error) {
    // Set again in case the save cleared the flag before it failed.
    document_.lPraticaModificata = true;
    events_.ReportError(error);
    return false;
  }
  // A save that left files out (or a cancelled Save as) keeps the flag.
  if (!context_.cFilesInUso.isEmpty()) document_.lPraticaModificata = true;
  // The flag is the outcome: still set means that not everything was saved.
  return !document_.lPraticaModificata;
}

void PraticaFormLogic::FormDestroy() {
  if (destroyed_) return;
  bool keepFolder = false;
  if (document_.lPraticaModificata && AskOkCancel(services_, document_.SaveQuestion(), MsgDlgBtn::Cancel)) {
    view_.Refresh();
    const bool saveAs = document_.cNomeFilePraticaKQ.contains(QLatin1String("Nuovo documento"));
    // A save that did not succeed keeps the working folder, so the changes are not deleted with
    // it.
    keepFolder = !SaveThroughFrame(saveAs);
  }
  End(keepFolder);
  if (keepFolder) ShowError(services_, QString::fromUtf8(kFolderKept) + document_.cArchivioPath);
}

void PraticaFormLogic::Discard() {
  if (!destroyed_) End(false);
}

// The destroyed_ mark comes first, so a second FormDestroy or Discard does nothing. The sources
// let go of their tables before the document is torn down, and the frame is told last.
void PraticaFormLogic::End(bool KeepFolder) {
  destroyed_ = true;
  for (const auto& entry : dataSources_) entry.second->SetDataSet(nullptr);
  context_.WindowList()->RemoveWindow(self_.Object());
  document_.FormDestroy(context_.TempPath, KeepFolder);
  events_.WindowDestroyed(&self_);
}

}  // namespace arv
