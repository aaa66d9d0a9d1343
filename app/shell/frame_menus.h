// FrameMenus: the frame's command menus ("&Modifica", "Operazioni",
// "&Stampe", "Strumenti", "&?") and the record items of the toolbar, built
// from one table of entries. Every item is a QAction whose object name is
// the item's name; an item of the dossier command table calls Trigger with
// its name when chosen, so the frame forwards it to the active window.
//
// Threads: the user-interface thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

#include "app/shell/frame_commands.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;

namespace arv {

struct FrameChildState;

// Copies the visible top-level items of Source into Target as buttons that
// run Source's items: "SEP_" items start groups, items with sub-items become
// submenus of all their sub-items, names become "btnOP_" + the part after
// "MenuItem". A top-level button takes its item's enabled state, a submenu's
// buttons their parent's; the sub-items of CheckedGroup become check buttons
// showing their checked state. A button runs its item through Run with its
// own name (the item's handler then sees the button as sender); when Run is
// empty or answers false, it triggers the item. Answers the number of
// buttons made.
using MenuItemRunner = std::function<bool(QAction* Item, const QString& Button)>;
int CopyPopupMenu(const QMenu& Source, QMenu& Target, const QAction* CheckedGroup, const MenuItemRunner& Run = {});

class FrameMenus : public QObject {
  Q_OBJECT

 public:
  // Adds the menus to Bar before Before (nullptr: at the end), the "&?"
  // menu at the end, and the record and help items to Tools before
  // ToolsBefore (nullptr: at the end). REQUIRES: Bar and Tools outlive
  // this object.
  FrameMenus(QMenuBar* Bar, QAction* Before, QToolBar* Tools, QAction* ToolsBefore, QObject* Parent);

  // Called with the item's name when an item of the command table or a file
  // button is chosen (Description: the file's full path).
  std::function<void(const QString& Item, const QString& Description)> Trigger;

  // The action of item or menu Name; nullptr when none.
  QAction* Item(const QString& Name) const { return items_.value(Name); }
  // Sets the enabled state of each named item.
  void ApplyEnabled(const QHash<QString, bool>& Enabled);
  // Rebuilds "Operazioni sulla sezione corrente" from the active dossier
  // window's popup (the PDF viewer's on cxTabSheetSALSUPERBONUS); leaves it
  // alone without a dossier window; hides it when nothing was copied.
  void siOPERAZIONIPopup(const FrameChildState& State);
  // Refills the submenu of Submenu with buttons for the files of Folder
  // with extension Ext (and Ext2); each calls FileTrigger when chosen.
  void AggiungiMenu(FileSubmenu Submenu, const QString& Folder, const QString& Ext, const QString& Ext2 = {});
  // The QMenu of a file submenu.
  QMenu* FileMenu(FileSubmenu Submenu) const;

  // Called when a button of a file submenu is chosen.
  std::function<void(FileSubmenu Submenu, const FileButton& Button)> FileTrigger;

 private:
  QAction* AddCommand(QMenu* Menu, const char* Name, const char* Caption = nullptr);
  QMenu* AddMenu(QMenu* Parent, const char* Name, const QString& Caption);
  void BuildModifica(QMenuBar* Bar, QAction* Before);
  void BuildOperazioni(QMenuBar* Bar, QAction* Before);
  void BuildStampe(QMenuBar* Bar, QAction* Before);
  void BuildStrumenti(QMenuBar* Bar, QAction* Before);
  void BuildHelp(QMenuBar* Bar);

  QHash<QString, QAction*> items_;
};

}  // namespace arv
