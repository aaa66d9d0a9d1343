/*
 * Feeds RTF text to ReadRtf and checks the resulting document: its structure for a rich sample,
 * its plain text for small inputs, and the error offset for malformed ones. Round-trip tests pass
 * the document through WriteRtf and ReadRtf again and compare the DumpStructure texts, so they
 * notice only differences that the dump shows. The parameterised suites take their inputs from
 * tables, where a new case needs just one more row.
 */
#include "app/documents/rtf_reader.h"

#include <gtest/gtest.h>

#include "app/documents/rtf_writer.h"
#include "rtf_fixtures.h"

namespace arv {
namespace {

TEST(RtfReader, ReadsTheRichSampleIntoItsStructure) {
  const RtfDocument d = ReadRtf(testing_rtf::RichSample());
  ASSERT_EQ(d.Fonts.size(), 3u);
  EXPECT_EQ(d.Fonts[1].Name, QStringLiteral("Times New Roman"));
  EXPECT_TRUE(d.IsSymbolFont(2));
  EXPECT_EQ(d.ColorValue(1), 255);
  // Colour values hold red in the lowest byte: 192 + 192 * 256 + 192 * 65536 = 12632256. Index 1
  // is the first colour after the empty entry that opens the table.
  EXPECT_EQ(d.ColorValue(2), 12632256);
  ASSERT_EQ(d.Sections.size(), 2u);
  EXPECT_FALSE(d.Sections[0].Page.Landscape);
  EXPECT_EQ(d.Sections[0].Page.MarginTop, 1417);
  EXPECT_TRUE(d.Sections[1].Page.Landscape);
  EXPECT_EQ(d.Sections[1].Page.PaperWidth, 16838);
  EXPECT_EQ(d.Sections[1].Page.MarginLeft, 1000);

  const auto& blocks = d.Sections[0].Blocks;
  const Paragraph& first = std::get<Paragraph>(blocks[0]);
  EXPECT_EQ(first.Format.LeftIndent, 200);
  EXPECT_EQ(first.Format.SpaceAfter, 120);
  // The blanks between the formatted words are runs of their own, so bold, italic and underline
  // fall on runs 1, 3 and 5.
  ASSERT_EQ(first.Inlines.size(), 6u);
  EXPECT_TRUE(first.Inlines[1].Format.Bold);
  EXPECT_TRUE(first.Inlines[3].Format.Italic);
  EXPECT_TRUE(first.Inlines[5].Format.Underline);
  EXPECT_EQ(std::get<Paragraph>(blocks[1]).Format.Align, 1);
  // \fs counts half-points, so 28 is a 14 point font.
  EXPECT_EQ(std::get<Paragraph>(blocks[1]).Inlines[0].Format.HalfPoints, 28);
  EXPECT_EQ(std::get<Paragraph>(blocks[2]).Format.Align, 2);
  EXPECT_EQ(std::get<Paragraph>(blocks[2]).Inlines.back().kind, Inline::kSymbol);

  const Table& t = std::get<Table>(blocks[3]);
  ASSERT_EQ(t.Rows.size(), 2u);
  ASSERT_EQ(t.Rows[0].Cells.size(), 2u);
  EXPECT_EQ(t.Rows[0].Cells[0].Width, 3000);
  // \cellx gives a cell's right edge, not its width: 9000 - 3000 = 6000 here, and 6000 - 5000 =
  // 1000 in the second row.
  EXPECT_EQ(t.Rows[0].Cells[1].Width, 6000);
  EXPECT_EQ(t.Rows[1].Cells[0].Width, 5000);
  EXPECT_EQ(t.Rows[1].Cells[1].Width, 1000);
  EXPECT_EQ(t.Rows[0].MinHeight, 350);
  EXPECT_EQ(t.Rows[0].Cells[0].VAlign, 1);
  EXPECT_EQ(t.Rows[0].Cells[1].VAlign, 2);
  EXPECT_EQ(t.Rows[0].Cells[0].Border[kBorderTop], 10);
  // The first cell defines only its top and bottom borders. The left border of 20 belongs to the
  // second cell and must not leak into this one.
  EXPECT_EQ(t.Rows[0].Cells[0].Border[kBorderLeft], 0);
  EXPECT_EQ(t.Rows[0].Cells[1].Border[kBorderLeft], 20);
  EXPECT_EQ(d.ColorValue(t.Rows[0].Cells[0].BorderColor), 255);
  EXPECT_EQ(d.ColorValue(t.Rows[0].Cells[0].Fill), 12632256);
  // \par inside a cell starts another paragraph of the same cell; only \cell ends it.
  ASSERT_EQ(t.Rows[1].Cells[0].Paras.size(), 2u);
  EXPECT_EQ(t.Rows[1].Cells[0].Paras[1].Inlines[0].Text, QStringLiteral("Quattro"));

  const Paragraph& picture = std::get<Paragraph>(blocks[4]);
  const Inline& pic = picture.Inlines.back();
  ASSERT_EQ(pic.kind, Inline::kPicture);
  EXPECT_EQ(pic.Pict.Format, PictureFormat::Png);
  EXPECT_EQ(pic.Pict.Data, testing_rtf::PngBytes());
  EXPECT_EQ(pic.Pict.GoalWidth, 600);
  EXPECT_TRUE(d.Warnings.isEmpty());
  // The generator group holds this word, and its content must not reach the text.
  EXPECT_FALSE(d.Text().contains(QStringLiteral("Campione")));
}

TEST(RtfReader, WriteAndReadAgainGiveTheSameDump) {
  const RtfDocument first = ReadRtf(testing_rtf::RichSample());
  const QByteArray written = WriteRtf(first);
  const RtfDocument second = ReadRtf(written);
  EXPECT_EQ(second.DumpStructure(), first.DumpStructure()) << written.toStdString();
  // Written output is a fixed point: reading it and writing it again gives the same bytes, which
  // is stricter than an equal dump.
  EXPECT_EQ(WriteRtf(second), written);
}

TEST(RtfReader, DumpIsTheSameEveryRun) {
  EXPECT_EQ(ReadRtf(testing_rtf::RichSample()).DumpStructure(), ReadRtf(testing_rtf::RichSample()).DumpStructure());
  const QString dump = ReadRtf(testing_rtf::RichSample()).DumpStructure();
  // These literals pin the dump's layout, on which the round-trip tests rely. Margins stand as
  // left, right, top, bottom, and borders as top, bottom, left, right.
  EXPECT_TRUE(dump.contains(QStringLiteral("section 1 paper 16838x11906 landscape margins 1000 1000 900 900")));
  EXPECT_TRUE(dump.contains(
      QStringLiteral("cell 0 width 3000 valign 1 borders 10 10 0 0 bordercolor 255 fill 12632256")));
  // The sample gives this run no \fs, so 24 half-points is the default size.
  EXPECT_TRUE(dump.contains(QStringLiteral("run font 0 size 24 bold color auto \"grassetto\"")));
}

struct TextCase {
  const char* Name;
  const char* Rtf;
  const char* Text;  // UTF-8
};

class RtfTextCases : public testing::TestWithParam<TextCase> {};

TEST_P(RtfTextCases, GiveTheirText) {
  const RtfDocument d = ReadRtf(QByteArray(GetParam().Rtf));
  EXPECT_EQ(d.Text(), QString::fromUtf8(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RtfTextCases,
    testing::Values(TextCase{"hex", "{\\rtf1\\ansi perch\\'e8\\par}", "perchè\n"},
                    TextCase{"unicode", "{\\rtf1\\ansi perch\\u232?\\par}", "perchè\n"},
                    TextCase{"unicode_skip2", "{\\rtf1\\uc2 a\\u8364\\'80\\'80b\\par}", "a€b\n"},
                    TextCase{"negative_unicode", "{\\rtf1 \\u-3913?\\par}", "\xef\x82\xb7\n"},
                    TextCase{"cp1252_euro", "{\\rtf1 \\'80\\'93\\par}", "€“\n"},
                    TextCase{"star_group", "{\\rtf1{\\*\\generator x;}testo\\par}", "testo\n"},
                    TextCase{"unknown_group", "{\\rtf1{\\foo nascosto {annidato}}visibile\\par}", "visibile\n"},
                    TextCase{"info_group", "{\\rtf1{\\info{\\title Titolo}}corpo\\par}", "corpo\n"},
                    TextCase{"field_result", "{\\rtf1{\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}\\par}", "7\n"},
                    TextCase{"escapes", "{\\rtf1 a\\{b\\}c\\\\d\\~e\\tab f\\line g\\par}", "a{b}c\\d\xc2\xa0" "e\tf\vg\n"},
                    TextCase{"word_group", "{\\rtf1{\\rtlch\\fcs1 \\ltrch\\lang1040 parola}\\par}", "parola\n"},
                    TextCase{"bin_skipped", "{\\rtf1 a\\bin3 xyzb\\par}", "ab\n"},
                    TextCase{"no_final_par", "{\\rtf1 ultimo}", "ultimo\n"},
                    TextCase{"trailing_bytes", "{\\rtf1 fine\\par}\r\n\x00", "fine\n"}),
    [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.Name); });

// The metafile's bytes are dropped, but the picture stays in the paragraph with its goal size, so
// the space it takes is kept.
TEST(RtfReader, AWindowsMetafileBecomesAnEmptyBoxWithOneWarning) {
  const RtfDocument d = ReadRtf("{\\rtf1 {\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 0102030405}\\par}");
  ASSERT_EQ(d.Warnings.size(), 1);
  const Paragraph& p = std::get<Paragraph>(d.Sections[0].Blocks[0]);
  ASSERT_EQ(p.Inlines.size(), 1u);
  EXPECT_EQ(p.Inlines[0].kind, Inline::kPicture);
  EXPECT_EQ(p.Inlines[0].Pict.Format, PictureFormat::None);
  EXPECT_TRUE(p.Inlines[0].Pict.Data.isEmpty());
  EXPECT_EQ(p.Inlines[0].Pict.GoalWidth, 1500);
}

// \shppict is read although it is a starred group. Reading the fallback as well would give a
// second picture and a metafile warning.
TEST(RtfReader, TakesTheShapePictureAndLeavesItsFallback) {
  const QByteArray rtf = QByteArray("{\\rtf1 {\\*\\shppict{\\pict\\pngblip ") + testing_rtf::kPngHex +
                         "}}{\\nonshppict{\\pict\\wmetafile8 0102}}\\par}";
  const RtfDocument d = ReadRtf(rtf);
  EXPECT_TRUE(d.Warnings.isEmpty());
  const Paragraph& p = std::get<Paragraph>(d.Sections[0].Blocks[0]);
  ASSERT_EQ(p.Inlines.size(), 1u);
  EXPECT_EQ(p.Inlines[0].Pict.Format, PictureFormat::Png);
  // Without \picw the size comes from the PNG header, at 96 dpi.
  EXPECT_EQ(p.Inlines[0].Pict.PixelWidth, 3);
  // 3 pixels * 1440 / 96 = 45 twips, and 2 pixels give 30.
  EXPECT_EQ(p.Inlines[0].Pict.GoalWidth, 45);
  EXPECT_EQ(p.Inlines[0].Pict.GoalHeight, 30);
}

// The font's name decides here, since its charset is 0. Code 61694 is U+F0FE, whose low byte is
// the glyph 0xFE; the \'3f after it is only the fallback and adds no second symbol.
TEST(RtfReader, AWingdingsFontIsASymbolFontWhateverItsCharset) {
  const RtfDocument d = ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset0 Wingdings;}}{\\f1 \\u61694\\'3f}\\par}");
  EXPECT_TRUE(d.IsSymbolFont(1));
  const Paragraph& p = std::get<Paragraph>(d.Sections[0].Blocks[0]);
  ASSERT_EQ(p.Inlines.size(), 1u);
  EXPECT_EQ(p.Inlines[0].Symbol, 0xFE);
}

TEST(RtfReader, ASymbolFontGivesSymbolsFromBytesAndPrivateUseCodes) {
  const RtfDocument d =
      ReadRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset2 Wingdings;}}{\\f1 \\'fe\\u61551?\\'a8} x\\par}");
  const Paragraph& p = std::get<Paragraph>(d.Sections[0].Blocks[0]);
  ASSERT_GE(p.Inlines.size(), 3u);
  // The first and third glyphs come from bytes, the second from 61551, which is U+F06F. The
  // question mark is skipped as its fallback.
  EXPECT_EQ(p.Inlines[0].Symbol, 0xFE);
  EXPECT_EQ(p.Inlines[1].Symbol, 0x6F);
  EXPECT_EQ(p.Inlines[2].Symbol, 0xA8);
  EXPECT_EQ(p.Inlines[2].Format.Font, 1);
}

