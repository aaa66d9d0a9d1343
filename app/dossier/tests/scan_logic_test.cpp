// Scanning into PDF attachments: the button and the timer's states over a
// scripted scanner, the SANE `test` backend end to end, the pages of the
// PDF read with poppler and their placement found in a pdftoppm picture,
// and the private folder of the pages on every path.
#include <gtest/gtest.h>

#include <poppler-document.h>
#include <poppler-page.h>

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/dossier/attachment_folder.h"
#include "app/dossier/scan_logic.h"
#include "app/dossier/scan_pdf.h"
#include "app/dossier/scanner_form.h"
#include "app/store/message_boxes.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/sane_test_backend.h"
#include "app/ui/sane_scanner.h"

// QString lives in the global namespace, so the printer must be there too for GoogleTest to find
// it; failures then show text.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv {
namespace {

// Turns dots per inch into the dots per metre that QImage stores: 100 dpi becomes 3937.
constexpr double kMetresPerInch = 0.0254;

// The page as the scan sees it: a scripted chooser and owner.
class ScriptedScanPage : public IScanPage {
 public:
  // Keeps each list it is offered, so a test can tell whether the chooser was shown at all. A
  // Choice of -1 is a cancelled chooser.
  int ChooseScannerSource(const QStringList& Sources) override {
    Chooser << Sources;
    return Choice;
  }
  // The owner and tag are filled in even when HasOwner is false; only the returned value says
  // whether they count.
  bool ScanOwner(int& OwnerId, QString& Tag) override {
    OwnerId = Owner;
    Tag = OwnerTag;
    return HasOwner;
  }
  int ScanQuality() override { return Quality; }
  void ReloadScanList() override { ++Reloads; }

  QList<QStringList> Chooser;
  int Choice = 0;
  // Owner and tag make up the file name: 27 with "$SOG$" gives "$SOG$00027-PAG001.PDF", the number
  // padded to five digits.
  int Owner = 27;
  QString OwnerTag = QStringLiteral("$SOG$");
  bool HasOwner = true;
  int Quality = 50;
  int Reloads = 0;
};

// A picture of Width x Height pixels at Dpi, one colour with a lighter
// band so that JPEG has something to compress.
QImage Page(int Width, int Height, int Dpi, QRgb Colour = qRgb(30, 60, 120)) {
  QImage image(Width, Height, QImage::Format_RGB32);
  image.fill(Colour);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; x += 3) image.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 3) % 256, 90));
  // The resolution gives the picture its physical size: 40 x 60 pixels at 50 dpi are about 20 x 30
  // mm.
  image.setDotsPerMeterX(qRound(Dpi / kMetresPerInch));
  image.setDotsPerMeterY(qRound(Dpi / kMetresPerInch));
  return image;
}

struct PdfPageSize {
  double WidthMm, HeightMm;
};

std::vector<PdfPageSize> PdfPages(const QString& Path) {
  // Poppler hands over plain pointers that the caller owns, both for the document and for each
  // page. An unreadable file gives an empty list, which the tests' page counts reject.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(Path.toStdString()));
  std::vector<PdfPageSize> pages;
  if (!doc) return pages;
  for (int k = 0; k < doc->pages(); ++k) {
    std::unique_ptr<poppler::page> page(doc->create_page(k));
    const poppler::rectf box = page->page_rect();
    // PDF sizes are in points of 1/72 inch, so 595.28 points come out as 210 mm.
    pages.push_back({box.width() * 25.4 / 72, box.height() * 25.4 / 72});
  }
  return pages;
}

