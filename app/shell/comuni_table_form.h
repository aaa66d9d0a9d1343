// TTabellaComuniForm: the municipalities window, a thin widget layer over
// TabellaComuniLogic: the "Ricerca:" box above a grid over the frame's
// CorvaneTableCOMUNI, with the popup items "Appendi nuovo comune" and
// "Elimina comune".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/shell/comuni_table_logic.h"

class QLineEdit;
class QTableView;

namespace arv {

class TTabellaComuniForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Context.CorvaneTableCOMUNI is open; the arguments outlive
  // the window.
  TTabellaComuniForm(AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);
  ~TTabellaComuniForm() override;

  TabellaComuniLogic& Logic() { return *logic_; }
  QLineEdit* SearchBox() const { return search_; }
  QTableView* Grid() const { return grid_; }

 protected:
  void done(int Result) override;

 private:
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  std::unique_ptr<TabellaComuniLogic> logic_;
  QLineEdit* search_ = nullptr;
  QTableView* grid_ = nullptr;
};

}  // namespace arv
