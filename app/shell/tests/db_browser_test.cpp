// The table browser: the caption, reading on demand, edits reaching the
// table, the open dialog's filter, a damaged file, and the frame's folder.
#include "app/shell/db_browser_form.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/ui/paged_dataset_table_model.h"
#include "engine/dataset/corvane_table.h"
#include "frame_fixture.h"
#include "window_grab.h"

namespace arv {
namespace {

using corvane::TCorvaneTable;

// The table file Name in Folder (named as given) with ORDINE = 1..Count
// and DESCRIZIONE "Unità n".
void MakeTable(const QString& Folder, const char* Name, int Count) {
  // The engine is given the name without its extension: "UNITA.DAT" becomes "UNITA", for which it
  // creates "UNITA.dat".
  const QString base = QFileInfo(QString::fromLatin1(Name)).completeBaseName();
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder.toStdString());
  table.SetTableName(base.toStdString());
  table.FieldDefs().Clear();
  table.FieldDefs().Add("ORDINE", corvane::ftInteger);
  table.FieldDefs().Add("DESCRIZIONE", corvane::ftString, 40);
  table.CreateTable();
  table.Open();
  // Records are appended in order from 1, so zero-based row r holds ORDINE r + 1. The row checks
  // in the tests rely on this.
  for (int i = 1; i <= Count; ++i) {
    table.Append();
    table.FieldByName("ORDINE")->SetAsInteger(i);
    table.FieldByName("DESCRIZIONE")->SetAsString("Unità " + std::to_string(i));
    table.Post();
  }
  table.Close();
  // The engine names its file itself; the fixture's file is named as given.
  const QString made = QDir(Folder).filePath(base + QStringLiteral(".dat"));
  const QString wanted = QDir(Folder).filePath(QString::fromLatin1(Name));
  // "note.dat" is already the engine's own spelling and is left alone, while "UNITA.dat" is
  // renamed to "UNITA.DAT". A failed assertion here ends only this helper, not the test that
  // called it.
  if (made != wanted) {
    ASSERT_TRUE(QFile::rename(made, wanted));
  }
}

// DESCRIZIONE of the record with ORDINE = Ordine, read on a fresh component.
std::string StoredDescription(const QString& Folder, const char* Name, int Ordine) {
  TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder.toStdString());
  table.SetTableName(Name);
  table.Open();
  for (table.First(); !table.Eof(); table.Next())
    if (table.FieldByName("ORDINE")->AsInteger() == Ordine) return table.FieldByName("DESCRIZIONE")->AsString();
  return "<none>";
}

