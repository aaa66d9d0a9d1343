/*
 * Exercises the base text editor twice: first through its logic object alone, then through the
 * real window with mouse clicks, key strokes and menu actions. The fixture writes a small
 * two-paragraph RTF file into a temporary folder, opens the logic on it and gives it fake services
 * that record dialog texts and hand out queued answers. Tests change the text, then look at the
 * live document, at the model made from it, or at the bytes on disk read back through ReadRtf. An
 * answer has to be queued before the click that asks the question.
 */
#include "app/documents/editor/base_text_editor_logic.h"

#include <gtest/gtest.h>

#include <optional>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "app/documents/editor/base_text_editor_form.h"
#include "app/documents/editor/text_document_bridge.h"
#include "app/documents/rtf_reader.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/spell_checker.h"

namespace arv {
namespace {

// The title is bold, centred and 14 pt (fs28 is in half points); the body is plain, left aligned
// and 11 pt. Tests rely on these values and on "Delega" and "delega" differing only in case.
constexpr const char* kText =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
    "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134 "
    "\\pard\\qc\\f0\\fs28\\b Delega\\b0\\par"
    "\\pard\\f0\\fs22 Il sottoscritto $ILSOTTOSCRITTO$ delega il tecnico.\\par}";

class BaseTextEditorTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    File = dir_.filePath(QStringLiteral("Delega.rtf"));
    WriteFile(kText);
    Logic = Make(QStringLiteral(ARV_SEED_DIR), QLatin1String(kSystemDictionaryFolder));
  }
  // Both dictionary arguments can be replaced, so a test can open a second editor on the same file
  // with another spelling setup. FormShow runs here, so callers get an editor that is already
  // opened.
  std::unique_ptr<BaseTextEditorLogic> Make(const QString& CommonPath, const QString& Search) {
    auto logic = std::make_unique<BaseTextEditorLogic>(Services, File, QStringLiteral(ARV_SEED_DIR), CommonPath, Search);
    logic->FormShow();
    return logic;
  }
  // Returns void because the ASSERT macros leave the function with a plain return. Truncating
  // matters when the new content is shorter than the old.
  void WriteFile(const QByteArray& Bytes) {
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
  }
  // A file that cannot be opened gives an empty array, which lets a test compare a missing file
  // with empty content.
  QByteArray FileBytes() const {
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The position of Word in the text.
  int At(const QString& Word) const { return Logic->Document().toPlainText().indexOf(Word); }
  // The search behind At is case sensitive, so "delega" is the body word and "Delega" the title.
  // Plain text has one character for each block separator, so its indexes serve as document
  // positions. A missing word gives -1, which is passed on unchecked.
  void Select(const QString& Word) { Logic->SetSelection(At(Word), int(Word.size())); }
  // The format of the character at Pos.
  QTextCharFormat FormatAt(int Pos) const {
    // A cursor reports the format of the character before it, hence the step to Pos + 1 to read
    // the one at Pos.
    QTextCursor c(&Logic->Document());
    c.setPosition(Pos + 1);
    return c.charFormat();
  }

  QTemporaryDir dir_;
  QString File;
  FakeAppServices Services;
  std::unique_ptr<BaseTextEditorLogic> Logic;
};

// Has reads the style from the document's characters, Shown from the state of the bar; a case
// passes only if the two agree.
struct StyleCase {
  int Style;
  bool (*Has)(const QTextCharFormat&);
  bool (*Shown)(const FormatBarState&);
};

class StyleToggles : public BaseTextEditorTest, public testing::WithParamInterface<StyleCase> {};

// The second argument of ToggleFontStyle is how the button looked when pressed: false adds the
// style, true takes it away. The current format of the text is not passed, so the caller has to
// give the state the bar shows.
TEST_P(StyleToggles, ButtonShownDownRemovesTheStyleShownUpAddsIt) {
  const StyleCase& c = GetParam();
  Select(QStringLiteral("tecnico"));
  EXPECT_FALSE(c.Shown(Logic->BarState()));
  Logic->ToggleFontStyle(c.Style, false);
  EXPECT_TRUE(c.Has(FormatAt(At(QStringLiteral("tecnico")))));
  // "tecnico" has seven letters, so + 6 is its last one; together with the check before, both ends
  // of the selection are covered.
  EXPECT_TRUE(c.Has(FormatAt(At(QStringLiteral("tecnico")) + 6)));
  // A word of the same paragraph outside the selection must stay as it was, which shows that the
  // style is not set on the whole block.
  EXPECT_FALSE(c.Has(FormatAt(At(QStringLiteral("delega")))));
  EXPECT_TRUE(c.Shown(Logic->BarState()));
  Logic->ToggleFontStyle(c.Style, true);
  EXPECT_FALSE(c.Has(FormatAt(At(QStringLiteral("tecnico")))));
  EXPECT_FALSE(c.Shown(Logic->BarState()));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, StyleToggles,
    testing::Values(StyleCase{kStyleBold, [](const QTextCharFormat& F) { return F.fontWeight() >= QFont::Bold; },
                              [](const FormatBarState& S) { return S.Bold; }},
                    StyleCase{kStyleItalic, [](const QTextCharFormat& F) { return F.fontItalic(); },
                              [](const FormatBarState& S) { return S.Italic; }},
                    StyleCase{kStyleUnderline, [](const QTextCharFormat& F) { return F.fontUnderline(); },
                              [](const FormatBarState& S) { return S.Underline; }}));

// In the braces the first flag is bold, the fifth centred and the sixth right. Alignment 2 means
// right and 0 left, as in the model's paragraph format.
TEST_F(BaseTextEditorTest, TheBoldTitleShowsBoldAndCentred) {
  Select(QStringLiteral("Delega"));
  EXPECT_EQ(Logic->BarState(), (FormatBarState{true, false, false, false, true, false}));
  Logic->SetAlignment(2);
  EXPECT_EQ(Logic->BarState(), (FormatBarState{true, false, false, false, false, true}));
  Logic->SetAlignment(0);
  EXPECT_TRUE(Logic->BarState().Left);
}

// A Windows colour value has red in its lowest byte, then green, then blue. So 255 is pure red,
// 32768 is 128 << 8, a half green, and 8388608 is 128 << 16, a half blue.
TEST_F(BaseTextEditorTest, ColoursSetTheirWindowsValueAndUndoRedoRestoreIt) {
  ASSERT_EQ(std::size(kColourItems), 16u);
  const struct {
    const char* Caption;
    int Value;
  } cases[] = {{"Verde", 32768}, {"Blu scuro", 8388608}, {"Rosso", 255}, {"Bianco", 16777215}};
  for (const auto& c : cases) {
    const auto item = std::find_if(std::begin(kColourItems), std::end(kColourItems), [&](const ColourItem& i) {
      return QString::fromUtf8(i.Caption) == QString::fromUtf8(c.Caption);
    });
    ASSERT_NE(item, std::end(kColourItems)) << c.Caption;
    EXPECT_EQ(item->Value, c.Value);
    Select(QStringLiteral("tecnico"));
    // The colour is set as one undo step: a single Undo further down must bring back the
    // uncoloured text, and a single Redo the colour.
    Logic->SetSelectionColor(item->Value);
    const int pos = At(QStringLiteral("tecnico"));
    EXPECT_EQ(ColorValueOf(FormatAt(pos)), c.Value) << c.Caption;
    // The saved document holds the colour on that run.
    const RtfDocument doc = Logic->EditedDocument();
    // Block 0 is the title, block 1 the body paragraph that holds the word.
    const Paragraph& p = std::get<Paragraph>(doc.Sections.at(0).Blocks.at(1));
    const auto run = std::find_if(p.Inlines.begin(), p.Inlines.end(),
                                  [](const Inline& i) { return i.Text.contains(QStringLiteral("tecnico")); });
    ASSERT_NE(run, p.Inlines.end());
    // The run stores an index into the document's colour table, so it has to be resolved with
    // ColorValue before it is compared.
    EXPECT_EQ(doc.ColorValue(run->Format.Color), c.Value) << c.Caption;
    Logic->Undo();
    // Text without a colour of its own reads as 0.
    EXPECT_EQ(ColorValueOf(FormatAt(pos)), 0) << c.Caption;
    Logic->Redo();
    EXPECT_EQ(ColorValueOf(FormatAt(pos)), c.Value) << c.Caption;
    // Leaves the text uncoloured again, so that the next case starts from the same state.
    Logic->Undo();
  }
}

// The offered data has bold italic HTML as well as plain text, but only the plain part is handed
// over. The inserted word must therefore look like the body around it: neither bold nor italic,
// and 11 pt.
TEST_F(BaseTextEditorTest, PasteAsTextTakesTheCaretsFormat) {
  QMimeData clipboard;
  clipboard.setHtml(QStringLiteral("<b><i>grassetto</i></b>"));
  clipboard.setText(QStringLiteral("grassetto"));
  const int pos = At(QStringLiteral("tecnico"));
  Logic->SetSelection(pos, 0);
  Logic->PasteAsText(clipboard.text());
  EXPECT_EQ(Logic->Document().toPlainText().mid(pos, 9), QStringLiteral("grassetto"));
  EXPECT_LT(FormatAt(pos + 2).fontWeight(), int(QFont::Bold));
  EXPECT_FALSE(FormatAt(pos + 2).fontItalic());
  EXPECT_EQ(FormatAt(pos + 2).fontPointSize(), 11.0);
}

// An entry starts with a flag that is true for a separator; the separator's text is the caption of
// the group that follows. The names come from the seed folder, so a change there can break the
// expected captions and descriptions.
TEST_F(BaseTextEditorTest, PlaceholderMenuListsBothKindsAndInsertsAtTheCaret) {
  const std::vector<VariableMenuEntry>& entries = Logic->Variables();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.front(), (VariableMenuEntry{true, QStringLiteral("Immobile"), {}, {}}));
  const auto separator = std::find(entries.begin(), entries.end(), VariableMenuEntry{true, QStringLiteral("Soggetti"), {}, {}});
  ASSERT_NE(separator, entries.end());
  // Read without an end check, so at least one name has to follow the "Soggetti" separator.
  EXPECT_EQ(*(separator + 1), (VariableMenuEntry{false, QStringLiteral("$DATI-SOGGETTO$"), QStringLiteral("$DATI-SOGGETTO$"),
                                                 QStringLiteral("Descrizione dei soggetti scelti")}));
  const int pos = At(QStringLiteral("delega"));
  Logic->SetSelection(pos, 0);
  Logic->InsertVariable(QStringLiteral("$OGGETTO$"));
  // The name has 9 characters and "delega " has 7, which makes the 16 compared here. With no
  // selection the name goes in front of the word.
  EXPECT_EQ(Logic->Document().toPlainText().mid(pos, 16), QStringLiteral("$OGGETTO$delega "));
  Select(QStringLiteral("tecnico"));
  // Here a word is selected, so the placeholder takes its place instead of being added beside it.
  InsertVariableOfKind(*Logic, QString::fromLatin1(kBaseTextVariablesKind), QStringLiteral("$DATI-SOGGETTO$"));
  EXPECT_TRUE(Logic->Document().toPlainText().endsWith(QStringLiteral("il $DATI-SOGGETTO$.")));
  Logic->FormClose();
  // The list lasts only as long as the editor is open: FormClose empties it.
  EXPECT_TRUE(Logic->Variables().empty());
}

