/*
 * Turns the maker's contacts, read once at construction, into URLs for the services to open. A
 * false answer from OpenUrl is the failure signal and leads to an error box.
 */
#include "app/shell/about_logic.h"

#include "app/store/message_boxes.h"
#include "app/store/program_info.h"

namespace arv {

AboutLogic::AboutLogic(IAppServices& Services) : services_(Services), contacts_(ReadMakerContacts()) {}

QString AboutLogic::Caption() const {
  return QStringLiteral("Informazioni sul prodotto [Build ") + GetBuildString() + u']';
}

void AboutLogic::MailClick() {
  if (!services_.OpenUrl(MailUrl())) ShowError(services_, QString::fromUtf8(kMailerFailed));
}

void AboutLogic::WebClick() {
  if (!services_.OpenUrl(WebUrl())) ShowError(services_, QStringLiteral("Impossibile aprire ") + WebUrl());
}

}  // namespace arv
