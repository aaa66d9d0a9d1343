/*
 * Carries out display requests on a window's widgets, looking each one up by object name at every
 * call and choosing the action by its class through qobject_cast. No widget pointer is kept
 * between calls, so widgets may be added or replaced. Since qobject_cast passes null through, a
 * missing name and an unsuitable class mostly take the same path and do nothing.
 */
#include "app/ui/pratica_window_display.h"

#include <QAbstractItemView>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBox>
#include <QAbstractButton>
#include <QTreeView>
#include <QWidget>

#include "app/ui/event_handler_host.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/nav_bar.h"

namespace arv {

namespace {

// findChild searches only descendants, so the window's own name is tested first.
QWidget* Named(QWidget& Window, const QString& Name) {
  if (Window.objectName() == Name) return &Window;
  return Window.findChild<QWidget*>(Name);
}

// The page group Name: its current index, or -1 without such a group.
int CurrentPage(QWidget& Window, const QString& Name) {
  QWidget* group = Named(Window, Name);
  if (auto* tabs = qobject_cast<QTabWidget*>(group)) return tabs->currentIndex();
  if (auto* stack = qobject_cast<QStackedWidget*>(group)) return stack->currentIndex();
  if (auto* box = qobject_cast<QToolBox*>(group)) return box->currentIndex();
  // An empty page group answers -1 as well, since Qt reports that as its current index.
  return -1;
}

void SelectFirstPage(QWidget& Window, const QString& Name) {
  QWidget* group = Named(Window, Name);
  if (auto* tabs = qobject_cast<QTabWidget*>(group); tabs && tabs->count() > 0) tabs->setCurrentIndex(0);
  if (auto* stack = qobject_cast<QStackedWidget*>(group); stack && stack->count() > 0) stack->setCurrentIndex(0);
  if (auto* box = qobject_cast<QToolBox*>(group); box && box->count() > 0) box->setCurrentIndex(0);
  // Only the first group is looked at: if it has no links, the bar stays as it is even when later
  // groups have some.
  if (auto* bar = qobject_cast<NavBar*>(group); bar && !bar->Groups().isEmpty() && !bar->Groups().first()->Links().isEmpty())
    bar->SelectLink(bar->Groups().first()->Links().first()->objectName());
}

}  // namespace

void PraticaWindowDisplay::HookSharedProcedures() { host_.HookSharedProcedures(&window_); }

void PraticaWindowDisplay::SelectFirstPages() {
  // The CILAS page group is not in this list, so its current page stays.
  for (const char* name : {kNavigationBar, kPageGroupBuilding, kPageGroupCondominium})
    SelectFirstPage(window_, QString::fromLatin1(name));
}

void PraticaWindowDisplay::SetDetailGroupVisible(const QString& Group, bool Visible) {
  if (QWidget* group = Named(window_, Group)) group->setVisible(Visible);
}

void PraticaWindowDisplay::ExpandNavGroup(const QString& Group) {
  QWidget* page = Named(window_, Group);
  if (page == nullptr) return;
  if (auto* group = qobject_cast<NavBarGroup*>(page)) {
    group->SetExpanded(true);
    return;
  }
  // QToolBox wraps each page in a scroll area, so the box is not the page's direct parent and the
  // search climbs. The indexOf test accepts only a box that has this widget as a page, not one
  // that merely contains it deeper down.
  for (QWidget* w = page->parentWidget(); w != nullptr; w = w->parentWidget()) {
    if (auto* box = qobject_cast<QToolBox*>(w); box && box->indexOf(page) >= 0) {
      box->setCurrentWidget(page);
      return;
    }
  }
  page->setVisible(true);
}

void PraticaWindowDisplay::ExpandGridGroups(const QString& View) {
  if (auto* tree = qobject_cast<QTreeView*>(Named(window_, View))) tree->expandAll();
}

void PraticaWindowDisplay::SelectFocusedRowOnly(const QString& View) {
  auto* grid = qobject_cast<QAbstractItemView*>(Named(window_, View));
  // A view has no selection model until a model is set. The arv:: prefix is needed because the
  // member function of the same name hides the free one.
  if (grid != nullptr && grid->selectionModel() != nullptr) arv::SelectFocusedRowOnly(*grid->selectionModel());
}

int PraticaWindowDisplay::CILASPageIndex() {
  const int page = CurrentPage(window_, QString::fromLatin1(kPageGroupCilas));
  // Turns the -1 of a missing or empty group into 0, so callers never get a negative index.
  return page < 0 ? 0 : page;
}

}  // namespace arv
