// TDBBrowserForm: the table browser, an editable grid over the table that
// DBBrowserLogic opened (PagedDatasetTableModel: records are read as the
// grid shows them), with "Apri" and "Chiudi". A failed edit of a cell is
// shown as an error box.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/shell/db_browser_logic.h"

class QTableView;

namespace arv {

class EventHandlerHost;
class PagedDatasetTableModel;

class TDBBrowserForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Context, Services and Session (when given) outlive the window.
  TDBBrowserForm(AppContext& Context, IAppServices& Services, const QString& InitialDir,
                 corvane::TCorvaneSession* Session, QWidget* Parent = nullptr);
  ~TDBBrowserForm() override;

  DBBrowserLogic& Logic() { return logic_; }
  QTableView* Grid() const { return grid_; }
  PagedDatasetTableModel* Model() const { return model_; }

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void TableChanged();

  DBBrowserLogic logic_;
  IAppServices& services_;
  EventHandlerHost* host_ = nullptr;
  QTableView* grid_ = nullptr;
  PagedDatasetTableModel* model_ = nullptr;
  bool shown_ = false;
};

// Shows the browser modally; answers its lResult (false).
bool ShowTableBrowser(AppContext& Context, IAppServices& Services, const QString& InitialDir,
                      corvane::TCorvaneSession* Session, QWidget* Parent = nullptr);

}  // namespace arv
