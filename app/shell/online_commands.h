// The frame's online-service items without widgets, and the frame services
// that run the update wizard in automatic mode and check a setup's
// signature for the start-up.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

#include "app/shell/companion_frame_services.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kOutdatedQuestion =
    "Attenzione! La versione di Arvenia Superbonus utilizzata non è aggiornata. Si consiglia di procedere "
    "immediatamente all'aggiornamento del software e di verificare se la problematica riscontrata non sia già "
    "stata risolta. Procedere con la ricerca degli aggiornamenti?";

// "Apri ticket di assistenza tecnica ...": when a newer version is
// published and the user answers Yes, UpdateSearch; otherwise TicketWizard.
// A failed version query raises (EUpdateConnectionError) and opens nothing.
void SupportTicketCommand(IAppServices& Services, const std::function<void()>& UpdateSearch,
                          const std::function<void()>& TicketWizard);

class OnlineFrameServices : public CompanionFrameServices {
 public:
  // REQUIRES: Context and Services outlive the object.
  OnlineFrameServices(AppContext& Context, IAppServices& Services)
      : CompanionFrameServices(Services), context_(Context), services_(Services) {}
  QString RunUpdateWizard() override;
  bool SetupSignatureValid(const QString& Path) override;

 private:
  AppContext& context_;
  IAppServices& services_;
};

}  // namespace arv
