// PraticaWindowDisplay: the part of IPraticaWindow that a dossier window's
// widgets answer by their object names, so that the window itself only
// implements its own operations. The names are the component names the
// logic passes (kGroupDettaglio*, kNavGroup*, the grid views):
//   - a detail group is any widget, shown or hidden;
//   - a navigation group is a NavBarGroup, expanded, a page of a QToolBox,
//     made current, or any other widget, shown;
//   - a grid view with groups is a QTreeView, fully expanded; the focused
//     row only is selected in any QAbstractItemView with a selection model;
//   - the page groups dxNavBar1, dxLayoutGroupPC,
//     dxLayoutGroupPC_DETTAGLIOCONDOMINIO and dxLayoutGroupCILAS_PC are a
//     QTabWidget, QStackedWidget or QToolBox; dxNavBar1 may be a NavBar,
//     whose first link of its first group is then chosen.
// A name that no widget of the window carries is skipped. The shared event
// procedures are hooked through the EventHandlerHost. The window binds its
// look-up of towns itself (overriding SelectFirstPages and calling this
// one).
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

#include "app/store/pratica_window.h"

class QWidget;

namespace arv {

class EventHandlerHost;

inline constexpr const char* kNavigationBar = "dxNavBar1";
inline constexpr const char* kPageGroupBuilding = "dxLayoutGroupPC";
inline constexpr const char* kPageGroupCondominium = "dxLayoutGroupPC_DETTAGLIOCONDOMINIO";
inline constexpr const char* kPageGroupCilas = "dxLayoutGroupCILAS_PC";

class PraticaWindowDisplay : public IPraticaWindow {
 public:
  // REQUIRES: Window and Host outlive this object.
  PraticaWindowDisplay(QWidget& Window, EventHandlerHost& Host) : window_(Window), host_(Host) {}

  void HookSharedProcedures() override;
  // The first page of dxNavBar1, dxLayoutGroupPC and
  // dxLayoutGroupPC_DETTAGLIOCONDOMINIO.
  void SelectFirstPages() override;
  void SetDetailGroupVisible(const QString& Group, bool Visible) override;
  void ExpandNavGroup(const QString& Group) override;
  void ExpandGridGroups(const QString& View) override;
  void SelectFocusedRowOnly(const QString& View) override;
  // The current page of dxLayoutGroupCILAS_PC; 0 without one.
  int CILASPageIndex() override;

 protected:
  QWidget& DisplayWindow() const { return window_; }

 private:
  QWidget& window_;
  EventHandlerHost& host_;
};

}  // namespace arv
