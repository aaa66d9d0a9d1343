/*
 * Links the frame to the tray helper in both directions: requests go out as a window message or
 * over sockets, and answers come back through a listener and a dispatcher to the active dossier
 * window. DetectCompanion has to run first, since it sets the context, the temp path and the
 * listener whose socket path each request carries. The active window is asked for anew on each
 * call, so answers follow whichever dossier is active at that moment.
 */
#include "app/shell/companion_frame_services.h"

#include <string>

#include "app/shell/dossier_window.h"
#include "app/store/app_context.h"
#include "app/store/pratica_document.h"
#include "app/store/pratica_window.h"
#include "app/store/processes.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

CompanionFrameServices::~CompanionFrameServices() {
  // Clears the pointer only while it still names this object, so other services registered in the
  // context since then stay in place.
  if (context_ != nullptr && context_->TrayHelperRequests == this) context_->TrayHelperRequests = nullptr;
}

void CompanionFrameServices::RedetectTrayHelper() {
  state_ = DetectTrayHelper(services_);
  if (context_ != nullptr) context_->TrayHelperUsesAppMessages = state_.TrayHelperUsesAppMessages;
}

bool CompanionFrameServices::SendTrayRequest(TrayRequest What) {
  // Without a listening socket an answer has nowhere to arrive, so nothing is sent.
  if (SocketPath().isEmpty()) return false;
  if (state_.TrayHelperUsesAppMessages) {
    TFindWindowRec search;
    search.ModuleToFind = FindProcessExePath(services_, QString::fromLatin1(TrayHelperExeName));
    if (search.ModuleToFind.isEmpty() || !FindTrayHelperWindow(services_, state_, tempPath_, search)) return false;
    return SendTrayHelperRequest(search.FoundHWnd, TrayRequestMessage(What), SocketPath());
  }
  if (!CheckSetPointConflict()) return false;
  return BroadcastTrayHelperRequest(tempPath_, QString::fromLatin1(TrayRequestName(What)), SocketPath()) > 0;
}

void CompanionFrameServices::DetectCompanion(AppContext& Context) {
  context_ = &Context;
  Context.TrayHelperRequests = this;
  RedetectTrayHelper();
  // The old listener goes before dispatch_ is replaced below, because its callback calls through
  // dispatch_.
  listener_.reset();
  // The frame detects before it reads its settings: read TempPath here.
  QString temp = Context.TempPath;
  if (temp.isEmpty()) {
    AppContext settings;
    settings.Load();
    temp = settings.TempPath;
  }
  tempPath_ = temp;
  if (temp.isEmpty()) return;
  dispatch_ = std::make_unique<TrayMessageDispatch>(services_, state_, static_cast<ITrayAnswerTarget&>(*this),
                                                    TrayExchangeFilePath(temp));
  listener_ = std::make_unique<TrayMessageListener>([this](const QString& Word) { return dispatch_->HandleWord(Word); });
  // A listener that cannot listen is dropped, which leaves SocketPath empty and makes
  // SendTrayRequest return false.
  if (!listener_->Listen(temp)) listener_.reset();
}

corvane::TDataSet* CompanionFrameServices::DossierTable(const char* Name) {
  IDossierWindow* window = ActiveDossierWindow();
  if (window == nullptr) return nullptr;
  PraticaDocument& document = window->Document();
  const std::string name = Name;
  if (name == "SOGGETTI") return document.CorvaneTableSOGGETTI;
  if (name == "PROFESSIONISTA") return document.CorvaneTablePROFESSIONISTA;
  if (name == "ORGANIGRAMMA") return document.CorvaneTableORGANIGRAMMA;
  return nullptr;
}

bool CompanionFrameServices::SubjectsPageActive() {
  IDossierWindow* window = ActiveDossierWindow();
  return window != nullptr && window->ActivePageName() == QLatin1String("cxTabSheetSOGGETTI");
}

void CompanionFrameServices::SubjectsAfterScroll() {
  IDossierWindow* window = ActiveDossierWindow();
  if (window == nullptr) return;
  if (IPraticaWindow* display = window->Pratica()) display->CorvaneTableAfterScroll(window->Document().CorvaneTableSOGGETTI);
}

}  // namespace arv