// Compares three forms of one text: the file read back, the model taken from the live document,
// and a second editor opened on the saved file. DumpStructure gives them a common text form, so a
// difference shows up as readable output.
TEST_F(BaseTextEditorTest, SaveWritesRtfThatReadsBackAsTheEditedDocument) {
  Select(QStringLiteral("tecnico"));
  Logic->ToggleFontStyle(kStyleBold, false);
  Logic->SetSelectionColor(32768);
  EXPECT_TRUE(Logic->Modified());
  ASSERT_TRUE(Logic->Save());
  EXPECT_FALSE(Logic->Modified());
  const RtfDocument saved = ReadRtf(FileBytes());
  EXPECT_EQ(saved.DumpStructure(), Logic->EditedDocument().DumpStructure());
  EXPECT_TRUE(saved.DumpStructure().contains(QStringLiteral("bold color 32768 \"tecnico\"")));
  // Opened again, the editor shows the same text.
  auto again = Make(QString(), QString());
  EXPECT_EQ(again->EditedDocument().DumpStructure(), saved.DumpStructure());
  // Both editors share Services, so this one check covers the save as well as the second opening.
  EXPECT_TRUE(Services.DialogTexts().isEmpty());
}

// A failed save must return false and keep the modified flag, otherwise the editor could be closed
// without asking and the edits would be lost.
TEST_F(BaseTextEditorTest, AFileThatCannotBeWrittenIsShownAndTheTextStaysModified) {
  Select(QStringLiteral("tecnico"));
  Logic->ToggleFontStyle(kStyleBold, false);
  // A folder where the file was: no one can write it, root included.
  ASSERT_TRUE(QFile::remove(File));
  ASSERT_TRUE(QDir().mkdir(File));
  EXPECT_FALSE(Logic->Save());
  EXPECT_TRUE(Logic->Modified());
  EXPECT_TRUE(QFileInfo(File).isDir());
  // Joining the texts also catches a surplus dialog, because the comparison then fails with a "|"
  // in it.
  EXPECT_EQ(Services.DialogTexts().join(QLatin1Char('|')).toStdString(),
            (QStringLiteral("Impossibile scrivere il file ") + File + QLatin1Char('.')).toStdString());
}

