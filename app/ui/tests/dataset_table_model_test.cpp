/*
 * Checks DatasetTableModel over datasets held in memory: the rows and columns it shows, the edits
 * it writes back, and the current row it shares with the dataset and with views. Many tests act on
 * the dataset and read the model, or write through setData and read the dataset, so each side is
 * seen to follow the other without an explicit reload. Signal spies count resets and row changes
 * where a needless re-read would pass unseen. The later tests cover own columns and their
 * bindings, row numbers, text and style rules, the hook before a read and boolean tick columns.
 */
#include "app/ui/dataset_table_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTableView>
#include <stdexcept>

#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TMemoryDataSet;

// Gives each test four records with ID 1 to 4 and IMPORTO 10.5, 21, 31.5 and 42. With NASCOSTO
// hidden, the model's default columns are ID 0, NOME 1 and IMPORTO 2. In the stored rows NOME is
// Values[1] as well.
class DatasetTableModelTest : public testing::Test {
 protected:
  void SetUp() override {
    DS.AddColumn("ID", corvane::ftInteger);
    DS.AddColumn("NOME", corvane::ftString, 20);
    DS.AddColumn("IMPORTO", corvane::ftFloat);
    DS.AddColumn("NASCOSTO", corvane::ftInteger);
    DS.Open();
    const char* names[] = {"Rossi", "Bianchi", "Verdi", "Neri"};
    for (int i = 0; i < 4; ++i) {
      DS.Append();
      DS.FieldByName("ID")->SetAsInteger(i + 1);
      DS.FieldByName("NOME")->SetAsString(names[i]);
      DS.FieldByName("IMPORTO")->SetAsFloat(10.5 * (i + 1));
      DS.Post();
    }
    // Open makes the default fields, so these settings must come after it; closing and opening
    // again loses them.
    DS.FieldByName("NASCOSTO")->SetVisible(false);
    DS.FieldByName("NOME")->SetDisplayLabel("Cognome");
    // The appends leave the dataset on the last record; the tests count their steps from the
    // first.
    DS.First();
  }

  QStringList Column(const DatasetTableModel& Model, int C, int Role = Qt::DisplayRole) {
    QStringList out;
    for (int r = 0; r < Model.rowCount(); ++r) out << Model.data(Model.index(r, C), Role).toString();
    return out;
  }

  TMemoryDataSet DS;
};

TEST_F(DatasetTableModelTest, RowsFollowTheDataSetAndColumnsTheVisibleFields) {
  DatasetTableModel model(&DS);
  EXPECT_EQ(model.rowCount(), 4);
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Cognome"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("IMPORTO"));
  // Row headers count from 1, although the model's rows count from 0.
  EXPECT_EQ(model.headerData(0, Qt::Vertical).toInt(), 1);
  EXPECT_EQ(Column(model, 1), (QStringList{"Rossi", "Bianchi", "Verdi", "Neri"}));
  // Columns are found by field name whatever its case, and a hidden field has no column, which
  // gives -1.
  EXPECT_EQ(model.ColumnOf("importo"), 2);
  EXPECT_EQ(model.ColumnOf("NASCOSTO"), -1);
  EXPECT_EQ(model.CurrentRow(), 0);
}

TEST_F(DatasetTableModelTest, DisplayRoleIsTheDisplayTextAndEditRoleTheText) {
  // The handler answers differently for display and for editing, so the two roles cannot be mixed
  // up unseen. Row 1 holds 10.5 * 2 = 21.
  DS.FieldByName("IMPORTO")->OnGetText = [](corvane::TField* f, std::string& text, bool display) {
    text = display ? "€ " + std::to_string(int(f->AsFloat())) : f->AsString();
  };
  DatasetTableModel model(&DS);
  EXPECT_EQ(model.data(model.index(1, 2), Qt::DisplayRole).toString(), QStringLiteral("€ 21"));
  EXPECT_EQ(model.data(model.index(1, 2), Qt::EditRole).toString(), QStringLiteral("21"));
}

