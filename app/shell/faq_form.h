// TFAQForm: "Domande e risposte  / video tutorial", the FAQ entries in a
// read-only grid (icon, title, the preview line that opens the link) with
// the search box "Cerca tra le FAQ" filtering it through a
// QSortFilterProxyModel, the link to the FAQ area and "Chiudi".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/shell/faq_logic.h"

class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace arv {

class TFAQForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Services outlives the window.
  TFAQForm(IAppServices& Services, const QList<FaqEntry>& Entries, QWidget* Parent = nullptr);

  QLineEdit* Search() const { return search_; }
  QTableView* Grid() const { return grid_; }
  QSortFilterProxyModel* Filter() const { return filter_; }
  QLabel* NoData() const { return noData_; }
  // A click on the preview line of Row (of the filtered grid).
  void PreviewClicked(int Row);

  static constexpr int kIconColumn = 0, kTitleColumn = 1, kPreviewColumn = 2, kLinkColumn = 3;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void SearchChanged(const QString& Text);

  IAppServices& services_;
  QLineEdit* search_ = nullptr;
  QTableView* grid_ = nullptr;
  QStandardItemModel* model_ = nullptr;
  QSortFilterProxyModel* filter_ = nullptr;
  QLabel* noData_ = nullptr;
};

// Loads the list and, only when that worked, shows the window modally.
// False when nothing was shown.
bool ShowFaq(const AppContext& Context, IAppServices& Services, QWidget* Parent = nullptr);

}  // namespace arv
