// TInfoSistemaForm: the system-information window, a two-column list of
// the entries of SystemInfoEntries (180 and 300 pixels, no header,
// read-only, whole rows) and "Chiudi" (also Esc). A double click puts the
// focused row's value on the clipboard.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/shell/info_sistema_logic.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace arv {

class TInfoSistemaForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Context and Services outlive the window.
  TInfoSistemaForm(const AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);

  QTreeWidget* List() const { return list_; }
  // The operating system's version name (cOSVersion).
  const QString& cOSVersion() const { return osVersion_; }
  // Puts Item's value on the clipboard.
  void CopyValue(QTreeWidgetItem* Item);

 private:
  QTreeWidget* list_ = nullptr;
  QString osVersion_;
};

// Shows the window modally.
void ShowSystemInfo(const AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);

}  // namespace arv
