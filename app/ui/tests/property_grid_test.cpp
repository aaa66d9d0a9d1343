// The property grid through its widgets, offscreen.
#include "app/ui/property_grid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace arv {
namespace {

constexpr auto Kind = GridRowEditor::OfKind;

class PropertyGridTest : public testing::Test {
 protected:
  void SetUp() override {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    // QFontInfo reports the font really in use. With a substitute the line heights would differ,
    // so the setup stops here.
    ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans"));
    grid.setFont(font);
    grid.resize(600, 400);
    // Row heights are computed by this callback, so the height tests cover
    // VerticalGridLayoutChanged together with the grid.
    grid.OnLayoutChanged = [](PropertyGrid& G) { VerticalGridLayoutChanged(G); };
    grid.OnDrawRowHeader = VerticalGridDrawRowHeader;
    spacing = QFontMetrics(font).lineSpacing();
    ASSERT_TRUE(grid.Model().AddCategoryRow("S", "Sezione"));
  }
  void Show() {
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
  }
  // Measures the value cell as laid out on screen, so the grid has to be shown and the row's
  // parents expanded.
  int Height(const QString& Name) { return grid.visualRect(grid.Model().IndexOf(Name, 1)).height(); }
  void Grab(const char* Name) {
    // Pictures are written only when ARV_GRAB_DIR is set, so an ordinary run leaves no files
    // behind.
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) grid.grab().save(folder + u'/' + QString::fromLatin1(Name) + QStringLiteral(".png"));
  }

  PropertyGrid grid;
  int spacing = 0;
};

TEST_F(PropertyGridTest, ThreeLinesOfValueAreThreeLineHeightsPlusFive) {
  PropertyGridModel& m = grid.Model();
  ASSERT_TRUE(m.AddEditorRow("M", "Note", QStringLiteral("uno\ndue\ntre"), Kind(GridEditorKind::Memo), "S"));
  ASSERT_TRUE(m.AddEditorRow("T", "Nome", QStringLiteral("Rossi"), Kind(GridEditorKind::Text), "S"));
  ASSERT_TRUE(m.AddEditorRow("N", "Vuoto", QVariant(), Kind(GridEditorKind::Float), "S"));
  // A caption that wraps to more lines than its value.
  grid.SetHeaderWidth(90);
  ASSERT_TRUE(m.AddEditorRow("L", "Superficie utile calpestabile complessiva dell'unità", QStringLiteral("a\nb"),
                             Kind(GridEditorKind::Memo), "S"));
  Show();
  // A value of n lines needs n line heights plus 5, so three lines give 3 * spacing + 5.
  EXPECT_EQ(Height("M"), 3 * spacing + 5);
  EXPECT_EQ(Height("T"), spacing + 5);
  // An empty value gets one line height without the extra 5.
  EXPECT_EQ(Height("N"), spacing);
  // The number of caption lines depends on font and width, so it is computed and not written down
  // as a constant.
  const int captionLines = WrappedLineCount(grid.font(), m.Caption("L"), Qt::TextWordWrap, grid.HeaderWidth(4));
  // Makes sure that the caption really is taller than its two-line value; otherwise the next check
  // would not show that the caption decides.
  ASSERT_GT(captionLines * spacing, 2 * spacing + 5);
  // When the caption decides the height, the 5 is not added.
  EXPECT_EQ(Height("L"), captionLines * spacing);
  // A new value lays the rows out again.
  m.SetValue("T", QStringLiteral("1\n2\n3\n4"));
  // The heights are read only after pending events have run, so a layout that was put off until
  // then is included.
  QApplication::processEvents();
  EXPECT_EQ(Height("T"), 4 * spacing + 5);
  Grab("property_grid_heights");
}