// Fixture for the scan logic over a scripted scanner and page. ButtonClick starts an acquisition,
// and the tests call Tick in place of the timer to move through the states "start", "scan", "done"
// and "idle", with "error" as the way out on failure. Finished PDFs land in work, and the private
// folder of the pages lies in temp until the acquisition ends.
class ScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.isValid());
    ASSERT_TRUE(temp.isValid());
    Services.SetScanner(&scanner);
    logic = std::make_unique<ScanLogic>(Services, page, work.path(), temp.path());
  }
  QStringList WorkFiles() const { return QDir(work.path()).entryList(QDir::Files, QDir::Name); }
  // Lists folders as well as files, because what could be left behind is the page folder itself.
  QStringList TempEntries() const { return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }
  // Ticks until the state is State (at most Ticks ticks); the states met.
  QStringList TickUntil(const QString& State, int Ticks = 10) {
    // Holds the state after each tick, repeats included, but not the one before the first tick.
    // The limit ends the loop when the state never comes.
    QStringList met;
    for (int k = 0; k < Ticks && logic->State() != State; ++k) {
      logic->Tick();
      met << logic->State();
    }
    return met;
  }

  QTemporaryDir work, temp;
  FakeAppServices Services;
  FakeScanner scanner;
  ScriptedScanPage page;
  // Declared last and so destroyed first, while the services, scanner, page and folders it was
  // given still exist.
  std::unique_ptr<ScanLogic> logic;
};

// The scripted scanner starts without sources. The state is still the empty text of a logic that
// has never run, and the timer must not start.
TEST_F(ScanTest, NoSourceShowsTheMessageAndLeavesTheStateAlone) {
  logic->ButtonClick();
  EXPECT_EQ(Services.DialogTexts(), QStringList{WithFinalPeriod(QString::fromUtf8(kNoScanner))});
  EXPECT_EQ(logic->State(), QString());
  EXPECT_FALSE(logic->TimerActive());
  // No scanning service at all: the same.
  Services.SetScanner(nullptr);
  logic->ButtonClick();
  EXPECT_EQ(Services.DialogTexts().size(), 2);
  EXPECT_EQ(logic->State(), QString());
}

struct ChoiceCase {
  const char* Name;
  int Sources;
  // With one source the chooser must not be asked; -1 in that case would show up as a cancellation
  // if it were.
  int Choice;            // the chooser's answer
  bool ChooserShown;
  const char* State;     // after the button
  // Index of the chosen source, or -1 when none was chosen, in which case the timer stays off.
  int Source;
};

