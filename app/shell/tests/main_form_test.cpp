// The main frame through its widgets, offscreen: start-up with a dossier on
// the command line, the status panels, the stand-in dossier window with its
// tables, the window list, tiling, the frame objects, and closing. With
// ARV_GRAB_DIR set the test also writes pictures of the frame there.
#include <QAction>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QStatusTipEvent>
#include <QTableView>
#include <QTest>

#include "app/shell/main_form.h"
#include "app/shell/stand_in_dossier_window.h"
#include "app/ui/dataset_table_model.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// Drives the main frame through its widgets: dossiers made on disk are opened by the start
// arguments or by the frame's logic, and the checks read the windows, models, menus and panels
// that result. The first test goes from opening through tiling to closing, the second edits a
// unit, saves, and opens the dossier again in a new frame. Opening at start-up and closing a
// document finish in the event loop, so the tests wait there before they look. Both end by
// checking that no working folders and no messages are left.
class MainFormTest : public FrameTest {
 protected:
  void Grab(QWidget& Widget, const char* Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    // Without the variable nothing is written, so an ordinary run leaves no pictures behind.
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + QString::fromLatin1(Name) + QStringLiteral(".png"));
  }
  static QStringList Captions(const QMenu* Menu) {
    QStringList out;
    for (const QAction* action : Menu->actions())
      if (!action->isSeparator()) out << action->text();
    return out;
  }
};

TEST_F(MainFormTest, OpensTheDossierOfTheCommandLineAndClosesCleanly) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  const QString first = MakeDossier(QStringLiteral("Condominio Aurora.KQ7"), 3);
  // The second argument is the number of units, which the row count of the units' model must
  // match.
  const QString second = MakeDossier(QStringLiteral("Villa.KQ7"), 1);
  {
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({first}, false));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Arvenia Superbonus"));
    EXPECT_EQ(form.StatusPanel(1)->text(), QStringLiteral("v. 1.02g"));
    // Captions keep their ampersands, which mark the access keys. The menu's further entries are
    // not compared.
    EXPECT_EQ(Captions(form.FileMenu()).mid(0, 6),
              QStringList({QStringLiteral("Nuovo documento"), QStringLiteral("&Apri documento ..."),
                           QStringLiteral("&Chiudi documento"), QStringLiteral("&Salva"),
                           QStringLiteral("Salva con &nome ..."), QStringLiteral("&Esci")}));
    // Start returns before the dossier's window is there, so the event loop has to run until it
    // appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
    auto* window = qobject_cast<StandInDossierWindow*>(form.MdiArea()->subWindowList().at(0));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Condominio Aurora"));
    EXPECT_EQ(window->UnitaModel()->rowCount(), 3);
    // The column is looked up by its field name, so the check does not depend on the order of the
    // columns.
    EXPECT_EQ(window->UnitaView()->model()->data(window->UnitaView()->model()->index(
                  0, window->UnitaModel()->ColumnOf(QStringLiteral("DESCRIZIONE")))),
              QStringLiteral("Unità 1"));
    // The single DATI record is shown upright: one column, with more than 50 rows.
    EXPECT_GT(window->DatiView()->model()->rowCount(), 50);
    EXPECT_EQ(window->Document().CorvaneTableDATI->RecordCount(), 1);
    EXPECT_EQ(window->DatiView()->model()->columnCount(), 1);
    EXPECT_EQ(Captions(form.btnWindows()), QStringList({QStringLiteral("Condominio Aurora")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.cxGroupBoxNASCONDI()->isVisible(); }, 5000));
    EXPECT_EQ(context->nMdiChilds, 1);

    // Hints go to panel 0, the field commands' excepted.
    QStatusTipEvent hint(QStringLiteral("Apertura documento"));
    QCoreApplication::sendEvent(&form, &hint);
    // The field command is sent last, so finding the first hint still in the panel proves that the
    // command was dropped.
    QStatusTipEvent command(QStringLiteral("CALCOLACF;COGNOME"));
    QCoreApplication::sendEvent(&form, &command);
    EXPECT_EQ(form.StatusPanel(0)->text(), QStringLiteral("Apertura documento"));

    // The frame objects are the widgets.
    context->ProgressBar()->SetMaximum(40);
    context->ProgressBar()->SetPosition(10);
    EXPECT_EQ(form.cxProgressBar1()->maximum(), 40);
    EXPECT_EQ(form.cxProgressBar1()->value(), 10);

    form.Logic().btnApriClick(OpenSender::btnMRUItem, second);
    // Opening through the logic is done when the call returns, unlike the opening at start-up, so
    // no wait is needed.
    ASSERT_EQ(form.MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(Captions(form.btnWindows()), QStringList({QStringLiteral("Condominio Aurora"), QStringLiteral("Villa")}));
    form.TileWindows(true);
    // Creation order puts the dossier opened first at the left, whichever window is active.
    const QList<QMdiSubWindow*> tiled = form.MdiArea()->subWindowList(QMdiArea::CreationOrder);
    EXPECT_EQ(tiled[0]->geometry().top(), tiled[1]->geometry().top());
    // QRect's right edge is the last pixel inside, so a window at 0 with a width of 400 ends at
    // 399 and its neighbour starts at 400. The plus one therefore demands no gap and no overlap.
    EXPECT_EQ(tiled[0]->geometry().right() + 1, tiled[1]->geometry().left());
    QTest::qWait(300);
    Grab(form, "frame-two-dossiers");
    window->findChild<QTabWidget*>()->setCurrentIndex(1);
    Grab(form, "frame-units");

    form.Logic().btnChiudiClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.MdiArea()->subWindowList().size() == 1; }, 5000));
    EXPECT_EQ(Captions(form.btnWindows()).size(), 1);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(context->nMdiChilds, 0);
  }
  // The list of recent files holds the one opened last in front, separated by CR LF. It is read
  // after the frame is destroyed.
  EXPECT_EQ(QSettings(AppContext::UserIniPath(), QSettings::IniFormat)
                .value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN"))
                .toString(),
            second + QStringLiteral("\r\n") + first);
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_EQ(Messages(), QStringList());
}

