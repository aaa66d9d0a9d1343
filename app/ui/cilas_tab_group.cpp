/*
 * Moves one grid widget between the tabs of a QTabWidget and reports tab changes through
 * OnTabChanging unless a Quiet guard is alive. Appending, removing and selecting take the guard,
 * because each can make QTabWidget emit currentChanged. Selecting a tab does not move the grid;
 * AttachGrid does that separately.
 */
#include "app/ui/cilas_tab_group.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace arv {

namespace {

QWidget* NewTabItem(const QString& Name) {
  auto* item = new QWidget;
  item->setObjectName(Name);
  auto* layout = new QVBoxLayout(item);
  layout->setContentsMargins(0, 0, 0, 0);
  return item;
}

// The page's own change of the tabs, without the tab change procedure.
struct Quiet {
  // A counter, not a flag, so nested guards stay silent until the outermost ends.
  int& Depth;
  explicit Quiet(int& D) : Depth(D) { ++Depth; }
  ~Quiet() { --Depth; }
};

}  // namespace

CilasTabGroup::CilasTabGroup(QTabWidget& Tabs, QWidget& Grid) : QObject(&Tabs), tabs_(Tabs), grid_(Grid) {
  {
    Quiet quiet(quiet_);
    tabs_.addTab(NewTabItem(QStringLiteral("dxLayoutItemCILAS_MODELLO")), QStringLiteral("Modello"));
  }
  AttachGrid(0);
  connect(&tabs_, &QTabWidget::currentChanged, this, [this](int Index) {
    if (quiet_ == 0 && OnTabChanging) OnTabChanging(Index);
  });
}

int CilasTabGroup::TabCount() const { return tabs_.count(); }

int CilasTabGroup::CurrentTab() const { return tabs_.currentIndex(); }

QString CilasTabGroup::TabName(int Index) const {
  QWidget* item = tabs_.widget(Index);
  return item != nullptr ? item->objectName() : QString();
}

QString CilasTabGroup::TabCaption(int Index) const { return tabs_.tabText(Index); }

void CilasTabGroup::AppendTab(const QString& Name, const QString& Caption) {
  Quiet quiet(quiet_);
  tabs_.addTab(NewTabItem(Name), Caption);
}

void CilasTabGroup::RemoveTab(int Index) {
  QWidget* item = tabs_.widget(Index);
  if (item == nullptr || Index == 0) return;
  Quiet quiet(quiet_);
  // The grid must leave first: as a child of item it would be deleted with it.
  if (grid_.parentWidget() == item) AttachGrid(0);
  // removeTab does not delete the page widget, hence the delete that follows.
  tabs_.removeTab(Index);
  delete item;
}

void CilasTabGroup::RenameTab(int Index, const QString& Name, const QString& Caption) {
  if (QWidget* item = tabs_.widget(Index)) {
    item->setObjectName(Name);
    tabs_.setTabText(Index, Caption);
  }
}

void CilasTabGroup::SelectTab(int Index) {
  Quiet quiet(quiet_);
  tabs_.setCurrentIndex(Index);
}

void CilasTabGroup::AttachGrid(int Index) {
  QWidget* item = tabs_.widget(Index);
  if (item == nullptr || grid_.parentWidget() == item) return;
  item->layout()->addWidget(&grid_);
  // Taking a new parent hides a widget, so it is shown again.
  grid_.show();
}

}  // namespace arv
