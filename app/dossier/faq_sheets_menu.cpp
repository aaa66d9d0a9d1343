/*
 * Builds the FAQ menu from kFaqItems and hangs it on the help button, so that a click passes the
 * item's tag to the logic.
 */
#include "app/dossier/faq_sheets_menu.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QStyle>

#include "app/dossier/faq_sheets_logic.h"

namespace arv {

QMenu* InstallFaqMenu(QWidget& Window, FaqSheetsLogic& Logic) {
  auto* menu = new QMenu(&Window);
  menu->setObjectName(QStringLiteral("PopupMenuFAQ"));
  for (const FaqItem& item : kFaqItems) {
    QAction* action = menu->addAction(QString::fromUtf8(item.Caption));
    action->setObjectName(QStringLiteral("MenuItemFAQ") + QString::number(item.Tag));
    action->setData(item.Tag);
    action->setEnabled(Logic.Enabled());
    // Window is the context object, so the connection ends with it. Logic is held by reference,
    // while the tag is copied.
    QObject::connect(action, &QAction::triggered, &Window, [&Logic, Tag = item.Tag] { Logic.MenuItemFAQ544Click(Tag); });
  }
  if (auto* button = Window.findChild<QPushButton*>(QStringLiteral("cxButtonHELPQE"))) {
    button->setIcon(Window.style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    button->setMenu(menu);
    button->setEnabled(true);
    button->show();
  }
  return menu;
}

}  // namespace arv
