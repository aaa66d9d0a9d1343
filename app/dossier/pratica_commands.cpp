/*
 * Connects the action list to the window's widgets: one QAction per action, two menus, page
 * buttons and header buttons. A click goes through Guarded into the action list, which finds and
 * runs the handler. Changes come back the other way, through Changed to Follow, which updates the
 * widgets tied to that action. Separately, the state of the current page decides which menu items
 * are visible when the operations menu opens. The actions must exist before the menus and header
 * buttons, which copy their text, icon or enabled state from them.
 */
#include "app/dossier/pratica_commands.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtGlobal>
#include <exception>

#include "app/store/pratica_document.h"
#include "app/ui/pratica_window_display.h"
#include "app/ui/property_grid.h"
#include "app/ui/vertical_grid.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// In order: the header's name, the page it goes on, the grid that gets the focus before the menu
// opens (null leaves the focus where it is), and whether the header carries a caption label.
constexpr GroupButtonSpec kMenuGroups[] = {
    {"dxLayoutControlDATIGroupGRID", "dxLayoutControlDATI", nullptr},
    {"dxLayoutControlPROFESSIONISTAGroupDATI", "dxLayoutControlPROFESSIONISTA", nullptr},
    {"dxLayoutControlSOGGETTIGroupGRID", "dxLayoutControlSOGGETTI", "cxGridSOGGETTIDBTableView1"},
    {"dxLayoutControlORGANIGRAMMAGroupGRID", "dxLayoutControlORGANIGRAMMA", "cxGridORGANIGRAMMADBCardView1"},
    {"dxLayoutControlCHECKLISTGroupGRID", "dxLayoutControlCHECKLIST", "cxVerticalGridCHECKLIST", true},
    {"dxLayoutControlINTERVENTIGroupGRID", "dxLayoutControlINTERVENTI", "cxGridINTERVENTIDBTableView1"},
    {"dxLayoutControlINTERVENTI_MAXGroupGRID", "dxLayoutControlINTERVENTI_MAX", "cxGridINTERVENTI_MAXDBTableView1"},
    {"dxLayoutControlINTERVENTI_QESALGroupGRID", "dxLayoutControlINTERVENTI_QESAL", nullptr},
    {"dxLayoutControlDATIENERGETICIGroupGRID", "dxLayoutControlDATIENERGETICI", nullptr},
    {"dxLayoutControlALLEGATIPRATICAGroupGRID", "dxLayoutControlALLEGATIPRATICA", nullptr},
    {"dxLayoutControlDOCCONTABILEGroupGRID", "dxLayoutControlDOCCONTABILE", nullptr},
    {"dxLayoutControCILASGroupGRID", "dxLayoutControlCILAS", nullptr},
    {"dxLayoutGroupPDF", "dxLayoutControlPDF", nullptr},
};
constexpr const char* kPdfGroup = "dxLayoutGroupPDF";

// The grid groups whose header button exports their grid (the grid is the
// third field).
constexpr GroupButtonSpec kExportGroups[] = {
    {"dxLayoutGroupGRIDINTERVENTI_CM", "dxLayoutControlINTERVENTI_QESAL", "cxGridINTERVENTI_QESALDBTableView1"},
    {"dxLayoutGroupGRIDINTERVENTI_CMUNITA", "dxLayoutControlINTERVENTI_QESAL",
     "cxGridINTERVENTI_QESALUNITADBTableView1"},
    {"dxLayoutGroupGRIDUNITA_RIPARTIZIONE", "dxLayoutControlRIPARTIZIONESPESE", "cxGridUNITA_RIPARTIZIONEDBTableView1"},
    {"dxLayoutGroupGRIDDETTAGLIOUNITA", "dxLayoutControlRIPARTIZIONESPESE", "cxGridDETTAGLIOUNITADBTableView1"},
};
constexpr const char* kExportAction = "ActionEsportaGridXLS";

// Page buttons bound to an action, and the one that calls a handler.
struct ButtonAction {
  const char* Button;
  const char* Action;
};
constexpr ButtonAction kButtonActions[] = {
    {"cxButtonAPRISAL", "ActionApriSAL"},       {"cxButtonEMETTISAL", "ActionAppendi"},
    {"cxButtonELIMINASAL", "ActionElimina"},    {"cxButtonIMPORTAPF5", "ActionImportaPF5"},
    {"cxButtonIMPORTAPGX", "ActionImportaPGX"},
};
constexpr const char* kWizardButton = "cxButtonWIZARDINTERVENTI";
constexpr const char* kWizardAction = "ActionWizardInterventi";

