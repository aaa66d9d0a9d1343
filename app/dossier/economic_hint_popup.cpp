/*
 * Turns mouse events of the grids' viewports into calls of EconomicHintLogic and carries out its
 * answers on a tooltip window. The event filter finds the cell and its amounts and passes them to
 * the logic, which calls back ShowHint or HideHint. After each call the timer is matched to the
 * logic's own running flag, so it ticks only while a hint awaits its end.
 */
#include "app/dossier/economic_hint_popup.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "app/store/italian_format.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"

namespace arv {

namespace {

constexpr const char* kEconomicViews[] = {"cxGridINTERVENTI_QESALDBTableView1", "cxGridINTERVENTI_QESALUNITADBTableView1"};
// How often the timer asks whether the hint's time is over.
constexpr int kTickMs = 100;

// The amount of the row's column Key with thousands separators and two
// decimals, without the currency sign of the grid's cell; empty for none.
QString AmountText(const DatasetTableModel& Model, int Row, const QString& Key) {
  const int column = Model.ColumnOf(Key);
  const corvane::TField* field = Model.FieldAt(column);
  // The empty text returned here becomes a dash in HintText.
  if (field == nullptr || Model.EditText(Row, column).isEmpty()) return {};
  return ItalianFormat::FormatFloat(LenientTextToFloat(Model.EditText(Row, column).toStdString()), FloatFormat::Number,
                                    18, 2);
}

}  // namespace

// logic_ merely stores the reference to this object here. Its callbacks use popup_ and the labels,
// so no mouse move or tick may reach it before they exist.
EconomicHintPopup::EconomicHintPopup(QWidget& Window, IAppServices& Services)
    : QObject(&Window), logic_(Services, *this) {
  popup_ = new QFrame(&Window, Qt::ToolTip | Qt::FramelessWindowHint);
  popup_->setObjectName(QStringLiteral("cxHintStyleController1"));
  popup_->setFrameShape(QFrame::Box);
  popup_->setAutoFillBackground(true);
  QPalette palette = popup_->palette();
  palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
  popup_->setPalette(palette);
  auto* box = new QVBoxLayout(popup_);
  box->setContentsMargins(6, 4, 6, 4);
  title_ = new QLabel(popup_);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  text_ = new QLabel(popup_);
  box->addWidget(title_);
  box->addWidget(text_);
  popup_->hide();

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("TimerHINT"));
  timer_->setInterval(kTickMs);
  // With a tick every 100 ms the hint can outlast its 3000 ms by about one tick; the tick that
  // hides it also stops the timer.
  connect(timer_, &QTimer::timeout, this, [this] {
    logic_.Tick();
    if (!logic_.TimerRunning()) timer_->stop();
  });

  for (const char* name : kEconomicViews)
    if (auto* view = Window.findChild<QTableView*>(QLatin1String(name))) {
      // Without tracking, Qt reports moves only while a button is held. The mouse events go to the
      // viewport, not to the view, so the filter sits there too.
      view->viewport()->setMouseTracking(true);
      view->viewport()->installEventFilter(this);
    }
}

EconomicHintPopup::~EconomicHintPopup() = default;

QString EconomicHintPopup::Title() const { return title_->text(); }

void EconomicHintPopup::MouseMoveOver(QTableView& View, const QPoint& Pos) {
  const DatasetTableModel* model = DatasetModelOf(&View);
  if (model == nullptr) return;
  // A position outside the cells gives an invalid index, so over stays empty and the logic hides
  // the hint.
  const QModelIndex index = View.indexAt(Pos);
  std::optional<EconomicHintLogic::Cell> over;
  if (index.isValid()) {
    const int row = index.row();
    QString project = AmountText(*model, row, QStringLiteral("PREVENTIVOIMPONIBILE"));
    // The unit grid carries the project amount under this other column name.
    if (model->ColumnOf(QStringLiteral("PREVENTIVOIMPONIBILE")) < 0)
      project = AmountText(*model, row, QStringLiteral("PREVIMPONIBILE"));
    over = EconomicHintLogic::Cell{row, index.column(), project,
                                   AmountText(*model, row, QStringLiteral("SPESAAMMISSIBILEMAX"))};
  }
  // The field bound to the IMPONIBILE column changes with the stage; when it is the project's own
  // field, the logic ignores the move.
  logic_.MouseMove(model->ColumnFieldName(QStringLiteral("IMPONIBILE")), over, View.viewport()->mapToGlobal(Pos));
  // Starting a running QTimer begins its interval anew, so steady mouse moves less than 100 ms
  // apart would keep the tick from ever coming.
  if (logic_.TimerRunning() && !timer_->isActive()) timer_->start();
  if (!logic_.TimerRunning()) timer_->stop();
}

bool EconomicHintPopup::eventFilter(QObject* Watched, QEvent* Event) {
  auto* viewport = qobject_cast<QWidget*>(Watched);
  auto* view = viewport != nullptr ? qobject_cast<QTableView*>(viewport->parentWidget()) : nullptr;
  if (view != nullptr) {
    // Leave is passed on as a move to (-1, -1), a point in no cell, which hides the hint. The
    // event then goes on to the grid as usual.
    if (Event->type() == QEvent::MouseMove)
      MouseMoveOver(*view, static_cast<QMouseEvent*>(Event)->position().toPoint());
    else if (Event->type() == QEvent::Leave)
      MouseMoveOver(*view, QPoint(-1, -1));
  }
  return QObject::eventFilter(Watched, Event);
}

void EconomicHintPopup::ShowHint(const QString& Title, const QString& Text, const QPoint& ScreenPos) {
  title_->setText(Title);
  shownText_ = Text;
  // A label breaks lines at LF: the CR of the text is not shown.
  text_->setText(QString(Text).remove(u'\r'));
  // The size must follow the new texts before the popup is moved and shown.
  popup_->adjustSize();
  popup_->move(ScreenPos + QPoint(12, 16));
  popup_->show();
}

void EconomicHintPopup::HideHint() { popup_->hide(); }

}  // namespace arv
