// SaneScanner over the `test` backend of tests/fixtures/sane (two virtual
// devices, 40 x 60 mm colour pages at 50 dpi), and the conversion of SANE
// frames into pictures.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cstring>

#include "app/testing/sane_test_backend.h"
#include "app/ui/sane_scanner.h"

namespace arv {
namespace {

class SaneScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The configuration directory must be set before the backend is loaded, so that SANE finds the
    // fixture's devices and not those configured on the machine.
    qputenv("SANE_CONFIG_DIR", ARV_SANE_FIXTURES);
    KeepSaneTestBackendLoaded();
  }
};

TEST_F(SaneScannerTest, ListsTheTestDevicesByProductName) {
  SaneScanner scanner;
  // Both devices carry the same name, so a source is picked by its position in this list. Valid
  // positions are 0 and 1; 2 lies just past the end and must be refused without enabling anything.
  EXPECT_EQ(scanner.Sources(), QStringList(2, QStringLiteral("Noname frontend-tester")));
  EXPECT_FALSE(scanner.IsEnabled());
  EXPECT_FALSE(scanner.Enable(2));
  EXPECT_FALSE(scanner.IsEnabled());
}

TEST_F(SaneScannerTest, EachAcquirePressDeliversOnePageWithItsResolution) {
  SaneScanner scanner;
  ASSERT_EQ(scanner.Sources().size(), 2);
  // The spies are attached before Enable, so no signal sent from then on escapes the counts below.
  QSignalSpy pages(&scanner, &IScanner::PageAcquired);
  QSignalSpy closed(&scanner, &IScanner::Closed);
  QSignalSpy failed(&scanner, &IScanner::Failed);
  ASSERT_TRUE(scanner.Enable(1));
  ASSERT_NE(scanner.Dialog(), nullptr);
  EXPECT_FALSE(scanner.Dialog()->isModal());
  EXPECT_TRUE(scanner.Dialog()->isVisible());
  auto* acquire = scanner.Dialog()->findChild<QPushButton*>(QStringLiteral("buttonACQUISISCI"));
  auto* count = scanner.Dialog()->findChild<QLabel*>(QStringLiteral("labelPAGINE"));
  ASSERT_NE(acquire, nullptr);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(acquire->text(), QStringLiteral("Acquisisci pagina"));
  EXPECT_EQ(count->text(), QStringLiteral("Pagine acquisite: 0"));
  for (int page = 1; page <= 2; ++page) {
    acquire->click();
    // wait() sees only signals sent after it starts. The size is tested first, because a page that
    // arrived during the click would otherwise be waited for until the timeout.
    ASSERT_TRUE(pages.size() == page || pages.wait(10000)) << page;
    // The page signal can come while the scanner still counts as busy, so the next press waits
    // until scanning has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!scanner.IsScanning(), 10000);
  }
  EXPECT_EQ(failed.size(), 0);
  const QImage first = pages.at(0).at(0).value<QImage>();
  // At 50 dpi 40 mm are 78.7 pixels and 60 mm are 118.1; both are cut down to whole pixels.
  EXPECT_EQ(first.size(), QSize(78, 118));
  // There are 39.37 inches in a metre. QImage keeps whole dots per metre, so the quotient is only
  // close to 50 and has to be rounded.
  EXPECT_EQ(qRound(first.dotsPerMeterX() / 39.3700787), 50);
  // The label belongs to the dialog, so it is read before the dialog is closed.
  EXPECT_EQ(count->text(), QStringLiteral("Pagine acquisite: 2"));
  // "Fine" closes the dialog: the source is no longer enabled.
  scanner.Dialog()->findChild<QPushButton*>(QStringLiteral("buttonFINE"))->click();
  EXPECT_FALSE(scanner.IsEnabled());
  EXPECT_EQ(scanner.Dialog(), nullptr);
  EXPECT_EQ(closed.size(), 1);
}

