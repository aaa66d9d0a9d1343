/*
 * Drives real Qt widgets with simulated keys, wheel steps and focus changes, and checks what an
 * EventHandlerHost makes of them. The tests put their editors, grids or trees into a window, bind
 * them where data is needed, then let the host hook that window and everything in it. Where focus
 * matters the window is shown and active before the first event, since focus changes are what
 * trigger the hint commands. Results are read back from the widgets, from the dataset behind them
 * and from the dialogs that the fake services record.
 */
#include "app/ui/event_handler_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <memory>

#include "app/ui/dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/vertical_grid.h"
#include "comuni_fixture.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

// A shown, active window that the test fills with widgets.
class HostedWindow {
 public:
  HostedWindow() : layout(new QVBoxLayout(&window)) {}
  template <class W>
  W* Add(const char* Name = "") {
    // The window is the parent and deletes the widget. Qt chains focus in the order of creation,
    // so the order of the Add calls is the order in which Enter walks through the controls.
    auto* w = new W(&window);
    w->setObjectName(QString::fromLatin1(Name));
    layout->addWidget(w);
    return w;
  }
  void Show() {
    window.show();
    window.activateWindow();
    // A failed assertion in a helper leaves only the helper, so the calling test goes on. Without
    // an active window hasFocus() stays false and the focus checks below fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QWidget window;
  QVBoxLayout* layout;
};

// ---- keys

class EditKeysTest : public testing::Test {
 protected:
  void SetUp() override {
    T.AddColumn("NOME", corvane::ftString, 20);
    T.AddColumn("IMPORTO", corvane::ftBCD, 2);
    T.AddColumn("VALORE", corvane::ftFloat);
    T.Open();
    T.AppendRecord({corvane::TVariant("Rossi"), corvane::TVariant(12.5), corvane::TVariant(1.0)});
    Source.SetDataSet(&T);
  }
  // Runs after the locals of the test body, such as its window, host and binder, are gone. The
  // source lets go of the table before both are destroyed.
  void TearDown() override { Source.SetDataSet(nullptr); }

  corvane::TMemoryDataSet T;
  corvane::TDataSource Source{nullptr};
  AppContext Context;
  FakeAppServices Services;
};

TEST_F(EditKeysTest, APeriodBecomesTheDecimalSeparatorInNumberEditorsOnly) {
  struct Case {
    const char* Field;  // nullptr: a spin box
    const char* Typed;
    const char* Shown;
  };
  const Case cases[] = {{"IMPORTO", "1.5", "1,5"}, {"VALORE", "2.25", "2,25"}, {"NOME", "S.p.A.", "S.p.A."}};
  HostedWindow w;
  FieldBinder binder(Source);
  std::vector<QLineEdit*> edits;
  // emplace_back returns the new element, so each line edit is stored and bound in one step. The
  // edits keep the index of their case, which the loop below relies on.
  for (const Case& c : cases) binder.BindText(edits.emplace_back(w.Add<QLineEdit>()), c.Field);
  auto* spin = w.Add<QDoubleSpinBox>();
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Field);
    edits[i]->setFocus();
    edits[i]->clear();
    // The keys go in one at a time: for IMPORTO the 1.5 arrives as 1, period, 5 and the period
    // alone turns into a comma. NOME is a string field, so S.p.A. keeps both periods.
    QTest::keyClicks(edits[i], QString::fromLatin1(cases[i].Typed));
    EXPECT_EQ(edits[i]->text(), QString::fromLatin1(cases[i].Shown));
  }
  spin->setFocus();
  // In the Italian locale the decimal separator is a comma, so the typed 3.5 must end as the value
  // 3.5 with a comma in the text. The locale changes after the hooking, so the result can't rest
  // on the one the spin box had then.
  spin->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("3.5"));
  EXPECT_EQ(spin->value(), 3.5);
  EXPECT_TRUE(spin->text().contains(u','));
}

