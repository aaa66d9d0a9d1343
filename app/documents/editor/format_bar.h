// The format bar of a rich-text edit, as program-wide procedures: any form
// with a QTextEdit named "cxDBRichEditTESTO" and, beside it in the same
// panel, a panel "FormatBar" holding the buttons cxButtonBOLD,
// cxButtonITALIC, cxButtonUNDERLINE, cxButtonLEFT, cxButtonCENTER and
// cxButtonRIGHT (checkable) and cxButtonJUSTIFY can hook them. The procedures find the edit
// through the sender: a button's grandparent panel, or for a colour item the
// window of the menu that holds it. One program-wide flag remembers whether
// the style button being clicked was down before the click.
//
// The changes themselves (FontStyleChange, ColorChange, AlignmentChange,
// SelectionStyles) are plain format values that the editor's logic applies
// to its own cursor as well.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QTextCharFormat>

class QAbstractButton;
class QAction;
class QTextCursor;
class QTextEdit;
class QWidget;

namespace arv {

inline constexpr const char* kRichEditName = "cxDBRichEditTESTO";
inline constexpr const char* kFormatBarName = "FormatBar";

// Styles of ToggleFontStyle.
enum FontStyle { kStyleBold = 0, kStyleItalic = 1, kStyleUnderline = 2 };

// A colour item of the colour menu: caption and Windows colour value.
struct ColourItem {
  const char* Name;
  const char* Caption;
  int Value;
};
inline constexpr ColourItem kColourItems[] = {
    {"Black1", "Nero", 0},           {"Green1", "Marrone", 128},          {"Red1", "Verde", 32768},
    {"Blue1", "Verde oliva", 32896}, {"Yellow1", "Blu scuro", 8388608},   {"Purple1", "Viola", 8388736},
    {"Teal1", "Verde azzuro", 8421376}, {"Gray1", "Grigio", 8421504},     {"Silver1", "Argento", 12632256},
    {"Red2", "Rosso", 255},          {"Lime1", "Verde limone", 65280},    {"Yellow2", "Giallo", 65535},
    {"Blue2", "Blu", 16711680},      {"Fuchsia1", "Fucsia", 16711935},    {"Aqua1", "Celeste", 16776960},
    {"White1", "Bianco", 16777215},
};

// What the bar shows for a selection.
struct FormatBarState {
  bool Bold = false, Italic = false, Underline = false;
  bool Left = false, Center = false, Right = false;
  bool operator==(const FormatBarState&) const = default;
};

FormatBarState SelectionStyles(const QTextCursor& Cursor);
// The change that adds (On) or removes Style.
QTextCharFormat FontStyleChange(int Style, bool On);
// The change that sets the Windows colour Value (0: black).
QTextCharFormat ColorChange(int Value);
// The Windows colour value of a format's text; 0 when it has none.
int ColorValueOf(const QTextCharFormat& Format);
// Alignment codes 0 left, 1 centre, 2 right, 3 justified.
Qt::Alignment AlignmentChange(int Align);

// ---- the event procedures
// The edit a format-bar button or colour item works on; null when none.
QTextEdit* FormatBarEdit(QWidget* Button);
QTextEdit* ColourItemEdit(QAction* Item);
// Selection changed: the buttons' down states.
void UpdateFormatBar(QTextEdit& Edit);
// Mouse down on a style button.
void RememberButtonDown(QAbstractButton& Button);
// Click on a style button: removes Style from the selection when the
// button was down before the click, else adds it.
void ToggleFontStyle(QAbstractButton& Button, int Style);
void AlignLeft(QAbstractButton& Button);
void AlignCenter(QAbstractButton& Button);
void AlignRight(QAbstractButton& Button);
void AlignJustify(QAbstractButton& Button);
// Click on a colour item: its colour (the item's data) on the selection.
void SetSelectionColor(QAction& Item);
// Click on a placeholder item: its caption replaces the selection.
void InsertVariableName(QTextEdit& Edit, const QString& Name);

// Hooks the procedures on the bar's buttons and the edit's selection.
void HookFormatBar(QTextEdit& Edit);

}  // namespace arv
