// TAboutForm: the About window: the product's name and version, the build,
// the maker's contacts with the mailbox and site as links, and "OK".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/shell/about_logic.h"

class QLabel;

namespace arv {

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Services outlives the window.
  explicit TAboutForm(IAppServices& Services, QWidget* Parent = nullptr);

  AboutLogic& Logic() { return logic_; }
  QLabel* MailLink() const { return mail_; }
  QLabel* WebLink() const { return web_; }

 private:
  AboutLogic logic_;
  QLabel* mail_ = nullptr;
  QLabel* web_ = nullptr;
};

void ShowAbout(IAppServices& Services, QWidget* Parent = nullptr);

}  // namespace arv
