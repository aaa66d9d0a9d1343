/*
 * Checks the viewer at three levels: the size rule alone through a table, the logic against a
 * graphic field in a memory dataset, and the real window. Pictures are encoded in memory, so no
 * image files are needed. The window tests need a running QApplication, and those that open a
 * modal window act on it from a timer, because the call under test blocks until the window closes.
 */
#include "app/documents/viewer/picture_viewer_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "app/ui/picture_fields.h"
#include "engine/dataset/data_source.h"
#include "engine/dataset/field.h"
#include "engine/dataset/stream.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// Gives the encoded bytes of a picture in one plain colour. A format that cannot be written fails
// here, at its cause, and not just later as a picture that does not decode.
QByteArray Encoded(const QSize& Size, const char* Format, QColor Colour = QColor(0x20, 0x60, 0xA0)) {
  QImage image(Size, QImage::Format_RGB32);
  image.fill(Colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, Format));
  return bytes;
}

// One row of the table: the picture's size and the geometry expected for it, where an empty
// ScrollRange means that the window fits the picture.
struct SizeCase {
  QSize Picture, Window, ScrollRange;
};

class ViewerSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(ViewerSizes, WindowFitsSmallPicturesAndScrollsOverLargeOnes) {
  const SizeCase& c = GetParam();
  const ViewerGeometry g = ViewerGeometryFor(c.Picture);
  EXPECT_EQ(g.Window, c.Window);
  EXPECT_EQ(g.ScrollRange, c.ScrollRange);
}

const QSize kDesigned(kViewerDesignedWidth, kViewerDesignedHeight);

// The rows lie on both sides of the limits: 799 x 599 is the largest picture that still gets a
// fitted window, while 800 x 100 and 200 x 600 each reach just one limit and already get the
// designed size.
INSTANTIATE_TEST_SUITE_P(Table, ViewerSizes,
                         testing::Values(SizeCase{{100, 50}, {250, 200}, {}},
                                         SizeCase{{300, 120}, {310, 200}, {}},
                                         SizeCase{{700, 500}, {710, 526}, {}},
                                         SizeCase{{799, 599}, {809, 625}, {}},
                                         SizeCase{{800, 100}, kDesigned, {800, 100}},
                                         SizeCase{{200, 600}, kDesigned, {200, 600}},
                                         SizeCase{{1600, 1200}, kDesigned, {1600, 1200}}));

class FieldPictureTest : public testing::Test {
 protected:
  // Leaves one posted row without content, which gives SetContent a record to edit. Field is
  // fetched once and serves the whole test.
  void SetUp() override {
    T.AddColumn("IMMAGINEFSPZ", corvane::ftGraphic);
    T.Open();
    T.Append();
    T.Post();
    Field = static_cast<corvane::TBlobField*>(T.FieldByName("IMMAGINEFSPZ"));
  }
  // Replaces the blob of the current row, so one test can run several contents through the same
  // field.
  void SetContent(const QByteArray& Bytes) {
    T.Edit();
    corvane::TMemoryStream stream(Bytes.toStdString());
    Field->LoadFromStream(stream);
    T.Post();
  }
  corvane::TMemoryDataSet T;
  corvane::TBlobField* Field = nullptr;
};

TEST_F(FieldPictureTest, JpegAndBitmapFieldsAreDecodedByTheirClass) {
  const struct {
    const char* Format;
    QByteArray Prefix;  // the platform's graphic header before a bitmap
    const char* Class;
  } cases[] = {{"JPEG", {}, "JPEG"}, {"BMP", {}, "BMP"}, {"BMP", QByteArray("\x01\x00\x00\x01\x00\x00\x00\x00", 8), "BMP"}};
  for (const auto& c : cases) {
    QByteArray bytes = Encoded(QSize(120, 60), c.Format);
    if (!c.Prefix.isEmpty()) {
      QByteArray header = c.Prefix;
      const quint32 size = quint32(bytes.size());
      // Writes the bitmap's length into the header's last four bytes, lowest byte first; a length
      // of 300 (0x12C) becomes 2C 01 00 00.
      for (int i = 0; i < 4; ++i) header[4 + i] = char((size >> (8 * i)) & 0xFF);
      bytes.prepend(header);
    }
    SetContent(bytes);
    // The column has the same type in all three cases, so the answer has to come from the stored
    // bytes.
    EXPECT_EQ(IsBitmapField(Field), QLatin1String(c.Class) == QLatin1String("BMP")) << c.Format;
    PictureViewerLogic logic(Field);
    ASSERT_TRUE(logic.FormShow()) << c.Format;
    EXPECT_EQ(logic.GraphicClass(), QLatin1String(c.Class));
    EXPECT_EQ(logic.Image().size(), QSize(120, 60));
    // 120 x 60 would give 130 x 86, so both sides are raised to the minimum.
    EXPECT_EQ(logic.Geometry().Window, QSize(250, 200));
  }
  // The row now has content, but it does not decode; the geometry is then worked out from 0 x 0
  // and ends at the minimum size.
  SetContent(QByteArray("not a picture"));
  PictureViewerLogic garbage(Field);
  EXPECT_FALSE(garbage.FormShow());
  EXPECT_EQ(garbage.Geometry().Window, QSize(250, 200));
}