class SourceChoice : public ScanTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SourceChoice, PicksTheSource) {
  const ChoiceCase& c = GetParam();
  for (int k = 0; k < c.Sources; ++k) scanner.SourceNames << QStringLiteral("Noname scanner %1").arg(k);
  page.Choice = c.Choice;
  logic->ButtonClick();
  EXPECT_EQ(page.Chooser.size(), c.ChooserShown ? 1 : 0);
  if (c.ChooserShown) EXPECT_EQ(page.Chooser.front(), scanner.SourceNames);
  EXPECT_EQ(logic->State(), QString::fromLatin1(c.State));
  EXPECT_EQ(logic->Source(), c.Source);
  EXPECT_EQ(logic->TimerActive(), c.Source >= 0);
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceChoice,
                         ::testing::Values(ChoiceCase{"One", 1, -1, false, "start", 0},
                                           ChoiceCase{"TwoSecondChosen", 2, 1, true, "start", 1},
                                           ChoiceCase{"TwoCancelled", 2, -1, true, "", -1}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ScanTest, ThePagesOfOneAcquisitionBecomeOneA4PdfAndTheFolderGoes) {
  scanner.SourceNames = {QStringLiteral("Noname scanner")};
  logic->ButtonClick();
  // A single tick leads from "start" to "scan", and it is this tick that enables the source.
  EXPECT_EQ(TickUntil(QStringLiteral("scan")), QStringList{QStringLiteral("scan")});
  EXPECT_EQ(scanner.EnabledIndex, 0);
  const QString folder = logic->PageFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_TRUE(folder.startsWith(temp.path() + u'/'));
  QList<QImage> pages;
  for (int k = 0; k < 120; ++k) pages << Page(40, 60, 50);
  scanner.Feed(pages);
  EXPECT_EQ(logic->PageCount(), 120);
  // Pages alone do not end an acquisition: as long as the source is enabled, three more ticks all
  // stay in "scan".
  EXPECT_EQ(TickUntil(QStringLiteral("done"), 3), QStringList(3, QStringLiteral("scan")));
  scanner.Disable();  // the user's "Fine"
  // After the source is disabled it takes two ticks, one to "done" and one to "idle".
  EXPECT_EQ(TickUntil(QStringLiteral("idle")), (QStringList{QStringLiteral("done"), QStringLiteral("idle")}));
  EXPECT_FALSE(logic->TimerActive());
  EXPECT_EQ(WorkFiles(), QStringList{QStringLiteral("$SOG$00027-PAG001.PDF")});
  EXPECT_EQ(PdfPages(work.filePath(QStringLiteral("$SOG$00027-PAG001.PDF"))).size(), 120u);
  EXPECT_FALSE(QFileInfo::exists(folder));
  EXPECT_EQ(TempEntries(), QStringList());
  // The list is reloaded once for the whole acquisition, not for each of the 120 pages.
  EXPECT_EQ(page.Reloads, 1);
}

TEST_F(ScanTest, FailingOrCancelledMidwayLeavesNothing) {
  scanner.SourceNames = {QStringLiteral("Noname scanner")};
  // The first round fails in the scanner, the second is cancelled by the user. The second also
  // shows that the button works again after "error".
  for (int round = 0; round < 2; ++round) {
    logic->ButtonClick();
    TickUntil(QStringLiteral("scan"));
    const QString folder = logic->PageFolder();
    scanner.Feed({Page(40, 60, 50), Page(40, 60, 50)});
    EXPECT_EQ(logic->PageCount(), 2);
    if (round == 0) {
      scanner.Fail(QStringLiteral("Errore di I/O"));
      EXPECT_EQ(logic->State(), QStringLiteral("error"));
      EXPECT_EQ(Services.DialogTexts().last(), QStringLiteral("Errore di I/O."));
    } else {
      logic->Cancel();
      EXPECT_EQ(logic->State(), QStringLiteral("idle"));
    }
    EXPECT_FALSE(logic->TimerActive());
    EXPECT_FALSE(scanner.IsEnabled());
    // Two pages were already stored, so both ways out have to remove the folder with its contents.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(TempEntries(), QStringList());
    EXPECT_EQ(WorkFiles(), QStringList());
  }
  // A source that cannot be enabled: "error", nothing left either.
  scanner.CanEnable = false;
  logic->ButtonClick();
  TickUntil(QStringLiteral("error"));
  EXPECT_EQ(logic->State(), QStringLiteral("error"));
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST_F(ScanTest, ScansTakeTheNextCounterAndTheRegisterIsOwnerOne) {
  scanner.SourceNames = {QStringLiteral("Noname scanner")};
  // One complete acquisition of a single page. The owner is read from page when it runs, so
  // changing page between calls changes the file name.
  const auto scanOne = [&] {
    logic->ButtonClick();
    TickUntil(QStringLiteral("scan"));
    scanner.Feed({Page(40, 60, 50)});
    scanner.Disable();
    TickUntil(QStringLiteral("idle"));
  };
  scanOne();
  scanOne();
  page.Owner = 1;
  page.OwnerTag.clear();
  scanOne();
  // The counter runs separately for each owner: subject 27 has 001 and 002, while owner 1 starts
  // at 001 again. The list is sorted by name, and "$" comes before the digits.
  EXPECT_EQ(WorkFiles(), (QStringList{QStringLiteral("$SOG$00027-PAG001.PDF"), QStringLiteral("$SOG$00027-PAG002.PDF"),
                                      QStringLiteral("00001-PAG001.PDF")}));
  AttachmentFolder attachments(Services, work.path());
  const QList<AttachmentRow> registered{
      {QStringLiteral("00001-PAG001.PDF"), work.filePath(QStringLiteral("00001-PAG001.PDF"))}};
  // Files of owner 1 with an empty tag form the document register, and those of subject 27 must
  // not appear in it.
  EXPECT_EQ(attachments.DocumentRegister(), registered);
  EXPECT_EQ(attachments.AttachmentList(27, QStringLiteral("$SOG$")).size(), 2);
  // A page without an owner keeps nothing.
  page.HasOwner = false;
  // The scan runs to its end, but without an owner no fourth PDF is written and the page folder is
  // still removed.
  scanOne();
  EXPECT_EQ(WorkFiles().size(), 3);
  EXPECT_EQ(TempEntries(), QStringList());
}

TEST(ScanPdf, APictureSitsAtItsSizeInTheMiddleOfTheA4Page) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("page.bmp"));
  // At 100 dpi this is 215.9 x 279.4 mm, wider than A4. Scaling by 210 / 215.9 gives 210 x 271.8
  // mm, which leaves (297 - 271.8) / 2 = 12.6 mm above, placed at 13.
  QImage image(850, 1100, QImage::Format_RGB32);
  image.fill(qRgb(20, 20, 20));
  image.setDotsPerMeterX(qRound(100 / kMetresPerInch));
  image.setDotsPerMeterY(qRound(100 / kMetresPerInch));
  ASSERT_TRUE(image.save(picture));
  const QString pdf = dir.filePath(QStringLiteral("scan.PDF"));
  WriteScanPdf({picture}, 80, pdf);
  const std::vector<PdfPageSize> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NEAR(pages[0].WidthMm, 210, 0.1);
  EXPECT_NEAR(pages[0].HeightMm, 297, 0.1);
  // Rendered at 100 dpi, the dark box of the picture.
  const QString png = dir.filePath(QStringLiteral("render"));
  // Needs pdftoppm on the machine; a program that cannot be started also gives a nonzero result.
  // With -singlefile the picture is named without a page number, as the base name plus ".png".
  ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"),
                              {QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-png"),
                               QStringLiteral("-singlefile"), pdf, png}),
            0);
  QImage rendered(png + QStringLiteral(".png"));
  ASSERT_FALSE(rendered.isNull());
  // The limits start inverted, so the first dark pixel sets them all. On a page without dark
  // pixels the width would come out negative and the checks below would fail.
  int top = -1, bottom = -1, left = rendered.width(), right = -1;
  for (int y = 0; y < rendered.height(); ++y)
    for (int x = 0; x < rendered.width(); ++x)
      if (qGray(rendered.pixel(x, y)) < 128) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  const double mmPerPixel = 25.4 / 100;
  // Both edges belong to the picture, hence the 1. A pixel is 0.254 mm, so the tolerance allows
  // for about two pixels of blurred edge.
  EXPECT_NEAR((right - left + 1) * mmPerPixel, 210, 0.6);
  EXPECT_NEAR((bottom - top + 1) * mmPerPixel, 271.8, 0.6);
  EXPECT_NEAR(top * mmPerPixel, 13, 0.6);
  EXPECT_EQ(PlaceScanPicture(215.9, 279.4).Top, 13);
}