TEST_F(DatasetTableModelTest, AFilteredDataSetShowsOnlyItsRecords) {
  DatasetTableModel model(&DS);
  DS.OnFilterRecord = [](corvane::TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() % 2 == 0; };
  // No reload is asked for: the model hears of the filter from the dataset. IDs 2 and 4 pass it.
  DS.SetFiltered(true);
  EXPECT_EQ(Column(model, 1), (QStringList{"Bianchi", "Neri"}));
  DS.SetFiltered(false);
  EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(DatasetTableModelTest, ReloadReturnsToTheRecordItWasOn) {
  // Two steps put the dataset on ID 3 before the model exists. Building the model reads all four
  // rows, and the dataset must be back on ID 3, row 2, when that is done.
  DS.Next();
  DS.Next();
  DatasetTableModel model(&DS);
  EXPECT_EQ(DS.FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(model.CurrentRow(), 2);
}

TEST_F(DatasetTableModelTest, MovingTheCurrentRecordReadsNoRowAgain) {
  DatasetTableModel model(&DS);
  QSignalSpy moved(&model, &DatasetTableModel::CurrentRowChanged);
  // What a re-read of the rows would show.
  DS.Rows[3].Values[1] = std::string("Changed behind");
  // The bookmark kept for a row lets the dataset go straight to it; row 3 is the record with ID 4.
  const corvane::TBookmark last = model.BookmarkAt(3);
  model.MoveCurrent([&] { DS.GotoBookmark(last); });
  EXPECT_EQ(model.CurrentRow(), 3);
  EXPECT_EQ(moved.count(), 1);
  // The old name shows that the text came from the rows already read and not from the changed
  // store.
  EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("Neri"));
  EXPECT_EQ(model.EditText(3, 1), QStringLiteral("Neri"));
  // Row 4 lies past the last row, and asking for its text gives an empty string.
  EXPECT_EQ(model.EditText(4, 1), QString());
  // A pending edit is posted before the move, and its row shows it.
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("Bruni");
  model.MoveCurrent([&] { DS.First(); });
  EXPECT_EQ(DS.State(), corvane::dsBrowse);
  EXPECT_EQ(model.CurrentRow(), 0);
  EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("Bruni"));
  // A move that fails still leaves the current row right.
  EXPECT_THROW(model.MoveCurrent([&] {
    // Next runs before the throw, so the dataset is already on row 1 when the exception passes
    // through MoveCurrent to the caller. The model must report that row and not the one it had
    // before.
    DS.Next();
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(model.CurrentRow(), 1);
}

TEST_F(DatasetTableModelTest, AnEditPostsThroughTheDataSet) {
  DatasetTableModel model(&DS);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  ASSERT_TRUE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);
  // The dataset is still on the first record; setData has to bring it to row 2 before it edits,
  // which the ID of 3 below confirms.
  ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Gialli")));
  EXPECT_EQ(DS.State(), corvane::dsBrowse);
  EXPECT_EQ(DS.FieldByName("ID")->AsInteger(), 3);
  EXPECT_EQ(DS.FieldByName("NOME")->AsString(), "Gialli");
  // Reading the stored row as well proves that the value was posted and does not just sit in the
  // field.
  EXPECT_EQ(*DS.Rows[2].Values[1], "Gialli");
  EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("Gialli"));
  // At least one signal: the test does not fix how many the post sends.
  EXPECT_GE(changed.count(), 1);
}

TEST_F(DatasetTableModelTest, AFailedPostIsCancelledAndReported) {
  DatasetTableModel model(&DS);
  QSignalSpy failed(&model, &DatasetTableModel::EditFailed);
  // Throwing here stops the post after the field has been changed. setData must then cancel the
  // edit, so that the dataset browses again with the old name, and keep the message for LastError.
  DS.BeforePost = [](corvane::TDataSet*) { throw std::runtime_error("Importo non valido"); };
  EXPECT_FALSE(model.setData(model.index(0, 1), QStringLiteral("X")));
  EXPECT_EQ(DS.State(), corvane::dsBrowse);
  EXPECT_EQ(DS.FieldByName("NOME")->AsString(), "Rossi");
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Rossi"));
  ASSERT_EQ(failed.count(), 1);
  EXPECT_EQ(model.LastError(), QStringLiteral("Importo non valido"));
}

TEST_F(DatasetTableModelTest, ReadOnlyFieldsAndDataSetsAreNotEditable) {
  DatasetTableModel model(&DS);
  // The field and the dataset are made read-only after the model was built, so the flags must be
  // looked up on each call and not remembered.
  DS.FieldByName("ID")->SetReadOnly(true);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("9")));
  // NOME itself is still writable, so it is the dataset's own state that refuses the edit here.
  DS.ReadOnlySet = true;
  EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
}

