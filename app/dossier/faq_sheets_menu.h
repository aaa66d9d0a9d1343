// The FAQ drop-down of a dossier window: PopupMenuFAQ with one item per
// FAQ sheet (object names "MenuItemFAQ" + tag, the tag in the action's
// data), shown by the economic page's button cxButtonHELPQE.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>

class QMenu;
class QWidget;

namespace arv {

class FaqSheetsLogic;

// Makes PopupMenuFAQ (owned by Window) over Logic and gives it to Window's
// child button cxButtonHELPQE, which it shows and enables; the items are
// enabled as Logic says. Answers the menu; without the button the menu is
// made all the same. REQUIRES: Logic outlives Window.
QMenu* InstallFaqMenu(QWidget& Window, FaqSheetsLogic& Logic);

}  // namespace arv
