/*
 * Shows a CAD drawing in a scrollable view inside a dialog with a toolbar. ImportCadLogic holds
 * the centre, the transform and the mouse mode; the widgets pass it mouse, wheel, resize and
 * button events, and ApplyView then copies its state onto the Qt view. Scrolling goes the other
 * way: the view moves first and its new centre is written back to the logic. Both classes keep the
 * logic by reference, so it must outlive the dialog.
 */
#include "app/dossier/import_cad_form.h"

#include <QAction>
#include <QActionGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace arv {

CadDrawingView::CadDrawingView(ImportCadLogic& Logic, QWidget* Parent) : QGraphicsView(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("sgDrawingNavigatorDISEGNO"));
  setBackgroundBrush(Qt::white);
  // Bars that are always present keep the viewport size steady; bars that came and went with the
  // zoom would resize it and start resizeEvent again.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // With another anchor Qt would shift the view by itself on a zoom or resize and compete with the
  // centre kept in the logic.
  setTransformationAnchor(QGraphicsView::NoAnchor);
  setResizeAnchor(QGraphicsView::NoAnchor);
  setFocusPolicy(Qt::StrongFocus);
  setRenderHint(QPainter::Antialiasing);
  // Without a drawing no scene is set, and ApplyView and TakeCenterFromScrollBars return at once.
  if (Logic.SaveEnabled()) setScene(Logic.Scene());
  connect(this, &QGraphicsView::rubberBandChanged, this, [this](QRect Rect, QPointF, QPointF) {
    if (!Rect.isNull()) {
      // The signal that ends a drag carries a null rectangle, so the last real one is remembered
      // here for the zoom.
      rubberBand_ = Rect;
      return;
    }
    // The drag ended.
    if (rubberBand_.isValid()) logic_.ZoomToRect(rubberBand_);
    rubberBand_ = QRect();
    ApplyView();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &CadDrawingView::TakeCenterFromScrollBars);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CadDrawingView::TakeCenterFromScrollBars);
}

void CadDrawingView::ApplyView() {
  if (scene() == nullptr) return;
  // The calls below move the scroll bars, whose signals lead to TakeCenterFromScrollBars. Without
  // this flag it would store half-updated positions as the new centre before centerOn reads it.
  applying_ = true;
  setDragMode(logic_.RectangleZooming() ? QGraphicsView::RubberBandDrag : QGraphicsView::NoDrag);
  setTransform(logic_.LinearTransform());
  // Room to scroll around the extents and wherever the view is now.
  const QRectF Around = logic_.Drawing()->Extents.SceneRect().united(logic_.VisibleSceneRect());
  // The larger side is added all round: an area of 200 by 100 gets a margin of 200 and becomes 600
  // by 500. The scene rectangle has to be set before centerOn, which cannot scroll beyond it.
  const double Margin = std::max(Around.width(), Around.height());
  setSceneRect(Around.adjusted(-Margin, -Margin, Margin, Margin));
  centerOn(logic_.Center());
  applying_ = false;
}

void CadDrawingView::TakeCenterFromScrollBars() {
  if (applying_ || scene() == nullptr) return;
  // The view already stands where the user scrolled it, so the logic is told the centre and
  // ApplyView is not needed.
  logic_.SetCenter(mapToScene(viewport()->rect()).boundingRect().center());
}

void CadDrawingView::resizeEvent(QResizeEvent* Event) {
  QGraphicsView::resizeEvent(Event);
  // The viewport is measured instead of the widget, because the scroll bars take part of the
  // widget's area.
  logic_.SetViewportSize(viewport()->size());
  ApplyView();
}

void CadDrawingView::mousePressEvent(QMouseEvent* Event) {
  // Qt draws the rubber band from the base handlers, so rectangle zooming needs the events passed
  // on. Press, move and release make the same choice; otherwise a drag begun by one side would be
  // finished by the other.
  if (logic_.RectangleZooming()) {
    QGraphicsView::mousePressEvent(Event);
    return;
  }
  logic_.MousePress(Event->position().toPoint(), Event->button() == Qt::LeftButton);
  Event->accept();
}

void CadDrawingView::mouseMoveEvent(QMouseEvent* Event) {
  if (logic_.RectangleZooming()) {
    QGraphicsView::mouseMoveEvent(Event);
    return;
  }
  // The view is updated just when the logic reports that the move changed something, so plain
  // hovering costs little.
  if (logic_.MouseMove(Event->position().toPoint())) ApplyView();
  Event->accept();
}

void CadDrawingView::mouseReleaseEvent(QMouseEvent* Event) {
  if (logic_.RectangleZooming()) {
    QGraphicsView::mouseReleaseEvent(Event);
    return;
  }
  logic_.MouseRelease();
  Event->accept();
}

void CadDrawingView::wheelEvent(QWheelEvent* Event) {
  // Qt reports 120 for one notch of a common wheel, so the logic receives whole notches: 240 gives
  // 2 and -120 gives -1.
  if (logic_.Wheel(Event->angleDelta().y() / 120)) ApplyView();
  Event->accept();
}

