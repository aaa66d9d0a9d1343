// Fills the base-text editor's variables pop-up menu: one item per variable
// with its screen tip (header and description, 300 pixels wide), separators
// with their captions; a click inserts the variable through the editor's
// handler of the menu's kind.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "app/store/variables_menu.h"

class QMenu;

namespace arv {

// Removes every item of PopupMenu, then adds Entries. The editor must
// outlive the menu's items.
void BuildVariablesMenu(QMenu& PopupMenu, const QString& Kind, const std::vector<VariableMenuEntry>& Entries,
                        IBaseTextEditor& Editor);
// The same over the VARIABILI rows of Kind in SystemPath.
void BuildVariablesMenu(QMenu& PopupMenu, const QString& Kind, corvane::TCorvaneSession* Session,
                        const std::string& SystemPath, IBaseTextEditor& Editor);

}  // namespace arv