TEST(ScanPdf, ALowerQualityGivesASmallerFile) {
  QTemporaryDir dir;
  const QString picture = dir.filePath(QStringLiteral("page.bmp"));
  ASSERT_TRUE(Page(400, 500, 100).save(picture));
  // Zero marks the first round, which has nothing to compare with; each later file must be smaller
  // than the one before.
  qint64 previous = 0;
  for (int quality : {90, 50, 10}) {
    const QString pdf = dir.filePath(QStringLiteral("q%1.PDF").arg(quality));
    WriteScanPdf({picture}, quality, pdf);
    const qint64 size = QFileInfo(pdf).size();
    if (previous > 0) EXPECT_LT(size, previous) << quality;
    previous = size;
  }
}

struct PlacementCase {
  const char* Name;
  double Width, Height;
  // In the order left, top, width, height, all in millimetres.
  ScanPlacement Expected;
};

class ScanPlacementCases : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(ScanPlacementCases, FitsAndCentres) {
  const PlacementCase& c = GetParam();
  const ScanPlacement p = PlaceScanPicture(c.Width, c.Height);
  EXPECT_NEAR(p.Width, c.Expected.Width, 0.01);
  EXPECT_NEAR(p.Height, c.Expected.Height, 0.01);
  // The offsets are compared exactly because they are whole millimetres, while the scaled sizes
  // may be fractions.
  EXPECT_EQ(p.Left, c.Expected.Left);
  EXPECT_EQ(p.Top, c.Expected.Top);
}

