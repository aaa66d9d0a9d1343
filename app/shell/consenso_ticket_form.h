// TConsensoTicketForm: "Consenso al trattamento dati", the declarations of
// its mode as check boxes, "OK", "Annulla" and "Visualizza condizioni".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QList>

#include "app/shell/consenso_ticket_logic.h"

class QCheckBox;

namespace arv {

class TConsensoTicketForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Services outlives the window.
  TConsensoTicketForm(IAppServices& Services, bool TeamViewer, QWidget* Parent = nullptr);

  ConsensoTicketLogic& Logic() { return logic_; }
  const QList<QCheckBox*>& Boxes() const { return boxes_; }

 private:
  ConsensoTicketLogic logic_;
  QList<QCheckBox*> boxes_;
};

// Shows the dialog modally; its lResult.
bool ShowTicketConsent(IAppServices& Services, bool RemoteSupport, QWidget* Parent = nullptr);

}  // namespace arv
