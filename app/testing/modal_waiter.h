// Answers a modal dialog from a test: OnModal<TDialog>(Action) runs Action on
// the active modal widget of type TDialog once it is visible, from the event
// loop that the code under test runs with exec(). Call it before the call
// that shows the dialog.
#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>

namespace arv {

template <class TDialog>
void OnModal(std::function<void(TDialog&)> Action) {
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [Action, poll] {
    auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) {
      QTimer::singleShot(5, *poll);
      return;
    }
    *poll = nullptr;  // ends the cycle of the shared pointer
    Action(*dialog);
  };
  QTimer::singleShot(0, *poll);
}

}  // namespace arv