TImportCADForm::TImportCADForm(ImportCadLogic& Logic, QWidget* Parent) : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ImportCADForm"));
  setWindowTitle(QStringLiteral("Importazione disegno"));
  resize(900, 680);

  dxBarManager1_ = new QToolBar(this);
  dxBarManager1_->setObjectName(QStringLiteral("dxBarManager1"));
  dxBarManager1_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  modes_ = new QActionGroup(this);
  modes_->setExclusive(true);
  btnStandard_ = AddButton(QStringLiteral("btnStandard"), QStringLiteral("Sposta"), QStringLiteral("Sposta il disegno"));
  btnFREEZOOM_ = AddButton(QStringLiteral("btnFREEZOOM"), QStringLiteral("Zoom finestra"),
                           QStringLiteral("Ingrandisci il rettangolo tracciato"));
  for (QAction* Mode : {btnStandard_, btnFREEZOOM_}) {
    Mode->setCheckable(true);
    modes_->addAction(Mode);
  }
  // setChecked does not emit triggered, so marking the button here leaves the mode of the logic as
  // it is.
  btnStandard_->setChecked(true);
  dxBarManager1_->addSeparator();
  btnZOOMIN_ = AddButton(QStringLiteral("btnZOOMIN"), QStringLiteral("Ingrandisci"), QStringLiteral("Ingrandisci"));
  btnZOOMOUT_ = AddButton(QStringLiteral("btnZOOMOUT"), QStringLiteral("Riduci"), QStringLiteral("Riduci"));
  btnFITZOOM_ = AddButton(QStringLiteral("btnFITZOOM"), QStringLiteral("Adatta"),
                          QStringLiteral("Adatta alle dimension della finestra"));
  dxBarManager1_->addSeparator();
  btnSAVE_ = AddButton(QStringLiteral("btnSAVE"), QStringLiteral("Salva"), QStringLiteral("Salva la vista come immagine"));
  // Without a drawing there is nothing to move, zoom or save.
  for (QAction* Button : {btnStandard_, btnFREEZOOM_, btnZOOMIN_, btnZOOMOUT_, btnFITZOOM_, btnSAVE_})
    Button->setEnabled(logic_.SaveEnabled());

  sgDrawingNavigatorDISEGNO_ = new CadDrawingView(logic_, this);
  dxStatusBar1_ = new QStatusBar(this);
  dxStatusBar1_->setObjectName(QStringLiteral("dxStatusBar1"));
  dxStatusBar1_->setSizeGripEnabled(false);
  panel0_ = new QLabel(logic_.StatusText(), dxStatusBar1_);
  panel0_->setObjectName(QStringLiteral("dxStatusBar1Panel0"));
  // The width is fitted to the status text as it is now, plus 20 pixels; the text is not read
  // again later.
  panel0_->setFixedWidth(QFontMetrics(panel0_->font()).horizontalAdvance(panel0_->text()) + 20);
  dxStatusBar1_->addWidget(panel0_);

  connect(btnStandard_, &QAction::triggered, this, [this] { SetMode(CadMode::Pan); });
  connect(btnFREEZOOM_, &QAction::triggered, this, [this] { SetMode(CadMode::FreeZoom); });
  connect(btnZOOMIN_, &QAction::triggered, this, [this] {
    logic_.ZoomIn();
    sgDrawingNavigatorDISEGNO_->ApplyView();
  });
  connect(btnZOOMOUT_, &QAction::triggered, this, [this] {
    logic_.ZoomOut();
    sgDrawingNavigatorDISEGNO_->ApplyView();
  });
  connect(btnFITZOOM_, &QAction::triggered, this, [this] {
    logic_.Fit();
    sgDrawingNavigatorDISEGNO_->ApplyView();
  });
  // The window closes whatever saving gave.
  connect(btnSAVE_, &QAction::triggered, this, [this] {
    // The dialog result is Accepted in either case, so it does not tell a caller whether an image
    // was written.
    logic_.Save();
    accept();
  });

  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  Layout->addWidget(dxBarManager1_);
  Layout->addWidget(sgDrawingNavigatorDISEGNO_, 1);
  Layout->addWidget(dxStatusBar1_);
}

// The toolbar creates and owns the action and shows it after those already added, so the order of
// the calls is the order of the buttons.
QAction* TImportCADForm::AddButton(const QString& Name, const QString& Caption, const QString& Hint) {
  QAction* Action = dxBarManager1_->addAction(Caption);
  Action->setObjectName(Name);
  Action->setToolTip(Hint);
  return Action;
}

void TImportCADForm::SetMode(CadMode Mode) {
  logic_.SetMode(Mode);
  // Needed even though nothing has moved: ApplyView also switches the drag mode, and without it
  // the rubber band would not start or stop with the mode.
  sgDrawingNavigatorDISEGNO_->ApplyView();
}

}  // namespace arv
