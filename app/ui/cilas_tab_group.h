// CilasTabGroup: the tab group of the CILAS page (ICilasTabs) over a
// QTabWidget whose every tab is an item widget with a vertical layout, and
// the grid widget that one item holds at a time. Tab 0 is made here: the
// item dxLayoutItemCILAS_MODELLO captioned "Modello", holding the grid. A
// tab the user picks runs OnTabChanging; the page's own tab changes do not.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <functional>

#include "app/ui/cilas_page_maker.h"

class QTabWidget;
class QWidget;

namespace arv {

class CilasTabGroup : public QObject, public ICilasTabs {
  Q_OBJECT

 public:
  // REQUIRES: Tabs is empty; Tabs and Grid outlive the group.
  CilasTabGroup(QTabWidget& Tabs, QWidget& Grid);

  std::function<void(int NewTab)> OnTabChanging;

  int TabCount() const override;
  int CurrentTab() const override;
  QString TabName(int Index) const override;
  QString TabCaption(int Index) const override;
  void AppendTab(const QString& Name, const QString& Caption) override;
  // The item of tab 0 is never removed.
  void RemoveTab(int Index) override;
  void RenameTab(int Index, const QString& Name, const QString& Caption) override;
  void SelectTab(int Index) override;
  void AttachGrid(int Index) override;

 private:
  QTabWidget& tabs_;
  QWidget& grid_;
  int quiet_ = 0;  // inside the page's own tab changes
};

}  // namespace arv