TEST_F(EditKeysTest, InAGridThePeriodChangesOnlyInNumberColumns) {
  HostedWindow w;
  auto* view = w.Add<QTableView>();
  DatasetTableModel model(&T);
  view->setModel(&model);
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  struct Case {
    const char* Field;
    const char* Shown;
  };
  for (const Case& c : {Case{"IMPORTO", "7,5"}, Case{"NOME", "7.5"}}) {
    SCOPED_TRACE(c.Field);
    const QModelIndex cell = model.index(0, model.ColumnOf(QString::fromLatin1(c.Field)));
    view->setCurrentIndex(cell);
    // The view creates its cell editor only now, long after the hooking, so the host has to deal
    // with editors that appear later. Item views make them children of the viewport, hence the
    // search there.
    view->edit(cell);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7.5"));
    EXPECT_EQ(editor->text(), QString::fromLatin1(c.Shown));
    // Escape drops the typed text instead of storing it, so the record stays as it was. The events
    // are processed to finish the closing before the next round looks for its own editor.
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
  }
}

TEST_F(EditKeysTest, EnterMovesToTheNextControlAndWrapsAround) {
  HostedWindow w;
  QLineEdit* edits[] = {w.Add<QLineEdit>(), w.Add<QLineEdit>(), w.Add<QLineEdit>()};
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  // The spy shows that the host consumes the key: focus moves from the last edit round to the
  // first, yet the line edit never reports a return. Enter on the keypad moves on in the same way,
  // from edit 0 to edit 1, while Ctrl+Return leaves the focus where it is.
  QSignalSpy returned(edits[2], &QLineEdit::returnPressed);
  edits[2]->setFocus();
  QTest::keyClick(edits[2], Qt::Key_Return);
  EXPECT_TRUE(edits[0]->hasFocus());
  EXPECT_EQ(returned.count(), 0);
  QTest::keyClick(edits[0], Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_TRUE(edits[1]->hasFocus());
  QTest::keyClick(edits[1], Qt::Key_Return, Qt::ControlModifier);
  EXPECT_TRUE(edits[1]->hasFocus());
}

TEST_F(EditKeysTest, EnterMovesOnFromGridsButTwoThatKeepIt) {
  HostedWindow w;
  // Both views are plain tables without a model and are told apart by their object names. Return
  // moves on from the first to the second, which then keeps it. The line edit behind them gives
  // the second view a control to move to, so its staying put is not for want of one.
  auto* grid = w.Add<QTableView>("cxGridSOGGETTIDBTableView1");
  auto* units = w.Add<QTableView>("cxGridUNITADBTableView1");
  auto* last = w.Add<QLineEdit>();
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Return);
  EXPECT_TRUE(units->hasFocus());
  QTest::keyClick(units, Qt::Key_Return);
  EXPECT_TRUE(units->hasFocus());
  EXPECT_FALSE(last->hasFocus());
}

TEST_F(EditKeysTest, VerticalGridsGetTheLayoutAndTheHeaderDrawing) {
  HostedWindow w;
  auto* grid = w.Add<VerticalGridView>();
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(10);
  grid->setFont(font);
  const QFontMetrics m(font);
  // Leaves room for the longest word of the header plus the cell margins on both sides. The three
  // words then wrap onto three lines, which is where the expected height of 3 line spacings comes
  // from.
  grid->SetHeaderWidth(m.horizontalAdvance(QStringLiteral("calpestabile")) + 2 + 2 * VerticalGridView::kCellMargin);
  const int row = grid->AddEditorRow(QStringLiteral("Superficie utile calpestabile"), QStringLiteral("12"));
  EXPECT_FALSE(grid->OnDrawRowHeader);
  EventHandlerHost host(Context, Services);
  // No window is shown here: the hooking by itself must install the header drawing and set the row
  // heights.
  host.HookSharedProcedures(&w.window);
  EXPECT_TRUE(grid->OnDrawRowHeader);
  EXPECT_EQ(grid->verticalHeader()->sectionSize(row), 3 * m.lineSpacing());
  // The height has to follow a value set after the hooking too. Four lines of text plus 5 pixels
  // exceed the three lines of the header, so the row grows to fit the value.
  grid->SetRowValue(row, QStringLiteral("a\nb\nc\nd"));
  EXPECT_EQ(grid->verticalHeader()->sectionSize(row), 4 * m.lineSpacing() + 5);
}

// ---- wheel

QWheelEvent WheelStep(int Delta) {
  // A Delta of 120 is one notch of a common wheel; negative turns towards the user, which means
  // down. The pixel delta stays null, so the angle is the only measure of the step.
  return QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, Delta), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
}

