// TAutoUpdateForm: the update wizard's three pages (tabs hidden) over
// AutoUpdateLogic, with "Novità", "Avanti >>" and "Annulla" (also Esc).
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/shell/auto_update_logic.h"

class QLabel;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace arv {

class TAutoUpdateForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Context and Services outlive the window.
  TAutoUpdateForm(const AppContext& Context, IAppServices& Services, bool Auto, QWidget* Parent = nullptr);

  AutoUpdateLogic& Logic() { return logic_; }
  QPushButton* Avanti() const { return avanti_; }
  QPushButton* Annulla() const { return annulla_; }
  QPushButton* Novita() const { return novita_; }
  QStackedWidget* Pages() const { return pages_; }
  QLabel* AutoLabel() const { return autoLabel_; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void reject() override;

 private:
  void Refresh();

  AutoUpdateLogic logic_;
  QStackedWidget* pages_ = nullptr;
  QLabel *autoLabel_ = nullptr, *status_ = nullptr, *size_ = nullptr, *hintDownload_ = nullptr,
         *hintNovita_ = nullptr, *progressText_ = nullptr, *savedIn_ = nullptr;
  QGroupBox* downloadGroup_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton *novita_ = nullptr, *avanti_ = nullptr, *annulla_ = nullptr;
  bool shown_ = false;
};

// Shows the wizard modally; its cResult.
QString ShowUpdateWizard(const AppContext& Context, IAppServices& Services, bool Auto, QWidget* Parent = nullptr);

}  // namespace arv