TEST_F(DatasetTableModelTest, AnInsertedRecordShowsLiveAsALastRowUntilPosted) {
  DatasetTableModel model(&DS);
  DS.Append();
  // The record not yet posted has a row of its own, row 4, and that row is the current one.
  ASSERT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.CurrentRow(), 4);
  DS.FieldByName("NOME")->SetAsString("Marrone");
  EXPECT_EQ(model.data(model.index(4, 1)).toString(), QStringLiteral("Marrone"));
  DS.FieldByName("ID")->SetAsInteger(5);
  DS.Post();
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(Column(model, 1).back(), QStringLiteral("Marrone"));
  EXPECT_EQ(model.CurrentRow(), 4);
  // The count goes from 5 to 6 and back: a cancelled insert takes its extra row away again.
  DS.Append();
  DS.Cancel();
  EXPECT_EQ(model.rowCount(), 5);
}

TEST_F(DatasetTableModelTest, EditingShowsTheFieldsLiveValues) {
  DatasetTableModel model(&DS);
  DS.Next();
  DS.Edit();
  // Nothing is posted here, so the new name can come only from the field's live value; after
  // Cancel the row shows the stored name again.
  DS.FieldByName("NOME")->SetAsString("Bianco");
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bianco"));
  DS.Cancel();
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bianchi"));
}

TEST_F(DatasetTableModelTest, AModelGivenADataSetInEditShowsTheEditedRecordUntilThePost) {
  DS.Next();
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("Bianco");
  DatasetTableModel model(&DS);
  // A walk over the rows would move the dataset off the record being edited, so the model shows
  // that record alone as row 0. The post lets it read all four, and the current row becomes 1.
  ASSERT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("Bianco"));
  EXPECT_EQ(model.CurrentRow(), 0);
  DS.Post();
  EXPECT_EQ(Column(model, 1), (QStringList{"Rossi", "Bianco", "Verdi", "Neri"}));
  EXPECT_EQ(model.CurrentRow(), 1);
}

TEST_F(DatasetTableModelTest, StepsMoveOnlyTheCurrentRow) {
  DatasetTableModel model(&DS);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy current(&model, &DatasetTableModel::CurrentRowChanged);
  // From row 0 these go to row 1, row 3 and row 2: three signals, the second carrying 3, and no
  // reset of the model.
  DS.Next();
  DS.MoveBy(2);
  DS.Prior();
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(current.count(), 3);
  EXPECT_EQ(current.at(1).at(0).toInt(), 3);
  EXPECT_EQ(model.CurrentRow(), 2);
  // First and Last are announced as a change: the rows are read again.
  DS.Last();
  EXPECT_EQ(model.CurrentRow(), 3);
  EXPECT_EQ(model.rowCount(), 4);
}

TEST_F(DatasetTableModelTest, DeletingAndClosingReloadTheRows) {
  DatasetTableModel model(&DS);
  DS.Next();
  DS.Delete();
  // The record after the deleted one takes its place, so row 1 stays current and is now Verdi.
  EXPECT_EQ(Column(model, 1), (QStringList{"Rossi", "Verdi", "Neri"}));
  EXPECT_EQ(model.CurrentRow(), 1);
  DS.Close();
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  // A closed dataset leaves no rows, no columns and no current row, which is given as -1.
  EXPECT_EQ(model.CurrentRow(), -1);
  DS.Open();
  EXPECT_EQ(model.rowCount(), 3);
  // Default fields are made anew on open, all visible.
  EXPECT_EQ(model.columnCount(), 4);
}

