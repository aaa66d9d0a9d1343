/*
 * Runs dossier windows without a screen by handing their lifecycle to DossierWindowCore and
 * recording the outcome in flags. A closed or discarded window stays in the factory's list, so its
 * flags remain readable until Clear or the factory's destructor frees it.
 */
#include "app/shell/headless_dossier_window.h"

#include "app/shell/main_frame_logic.h"

namespace arv {

// core_ receives *this during construction; it is declared last, so the other members already
// exist.
HeadlessDossierWindow::HeadlessDossierWindow(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events,
                                             IPraticaWindow& Display)
    : display_(Display), core_(Context, Services, Events, Display, *this) {}

// This also runs after RequestClose or Discard, so Destroy has to accept repeated calls.
HeadlessDossierWindow::~HeadlessDossierWindow() { core_.Destroy(); }

bool HeadlessDossierWindow::RequestClose() {
  if (!core_.MayClose()) return false;
  core_.Destroy();
  Closed = true;
  return true;
}

void HeadlessDossierWindow::Discard() {
  core_.Destroy();
  Discarded = true;
}

HeadlessWindowFactory::HeadlessWindowFactory(AppContext& Context, IAppServices& Services, IMainFrameView& View,
                                             std::function<std::unique_ptr<IPraticaWindow>()> NewDisplay)
    : context_(Context), services_(Services), view_(View), newDisplay_(std::move(NewDisplay)) {}

HeadlessWindowFactory::~HeadlessWindowFactory() { Clear(); }

IDossierWindow* HeadlessWindowFactory::CreateDossierWindow() {
  Entry entry;
  // The display comes first because the window keeps a reference to it. Both live on the heap, so
  // their addresses hold when windows_ grows.
  entry.display = newDisplay_ ? newDisplay_() : std::make_unique<NullPraticaWindow>();
  entry.window = std::make_unique<HeadlessDossierWindow>(context_, services_, *Events, *entry.display);
  windows_.push_back(std::move(entry));
  view_.ActivateWindow(windows_.back().window.get());
  return windows_.back().window.get();
}

void HeadlessWindowFactory::Clear() {
  // Windows first, then what they display through.
  for (Entry& entry : windows_) entry.window.reset();
  windows_.clear();
  view_.ActivateWindow(nullptr);
}

}  // namespace arv
