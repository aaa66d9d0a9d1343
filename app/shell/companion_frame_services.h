// CompanionFrameServices: the frame services with the companion's side
// built: detection finds the tray helper and sets the protocol flag, then
// starts the frame's message socket in TempPath. Until the dossier window
// hands out its tables and the register of professionals exists, every
// answer finds no dossier window and no register, so nothing is imported.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>

#include "app/shell/frame_services.h"
#include "app/shell/tray_messages.h"

namespace arv {

class CompanionFrameServices : public NoFrameServices, private ITrayAnswerTarget {
 public:
  explicit CompanionFrameServices(IAppServices& Services) : services_(Services) {}

  // Detects the helper, sets Context.TrayHelperUsesAppMessages and listens
  // in Context.TempPath, else in the TempPath of the settings (no socket
  // when neither is set).
  void DetectCompanion(AppContext& Context) override;

  const TrayHelperState& State() const { return state_; }
  // The frame's socket; empty when not listening.
  QString SocketPath() const { return listener_ ? listener_->SocketPath() : QString(); }

 private:
  corvane::TDataSet* DossierTable(const char*) override { return nullptr; }
  bool SubjectsPageActive() override { return false; }
  void SubjectsAfterScroll() override {}
  void ImportProfessionalsFromTrayXml() override {}

  IAppServices& services_;
  TrayHelperState state_;
  std::unique_ptr<TrayMessageDispatch> dispatch_;
  std::unique_ptr<TrayMessageListener> listener_;
};

}  // namespace arv
