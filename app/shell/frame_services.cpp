/*
 * Answers the companion detection with a fixed no, touching nothing else in Context.
 */
#include "app/shell/frame_services.h"

#include "app/store/app_context.h"

namespace arv {

void NoFrameServices::DetectCompanion(AppContext& Context) { Context.TrayHelperUsesAppMessages = false; }

}  // namespace arv