// One way of closing the editor: which control is used, whether the text was edited, the answer
// given, and whether the file must change.
struct CloseCase {
  bool CloseBox;
  bool Changed;
  std::optional<ModalResult> Answer;  // none: no question
  bool Saved;
};

class Closing : public BaseTextEditorTest, public testing::WithParamInterface<CloseCase> {};

// The two controls differ for an unchanged text: Chiudi still asks, while the close box closes
// silently. For a changed text both ask, and only Yes writes the file.
TEST_P(Closing, ChiudiAsksTheCloseBoxOnlyForAChangedText) {
  const CloseCase& c = GetParam();
  if (c.Changed) {
    // The insertion at position 0 gives "XDelega", which the saved file is checked for below.
    Logic->SetSelection(0, 0);
    Logic->InsertVariable(QStringLiteral("X"));
  }
  // Queued first, because the question is asked and answered during the click.
  if (c.Answer) Services.QueueAnswer(*c.Answer);
  if (c.CloseBox)
    Logic->CloseBoxClick();
  else
    Logic->ChiudiClick();
  EXPECT_EQ(Services.DialogTexts(), c.Answer ? QStringList{QStringLiteral("Salvare le modifiche?")} : QStringList{});
  // Compares bytes rather than text, so a rewrite that merely changed the RTF notation would also
  // count as a save.
  EXPECT_EQ(FileBytes() != QByteArray(kText), c.Saved);
  if (c.Saved) {
    EXPECT_TRUE(ReadRtf(FileBytes()).Text().startsWith(QStringLiteral("XDelega")));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Closing,
                         testing::Values(CloseCase{false, true, ModalResult::Yes, true},
                                         CloseCase{false, true, ModalResult::No, false},
                                         CloseCase{false, false, ModalResult::No, false},
                                         CloseCase{true, false, std::nullopt, false},
                                         CloseCase{true, true, ModalResult::Yes, true},
                                         CloseCase{true, true, ModalResult::No, false}));

TEST_F(BaseTextEditorTest, ElisionsAreCheckedByTheirParts) {
  // Without a checker WordAccepted lets words through, so the misspelt cases would fail for the
  // wrong reason; the test stops here instead.
  ASSERT_NE(Logic->Checker(), nullptr) << "hunspell-it is a build dependency";
  // Covers the straight and the typographic apostrophe. In "dell'edifficio" the article is right
  // and the noun wrong, so one bad part is enough to reject the whole.
  const struct {
    const char* Word;
    bool Accepted;
  } cases[] = {{"dell'edificio", true}, {"dell’edificio", true}, {"l’impianto", true},
               {"edificio", true},      {"edifficio", false},     {"dell'edifficio", false}};
  for (const auto& c : cases) EXPECT_EQ(Logic->WordAccepted(QString::fromUtf8(c.Word)), c.Accepted) << c.Word;
}

TEST_F(BaseTextEditorTest, LiveSpellingMarksWrongWordsButNotPlaceholderNames) {
  TModificaTestiBaseForm form(*Logic, Services);
  ASSERT_NE(form.Highlighter(), nullptr);
  const QString text = QStringLiteral("$ILSOTTOSCRITTO$ delega l’edifficio e $DATI-SOGGETTO$ dell'edificio");
  // The pairs are start and length. Only one is expected, and it spans the elided article as well
  // as the misspelt noun; the two placeholder names are skipped although they are not dictionary
  // words.
  const QList<QPair<int, int>> wrong = form.Highlighter()->WrongWords(text);
  ASSERT_EQ(wrong.size(), 1);
  EXPECT_EQ(text.mid(wrong[0].first, wrong[0].second), QStringLiteral("l’edifficio"));
}

// A missing dictionary is a normal state, not an error: there is no checker and no highlighter, a
// misspelt word is accepted, and no message appears.
TEST_F(BaseTextEditorTest, WithoutTheDictionaryNothingIsCheckedAndNothingShown) {
  QTemporaryDir empty;
  auto logic = Make(empty.path(), empty.path());
  EXPECT_EQ(logic->Checker(), nullptr);
  EXPECT_TRUE(logic->WordAccepted(QStringLiteral("edifficio")));
  TModificaTestiBaseForm form(*logic, Services);
  EXPECT_EQ(form.Highlighter(), nullptr);
  EXPECT_TRUE(Services.DialogTexts().isEmpty());
}

// One case has no file at all, the other has RTF whose groups are never closed. Each must give
// exactly one message and leave the disk as it was.
TEST_F(BaseTextEditorTest, UnreadableFilesAreShownAndOpenNothing) {
  const struct {
    QByteArray Content;
    bool Present;
    const char* Message;
  } cases[] = {{{}, false, "Impossibile leggere il file "}, {"{\\rtf1 {\\b", true, "File RTF non valido"}};
  for (const auto& c : cases) {
    // SetUp has already written a valid file, which has to go before the missing-file case can
    // hold.
    QFile::remove(File);
    if (c.Present) WriteFile(c.Content);
    // New services for each case, so that the count of one dialog is not disturbed by the case
    // before.
    FakeAppServices services;
    EditBaseText(services, File, QStringLiteral(ARV_SEED_DIR), QString());
    ASSERT_EQ(services.DialogTexts().size(), 1);
    EXPECT_TRUE(services.DialogTexts().front().startsWith(QString::fromUtf8(c.Message))) << c.Message;
    // For the missing file both sides are empty, because FileBytes returns an empty array when it
    // cannot open the path.
    EXPECT_EQ(FileBytes(), c.Content);
  }
}

// ---- the window, through its widgets

QAction* ActionNamed(QMenu* Menu, const QString& Text) {
  // Returns the first exact match or null. Separators carry captions in these menus too, so a
  // caption would find its separator.
  for (QAction* a : Menu->actions())
    if (a->text() == Text) return a;
  return nullptr;
}

// One long session on a single window: the steps build on each other, and the file saved at the
// end is checked for the results of the earlier ones. Moving or dropping a step can therefore
// break checks much further down.
TEST_F(BaseTextEditorTest, TheWindowEditsThroughItsFormatBarMenusAndButtons) {
  TModificaTestiBaseForm form(*Logic, Services);
  form.show();
  // Lets the pending show events be handled before widgets are clicked or read.
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Modifica testi base"));
  ASSERT_NE(form.Highlighter(), nullptr);
  QTextEdit* edit = form.cxDBRichEditTESTO();
  QTextCursor c = edit->textCursor();
  // textCursor() returns a copy, so the selection takes effect only with setTextCursor.
  c.setPosition(At(QStringLiteral("tecnico")));
  c.setPosition(At(QStringLiteral("tecnico")) + 7, QTextCursor::KeepAnchor);
  edit->setTextCursor(c);
  auto* bold = form.findChild<QAbstractButton*>(QStringLiteral("cxButtonBOLD"));
  ASSERT_NE(bold, nullptr);
  EXPECT_FALSE(bold->isChecked());
  QTest::mouseClick(bold, Qt::LeftButton);
  EXPECT_GE(FormatAt(At(QStringLiteral("tecnico"))).fontWeight(), int(QFont::Bold));
  EXPECT_TRUE(bold->isChecked());
  QTest::mouseClick(bold, Qt::LeftButton);
  EXPECT_LT(FormatAt(At(QStringLiteral("tecnico"))).fontWeight(), int(QFont::Bold));
  EXPECT_FALSE(bold->isChecked());
  // The third click turns bold on again; the saved file is later expected to have the word in
  // bold.
  QTest::mouseClick(bold, Qt::LeftButton);

  QAction* green = ActionNamed(form.PopupMenuCOLORI(), QStringLiteral("Verde"));
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(form.PopupMenuCOLORI()->actions().size(), 16);
  green->trigger();
  EXPECT_EQ(ColorValueOf(FormatAt(At(QStringLiteral("tecnico")))), 32768);

  // The selection lies in the body paragraph, so that is the one centred, not the title.
  QTest::mouseClick(form.findChild<QAbstractButton*>(QStringLiteral("cxButtonCENTER")), Qt::LeftButton);
  EXPECT_EQ(edit->textCursor().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

  // The context menu's items in order.
  QStringList items;
  for (QAction* a : form.PopupMenuRICHEDIT()->actions()) items << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(items, (QStringList{"Annulla", "-", "Taglia", "Copia", "Incolla", "Incolla come testo", "-",
                                "Seleziona tutto"}));
  // Plain paste of formatted clipboard content at the caret after "delega ".
  auto* mime = new QMimeData;
  mime->setHtml(QStringLiteral("<b>incolla</b>"));
  mime->setText(QStringLiteral("incolla"));
  // The clipboard takes ownership of the mime data, so it is not deleted here.
  QApplication::clipboard()->setMimeData(mime);
  c = edit->textCursor();
  c.setPosition(At(QStringLiteral("delega")));
  edit->setTextCursor(c);
  ActionNamed(form.PopupMenuRICHEDIT(), QStringLiteral("Incolla come testo"))->trigger();
  // "incolla" has 7 letters and "delega" 6, hence 13: the pasted word stands directly in front of
  // the other.
  EXPECT_EQ(Logic->Document().toPlainText().mid(At(QStringLiteral("incolla")), 13), QStringLiteral("incolladelega"));
  EXPECT_LT(FormatAt(At(QStringLiteral("incolla")) + 1).fontWeight(), int(QFont::Bold));
  // The command also leaves the clipboard itself with plain text only.
  EXPECT_FALSE(QApplication::clipboard()->mimeData()->hasHtml());

  // The placeholder menu: separators captioned by their NOME, then the names.
  const QList<QAction*> names = form.dxRibbonPopupMenuVARIABILI()->actions();
  // One action for each entry of the logic's list, separators included.
  ASSERT_EQ(names.size(), qsizetype(Logic->Variables().size()));
  EXPECT_TRUE(names.front()->isSeparator());
  EXPECT_EQ(names.front()->text(), QStringLiteral("Immobile"));
  QStringList sections;
  for (QAction* a : names)
    if (a->isSeparator()) sections << a->text();
  EXPECT_TRUE(sections.contains(QStringLiteral("Soggetti")));

  // A placeholder at the caret, through the menu's item.
  QAction* name = ActionNamed(form.dxRibbonPopupMenuVARIABILI(), QStringLiteral("$OGGETTO$"));
  ASSERT_NE(name, nullptr);
  c = edit->textCursor();
  c.setPosition(0);
  edit->setTextCursor(c);
  name->trigger();
  // The caret was put at position 0, so the name lands in front of the title.
  EXPECT_TRUE(Logic->Document().toPlainText().startsWith(QStringLiteral("$OGGETTO$Delega")));

  // Only when the environment variable names a folder is a picture of the window saved there. The
  // selection made for it changes no text, so the checks after it hold either way.
  const QString pictures = qEnvironmentVariable("ARV_PRINT_FORM_PICTURES");
  if (!pictures.isEmpty()) {
    c.setPosition(At(QStringLiteral("tecnico")));
    c.setPosition(At(QStringLiteral("tecnico")) + 7, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    form.grab().save(QDir(pictures).filePath(QStringLiteral("base-text-editor.png")));
  }

  // "Chiudi", answered Yes, saves.
  Services.QueueAnswer(ModalResult::Yes);
  form.cxButtonCHIUDI()->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Services.DialogTexts(), QStringList{QStringLiteral("Salvare le modifiche?")});
  const QString saved = ReadRtf(FileBytes()).DumpStructure();
  EXPECT_TRUE(saved.contains(QStringLiteral("bold color 32768 \"tecnico\""))) << saved.toStdString();
  // The quotes enclose a single run, so the inserted name took the title's format instead of
  // becoming a run of its own.
  EXPECT_TRUE(saved.contains(QStringLiteral("\"$OGGETTO$Delega\""))) << saved.toStdString();
}

// The first window lives in its own scope, so it is destroyed before a second one is opened on the
// same logic. That also shows that closing leaves the logic fit for another window.
TEST_F(BaseTextEditorTest, TheWindowsCloseBoxAsksOnlyForAChangedText) {
  {
    TModificaTestiBaseForm form(*Logic, Services);
    form.show();
    QApplication::processEvents();
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(Services.DialogTexts().isEmpty());
  }
  TModificaTestiBaseForm form(*Logic, Services);
  form.show();
  QApplication::processEvents();
  // Real key strokes go in at the start of the text, where the caret of a newly opened window
  // stands.
  QTest::keyClicks(form.cxDBRichEditTESTO(), QStringLiteral("Nuova "));
  Services.QueueAnswer(ModalResult::Yes);
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Services.DialogTexts(), QStringList{QStringLiteral("Salvare le modifiche?")});
  EXPECT_TRUE(ReadRtf(FileBytes()).Text().startsWith(QStringLiteral("Nuova Delega")));
}

}  // namespace
}  // namespace arv
