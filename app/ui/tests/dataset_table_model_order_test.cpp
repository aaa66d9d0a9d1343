// DatasetTableModel over an indexed engine table: a record whose post moves
// it in the index order stays the dataset's current record, also under a
// view that follows the current row.
#include <gtest/gtest.h>

#include <QTableView>
#include <memory>

#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "dossier_engine_fixture.h"

namespace arv {
namespace {

// A shown view over a model of Table that follows the current row.
struct Grid {
  explicit Grid(corvane::TDataSet& Table) : Model(&Table) {
    View.setModel(&Model);
    BindCurrentRow(Model, *View.selectionModel());
    View.show();
  }
  ~Grid() { View.setModel(nullptr); }
  DatasetTableModel Model;
  QTableView View;
};

class DatasetTableModelOrderTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE RIGHE (ID INTEGER, NOME VARCHAR(20), ORDINE INTEGER, PRIMARY KEY (ID))");
    Run("CREATE INDEX PerOrdine ON RIGHE (ORDINE)");
    const char* names[] = {"Rossi", "Bianchi", "Verdi", "Neri"};
    for (int i = 1; i <= 4; ++i)
      Run("INSERT INTO RIGHE VALUES (" + std::to_string(i) + ", '" + names[i - 1] + "', " + std::to_string(i * 10) + ")");
  }

  static QStringList Names(const DatasetTableModel& Model) {
    QStringList out;
    const int column = Model.ColumnOf(QStringLiteral("NOME"));
    for (int r = 0; r < Model.rowCount(); ++r) out << Model.data(Model.index(r, column)).toString();
    return out;
  }
};

// From the row of (Id), the record is edited or appended with ORDINE
// NewOrder (null: none) and posted; the record stays current and the view's
// current row is its new place.
TEST_F(DatasetTableModelOrderTest, APostedRecordThatMovesInTheOrderStaysCurrent) {
  const struct {
    const char* Name;
    int From;        // the row the dataset is on first
    bool Append;     // a new record "Nuovo" with ID 9
    bool Typed;      // through the view's model (setData) rather than the dataset
    int NewOrder;    // 0: left null
    const char* Expected;  // the current record's NOME afterwards
    int Row;               // its row afterwards
  } cases[] = {
      {"last record to the top", 3, false, false, 5, "Neri", 0},
      {"first record to the bottom", 0, false, false, 50, "Rossi", 3},
      {"middle record typed to the top", 2, false, true, 1, "Verdi", 0},
      {"a new record with no order sorts first", 3, true, false, 0, "Nuovo", 0},
      {"a new record in the middle", 0, true, false, 25, "Nuovo", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Run("DELETE FROM RIGHE WHERE ID = 9");
    Run("UPDATE RIGHE SET ORDINE = ID * 10");
    corvane::TCorvaneTable& table = Opened("RIGHE", "PerOrdine");
    auto grid = std::make_unique<Grid>(table);
    DatasetTableModel& model = grid->Model;
    QTableView& view = grid->View;
    ASSERT_EQ(Names(model), (QStringList{"Rossi", "Bianchi", "Verdi", "Neri"}));
    view.selectionModel()->setCurrentIndex(model.index(c.From, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(model.CurrentRow(), c.From);
    if (c.Typed) {
      ASSERT_TRUE(model.setData(model.index(c.From, model.ColumnOf(QStringLiteral("ORDINE"))), QString::number(c.NewOrder)));
    } else {
      if (c.Append) {
        table.Append();
        table.FieldByName("ID")->SetAsInteger(9);
        table.FieldByName("NOME")->SetAsString("Nuovo");
      } else {
        table.Edit();
      }
      if (c.NewOrder != 0) table.FieldByName("ORDINE")->SetAsInteger(c.NewOrder);
      table.Post();
    }
    EXPECT_EQ(table.FieldByName("NOME")->AsString(), c.Expected);
    EXPECT_EQ(model.CurrentRow(), c.Row);
    EXPECT_EQ(view.currentIndex().row(), c.Row);
    EXPECT_EQ(Names(model).value(c.Row), QString::fromLatin1(c.Expected));
    grid.reset();
    table.Close();
  }
}

// The same with the dataset's controls disabled around the post (what the
// record commands do): the record stays current once they are enabled.
TEST_F(DatasetTableModelOrderTest, APostWithControlsDisabledStaysOnTheRecord) {
  corvane::TCorvaneTable& table = Opened("RIGHE", "PerOrdine");
  Grid grid(table);
  table.Last();
  {
    ControlsDisabled disabled(table);
    table.Edit();
    table.FieldByName("ORDINE")->SetAsInteger(1);
    table.Post();
  }
  EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Neri");
  EXPECT_EQ(Names(grid.Model), (QStringList{"Neri", "Rossi", "Bianchi", "Verdi"}));
  EXPECT_EQ(grid.View.currentIndex().row(), 0);
}

// Two grids with models of their own on one table (the units grid and the
// allocation grid): a post that moves the record leaves both views and the
// table on it.
TEST_F(DatasetTableModelOrderTest, TwoViewsOfOneTableFollowTheMovedRecord) {
  corvane::TCorvaneTable& table = Opened("RIGHE", "PerOrdine");
  Grid one(table), two(table);
  two.View.selectionModel()->setCurrentIndex(two.Model.index(1, 0),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ASSERT_EQ(table.FieldByName("NOME")->AsString(), "Bianchi");
  table.Append();
  table.FieldByName("ID")->SetAsInteger(9);
  table.FieldByName("NOME")->SetAsString("Nuovo");
  table.Post();
  EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Nuovo");
  table.Edit();
  table.FieldByName("ORDINE")->SetAsInteger(35);
  table.Post();
  EXPECT_EQ(table.FieldByName("NOME")->AsString(), "Nuovo");
  for (const Grid* grid : {&one, &two}) {
    EXPECT_EQ(grid->View.currentIndex().row(), 3);
    EXPECT_EQ(Names(grid->Model), (QStringList{"Rossi", "Bianchi", "Verdi", "Nuovo", "Neri"}));
  }
}

}  // namespace
}  // namespace arv