TEST(PictureViewerForm, ShowsAWidePictureInTheDesignedWindowAndScrollsOverIt) {
  PictureViewerLogic logic(Encoded(QSize(800, 100), "PNG"));
  TViewImgForm form(logic);
  form.show();
  // Lets the show and layout events run before sizes and scroll bars are read.
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Visualizzatore immagini"));
  EXPECT_EQ(form.size(), QSize(kViewerDesignedWidth, kViewerDesignedHeight));
  EXPECT_TRUE(form.Image1()->isVisible());
  EXPECT_FALSE(form.cxDBImage1()->isVisible());
  QScrollBar* bar = form.ScrollArea()->horizontalScrollBar();
  // The maximum is the content's width less the visible part, so adding the page step gives the
  // full width: 160 + 640 = 800.
  EXPECT_EQ(bar->maximum() + bar->pageStep(), 800);
  EXPECT_EQ(bar->value(), 0);
  // The picture is 100 high in a window of 480, so there is nothing to scroll downwards.
  EXPECT_EQ(form.ScrollArea()->verticalScrollBar()->maximum(), 0);
  ASSERT_EQ(form.PopupMenu1()->actions().size(), 1);
  EXPECT_EQ(form.PopupMenu1()->actions().at(0)->text(), QStringLiteral("Chiudi"));
  // With this variable set to a directory, a picture of the window is saved there; otherwise the
  // step is skipped.
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) form.grab().save(QDir(pictures).filePath(QStringLiteral("viewer-wide.png")));
  form.PopupMenu1()->actions().at(0)->trigger();
  EXPECT_FALSE(form.isVisible());
}

TEST(PictureViewerForm, ShowFieldPictureOpensTheFieldsPictureModally) {
  corvane::TMemoryDataSet table;
  table.AddColumn("IMMAGINEFSPZ", corvane::ftGraphic);
  table.Open();
  table.Append();
  corvane::TMemoryStream stream(Encoded(QSize(300, 120), "JPEG", QColor(0xC0, 0x40, 0x20)).toStdString());
  static_cast<corvane::TBlobField*>(table.FieldByName("IMMAGINEFSPZ"))->LoadFromStream(stream);
  table.Post();
  corvane::TDataSource source(nullptr);
  source.SetDataSet(&table);
  QSize window, picture;
  bool fieldShown = false, plainHidden = false;
  // Has to be set before ShowFieldPicture, which blocks; the timer fires inside the dialog's own
  // event loop. Values are copied into locals because the form is gone once the call returns.
  QTimer::singleShot(0, [&] {
    auto* form = qobject_cast<TViewImgForm*>(QApplication::activeModalWidget());
    ASSERT_NE(form, nullptr);
    window = form->size();
    picture = form->cxDBImage1()->pixmap().size();
    fieldShown = form->cxDBImage1()->isVisible();
    plainHidden = !form->Image1()->isVisible();
    const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
    if (!pictures.isEmpty()) form->grab().save(QDir(pictures).filePath(QStringLiteral("viewer-field.png")));
    // Ends the modal loop, without which ShowFieldPicture would not return.
    form->reject();
  });
  ShowFieldPicture(source, QStringLiteral("IMMAGINEFSPZ"));
  // 300 + 10 gives 310, while 120 + 26 = 146 is raised to 200.
  EXPECT_EQ(window, QSize(310, 200));
  EXPECT_EQ(picture, QSize(300, 120));
  EXPECT_TRUE(fieldShown);
  EXPECT_TRUE(plainHidden);
}

TEST(PictureViewerForm, NoPictureOpensNoWindow) {
  bool opened = false;
  QTimer guard;
  // Watches for a modal window and closes it, so a viewer opened by mistake fails the test instead
  // of blocking it.
  QObject::connect(&guard, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened = true;
      modal->close();
    }
  });
  guard.start(10);
  ShowPicture(QByteArray("no picture"));
  corvane::TMemoryDataSet table;
  table.AddColumn("IMMAGINEFSPZ", corvane::ftGraphic);
  table.Open();
  table.Append();
  // The posted row never receives a picture, which covers a field that exists but is empty.
  table.Post();
  corvane::TDataSource source(nullptr);
  source.SetDataSet(&table);
  ShowFieldPicture(source, QStringLiteral("IMMAGINEFSPZ"));  // empty
  ShowFieldPicture(source, QStringLiteral("FIGURA"));         // no such field
  EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace arv

