// IDossierWindow: what the main frame asks of a dossier window, and
// IDossierWindowFactory, through which the frame creates them. The frame
// sets the working folder, the dossier path and the caption right after
// creation, then runs InizializzaDocumento; saving runs ChiudiTutto, packs
// the folder and runs ApriTutto.
//
// A window tells its frame when it is created and when it is really gone
// (FrameWindowEvents): the frame counts the open windows (nMdiChilds) from
// these calls and keeps them in creation order.
//
// DossierWindowMaker: how a program gives its frame the kind of dossier
// window it shows (the frame's own stand-in when it has none).
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

#include "app/ui/template_chooser.h"

class QAction;
class QMdiArea;
class QMenu;

namespace arv {

class AppContext;
class IAppServices;
class IPraticaWindow;
class PraticaDocument;
class FrameWindowEvents;

class IDossierWindow {
 public:
  virtual ~IDossierWindow() = default;

  // The identity of the window in the frame's window list.
  virtual QObject* Object() = 0;
  // The document: working folder, dossier path, modified flag.
  virtual PraticaDocument& Document() = 0;
  virtual QString Caption() const = 0;
  virtual void SetCaption(const QString& Caption) = 0;

  // Opens the session, upgrades the tables, opens them, adds the window to
  // the window list. Errors pass on; the frame then calls Discard.
  virtual void InizializzaDocumento() = 0;
  virtual void ApriTutto() = 0;
  virtual void ChiudiTutto() = 0;
  // Fills a new dossier from the data file named after "/NCD".
  virtual void CaricaDatiFromNCD(const QString& FileName) = 0;
  virtual void SetEnabled(bool Enabled) = 0;

  // Asks the window to close as the user's close does (it may ask to save);
  // true when it closed.
  virtual bool RequestClose() = 0;
  // Closes a window whose initialisation failed: no question, its session
  // closed, its working folder deleted.
  virtual void Discard() = 0;

  // The window's display and command side (Trafficator, the operations
  // menu); nullptr for a window without one.
  virtual IPraticaWindow* Pratica() { return nullptr; }
  // The object name of the window's active page ("cxTabSheetDATI", ...).
  virtual QString ActivePageName() const { return {}; }
  // The window's popup menus that the frame's "Operazioni" mirrors, and the
  // item of the operations popup whose sub-items are checkable; nullptr
  // when the window has none.
  virtual QMenu* PopupMenuOPERAZIONI() { return nullptr; }
  virtual QMenu* PopupMenuPDFVIEWER() { return nullptr; }
  virtual QAction* MenuItemALLINEAMENTOALLEGATO() { return nullptr; }
  // Runs the item Item of those menus as a click of the frame's control
  // named Sender (its copy "btnOP_..."), which the item's handler receives;
  // false when the window does not know Item (the caller triggers it).
  virtual bool RunMenuItem(QAction* Item, const QString& Sender) {
    (void)Item;
    (void)Sender;
    return false;
  }
  // How the window asks the frame to refill its folder submenus after the
  // base-text or check-list chooser changed a folder.
  virtual void SetTemplateMenusRebuild(RebuildTemplateMenus) {}
};

class IDossierWindowFactory {
 public:
  virtual ~IDossierWindowFactory() = default;
  // A new window, already announced to the frame through WindowCreated.
  virtual IDossierWindow* CreateDossierWindow() = 0;
};

// What a dossier window tells its frame.
class FrameWindowEvents {
 public:
  virtual ~FrameWindowEvents() = default;
  virtual void WindowCreated(IDossierWindow* Window) = 0;
  virtual void WindowDestroyed(IDossierWindow* Window) = 0;
  // The save the window's close question asks for (Yes): saves Window.
  virtual void SaveWindow(IDossierWindow* Window) = 0;
  // The same as Save as (the frame asks for the new file).
  virtual void SaveWindowAs(IDossierWindow* Window) { SaveWindow(Window); }
  // Shows an error that a window's own event could not pass on.
  virtual void ReportError(const std::exception& Error) = 0;
  // The frame's height in pixels; 0 when the frame does not tell it.
  virtual int FrameHeight() const { return 0; }
};

// Makes a dossier window in Area, added to it and shown, that tells Events
// about itself (WindowCreated first).
using DossierWindowMaker =
    std::function<IDossierWindow*(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QMdiArea& Area)>;

}  // namespace arv
