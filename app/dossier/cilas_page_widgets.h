// CilasPageWidgets: the widgets of the dossier window's CILAS page
// (cxTabSheetCILAS) over the page's work (ICilasPage, made by
// MakeCilasPage): the tab group dxLayoutGroupCILAS_PC (CilasTabGroup), the
// property grid cxVerticalGridCILAS in the item of the tab on show, and the
// button cxButtonAGGIORNADATICILAS. A tab the user picks runs the page's
// tab change; the grid's context menu is the window's operations menu.
// Install fills the commands' seams of the page (refill, add and delete an
// annex copy, the context-menu commands).
//
// Without a maker the widgets are built and nothing is loaded or saved.
// The window owns the object and ends it before its widgets.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>

#include "app/ui/cilas_page_maker.h"

class QMenu;
class QPushButton;
class QTabWidget;
class QWidget;

namespace arv {

class CilasTabGroup;
class PraticaCommands;
class PropertyGrid;

class CilasPageWidgets {
 public:
  // Takes over the page's controls under Window (the placeholder grid
  // cxVerticalGridCILAS is replaced). REQUIRES: the arguments outlive it.
  CilasPageWidgets(QWidget& Window, PraticaDocument& Doc, AppContext& Context, IAppServices& Services,
                   QMenu& OperationsMenu);
  ~CilasPageWidgets();

  // The page's commands and the button.
  void Install(PraticaCommands& Commands);

  // The page's work; nullptr without a maker.
  ICilasPage* Work() { return work_.get(); }
  PropertyGrid* cxVerticalGridCILAS() const { return grid_; }
  QTabWidget* dxLayoutGroupCILAS_PC() const { return tabs_; }
  ICilasTabs& Tabs();

  // What the window and its navigation ask; nothing without work. Errors
  // pass on.
  void Load(int Tab);
  void Rebuild(corvane::TDataSet& Table, int Tab);
  void Save();
  void Fill(bool Force);

 private:
  QWidget& window_;
  IAppServices& services_;
  QTabWidget* tabs_ = nullptr;
  PropertyGrid* grid_ = nullptr;
  CilasTabGroup* group_ = nullptr;
  QPushButton* refill_ = nullptr;
  std::unique_ptr<ICilasPage> work_;
};

}  // namespace arv
