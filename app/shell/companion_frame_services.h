// CompanionFrameServices: the frame services with the companion's side
// built: detection finds the tray helper and sets the protocol flag, then
// starts the frame's message socket in TempPath. The helper's answers go to
// the frame's active dossier window: its tables SOGGETTI, PROFESSIONISTA
// and ORGANIGRAMMA, its subjects page and its after-scroll handler. With no
// dossier window active they go to the register of professionals' import
// when a register set one, else nowhere.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "app/shell/frame_services.h"
#include "app/shell/tray_messages.h"
#include "app/store/tray_helper_request.h"

namespace arv {

class CompanionFrameServices : public NoFrameServices, public ITrayHelperRequests, private ITrayAnswerTarget {
 public:
  explicit CompanionFrameServices(IAppServices& Services) : services_(Services) {}
  ~CompanionFrameServices() override;

  // Detects the helper, sets Context.TrayHelperUsesAppMessages, gives the
  // context these services as its TrayHelperRequests and listens in
  // Context.TempPath, else in the TempPath of the settings (no socket when
  // neither is set). REQUIRES: Context outlives the services.
  void DetectCompanion(AppContext& Context) override;

  // ---- ITrayHelperRequests
  const TrayHelperState& HelperState() const override { return state_; }
  void RedetectTrayHelper() override;
  // Application protocol: the helper's window found by its executable gets
  // the request number with the frame's socket. Registered protocol: when
  // no conflicting program runs, every helper socket in TempPath gets the
  // request's name.
  bool SendTrayRequest(TrayRequest What) override;
  void SetProfessionalsImport(std::function<void()> Import) override { professionalsImport_ = std::move(Import); }
  void SetActiveDossierWindow(std::function<IDossierWindow*()> Source) override { activeWindow_ = std::move(Source); }

  const TrayHelperState& State() const { return state_; }
  // The frame's socket; empty when not listening.
  QString SocketPath() const { return listener_ ? listener_->SocketPath() : QString(); }

 private:
  IDossierWindow* ActiveDossierWindow() const { return activeWindow_ ? activeWindow_() : nullptr; }
  corvane::TDataSet* DossierTable(const char* Name) override;
  bool SubjectsPageActive() override;
  void SubjectsAfterScroll() override;
  void ImportProfessionalsFromTrayXml() override {
    if (professionalsImport_) professionalsImport_();
  }

  IAppServices& services_;
  AppContext* context_ = nullptr;
  QString tempPath_;
  TrayHelperState state_;
  std::function<IDossierWindow*()> activeWindow_;
  std::function<void()> professionalsImport_;
  std::unique_ptr<TrayMessageDispatch> dispatch_;
  std::unique_ptr<TrayMessageListener> listener_;
};

}  // namespace arv
