#include "app/shell/dossier_window_core.h"

#include "app/store/dossier_tables.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

int NextWindowNumber() {
  static int number = 0;
  return ++number;
}

// Slot of UNITA's saved position.
constexpr int kUnitaSlot = 1;

}  // namespace

DossierWindowCore::DossierWindowCore(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events,
                                     IPraticaWindow& Window, IDossierWindow& Self)
    : context_(Context),
      services_(Services),
      events_(Events),
      self_(Self),
      document_(Window),
      componentName_(QStringLiteral("PraticaForm%1").arg(NextWindowNumber())) {
  events_.WindowCreated(&self_);
}

DossierWindowCore::~DossierWindowCore() = default;

void DossierWindowCore::InizializzaDocumento(const QString& Caption) {
  document_.FormShow();
  context_.WindowList()->AddWindow(Caption, self_.Object());
  document_.OpenSession(componentName_, context_.TempPath);
  document_.cCheckListTableName.clear();
  document_.cCILASTableName.clear();
  UpgradeDossierTables(document_.cArchivioPath.toStdString(), document_.CorvaneSessionPRATICA,
                       context_.SystemPath.toStdString());
  ApriTutto();
}

void DossierWindowCore::ApriTutto() {
  const std::string folder = document_.cArchivioPath.toStdString();
  const auto modified = [this](corvane::TDataSet* DataSet) { document_.SetDossierModified(DataSet); };
  corvane::TCorvaneTable& dati = *document_.CorvaneTableDATI;
  OpenDossierTable(dati, document_.CorvaneSessionPRATICA, folder, "DATI", "", false);
  dati.AfterPost = dati.AfterDelete = modified;
  dati.First();
  corvane::TCorvaneTable& unita = *document_.CorvaneTableUNITA;
  OpenDossierTable(unita, document_.CorvaneSessionPRATICA, folder, "UNITA", "", false);
  unita.AfterPost = unita.AfterDelete = modified;
  if (static_cast<int>(document_.aTbPos.size()) > kUnitaSlot && !unita.IsEmpty()) {
    corvane::TBookmark& saved = document_.aTbPos[kUnitaSlot];
    if (!saved.empty() && unita.BookmarkValid(saved))
      unita.GotoBookmark(saved);
    else
      unita.First();
    saved.clear();
  }
}

void DossierWindowCore::ChiudiTutto() {
  PostAllTables(document_.Components());
  corvane::TCorvaneTable& unita = *document_.CorvaneTableUNITA;
  if (static_cast<int>(document_.aTbPos.size()) > kUnitaSlot && unita.Active() && !unita.IsEmpty())
    document_.aTbPos[kUnitaSlot] = unita.Bookmark();
  for (int i = document_.Components().ComponentCount() - 1; i >= 0; --i)
    if (auto* table = dynamic_cast<corvane::TCorvaneTable*>(document_.Components().Components(i))) table->Close();
}

bool DossierWindowCore::MayClose() {
  try {
    return document_.CloseQuery(services_, [this] { events_.SaveWindow(&self_); });
  } catch (const std::exception& error) {
    events_.ReportError(error);
    return false;
  }
}

void DossierWindowCore::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  context_.WindowList()->RemoveWindow(self_.Object());
  document_.FormDestroy(context_.TempPath);
  events_.WindowDestroyed(&self_);
}

}  // namespace arv
