// EconomicHintPopup: the hint of the two economic grids as a small popup
// with a bold title over EconomicHintLogic. It watches the mouse over the
// grids' cells: the cell under the mouse gives the record, the column, and
// the row's amounts of the project's taxable column and of the cap (with two
// decimals, without the cells' currency sign); the grid's
// IMPONIBILE column tells the stage on show. A short timer asks the logic,
// which decides by the services clock, whether the hint's time is over.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

#include "app/dossier/economic_hint_logic.h"

class QFrame;
class QLabel;
class QTableView;
class QTimer;

namespace arv {

class EconomicHintPopup : public QObject, private IEconomicHintView {
  Q_OBJECT

 public:
  // Watches the grids that Window holds of the two economic views.
  // REQUIRES: Services outlives the popup.
  EconomicHintPopup(QWidget& Window, IAppServices& Services);
  ~EconomicHintPopup() override;

  EconomicHintLogic& Logic() { return logic_; }
  // The popup (hidden at rest), its title and text labels.
  QFrame* Popup() const { return popup_; }
  QString Title() const;
  // The text last shown, as the logic made it (lines joined by CR LF).
  QString Text() const { return shownText_; }
  QTimer* Timer() const { return timer_; }

  // What a mouse move at Pos of View's viewport means to the logic.
  void MouseMoveOver(QTableView& View, const QPoint& Pos);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void ShowHint(const QString& Title, const QString& Text, const QPoint& ScreenPos) override;
  void HideHint() override;

  EconomicHintLogic logic_;
  QFrame* popup_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QString shownText_;
  QTimer* timer_ = nullptr;
};

}  // namespace arv