// A file that cannot be opened gives an empty array.
QByteArray Bytes(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The large table is built once for the suite and copied for each test, so edits and extra files
// in one test cannot reach another.
class DBBrowser : public corvane::EngineTest {
 protected:
  static void SetUpTestSuite() {
    shared = new QTemporaryDir;
    MakeTable(shared->path(), "UNITA.DAT", 12345);
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(dir.isValid());
    // Each test edits its own copy of the shared table.
    for (const QString& name : QDir(shared->path()).entryList(QDir::Files))
      ASSERT_TRUE(QFile::copy(shared->filePath(name), dir.filePath(name)));
    // The logic falls back to DataPath when it is given no folder, so the tests that pass an empty
    // one start in this copy.
    context.DataPath = dir.path();
  }
  QString Unita() const { return dir.filePath(QStringLiteral("UNITA.DAT")); }

  static QTemporaryDir* shared;
  QTemporaryDir dir;
  AppContext context;
  FakeAppServices services;
};

QTemporaryDir* DBBrowser::shared = nullptr;

TEST_F(DBBrowser, CaptionCountsTheRecordsAndTheModelReadsOnDemand) {
  DBBrowserLogic logic(context, services, QString(), nullptr);
  logic.FormShow();
  EXPECT_EQ(logic.Caption(), QStringLiteral("Database Browser"));
  services.QueueFile(Unita());
  ASSERT_TRUE(logic.btnApriClick());
  EXPECT_EQ(logic.Caption(), QStringLiteral("Database Browser [UNITA.DAT - 12.345 records]"));
  ASSERT_EQ(services.Calls().size(), 1u);
  // The logic was given no folder, so FormShow() must have supplied DataPath before the dialog was
  // asked for.
  EXPECT_EQ(services.Calls().front().Request.Folder, dir.path());
  EXPECT_EQ(services.Calls().front().Request.Filter, QString::fromLatin1(kBrowserFilter));

  PagedDatasetTableModel model(logic.Table());
  EXPECT_EQ(model.rowCount(), 12345);
  ASSERT_EQ(model.columnCount(), 2);
  // The row count comes from the table without any record being read through the model.
  EXPECT_EQ(model.RecordsRead(), 0);
  const struct {
    // Rows count from 0, so 12344 is the last record and shows 12345. The list mixes neighbours,
    // long jumps and a step backwards, which a model that could only read forward would get wrong.
    int row;
  } rows[] = {{0}, {1}, {63}, {64}, {6000}, {12344}, {12343}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(model.data(model.index(r.row, 0)).toString(), QString::number(r.row + 1));
    EXPECT_EQ(model.data(model.index(r.row, 1), Qt::EditRole).toString(),
              QStringLiteral("Unità %1").arg(r.row + 1));
  }
  // Five pages were touched: never the whole table.
  EXPECT_LE(model.RecordsRead(), 5 * PagedDatasetTableModel::kPageSize);
  // Row 12345 is one past the end and must give an empty value.
  EXPECT_EQ(model.data(model.index(12345, 0)), QVariant());
  // Reading left the table's current record where it was.
  EXPECT_EQ(logic.Table()->FieldByName("ORDINE")->AsInteger(), 1);
}

TEST_F(DBBrowser, EditsAreInTheTableWhenReopenedAndBadOnesAreUndone) {
  DBBrowserLogic logic(context, services, dir.path(), nullptr);
  ASSERT_TRUE(logic.OpenTable(Unita()));
  PagedDatasetTableModel model(logic.Table());
  // The cell is read before it is edited, so the second read also shows that the model does not
  // keep serving the old text.
  ASSERT_EQ(model.data(model.index(9000, 1)).toString(), QStringLiteral("Unità 9001"));
  EXPECT_TRUE(model.setData(model.index(9000, 1), QStringLiteral("Cantina")));
  EXPECT_EQ(model.data(model.index(9000, 1)).toString(), QStringLiteral("Cantina"));
  QStringList failures;
  // Connected after the good edit, so the list counts the failures of the bad one alone.
  QObject::connect(&model, &PagedDatasetTableModel::EditFailed, [&](const QString& m) { failures << m; });
  // ORDINE is an integer field and cannot take "dieci". The edit must report once, leave the
  // dataset in browse state and keep the old value, 11 in row 10.
  EXPECT_FALSE(model.setData(model.index(10, 0), QStringLiteral("dieci")));
  EXPECT_EQ(failures.size(), 1);
  EXPECT_EQ(logic.Table()->State(), corvane::dsBrowse);
  EXPECT_EQ(model.data(model.index(10, 0)).toString(), QStringLiteral("11"));
  EXPECT_EQ(StoredDescription(dir.path(), "UNITA.DAT", 9001), "Cantina");
  // The next record is checked as well, to show that the edit landed on one record and not on its
  // neighbour.
  EXPECT_EQ(StoredDescription(dir.path(), "UNITA.DAT", 9002), "Unità 9002");
}

TEST_F(DBBrowser, ADamagedFileLeavesTheBrowserAsItWas) {
  DBBrowserLogic logic(context, services, dir.path(), nullptr);
  ASSERT_TRUE(logic.OpenTable(Unita()));
  const QString caption = logic.Caption();
  // The pointer is kept because a failed open must leave the same table object in place, not an
  // equal one opened again.
  corvane::TCorvaneTable* shown = logic.Table();
  const QString damaged = dir.filePath(QStringLiteral("ROTTO.DAT"));
  {
    // The inner block closes the file, so the bytes are written out before anything reads them
    // back.
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray junk(2048, '\x5a');
    junk.replace(0, 8, "ROTTO!!!");
    file.write(junk);
  }
  const QByteArray before = Bytes(damaged);
  std::string expected;
  // The expected text comes from the engine itself, by opening the same file directly. The test
  // then follows the engine's wording instead of repeating it.
  try {
    TCorvaneTable direct(nullptr);
    direct.SetDatabaseName(dir.path().toStdString());
    direct.SetTableName("ROTTO.DAT");
    direct.Open();
  } catch (const corvane::ECorvaneEngineError& e) {
    expected = e.MessageUtf8();
  }
  // An empty text would make the startsWith check below pass for any message, so the test stops
  // here.
  ASSERT_FALSE(expected.empty()) << "the engine opened a damaged file";
  services.ClearCalls();
  services.QueueFile(damaged);
  EXPECT_FALSE(logic.btnApriClick());
  const auto dialogs = services.Dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs.front().Type, MsgDlgType::Error);
  // Only the beginning is compared, which leaves the logic free to add text after the engine's
  // message.
  EXPECT_TRUE(dialogs.front().Text.startsWith(QString::fromStdString(expected))) << dialogs.front().Text.toStdString();
  EXPECT_TRUE(dialogs.front().Text.startsWith(QStringLiteral("Corvane Engine Error # ")));
  EXPECT_EQ(logic.Caption(), caption);
  EXPECT_EQ(logic.Table(), shown);
  // A failed open must not write to the file either.
  EXPECT_EQ(Bytes(damaged), before);
  // Still usable: the table shown reads, and the next file opens.
  EXPECT_EQ(shown->RecordCount(), 12345);
  MakeTable(dir.path(), "note.dat", 3);
  services.QueueFile(dir.filePath(QStringLiteral("note.dat")));
  EXPECT_TRUE(logic.btnApriClick());
  EXPECT_EQ(logic.Caption(), QStringLiteral("Database Browser [note.dat - 3 records]"));
}

