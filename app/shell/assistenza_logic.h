// The support-ticket wizard without widgets (TAssistenzaForm): the login
// to the maker's ticket service, the problem text, the attachments (file
// dialog, dropped local files), the ZIP of the attachments by bare names,
// and the multipart form sent over https; when the upload fails, the offer
// of an e-mail to the support mailbox. The password is sent once in the
// login request and neither kept nor logged.
//
// Threads: the user-interface thread; requests are synchronous.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "app/shell/consenso_ticket_logic.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"

class QUrl;

namespace arv {

inline constexpr qint64 kTicketZipLimit = 16 * 1024 * 1024;
inline constexpr const char* kTicketSubject = "Richiesta assistenza per Arvenia Superbonus v. 1.02g";

enum class TicketPage { Connessione = 0, Accesso = 1, Descrizione = 2, Allegati = 3 };

class AssistenzaLogic {
 public:
  // REQUIRES: every argument outlives the logic.
  AssistenzaLogic(AppContext& Context, IAppServices& Services, ConsentAsker AskConsent);

  // Deletes the ZIPs of earlier tickets and the scratch folder.
  void FormShow();
  // The timer, or "&Connetti": to the login page.
  void Connect();
  // "&Login": true when the service knew the customer (then the next page).
  bool Login(const QString& Email, const QString& Password);
  // Leaving the description page: false (and the message) when empty.
  bool LeaveDescription(const QString& Text);
  // "Aggiungi": the file dialog; appends the chosen file.
  void AddFromDialog();
  // Appends the local files of Urls (others are ignored).
  void AddDropped(const QList<QUrl>& Urls);
  // "Elimina": asks, then removes Row.
  void Delete(int Row);
  // "&Invia": the consent when there are attachments, then the ticket.
  // True when it was created (the wizard closes).
  bool Invia();

  // ---- state
  TicketPage Page = TicketPage::Connessione;
  QString cEmail;
  long long nCodiceTessalon = 0;
  QString Problem;
  QStringList Attachments;
  qint64 UploadMax = 0, UploadPosition = 0;
  bool UploadVisible = false;
  // The ZIP of the last attempt (empty before).
  QString ZipPath;

  std::function<void()> Changed;
  // Run at each progress event of the upload (the form paints its bar).
  std::function<void()> ProcessEvents;

  // Host + path of the service.
  static QString ServiceUrl(const QString& Query);
  // The tolerant customer code of the login answer.
  static long long CustomerCode(const QByteArray& Answer);
  // TempPath + "/TICKET_yyyy.MM.dd_HH.mm.ss.ZIP" of Now.
  QString ZipName() const;
  // "mailto:" + mailbox + "?subject=" + subject + "&body=" + the system
  // information, lines joined by "%0D%0A".
  QString MailFallbackUrl() const;

 private:
  bool CreateTicket();
  bool PackAttachments();
  void Notify() {
    if (Changed) Changed();
  }

  AppContext& context_;
  IAppServices& services_;
  ConsentAsker askConsent_;
};

}  // namespace arv