// A user's edit in the stand-in window's grids goes to the dossier: the
// dossier is marked modified, and after Save and a new opening the edited
// values are there.
TEST_F(MainFormTest, AnEditInTheGridsIsSavedWithTheDossier) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  const QString path = MakeDossier(QStringLiteral("Villa.KQ7"), 2);
  // Gives null when no window appears within 10 seconds or when it is of another type; the callers
  // stop on null before using it.
  const auto firstWindow = [](TMainForm& Form) -> StandInDossierWindow* {
    if (!QTest::qWaitFor([&] { return !Form.MdiArea()->subWindowList().isEmpty(); }, 10000)) return nullptr;
    return qobject_cast<StandInDossierWindow*>(Form.MdiArea()->subWindowList().at(0));
  };
  {
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({path}, false));
    StandInDossierWindow* window = firstWindow(form);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->Document().lPraticaModificata);
    QAbstractItemModel* units = window->UnitaView()->model();
    // Row 1 is the second of the two units, so an edit that went to the first record by mistake
    // would show after reopening.
    const QModelIndex description =
        units->index(1, window->UnitaModel()->ColumnOf(QStringLiteral("DESCRIZIONE")));
    ASSERT_TRUE(units->flags(description) & Qt::ItemIsEditable);
    EXPECT_NE(window->UnitaView()->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The edit goes through the view's own model, the way a cell editor hands over its value.
    ASSERT_TRUE(units->setData(description, QStringLiteral("Autorimessa")));
    // The mark must be set by the edit itself, before any saving, and the save must clear it
    // again.
    EXPECT_TRUE(window->Document().lPraticaModificata);
    form.Logic().btnSalvaClick(SaveSender::btnSalva);
    EXPECT_FALSE(window->Document().lPraticaModificata);
    EXPECT_TRUE(form.close());
  }
  {
    // The first frame is gone by now, so the edited text can come just from the dossier saved on
    // disk.
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({path}, false));
    StandInDossierWindow* window = firstWindow(form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->UnitaView()->model()->data(window->UnitaView()->model()->index(
                  1, window->UnitaModel()->ColumnOf(QStringLiteral("DESCRIZIONE")))),
              QStringLiteral("Autorimessa"));
    EXPECT_TRUE(form.close());
  }
  // Opening, saving and closing twice must leave no unpacked working folder behind and must not
  // have raised a message.
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_EQ(Messages(), QStringList());
}

}  // namespace
}  // namespace arv
