// The long-text editor: OK shown only when editable and enabled only after
// a change, "Annulla" answering the text passed in, and Italian spelling
// (elisions with either apostrophe, wrong words marked) when the
// dictionary is installed; without one the editor works and marks nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <ostream>

#include "app/ui/spell_checker.h"
#include "app/dossier/zel_editor_form.h"

namespace arv {
namespace {

// The system's dictionary folder; the test skips without it.
QString SystemDictionary() { return SpellChecker::DictionaryFolder({}); }

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would end the helper and let the test body go on.
#define REQUIRE_DICTIONARY()                                                             \
  if (SystemDictionary().isEmpty()) GTEST_SKIP() << "hunspell-it is not installed"

TEST(ZelEditorLogicTest, OkOnlyWhenEditableAndChanged) {
  // In a read-only editor a reported change does not enable OK, and Ok() refuses the new text and
  // leaves cResult as passed in.
  ZelEditorLogic readOnly(QStringLiteral("Note"), QStringLiteral("abc"), false);
  readOnly.FormShow();
  EXPECT_FALSE(readOnly.OkVisible());
  EXPECT_TRUE(readOnly.ReadOnly());
  readOnly.TextChanged(QStringLiteral("abcd"));
  EXPECT_FALSE(readOnly.OkEnabled());
  EXPECT_FALSE(readOnly.Ok(QStringLiteral("abcd")));
  EXPECT_EQ(readOnly.cResult, QStringLiteral("abc"));

  ZelEditorLogic logic(QStringLiteral("Descrizione"), QStringLiteral("abc"), true);
  logic.FormShow();
  EXPECT_TRUE(logic.OkVisible());
  EXPECT_FALSE(logic.OkEnabled());
  logic.TextChanged(QStringLiteral("abcd"));
  EXPECT_TRUE(logic.OkEnabled());
  // OK follows a comparison with the original text, not a flag set by the first change, so typing
  // a letter and removing it disables the button again.
  logic.TextChanged(QStringLiteral("abc"));
  EXPECT_FALSE(logic.OkEnabled()) << "back to the text passed in";
  EXPECT_FALSE(logic.Ok(QStringLiteral("abc")));
  // Ok() judges the text it is given, not the last one reported: TextChanged last saw "abc", yet
  // this new text is accepted.
  EXPECT_TRUE(logic.Ok(QStringLiteral("nuovo\r\ntesto")));
  EXPECT_EQ(logic.cResult, QStringLiteral("nuovo\r\ntesto"));
  // Annulla restores the original text even after an Ok() that was accepted.
  logic.Annulla();
  EXPECT_EQ(logic.cResult, QStringLiteral("abc"));
}

TEST(ZelEditorFormTest, WidgetsFollowTheLogic) {
  ZelEditorLogic logic(QStringLiteral("Descrizione intervento"), QStringLiteral("Testo"), true);
  // An empty dictionary folder keeps spelling out of this test, so it gives the same result on
  // machines with and without the dictionary.
  TZelEditorForm form(logic, {});
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Descrizione intervento"));
  EXPECT_EQ(form.cxRichEditDESCRIZIONE()->toPlainText(), QStringLiteral("Testo"));
  EXPECT_FALSE(form.cxButtonOK()->isHidden());
  EXPECT_FALSE(form.cxButtonOK()->isEnabled());
  form.cxRichEditDESCRIZIONE()->appendPlainText(QStringLiteral("altro"));
  EXPECT_TRUE(form.cxButtonOK()->isEnabled());
  form.cxButtonOK()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // appendPlainText starts a new paragraph, which toPlainText() returns as a single line feed; the
  // logic stores the text in that form.
  EXPECT_EQ(logic.cResult, QStringLiteral("Testo\naltro"));

  ZelEditorLogic shown(QStringLiteral("Note"), QStringLiteral("Testo"), false);
  TZelEditorForm readOnly(shown, {});
  EXPECT_TRUE(readOnly.cxButtonOK()->isHidden());
  EXPECT_TRUE(readOnly.cxRichEditDESCRIZIONE()->isReadOnly());
  readOnly.cxButtonANNULLA()->click();
  EXPECT_EQ(shown.cResult, QStringLiteral("Testo"));
}

// One layout with the size and font expected from it. A 0 stands for whatever a form built without
// a layout has, so the table holds no platform-dependent sizes.
struct LayoutCase {
  const char* Name;
  LongTextLayout Layout;
  int Width, Height, FontSize;  // expected; 0: the defaults
  bool Fixed;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.Name; }

class EditorLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(EditorLayouts, SizesAndFontApplyOnlyAboveZero) {
  const LayoutCase& c = GetParam();
  ZelEditorLogic logic(QStringLiteral("Note"), QStringLiteral("x"), true);
  // A second form without a layout supplies the reference values for the cases that expect 0.
  TZelEditorForm defaults(logic, {});
  TZelEditorForm form(logic, {}, c.Layout);
  EXPECT_EQ(form.width(), c.Width ? c.Width : defaults.width());
  EXPECT_EQ(form.height(), c.Height ? c.Height : defaults.height());
  EXPECT_EQ(form.cxRichEditDESCRIZIONE()->font().pointSize(),
            c.FontSize ? c.FontSize : defaults.cxRichEditDESCRIZIONE()->font().pointSize());
  // A window cannot be resized when its minimum and maximum sizes are equal. The comparison works
  // both ways: the other layouts must stay resizable.
  EXPECT_EQ(form.minimumSize() == form.maximumSize(), c.Fixed);
}

// The layout's braces hold font size, width, height and the fixed flag, while the expected values
// after them run width, height, font size. So {14, 700, 500, false} is expected as 700, 500, 14,
// and negative values count as not given.
INSTANTIATE_TEST_SUITE_P(Layouts, EditorLayouts,
                         testing::Values(LayoutCase{"Defaults", {}, 0, 0, 0, false},
                                         LayoutCase{"Sized", {14, 700, 500, false}, 700, 500, 14, false},
                                         LayoutCase{"NegativeIgnored", {-1, -5, 0, false}, 0, 0, 0, false},
                                         LayoutCase{"DialogBorder", {0, 640, 300, true}, 640, 300, 0, true}),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

TEST(SpellCheckerTest, DictionaryIsLookedForInTheCommonFolderFirst) {
  // The second argument takes the place of the system's folder, so an installed dictionary cannot
  // influence the result.
  QTemporaryDir common, empty;
  EXPECT_EQ(SpellChecker::DictionaryFolder(common.path(), empty.path()), QString());
  EXPECT_EQ(SpellChecker::DictionaryFolder({}, empty.path()), QString());
  // One file of the two is not a dictionary.
  QFile aff(common.path() + QStringLiteral("/it_IT.aff"));
  ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
  aff.write("SET UTF-8\n");
  aff.close();
  EXPECT_EQ(SpellChecker::DictionaryFolder(common.path(), empty.path()), QString());
  QFile dic(common.path() + QStringLiteral("/it_IT.dic"));
  ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
  // The first line of a .dic file is its word count, so this dictionary knows the single word
  // "casa" and rejects "cassa".
  dic.write("1\ncasa\n");
  dic.close();
  // The folder is accepted only now that both the .aff and the .dic file are in it.
  EXPECT_EQ(SpellChecker::DictionaryFolder(common.path(), empty.path()), common.path());
  SpellChecker own(common.path());
  EXPECT_TRUE(own.Present());
  EXPECT_TRUE(own.WordAccepted(QStringLiteral("casa")));
  EXPECT_FALSE(own.WordAccepted(QStringLiteral("cassa")));
}

// A dictionary in its own 8-bit encoding: words are converted to it, and a
// character it lacks makes the word wrong.
TEST(SpellCheckerTest, WordsAreConvertedToTheDictionarysEncoding) {
  QTemporaryDir common;
  QFile aff(common.path() + QStringLiteral("/it_IT.aff"));
  ASSERT_TRUE(aff.open(QIODevice::WriteOnly));
  aff.write("SET ISO8859-1\n");
  aff.close();
  QFile dic(common.path() + QStringLiteral("/it_IT.dic"));
  ASSERT_TRUE(dic.open(QIODevice::WriteOnly));
  // These are single ISO 8859-1 bytes, E0 for "à" and E9 for "é". As UTF-8 they would not be
  // valid, so the words match only if the checker converts to the encoding named by SET.
  dic.write("2\ncitt\xE0\nperch\xE9\n");
  dic.close();
  SpellChecker checker(SpellChecker::DictionaryFolder(common.path()));
  ASSERT_TRUE(checker.Present());
  EXPECT_TRUE(checker.WordAccepted(QStringLiteral("città")));
  EXPECT_TRUE(checker.WordAccepted(QStringLiteral("perché")));
  EXPECT_FALSE(checker.WordAccepted(QStringLiteral("citta")));
  // The last letter is U+0101, which ISO 8859-1 does not have. The word must be wrong, not reduced
  // to a similar one that might be accepted.
  EXPECT_FALSE(checker.WordAccepted(QStringLiteral("citt\u0101")));
}

struct WordCase {
  const char* Word;
  bool Accepted;
};
void PrintTo(const WordCase& c, std::ostream* os) { *os << c.Word; }

class ItalianWords : public testing::TestWithParam<WordCase> {};

TEST_P(ItalianWords, AreCheckedWithTheElisionRule) {
  REQUIRE_DICTIONARY();
  // Static, so that the dictionary is loaded once for all words. It comes after the skip, so it is
  // never built from an empty folder.
  static const SpellChecker checker(SystemDictionary());
  ASSERT_TRUE(checker.Present());
  EXPECT_EQ(checker.WordAccepted(QString::fromUtf8(GetParam().Word)), GetParam().Accepted) << GetParam().Word;
}

// Both the straight and the typographic apostrophe split an elision, and both halves count:
// "dell'ediffcio" fails on the word after it, "xq'edificio" on the part before it.
INSTANTIATE_TEST_SUITE_P(Words, ItalianWords,
                         testing::Values(WordCase{"edificio", true}, WordCase{"dell'edificio", true},
                                         WordCase{"l’impianto", true}, WordCase{"all’unità", true},
                                         WordCase{"ediffcio", false}, WordCase{"dell'ediffcio", false},
                                         WordCase{"xq'edificio", false}, WordCase{"perché", true}));

// The ranges the highlighter marked in the first block of Editor.
QList<QPair<int, int>> Marked(QPlainTextEdit& Editor) {
  QList<QPair<int, int>> out;
  // A syntax highlighter puts its formats in the block's layout and leaves the document's own
  // character formats alone, so they have to be read there. The underline style filters out
  // formats that are not spelling marks.
  for (const QTextLayout::FormatRange& range : Editor.document()->firstBlock().layout()->formats())
    if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) out.append({range.start, range.length});
  return out;
}

TEST(ZelEditorFormTest, MarksWrongWordsAsTheUserTypes) {
  REQUIRE_DICTIONARY();
  ZelEditorLogic logic(QStringLiteral("Descrizione"), QString(), true);
  TZelEditorForm form(logic, SystemDictionary());
  ASSERT_NE(form.Highlighter(), nullptr);
  const QString text = QStringLiteral("Isolamento dell'edificio e l’impianto: ediffcio");
  form.cxRichEditDESCRIZIONE()->setPlainText(text);
  // Only the last word is marked, from position 39 for 8 characters. The two elided words before
  // it, one with each apostrophe, stay clean.
  EXPECT_EQ(Marked(*form.cxRichEditDESCRIZIONE()), (QList<QPair<int, int>>{{int(text.indexOf(u"ediffcio")), 8}}));
  if (qEnvironmentVariableIsSet("ARV_GRAB_DIR")) {
    form.show();
    form.grab().save(qEnvironmentVariable("ARV_GRAB_DIR") + QStringLiteral("/long-text-editor.png"));
  }
}

TEST(ZelEditorFormTest, WithoutADictionaryItWorksAndMarksNothing) {
  QTemporaryDir empty;
  ZelEditorLogic logic(QStringLiteral("Descrizione"), QString(), true);
  TZelEditorForm form(logic, SpellChecker::DictionaryFolder(QString(), empty.path()));
  // Without a dictionary no highlighter is created at all, so code that uses Highlighter() has to
  // expect null.
  EXPECT_EQ(form.Highlighter(), nullptr);
  form.cxRichEditDESCRIZIONE()->setPlainText(QStringLiteral("ediffcio xyzzy"));
  EXPECT_TRUE(Marked(*form.cxRichEditDESCRIZIONE()).isEmpty());
  // OK depends on the change from the empty text alone; misspelled words do not hold it back.
  EXPECT_TRUE(form.cxButtonOK()->isEnabled());
  form.cxButtonOK()->click();
  EXPECT_EQ(logic.cResult, QStringLiteral("ediffcio xyzzy"));
}

}  // namespace
}  // namespace arv
