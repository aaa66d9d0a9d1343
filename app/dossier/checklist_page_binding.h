// CheckListPageBinding: the check-list page of a dossier window over the
// page logic of the interventions layer (ICheckListPage, made through the
// program's maker). It owns nothing of the dossier: the grid is the
// page's PropertyGrid cxVerticalGridCHECKLIST, the table the document's
// CorvaneTableCHECKLIST. It builds the grid when the document loads the
// check list, writes it back when the document saves it, shows the
// focused row's caption in cxMemoDESCRIZIONEVOCE and its attachments in
// cxGridCHLALLEGATITableView1, and runs the "Categoria" and "Voce" items of
// the operations menu (and the frame's toolbar copies of them).
//
// Without a maker there is no page: the grid stays empty and the commands
// do nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "app/ui/checklist_page_maker.h"
#include "app/ui/property_grid.h"

namespace corvane {
class TDataSet;
}

namespace arv {

class IAppServices;
class IItemDialogs;
class PraticaActionList;
class PraticaCommands;
class PraticaDocument;
class PropertyGrid;
class RecordCommandsLogic;

class CheckListPageBinding : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: Window holds the check-list page of pratica_form_layout.h;
  // the arguments outlive this object.
  CheckListPageBinding(QWidget& Window, PraticaDocument& Doc, IAppServices& Services, RecordCommandsLogic& Records);
  ~CheckListPageBinding() override;

  PropertyGrid* Grid() const { return grid_; }
  // Nullptr without a maker.
  ICheckListPage* Page() const { return page_.get(); }
  // The item dialogs the commands ask (by default the modal form); the
  // page is made again over them. REQUIRES: Dialogs outlives this object.
  void SetItemDialogs(IItemDialogs& Dialogs);

  // The grid rebuilt from Table; no row is focused then.
  void Rebuild(corvane::TDataSet& Table);
  // The grid written back to Table, when it is open.
  void Write(corvane::TDataSet& Table);

  // A focus change of the grid: the caption in the memo; an entry's
  // attachments in the list, emptied on a category row.
  void FocusChanged(const QString& Name);

  // MenuItemAPPENDICATClick and MenuItemAPPENDIVOCEClick: Sender names the
  // menu item or the toolbar button (RowCommandOfSender). The new row is
  // focused.
  void AppendCategory(const QString& Sender);
  void AppendItem(const QString& Sender);
  // Fills the two click handlers and enables their six menu items.
  void Install(PraticaCommands& Commands);

 private:
  void MakePage();
  void Focus(const QString& Name);

  QWidget& window_;
  PraticaDocument& doc_;
  RecordCommandsLogic& records_;
  // Guarded: the window deletes the grid before this binding.
  QPointer<PropertyGrid> grid_;
  std::unique_ptr<IItemDialogs> ownDialogs_;
  IItemDialogs* dialogs_ = nullptr;
  std::unique_ptr<ICheckListPage> page_;
};

}  // namespace arv
