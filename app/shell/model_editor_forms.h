// The two model editor windows, thin over their logic (model_editor_logic.h):
// TModificaChecklistForm and TModificaCILASForm show the model in a
// property grid with the popup menu PopupMenuOPERAZIONI and the button
// "Chiudi"; closing the window writes the model back. EditChecklistModel
// and EditCilasModel open one modally on a model's ".DAT" path.
//
// An engine error of a command (or of the opening) is shown with the
// engine's text, and the window stays open.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "app/shell/frame_tools.h"
#include "app/shell/model_editor_logic.h"
#include "app/store/app_services.h"
#include "app/ui/item_dialog.h"
#include "app/ui/property_grid.h"

class QMenu;
class QPushButton;

namespace arv {

class ModelEditorForm : public QDialog {
  Q_OBJECT

 public:
  ~ModelEditorForm() override;
  // Opens the model; false (the error shown) when it cannot be opened.
  bool Open();
  PropertyGrid& Grid() { return *grid_; }
  ModelEditorLogic& Logic() { return *logic_; }
  QMenu& PopupMenu() { return *menu_; }
  // Runs Command, showing an error it raises.
  void Guarded(const std::function<void()>& Command);

 protected:
  ModelEditorForm(IAppServices& Services, const char* GridName, QWidget* Parent);
  // REQUIRES: called once by the twin's constructor.
  void SetLogic(std::unique_ptr<ModelEditorLogic> Logic);
  void done(int Result) override;

  IAppServices& services_;
  FormItemDialogs dialogs_;
  PropertyGrid* grid_;

 private:
  void BuildMenu();
  void ShowMenu(const QPoint& At);
  std::unique_ptr<ModelEditorLogic> logic_;
  QMenu* menu_;
  QPushButton* cxButtonSALVA;
  bool closed_ = false;
};

class TModificaChecklistForm : public ModelEditorForm {
  Q_OBJECT

 public:
  TModificaChecklistForm(IAppServices& Services, const QString& TableName, bool DeveloperMode, bool ViewOnly = false,
                         QWidget* Parent = nullptr);
};

class TModificaCILASForm : public ModelEditorForm {
  Q_OBJECT

 public:
  TModificaCILASForm(IAppServices& Services, const QString& TableName, QWidget* Parent = nullptr);
};

// Show the editor of Path modally.
void EditChecklistModel(IAppServices& Services, const QString& Path, bool ViewOnly = false);
void EditCilasModel(IAppServices& Services, const QString& Path);

// The frame's tools that these windows provide: the check-list editors and
// the CILAS model editor (the base-text editor is not among them).
class ModelEditorTools : public IFrameTools {
 public:
  explicit ModelEditorTools(IAppServices& Services) : services_(Services) {}
  bool Available(FrameTool Tool) const override { return Tool != FrameTool::BaseTextEditor; }
  void Open(FrameTool Tool, const QString& File) override;

 private:
  IAppServices& services_;
};

}  // namespace arv
