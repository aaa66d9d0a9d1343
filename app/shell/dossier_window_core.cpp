/*
 * Carries a dossier window from its announcement to its end: the constructor reports it,
 * InizializzaDocumento opens the document, MayClose asks, and Destroy takes everything down.
 */
#include "app/shell/dossier_window_core.h"

namespace arv {

namespace {

// The counter never goes back, so a closed window's name is not reused.
int NextWindowNumber() {
  static int number = 0;
  return ++number;
}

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
  document_.InizializzaDocumento(context_, self_.Object(), componentName_, Caption);
}

void DossierWindowCore::ApriTutto() { document_.ApriTutto(); }

void DossierWindowCore::ChiudiTutto() { document_.ChiudiTutto(); }

bool DossierWindowCore::MayClose() {
  try {
    // Saving runs as a callback inside CloseQuery, so an exception from it lands in the catch
    // below and keeps the window open.
    return document_.CloseQuery(services_, [this] { events_.SaveWindow(&self_); });
  } catch (const std::exception& error) {
    events_.ReportError(error);
    return false;
  }
}

void DossierWindowCore::Destroy() {
  if (destroyed_) return;
  // Set before the teardown, so a nested or repeated call returns at once.
  destroyed_ = true;
  context_.WindowList()->RemoveWindow(self_.Object());
  document_.FormDestroy(context_.TempPath);
  events_.WindowDestroyed(&self_);
}

}  // namespace arv
