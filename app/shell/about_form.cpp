/*
 * Builds the whole window once in the constructor from what AboutLogic supplies, and afterwards
 * only reacts to clicks. Each link label carries display text alone: activating it calls the
 * logic, which makes the real URL and opens it through the services. The logic member is set up
 * before the constructor body runs, because the caption, the contacts and both handlers read it.
 */
#include "app/shell/about_form.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/main_frame_logic.h"
#include "app/store/program_info.h"

namespace arv {

namespace {

QLabel* Link(const QString& Text, QWidget* Parent) {
  // The text is escaped because the label renders it as HTML; the "#" target is a placeholder that
  // is not opened.
  auto* label = new QLabel(QStringLiteral("<a href=\"#\">") + Text.toHtmlEscaped() + QStringLiteral("</a>"), Parent);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Kept false so that a click emits linkActivated, which the constructor's handlers need, instead
  // of going straight to the desktop.
  label->setOpenExternalLinks(false);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(IAppServices& Services, QWidget* Parent) : QDialog(Parent), logic_(Services) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(logic_.Caption());
  const MakerContacts& c = logic_.Contacts();

  auto* title = new QLabel(QString::fromLatin1(kProgramTitle), this);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  auto* version = new QLabel(QString::fromLatin1(kVersionText) + QStringLiteral(" - Build ") + GetBuildString(), this);
  auto* maker = new QLabel(c.Name + u'\n' + c.Address + u'\n' + c.Phone, this);
  mail_ = Link(c.SupportMail, this);
  mail_->setObjectName(QStringLiteral("lblEmail"));
  web_ = Link(c.WebHost, this);
  web_->setObjectName(QStringLiteral("lblWeb"));
  connect(mail_, &QLabel::linkActivated, this, [this] { logic_.MailClick(); });
  connect(web_, &QLabel::linkActivated, this, [this] { logic_.WebClick(); });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(version);
  layout->addSpacing(12);
  layout->addWidget(maker);
  layout->addWidget(mail_);
  layout->addWidget(web_);
  layout->addStretch(1);
  layout->addWidget(buttons);
  setMinimumWidth(420);
}

void ShowAbout(IAppServices& Services, QWidget* Parent) {
  // exec blocks until the window closes, so the form can live on the stack.
  TAboutForm form(Services, Parent);
  form.exec();
}

}  // namespace arv