TEST_F(DatasetTableModelTest, TwoModelsOnOneDataSetReloadOnceEach) {
  DatasetTableModel a(&DS), b(&DS);
  DS.Last();
  // The spies are made after Last, because Last is announced as a change and would add resets of
  // its own. Each model walks the shared dataset when it reloads; a count of 1 shows that one
  // model's walk does not set off a reload in the other.
  QSignalSpy resetsA(&a, &QAbstractItemModel::modelReset), resetsB(&b, &QAbstractItemModel::modelReset);
  DS.Delete();
  EXPECT_EQ(resetsA.count(), 1);
  EXPECT_EQ(resetsB.count(), 1);
  EXPECT_EQ(a.rowCount(), 3);
  EXPECT_EQ(b.rowCount(), 3);
}

TEST_F(DatasetTableModelTest, AViewAndTheDataSetShareTheCurrentRow) {
  DatasetTableModel model(&DS);
  QTableView view;
  view.setModel(&model);
  BindCurrentRow(model, *view.selectionModel());
  view.show();
  // First direction: the view's current index moves the dataset. Next below tries the other
  // direction, where the view follows to row 3 and keeps its column.
  view.selectionModel()->setCurrentIndex(model.index(2, 1),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_EQ(DS.FieldByName("ID")->AsInteger(), 3);
  DS.Next();
  EXPECT_EQ(view.currentIndex().row(), 3);
  EXPECT_EQ(view.currentIndex().column(), 1);
  // The selection stays where the user put it.
  EXPECT_TRUE(view.selectionModel()->isRowSelected(2, QModelIndex()));
}

// Under a view that follows the current row, the end of an insert must not
// move the dataset: a post stays on the new record (the order a duplicate
// gets is then written into the copy), a cancel on the record it came from.
TEST_F(DatasetTableModelTest, TheEndOfAnInsertUnderAViewKeepsTheDataSetsRecord) {
  DatasetTableModel model(&DS);
  QTableView view;
  view.setModel(&model);
  BindCurrentRow(model, *view.selectionModel());
  view.show();
  const struct {
    bool Post;
    int From;  // the row the insert starts on
    int Id;    // the record current afterwards
  } cases[] = {{true, 1, 9}, {false, 2, 2}};
  // The second case runs on the rows the first one left. After the post they are Rossi, Nuovo,
  // Bianchi, Verdi, Neri, so From 2 is Bianchi with ID 2, the record the cancel must return to.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Post ? "post" : "cancel");
    DS.First();
    DS.MoveBy(c.From);
    DS.Insert();
    // While the insert is open its row is shown last, wherever the record will end up. When it
    // ends the view must leave that row without taking the dataset along.
    ASSERT_EQ(view.currentIndex().row(), model.rowCount() - 1);
    DS.FieldByName("ID")->SetAsInteger(9);
    DS.FieldByName("NOME")->SetAsString("Nuovo");
    if (c.Post)
      DS.Post();
    else
      DS.Cancel();
    EXPECT_EQ(DS.FieldByName("ID")->AsInteger(), c.Id);
    // The posted record takes the place where the insert began, before Bianchi, so its row is From
    // and not the last one.
    EXPECT_EQ(model.CurrentRow(), c.From);
    EXPECT_EQ(view.currentIndex().row(), c.From);
  }
  EXPECT_EQ(Column(model, 1), (QStringList{"Rossi", "Nuovo", "Bianchi", "Verdi", "Neri"}));
}