// The PDF viewer's menu items, with captions of their own.
struct PdfItem {
  const char* Item;
  const char* Action;
  const char* Caption;
};
constexpr PdfItem kPdfItems[] = {{"MenuItemAPRISAL", "ActionApriSAL", "Apri documento ..."},
                                 {"MenuItemEMETTISAL", "ActionAppendi", "Emetti S.A.L."},
                                 {"MenuItemELIMINASAL", "ActionElimina", "Elimina S.A.L."}};

// The attachment list of each page whose rules look at it.
struct PageList {
  const char* Page;
  const char* List;
};
constexpr PageList kAttachmentLists[] = {{"cxTabSheetSOGGETTI", "cxGridSOGALLEGATITableView1"},
                                             {"cxTabSheetDOCCONTABILE", "cxGridDOCALLEGATITableView1"},
                                             {"cxTabSheetCHECKLIST", "cxGridCHLALLEGATITableView1"}};

// The focus is on Widget or inside it (an in-place editor). The attachment
// lists are file lists, not data grids.
bool HasFocusWithin(const QWidget& Widget) {
  const QWidget* focus = QApplication::focusWidget();
  // isAncestorOf is false for the widget itself, so the focus on Widget is tested separately from
  // the focus on an editor inside it.
  return focus != nullptr && (focus == &Widget || Widget.isAncestorOf(focus));
}

// A button bound to an action takes its enabled state, and its caption
// when it has none of its own.
void Mirror(QAbstractButton& Button, const QAction& Action) {
  // Once filled, the text is no longer empty, so later calls change only the enabled state.
  if (Button.text().isEmpty()) Button.setText(Action.text());
  Button.setEnabled(Action.isEnabled());
}

}  // namespace

// Null for a group that exports nothing, the menu groups included. The result points into the
// static table and needs no freeing.
const char* ExportedGridOf(const QString& Group) {
  for (const GroupButtonSpec& spec : kExportGroups)
    if (Group == QLatin1String(spec.Group)) return spec.FocusGrid;
  return nullptr;
}

PraticaCommands::PraticaCommands(QWidget& Window, QMenu& Operations, QMenu& PdfViewer, PraticaDocument& Document)
    : QObject(&Window), window_(Window), operations_(Operations), pdfViewer_(PdfViewer), document_(Document) {
  EconomicStageField = [] { return QStringLiteral("PREVENTIVOIMPONIBILE"); };
  // No handler is filled at this point, so the actions, and the items copied from them, start out
  // disabled until SetHandler reports a change.
  BuildActions();
  BuildOperationsMenu(operations_);
  BuildPdfViewerMenu(pdfViewer_);
  BindButtons();
  AddGroupButtons();
  actions_.Changed = [this](int Index) { Follow(Index); };
  // The attachment-position sub-items are checked one at a time.
  if (QAction* positions = MenuItem(Latin(kMenuItemAllineamentoAllegato)); positions && positions->menu()) {
    auto* group = new QActionGroup(this);
    for (QAction* item : positions->menu()->actions()) group->addAction(item);
  }
}

void PraticaCommands::BuildActions() {
  // qactions_ keeps the order of the action list, so one index serves both; Follow and
  // AddBoundItem rely on this.
  qactions_.reserve(static_cast<size_t>(actions_.Count()));
  for (int i = 0; i < actions_.Count(); ++i) {
    const PraticaAction& spec = actions_.At(i);
    auto* action = new QAction(spec.Caption, &window_);
    action->setObjectName(spec.Name);
    if (!spec.Image.isEmpty()) action->setIcon(QIcon::fromTheme(spec.Image));
    // Execute gets no sender here, so the handler sees the action's own name.
    connect(action, &QAction::triggered, this, [this, i] { Guarded([&] { actions_.Execute(i); }); });
    qactions_.push_back(action);
    // Bindings and group buttons do not exist yet, so this first call sets up the action itself
    // and any page button tied to it.
    Follow(i);
  }
}

