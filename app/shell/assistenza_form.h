// TAssistenzaForm: the support-ticket wizard, a QWizard of four pages over
// AssistenzaLogic ("&Indietro", "&Connetti" / "&Login" / "A&vanti",
// "&Annulla", "&Invia"). The attachment page takes files dropped on it.
//
// Threads: the user-interface thread.
#pragma once

#include <QWizard>

#include "app/shell/assistenza_logic.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;

namespace arv {

class TAssistenzaForm : public QWizard {
  Q_OBJECT

 public:
  // REQUIRES: every argument outlives the window.
  TAssistenzaForm(AppContext& Context, IAppServices& Services, ConsentAsker AskConsent, QWidget* Parent = nullptr);

  AssistenzaLogic& Logic() { return logic_; }
  QLineEdit* Email() const { return email_; }
  QLineEdit* Password() const { return password_; }
  QPlainTextEdit* Memo() const { return memo_; }
  QTreeWidget* AttachmentGrid() const { return grid_; }
  QLabel* DropHint() const { return hint_; }

  bool validateCurrentPage() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Refresh();

  AssistenzaLogic logic_;
  QLineEdit *email_ = nullptr, *password_ = nullptr;
  QPlainTextEdit* memo_ = nullptr;
  QTreeWidget* grid_ = nullptr;
  QLabel* hint_ = nullptr;
  QProgressBar* upload_ = nullptr;
  QWidget* uploadRow_ = nullptr;
  bool shown_ = false;
};

// Shows the wizard modally.
void ShowSupportTicketWizard(AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);

}  // namespace arv
