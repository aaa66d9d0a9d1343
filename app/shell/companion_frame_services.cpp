#include "app/shell/companion_frame_services.h"

#include "app/store/app_context.h"

namespace arv {

void CompanionFrameServices::DetectCompanion(AppContext& Context) {
  state_ = DetectTrayHelper(services_);
  Context.TrayHelperUsesAppMessages = state_.TrayHelperUsesAppMessages;
  listener_.reset();
  // The frame detects before it reads its settings: read TempPath here.
  QString temp = Context.TempPath;
  if (temp.isEmpty()) {
    AppContext settings;
    settings.Load();
    temp = settings.TempPath;
  }
  if (temp.isEmpty()) return;
  dispatch_ = std::make_unique<TrayMessageDispatch>(services_, state_, static_cast<ITrayAnswerTarget&>(*this),
                                                    TrayExchangeFilePath(temp));
  listener_ = std::make_unique<TrayMessageListener>([this](const QString& Word) { return dispatch_->HandleWord(Word); });
  if (!listener_->Listen(temp)) listener_.reset();
}

}  // namespace arv
