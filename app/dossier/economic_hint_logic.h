// EconomicHintLogic: the hint of the two economic grids. Moving over a data
// cell shows "Preventivo lavori impresa: ..." CR LF "Spesa massima
// ammissibile: ..." titled "Informazioni" for 3 s of the services clock;
// moving inside the same cell does not show it again; leaving the data cells
// hides it at once; nothing shows while the project stage is on show. The
// window calls Tick from a short timer; the logic decides by the clock.
//
// Threads: the user-interface thread.
#pragma once

#include <QDateTime>
#include <QPoint>
#include <QString>
#include <optional>

namespace arv {

class IAppServices;

class IEconomicHintView {
 public:
  virtual ~IEconomicHintView() = default;
  virtual void ShowHint(const QString& Title, const QString& Text, const QPoint& ScreenPos) = 0;
  virtual void HideHint() = 0;
};

inline constexpr int kEconomicHintMs = 3000;
inline constexpr const char* kEconomicHintTitle = "Informazioni";

class EconomicHintLogic {
 public:
  struct Cell {
    int Record = -1;
    int Column = -1;
    // The row's display texts of the project taxable column and of the cap.
    QString ProjectTaxable;
    QString Cap;
  };

  // REQUIRES: Services and View outlive the logic.
  EconomicHintLogic(IAppServices& Services, IEconomicHintView& View) : services_(Services), view_(View) {}

  // A mouse move over the grid whose taxable column is bound to
  // TaxableField; Over is the data cell under the mouse, none outside them.
  void MouseMove(const QString& TaxableField, const std::optional<Cell>& Over, const QPoint& ScreenPos);
  // The timer: hides the hint once its 3 s have passed.
  void Tick();

  bool lHintVisibile() const { return visible_; }
  bool TimerRunning() const { return timer_; }
  int nHintRecord() const { return record_; }
  int nHintItem() const { return item_; }

  static QString HintText(const Cell& Over);

 private:
  void Hide();

  IAppServices& services_;
  IEconomicHintView& view_;
  bool visible_ = false;
  bool timer_ = false;
  int record_ = -1;
  int item_ = -1;
  QDateTime shownAt_;
};

}  // namespace arv
