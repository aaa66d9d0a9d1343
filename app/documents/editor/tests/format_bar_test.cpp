/*
 * Checks that the format bar procedures do not depend on the editor's own window. A plain dialog
 * is built with an edit and a bar that carry the expected object names, and the procedures must
 * find one from the other, change the selected text and keep the buttons in step with it. A second
 * test covers buttons and colour items that have no such form around them.
 */
#include "app/documents/editor/format_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace arv {
namespace {

// Another form with the named edit and bar: the procedures find them by name.
class ForeignForm : public QDialog {
 public:
  ForeignForm() {
    auto* panel = new QWidget(this);
    auto* bar = new QWidget(panel);
    bar->setObjectName(QLatin1String(kFormatBarName));
    auto* row = new QHBoxLayout(bar);
    for (const char* name : {"cxButtonBOLD", "cxButtonITALIC", "cxButtonUNDERLINE", "cxButtonLEFT", "cxButtonCENTER",
                             "cxButtonRIGHT", "cxButtonJUSTIFY"}) {
      auto* b = new QToolButton(bar);
      b->setObjectName(QLatin1String(name));
      // All buttons but justify can be shown down; that one only acts when clicked.
      b->setCheckable(QLatin1String(name) != QLatin1String("cxButtonJUSTIFY"));
      row->addWidget(b);
    }
    Edit = new QTextEdit(panel);
    Edit->setObjectName(QLatin1String(kRichEditName));
    Edit->setPlainText(QStringLiteral("uno due tre"));
    auto* column = new QVBoxLayout(panel);
    column->addWidget(bar);
    column->addWidget(Edit);
    (new QVBoxLayout(this))->addWidget(panel);
    // Owned by the dialog: a colour item has no place in the bar, so its menu's parent is the way
    // to the edit.
    Colours = new QMenu(this);
    // The item's data holds the Windows colour value. SetSelectionColor is later given nothing but
    // the action, so the value must travel with it.
    for (const ColourItem& c : kColourItems) Colours->addAction(QString::fromUtf8(c.Caption))->setData(c.Value);
    // Only the edit is passed, so the bar and its buttons have to be named and in place by now to
    // be found from it.
    HookFormatBar(*Edit);
  }
  QAbstractButton* Button(const char* Name) { return findChild<QAbstractButton*>(QLatin1String(Name)); }
  // End is exclusive: Select(4, 7) takes the characters 4 to 6, "due" in "uno due tre".
  void Select(int Start, int End) {
    QTextCursor c = Edit->textCursor();
    c.setPosition(Start);
    c.setPosition(End, QTextCursor::KeepAnchor);
    Edit->setTextCursor(c);
  }
  QTextCharFormat FormatAt(int Pos) {
    QTextCursor c(Edit->document());
    // The cursor reports the character before it, so it is put one past the one asked for.
    c.setPosition(Pos + 1);
    return c.charFormat();
  }
  QTextEdit* Edit = nullptr;
  QMenu* Colours = nullptr;
};

TEST(FormatBar, ProceduresWorkOnAnyFormWithTheNamedEditAndBar) {
  ForeignForm form;
  form.show();
  EXPECT_EQ(FormatBarEdit(form.Button("cxButtonBOLD")), form.Edit);
  form.Select(4, 7);
  // Italic: shown up adds it, shown down removes it.
  QTest::mouseClick(form.Button("cxButtonITALIC"), Qt::LeftButton);
  EXPECT_TRUE(form.FormatAt(4).fontItalic());
  EXPECT_FALSE(form.FormatAt(0).fontItalic());
  EXPECT_TRUE(form.Button("cxButtonITALIC")->isChecked());
  QTest::mouseClick(form.Button("cxButtonITALIC"), Qt::LeftButton);
  EXPECT_FALSE(form.FormatAt(4).fontItalic());
  // Underline is added to the selection.
  QTest::mouseClick(form.Button("cxButtonUNDERLINE"), Qt::LeftButton);
  EXPECT_TRUE(form.FormatAt(6).fontUnderline());
  // Alignments, and the buttons that show them.
  const struct {
    const char* Button;
    Qt::Alignment Alignment;
  } aligns[] = {{"cxButtonRIGHT", Qt::AlignRight},
                {"cxButtonCENTER", Qt::AlignHCenter},
                {"cxButtonJUSTIFY", Qt::AlignJustify},
                {"cxButtonLEFT", Qt::AlignLeft}};
  // Left comes last on purpose: the checks after the loop then see its button down and the centre
  // button, which was used before, up again. The mask drops alignment flags other than the tested
  // one.
  for (const auto& a : aligns) {
    QTest::mouseClick(form.Button(a.Button), Qt::LeftButton);
    EXPECT_EQ(form.Edit->textCursor().blockFormat().alignment() & a.Alignment, a.Alignment) << a.Button;
  }
  EXPECT_TRUE(form.Button("cxButtonLEFT")->isChecked());
  EXPECT_FALSE(form.Button("cxButtonCENTER")->isChecked());
  // A colour item finds the edit through the form that owns its menu.
  QAction* blue = form.Colours->actions().at(4);
  EXPECT_EQ(blue->text(), QStringLiteral("Blu scuro"));
  EXPECT_EQ(ColourItemEdit(blue), form.Edit);
  SetSelectionColor(*blue);
  // Character 5 lies in the selected "due" and 1 in the untouched "uno"; 8388608 is 128 << 16,
  // blue in the third byte.
  EXPECT_EQ(ColorValueOf(form.FormatAt(5)), 8388608);
  EXPECT_EQ(ColorValueOf(form.FormatAt(1)), 0);
  // A placeholder replaces the selection.
  InsertVariableName(*form.Edit, QStringLiteral("$OGGETTO$"));
  EXPECT_EQ(form.Edit->toPlainText(), QStringLiteral("uno $OGGETTO$ tre"));
}

// A control without a surrounding form, or no control at all, gives null instead of a crash, and
// ToggleFontStyle must accept such a button too.
TEST(FormatBar, ButtonsOutsideABarFindNoEdit) {
  QWidget lone;
  auto* button = new QToolButton(&lone);
  EXPECT_EQ(FormatBarEdit(button), nullptr);
  EXPECT_EQ(FormatBarEdit(nullptr), nullptr);
  QAction orphan(nullptr);
  EXPECT_EQ(ColourItemEdit(&orphan), nullptr);
  ToggleFontStyle(*button, kStyleBold);  // nothing to change, nothing fails
}

}  // namespace
}  // namespace arv
