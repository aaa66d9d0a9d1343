// GridFooter: a row of footer texts under a QTableView, one per column,
// aligned with the view's columns (widths, hidden columns, horizontal
// scrolling). The texts come from a function of the column that the owner
// gives (the sums of a grid); Refresh asks it again, and the footer does so
// itself when the view's model changes.
//
// Threads: the user-interface thread.
#pragma once

#include <QHeaderView>
#include <functional>

class QTableView;

namespace arv {

class GridFooter : public QHeaderView {
  Q_OBJECT

 public:
  using TextOf = std::function<QString(int Column)>;
  // Placed under View in View's parent layout.
  // REQUIRES: View has its model.
  GridFooter(QTableView& View, TextOf Text);
  ~GridFooter() override;

  // The footer text of Column as last read.
  QString TextAt(int Column) const;
  void Refresh();

 private:
  class Texts;
  void Follow();

  QTableView& view_;
  Texts* texts_;
  TextOf textOf_;
};

}  // namespace arv
