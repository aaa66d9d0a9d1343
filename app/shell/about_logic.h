// The About window without widgets: its caption with the build string, the
// product's and maker's lines, and its two links (the support mailbox and
// the maker's site), opened through the services.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

#include "app/shell/maker_contacts.h"
#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kMailerFailed = "Impossibile avviare il gestore e-mail";

class AboutLogic {
 public:
  // REQUIRES: Services outlives the logic.
  explicit AboutLogic(IAppServices& Services);

  // "Informazioni sul prodotto [Build a.b.c.d]".
  QString Caption() const;
  const MakerContacts& Contacts() const { return contacts_; }
  QString MailUrl() const { return QStringLiteral("mailto:") + contacts_.SupportMail; }
  QString WebUrl() const { return QStringLiteral("https://") + contacts_.WebHost; }
  // Opens the mailbox link; a failure shows kMailerFailed.
  void MailClick();
  // Opens the site; a failure shows "Impossibile aprire " + the address.
  void WebClick();

 private:
  IAppServices& services_;
  MakerContacts contacts_;
};

}  // namespace arv
