/*
 * Fills a popup menu with the variables that can be inserted into a text editor. Each build
 * empties the menu first, then adds a titled separator or a clickable item with an HTML tip per
 * entry. A click passes the item's caption and the menu's kind to the editor.
 */
#include "app/ui/variables_menu_builder.h"

#include <QAction>
#include <QMenu>

namespace arv {
namespace {

QString ScreenTip(const VariableMenuEntry& Entry) {
  return QStringLiteral("<table width=\"%1\"><tr><td><b>%2</b></td></tr><tr><td>%3</td></tr></table>")
      .arg(kVariableTipWidth)
      .arg(Entry.TipHeader.toHtmlEscaped(), Entry.TipText.toHtmlEscaped());
}

}  // namespace

void BuildVariablesMenu(QMenu& PopupMenu, const QString& Kind, const std::vector<VariableMenuEntry>& Entries,
                        IBaseTextEditor& Editor) {
  const QList<QAction*> old = PopupMenu.actions();
  for (auto it = old.rbegin(); it != old.rend(); ++it) {
    PopupMenu.removeAction(*it);
    // Actions owned by something else are taken out of the menu but not deleted.
    if ((*it)->parent() == &PopupMenu) delete *it;
  }
  PopupMenu.setToolTipsVisible(true);
  for (const VariableMenuEntry& entry : Entries) {
    if (entry.Separator) {
      PopupMenu.addSection(entry.Caption);
      continue;
    }
    QAction* item = PopupMenu.addAction(entry.Caption);
    item->setToolTip(ScreenTip(entry));
    // Copied for the click handler, which runs after Entries may be gone. Editor is held by
    // reference and must outlive the menu's items.
    const QString name = entry.Caption;
    QObject::connect(item, &QAction::triggered, &PopupMenu,
                     [&Editor, Kind, name] { InsertVariableOfKind(Editor, Kind, name); });
  }
}

// Looks up the entries for Kind and hands them on; the list need not last beyond this call.
void BuildVariablesMenu(QMenu& PopupMenu, const QString& Kind, corvane::TCorvaneSession* Session,
                        const std::string& SystemPath, IBaseTextEditor& Editor) {
  BuildVariablesMenu(PopupMenu, Kind, VariableMenuEntries(Session, SystemPath, Kind), Editor);
}

}  // namespace arv
