/*
 * Builds the editor window around a property grid, a popup menu and a logic object, and turns user
 * events into calls on that logic. A derived constructor hands its logic to SetLogic, which wires
 * the focus events both ways and builds the menu; Open then loads the model and exec runs the
 * window. Menu commands, the opening and the final write go through Guarded, so their errors end
 * in a message box. Closing the dialog leads to done, which writes the model back once before
 * letting the window go.
 */
#include "app/shell/model_editor_forms.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/main_frame_logic.h"
#include "app/store/message_boxes.h"
#include "app/store/program_info.h"

namespace arv {

ModelEditorForm::ModelEditorForm(IAppServices& Services, const char* GridName, QWidget* Parent)
    : QDialog(Parent), services_(Services), dialogs_(Services, this), grid_(new PropertyGrid(this)) {
  grid_->setObjectName(QLatin1String(GridName));
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  cxButtonSALVA = new QPushButton(QStringLiteral("Chiudi"), this);
  cxButtonSALVA->setObjectName(QStringLiteral("cxButtonSALVA"));
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(cxButtonSALVA);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(buttons);
  resize(820, 620);
  connect(cxButtonSALVA, &QPushButton::clicked, this, &QDialog::accept);
  connect(grid_, &QWidget::customContextMenuRequested, this, &ModelEditorForm::ShowMenu);
  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenuOPERAZIONI"));
}

// The logic holds references to dialogs_ and to the grid's model. Members are destroyed in reverse
// order, so logic_ goes before dialogs_, and the grid, a child widget, is deleted later still by
// the base class.
ModelEditorForm::~ModelEditorForm() = default;

void ModelEditorForm::SetLogic(std::unique_ptr<ModelEditorLogic> Logic) {
  logic_ = std::move(Logic);
  logic_->Updates = grid_;
  logic_->OnFocusRow = [this](const QString& Name) {
    grid_->SetFocusedRow(Name);
    // FocusChanged is called directly as well, so the logic records the row even if the grid does
    // not report a focus set from code.
    logic_->FocusChanged(Name);
  };
  grid_->OnFocusedRowChanged = [this](const QString& Name) { logic_->FocusChanged(Name); };
  BuildMenu();
}

// An exception must not escape from a slot into Qt's event loop, so it ends here; what Command had
// already done stays done.
void ModelEditorForm::Guarded(const std::function<void()>& Command) {
  try {
    Command();
  } catch (const std::exception& error) {
    ShowError(services_, MainFrameLogic::ErrorText(error));
  }
}

bool ModelEditorForm::Open() {
  grid_->OnLayoutChanged = [](PropertyGrid& Grid) { VerticalGridLayoutChanged(Grid); };
  grid_->OnDrawRowHeader = VerticalGridDrawRowHeader;
  bool opened = false;
  Guarded([&] {
    logic_->Open();
    opened = true;
  });
  // Title and mode are valid even after a failed opening, because the logic sets both before it
  // touches the table.
  setWindowTitle(logic_->Caption());
  grid_->SetReadOnly(logic_->ReadOnly());
  grid_->setContextMenuPolicy(logic_->PopupMenu() ? Qt::CustomContextMenu : Qt::NoContextMenu);
  return opened;
}

void ModelEditorForm::BuildMenu() {
  using C = ModelEditorLogic::Command;
  const auto item = [this](QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run) {
    QAction* action = Menu->addAction(Caption);
    action->setObjectName(QLatin1String(Name));
    // Run is captured by value because the parameter is gone by the time the action fires.
    connect(action, &QAction::triggered, this, [this, Run] { Guarded(Run); });
    return action;
  };
  // The actions keep referring to this logic object, so logic_ must not be replaced once the menu
  // is built.
  ModelEditorLogic& l = *logic_;
  QMenu* appendi = menu_->addMenu(QStringLiteral("Appendi"));
  appendi->menuAction()->setObjectName(QStringLiteral("MenuItemAPPENDICHL"));
  item(appendi, "MenuItemAPPENDICAT", QStringLiteral("Categoria"), [&l] { l.AppendCategory(C::Appendi); });
  item(appendi, "MenuItemAPPENDISOTTOCAT", QStringLiteral("Sottocategoria"), [&l] { l.AppendCategory(C::Sotto); });
  item(appendi, "MenuItemAPPENDIVOCE", QStringLiteral("Voce"), [&l] { l.AppendItem(C::Appendi); });
  item(appendi, "MenuItemAPPENDISOTTOVOCE", QStringLiteral("Sottovoce"), [&l] { l.AppendItem(C::Sotto); });
  QMenu* inserisci = menu_->addMenu(QStringLiteral("Inserisci"));
  inserisci->menuAction()->setObjectName(QStringLiteral("MenuItemINSERISCICHL"));
  item(inserisci, "MenuItemINSERISCICAT", QStringLiteral("Categoria"), [&l] { l.AppendCategory(C::Inserisci); });
  item(inserisci, "MenuItemINSERISCIVOCE", QStringLiteral("Voce"), [&l] { l.AppendItem(C::Inserisci); });
  menu_->addSeparator();
  QAction* duplica = item(menu_, "MenuItemDUPLICA", QStringLiteral("Duplica"), [&l] { l.Duplicate(); });
  item(menu_, "MenuItemELIMINA", QStringLiteral("Elimina"), [&l] { l.Delete(); });
  item(menu_, "MenuItemRINOMINA", QStringLiteral("Rinomina"), [&l] { l.Rename(); });
  menu_->addSeparator();
  item(menu_, "MenuItemSPOSTASU", QStringLiteral("Sposta su"), [&l] { l.Move(true); });
  item(menu_, "MenuItemSPOSTAGIU", QStringLiteral("Sposta giù"), [&l] { l.Move(false); });
  // What can be appended or duplicated depends on the focused row, so visibility is worked out
  // afresh at each showing.
  connect(menu_, &QMenu::aboutToShow, this, [this, appendi, inserisci, duplica] {
    appendi->menuAction()->setVisible(logic_->AppendVisible());
    inserisci->menuAction()->setVisible(logic_->AppendVisible());
    duplica->setVisible(logic_->DuplicateVisible());
  });
}

void ModelEditorForm::ShowMenu(const QPoint& At) {
  if (!logic_->PopupMenu()) return;
  menu_->popup(grid_->viewport()->mapToGlobal(At));
}

void ModelEditorForm::done(int Result) {
  // closed_ keeps a second call from writing again. If the opening failed and left the table
  // inactive, Close writes nothing and the window can still close.
  if (!closed_) {
    bool written = false;
    Guarded([&] {
      logic_->Close();
      written = true;
    });
    // A failed write keeps the window open, with the answers still shown.
    if (!written) return;
    closed_ = true;
  }
  QDialog::done(Result);
}

TModificaChecklistForm::TModificaChecklistForm(IAppServices& Services, const QString& TableName, bool DeveloperMode,
                                               bool ViewOnly, QWidget* Parent)
    : ModelEditorForm(Services, "cxVerticalGridCHECKLIST", Parent) {
  setObjectName(QStringLiteral("ModificaChecklistForm"));
  SetLogic(std::make_unique<ChecklistModelEditorLogic>(Services, dialogs_, grid_->Model(), TableName, DeveloperMode,
                                                       ViewOnly));
}

TModificaCILASForm::TModificaCILASForm(IAppServices& Services, const QString& TableName, QWidget* Parent)
    : ModelEditorForm(Services, "cxVerticalGridCILAS", Parent) {
  setObjectName(QStringLiteral("ModificaCILASForm"));
  SetLogic(std::make_unique<CilasModelEditorLogic>(Services, dialogs_, grid_->Model(), TableName));
}

void EditChecklistModel(IAppServices& Services, const QString& Path, bool ViewOnly) {
  TModificaChecklistForm form(Services, Path, IsDeveloperMode(), ViewOnly);
  // The result is not needed: a failed opening has already shown its error, and the window still
  // comes up.
  form.Open();
  form.exec();
}

void EditCilasModel(IAppServices& Services, const QString& Path) {
  TModificaCILASForm form(Services, Path);
  form.Open();
  form.exec();
}

void ModelEditorTools::Open(FrameTool Tool, const QString& File) {
  switch (Tool) {
    case FrameTool::CheckListEditor: EditChecklistModel(services_, File); break;
    case FrameTool::CheckListEditorRO: EditChecklistModel(services_, File, true); break;
    case FrameTool::CILASModelEditor: EditCilasModel(services_, File); break;
    // Does nothing, in line with Available, which answers false for this tool.
    case FrameTool::BaseTextEditor: break;
  }
}

}  // namespace arv
