// The consent to the processing of data without widgets
// (TConsensoTicketForm): the declarations of the ticket mode (two) or of
// the remote-support mode (three), "OK" only when all are ticked, and the
// conditions page. The remote-support command of system.ini
// (RemoteSupportCommand), started after a consent in remote mode as one
// program with its argument list, never through a shell.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kConsentRequired =
    "Per proseguire è necessario acconsentire alle condizioni per il trattamento dei dati";

class ConsensoTicketLogic {
 public:
  // REQUIRES: Services outlives the logic.
  ConsensoTicketLogic(IAppServices& Services, bool TeamViewer);

  // The declarations of the mode, in order.
  const QStringList& Declarations() const { return declarations_; }
  void SetChecked(int Index, bool Checked) { checked_.at(size_t(Index)) = Checked; }
  bool Checked(int Index) const { return checked_.at(size_t(Index)); }
  // True (lResult set) when every box is ticked; else the message.
  bool btnOKClick();
  void btnVisualizzaCondizioniClick();

  bool lTeamViewer;
  bool lResult = false;

 private:
  IAppServices& services_;
  QStringList declarations_;
  std::vector<bool> checked_;
};

// The consent dialog of a mode: true when given. Forms and tests supply it.
using ConsentAsker = std::function<bool(bool RemoteSupport)>;

// RemoteSupportCommand of system.ini; empty when unset (the item is hidden).
QString RemoteSupportCommand();
// "Avvia assistenza remota ...": asks the consent in remote mode, then
// starts the command's program with its arguments. False when nothing ran.
bool StartRemoteSupport(IAppServices& Services, const ConsentAsker& AskConsent);

}  // namespace arv
