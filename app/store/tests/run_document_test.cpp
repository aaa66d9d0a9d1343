/*
 * Tests a rich-text document made of paragraphs of formatted runs, through its selection,
 * replacement, RTF output and insertion of another document. Positions count characters of Text(),
 * where each paragraph ends with one line feed. The edits act on the current selection, so a test
 * sets it first and afterwards checks text, formats and caret. Insertion takes its source through
 * the IRichText interface and refuses a model it cannot read.
 */
#include "app/store/run_document.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace arv {
namespace {

// The first flag is bold and the second italic.
const CharFormat kPlain{}, kBold{true, false, false}, kItalic{false, true, false};

// Text() is "abcd\nef\n": a to d at 0 to 3, the first mark at 4, e and f at 5 and 6, the final
// mark at 7. The positions in the tests below refer to this layout.
RunDocument TwoParagraphs() { return RunDocument({{{"ab", kPlain}, {"cd", kBold}}, {{"ef", kItalic}}}); }

TEST(RunDocumentTest, TextAndClampedSelection) {
  RunDocument doc = TwoParagraphs();
  EXPECT_EQ(doc.Text(), QStringLiteral("abcd\nef\n"));
  struct Case {
    int Start, Length, SelStart, SelLength;
  };
  // The last valid caret is 7, before the final mark, so 50 becomes 7 and a selection of 10 from 6
  // shrinks to 1. A negative start moves to 0 and keeps its length.
  const Case cases[] = {{1, 2, 1, 2}, {-3, 2, 0, 2}, {6, 10, 6, 1}, {50, 1, 7, 0}};
  for (const Case& c : cases) {
    doc.SetSelection(c.Start, c.Length);
    EXPECT_EQ(doc.SelStart(), c.SelStart);
    EXPECT_EQ(doc.SelLength(), c.SelLength);
  }
}

TEST(RunDocumentTest, ReplaceKeepsTheFormatOfTheFirstCharacter) {
  struct Case {
    int Start, Length;
    const char* Text;
    const char* Result;
    int Probe;  // a position of the inserted text
    CharFormat Format;
  };
  const Case cases[] = {
      {2, 3, "XY", "abXYef\n", 2, kBold},          // across the paragraph mark, from a bold character
      {1, 2, "Z", "aZd\nef\n", 1, kPlain},         // a plain first character
      {4, 0, "!", "abcd!\nef\n", 4, kBold},        // a caret takes the character before it
      {0, 0, "1\r\n2", "1\n2abcd\nef\n", 2, kPlain},  // CR LF starts a paragraph
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Result);
    RunDocument doc = TwoParagraphs();
    doc.SetSelection(c.Start, c.Length);
    doc.ReplaceSelection(QString::fromLatin1(c.Text));
    EXPECT_EQ(doc.Text(), QString::fromLatin1(c.Result));
    EXPECT_EQ(doc.FormatAt(c.Probe), c.Format);
    EXPECT_EQ(doc.SelLength(), 0);
    // The caret ends behind the inserted text. CR LF counts as one character, so "1\r\n2" inserted
    // at 0 leaves it at 3.
    EXPECT_EQ(doc.SelStart(), c.Start + int(QString::fromLatin1(c.Text).replace("\r\n", "\n").size()));
  }
}

TEST(RunDocumentTest, RichTextEscapesAndMarksFormats) {
  RunDocument doc({{{"Studio {Alfa}\\", kPlain}, {"città", kBold}}});
  const QByteArray rtf = doc.RichText();
  EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
  // Braces and backslash are RTF syntax and need a backslash before them. The accented letter is
  // written as its hexadecimal code e0, and the bold run gets a group of its own so that the
  // format ends with it.
  EXPECT_TRUE(rtf.contains("\\pard Studio \\{Alfa\\}\\\\{\\b citt\\'e0}\\par}")) << rtf.toStdString();
}

TEST(RunDocumentTest, InsertAnotherDocumentAtTheSelection) {
  RunDocument doc = TwoParagraphs();
  const RunDocument source({{{"X", kItalic}}, {{"Y", kBold}}});
  doc.SetSelection(1, 1);
  doc.InsertRichText(source);
  // The selected "b" is replaced. The final paragraph mark of the source is not taken over, so "Y"
  // joins the rest "cd" of the split paragraph. Three characters went in at 1, which puts the
  // caret at 4.
  EXPECT_EQ(doc.Text(), QStringLiteral("aX\nYcd\nef\n"));
  EXPECT_EQ(doc.FormatAt(1), kItalic);
  EXPECT_EQ(doc.FormatAt(3), kBold);
  EXPECT_EQ(doc.SelStart(), 4);
}

// Another document model behind the seam.
class OtherDocument : public IRichText {
 public:
  QString Text() const override { return QStringLiteral("x\n"); }
  int SelStart() const override { return 0; }
  int SelLength() const override { return 0; }
  void SetSelection(int, int) override {}
  void ReplaceSelection(const QString&) override {}
  QByteArray RichText() const override { return "{\\rtf1 x}"; }
  void InsertRichText(const IRichText&) override {}
};

TEST(RunDocumentTest, AnUnreadableSourceThrowsAndChangesNothing) {
  RunDocument doc = TwoParagraphs();
  doc.SetSelection(0, 2);
  try {
    // The refusal has to come before the selection is deleted; the checks at the end find both the
    // text and the two selected characters unchanged.
    doc.InsertRichText(OtherDocument());
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), kRichTextInsertError);
  }
  EXPECT_EQ(doc.Text(), QStringLiteral("abcd\nef\n"));
  EXPECT_EQ(doc.SelLength(), 2);
}

}  // namespace
}  // namespace arv
