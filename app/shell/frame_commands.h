// The frame's command rules without widgets: forwarding a frame item to the
// active dossier window as a numbered command (btnCallTrafficatorClick),
// the enabling of the menus and items by the active child (UpdateItems),
// and the file buttons of the folder submenus (AggiungiMenu). The frame's
// widgets apply what these answer; tests call them directly.
//
// Threads: the user-interface thread.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "app/shell/dossier_window.h"
#include "app/shell/frame_services.h"

namespace arv {

// The frame's children as the commands see them.
struct FrameChildState {
  int ChildCount = 0;
  // The active child, whatever its kind; nullptr when none.
  QObject* ActiveChild = nullptr;
  // The active child when it is a dossier window.
  IDossierWindow* Dossier = nullptr;
};

// Sends the command of frame item Item to the active dossier window with an
// empty parameter and, when Description names an RTF or PDF file (compared
// upper-cased), code 22 with Description. Nothing is sent unless a child
// exists and the active one is a dossier window. Answers how many commands
// were sent.
int SendDossierCommand(const FrameChildState& State, const QString& Item, const QString& Description = {});

// The items and menus UpdateItems sets, by name.
inline constexpr const char* kUpdatedItems[] = {
    "siMODIFICA", "siOPERAZIONI", "siSTAMPE",   "btnSalva",    "btnSalvaConNome", "btnChiudi", "btnTaglia",
    "btnCopia",   "btnIncolla",   "btnAppendi", "btnInserisci", "btnElimina",     "btnDuplica", "btnSpostaSu",
    "btnSpostaGiu"};

// The enabling rules. Enabled holds the current state of kUpdatedItems and
// is updated in place (items a rule does not reach keep their state).
// FocusInEditor: the focus is in the text editor inside one of our edit
// controls.
void UpdateItemStates(const FrameChildState& State, bool FocusInEditor, QHash<QString, bool>& Enabled);

// A button of a folder submenu.
struct FileButton {
  QString Name;         // empty for a file button
  QString Caption;      // file name without folder and extension
  QString Description;  // the file's full path; empty for a fixed button
  bool BeginGroup = false;
};

// The files of Folder with extension Ext (and Ext2 when not empty), matched
// ignoring case, as full paths sorted by name ignoring case.
QStringList SubmenuFiles(const QString& Folder, const QString& Ext, const QString& Ext2 = {});

// The buttons of Submenu for the files of Folder: one per file, then for
// "Modifica testi base" and "Modifica check list" their create button in a
// group of its own.
QList<FileButton> FileSubmenuButtons(FileSubmenu Submenu, const QString& Folder, const QString& Ext,
                                     const QString& Ext2 = {});

}  // namespace arv