TEST_F(DatasetTableModelTest, ADataSetDestroyedFirstLeavesAnEmptyModel) {
  auto ds = std::make_unique<TMemoryDataSet>();
  ds->AddColumn("NOME", corvane::ftString, 10);
  ds->Open();
  ds->AppendRecord({corvane::TVariant("a")});
  DatasetTableModel model(ds.get());
  ASSERT_EQ(model.rowCount(), 1);
  ds.reset();
  // The model does not own the dataset and must notice its end, or the calls below would reach a
  // destroyed object.
  EXPECT_EQ(model.DataSet(), nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 0);
  // In an empty model index(0, 0) is itself invalid, and data must take it and answer with an
  // invalid value.
  EXPECT_FALSE(model.data(model.index(0, 0)).isValid());
}

TEST_F(DatasetTableModelTest, TypingInTheViewsEditorPostsTheRecord) {
  // The display text is a fixed word, so an editor that opens with 21 must have taken the edit
  // role.
  DS.FieldByName("IMPORTO")->OnGetText = [](corvane::TField* f, std::string& text, bool display) {
    text = display ? "shown" : f->AsString();
  };
  DatasetTableModel model(&DS);
  QTableView view;
  view.setModel(&model);
  BindCurrentRow(model, *view.selectionModel());
  view.show();
  // The events are processed so that the view is laid out and, after edit, its editor has the
  // keyboard focus; the editor is then found as the focus widget.
  QApplication::processEvents();
  const QModelIndex cell = model.index(1, 2);
  view.setCurrentIndex(cell);
  view.edit(cell);
  QApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), QStringLiteral("21"));  // the edit text, not the display text
  // Selecting the old text makes the typed keys replace 21 instead of adding to it. Return then
  // closes the editor and hands the text to setData.
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("99.5"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(DS.State(), corvane::dsBrowse);
  EXPECT_EQ(DS.FieldByName("ID")->AsInteger(), 2);
  EXPECT_DOUBLE_EQ(DS.FieldByName("IMPORTO")->AsFloat(), 99.5);
  EXPECT_EQ(model.data(cell, Qt::EditRole).toString(), QStringLiteral("99.5"));
}

using GridColumn = DatasetTableModel::GridColumn;

