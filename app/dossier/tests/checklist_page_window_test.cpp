// The check-list page of the real dossier window with the program's page
// logic, offscreen, on a new dossier: a check list chosen in the
// navigation bar fills the grid, the focused row shows its caption and its
// attachments, answers typed and ticked reach the table and come back, the
// "Categoria" and "Voce" items append and insert, and another model
// replaces the check list. With ARV_GRAB_DIR set the page is grabbed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "app/dossier/checklist_page_binding.h"
#include "app/dossier/pratica_actions.h"
#include "app/dossier/pratica_commands.h"
#include "app/dossier/selezione_testo_base_form.h"
#include "app/interventions/checklist_page.h"
#include "app/store/dossier_tables.h"
#include "app/store/record_helpers.h"
#include "app/testing/modal_waiter.h"
#include "app/testing/scripted_item_dialogs.h"
#include "app/ui/model_grid_rows.h"
#include "app/ui/nav_bar.h"
#include "app/ui/property_grid.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// Drives the page through navigation links, cell editors, commands and scripted dialogs, then
// compares the grid with the SISMABONUS or ECOBONUS table in the working folder. Answers typed in
// the grid reach the table when another list is opened, so tests move to the other list before
// reading them with Stored or reopening. Rows are named from the record's IDUNICO, which ties
// grid, table and attachment file names together. Questions and dialogs get their answers queued
// before the action that raises them. The page maker must be set before the window is built.
class CheckListWindowTest : public OpenWindowTest {
 protected:
  // The dialogs go in last because form exists only once the base SetUp has run.
  void SetUp() override {
    SetCheckListPageMaker(MakeProgramCheckListPage);
    OpenWindowTest::SetUp();
    form->CheckList().SetItemDialogs(Dialogs);
  }
  // The base goes first so the maker outlasts the window; clearing it afterwards keeps it from
  // reaching tests of other fixtures in the same process.
  void TearDown() override {
    OpenWindowTest::TearDown();
    SetCheckListPageMaker(nullptr);
  }
  // The number in a file name is the IDUNICO of its record, and entries count from 10: entry 3 is
  // 12 and entry 7 is 16. Two files share 16 and differ in the marker of their list.
  void FillDossier(const QString& Folder) override {
    // Files of entry 7 of the Sismabonus list, of entry 3, and of entry 7
    // of the Ecobonus list.
    for (const char* name : {"$SMB$00016-relazione.pdf", "$SMB$00012-progetto.pdf", "$ECB$00016-ape.pdf"}) {
      QFile file(Folder + u'/' + QLatin1String(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("%PDF-1.4\n");
    }
  }
  void Click(const char* Link) {
    QAbstractButton* button = form->dxNavBar1()->Link(QString::fromLatin1(Link));
    ASSERT_NE(button, nullptr) << Link;
    button->click();
  }
  // The Sismabonus list, past the question about its missing intervention.
  void OpenSismabonus() {
    Services.QueueAnswer(ModalResult::Yes);
    Click("dxNavBar1ItemCHECKLISTSISMA");
    ASSERT_EQ(form->Document().cCheckListTableName, QStringLiteral("SISMABONUS"));
  }
  PropertyGrid& Grid() const { return *Child<PropertyGrid>("cxVerticalGridCHECKLIST"); }
  PropertyGridModel& Rows() const { return Grid().Model(); }
  QString Memo() const { return Child<QPlainTextEdit>("cxMemoDESCRIZIONEVOCE")->toPlainText(); }
  QStringList Attachments() const {
    QStringList shown;
    QAbstractItemModel* model = Child<QTableView>("cxGridCHLALLEGATITableView1")->model();
    for (int row = 0; row < model->rowCount(); ++row) shown << model->index(row, 0).data().toString();
    return shown;
  }
  // The field of record Id of the check list Name in the working folder.
  std::string Stored(const char* Name, int Id, const char* Field) {
    // A second handle on the same folder, apart from the window's own table, so it reads just what
    // has been posted. The value is copied to a string before the table closes.
    corvane::TCorvaneTable table(nullptr);
    OpenDossierTable(table, nullptr, form->Document().cArchivioPath.toStdString(), Name, "", false);
    EXPECT_TRUE(LocateInteger(table, "IDUNICO", Id)) << Id;
    const std::string value = table.FieldByName(Field)->AsString();
    table.Close();
    return value;
  }
  // Handlers are told which control called them, and the add-category one decides from that name
  // whether to insert before the focused row or append inside it.
  void Run(const char* Handler, const char* Sender) {
    form->Commands().Actions().RunHandler(QLatin1String(Handler), CommandSender{QLatin1String(Sender)});
  }
  static QString Category(int Id) { return CategoryRowName(kChecklistRows, Id); }
  static QString Editor(int Id) { return EditorRowName(kChecklistRows, Id); }
  // An id is an entry or a category, and the two kinds have different row names. When neither row
  // exists this gives the category name, so HasRow on the result is false just when both are gone.
  QString RowOf(int Id) const { return Rows().HasRow(Editor(Id)) ? Editor(Id) : Category(Id); }

  ScriptedItemDialogs Dialogs;
};

TEST_F(CheckListWindowTest, TheFocusedRowShowsItsCaptionAndItsAttachments) {
  OpenSismabonus();
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetCHECKLIST"));
  EXPECT_EQ(Rows().Caption(Category(10)), QStringLiteral("Progettazione e asseverazione"));
  EXPECT_EQ(Rows().ParentName(Editor(16)), Category(10));
  EXPECT_EQ(Rows().Editor(Editor(16)).Kind, GridEditorKind::Float);
  EXPECT_EQ(Rows().Editor(Editor(11)).Kind, GridEditorKind::CheckGroup);

  Grid().SetFocusedRow(Editor(16));
  EXPECT_EQ(Memo(), QStringLiteral("Zona sismica del comune (1, 2 o 3)"));
  // ape.pdf carries number 16 as well, yet stays out because its marker is that of the other list.
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("relazione.pdf")});
  Grid().SetFocusedRow(Editor(12));
  EXPECT_EQ(Memo(), QStringLiteral("Progetto strutturale dell'intervento"));
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("progetto.pdf")});
  // A category has no files: the list is emptied, not left on row 3's.
  Grid().SetFocusedRow(Category(17));
  EXPECT_EQ(Memo(), QStringLiteral("Esecuzione e collaudo"));
  EXPECT_TRUE(Attachments().isEmpty());
  Grid().SetFocusedRow(Editor(16));
  Grab(*form, QStringLiteral("checklist_window"));

  // The Ecobonus list marks its files "$ECB$".
  Click("dxNavBar1ItemCHECKLISTECO");
  Grid().SetFocusedRow(Editor(16));
  EXPECT_EQ(Attachments(), QStringList{QStringLiteral("ape.pdf")});
}