// A small picture is centred but not enlarged: (210 - 100) / 2 = 55 and (297 - 50) / 2 = 123.5,
// rounded to 124. Wide and Tall are halved to fit, keeping their proportions: 420 x 100 becomes
// 210 x 50 at top 124, and 100 x 594 becomes 50 x 297 at left (210 - 50) / 2 = 80.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ScanPlacementCases,
    ::testing::Values(PlacementCase{"Small", 100, 50, {55, 124, 100, 50}},
                      PlacementCase{"ExactA4", 210, 297, {0, 0, 210, 297}},
                      PlacementCase{"Wide", 420, 100, {0, 124, 210, 50}},
                      PlacementCase{"Tall", 100, 594, {80, 0, 50, 297}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(ScannerForm, ListsTheSourcesWithTheFirstSelected) {
  TScannerForm form({QStringLiteral("Noname uno"), QStringLiteral("Noname due")});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Scansione documenti"));
  auto* combo = form.findChild<QComboBox*>(QStringLiteral("cxComboBoxSOURCE"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentIndex(), 0);
  auto* label = form.findChild<QLabel*>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Selezione dispositivo:"));
  form.show();
  form.findChild<QPushButton*>(QStringLiteral("cxButtonANNULLA"))->click();
  // Cancelling gives -1 even though the combo box has its first entry selected; the index counts
  // only after OK.
  EXPECT_EQ(form.ChosenIndex(), -1);
  combo->setCurrentIndex(1);
  form.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_EQ(form.ChosenIndex(), 1);
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    form.grab().save(grabs + QStringLiteral("/scanner_form.png"));
}

// The whole path over the SANE test backend: three pages for subject 27.
TEST_F(ScanTest, TheSaneTestBackendGivesAThreePageA4Pdf) {
  // Set before the scanner object is made, because SANE looks up its configuration directory in
  // the environment.
  qputenv("SANE_CONFIG_DIR", ARV_SANE_FIXTURES);
  KeepSaneTestBackendLoaded();
  SaneScanner sane;
  Services.SetScanner(&sane);
  // The backend offers two sources, so the chooser is shown and the second one is taken.
  page.Choice = 1;
  logic->ButtonClick();
  ASSERT_EQ(page.Chooser.size(), 1);
  EXPECT_EQ(page.Chooser.front().size(), 2);
  // TickUntil leaves out the state it starts from, so "start" is put in by hand to check the whole
  // sequence.
  QStringList states{logic->State()};
  states << TickUntil(QStringLiteral("scan"));
  ASSERT_TRUE(sane.IsEnabled());
  QSignalSpy acquired(&sane, &IScanner::PageAcquired);
  for (int k = 1; k <= 3; ++k) {
    sane.Acquire();
    // The page may already have arrived, in which case waiting for another signal would only time
    // out. The wait also runs the event loop the scan needs.
    ASSERT_TRUE(acquired.size() >= k || acquired.wait(10000)) << k;
    // A page can be announced before the scanner has finished, so the next Acquire waits until it
    // is idle.
    QTRY_VERIFY_WITH_TIMEOUT(!sane.IsScanning(), 10000);
  }
  EXPECT_EQ(logic->PageCount(), 3);
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty() && sane.Dialog())
    sane.Dialog()->grab().save(grabs + QStringLiteral("/sane_dialog.png"));
  sane.Disable();
  states << TickUntil(QStringLiteral("idle"));
  EXPECT_EQ(states, (QStringList{QStringLiteral("start"), QStringLiteral("scan"), QStringLiteral("done"),
                                 QStringLiteral("idle")}));
  const QString pdf = work.filePath(QStringLiteral("$SOG$00027-PAG001.PDF"));
  const std::vector<PdfPageSize> pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 3u);
  for (const PdfPageSize& size : pages) {
    EXPECT_NEAR(size.WidthMm, 210, 0.1);
    EXPECT_NEAR(size.HeightMm, 297, 0.1);
  }
  EXPECT_EQ(TempEntries(), QStringList());
  if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
    QFile::copy(pdf, grabs + QStringLiteral("/sane_scan.pdf"));
  // The scanner is local to this test, while the services and the logic outlive it, so its address
  // is taken back before it is destroyed.
  Services.SetScanner(nullptr);
}

}  // namespace
}  // namespace arv
