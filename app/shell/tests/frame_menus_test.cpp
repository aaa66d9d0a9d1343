// The frame's command menus through the real widgets, offscreen: the menus
// and items in order, a command reaching the stand-in dossier window, and
// the enabling by the window's active page.
#include "app/shell/frame_menus.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>

#include "app/shell/command_catalogue.h"
#include "app/shell/main_form.h"
#include "app/shell/stand_in_dossier_window.h"
#include "frame_fixture.h"

namespace arv {
namespace {

QStringList Texts(const QList<QAction*>& Actions) {
  QStringList out;
  for (const QAction* action : Actions) out << (action->isSeparator() ? QStringLiteral("|") : action->text());
  return out;
}

class FrameMenusTest : public FrameTest {
 protected:
  void Grab(QWidget& Widget, const char* Name) {
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + QString::fromLatin1(Name) + QStringLiteral(".png"));
  }
  static bool On(TMainForm& Form, const char* Item) { return Form.Menus()->Item(QLatin1String(Item))->isEnabled(); }
};

TEST_F(FrameMenusTest, MenuBarHoldsTheMenusAndItemsInOrder) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  EXPECT_EQ(Texts(form.menuBar()->actions()),
            (QStringList{"&File", "&Modifica", "Operazioni", "&Stampe", "Strumenti", "Fi&nestra", "&?"}));
  const QMenu* modifica = form.Menus()->Item(QStringLiteral("siMODIFICA"))->menu();
  EXPECT_EQ(Texts(modifica->actions()), (QStringList{"&Taglia", "&Copia", "&Incolla", "Duplica", "|", "Appendi",
                                                     "Inserisci", "Elimina", "|", "Sposta su", "Sposta giù"}));
  const QMenu* operazioni = form.Menus()->Item(QStringLiteral("siOPERAZIONI"))->menu();
  EXPECT_EQ(Texts(operazioni->actions()).mid(0, 4),
            (QStringList{"Operazioni sulla sezione corrente", "|", "Importazione dati da altra pratica ...", "|"}));
  const QMenu* help = form.Menus()->Item(QStringLiteral("siHELP"))->menu();
  EXPECT_EQ(Texts(help->actions()).mid(0, 2), (QStringList{"Help", "Manuale d'uso in PDF (download) ..."}));
  // Every item of the command table is in the menus, with its caption.
  for (const DossierCommand& c : kDossierCommands) {
    const QAction* action = form.Menus()->Item(QLatin1String(c.Item));
    ASSERT_NE(action, nullptr) << c.Item;
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption)) << c.Item;
  }
  // With no dossier the dossier menus and items are off.
  for (const char* item : {"siMODIFICA", "siOPERAZIONI", "siSTAMPE", "btnTaglia", "btnCopia", "btnIncolla",
                           "btnAppendi", "btnInserisci", "btnElimina", "btnDuplica", "btnSpostaSu", "btnSpostaGiu"})
    EXPECT_FALSE(On(form, item)) << item;
  // Help and the settings, municipalities and fee tools work without a
  // dossier; the CILAS model editing is there only in developer mode.
  for (const char* item : {"btnHelp", "btnNormativa", "btnImpostazioni", "btnComuni", "btnCalcolaCompensiExt"})
    EXPECT_TRUE(On(form, item)) << item;
  EXPECT_FALSE(form.Menus()->Item(QStringLiteral("siMODIFICACILAS"))->isVisible());
  EXPECT_TRUE(form.Menus()->Item(QStringLiteral("btnConsultaFAQ"))->text().startsWith(QStringLiteral("Consulta le F.A.Q. (")));
  Grab(form, "frame_menus_empty");
}

TEST_F(FrameMenusTest, ItemsRunTheActiveWindowsActionsAndFollowItsPage) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  const QString dossier = MakeDossier(QStringLiteral("Condominio Aurora.KQ7"), 2);
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({dossier}, false));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form.MdiArea()->subWindowList().isEmpty(); }, 10000));
  auto* window = qobject_cast<StandInDossierWindow*>(form.MdiArea()->subWindowList().at(0));
  ASSERT_NE(window, nullptr);
  form.MdiArea()->setActiveSubWindow(window);
  form.UpdateItems();

  EXPECT_EQ(window->ActivePageName(), QStringLiteral("cxTabSheetDATI"));
  for (const char* item : {"siMODIFICA", "siSTAMPE", "btnAppendi", "btnSpostaSu", "btnSpostaGiu", "btnCopia"})
    EXPECT_TRUE(On(form, item)) << item;

  form.Menus()->Item(QStringLiteral("btnAppendi"))->trigger();
  form.Menus()->Item(QStringLiteral("btnStampaCILAS"))->trigger();
  EXPECT_EQ(window->Actions().RunLog, (QStringList{"ActionAppendi|", "ActionStampaCILAS|"}));

  // The units page is not a page of the record items.
  window->findChild<QTabWidget*>()->setCurrentIndex(1);
  form.UpdateItems();
  for (const char* item : {"btnAppendi", "btnInserisci", "btnElimina", "btnDuplica", "btnSpostaSu", "btnSpostaGiu"})
    EXPECT_FALSE(On(form, item)) << item;
  EXPECT_TRUE(On(form, "siMODIFICA"));
  Grab(form, "frame_menus_dossier");
}

}  // namespace
}  // namespace arv