TEST_F(DatasetTableModelTest, OwnColumnsShowTheFieldsTheyAreBoundTo) {
  DatasetTableModel model(&DS);
  // Each column is given as its key, the field it shows and its caption. An empty field name
  // leaves the column unbound: its cells are empty and cannot be edited.
  model.SetColumns({{"ID", "ID", ""}, {"IMPORTO", "IMPORTO", "Importo"}, {"ALTRO", "", ""}});
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importo"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("ALTRO"));  // unbound: its name
  EXPECT_EQ(Column(model, 2), (QStringList{"", "", "", ""}));
  EXPECT_EQ(model.FieldAt(2), nullptr);
  EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
  EXPECT_FALSE(model.setData(model.index(0, 2), QStringLiteral("x")));
  EXPECT_EQ(model.ColumnOf("importo"), 1);
  EXPECT_EQ(model.ColumnKey(2), QStringLiteral("ALTRO"));

  // A hidden field can be bound; the column keeps its name and caption.
  DS.Next();
  DS.Edit();
  DS.FieldByName("NASCOSTO")->SetAsInteger(7);
  DS.Post();
  model.BindColumn("IMPORTO", "NASCOSTO");
  EXPECT_EQ(model.ColumnFieldName("IMPORTO"), QStringLiteral("NASCOSTO"));
  EXPECT_EQ(model.FieldAt(1), DS.FieldByName("NASCOSTO"));
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("7"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Importo"));
  model.BindColumn("ALTRO", "NOME");
  EXPECT_EQ(Column(model, 2), (QStringList{"Rossi", "Bianchi", "Verdi", "Neri"}));
  // Without a caption of its own the column takes the label of the field it is bound to; a caption
  // set later wins over that label.
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Cognome"));
  model.SetCaption("altro", QStringLiteral("Nominativo"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nominativo"));

  // An edit of a rebound cell goes to the field it shows now.
  ASSERT_TRUE(model.setData(model.index(3, 2), QStringLiteral("Grigi")));
  EXPECT_EQ(*DS.Rows[3].Values[1], "Grigi");

  // Unknown columns and unchanged bindings read nothing again.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  model.BindColumn("MANCANTE", "NOME");
  model.BindColumn("ALTRO", "NOME");
  // The first call names a column that does not exist, the second repeats the binding in force;
  // both must leave the rows alone.
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(model.ColumnFieldName("MANCANTE"), QString());

  // Closed and opened again, the columns keep their bindings.
  DS.Close();
  EXPECT_EQ(model.columnCount(), 0);
  // Opening makes new field objects, so a binding has to find its field again by name. The caption
  // belongs to the column and survives, while the label Cognome is lost with the old field.
  DS.Open();
  ASSERT_EQ(model.columnCount(), 3);
  EXPECT_EQ(model.data(model.index(3, 2)).toString(), QStringLiteral("Grigi"));
  EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Nominativo"));

  // No own columns: the visible fields again.
  model.SetColumns({});
  EXPECT_EQ(model.columnCount(), 4);  // fields made anew on open are all visible
  EXPECT_EQ(model.ColumnKey(1), QStringLiteral("NOME"));
}

TEST_F(DatasetTableModelTest, ARebindingDuringAnEditShowsOnceTheEditEnds) {
  DatasetTableModel model(&DS);
  model.SetColumns({{"VALORE", "NOME", ""}});
  // The first pass rebinds from NOME to IMPORTO and posts, the second binds back to NOME and
  // cancels. Reading the rows at once would disturb the open edit, so the new binding takes effect
  // when the edit ends, either way.
  for (const bool post : {true, false}) {
    SCOPED_TRACE(post ? "post" : "cancel");
    DS.First();
    DS.Edit();
    DS.FieldByName("NOME")->SetAsString(post ? "Rosa" : "Rossi");
    model.BindColumn("VALORE", post ? "IMPORTO" : "NOME");
    // Every row stays on show meanwhile.
    ASSERT_EQ(model.rowCount(), 4);
    if (post)
      DS.Post();
    else
      DS.Cancel();
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.FieldAt(0), DS.FieldByName(post ? "IMPORTO" : "NOME"));
    // Row 1 was not edited, so its new text shows that every row was read again: 21 for IMPORTO,
    // Bianchi for NOME.
    EXPECT_EQ(model.EditText(1, 0), post ? QStringLiteral("21") : QStringLiteral("Bianchi"));
  }
  // The second pass typed Rossi but cancelled it, so the name posted by the first pass stands.
  EXPECT_EQ(*DS.Rows[0].Values[1], "Rosa");
}

// The row-number column: a first "#" column over the visible fields, or an
// own column of that key; the 1-based position in the model's order, also
// after a filter, never editable.
TEST_F(DatasetTableModelTest, TheRowNumberColumnCountsTheRowsShown) {
  DatasetTableModel model(&DS);
  model.SetRowNumberColumn(QStringLiteral("RECNO"));
  ASSERT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("#"));
  EXPECT_EQ(model.ColumnKey(0), QStringLiteral("RECNO"));
  // The number column comes first and moves the fields on by one, which takes NOME from 1 to 2.
  EXPECT_EQ(model.ColumnOf(QStringLiteral("NOME")), 2);
  EXPECT_EQ(model.FieldAt(0), nullptr);
  EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_EQ(Column(model, 0), (QStringList{"1", "2", "3", "4"}));
  // Drops ID 2. The numbers must then run 1 to 3 without a gap, so they count rows and do not
  // repeat the IDs.
  DS.OnFilterRecord = [](corvane::TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() != 2; };
  DS.SetFiltered(true);
  EXPECT_EQ(Column(model, 2), (QStringList{"Rossi", "Verdi", "Neri"}));
  EXPECT_EQ(Column(model, 0), (QStringList{"1", "2", "3"}));

  // This model is built with the filter still on, so it has three rows. Its own RECNO column
  // matches the key whatever its case, so no second number column is added and the caption given
  // to it stays.
  DatasetTableModel own(&DS);
  own.SetColumns({{"RECNO", QString(), "N."}, {"NOME", "NOME", QString()}});
  own.SetRowNumberColumn(QStringLiteral("recno"));
  ASSERT_EQ(own.columnCount(), 2);
  EXPECT_EQ(own.headerData(0, Qt::Horizontal).toString(), QStringLiteral("N."));
  EXPECT_EQ(Column(own, 0), (QStringList{"1", "2", "3"}));
}

// A text rule sees the dataset on the row's record: here NOME shows the
// record's ID beside it; the edit role keeps the field's text, and an edit
// shows the rule's text of the new value.
TEST_F(DatasetTableModelTest, ATextRuleReadsTheRowsRecord) {
  DatasetTableModel model(&DS);
  // The rule is given the record and the field's display text, and its answer is what the cell
  // shows. The key is matched whatever its case.
  model.SetCellText(QStringLiteral("nome"), [](corvane::TDataSet& Record, const QString& Display) {
    return Display + QStringLiteral(" #") + QString::number(Record.FieldByName("ID")->AsInteger());
  });
  EXPECT_EQ(Column(model, 1), (QStringList{"Rossi #1", "Bianchi #2", "Verdi #3", "Neri #4"}));
  EXPECT_EQ(Column(model, 1, Qt::EditRole), (QStringList{"Rossi", "Bianchi", "Verdi", "Neri"}));
  ASSERT_TRUE(model.setData(model.index(2, 1), QStringLiteral("Gialli")));
  EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("Gialli #3"));
  DS.Last();
  DS.Edit();
  DS.FieldByName("NOME")->SetAsString("Viola");
  // The edit is still open: the rule has to work on the field's live value and not on the text
  // read earlier.
  EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("Viola #4"));
  DS.Cancel();
  // An empty rule removes the old one, and the cells show the field's own text again at once.
  model.SetCellText(QStringLiteral("NOME"), nullptr);
  EXPECT_EQ(model.data(model.index(3, 1)).toString(), QStringLiteral("Neri"));
}