// Brings what the user sees in line with the action list. For example, filling the handler of
// ActionAppendi enables its QAction, then the viewer's MenuItemEMETTISAL through bindings_, then
// the page button cxButtonEMETTISAL.
void PraticaCommands::Follow(int Index) {
  QAction* action = qactions_.at(static_cast<size_t>(Index));
  const PraticaAction& spec = actions_.At(Index);
  action->setToolTip(spec.Hint);
  action->setStatusTip(spec.Hint);
  action->setEnabled(actions_.Enabled(Index));
  for (const Binding& binding : bindings_)
    if (binding.ActionIndex == Index) binding.Item->setEnabled(action->isEnabled());
  for (const ButtonAction& bound : kButtonActions)
    if (spec.Name == QLatin1String(bound.Action))
      if (auto* button = window_.findChild<QAbstractButton*>(Latin(bound.Button))) Mirror(*button, *action);
  if (spec.Name == QLatin1String(kWizardAction))
    if (auto* button = window_.findChild<QAbstractButton*>(Latin(kWizardButton))) Mirror(*button, *action);
  // groupButtons_ also holds the arrow buttons that open menus; the arvExport property keeps those
  // out, so they stay usable whatever the export action's state.
  if (spec.Name == QLatin1String(kExportAction))
    for (QToolButton* button : groupButtons_)
      if (button->property("arvExport").toBool()) button->setEnabled(action->isEnabled());
}

// Creates a separate QAction instead of adding the source, so the item can have its own name and
// caption. The entry in bindings_ is what lets Follow pass on later enabled changes. REQUIRES:
// ActionIndex is a position in the action list, not the -1 of an unknown name.
QAction* PraticaCommands::AddBoundItem(QMenu& Menu, const QString& Name, int ActionIndex) {
  QAction* source = qactions_.at(static_cast<size_t>(ActionIndex));
  QAction* item = Menu.addAction(source->icon(), source->text());
  item->setObjectName(Name);
  item->setEnabled(source->isEnabled());
  connect(item, &QAction::triggered, this, [this, ActionIndex] { Guarded([&] { actions_.Execute(ActionIndex); }); });
  bindings_.push_back({item, ActionIndex, {}});
  return item;
}

void PraticaCommands::BuildOperationsMenu(QMenu& Menu) {
  QHash<QString, QMenu*> submenus;
  for (const OperationsMenuItem& spec : OperationsMenuItems()) {
    // A parent must come before its children in the item list: a name not yet in submenus falls
    // back to the top menu.
    QMenu* parent = spec.Parent != nullptr ? submenus.value(Latin(spec.Parent), &Menu) : &Menu;
    const QString name = Latin(spec.Name);
    // The order of the tests decides the kind: separator, item bound to an action, submenu
    // (neither action nor handler), and last an item with its own handler.
    if (spec.Separator) {
      parent->addSeparator()->setObjectName(name);
    } else if (spec.Action != nullptr) {
      AddBoundItem(*parent, name, actions_.IndexOf(Latin(spec.Action)));
    } else if (spec.Handler == nullptr) {
      QMenu* sub = parent->addMenu(QString::fromUtf8(spec.Caption));
      sub->setObjectName(name + QStringLiteral("Menu"));
      // The plain name goes on the submenu's action, so MenuItem finds the entry and setVisible on
      // it hides the whole submenu.
      sub->menuAction()->setObjectName(name);
      submenus.insert(name, sub);
    } else {
      QAction* item = parent->addAction(QString::fromUtf8(spec.Caption));
      item->setObjectName(name);
      item->setCheckable(spec.Checkable);
      const QString handler = Latin(spec.Handler);
      item->setEnabled(actions_.HasHandler(handler));
      connect(item, &QAction::triggered, this,
              [this, handler, name] { Guarded([&] { actions_.RunHandler(handler, CommandSender{name}); }); });
      // The index -1 marks an item without an action; RunMenuItem then uses the stored handler
      // name.
      bindings_.push_back({item, -1, handler});
    }
  }
}

void PraticaCommands::BuildPdfViewerMenu(QMenu& Menu) {
  Menu.clear();
  // The caption is replaced after binding, so ActionAppendi reads "Emetti S.A.L." here. Follow
  // leaves menu item texts alone, so the caption lasts.
  for (const PdfItem& item : kPdfItems)
    AddBoundItem(Menu, Latin(item.Item), actions_.IndexOf(Latin(item.Action)))->setText(QString::fromUtf8(item.Caption));
}

