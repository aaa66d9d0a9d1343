// TImportCADForm: the viewer "Importazione disegno", a thin view over
// ImportCadLogic: a tool bar (pan and rectangle-zoom modes in one exclusive
// group, zoom in, zoom out, fit, save), the drawing's view filling the
// window, and a status bar whose panel 0 shows the drawing's size.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QGraphicsView>

#include "app/dossier/import_cad_logic.h"

class QAction;
class QActionGroup;
class QLabel;
class QStatusBar;
class QToolBar;

namespace arv {

// The drawing navigator: the logic's view of the scene, with its mouse and
// wheel given to the logic.
class CadDrawingView : public QGraphicsView {
  Q_OBJECT

 public:
  CadDrawingView(ImportCadLogic& Logic, QWidget* Parent = nullptr);
  // Shows the logic's scale, rotation and centre.
  void ApplyView();

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void wheelEvent(QWheelEvent* Event) override;

 private:
  void TakeCenterFromScrollBars();

  ImportCadLogic& logic_;
  QRect rubberBand_;
  bool applying_ = false;
};

class TImportCADForm : public QDialog {
  Q_OBJECT

 public:
  TImportCADForm(ImportCadLogic& Logic, QWidget* Parent = nullptr);

  CadDrawingView* Navigator() const { return sgDrawingNavigatorDISEGNO_; }
  QLabel* StatusPanel() const { return panel0_; }
  QAction* btnStandard() const { return btnStandard_; }
  QAction* btnFREEZOOM() const { return btnFREEZOOM_; }
  QAction* btnZOOMIN() const { return btnZOOMIN_; }
  QAction* btnZOOMOUT() const { return btnZOOMOUT_; }
  QAction* btnFITZOOM() const { return btnFITZOOM_; }
  QAction* btnSAVE() const { return btnSAVE_; }

 private:
  QAction* AddButton(const QString& Name, const QString& Caption, const QString& Hint);
  void SetMode(CadMode Mode);

  ImportCadLogic& logic_;
  QToolBar* dxBarManager1_ = nullptr;
  QActionGroup* modes_ = nullptr;
  QAction* btnStandard_ = nullptr;
  QAction* btnFREEZOOM_ = nullptr;
  QAction* btnZOOMIN_ = nullptr;
  QAction* btnZOOMOUT_ = nullptr;
  QAction* btnFITZOOM_ = nullptr;
  QAction* btnSAVE_ = nullptr;
  CadDrawingView* sgDrawingNavigatorDISEGNO_ = nullptr;
  QStatusBar* dxStatusBar1_ = nullptr;
  QLabel* panel0_ = nullptr;
};

}  // namespace arv
