/*
 * Sends the user to the update search or to the ticket wizard, and forwards two frame services to
 * free functions.
 */
#include "app/shell/online_commands.h"

#include "app/shell/auto_update_form.h"
#include "app/shell/auto_update_logic.h"
#include "app/shell/setup_signature.h"
#include "app/store/message_boxes.h"

namespace arv {

void SupportTicketCommand(IAppServices& Services, const std::function<void()>& UpdateSearch,
                          const std::function<void()>& TicketWizard) {
  if (!IsCurrentVersion(Services) && AskYesNo(Services, QString::fromUtf8(kOutdatedQuestion), MsgDlgBtn::Yes)) {
    UpdateSearch();
    return;
  }
  TicketWizard();
}

QString OnlineFrameServices::RunUpdateWizard() { return ShowUpdateWizard(context_, services_, true); }

// The arv:: prefix picks the free function; without it the method would call itself without end.
bool OnlineFrameServices::SetupSignatureValid(const QString& Path) { return arv::SetupSignatureValid(Path); }

}  // namespace arv
