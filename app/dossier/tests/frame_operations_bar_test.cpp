// The program's frame with the program's dossier window, offscreen: the
// frame's "Operazioni sulla sezione corrente" bar after a grid group's
// header button holds the items the window's own menu shows for the grid,
// and its buttons run their handlers with themselves as senders. With
// ARV_GRAB_DIR set the test leaves a picture of the frame's bar there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form.h"
#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "frame_fixture.h"

namespace arv {
namespace {

class FrameOperationsBarTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    InstallAndLoad();
  }
  static QStringList Names(const QMenu& Menu) {
    QStringList out;
    for (const QAction* item : Menu.actions())
      if (!item->isSeparator() && item->isVisible()) out << item->objectName();
    return out;
  }
};

TEST_F(FrameOperationsBarTest, AfterTheSubjectsHeaderButtonTheBarHoldsTheSubjectGridItems) {
  const QString path = MakeDossier(QStringLiteral("Condominio Aurora.KQ7"), 2);
  TMainForm form(*context, services, frame);
  form.SetDossierWindowMaker(MakePraticaForm);
  ASSERT_TRUE(form.Start({path}, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
  auto* window = qobject_cast<TPraticaForm*>(form.MdiArea()->subWindowList().at(0));
  ASSERT_NE(window, nullptr);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QStringList runs;
  window->Commands().Actions().SetHandler(QStringLiteral("ActionAppendiExecute"), [&](const CommandSender& Sender) {
    runs << Sender.Name;
  });

  window->ShowPage(QStringLiteral("cxTabSheetSOGGETTI"));
  QApplication::processEvents();
  auto* attachments = window->findChild<QTableView*>(QStringLiteral("cxGridSOGALLEGATITableView1"));
  attachments->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), attachments);
  window->Commands().GroupButton(QStringLiteral("dxLayoutControlSOGGETTIGroupGRID"))->click();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), window->findChild<QTableView*>(QStringLiteral("cxGridSOGGETTIDBTableView1")));
  QMenu* own = window->PopupMenuOPERAZIONI();
  const QStringList items = Names(*own);
  own->hide();
  ASSERT_TRUE(items.contains(QStringLiteral("MenuItemINSERISCI")));
  ASSERT_FALSE(items.contains(QStringLiteral("MenuItemRINOMINA")));

  // The frame's menu rebuilds its bar when it opens.
  emit form.Menus()->Item(QStringLiteral("siOPERAZIONI"))->menu()->aboutToShow();
  QMenu& bar = *form.Menus()->Item(QStringLiteral("dxBarSubItemOPERAZIONI"))->menu();
  QStringList expected;
  for (const QString& item : items) expected << QStringLiteral("btnOP_") + item.mid(8);
  EXPECT_EQ(Names(bar), expected);
  const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR");
  if (!grabs.isEmpty()) {
    bar.popup(form.mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    bar.grab().save(grabs + QStringLiteral("/frame-operations-bar.png"));
    bar.hide();
  }

  bar.findChild<QAction*>(QStringLiteral("btnOP_INSERISCI"))->trigger();
  bar.findChild<QAction*>(QStringLiteral("btnOP_APPENDI"))->trigger();
  EXPECT_EQ(runs, (QStringList{QStringLiteral("btnOP_INSERISCI"), QStringLiteral("btnOP_APPENDI")}));
  EXPECT_EQ(AppendModeOf(CommandSender{runs.value(0)}), AppendMode::Insert);
}

}  // namespace
}  // namespace arv