// Rtf is a byte array and not a C string because one input holds zero bytes. Offset counts bytes
// from the start of the input.
struct BadCase {
  const char* Name;
  QByteArray Rtf;
  qsizetype Offset;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
// contents, which can be 100,000 braces long.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Name; }

class RtfBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(RtfBadInput, RaisesTheInvalidFileErrorAtItsOffset) {
  try {
    ReadRtf(GetParam().Rtf);
    FAIL() << "no error";
  } catch (const ERtfError& e) {
    EXPECT_STREQ(e.what(), "File RTF non valido");
    EXPECT_EQ(e.Offset(), GetParam().Offset) << e.Detail().toStdString();
  }
}

// The header is 6 bytes long and opens the first group, so the n further braces start at offset 6.
QByteArray Nested(int n) { return "{\\rtf1" + QByteArray(n, '{'); }

// For a bad control word the offset is that of its backslash: "{\rtf1 " takes 7 bytes, so the word
// after it gives 7. In decreasing_cellx the second \cellx stands at 6 + 6 + 9 = 21. Input that
// ends too early gives its length, as in 6 + 9 = 15 for the font table. With one group already
// open, kRtfMaxDepth - 1 more are accepted and the next brace fails.
INSTANTIATE_TEST_SUITE_P(
    Table, RtfBadInput,
    testing::Values(BadCase{"truncated_font_table", "{\\rtf1{\\fonttbl", 15},
                    BadCase{"nested_groups", Nested(100000), 6 + kRtfMaxDepth - 1},
                    BadCase{"bin_past_the_end", "{\\rtf1 \\bin999999999 0123456789}", 7},
                    BadCase{"negative_picture_width", "{\\rtf1{\\pict\\picw-5 00}}", 12},
                    BadCase{"not_rtf", QByteArray("PK\x03\x04\x14\x00\x06\x00", 8), 0},
                    BadCase{"empty", "", 0},
                    BadCase{"bad_hex", "{\\rtf1 \\'zz}", 7},
                    BadCase{"huge_number", "{\\rtf1 \\fs99999999999}", 7},
                    BadCase{"long_word", "{\\rtf1 \\" + QByteArray(40, 'a') + "}", 7},
                    BadCase{"decreasing_cellx", "{\\rtf1\\trowd\\cellx500\\cellx400 a\\cell\\row}", 21},
                    BadCase{"font_size_zero", "{\\rtf1 \\fs0 a}", 7}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.Name); });

