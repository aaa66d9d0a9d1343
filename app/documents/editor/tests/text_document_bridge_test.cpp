/*
 * Tests the way from the RTF model to a QTextDocument and back. Small RTF samples and real seed
 * files are read, shown and converted back, and the structure must be the same both directly and
 * after being written as RTF. Further tests edit the text document in between, or start from an
 * empty one.
 */
#include "app/documents/editor/text_document_bridge.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"

namespace arv {
namespace {

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. After a failed
// open the result is empty, and the caller stops on that.
QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Path.toStdString();
  return file.readAll();
}

// Makes a real 4 by 3 picture, the size the sample declares with picw4 and pich3. RTF holds
// picture data as hex digits, hence toHex.
QByteArray PngHex() {
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(QColor(0x10, 0x80, 0x20));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png.toHex();
}

// Documents of the shapes the base texts and reports use.
QByteArray Sample(const char* Name) {
  // Shared header: font 2 is a symbol font through fcharset2, colour 2 is green and colour 3 a
  // light grey.
  const QByteArray head =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}"
      "{\\f2\\fnil\\fcharset2 Wingdings;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green128\\blue0;"
      "\\red200\\green200\\blue200;}\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134 ";
  // Wrapped so that == compares the characters; two const char pointers would be compared by
  // address.
  const QByteArray name(Name);
  if (name == "formats")
    return head +
           "\\pard\\qc\\sb120\\sa240\\f0\\fs28\\b Titolo\\b0\\par"
           "\\pard\\qj\\li567\\ri283\\fi-283\\f1\\fs22 Testo \\i corsivo\\i0 , \\ul sottolineato\\ul0 , "
           "\\cf2 verde\\cf0\\tab dopo\\line riga {\\f2\\'fe} casella\\par"
           "\\pard\\qr\\fs21 Bergamo, 5 novembre 2024\\par}";
  // The first table has rows with right edges 9000, then 4000, 6500, 9000, then 3000, 6500. The
  // edges do not line up and the last row ends early, so cells must span columns and part of the
  // grid stays uncovered. One cell also holds two paragraphs.
  if (name == "tables")
    return head +
           "\\pard\\f0\\fs20 Prima\\par"
           "\\trowd\\trrh350\\trgaph60\\clvertalc\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx9000"
           "\\pard\\intbl\\qc Didascalia\\cell\\row"
           "\\trowd\\trrh350\\clcbpat3\\cellx4000\\clvertalb\\cellx6500\\cellx9000"
           "\\pard\\intbl A\\cell\\pard\\intbl\\qr 1.234,50\\cell\\pard\\intbl due\\par righe\\cell\\row"
           "\\trowd\\cellx3000\\cellx6500"
           "\\pard\\intbl corta\\cell\\pard\\intbl riga\\cell\\row"
           "\\pard Dopo\\par"
           "\\trowd\\cellx4500\\cellx9000\\pard\\intbl X\\cell\\pard\\intbl Y\\cell\\row}";
  // A page break inside the first section, then a second section with landscape paper and its own
  // margins.
  if (name == "sections")
    return head +
           "\\pard\\f0\\fs20 Pagina uno\\par\\page\\pard Pagina due\\par"
           "\\sect\\sectd\\paperw16838\\paperh11906\\landscape\\margl919\\margr919\\margt953\\margb953"
           "\\pard Orizzontale\\par}";
  // The goal size of 600 by 450 twips differs from the pixel size of 4 by 3, so a mix-up of the
  // two would show.
  if (name == "picture")
    return head + "\\pard\\qc\\f0\\fs20 Logo {\\pict\\pngblip\\picw4\\pich3\\picwgoal600\\pichgoal450 " + PngHex() +
           "} fine\\par}";
  // An unknown name gives no bytes, which the round-trip test rejects before it reads anything.
  return {};
}

struct RoundTripCase {
  const char* Name;
  bool File;  // Name is a file of the seed (relative to data/system)
};

class BridgeRoundTrip : public testing::TestWithParam<RoundTripCase> {};