TEST_F(CheckListWindowTest, TypedAndTickedAnswersReachTheTableAndComeBack) {
  OpenSismabonus();
  const QModelIndex zone = Rows().IndexOf(Editor(16), 1);
  Grid().setCurrentIndex(zone);
  auto* spin = qobject_cast<QDoubleSpinBox*>(Grid().indexWidget(zone));
  ASSERT_NE(spin, nullptr);
  // Selecting first makes the typed 2 replace the old text instead of joining it.
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("2"));
  QWidget* boxes = Grid().indexWidget(Rows().IndexOf(Editor(18), 1));
  ASSERT_NE(boxes, nullptr);
  boxes->findChild<QCheckBox*>(QStringLiteral("SI"))->click();
  Rows().SetCaption(Category(17), QStringLiteral("Esecuzione lavori"));

  // Leaving the list writes it back.
  Click("dxNavBar1ItemCHECKLISTECO");
  EXPECT_NEAR(LenientTextToFloat(Stored("SISMABONUS", 16, "RISPOSTA")), 2, 1e-9);
  // RISPOSTACHECK keeps one digit per box: ticking SI, the first, gives 10, while the untouched
  // row 19 stays 00.
  EXPECT_EQ(Stored("SISMABONUS", 18, "RISPOSTACHECK"), "10");
  EXPECT_EQ(Stored("SISMABONUS", 17, "ETICHETTA"), "Esecuzione lavori");
  EXPECT_EQ(Stored("SISMABONUS", 19, "RISPOSTACHECK"), "00");
  // The grid now shows the Ecobonus list, which has a row 17 of its own; the edited caption must
  // not carry over to it.
  EXPECT_NE(Rows().Caption(Category(17)), QStringLiteral("Esecuzione lavori"));

  OpenSismabonus();
  EXPECT_NEAR(Rows().Value(Editor(16)).toDouble(), 2, 1e-9);
  EXPECT_EQ(Rows().Value(Editor(18)).toString(), QStringLiteral("10"));
  EXPECT_EQ(Rows().Caption(Category(17)), QStringLiteral("Esecuzione lavori"));
}