// The style rule: bold cells come in a bold font, read-only cells are not
// editable and greyed, the others keep the view's font and colours.
TEST_F(DatasetTableModelTest, AStyleRuleMakesCellsBoldOrReadOnly) {
  DatasetTableModel model(&DS);
  // The rule is asked for each record and column key: the record with ID 2 is bold in every
  // column, while IDs 3 and 4 are read-only in IMPORTO alone.
  model.SetCellStyle([](corvane::TDataSet& Record, const QString& Key) {
    DatasetTableModel::CellStyle style;
    style.Bold = Record.FieldByName("ID")->AsInteger() == 2;
    style.ReadOnly = Record.FieldByName("ID")->AsInteger() >= 3 && Key == QStringLiteral("IMPORTO");
    return style;
  });
  const struct {
    int Row, Column;
    bool Bold, ReadOnly;
  } cases[] = {{0, 1, false, false}, {1, 0, true, false}, {1, 2, true, false}, {2, 2, false, true}, {3, 1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Row << "," << c.Column);
    const QModelIndex index = model.index(c.Row, c.Column);
    // An invalid value leaves the font or the background to the view, so cells without a style
    // must give exactly that.
    EXPECT_EQ(model.data(index, Qt::FontRole).isValid(), c.Bold);
    if (c.Bold) {
      EXPECT_TRUE(model.data(index, Qt::FontRole).value<QFont>().bold());
    }
    EXPECT_EQ(model.data(index, Qt::BackgroundRole).isValid(), c.ReadOnly);
    EXPECT_EQ(bool(model.flags(index) & Qt::ItemIsEditable), !c.ReadOnly);
    EXPECT_EQ(model.StyleAt(c.Row, c.Column).ReadOnly, c.ReadOnly);
  }
  const QString before = model.EditText(2, 2);
  // A read-only cell must refuse the write in setData as well as in its flags, and leave the
  // dataset browsing with the old text.
  EXPECT_FALSE(model.setData(model.index(2, 2), QStringLiteral("1")));
  EXPECT_EQ(model.EditText(2, 2), before);
  EXPECT_EQ(DS.State(), corvane::dsBrowse);
}

