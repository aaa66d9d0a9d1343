/*
 * Connects a bar of buttons to a text edit by object names and parent links, with no object of its
 * own to hold them together. A press on a style button records its state, the click that follows
 * applies the opposite to the edit, and the bar is then set again from the text. Cursor and
 * selection signals refresh the bar in the same way, so the text decides what the buttons show.
 * The recorded state is one flag shared by all bars.
 */
#include "app/documents/editor/format_bar.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "app/documents/editor/text_document_bridge.h"

namespace arv {

namespace {

// The value counts only from a button's press to its click, which is why one flag serves every
// form on the user-interface thread.
bool& ButtonWasDown() {
  static bool down = false;
  return down;
}

// Gives null when the panel, the bar or the button is absent; callers test for it, so a form may
// leave buttons out.
QAbstractButton* BarButton(QTextEdit& Edit, const char* Name) {
  QWidget* panel = Edit.parentWidget();
  QWidget* bar = panel ? panel->findChild<QWidget*>(QLatin1String(kFormatBarName)) : nullptr;
  return bar ? bar->findChild<QAbstractButton*>(QLatin1String(Name)) : nullptr;
}

// setChecked does not emit clicked, so refreshing the bar never runs the click procedures.
void SetDown(QTextEdit& Edit, const char* Name, bool Down) {
  if (QAbstractButton* b = BarButton(Edit, Name)) b->setChecked(Down);
}

// Changing the alignment need not move the caret, so the bar is refreshed by hand. This also
// repairs the button: clicking Left on left-aligned text unchecks it, and the update checks it
// again.
void Align(QAbstractButton& Button, int Align) {
  if (QTextEdit* edit = FormatBarEdit(&Button)) {
    edit->setAlignment(AlignmentChange(Align));
    UpdateFormatBar(*edit);
  }
}

}  // namespace

FormatBarState SelectionStyles(const QTextCursor& Cursor) {
  // The format of the selection's first character, as the bar shows it.
  QTextCursor first(Cursor);
  // charFormat looks at the character before the cursor, so the copy goes one past the selection's
  // start; a plain caret is used as it is.
  if (Cursor.hasSelection()) {
    first.setPosition(Cursor.selectionStart());
    first.movePosition(QTextCursor::NextCharacter);
  }
  const QTextCharFormat f = first.charFormat();
  // Taken from the paragraph holding the caret, which in a selection over several paragraphs may
  // not be the first.
  const Qt::Alignment a = Cursor.blockFormat().alignment();
  FormatBarState s;
  s.Bold = f.fontWeight() >= QFont::Bold;
  s.Italic = f.fontItalic();
  s.Underline = f.fontUnderline();
  s.Center = (a & Qt::AlignHCenter) != 0;
  s.Right = (a & Qt::AlignRight) != 0;
  // Left is what remains, so text with no alignment set counts as left, and justified text shows
  // none of the three down.
  s.Left = !s.Center && !s.Right && !(a & Qt::AlignJustify);
  return s;
}

// The result holds one property only, so merging it keeps font, size and the other styles. Off is
// written as an explicit value, since a merge overrides properties but does not remove them.
QTextCharFormat FontStyleChange(int Style, bool On) {
  QTextCharFormat f;
  switch (Style) {
    case kStyleBold: f.setFontWeight(On ? QFont::Bold : QFont::Normal); break;
    case kStyleItalic: f.setFontItalic(On); break;
    default: f.setFontUnderline(On); break;
  }
  return f;
}

QTextCharFormat ColorChange(int Value) {
  QTextCharFormat f;
  f.setForeground(ColorFromWindows(Value));
  return f;
}

// Text without a colour of its own gives 0, the same value as the menu's black.
int ColorValueOf(const QTextCharFormat& Format) {
  if (!Format.hasProperty(QTextFormat::ForegroundBrush) || Format.foreground().style() == Qt::NoBrush) return 0;
  return WindowsFromColor(Format.foreground().color());
}

Qt::Alignment AlignmentChange(int Align) {
  switch (Align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

// Climbs from button to bar to panel, so the button must sit directly in the bar.
QTextEdit* FormatBarEdit(QWidget* Button) {
  QWidget* bar = Button ? Button->parentWidget() : nullptr;
  QWidget* panel = bar ? bar->parentWidget() : nullptr;
  return panel ? panel->findChild<QTextEdit*>(QLatin1String(kRichEditName)) : nullptr;
}

// The item's parent must be the menu itself; an item owned by something that is not a widget gives
// null.
QTextEdit* ColourItemEdit(QAction* Item) {
  QWidget* menu = Item ? qobject_cast<QWidget*>(Item->parent()) : nullptr;
  if (menu == nullptr) return nullptr;
  QWidget* form = menu->window();
  // A menu's window is the menu itself; its owner is its parent widget.
  if (form == menu && menu->parentWidget()) form = menu->parentWidget()->window();
  return form->findChild<QTextEdit*>(QLatin1String(kRichEditName));
}

void UpdateFormatBar(QTextEdit& Edit) {
  const FormatBarState s = SelectionStyles(Edit.textCursor());
  SetDown(Edit, "cxButtonBOLD", s.Bold);
  SetDown(Edit, "cxButtonITALIC", s.Italic);
  SetDown(Edit, "cxButtonUNDERLINE", s.Underline);
  SetDown(Edit, "cxButtonLEFT", s.Left);
  SetDown(Edit, "cxButtonCENTER", s.Center);
  SetDown(Edit, "cxButtonRIGHT", s.Right);
}

// Must run on the press: by the time clicked arrives, Qt has already flipped a checkable button.
void RememberButtonDown(QAbstractButton& Button) { ButtonWasDown() = Button.isChecked(); }

void ToggleFontStyle(QAbstractButton& Button, int Style) {
  QTextEdit* edit = FormatBarEdit(&Button);
  if (edit == nullptr) return;
  // With bold showing down, the press stored true, so On is false and the whole selection becomes
  // normal weight, even where only its first character was bold. Without a selection the change
  // applies to what is typed next.
  edit->mergeCurrentCharFormat(FontStyleChange(Style, !ButtonWasDown()));
  UpdateFormatBar(*edit);
}

void AlignLeft(QAbstractButton& Button) { Align(Button, 0); }
void AlignCenter(QAbstractButton& Button) { Align(Button, 1); }
void AlignRight(QAbstractButton& Button) { Align(Button, 2); }
void AlignJustify(QAbstractButton& Button) { Align(Button, 3); }

void SetSelectionColor(QAction& Item) {
  // The bar shows no colour, so it needs no refresh here.
  if (QTextEdit* edit = ColourItemEdit(&Item)) edit->mergeCurrentCharFormat(ColorChange(Item.data().toInt()));
}

// textCursor returns a copy, but inserting through it changes the edit's document all the same.
void InsertVariableName(QTextEdit& Edit, const QString& Name) { Edit.textCursor().insertText(Name); }

// Call it once the edit and the named buttons are in their panel: buttons not found now are
// skipped and stay unhooked.
void HookFormatBar(QTextEdit& Edit) {
  QObject::connect(&Edit, &QTextEdit::cursorPositionChanged, &Edit, [&Edit] { UpdateFormatBar(Edit); });
  QObject::connect(&Edit, &QTextEdit::selectionChanged, &Edit, [&Edit] { UpdateFormatBar(Edit); });
  const struct {
    const char* Name;
    int Style;
  } styles[] = {{"cxButtonBOLD", kStyleBold}, {"cxButtonITALIC", kStyleItalic}, {"cxButtonUNDERLINE", kStyleUnderline}};
  for (const auto& s : styles)
    if (QAbstractButton* b = BarButton(Edit, s.Name)) {
      QObject::connect(b, &QAbstractButton::pressed, b, [b] { RememberButtonDown(*b); });
      // Copied because the lambda outlives this function's local table.
      const int style = s.Style;
      QObject::connect(b, &QAbstractButton::clicked, b, [b, style] { ToggleFontStyle(*b, style); });
    }
  const struct {
    const char* Name;
    void (*Procedure)(QAbstractButton&);
  } aligns[] = {{"cxButtonLEFT", AlignLeft}, {"cxButtonCENTER", AlignCenter}, {"cxButtonRIGHT", AlignRight},
                {"cxButtonJUSTIFY", AlignJustify}};
  for (const auto& a : aligns)
    if (QAbstractButton* b = BarButton(Edit, a.Name)) {
      auto* procedure = a.Procedure;
      // The button is also the connection's context, so the hook goes when the button is
      // destroyed.
      QObject::connect(b, &QAbstractButton::clicked, b, [b, procedure] { procedure(*b); });
    }
}

}  // namespace arv
