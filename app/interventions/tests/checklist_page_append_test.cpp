// The "Categoria" and "Voce" commands of the check-list page over a real
// check-list table (primary order ORDINE): where the new row goes, its
// record, and its place after the grid is built again.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "app/interventions/checklist_page.h"
#include "app/store/dossier_tables.h"
#include "app/store/record_helpers.h"
#include "app/testing/checklist_tables.h"
#include "app/testing/scripted_item_dialogs.h"
#include "app/ui/model_grid_rows.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

// Category 1 (entries 2, 3; subcategory 4 with entry 5), category 6
// (entry 7).
constexpr const char* kRows =
    "IDUNICO,PADRE,ORDINE,TIPO,ETICHETTA,TIPOCAMPO,RISPOSTA,IDFORMULA,FORMULA,DOMANDACHECK1,DOMANDACHECK2,RISPOSTACHECK\n"
    "1,0,1,1,Documenti,,,0,,,,\n"
    "2,1,2,3,Asseverazione,,,0,,SI,NO,10\n"
    "3,1,3,2,Superficie,N,2,0,,,,\n"
    "4,1,4,1,Impianti,,,0,,,,\n"
    "5,4,5,2,Caldaia,M,,0,,,,\n"
    "6,0,6,1,Strutture,,,0,,,,\n"
    "7,6,7,2,Relazione,M,,0,,,,\n";

class ChecklistAppendTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    MakeSeededTable(dir.path(), QString::fromLatin1(kChecklistLayout), QStringLiteral("ECOBONUS"), kRows);
    Load();
  }
  void TearDown() override { Table.Close(); }
  void Load() {
    if (!Table.Active()) OpenDossierTable(Table, nullptr, dir.path().toStdString(), "ECOBONUS", "", false);
    Page.CaricaCheckList(Table, QStringLiteral("ECOBONUS"));
  }
  static QString Category(int Id) { return CategoryRowName(kChecklistRows, Id); }
  static QString Editor(int Id) { return EditorRowName(kChecklistRows, Id); }
  // The focused row of Id, by its kind in the grid.
  QString RowOf(int Id) const { return Grid.HasRow(Editor(Id)) ? Editor(Id) : Category(Id); }
  // Field of the record Id.
  int64_t Number(int64_t Id, const char* Field) {
    EXPECT_TRUE(LocateInteger(Table, "IDUNICO", Id));
    return Table.FieldByName(Field)->AsLargeInt();
  }
  std::string Text(int64_t Id, const char* Field) {
    EXPECT_TRUE(LocateInteger(Table, "IDUNICO", Id));
    return Table.FieldByName(Field)->AsString();
  }
  // IDUNICO of the record added last (the highest).
  int64_t Newest() {
    int64_t id = 0;
    for (Table.First(); !Table.Eof(); Table.Next()) id = std::max(id, Table.FieldByName("IDUNICO")->AsLargeInt());
    return id;
  }
  std::vector<int64_t> TableOrder() {
    std::vector<int64_t> ids;
    for (Table.First(); !Table.Eof(); Table.Next()) ids.push_back(Table.FieldByName("IDUNICO")->AsLargeInt());
    return ids;
  }

  QTemporaryDir dir;
  corvane::TCorvaneTable Table{nullptr};
  PropertyGridModel Grid;
  ScriptedItemDialogs Dialogs;
  ChecklistPage Page{Grid, Dialogs};
};

TEST_F(ChecklistAppendTest, AnEntryGoesWhereItsCommandAndTheFocusedRowSay) {
  struct Case {
    int Focused;
    RowCommand Which;
    int Parent;  // the new record's PADRE
  } cases[] = {
      {1, RowCommand::Appendi, 1},  // on a top-level category: inside it
      {4, RowCommand::Appendi, 1},  // on a subcategory: beside it
      {3, RowCommand::Appendi, 1},  // on an entry: beside it
      {4, RowCommand::Sotto, 4},    // one level down: inside the category
      {5, RowCommand::Sotto, 4},    // on an entry: beside it
  };
  for (const Case& c : cases) {
    Load();
    Dialogs.Queue({true, QStringLiteral("Nuova"), QStringLiteral("N")});
    const QString name = Page.AppendItem(Table, c.Which, RowOf(c.Focused));
    const int64_t id = Newest();
    SCOPED_TRACE(c.Focused);
    EXPECT_EQ(name, Editor(id));
    EXPECT_EQ(Number(id, "PADRE"), c.Parent);
    EXPECT_EQ(Number(id, "TIPO"), 2);
    EXPECT_EQ(Text(id, "TIPOCAMPO"), "N");
    EXPECT_EQ(Number(id, "ORDINE"), id);  // placed last
    EXPECT_EQ(Grid.ParentName(name), Category(c.Parent));
    EXPECT_EQ(Grid.Editor(name).Kind, GridEditorKind::Float);
  }
}