TEST_F(DBBrowser, TheOpenDialogOffersDatFilesInAnyCase) {
  MakeTable(dir.path(), "note.dat", 1);
  // Empty files are enough, because the dialog filters by name. "altro.txt" is the one that must
  // not be offered.
  QFile(dir.filePath(QStringLiteral("altro.txt"))).open(QIODevice::WriteOnly);
  QFile(dir.filePath(QStringLiteral("Misto.Dat"))).open(QIODevice::WriteOnly);
  QFileDialog dialog(nullptr, QString(), dir.path(), QString::fromLatin1(kBrowserFilter));
  // The native dialog has no Qt list view to find, so Qt's own dialog is used.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.show();
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  QStringList offered;
  // The dialog fills its list in the background, so this is polled until three names are there.
  // Sorting makes the comparison independent of the dialog's order, and a wrongly offered file
  // would still break the equality.
  const auto read = [&] {
    offered.clear();
    const QModelIndex root = list->rootIndex();
    for (int r = 0; r < list->model()->rowCount(root); ++r) offered << list->model()->index(r, 0, root).data().toString();
    offered.sort(Qt::CaseInsensitive);
    return offered.size() >= 3;
  };
  EXPECT_TRUE(QTest::qWaitFor(read, 5000));
  EXPECT_EQ(offered, (QStringList{QStringLiteral("Misto.Dat"), QStringLiteral("note.dat"), QStringLiteral("UNITA.DAT")}));
}

TEST_F(DBBrowser, TheFormEditsThroughItsGrid) {
  TDBBrowserForm form(context, services, QString(), nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(form.Logic().InitialDir, dir.path());
  ASSERT_TRUE(form.Logic().OpenTable(Unita()));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Database Browser [UNITA.DAT - 12.345 records]"));
  QTableView* grid = form.Grid();
  ASSERT_EQ(grid->model()->rowCount(), 12345);
  // The first screen only.
  QApplication::processEvents();
  // Showing the window may read what the visible rows need, at most two pages of the 12345
  // records.
  EXPECT_LE(form.Model()->RecordsRead(), 2 * PagedDatasetTableModel::kPageSize);
  const QModelIndex cell = grid->model()->index(2, 1);
  grid->setCurrentIndex(cell);
  grid->edit(cell);
  // The editor that the view opens is a child of its viewport, not of the grid itself.
  auto* editor = grid->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QStringLiteral("Box auto"));
  // Moving to another cell makes the view commit the open editor, as when a user leaves the cell.
  // No explicit save is called.
  grid->setCurrentIndex(grid->model()->index(3, 1));
  EXPECT_EQ(grid->model()->index(2, 1).data().toString(), QStringLiteral("Box auto"));
  GrabIfAsked(form, "db-browser-unita");
  // Scrolling makes the view ask for the last rows, so the end of the table is read through the
  // grid too.
  grid->scrollToBottom();
  QApplication::processEvents();
  EXPECT_EQ(grid->model()->index(12344, 0).data().toString(), QStringLiteral("12345"));
  form.close();
  EXPECT_EQ(StoredDescription(dir.path(), "UNITA.DAT", 3), "Box auto");
}

class FrameBrowser : public FrameTest {};

TEST_F(FrameBrowser, StartsInTheDossierFolderOrInDataPath) {
  Install();
  Start();
  // With no dossier open the folder is empty, and the logic then falls back to DataPath.
  EXPECT_EQ(BrowserInitialFolder(view.ActiveWindow()), QString());
  {
    DBBrowserLogic logic(*context, services, BrowserInitialFolder(view.ActiveWindow()), nullptr);
    logic.FormShow();
    EXPECT_EQ(logic.InitialDir, context->DataPath);
    EXPECT_EQ(logic.Session, nullptr);
  }
  logic->btnApriClick(OpenSender::btnMRUItem, MakeDossier(QStringLiteral("Pratica.KQ7"), 2));
  ASSERT_NE(view.ActiveWindow(), nullptr);
  const QString working = view.ActiveWindow()->Document().cArchivioPath;
  ASSERT_FALSE(working.isEmpty());
  // From here on this local logic hides the fixture's member of the same name, which opened the
  // dossier above.
  DBBrowserLogic logic(*context, services, BrowserInitialFolder(view.ActiveWindow()), nullptr);
  logic.FormShow();
  EXPECT_EQ(logic.InitialDir, working);
  // Earlier calls are dropped so that front() below is this dialog's request.
  services.ClearCalls();
  services.QueueFile(working + QStringLiteral("/UNITA.DAT"));
  ASSERT_TRUE(logic.btnApriClick());
  EXPECT_EQ(services.Calls().front().Request.Folder, working);
  EXPECT_EQ(logic.Caption(), QStringLiteral("Database Browser [UNITA.DAT - 2 records]"));

  // The window on the dossier's table, as the frame opens it.
  TDBBrowserForm form(*context, services, BrowserInitialFolder(view.ActiveWindow()), nullptr);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.Logic().OpenTable(working + QStringLiteral("/UNITA.DAT")));
  EXPECT_EQ(form.Model()->rowCount(), 2);
  EXPECT_EQ(form.Model()->data(form.Model()->index(1, form.Model()->columnCount() - 1)).isValid(), true);
  GrabIfAsked(form, "db-browser-dossier");
}

}  // namespace
}  // namespace arv
