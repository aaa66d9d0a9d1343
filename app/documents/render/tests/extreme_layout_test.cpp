// Documents read from outside RTF with measures at the reader's limits:
// the layout ends, the file is written, and its page count is PageCount's.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/documents/render/pdf_exporter.h"
#include "app/documents/rtf_reader.h"
#include "pdf_probe.h"

namespace arv {
namespace {

// One document of the suite. Name becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct Extreme {
  const char* Name;
  const char* Body;  // between "{\rtf1\ansi" and "}"
};

// In RTF \fs counts half points, so 3276 is 1638 points. Left and right margins of 9000 twips add
// up to 18000, more than an A4 sheet's 11906. \cellx gives a cell's right edge, so the second of
// two equal values describes a cell of no width.
const Extreme kExtremes[] = {
    {"huge_font", "\\fs3276 Grande\\par piccolo"},
    {"margins_beyond_paper", "\\margl9000\\margr9000\\margt9000\\margb9000 Testo oltre i margini\\par Altro\\par"},
    {"tiny_paper", "\\paperw200\\paperh200\\margl0\\margr0\\margt0\\margb0 Carta minuscola con molte parole\\par"},
    {"huge_paper", "\\paperw1000000\\paperh1000000 Carta enorme\\par"},
    {"indents_beyond_width", "\\pard\\li1000000\\ri1000000\\fi-1000000 Rientri\\par"},
    {"wide_cells", "\\trowd\\cellx1000000\\cellx1000000 \\pard\\intbl A\\cell B\\cell\\row"},
    {"tall_row", "\\trowd\\trrh1000000\\cellx5000 \\pard\\intbl Alta\\cell\\row Dopo\\par"},
    {"big_picture",
     "{\\pict\\pngblip\\picw3\\pich2\\picwgoal1000000\\pichgoal1000000 "
     "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc000410c70160041d205"
     "fb87f0b9480000000049454e44ae426082}\\par"},
    {"space_before_after", "\\sb1000000\\sa1000000 Spazi\\par Dopo\\par"},
};

class ExtremeLayoutTest : public ::testing::TestWithParam<Extreme> {};

// PageCount lays the document out a second time, so equal counts also show that the layout comes
// out the same twice.
TEST_P(ExtremeLayoutTest, IsWrittenWithItsPageCount) {
  // The blank ends the control word \ansi and is not text of the document.
  const QByteArray rtf = QByteArray("{\\rtf1\\ansi ") + GetParam().Body + "}";
  const RtfDocument doc = ReadRtf(rtf);
  QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("extreme-XXXXXX")));
  const QString path = dir.filePath(QStringLiteral("x.pdf"));
  ASSERT_TRUE(PdfExporter::Write(doc, path, PdfInfo::FromSettings(QStringLiteral("X"))).isEmpty());
  const int pages = PdfExporter::PageCount(doc);
  EXPECT_GE(pages, 1);
  EXPECT_EQ(testing_pdf::PdfPageCount(path), pages);
}

// The last argument names each case after its row, as in IsWrittenWithItsPageCount/huge_font.
INSTANTIATE_TEST_SUITE_P(Rtf, ExtremeLayoutTest, ::testing::ValuesIn(kExtremes),
                         [](const auto& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace arv