TEST_F(PropertyGridTest, DateEditorsOpenTheirCalendarOnTheFirstKey) {
  ASSERT_TRUE(grid.Model().AddEditorRow("D", "Data", QDate(2021, 3, 4), Kind(GridEditorKind::Date), "S"));
  ASSERT_TRUE(grid.Model().AddEditorRow("T", "Testo", QString(), Kind(GridEditorKind::Text), "S"));
  // With key presses as the one trigger, moving to the date cell does not open its editor yet.
  grid.setEditTriggers(QAbstractItemView::AnyKeyPressed);
  Show();
  grid.setCurrentIndex(grid.Model().IndexOf("D", 1));
  // The calendar is a pop-up window and not a child to be found in the grid, so the search goes
  // through the visible top-level windows for one that contains a QCalendarWidget. It gives null
  // while none is open.
  const auto calendar = []() -> QWidget* {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowType() == Qt::Popup && w->findChild<QCalendarWidget*>() != nullptr) return w;
    return nullptr;
  };
  const auto calendarShown = [&] { return calendar() != nullptr; };
  EXPECT_FALSE(calendarShown());
  QTest::keyClick(&grid, Qt::Key_1);
  // Waits up to three seconds, since the calendar need not be open the moment the key has been
  // handled.
  EXPECT_TRUE(QTest::qWaitFor(calendarShown, 3000));
  // The key itself reached the editor: the day became 1, and was posted.
  EXPECT_EQ(calendar()->findChild<QCalendarWidget*>()->selectedDate(), QDate(2021, 3, 1));
  EXPECT_EQ(grid.Model().Value("D").toDate(), QDate(2021, 3, 1));
  const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!folder.isEmpty()) calendar()->grab().save(folder + QStringLiteral("/property_grid_calendar.png"));
}

TEST_F(PropertyGridTest, TextEditorsCutAndUpperCaseWhatIsTyped) {
  GridRowEditor code = Kind(GridEditorKind::Text);
  code.MaxLength = 8;
  code.UpperCase = true;
  ASSERT_TRUE(grid.Model().AddEditorRow("C", "Codice", QString(), code, "S"));
  Show();
  const QModelIndex cell = grid.Model().IndexOf("C", 1);
  grid.setCurrentIndex(cell);  // opens the editor
  // The cast gives null for a widget of another class, so the check below covers both a missing
  // editor and a wrong one.
  auto* editor = qobject_cast<QLineEdit*>(grid.indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, QStringLiteral("abcdefghij"));
  // Posted at once, without leaving the editor.
  EXPECT_EQ(grid.Model().Value("C").toString(), QStringLiteral("ABCDEFGH"));
  // The editor shows the cut, upper-case text as well, so what the user sees and what the model
  // holds agree.
  EXPECT_EQ(editor->text(), QStringLiteral("ABCDEFGH"));
}

TEST_F(PropertyGridTest, MemosEditInAPopUpOfTheirWidth) {
  ASSERT_TRUE(grid.Model().AddEditorRow("M", "Descrizione", QStringLiteral("Cappotto"), Kind(GridEditorKind::Memo), "S"));
  ASSERT_TRUE(grid.Model().AddEditorRow("F", "Importo", 1234.5, Kind(GridEditorKind::Float), "S"));
  grid.SetHeaderWidth(150);
  Show();
  const QModelIndex cell = grid.Model().IndexOf("M", 1);
  grid.setCurrentIndex(cell);
  auto* memo = qobject_cast<QPlainTextEdit*>(grid.indexWidget(cell));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->width(), 400);
  // The memo is taller than its row, so it covers neighbouring rows instead of being squeezed into
  // one line.
  EXPECT_GT(memo->height(), grid.visualRect(cell).height());
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("Cappotto"));
  // The cursor is moved to the end so that the typed text follows the old one whatever position
  // the editor opened with.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, QStringLiteral(" termico"));
  EXPECT_EQ(grid.Model().Value("M").toString(), QStringLiteral("Cappotto termico"));
  Grab("property_grid_memo");
  // The number editor: no buttons, Italian separators.
  const QModelIndex amount = grid.Model().IndexOf("F", 1);
  // Moving on to another row opens that row's editor, here a spin box.
  grid.setCurrentIndex(amount);
  auto* spin = qobject_cast<QDoubleSpinBox*>(grid.indexWidget(amount));
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
  EXPECT_EQ(spin->text(), QStringLiteral("1.234,50"));
  spin->selectAll();
  // The comma is the decimal separator, so the keys 99,25 give the number 99.25.
  QTest::keyClicks(spin, QStringLiteral("99,25"));
  EXPECT_EQ(grid.Model().Value("F").toDouble(), 99.25);
}