TEST_P(BridgeRoundTrip, WhatTheEditorShowsComesBackAsTheSameDocument) {
  const RoundTripCase& c = GetParam();
  const QByteArray rtf = c.File ? ReadFile(QStringLiteral(ARV_SOURCE_DIR "/data/system/") + QString::fromUtf8(c.Name))
                                : Sample(c.Name);
  ASSERT_FALSE(rtf.isEmpty());
  const RtfDocument doc = ReadRtf(rtf);
  QTextDocument text;
  ToTextDocument(doc, text);
  // Filling the document must not count as an edit, or a text that was merely opened would look
  // changed.
  EXPECT_FALSE(text.isModified());
  const RtfDocument back = FromTextDocument(text, doc);
  EXPECT_EQ(back.DumpStructure(), doc.DumpStructure());
  // As saved: the written RTF reads back the same.
  EXPECT_EQ(ReadRtf(WriteRtf(back)).DumpStructure(), ReadRtf(WriteRtf(doc)).DumpStructure());
}

// The cases are named by index because the file names contain slashes, spaces and an apostrophe,
// which test names may not have.
INSTANTIATE_TEST_SUITE_P(Documents, BridgeRoundTrip,
                         testing::Values(RoundTripCase{"formats", false}, RoundTripCase{"tables", false},
                                         RoundTripCase{"sections", false}, RoundTripCase{"picture", false},
                                         RoundTripCase{"FRONTESPIZI/STANDARD.RTF", true},
                                         RoundTripCase{"FRONTESPIZI/BASE_LANDSCAPE.RTF", true},
                                         RoundTripCase{"TESTI/Attestazione di affidamento dell'incarico.rtf", true},
                                         RoundTripCase{"TESTI/Informativa relativa al trattamento dei dati personali.rtf",
                                                       true}),
                         [](const testing::TestParamInfo<RoundTripCase>& Info) { return "Case" + std::to_string(Info.index); });

// Simulates typing at the end with a font and colour that the model's tables lack, so the
// conversion has to add entries to both.
TEST(Bridge, EditsReachTheModelWithNewFontsAndColours) {
  const RtfDocument doc = ReadRtf(Sample("formats"));
  QTextDocument text;
  ToTextDocument(doc, text);
  QTextCursor cursor(&text);
  cursor.movePosition(QTextCursor::End);
  QTextCharFormat f;
  f.setFontFamilies({QStringLiteral("DejaVu Serif")});
  f.setFontPointSize(13);
  f.setForeground(ColorFromWindows(8388608));
  f.setFontWeight(QFont::Bold);
  // The sample ends with a right-aligned paragraph; the text is added to it as a run of its own,
  // because its format differs.
  cursor.insertText(QStringLiteral(" aggiunto"), f);
  cursor.insertBlock();
  cursor.insertText(QStringLiteral("nuovo"));
  const RtfDocument back = FromTextDocument(text, doc);
  const auto& blocks = back.Sections.at(0).Blocks;
  // Three paragraphs from the sample plus the one split off.
  ASSERT_EQ(blocks.size(), 4u);
  const Paragraph& last = std::get<Paragraph>(blocks[2]);
  const Inline& added = last.Inlines.back();
  EXPECT_EQ(added.Text, QStringLiteral(" aggiunto"));
  EXPECT_EQ(back.Fonts.at(added.Format.Font).Name, QStringLiteral("DejaVu Serif"));
  // The model counts half points: 13 pt becomes 26.
  EXPECT_EQ(added.Format.HalfPoints, 26);
  EXPECT_TRUE(added.Format.Bold);
  EXPECT_EQ(back.ColorValue(added.Format.Color), 8388608);
  EXPECT_EQ(std::get<Paragraph>(blocks[3]).Format.Align, 2);  // the new paragraph keeps the format it split from
  // The section's page setup has no place in the text document, so it must come from the base
  // model.
  EXPECT_EQ(back.Sections.at(0).Page, doc.Sections.at(0).Page);
}

TEST(Bridge, EmptyDocumentStaysOneEmptyParagraph) {
  const RtfDocument doc;
  QTextDocument text;
  ToTextDocument(doc, text);
  EXPECT_EQ(FromTextDocument(text, doc).DumpStructure(), doc.DumpStructure());
  // Clearing also removes the stored properties, so the conversion has to manage with a bare block
  // that names no section.
  text.clear();
  EXPECT_EQ(FromTextDocument(text, doc).Sections.size(), 1u);
}

}  // namespace
}  // namespace arv