// Follow already set the enabled state and any missing caption while the actions were built, so
// only showing and connecting remain. A button the window lacks is skipped.
void PraticaCommands::BindButtons() {
  for (const ButtonAction& bound : kButtonActions) {
    auto* button = window_.findChild<QAbstractButton*>(Latin(bound.Button));
    const int index = actions_.IndexOf(Latin(bound.Action));
    if (button == nullptr) continue;
    button->show();
    connect(button, &QAbstractButton::clicked, this, [this, index] { Guarded([&] { actions_.Execute(index); }); });
  }
  if (auto* button = window_.findChild<QAbstractButton*>(Latin(kWizardButton))) {
    button->show();
    const int index = actions_.IndexOf(Latin(kWizardAction));
    // Unlike the buttons above, this one calls the handler directly, so the handler receives the
    // button's name as sender and not the action's.
    connect(button, &QAbstractButton::clicked, this,
            [this, index] {
              Guarded([&] { actions_.RunHandler(actions_.At(index).Handler, CommandSender{Latin(kWizardButton)}); });
            });
  }
}

void PraticaCommands::AddGroupButtons() {
  // Adds one header row with its button. With Before the row goes into the box of that grid's
  // parent, at the grid's position; without it, into the page's own box at position 1, or 0 when
  // the box is empty. An export grid that is not found is also passed as null and takes the page
  // position.
  auto add = [this](const GroupButtonSpec& Spec, QWidget* Before, bool Export) {
    auto* layout = window_.findChild<QWidget*>(Latin(Spec.Layout));
    if (layout == nullptr) return;
    // The row is inserted by position, which needs a QBoxLayout; with any other layout, or none,
    // no header is added.
    auto* box = qobject_cast<QBoxLayout*>(Before != nullptr ? Before->parentWidget()->layout() : layout->layout());
    if (box == nullptr) return;
    auto* header = new QWidget(Before != nullptr ? Before->parentWidget() : layout);
    header->setObjectName(Latin(Spec.Group));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    if (Spec.Captioned) {
      auto* caption = new QLabel(header);
      caption->setObjectName(QStringLiteral("arvCaption"));
      QFont bold = caption->font();
      bold.setBold(true);
      caption->setFont(bold);
      row->addWidget(caption);
    }
    row->addStretch(1);
    auto* button = new QToolButton(header);
    // GroupButton finds the button again by this name, the group followed by "Button0".
    button->setObjectName(Latin(Spec.Group) + QStringLiteral("Button0"));
    button->setAutoRaise(true);
    if (Export) {
      const QAction* action = Action(Latin(kExportAction));
      button->setIcon(action->icon());
      button->setText(action->text());
      button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      button->setProperty("arvExport", true);
      button->setEnabled(action->isEnabled());
      const QString group = Latin(Spec.Group);
      // The group name travels as sender because all export buttons share one action.
      // ExportedGridOf maps it to the grid: dxLayoutGroupGRIDINTERVENTI_CM gives
      // cxGridINTERVENTI_QESALDBTableView1.
      connect(button, &QToolButton::clicked, this, [this, group] {
        const int index = actions_.IndexOf(Latin(kExportAction));
        Guarded([&] { actions_.Execute(index, CommandSender{group}); });
      });
    } else {
      button->setArrowType(Qt::DownArrow);
      const QString group = Latin(Spec.Group);
      connect(button, &QToolButton::clicked, this, [this, group] { dxLayoutControlDATIGroupGRIDButton0Click(group); });
    }
    row->addWidget(button);
    // Under the page's heading, or right above the grid it exports.
    box->insertWidget(Before != nullptr ? box->indexOf(Before) : std::min(1, box->count()), header);
    groupButtons_.push_back(button);
  };
  for (const GroupButtonSpec& spec : kMenuGroups) add(spec, nullptr, false);
  for (const GroupButtonSpec& spec : kExportGroups) add(spec, window_.findChild<QWidget*>(Latin(spec.FocusGrid)), true);
}

QAction* PraticaCommands::Action(const QString& Name) const {
  const int index = actions_.IndexOf(Name);
  return index < 0 ? nullptr : qactions_.at(static_cast<size_t>(index));
}

// The operations menu is searched first, so its item wins if both menus hold the same name. Null
// when neither has it.
QAction* PraticaCommands::MenuItem(const QString& Name) const {
  // Sub-items and the actions of submenus are children of their submenus.
  for (QMenu* menu : {&operations_, &pdfViewer_})
    if (auto* item = menu->findChild<QAction*>(Name)) return item;
  return nullptr;
}

QToolButton* PraticaCommands::GroupButton(const QString& Group) const {
  for (QToolButton* button : groupButtons_)
    if (button->objectName() == Group + QStringLiteral("Button0")) return button;
  return nullptr;
}

