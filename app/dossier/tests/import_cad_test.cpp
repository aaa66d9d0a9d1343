/*
 * Exercises the turning of a DXF drawing into a JPEG at three levels: ImportCadLogic alone, the
 * form drawn over it, and ImportCadDrawing, which runs the whole command. The logic holds scale,
 * centre, rotation and mouse state, and its ViewTransform maps the drawing to viewport pixels, so
 * most checks follow a known point through it. Each test loads first, and the tests of the logic's
 * geometry set a viewport size before they zoom, fit, pan or save. Whole-command tests script the
 * dialog through dialogs_.OnImportCad, which receives the logic already loaded.
 */
#include "app/dossier/import_cad_logic.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>

#include "app/dossier/import_cad_form.h"
#include "dxf_fixtures.h"
#include "pdf_fixtures.h"
#include "picture_test_fixture.h"

namespace arv {
namespace {

using testing::DxfFile;
using testing::Line;
using testing::WriteFile;

class ImportCadTest : public testing::PictureImportTest {
 protected:
  // The default drawing is one line from (0, 0) to (12.5, 8); the extents, fit and pan figures in
  // the tests below rest on it.
  QString Drawing(const QString& Name, const QByteArray& Content = DxfFile(Line("0", "0", "12.5", "8"))) {
    EXPECT_TRUE(WriteFile(Path(Name), Content));
    return Path(Name);
  }
};

TEST_F(ImportCadTest, StatusPanelShowsTheExtents) {
  ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
  ASSERT_TRUE(Logic.Load());
  // Width, height and depth with three decimals and a decimal comma; the line is flat, hence the
  // last 0,000.
  EXPECT_EQ(Logic.StatusText(), "12,500 x 8,000 x 0,000");
  EXPECT_EQ(services_.BusyDepth(), 0);
  TImportCADForm Form(Logic);
  EXPECT_EQ(Form.StatusPanel()->text(), "12,500 x 8,000 x 0,000");
  // The panel is as wide as its text in its own font, plus 20 pixels.
  EXPECT_EQ(Form.StatusPanel()->width(),
            QFontMetrics(Form.StatusPanel()->font()).horizontalAdvance(Form.StatusPanel()->text()) + 20);
  EXPECT_EQ(Form.windowTitle(), "Importazione disegno");
  EXPECT_EQ(Form.btnFITZOOM()->toolTip(), "Adatta alle dimension della finestra");
  EXPECT_TRUE(Form.btnSAVE()->isEnabled());
  EXPECT_TRUE(Form.btnStandard()->isChecked());
}

TEST_F(ImportCadTest, ZoomStepsAndFit) {
  ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
  ASSERT_TRUE(Logic.Load());
  Logic.SetViewportSize(QSize(800, 600));
  EXPECT_DOUBLE_EQ(Logic.Scale(), 1);
  Logic.ZoomIn();
  Logic.ZoomIn();
  EXPECT_DOUBLE_EQ(Logic.Scale(), 1.5);
  // Two steps in gave 1.5, so a step adds 0.25 and does not multiply. At that step five of these
  // eight come down to 0.25 and the rest stay at the floor.
  for (int i = 0; i < 8; ++i) Logic.ZoomOut();
  EXPECT_DOUBLE_EQ(Logic.Scale(), 0.25);
  Logic.ZoomOut();
  EXPECT_DOUBLE_EQ(Logic.Scale(), 0.25);
  Logic.SetScale(-3);
  EXPECT_DOUBLE_EQ(Logic.Scale(), 0.25);

  // Turned and moved far off first, so that Fit has to reset the rotation and the centre as well
  // as the scale.
  Logic.SetRotation(30);
  Logic.SetCenter(QPointF(500, 500));
  Logic.Fit();
  EXPECT_DOUBLE_EQ(Logic.Rotation(), 0);
  // The view's y grows downwards, so the drawing's heights 0 to 8 lie at -8 to 0.
  const QRectF Shown = Logic.ViewTransform().mapRect(QRectF(0, -8, 12.5, 8));
  const QRectF Viewport(0, 0, 800, 600);
  EXPECT_TRUE(Viewport.adjusted(-0.01, -0.01, 0.01, 0.01).contains(Shown)) << Shown.width() << "x" << Shown.height();
  // and it fills the viewport's width but for the margin (12.5 : 8 is
  // wider than 800 : 600), centred
  EXPECT_NEAR(Shown.width(), 800 * kCadFitMargin, 0.01);
  EXPECT_NEAR(Shown.center().x(), 400, 0.01);
  EXPECT_NEAR(Shown.center().y(), 300, 0.01);
}

TEST_F(ImportCadTest, RectangleZoomShowsTheFramedPart) {
  ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
  ASSERT_TRUE(Logic.Load());
  Logic.SetViewportSize(QSize(800, 600));
  Logic.SetMode(CadMode::FreeZoom);
  const QRect Frame(100, 50, 200, 150);  // a quarter of each side
  // Taken before the zoom, because ZoomToRect changes the transform: this is the drawing point
  // that must end in the middle of the viewport.
  const QPointF Target = Logic.ViewTransform().inverted().map(QRectF(Frame).center());
  Logic.ZoomToRect(Frame);
  // 800 / 200 and 600 / 150 both give 4, from a scale of 1.
  EXPECT_DOUBLE_EQ(Logic.Scale(), 4);
  const QPointF Now = Logic.ViewTransform().map(Target);
  EXPECT_NEAR(Now.x(), 400, 1e-9);
  EXPECT_NEAR(Now.y(), 300, 1e-9);
  Logic.ZoomToRect(QRect(10, 10, 2, 2));  // a click, not a frame
  EXPECT_DOUBLE_EQ(Logic.Scale(), 4);
}

TEST_F(ImportCadTest, PanDragMovesTheDrawingByTheMouseDisplacement) {
  ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
  ASSERT_TRUE(Logic.Load());
  Logic.SetViewportSize(QSize(800, 600));
  // Zoomed and turned, to prove that the drag counts in screen pixels whatever the scale and
  // rotation.
  Logic.ZoomIn();
  Logic.SetRotation(20);
  const QPointF End(12.5, -8);
  const QPointF Before = Logic.ViewTransform().map(End);
  Logic.MousePress(QPoint(100, 100), true);
  // Two moves must add up: (20, -10) and then (20, -15) make the (40, -25) checked below.
  EXPECT_TRUE(Logic.MouseMove(QPoint(120, 90)));
  EXPECT_TRUE(Logic.MouseMove(QPoint(140, 75)));
  Logic.MouseRelease();
  // (-1, -1) means no drag is under way, so the move after it is refused.
  EXPECT_EQ(Logic.PointTemp(), QPoint(-1, -1));
  EXPECT_FALSE(Logic.MouseMove(QPoint(300, 300)));
  const QPointF Moved = Logic.ViewTransform().map(End) - Before;
  EXPECT_NEAR(Moved.x(), 40, 1e-9);
  EXPECT_NEAR(Moved.y(), -25, 1e-9);
  // In zoom mode presses belong to the rubber band; the wheel zooms there only.
  EXPECT_FALSE(Logic.Wheel(1));
  Logic.SetMode(CadMode::FreeZoom);
  Logic.MousePress(QPoint(10, 10), true);
  EXPECT_EQ(Logic.PointTemp(), QPoint(-1, -1));
  EXPECT_TRUE(Logic.Wheel(1));
  // 1.25 from the ZoomIn above and one wheel step more.
  EXPECT_DOUBLE_EQ(Logic.Scale(), 1.5);
}

TEST_F(ImportCadTest, PanDragThroughTheViewer) {
  ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
  ASSERT_TRUE(Logic.Load());
  TImportCADForm Form(Logic);
  Form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
  CadDrawingView* View = Form.Navigator();
  QWidget* Port = View->viewport();
  const QPointF Start = View->mapFromScene(QPointF(12.5, -8));
  QTest::mousePress(Port, Qt::LeftButton, {}, QPoint(200, 200));
  // A move presses no button itself, hence NoButton; the left button goes in as held down, which
  // makes this a drag.
  QMouseEvent Move(QEvent::MouseMove, QPointF(240, 175), Port->mapToGlobal(QPointF(240, 175)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Port, &Move);
  QTest::mouseRelease(Port, Qt::LeftButton, {}, QPoint(240, 175));
  const QPointF Moved = View->mapFromScene(QPointF(12.5, -8)) - Start;
  // mapFromScene rounds to whole pixels, so a pixel of difference is allowed.
  EXPECT_NEAR(Moved.x(), 40, 1);
  EXPECT_NEAR(Moved.y(), -25, 1);

  // The two modes are exclusive; zoom mode drags a rubber band.
  Form.btnFREEZOOM()->trigger();
  EXPECT_FALSE(Form.btnStandard()->isChecked());
  EXPECT_EQ(View->dragMode(), QGraphicsView::RubberBandDrag);
  Form.btnStandard()->trigger();
  EXPECT_FALSE(Form.btnFREEZOOM()->isChecked());
  EXPECT_EQ(View->dragMode(), QGraphicsView::NoDrag);
}

TEST_F(ImportCadTest, SaveRendersTheVisiblePartOneThousandPixelsWide) {
  const struct {
    QSize Viewport;
    // The width is fixed at 1000 and the height follows the viewport: 1000 * 600 / 800 = 750, and
    // 1000 * 1000 / 333 is rounded to 3003.
    QSize Saved;
  } Cases[] = {{{800, 600}, {1000, 750}}, {{640, 400}, {1000, 625}}, {{333, 1000}, {1000, 3003}}};
  for (const auto& C : Cases) {
    // Without this the picture of the case before could satisfy the load below.
    QFile::remove(Path("pianta.JPG"));
    ImportCadLogic Logic(services_, nullptr, Drawing("pianta.dxf"));
    ASSERT_TRUE(Logic.Load());
    Logic.SetViewportSize(C.Viewport);
    Logic.Fit();
    EXPECT_TRUE(Logic.Save());
    EXPECT_TRUE(Logic.lResult());
    QImage Saved;
    ASSERT_TRUE(Saved.load(Path("pianta.JPG"), "JPEG"));
    EXPECT_EQ(Saved.size(), C.Saved);
    // The line runs corner to corner of the fitted extents: its middle is
    // the picture's centre, dark; a corner away from it stays white.
    const QPoint Middle(Saved.width() / 2, Saved.height() / 2);
    // The darkest of 7 x 7 pixels, since rounding may put the thin line slightly off the exact
    // centre.
    int Darkest = 255;
    for (int dx = -3; dx <= 3; ++dx)
      for (int dy = -3; dy <= 3; ++dy) Darkest = std::min(Darkest, qGray(Saved.pixel(Middle + QPoint(dx, dy))));
    EXPECT_LT(Darkest, 128) << C.Viewport.width();
    EXPECT_GT(qGray(Saved.pixel(Saved.width() - 5, 5)), 240) << C.Viewport.width();
  }
}

TEST_F(ImportCadTest, SaveGoesToTheFieldOrBesideTheDrawing) {
  const QString File = Drawing("pianta.dxf");
  // Plays the user who presses save in the dialog.
  dialogs_.OnImportCad = [](ImportCadLogic& Logic) { EXPECT_TRUE(Logic.Save()); };
  EXPECT_TRUE(ImportCadDrawing(services_, dialogs_, nullptr, File));
  EXPECT_EQ(Files(), (QStringList{"pianta.JPG", "pianta.dxf"}));

  // Cleared so that the next list of files shows that saving to the field writes none beside the
  // drawing.
  QFile::remove(Path("pianta.JPG"));
  EXPECT_TRUE(ImportCadDrawing(services_, dialogs_, field_, File));
  // FF D8 are the bytes every JPEG starts with.
  EXPECT_TRUE(FieldContent().startsWith("\xFF\xD8"));
  EXPECT_EQ(Files(), QStringList{"pianta.dxf"});

  // A dialog closed without saving makes the command answer false and write nothing.
  dialogs_.OnImportCad = [](ImportCadLogic&) {};
  EXPECT_FALSE(ImportCadDrawing(services_, dialogs_, nullptr, File));
  EXPECT_EQ(Files(), QStringList{"pianta.dxf"});
}

TEST_F(ImportCadTest, AFailedWriteIsToldAndLeavesNoFile) {
  const QString File = Drawing("pianta.dxf");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("pianta.JPG"));  // the picture's name is taken by a folder
  ImportCadLogic Logic(services_, nullptr, File);
  ASSERT_TRUE(Logic.Load());
  EXPECT_FALSE(Logic.Save());
  EXPECT_FALSE(Logic.lResult());
  EXPECT_EQ(services_.Dialogs().size(), 1u);
  EXPECT_EQ(Files(), QStringList{"pianta.dxf"});
}

TEST_F(ImportCadTest, UnreadableDrawingsAreToldAndDisableSave) {
  const QByteArray Whole = DxfFile(Line("0", "0", "12.5", "8"));
  const struct {
    const char* Name;
    // A binary DXF, its length given so that the closing zero byte is kept; a text DXF cut before
    // its first "21" line; and sound DXF text under a .dwg name, which is refused all the same.
    QByteArray Content;
  } Cases[] = {{"pianta.dxf", QByteArray("AutoCAD Binary DXF\r\n\x1a\0", 22) + QByteArray(64, '\x01')},
               {"tagliato.dxf", Whole.left(Whole.indexOf("21\n"))},
               {"pianta.dwg", Whole}};
  for (const auto& C : Cases) {
    services_.ClearCalls();
    const QString File = Drawing(QString::fromLatin1(C.Name), C.Content);
    // Starts true, so the case also fails if the dialog is never opened.
    bool SaveEnabled = true;
    dialogs_.OnImportCad = [&SaveEnabled](ImportCadLogic& Logic) {
      SaveEnabled = Logic.SaveEnabled();
      EXPECT_FALSE(Logic.Save());
      TImportCADForm Form(Logic);
      EXPECT_FALSE(Form.btnSAVE()->isEnabled());
      EXPECT_FALSE(Form.btnZOOMIN()->isEnabled());
    };
    EXPECT_FALSE(ImportCadDrawing(services_, dialogs_, nullptr, File)) << C.Name;
    EXPECT_FALSE(SaveEnabled) << C.Name;
    // Exactly one message: the failed load tells it, and the Save tried in the dialog adds no
    // second.
    EXPECT_EQ(MessageTexts(), QStringList{kCadUnreadable}) << C.Name;
    EXPECT_FALSE(QFile::exists(Path(QFileInfo(File).completeBaseName() + ".JPG"))) << C.Name;
    QFile::remove(File);
  }
}

}  // namespace
}  // namespace arv