// The look-up preparation runs once per walk of the rows, before it.
TEST_F(DatasetTableModelTest, TheBeforeReadHookRunsBeforeEachWalk) {
  DatasetTableModel model(&DS);
  int calls = 0;
  int rowsSeen = -1;
  model.SetBeforeRead([&] {
    ++calls;
    // Four rows seen from inside the hook mean that the old rows are still in place when it runs.
    // The hook is set after the model's first read, so the count starts with Reload.
    rowsSeen = model.rowCount();
  });
  model.Reload();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(rowsSeen, 4);
  DS.OnFilterRecord = [](corvane::TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->AsInteger() > 3; };
  DS.SetFiltered(true);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(model.rowCount(), 1);
}

TEST(DatasetTableModelTicks, BooleanColumnsAreTicksAndNumbersAlignRight) {
  TMemoryDataSet ds;
  ds.AddColumn("NOME", corvane::ftString, 20);
  ds.AddColumn("ATTIVO", corvane::ftBoolean);
  ds.AddColumn("IMPORTO", corvane::ftCurrency);
  ds.AddColumn("VISTO", corvane::ftBoolean);
  ds.Open();
  // ATTIVO and VISTO get the same value in each record, so a difference between their columns can
  // come only from the text rule on VISTO.
  for (const bool on : {true, false}) {
    ds.Append();
    ds.FieldByName("NOME")->SetAsString(on ? "Rossi" : "Verdi");
    ds.FieldByName("ATTIVO")->SetAsBoolean(on);
    ds.FieldByName("IMPORTO")->SetAsFloat(12.5);
    ds.FieldByName("VISTO")->SetAsBoolean(on);
    ds.Post();
  }
  ds.First();
  DatasetTableModel model(&ds);
  // A text rule keeps a boolean column a text column.
  model.SetCellText("VISTO", [](corvane::TDataSet&, const QString& Display) {
    return Display == QLatin1String("True") ? QStringLiteral("Sì") : QStringLiteral("No");
  });
  const QModelIndex rossi = model.index(0, 1), verdi = model.index(1, 1);
  // A tick column gives no display text, or the word would stand beside the tick; the edit role
  // still gives True.
  EXPECT_FALSE(model.data(rossi, Qt::DisplayRole).isValid());
  EXPECT_EQ(model.data(rossi, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(model.data(verdi, Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(model.data(rossi, Qt::EditRole).toString(), QStringLiteral("True"));
  // Checkable but not editable: the cell is ticked directly and never opens a text editor.
  EXPECT_TRUE(model.flags(rossi) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.flags(rossi) & Qt::ItemIsEditable);
  EXPECT_TRUE(model.IsTickColumn(1));
  EXPECT_FALSE(model.IsTickColumn(3));
  EXPECT_EQ(model.data(model.index(0, 3), Qt::DisplayRole).toString(), QStringLiteral("Sì"));
  EXPECT_FALSE(model.data(model.index(0, 3), Qt::CheckStateRole).isValid());
  EXPECT_FALSE(model.data(model.index(0, 0), Qt::CheckStateRole).isValid());

  // Ticking writes and posts the record; a text edit of a tick is refused.
  EXPECT_TRUE(model.setData(verdi, Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(ds.State(), corvane::dsBrowse);
  // The dataset is moved to Verdi to read the field itself, which shows that the tick went to the
  // record of its row.
  ds.Last();
  EXPECT_TRUE(ds.FieldByName("ATTIVO")->AsBoolean());
  EXPECT_EQ(model.data(verdi, Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_FALSE(model.setData(verdi, QStringLiteral("False"), Qt::EditRole));
  // NOME is not a boolean column, so a check state is refused there.
  EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));

  const auto alignment = [&](int Column) { return model.data(model.index(0, Column), Qt::TextAlignmentRole); };
  EXPECT_EQ(alignment(2).value<Qt::Alignment>(), Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  // Text columns give no alignment and keep the view's default; the currency column is the one set
  // to the right.
  EXPECT_FALSE(alignment(0).isValid());
}

}  // namespace
}  // namespace arv