// Handlers run from Qt signals, and an exception must not pass through Qt's event loop, so it ends
// here, in ReportError or else in the log. Only exceptions derived from std::exception are caught.
void PraticaCommands::Guarded(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const std::exception& error) {
    if (ReportError)
      ReportError(error);
    else
      qWarning().noquote() << error.what();
  }
}

const PraticaCommands::Binding* PraticaCommands::BindingOf(const QAction* Item) const {
  for (const Binding& binding : bindings_)
    if (binding.Item == Item) return &binding;
  return nullptr;
}

// Runs an item on behalf of another sender. True means the item has a binding, not that work was
// done: a disabled action or a reported exception also gives true. With an empty Sender, Execute
// puts in the action's name, while a direct handler gets the empty name.
bool PraticaCommands::RunMenuItem(QAction* Item, const QString& Sender) {
  const Binding* binding = BindingOf(Item);
  if (binding == nullptr) return false;
  Guarded([&] {
    if (binding->ActionIndex >= 0)
      actions_.Execute(binding->ActionIndex, CommandSender{Sender});
    else
      actions_.RunHandler(binding->Handler, CommandSender{Sender});
  });
  return true;
}

// Collects what the visibility rules need from the live widgets and the document. A missing
// widget, or a member table that is closed or empty, leaves its part of the state at the default.
OperationsMenuState PraticaCommands::CurrentState() const {
  OperationsMenuState state;
  auto* pages = window_.findChild<QStackedWidget*>(QStringLiteral("cxPageControlMAIN"));
  if (pages != nullptr && pages->currentWidget() != nullptr) state.Page = pages->currentWidget()->objectName();
  for (const PageList& list : kAttachmentLists)
    if (state.Page == QLatin1String(list.Page))
      if (auto* view = window_.findChild<QAbstractItemView*>(Latin(list.List)))
        state.AttachmentsFocused = HasFocusWithin(*view);
  if (auto* checkList = window_.findChild<PropertyGrid*>(QStringLiteral("cxVerticalGridCHECKLIST"))) {
    const QString row = checkList->FocusedRowName();
    // An empty row name means no row is focused. A category row counts as focused but not as a
    // check list item.
    state.CheckListRowFocused = !row.isEmpty();
    state.CheckListItemRow = !row.isEmpty() && !checkList->Model().IsCategoryRow(row);
  }
  state.CheckListTable = document_.cCheckListTableName;
  state.EconomicField = EconomicStageField ? EconomicStageField() : QString();
  corvane::TCorvaneTable* members = document_.CorvaneTableORGANIGRAMMA;
  if (members != nullptr && members->Active() && !members->IsEmpty())
    if (corvane::TField* field = members->FindField("TECNICOREDATTORE"))
      state.TecnicoRedattore = !field->IsNull() && field->AsBoolean();
  if (auto* tabs = window_.findChild<QTabWidget*>(Latin(kPageGroupCilas))) state.CilasTabIndex = tabs->currentIndex();
  return state;
}

void PraticaCommands::PopupMenuOPERAZIONIPopup() {
  const std::optional<QMap<QString, bool>> visible = OperationsMenuRules::Visibility(CurrentState());
  // No result means the rules have nothing to say, and the items keep their present visibility, as
  // do items the map does not name.
  if (!visible) return;
  for (auto it = visible->constBegin(); it != visible->constEnd(); ++it)
    if (QAction* item = MenuItem(it.key())) item->setVisible(it.value());
}

void PraticaCommands::dxLayoutControlDATIGroupGRIDButton0Click(const QString& Group) {
  QToolButton* button = GroupButton(Group);
  if (button == nullptr) return;
  // The focus moves before the menu opens, because CurrentState looks at it: on the SOGGETTI page
  // it leaves the attachment list for the data grid.
  for (const GroupButtonSpec& spec : kMenuGroups)
    if (Group == QLatin1String(spec.Group) && spec.FocusGrid != nullptr)
      if (auto* grid = window_.findChild<QWidget*>(Latin(spec.FocusGrid))) grid->setFocus(Qt::OtherFocusReason);
  QMenu& menu = Group == QLatin1String(kPdfGroup) ? pdfViewer_ : operations_;
  // popup() returns at once, so the chosen item runs later through its own triggered connection.
  menu.popup(button->mapToGlobal(button->rect().bottomLeft()));
}

}  // namespace arv
