// Runs a command of a form's event, showing what it raises as an error box:
// an event handler has no caller to pass the error to.
//
// Threads: the user-interface thread.
#pragma once

#include <exception>
#include <functional>

#include "app/store/app_services.h"
#include "app/store/message_boxes.h"

namespace arv {

inline void RunShowingErrors(IAppServices& Services, const std::function<void()>& Run) {
  try {
    Run();
  } catch (const std::exception& e) {
    ShowError(Services, QString::fromUtf8(e.what()));
  }
}

}  // namespace arv
