// HeadlessDossierWindow: a dossier window without widgets, over
// DossierWindowCore: the real document and table lifecycle, the close
// question, and a record of what the frame asked of it (enabled state, NCD
// files, closed or discarded). It displays through the IPraticaWindow it is
// given (NullPraticaWindow: nowhere). HeadlessWindowFactory makes them for
// a MainFrameLogic and makes each new one the active window of its view.
// Used where the frame's logic runs without a screen: tests and benchmarks.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "app/shell/dossier_window_core.h"
#include "app/store/null_pratica_window.h"

namespace arv {

class HeadlessDossierWindow : public IDossierWindow {
 public:
  // REQUIRES: every argument outlives the window.
  HeadlessDossierWindow(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events,
                        IPraticaWindow& Display);
  ~HeadlessDossierWindow() override;

  QObject* Object() override { return &identity_; }
  PraticaDocument& Document() override { return core_.Document(); }
  QString Caption() const override { return caption_; }
  void SetCaption(const QString& Value) override { caption_ = Value; }
  void InizializzaDocumento() override { core_.InizializzaDocumento(caption_); }
  void ApriTutto() override { core_.ApriTutto(); }
  void ChiudiTutto() override { core_.ChiudiTutto(); }
  void CaricaDatiFromNCD(const QString& FileName) override { NcdFiles << FileName; }
  void SetEnabled(bool Value) override { Enabled = Value; }
  // The close question; when the window may close, it ends (Closed).
  bool RequestClose() override;
  void Discard() override;
  IPraticaWindow* Pratica() override { return &display_; }
  QString ActivePageName() const override { return ActivePage; }

  QStringList NcdFiles;
  QString ActivePage = QStringLiteral("cxTabSheetDATI");
  bool Enabled = true, Closed = false, Discarded = false;

 private:
  QObject identity_;
  QString caption_;
  IPraticaWindow& display_;
  DossierWindowCore core_;
};

class IMainFrameView;

class HeadlessWindowFactory : public IDossierWindowFactory {
 public:
  // Each window displays through the IPraticaWindow that NewDisplay makes
  // (default: a NullPraticaWindow). REQUIRES: the arguments outlive the
  // factory; Events is set before the first window.
  HeadlessWindowFactory(AppContext& Context, IAppServices& Services, IMainFrameView& View,
                        std::function<std::unique_ptr<IPraticaWindow>()> NewDisplay = {});
  ~HeadlessWindowFactory() override;
  IDossierWindow* CreateDossierWindow() override;
  HeadlessDossierWindow& Window(size_t Index) { return *windows_.at(Index).window; }
  size_t Count() const { return windows_.size(); }
  // Frees every window (each tells the frame it is gone).
  void Clear();

  FrameWindowEvents* Events = nullptr;

 private:
  struct Entry {
    std::unique_ptr<IPraticaWindow> display;
    std::unique_ptr<HeadlessDossierWindow> window;
  };
  AppContext& context_;
  IAppServices& services_;
  IMainFrameView& view_;
  std::function<std::unique_ptr<IPraticaWindow>()> newDisplay_;
  std::vector<Entry> windows_;
};

}  // namespace arv