TEST_F(PropertyGridTest, CheckGroupsAreLiveAndDeleteClearsThem) {
  GridRowEditor check = Kind(GridEditorKind::CheckGroup);
  // The value has one digit for each caption in this order, so "10" means SI ticked and NO not.
  check.CheckCaptions = {QStringLiteral("SI"), QStringLiteral("NO")};
  ASSERT_TRUE(grid.Model().AddEditorRow("Q", "Domanda", QStringLiteral("10"), check, "S"));
  QStringList changes;
  // The callback receives the new digits and returns those to keep. Ticking NO on "10" gives "11",
  // which is answered with "01", so the two boxes exclude each other.
  grid.Model().OnCheckGroupChange = [&](const QString&, const QString& Now) {
    changes << Now;
    return Now == u"11" ? QStringLiteral("01") : Now;
  };
  Show();
  // No cell was entered before this, so a check group has its widget in place as soon as the grid
  // is shown.
  QWidget* editor = grid.indexWidget(grid.Model().IndexOf("Q", 1));
  ASSERT_NE(editor, nullptr);
  // The boxes carry their captions as object names.
  auto* no = editor->findChild<QCheckBox*>(QStringLiteral("NO"));
  auto* si = editor->findChild<QCheckBox*>(QStringLiteral("SI"));
  ASSERT_TRUE(no && si);
  EXPECT_TRUE(si->isChecked());
  no->click();
  // One entry only: putting the corrected "01" back into the boxes does not call the callback
  // again.
  EXPECT_EQ(changes, QStringList{"11"});
  EXPECT_EQ(grid.Model().Value("Q").toString(), QStringLiteral("01"));
  EXPECT_FALSE(si->isChecked());
  EXPECT_TRUE(no->isChecked());
  // The caption cell is made current, so the Delete key goes to the grid and clears the group for
  // the whole row.
  grid.setCurrentIndex(grid.Model().IndexOf("Q", 0));
  QTest::keyClick(&grid, Qt::Key_Delete);
  EXPECT_EQ(grid.Model().Value("Q").toString(), QStringLiteral("00"));
  EXPECT_FALSE(no->isChecked());
  // Read-only: the boxes are off.
  grid.SetReadOnly(true);
  // The widget is permanently open, so it has to be disabled along with the cell; the flags alone
  // would leave the boxes clickable.
  EXPECT_FALSE(editor->isEnabled());
  EXPECT_FALSE(grid.Model().flags(grid.Model().IndexOf("Q", 1)) & Qt::ItemIsEditable);
}

TEST_F(PropertyGridTest, CategoriesSpanAndAreExpanded) {
  ASSERT_TRUE(grid.Model().AddCategoryRow("S2", "Sottosezione", "S"));
  ASSERT_TRUE(grid.Model().AddEditorRow("V", "Importo", 1234.5, Kind(GridEditorKind::Float), "S2"));
  Show();
  const QModelIndex sub = grid.Model().IndexOf("S2");
  // Nothing in the test expands the rows, so both levels are opened by the grid itself.
  EXPECT_TRUE(grid.isExpanded(grid.Model().IndexOf("S")));
  EXPECT_TRUE(grid.isExpanded(sub));
  // Spanning is kept by row number and parent, so the nested category is looked up under its own
  // parent.
  EXPECT_TRUE(grid.isFirstColumnSpanned(sub.row(), sub.parent()));
  EXPECT_EQ(grid.Model().IndexOf("V", 1).data().toString(), QStringLiteral("1.234,50"));
  // Focus is set and read back by row name, with no need for a model index.
  grid.SetFocusedRow("V");
  EXPECT_EQ(grid.FocusedRowName(), QStringLiteral("V"));
}

}  // namespace
}  // namespace arv