TEST_F(ChecklistAppendTest, ACategoryGoesBesideOrInside) {
  struct Case {
    int Focused;  // 0: no row focused
    RowCommand Which;
    int Parent;
  } cases[] = {
      {4, RowCommand::Appendi, 1}, {1, RowCommand::Appendi, 0}, {4, RowCommand::Sotto, 4},
      {5, RowCommand::Sotto, 4},   {0, RowCommand::Appendi, 0},
  };
  for (const Case& c : cases) {
    Load();
    Dialogs.Queue({true, QStringLiteral("Altra categoria")});
    const QString name = Page.AppendCategory(Table, c.Which, c.Focused ? RowOf(c.Focused) : QString());
    const int64_t id = Newest();
    SCOPED_TRACE(c.Focused);
    EXPECT_EQ(name, Category(id));
    EXPECT_EQ(Number(id, "PADRE"), c.Parent);
    EXPECT_EQ(Number(id, "TIPO"), 1);
    EXPECT_EQ(Text(id, "ETICHETTA"), "Altra categoria");
    EXPECT_EQ(Grid.ParentName(name), c.Parent ? Category(c.Parent) : QString());
  }
}

TEST_F(ChecklistAppendTest, AnEntryOfTheCheckKindHasTwoBoxes) {
  Dialogs.Queue({true, QStringLiteral("Presenza APE"), QStringLiteral("3"), QStringLiteral("Presente"),
                 QStringLiteral("Assente")});
  const QString name = Page.AppendItem(Table, RowCommand::Appendi, Editor(3));
  const int64_t id = Newest();
  EXPECT_EQ(Number(id, "TIPO"), 3);
  EXPECT_EQ(Text(id, "DOMANDACHECK1"), "Presente");
  EXPECT_EQ(Text(id, "DOMANDACHECK2"), "Assente");
  EXPECT_EQ(Grid.Editor(name).Kind, GridEditorKind::CheckGroup);
  EXPECT_EQ(Grid.Editor(name).CheckCaptions, (QStringList{QStringLiteral("Presente"), QStringLiteral("Assente")}));
}

TEST_F(ChecklistAppendTest, WithoutAFocusedRowOrOnCancelNothingIsAppended) {
  const std::vector<int64_t> before = TableOrder();
  const QStringList rows = Grid.RowNames();
  Dialogs.Queue({true, QStringLiteral("Orfana"), QStringLiteral("M")});
  EXPECT_TRUE(Page.AppendItem(Table, RowCommand::Appendi, QString()).isEmpty());
  // A row whose record is gone counts as none.
  Dialogs.Queue({true, QStringLiteral("Orfana"), QStringLiteral("M")});
  EXPECT_TRUE(Page.AppendItem(Table, RowCommand::Appendi, Editor(99)).isEmpty());
  Dialogs.Queue({false});
  EXPECT_TRUE(Page.AppendCategory(Table, RowCommand::Appendi, Category(1)).isEmpty());
  Dialogs.Queue({false});
  EXPECT_TRUE(Page.AppendItem(Table, RowCommand::Inserisci, Editor(3)).isEmpty());
  EXPECT_EQ(TableOrder(), before);
  EXPECT_EQ(Grid.RowNames(), rows);
  // A cancelled insert shifts nothing.
  EXPECT_EQ(Number(3, "ORDINE"), 3);
}

TEST_F(ChecklistAppendTest, AnInsertedRowKeepsItsPlaceAfterReloading) {
  // "Inserisci > Categoria" before the third row (entry 3).
  Dialogs.Queue({true, QStringLiteral("Inserita")});
  const QString name = Page.AppendCategory(Table, RowCommand::Inserisci, Editor(3));
  const int64_t id = Newest();
  EXPECT_EQ(Number(id, "ORDINE"), 3);
  EXPECT_EQ(Number(id, "PADRE"), 1);
  const std::map<int, int64_t> shifted = {{1, 1}, {2, 2}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}};
  for (const auto& [row, order] : shifted) EXPECT_EQ(Number(row, "ORDINE"), order) << row;
  const QStringList inGrid = {Editor(2), name, Editor(3), Category(4)};
  EXPECT_EQ(Grid.ChildNames(Category(1)), inGrid);
  // Built again from the table, the grid has the same order.
  Load();
  EXPECT_EQ(Grid.ChildNames(Category(1)), inGrid);
  EXPECT_EQ(TableOrder(), (std::vector<int64_t>{1, 2, id, 3, 4, 5, 6, 7}));
  // An entry inserted before the first row of a category takes its place.
  Dialogs.Queue({true, QStringLiteral("Prima"), QStringLiteral("C")});
  const QString first = Page.AppendItem(Table, RowCommand::Inserisci, Editor(2));
  EXPECT_EQ(Grid.ChildNames(Category(1)).first(), first);
  EXPECT_EQ(Grid.Editor(first).MaxLength, 16);
  Load();
  EXPECT_EQ(Grid.ChildNames(Category(1)).first(), first);
}

}  // namespace
}  // namespace arv