TEST_F(SaneScannerTest, DisablingWhileAPageIsReadWaitsForTheWorker) {
  SaneScanner scanner;
  ASSERT_EQ(scanner.Sources().size(), 2);
  QSignalSpy closed(&scanner, &IScanner::Closed);
  ASSERT_TRUE(scanner.Enable(0));
  scanner.Acquire();
  // Disable comes straight after Acquire, with no event loop run in between. It must return with
  // scanning already over and Closed sent once.
  scanner.Disable();
  EXPECT_FALSE(scanner.IsEnabled());
  EXPECT_FALSE(scanner.IsScanning());
  EXPECT_EQ(closed.size(), 1);
  // A page the worker still sent is dropped with its source.
  QSignalSpy pages(&scanner, &IScanner::PageAcquired);
  // Events queued by the worker are delivered here, after the new spy is attached, so a late page
  // would be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(pages.size(), 0);
  // The device opens again.
  ASSERT_TRUE(scanner.Enable(0));
  scanner.Disable();
}

// Arguments for one SaneFrameToImage call and the expected outcome. FirstPixel is not looked at
// when Valid is false.
struct FrameCase {
  const char* Name;
  int Format, Depth, Pixels, BytesPerLine, Lines;
  QByteArray Bytes;
  bool Valid;
  QRgb FirstPixel;
};

class SaneFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SaneFrame, BecomesAPictureOrNothing) {
  const FrameCase& c = GetParam();
  const QImage image = SaneFrameToImage(c.Format, c.Depth, c.Pixels, c.BytesPerLine, c.Lines, c.Bytes, 100);
  // Validity is settled first, because a null picture has no pixel to read.
  ASSERT_EQ(!image.isNull(), c.Valid);
  if (!c.Valid) return;
  EXPECT_EQ(image.size(), QSize(c.Pixels, c.Lines));
  EXPECT_EQ(image.pixel(0, 0), c.FirstPixel);
  EXPECT_EQ(qRound(image.dotsPerMeterX() / 39.3700787), 100);
}

// Values above 127 wrap in the cast but keep their bit pattern: 200 is stored as the byte 0xC8.
QByteArray Bytes(std::initializer_list<int> Values) {
  QByteArray bytes;
  for (int v : Values) bytes.append(static_cast<char>(v));
  return bytes;
}

// Samples are copied in the byte order of the machine, which is how SANE delivers 16-bit data.
QByteArray Words(std::initializer_list<quint16> Values) {
  QByteArray bytes;
  for (quint16 v : Values) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
  return bytes;
}

// Valid frames cover padding after the pixels, a set bit as black in 1-bit grey, and 16-bit
// samples cut to their high byte (0x8000 gives 128, 0x0100 gives 1). Refused ones include 3 bytes
// where 2 lines of 6 need 12, a 6-byte line for 4 colour pixels that need 12, 1-bit colour, a
// single colour plane and a frame without lines. The names become test names, so they must be
// unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Frames, SaneFrame,
    ::testing::Values(FrameCase{"Gray8", 0, 8, 2, 2, 2, Bytes({10, 20, 30, 40}), true, qRgb(10, 10, 10)},
                      FrameCase{"Gray8Padded", 0, 8, 1, 4, 1, Bytes({99, 0, 0, 0}), true, qRgb(99, 99, 99)},
                      FrameCase{"Rgb8", 1, 8, 1, 3, 1, Bytes({200, 100, 50}), true, qRgb(200, 100, 50)},
                      FrameCase{"Gray1SetIsBlack", 0, 1, 8, 1, 1, Bytes({0x80}), true, qRgb(0, 0, 0)},
                      FrameCase{"Rgb16", 1, 16, 1, 6, 1, Words({0xFF00, 0x8000, 0x0100}), true, qRgb(255, 128, 1)},
                      FrameCase{"TooFewBytes", 1, 8, 2, 6, 2, Bytes({1, 2, 3}), false, 0},
                      FrameCase{"LineShorterThanPixels", 1, 8, 4, 6, 1, Bytes({1, 2, 3, 4, 5, 6}), false, 0},
                      FrameCase{"Rgb1", 1, 1, 8, 3, 1, Bytes({0, 0, 0}), false, 0},
                      FrameCase{"RedPlane", 2, 8, 1, 1, 1, Bytes({1}), false, 0},
                      FrameCase{"NoLines", 0, 8, 1, 1, 0, Bytes({}), false, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace arv