TEST_F(CheckListWindowTest, TheCategoryAndEntryItemsAppendAndInsert) {
  OpenSismabonus();
  // The menu's "Voce" on a top-level category: the entry goes inside it
  // and is focused.
  Grid().SetFocusedRow(Category(10));
  Dialogs.Queue({true, QStringLiteral("Relazione geologica"), QStringLiteral("M")});
  QAction* item = form->Commands().MenuItem(QStringLiteral("MenuItemAPPENDIVOCE"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  item->trigger();
  const QString entry = Grid().FocusedRowName();
  EXPECT_EQ(Rows().ParentName(entry), Category(10));
  EXPECT_EQ(Rows().ChildNames(Category(10)).last(), entry);
  EXPECT_EQ(Memo(), QStringLiteral("Relazione geologica"));

  // The frame's toolbar copy of "Inserisci > Categoria" before entry 3.
  Grid().SetFocusedRow(Editor(12));
  Dialogs.Queue({true, QStringLiteral("Documenti strutturali")});
  // This sender inserts beside the focused row: if the category takes place 2 among the children
  // of row 10, entry 12 must be at 3.
  Run("MenuItemAPPENDICATClick", "btnOP_INSERISCICAT");
  const QString category = Grid().FocusedRowName();
  ASSERT_TRUE(Rows().IsCategoryRow(category));
  const QStringList order = Rows().ChildNames(Category(10));
  ASSERT_EQ(order.indexOf(category) + 1, order.indexOf(Editor(12)));
  // A toolbar button of another name appends one level down.
  Dialogs.Queue({true, QStringLiteral("Dentro")});
  // Focus is still on the category just inserted, so the next one lands inside it.
  Run("MenuItemAPPENDICATClick", "btnNUOVACATEGORIA");
  EXPECT_EQ(Rows().ParentName(Grid().FocusedRowName()), category);
  // Row names are built from ids, so an equal list after reopening shows that ids and order both
  // survived the save.
  const QStringList tree = Rows().RowNames();

  // Away and back: the table keeps the same tree.
  Click("dxNavBar1ItemCHECKLISTECO");
  OpenSismabonus();
  EXPECT_EQ(Rows().RowNames(), tree);
  EXPECT_EQ(Rows().Caption(category), QStringLiteral("Documenti strutturali"));
  EXPECT_EQ(Dialogs.Asked, (QStringList{QStringLiteral("voce"), QStringLiteral("categoria"), QStringLiteral("categoria")}));
}

TEST_F(CheckListWindowTest, TheRecordCommandsWorkOnTheGridRows) {
  OpenSismabonus();
  Grid().SetFocusedRow(Editor(12));
  form->Commands().Action(QStringLiteral("ActionDuplica"))->trigger();
  const QString copy = Grid().FocusedRowName();
  ASSERT_NE(copy, Editor(12));
  EXPECT_EQ(Rows().Caption(copy), Rows().Caption(Editor(12)));
  EXPECT_EQ(Rows().ParentName(copy), Category(10));
  // The row name gives back the record's id. The copy is found in the table without leaving the
  // list, so duplicating stores it at once.
  const int64_t id = GridRowId(kChecklistRows, copy);
  EXPECT_EQ(Stored("SISMABONUS", int(id), "ETICHETTA"), "Progetto strutturale dell'intervento");

  // Deleting a category takes its rows with it, after the question.
  Grid().SetFocusedRow(Category(17));
  Services.ClearCalls();
  Services.QueueAnswer(ModalResult::Yes);
  form->Commands().Action(QStringLiteral("ActionElimina"))->trigger();
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Eliminare la categoria selezionata?")});
  // RowOf is asked after the deletion, so each id is checked under both of its possible names.
  for (int row : {17, 18, 19, 20}) EXPECT_FALSE(Rows().HasRow(RowOf(row))) << row;
  corvane::TCorvaneTable table(nullptr);
  OpenDossierTable(table, nullptr, form->Document().cArchivioPath.toStdString(), "SISMABONUS", "", false);
  EXPECT_FALSE(LocateInteger(table, "IDUNICO", 18));
  table.Close();
}

TEST_F(CheckListWindowTest, AnotherModelReplacesTheListOnlyOnYes) {
  Click("dxNavBar1ItemCHECKLISTECO");
  const QStringList ecobonus = Rows().RowNames();
  const QString firstCaption = Rows().Caption(Category(10));
  // Lowered first, so its later value comes from the load command alone.
  form->Document().lPraticaModificata = false;
  const auto choose = [](TSelezioneTestoBaseForm& Chooser) {
    const QList<QListWidgetItem*> found = Chooser.cxListBox1()->findItems(QStringLiteral("SISMABONUS"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    Chooser.cxListBox1()->setCurrentItem(found.first());
    Chooser.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
    // If OK leaves the chooser open it is rejected here; otherwise its modal loop would never end
    // and the test would hang.
    if (Chooser.isVisible()) Chooser.reject();
  };
  QAction* load = form->Commands().Action(QStringLiteral("ActionCARICACHL"));
  ASSERT_NE(load, nullptr);

  Services.ClearCalls();
  Services.QueueAnswer(ModalResult::No);
  OnModal<TSelezioneTestoBaseForm>(choose);
  load->trigger();
  // The warning names the list about to be overwritten, ECOBONUS, not the chosen model.
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Attenzione! Tutte le eventuali modifiche apportate alla check list "
                                                   "ECOBONUS verranno sovrascritte. Proseguire con l'operazione?")});
  EXPECT_EQ(Rows().RowNames(), ecobonus);
  EXPECT_EQ(Rows().Caption(Category(10)), firstCaption);
  EXPECT_FALSE(form->Document().lPraticaModificata);

  Services.QueueAnswer(ModalResult::Yes);
  OnModal<TSelezioneTestoBaseForm>(choose);
  load->trigger();
  EXPECT_EQ(Rows().Caption(Category(10)), QStringLiteral("Progettazione e asseverazione"));
  EXPECT_EQ(Stored("ECOBONUS", 10, "ETICHETTA"), "Progettazione e asseverazione");
  EXPECT_TRUE(form->Document().lPraticaModificata);
  // The model's rows are copied into the open list's own table: row 10 now reads as in SISMABONUS,
  // but the table name is unchanged.
  EXPECT_EQ(form->Document().cCheckListTableName, QStringLiteral("ECOBONUS"));
}

}  // namespace
}  // namespace arv