class WheelTest : public EditKeysTest {
 protected:
  void SetUp() override {
    EditKeysTest::SetUp();
    // Six top rows with one child each. A table view shows just the six top rows, while an
    // expanded tree shows twelve nodes, each parent followed by its child.
    for (int r = 0; r < 6; ++r) {
      Items.appendRow(new QStandardItem(QStringLiteral("riga %1").arg(r)));
      Items.item(r)->appendRow(new QStandardItem(QStringLiteral("figlia %1").arg(r)));
    }
  }
  QStandardItemModel Items;
};

TEST_F(WheelTest, AGridStepLeavesOnlyTheNextOrPriorRowSelectedAndFocused) {
  HostedWindow w;
  auto* view = w.Add<QTableView>();
  view->setModel(&Items);
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  struct Case {
    int Delta;
    int Row;
  };
  // Each round starts with rows 1 to 3 selected and row 2 current. A step of -120 goes to row 3
  // and one of 120 to row 1. A step of 0 stays on row 2 but still reduces the selection to that
  // row.
  for (const Case& c : {Case{-120, 3}, Case{120, 1}, Case{0, 2}}) {
    SCOPED_TRACE(c.Delta);
    QItemSelectionModel* selection = view->selectionModel();
    selection->clearSelection();
    for (int r = 1; r <= 3; ++r) selection->select(Items.index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current row without touching the three selected ones, so the host has a
    // multiple selection to clear.
    selection->setCurrentIndex(Items.index(2, 0), QItemSelectionModel::NoUpdate);
    QWheelEvent step = WheelStep(c.Delta);
    // A scroll area takes its wheel events at the viewport, so the step is sent there and not to
    // the view.
    QCoreApplication::sendEvent(view->viewport(), &step);
    EXPECT_EQ(view->currentIndex().row(), c.Row);
    ASSERT_EQ(selection->selectedRows().size(), 1);
    EXPECT_EQ(selection->selectedRows()[0].row(), c.Row);
  }
}

TEST_F(WheelTest, ADataBoundTreeMovesToTheNextOrPriorNode) {
  HostedWindow w;
  auto* tree = w.Add<QTreeView>();
  auto* plain = w.Add<QTreeView>();
  QStandardItemModel other;
  other.appendRow(new QStandardItem(QStringLiteral("a")));
  other.appendRow(new QStandardItem(QStringLiteral("b")));
  tree->setModel(&Items);
  plain->setModel(&other);
  // This property is what sets the two trees apart: the same wheel step moves the current node
  // here and leaves the one of the plain tree alone.
  tree->setProperty(kDataBoundProperty, true);
  // With all nodes open, the next node is the next visible one: row 0, its child, row 1 and so on.
  tree->expandAll();
  EventHandlerHost host(Context, Services);
  host.HookSharedProcedures(&w.window);
  w.Show();
  const QModelIndex first = Items.index(0, 0);
  tree->setCurrentIndex(first);
  QWheelEvent down = WheelStep(-120);
  QCoreApplication::sendEvent(tree->viewport(), &down);
  EXPECT_EQ(tree->currentIndex(), Items.index(0, 0, first));  // the child, the next node
  QCoreApplication::sendEvent(tree->viewport(), &down);
  EXPECT_EQ(tree->currentIndex(), Items.index(1, 0));
  QWheelEvent up = WheelStep(120);
  QCoreApplication::sendEvent(tree->viewport(), &up);
  EXPECT_EQ(tree->currentIndex(), Items.index(0, 0, first));
  // From the child of row 0 ten steps reach the child of row 5, the last of the twelve nodes. The
  // other ten must stay there without wrapping round or losing the current node, and the view must
  // have scrolled to it.
  for (int i = 0; i < 20; ++i) QCoreApplication::sendEvent(tree->viewport(), &down);
  EXPECT_EQ(tree->currentIndex(), Items.index(0, 0, Items.index(5, 0)));
  EXPECT_TRUE(tree->visualRect(tree->currentIndex()).intersects(tree->viewport()->rect()));

  plain->setCurrentIndex(other.index(0, 0));
  QCoreApplication::sendEvent(plain->viewport(), &down);
  EXPECT_EQ(plain->currentIndex(), other.index(0, 0));
}

// ---- hint commands through the editors

class HintEditorsTest : public ComuniEngineTest {
 protected:
  void SetUp() override {
    ComuniEngineTest::SetUp();
    Source.SetDataSet(Soggetti);
    binder = std::make_unique<FieldBinder>(Source);
    codfis = w.Add<QLineEdit>("cxDBTextEditCODFIS");
    binder->BindText(codfis, "CODFIS");
    // A hint is a command word followed by its arguments, parted by semicolons.
    // TROVAPROVINCIA;LDINAS;PDINAS, for example, takes the town in LDINAS and writes its province
    // to PDINAS.
    FieldBinder::SetHintCommand(codfis, QStringLiteral("CALCOLACF;COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS;CALCCODICE"));
    ldinas = w.Add<QComboBox>("cxDBLookupComboBoxLDINAS");
    binder->BindLookupCombo(ldinas, "LDINAS", *Comuni, "COMUNE");
    FieldBinder::SetHintCommand(ldinas, QStringLiteral("TROVAPROVINCIA;LDINAS;PDINAS"));
    pdires = w.Add<QLineEdit>("cxDBTextEditPDIRES");
    binder->BindText(pdires, "PDIRES");
    FieldBinder::SetHintCommand(pdires, QStringLiteral("TROVACAP;LDIRES;CAPDIRES"));
    ddinas = w.Add<QDateEdit>("cxDBDateEditDDINAS");
    binder->BindDate(ddinas, "DDINAS");
    // Has neither a binding nor a hint, so it can take the focus from the others without starting
    // a command of its own.
    other = w.Add<QLineEdit>("other");
    host = std::make_unique<EventHandlerHost>(Context, Services);
    host->HookSharedProcedures(&w.window);
    w.Show();
  }
  void TearDown() override {
    // The host goes first, while the window it hooked still exists. The source then lets go of the
    // table before the base class cleans up its own data.
    host.reset();
    Source.SetDataSet(nullptr);
    ComuniEngineTest::TearDown();
  }
  // Focus into Editor, then away from it.
  void Leave(QWidget* Editor) {
    // The focus has to be inside first, because only an editor that has it can lose it, and the
    // loss is what runs the command.
    Editor->setFocus();
    other->setFocus();
  }

  corvane::TDataSource Source{nullptr};
  std::unique_ptr<FieldBinder> binder;
  HostedWindow w;
  QLineEdit *codfis = nullptr, *pdires = nullptr, *other = nullptr;
  QComboBox* ldinas = nullptr;
  QDateEdit* ddinas = nullptr;
  std::unique_ptr<EventHandlerHost> host;
};

TEST_F(HintEditorsTest, LeavingTheFiscalCodeEditorComputesTheCode) {
  Leave(codfis);
  EXPECT_EQ(Text("CODFIS"), "BNCLRA90C45F205Z");
  EXPECT_EQ(codfis->text(), QStringLiteral("BNCLRA90C45F205Z"));
  // The command writes the code into the record but doesn't post it, so the change can still be
  // cancelled.
  EXPECT_EQ(Soggetti->State(), corvane::dsEdit);
  EXPECT_TRUE(Services.Dialogs().empty());
}

TEST_F(HintEditorsTest, LeavingTheTownLookUpFillsTheProvince) {
  Store("LDINAS", "");
  ldinas->setFocus();
  ldinas->lineEdit()->selectAll();
  // The command reads the town from the LDINAS field. The typed text must therefore be written
  // there before the lookup runs, or the province would be sought for the empty town stored above.
  QTest::keyClicks(ldinas->lineEdit(), QStringLiteral("MILANO"));
  other->setFocus();
  EXPECT_EQ(Text("LDINAS"), "MILANO");
  EXPECT_EQ(Text("PDINAS"), "MI");
}

TEST_F(HintEditorsTest, LeavingTheProvinceFillsThePostalCodeOfTheUpperCasedTown) {
  Store("LDIRES", "milano");
  Leave(pdires);
  EXPECT_EQ(Text("CAPDIRES"), "20121");
}

TEST_F(HintEditorsTest, AReadOnlyTableIsNotChanged) {
  Store("LDIRES", "ROMA");
  // The town is stored while the table still takes changes; the table is then closed and reopened
  // as read-only. Leaving the editors must neither start an edit nor bring up an error box.
  Soggetti->Close();
  Soggetti->SetReadOnly(true);
  Soggetti->Open();
  // The type is spelled out because the three pointers are of different classes, from which a
  // plain braced list can't deduce one.
  for (QWidget* editor : std::initializer_list<QWidget*>{codfis, ldinas, pdires}) Leave(editor);
  EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
  EXPECT_EQ(Text("CODFIS"), "");
  EXPECT_EQ(Text("PDINAS"), "");
  EXPECT_EQ(Text("CAPDIRES"), "");
  EXPECT_TRUE(Services.Dialogs().empty());
}

TEST_F(HintEditorsTest, CommandsOnOtherWordsOrEditorKindsDoNothing) {
  struct Case {
    QWidget* Editor;
    const char* Hint;
  };
  // The first two hints carry a word that has no effect here. The next two hold known words on the
  // wrong kind of editor: CALCOLACF on a date edit, TROVAPROVINCIA on a line edit. The last is in
  // lower case, as the command words are case-sensitive.
  const Case cases[] = {{codfis, "VERIFICAPIVA;PIVA"},
                        {codfis, "VERIFICAPIVA;CODFIS"},
                        {ddinas, "CALCOLACF;COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS;CALCCODICE"},
                        {pdires, "TROVAPROVINCIA;LDINAS;PDINAS"},
                        {codfis, "calcolacf;COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS;CALCCODICE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Hint);
    // The new hint replaces the one from the setup after the hooking is done, so the host has to
    // read the hint when the command runs.
    FieldBinder::SetHintCommand(c.Editor, QString::fromLatin1(c.Hint));
    EXPECT_NO_THROW(host->RunHintCommands(c.Editor));
    Leave(c.Editor);
    EXPECT_EQ(Soggetti->State(), corvane::dsBrowse);
    EXPECT_EQ(Text("CODFIS"), "");
    EXPECT_EQ(Text("PDINAS"), "");
  }
  EXPECT_TRUE(Services.Dialogs().empty());
}

TEST_F(HintEditorsTest, AnUnboundEditorTakesThePostalCodeOfANamedComboBox) {
  // These two are created after the hooking and have no binding, so the test calls the command
  // itself. The fourth part of the hint names the combo box by its object name; the town comes
  // from its text and the result goes into the editor.
  auto* cap = new QLineEdit(&w.window);
  auto* combo = new QComboBox(&w.window);
  combo->setObjectName(QStringLiteral("cxLookupComboBoxCOMUNE"));
  combo->setEditable(true);
  combo->setEditText(QStringLiteral("ROMA"));
  FieldBinder::SetHintCommand(cap, QStringLiteral("TROVACAP;COMUNE;CAP;cxLookupComboBoxCOMUNE"));
  host->RunHintCommands(cap);
  EXPECT_EQ(cap->text(), QStringLiteral("00118"));
  // A town that isn't found leaves the earlier 00118 in place, and a name that fits no widget is
  // passed over without an exception.
  combo->setEditText(QStringLiteral("ATLANTIDE"));
  host->RunHintCommands(cap);
  EXPECT_EQ(cap->text(), QStringLiteral("00118"));
  FieldBinder::SetHintCommand(cap, QStringLiteral("TROVACAP;COMUNE;CAP;nessuno"));
  EXPECT_NO_THROW(host->RunHintCommands(cap));
}

TEST_F(HintEditorsTest, AnErrorOfACommandIsShownAsAnErrorBox) {
  FieldBinder::SetHintCommand(ldinas, QStringLiteral("TROVAPROVINCIA;LUOGO;PDINAS"));
  // The missing field raises an exception while the focus changes. It must not pass through Qt's
  // event delivery, so the host catches it and shows its message in a single error box.
  Leave(ldinas);
  const auto dialogs = Services.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Type, MsgDlgType::Error);
  EXPECT_EQ(dialogs[0].Text, QStringLiteral("Field 'LUOGO' not found."));
}

}  // namespace
}  // namespace arv
