// EventHandlerHost: the shared editing behaviour of the forms, installed on
// a whole window by one call instead of code per widget. HookSharedProcedures
// walks the window's widgets and filters their events:
//   - Enter moves the focus to the next control in tab order of the window
//     (wrapping around) and never reaches the editor; the grids
//     cxGridUNITADBTableView1 and cxGridINTERVENTI_QESALDBTableView1 keep it;
//   - "." becomes the decimal separator "," in a text editor bound to a
//     float or BCD field, in a number spin box and in the in-place editor
//     of a grid column over such a field;
//   - the wheel over a grid moves the focused row (only it stays selected),
//     over a data-bound tree the focused node;
//   - leaving an editor (not a check box) first writes its pending value,
//     then runs its hint command (CALCOLACF, TROVAPROVINCIA, TROVACAP; see
//     hint_commands.h). A command on an editor of another kind than its
//     own does nothing.
// Vertical grids and property grids get the layout and header-drawing procedures
// (vertical_grid.h). Widgets added to the window later are not hooked.
//
// The host holds no data of its own; an error of a procedure (a field that
// does not exist, a refused edit) is shown as an error box, since it cannot
// leave an event handler.
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "app/store/app_context.h"
#include "app/store/app_services.h"

class QAbstractItemView;
class QKeyEvent;
class QWheelEvent;
class QWidget;

namespace arv {

// A tree view over a dataset carries this dynamic property (true).
inline constexpr const char* kDataBoundProperty = "arvDataBound";

class EventHandlerHost : public QObject {
  Q_OBJECT

 public:
  // REQUIRES: Context and Services outlive the host.
  EventHandlerHost(AppContext& Context, IAppServices& Services, QObject* Parent = nullptr);

  // Hooks Window and every widget under it.
  void HookSharedProcedures(QWidget* Window);

  // The procedures, also called directly.
  // Runs Editor's hint command, when it has one and it fits its kind.
  void RunHintCommands(QWidget* Editor);
  // The text of the look-up combo box named by the third parameter, on
  // Editor's window, searched in COMUNI: Editor (an unbound QLineEdit)
  // takes the town's postal code.
  void FillPostalCodeFromCombo(const QString& Parameters, QWidget* Editor);
  static void GridMouseWheel(QAbstractItemView* View, int WheelDelta);
  static void TreeListMouseWheel(QAbstractItemView* View, int WheelDelta);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Hook(QWidget* Widget);
  bool KeyPress(QWidget* Widget, QKeyEvent* Event);
  bool GridEditorKeyPress(QWidget* Editor, QKeyEvent* Event);
  bool Wheel(QWidget* Viewport, QWheelEvent* Event);
  void Exit(QWidget* Editor);
  bool DecimalKey(QObject* Target, QKeyEvent* Event);
  void Guarded(const std::function<void()>& Run);

  AppContext& context_;
  IAppServices& services_;
};

}  // namespace arv
