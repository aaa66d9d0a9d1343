/*
 * Puts fixed button sets and a closing period around IAppServices::MessageDialog and reduces its
 * result to what callers need. A result that was not offered as consent counts as a refusal or as
 * Cancel.
 */
#include "app/store/message_boxes.h"

#include <exception>

namespace arv {

// The empty test also protects back(), which needs a character. A blank after the period hides it:
// "Fatto. " gets a second one.
QString WithFinalPeriod(const QString& Text) {
  if (Text.isEmpty()) return Text;
  const QChar last = Text.back();
  if (last == u'.' || last == u'?' || last == u'!') return Text;
  return Text + u'.';
}

void ShowInfo(IAppServices& Services, const QString& Text) {
  Services.MessageDialog(WithFinalPeriod(Text), MsgDlgType::Information, MsgDlgButton::Ok, MsgDlgBtn::Ok);
}

void ShowError(IAppServices& Services, const QString& Text) {
  Services.Beep();
  Services.MessageDialog(WithFinalPeriod(Text), MsgDlgType::Error, MsgDlgButton::Ok, MsgDlgBtn::Ok);
}

// Catches only exceptions derived from std::exception; others pass through to the caller. Their
// text is read as UTF-8.
bool RunShowingError(IAppServices& Services, const std::function<void()>& Run) {
  try {
    Run();
    return true;
  } catch (const std::exception& e) {
    ShowError(Services, QString::fromUtf8(e.what()));
    return false;
  }
}

// True for Ok alone, so closing the box counts as refusing.
bool AskOkCancel(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton) {
  return Services.MessageDialog(WithFinalPeriod(Text), MsgDlgType::Confirmation,
                                MsgDlgButton::Ok | MsgDlgButton::Cancel, DefaultButton) == ModalResult::Ok;
}

bool AskYesNo(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton) {
  return Services.MessageDialog(WithFinalPeriod(Text), MsgDlgType::Confirmation,
                                MsgDlgButton::Yes | MsgDlgButton::No, DefaultButton) == ModalResult::Yes;
}

ModalResult AskYesNoCancel(IAppServices& Services, const QString& Text, MsgDlgBtn DefaultButton) {
  const ModalResult r =
      Services.MessageDialog(WithFinalPeriod(Text), MsgDlgType::Confirmation,
                             MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel, DefaultButton);
  // Folds results other than Yes and No into Cancel, so callers have three cases to handle.
  return r == ModalResult::Yes || r == ModalResult::No ? r : ModalResult::Cancel;
}

}  // namespace arv
