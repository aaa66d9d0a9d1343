// The sample report rendered with poppler and compared with committed
// reference pictures (tests/reference/sample-N.png, grey, 40 dpi). With
// ARV_UPDATE_RENDER_REFERENCES=1 the test writes the references instead;
// look at every page before committing them. ARV_RENDER_SAMPLE_OUT names a
// file that receives a copy of the sample PDF, and its name + ".rtf" the
// document as RTF, for looking at them and comparing with other programs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/documents/render/pdf_exporter.h"
#include "app/documents/rtf_writer.h"
#include "page_raster.h"
#include "pdf_probe.h"
#include "report_fixtures.h"

namespace arv {
namespace {

using namespace testing_pdf;
using namespace testing_render;

constexpr double kDpi = 40;
// A pixel differs when its grey level is off by more than this ...
constexpr int kPixelTolerance = 64;
// ... and a page matches when at most this share of its pixels differ.
constexpr double kPageTolerance = 0.004;

QString ReferencePath(int Page) {
  return QStringLiteral(ARV_RENDER_REFERENCE_DIR "/sample-%1.png").arg(Page + 1);
}

TEST(ReferencePagesTest, SampleReportMatchesItsReferences) {
  QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("ref-XXXXXX")));
  const QString png = dir.filePath(QStringLiteral("foto.png"));
  {
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(SolidPng(300, 150, QColor(40, 120, 200)));
  }
  TerControl ter;
  SampleReport(ter, 100, png);
  const QString pdf = dir.filePath(QStringLiteral("campione.pdf"));
  ASSERT_TRUE(PdfExporter::Write(ter.Document(), pdf, PdfInfo::FromSettings(QStringLiteral("Campione"))).isEmpty());
  if (const char* keep = std::getenv("ARV_RENDER_SAMPLE_OUT")) {
    QFile::remove(QString::fromLocal8Bit(keep));
    QFile::copy(pdf, QString::fromLocal8Bit(keep));
    QFile rtf(QString::fromLocal8Bit(keep) + QStringLiteral(".rtf"));
    if (rtf.open(QIODevice::WriteOnly)) rtf.write(WriteRtf(ter.Document()));
  }
  const int pages = PdfPageCount(pdf);
  ASSERT_GT(pages, 2);
  const bool update = std::getenv("ARV_UPDATE_RENDER_REFERENCES") != nullptr;
  if (!update) {
    EXPECT_FALSE(QFile::exists(ReferencePath(pages))) << "the reference has more pages";
  }
  for (int p = 0; p < pages; ++p) {
    const QImage page = RenderPage(pdf, p, kDpi).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(page.isNull());
    if (update) {
      ASSERT_TRUE(page.save(ReferencePath(p)));
      continue;
    }
    const QImage reference = QImage(ReferencePath(p)).convertToFormat(QImage::Format_Grayscale8);
    ASSERT_FALSE(reference.isNull()) << "no reference for page " << p + 1;
    ASSERT_EQ(page.size(), reference.size()) << p + 1;
    long long differing = 0;
    for (int y = 0; y < page.height(); ++y) {
      const uchar* a = page.constScanLine(y);
      const uchar* b = reference.constScanLine(y);
      for (int x = 0; x < page.width(); ++x) differing += std::abs(int(a[x]) - int(b[x])) > kPixelTolerance;
    }
    EXPECT_LE(double(differing) / (page.width() * page.height()), kPageTolerance) << "page " << p + 1;
  }
}

}  // namespace
}  // namespace arv
