// PraticaCommands: the dossier window's commands as widgets, over
// PraticaActionList and OperationsMenuRules. It builds the 81 QActions of
// ActionList1 (named as the catalogue, enabled while their handler seam is
// filled), the items of PopupMenuOPERAZIONI and PopupMenuPDFVIEWER, binds
// the page buttons to their actions, and adds the header buttons of the
// pages' grid groups. The window calls PopupMenuOPERAZIONIPopup each time
// the operations menu is about to show: it reads the window's state and
// applies the rules' visibility.
//
// Bindings: cxButtonAPRISAL, cxButtonEMETTISAL, cxButtonELIMINASAL and the
// PDF viewer's menu run ActionApriSAL, ActionAppendi, ActionElimina;
// cxButtonWIZARDINTERVENTI calls the wizard's handler with itself as
// sender; cxButtonIMPORTAPF5 and cxButtonIMPORTAPGX run ActionImportaPF5 and
// ActionImportaPGX. The header buttons of the economic and allocation grid
// groups call ActionEsportaGridXLS's handler with the group as sender; the
// others give the focus to their group's grid where the page rules need it
// and pop the operations menu (the PDF viewer's for dxLayoutGroupPDF) up
// under the button.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <vector>

#include "app/dossier/operations_menu_rules.h"
#include "app/dossier/pratica_actions.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace arv {

class PraticaDocument;

// A header button of a grid group: the group, the page's layout control it
// sits in, and the grid that takes the focus before the menu opens (null:
// none).
struct GroupButtonSpec {
  const char* Group;
  const char* Layout;
  const char* FocusGrid;
  bool Captioned = false;  // the header shows the group's caption beside its button
};

// The grid view the header button of the export group Group exports;
// nullptr for any other sender.
const char* ExportedGridOf(const QString& Group);

class PraticaCommands : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: Window holds the pages of the layout tables; the menus and
  // Document outlive this object.
  PraticaCommands(QWidget& Window, QMenu& Operations, QMenu& PdfViewer, PraticaDocument& Document);

  PraticaActionList& Actions() { return actions_; }
  // The QAction of the action list entry Name; nullptr when none.
  QAction* Action(const QString& Name) const;
  // The menu item Name of the operations or the PDF viewer's menu.
  QAction* MenuItem(const QString& Name) const;
  // The header button of Group; nullptr when none.
  QToolButton* GroupButton(const QString& Group) const;

  // The frame's entry (see PraticaActionList::Trafficator).
  void Trafficator(int nAction, const QString& cFileName) { actions_.Trafficator(nAction, cFileName); }
  // The menu's on-popup rules: the state of the window now, then the
  // visibility of the items.
  OperationsMenuState CurrentState() const;
  void PopupMenuOPERAZIONIPopup();
  // Runs the menu item Item as a click of a control named Sender (a frame
  // bar button "btnOP_..."): its action's or its own handler gets Sender.
  // False when Item is not an item of this window's menus.
  bool RunMenuItem(QAction* Item, const QString& Sender);
  // The header button handler: focus, then the popup under Button.
  void dxLayoutControlDATIGroupGRIDButton0Click(const QString& Group);

  // Shows what a handler raised when the window's own controls ran it (a
  // menu item, a button, a frame bar copy); Trafficator passes its errors
  // to its caller instead.
  std::function<void(const std::exception& Error)> ReportError;

  // The field bound to the taxable column of the economic page's grid; the
  // economic pages' navigation fills it (default: the project's field).
  std::function<QString()> EconomicStageField;

 private:
  struct Binding {
    QAction* Item;
    int ActionIndex;   // -1: an own handler
    QString Handler;   // own handler
  };

  void BuildActions();
  void BuildOperationsMenu(QMenu& Menu);
  void BuildPdfViewerMenu(QMenu& Menu);
  QAction* AddBoundItem(QMenu& Menu, const QString& Name, int ActionIndex);
  void BindButtons();
  void AddGroupButtons();
  void Follow(int Index);
  const Binding* BindingOf(const QAction* Item) const;
  // Runs Run; what it raises goes to ReportError (else the log).
  void Guarded(const std::function<void()>& Run);

  QWidget& window_;
  QMenu& operations_;
  QMenu& pdfViewer_;
  PraticaDocument& document_;
  PraticaActionList actions_;
  std::vector<QAction*> qactions_;  // by index
  std::vector<Binding> bindings_;
  std::vector<QToolButton*> groupButtons_;
};

}  // namespace arv