TEST(RtfReader, TextAfterTheDocumentGroupIsIgnoredButAnExtraCloseIsNotReached) {
  // The reader stops at the end of the outermost group.
  EXPECT_EQ(ReadRtf("{\\rtf1 a}}").Text(), QStringLiteral("a\n"));
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

struct RoundTripCase {
  const char* Name;
  const char* Rtf;
};

class RtfRoundTripCases : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTripCases, ReadWriteReadKeepsTheStructure) {
  const RtfDocument first = ReadRtf(QByteArray(GetParam().Rtf));
  const QByteArray written = WriteRtf(first);
  // Both dumps are compared as standard strings so that a failure prints them readably, with the
  // written RTF beside them.
  EXPECT_EQ(ReadRtf(written).DumpStructure().toStdString(), first.DumpStructure().toStdString()) << written.toStdString();
}

// These inputs are readable but irregular, for example three \cell for one \cellx, table text
// without a \cell, or a border colour without a border. What the reader makes of them must be
// something the writer can express, or the second reading would differ.
INSTANTIATE_TEST_SUITE_P(
    Table, RtfRoundTripCases,
    testing::Values(
        RoundTripCase{"landscape_then_portrait", "{\\rtf1\\landscape\\paperw16838\\paperh11906 a\\par\\sect\\sectd b\\par}"},
        RoundTripCase{"border_colour_without_width",
                      "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\trowd\\clbrdrt\\brdrnone\\brdrcf1\\cellx100 x\\cell\\row}"},
        RoundTripCase{"symbol_font_text", "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 \\u8364?\\~a \\{\\par}"},
        RoundTripCase{"picture_scale_zero", "{\\rtf1{\\pict\\pngblip\\picw3\\pich2\\picscalex0 00}\\par}"},
        RoundTripCase{"box_with_pixel_size", "{\\rtf1{\\pict\\emfblip\\picw30\\pich20}\\par}"},
        RoundTripCase{"late_font_table", "{\\rtf1 a{\\fonttbl{\\f0\\fcharset2 Wingdings;}}b\\par}"},
        RoundTripCase{"second_colour_table", "{\\rtf1{\\colortbl;\\red9\\green9\\blue9;}{\\colortbl;;;}\\cf1 a\\par}"},
        RoundTripCase{"control_codes", "{\\rtf1 a\\u13?\\u9?b\\par}"},
        RoundTripCase{"cells_beyond_their_definitions", "{\\rtf1\\trowd\\cellx100 a\\cell b\\cell\\cell\\row c\\par}"},
        RoundTripCase{"text_in_a_table_without_cell", "{\\rtf1\\intbl a\\par\\pard b\\par}"},
        RoundTripCase{"page_breaks", "{\\rtf1\\page a\\page\\page b\\par\\sect}"}),
    [](const testing::TestParamInfo<RoundTripCase>& i) { return std::string(i.param.Name); });

TEST(RtfReader, FontAndColourTablesCountOnlyInTheHeader) {
  const RtfDocument d = ReadRtf("{\\rtf1{\\colortbl;\\red9\\green9\\blue9;}a{\\fonttbl{\\f0\\fcharset2 Wingdings;}}{\\colortbl;;}b\\par}");
  EXPECT_EQ(d.Text(), QStringLiteral("ab\n"));
  // No font table precedes the text, so the document keeps a single default font. The late table
  // neither adds Wingdings nor turns font 0 into a symbol font.
  EXPECT_EQ(d.Fonts.size(), 1u);
  EXPECT_FALSE(d.IsSymbolFont(0));
  // The empty entry and the 9, 9, 9 colour of the header; the late table appends nothing.
  EXPECT_EQ(d.Colors.size(), 2u);
}

}  // namespace
}  // namespace arv
