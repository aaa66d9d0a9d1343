// The five modal message boxes through which every window speaks to the
// user: information, error, and the OK/Cancel, Yes/No and Yes/No/Cancel
// confirmations. Each adds a final period to a text that lacks closing
// punctuation. Plain functions without state, for the user-interface thread;
// the box itself is the services' (QtAppServices shows a real one).
#pragma once

#include <QString>
#include <functional>

#include "app/store/app_services.h"

namespace arv {

// Text with "." appended when it is not empty and its last character is none
// of ".", "?" and "!". Only the last character is looked at.
QString WithFinalPeriod(const QString& Text);

void ShowInfo(IAppServices& Services, const QString& Text);
// Beeps first, then shows the error box (also for an empty text).
void ShowError(IAppServices& Services, const QString& Text);
// Runs Run for an event handler of a window: an error it raises is shown
// with ShowError. True when it ran without one.
bool RunShowingError(IAppServices& Services, const std::function<void()>& Run);
bool AskOkCancel(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton);
// Callers confirming a deletion or an overwrite pass MsgDlgBtn::No.
bool AskYesNo(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton);
// Yes, No or Cancel; closing the box without a choice gives Cancel.
ModalResult AskYesNoCancel(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton);

}  // namespace arv
