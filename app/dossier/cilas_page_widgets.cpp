/*
 * Puts a property grid and a tab group into the dossier window and hands both to a page object
 * that does the actual work. User actions reach that object by three routes: tab changes through
 * the group's callback, menu commands and the refill button through the handlers set by Install,
 * and loading or saving through the plain forwarding methods. When no page object could be made,
 * work_ is null and each route does nothing.
 */
#include "app/dossier/cilas_page_widgets.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "app/dossier/list_pickers_form.h"
#include "app/dossier/pratica_commands.h"
#include "app/store/message_boxes.h"
#include "app/ui/cilas_tab_group.h"
#include "app/ui/pratica_window_display.h"
#include "app/ui/property_grid.h"

namespace arv {

namespace {

// The menu items that Install enables; they are left untouched when there is no page object.
constexpr const char* kCilasItems[] = {"MenuItemPRELEVATITOLARE", "MenuItemAMMINISTRATORE", "MenuItemPROGARCH",
                                       "MenuItemDIRARCH",         "MenuItemPROGSTRU",       "MenuItemDIRSTRU",
                                       "MenuItemALTRITECNICI",    "MenuItemIMPRESA"};

// The hourglass while the grid is built.
struct WaitCursor {
  // Qt keeps override cursors on a stack, so each set needs one restore. Tying the pair to a scope
  // keeps it balanced when the work throws, and lets waits nest.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CilasPageWidgets::CilasPageWidgets(QWidget& Window, PraticaDocument& Doc, AppContext& Context, IAppServices& Services,
                                   QMenu& OperationsMenu)
    : window_(Window), services_(Services) {
  tabs_ = Window.findChild<QTabWidget*>(QString::fromLatin1(kPageGroupCilas));
  QWidget* host = tabs_->parentWidget();
  // The widget that held this name is removed before the new grid takes it, so a later search by
  // name finds the new one. Deleting null is harmless if there was none.
  delete Window.findChild<QWidget*>(QStringLiteral("cxVerticalGridCILAS"));
  grid_ = new PropertyGrid(host);
  grid_->setObjectName(QStringLiteral("cxVerticalGridCILAS"));
  grid_->SetHeaderWidth(420);
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(grid_, &QWidget::customContextMenuRequested, grid_, [this, &OperationsMenu](const QPoint& At) {
    // The requested position is relative to the viewport, not to the grid's outer frame, hence the
    // mapping through viewport().
    OperationsMenu.popup(grid_->viewport()->mapToGlobal(At));
  });
  if (auto* layout = qobject_cast<QBoxLayout*>(host->layout())) layout->setStretchFactor(tabs_, 1);
  group_ = new CilasTabGroup(*tabs_, *grid_);
  tabs_->show();
  refill_ = Window.findChild<QPushButton*>(QStringLiteral("cxButtonAGGIORNADATICILAS"));
  // The tab group and the grid model must exist by now, since the page object is built over them.
  // The picker callback captures this for its parent window.
  work_ = MakeCilasPage(CilasPageParts{Doc, Context, Services, grid_->Model(), *group_,
                                       [this](const QStringList& Lines, const QString& Title) {
                                         return SelectFromList(Lines, Title, &window_);
                                       }});
  group_->OnTabChanging = [this](int Index) {
    if (!work_) return;
    try {
      // Declared inside the try block, so the normal cursor is back before the catch shows its
      // message box. The error is handled here because Qt does not support exceptions that leave
      // an event handler.
      WaitCursor wait;
      work_->dxLayoutGroupCILAS_PCTabChanging(Index);
    } catch (const std::exception& error) {
      ShowError(services_, QString::fromUtf8(error.what()));
    }
  };
}

CilasPageWidgets::~CilasPageWidgets() {
  // The callback captures this; a tab change after destruction would otherwise run on a dead
  // object.
  if (group_ != nullptr) group_->OnTabChanging = nullptr;
}

ICilasTabs& CilasPageWidgets::Tabs() { return *group_; }

void CilasPageWidgets::Install(PraticaCommands& Commands) {
  if (!work_) return;
  PraticaActionList& actions = Commands.Actions();
  actions.SetHandler(QStringLiteral("ActionAggiornaDatiCILASExecute"),
                     [this](const CommandSender&) { work_->ActionAggiornaDatiCILASExecute(); });
  actions.SetHandler(QStringLiteral("ActionAppendiCILASSOGGETTIExecute"),
                     [this](const CommandSender&) { work_->ActionAppendiCILASSOGGETTIExecute(); });
  actions.SetHandler(QStringLiteral("ActionEliminaCILASSOGGETTIExecute"),
                     [this](const CommandSender&) { work_->ActionEliminaCILASSOGGETTIExecute(); });
  actions.SetHandler(QStringLiteral("ActionStampaCILASExecute"),
                     [this](const CommandSender&) { work_->ActionStampaCILASExecute(); });
  // This handler passes on the sender's name, so the page object can tell which menu item was
  // chosen.
  actions.SetHandler(QStringLiteral("MenuItemPROGARCHClick"),
                     [this](const CommandSender& Sender) { work_->MenuItemPROGARCHClick(Sender.Name); });
  for (const char* item : kCilasItems)
    if (QAction* action = Commands.MenuItem(QString::fromLatin1(item))) action->setEnabled(true);
  if (refill_ != nullptr)
    if (QAction* action = Commands.Action(QStringLiteral("ActionAggiornaDatiCILAS"))) {
      refill_->setText(action->text());
      refill_->setEnabled(action->isEnabled());
      refill_->show();
      // Going through the action gives the button the same path as the menu command, and trigger()
      // does nothing while the action is disabled. Install is meant to run once: a second
      // connection would run the command twice per click.
      QObject::connect(refill_, &QPushButton::clicked, action, &QAction::trigger);
    }
}

void CilasPageWidgets::Load(int Tab) {
  if (!work_) return;
  // The cursor is restored on an exception as well, but unlike in a tab change the error goes on
  // to the caller.
  WaitCursor wait;
  work_->CaricaCILAS(Tab);
}

void CilasPageWidgets::Rebuild(corvane::TDataSet& Table, int Tab) {
  if (!work_) return;
  WaitCursor wait;
  work_->RebuildGrid(Table, Tab);
}

void CilasPageWidgets::Save() {
  if (work_) work_->SalvaCILAS();
}

void CilasPageWidgets::Fill(bool Force) {
  if (work_) work_->FillCilasFromDossier(Force);
}

}  // namespace arv
