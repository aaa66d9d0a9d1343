// The frame's "Crea nuova check list ..." and "Crea nuovo testo base ...":
// off without a chooser, and with one they open it in their mode; the
// chooser's rebuild request refills the submenu from its folder.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>

#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "frame_fixture.h"

namespace arv {
namespace {

// Runs a real TMainForm on an installed configuration and checks the create items of the two
// template submenus, found by object name. The chooser is a lambda, so no dialog opens: it records
// the mode it is given and, for a check list, adds files to the folder and asks for the rebuild.
// The test asks the frame for its submenus again after setting the chooser and after the rebuild,
// so that it looks at the menus as they then stand.
class FrameTemplateChooserTest : public FrameTest {
 protected:
  static QAction* Find(QMenu* Menu, const char* Name) { return Menu->findChild<QAction*>(QLatin1String(Name)); }
  static QStringList Captions(QMenu* Menu) {
    QStringList out;
    for (const QAction* action : Menu->actions())
      if (!action->isSeparator()) out << action->text();
    return out;
  }
};

TEST_F(FrameTemplateChooserTest, CreateItemsRunTheChooserInTheirModeAndTheSubmenuIsRebuilt) {
  InstallAndLoad();
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  QMenu* checkLists = form.Menus()->FileMenu(FileSubmenu::ModificaCheckList);
  QMenu* texts = form.Menus()->FileMenu(FileSubmenu::ModificaTestiBase);
  ASSERT_NE(Find(checkLists, "btnCreaNuovaCHL"), nullptr);
  EXPECT_FALSE(Find(checkLists, "btnCreaNuovaCHL")->isEnabled()) << "no chooser yet";
  EXPECT_FALSE(Find(texts, "btnCreaNuovoTestoBase")->isEnabled());

  QList<TemplateChooserMode> modes;
  form.SetTemplateChooser([&](AppContext&, IAppServices&, TemplateChooserMode Mode, PraticaDocument* Dossier,
                              const RebuildTemplateMenus& Rebuild, QWidget*) {
    modes << Mode;
    // No dossier has been opened in this test, so the chooser must be handed a null one in both
    // modes.
    EXPECT_EQ(Dossier, nullptr);
    if (Mode == TemplateChooserMode::NewCheckList) {
      const QString folder = context->SystemPath + QStringLiteral("/CHECKLIST/");
      // A table is its three files, so all are copied. The new ones get upper-case extensions,
      // "Condominio 2024.DAT" beside "ECOBONUS.dat", which the refilled submenu must list as well.
      for (const char* ext : {".dat", ".idx", ".blb"})
        EXPECT_TRUE(QFile::copy(folder + QStringLiteral("ECOBONUS") + QLatin1String(ext),
                                folder + QStringLiteral("Condominio 2024") + QLatin1String(ext).toString().toUpper()));
      Rebuild(TemplateFolder::CheckLists);
    }
    return QString();
  });
  checkLists = form.Menus()->FileMenu(FileSubmenu::ModificaCheckList);
  ASSERT_TRUE(Find(checkLists, "btnCreaNuovaCHL")->isEnabled());
  EXPECT_TRUE(Find(form.Menus()->FileMenu(FileSubmenu::ModificaTestiBase), "btnCreaNuovoTestoBase")->isEnabled());
  // The caption is absent before the trigger, so finding it later proves that the rebuild read the
  // folder again.
  EXPECT_FALSE(Captions(checkLists).contains(QStringLiteral("Condominio 2024")));

  Find(checkLists, "btnCreaNuovaCHL")->trigger();
  EXPECT_EQ(modes, QList<TemplateChooserMode>{TemplateChooserMode::NewCheckList});
  // The rebuild is requested while the create item is still being triggered; running the event
  // loop lets any work put off until then finish before the menu is read.
  QCoreApplication::processEvents();
  checkLists = form.Menus()->FileMenu(FileSubmenu::ModificaCheckList);
  EXPECT_TRUE(Captions(checkLists).contains(QStringLiteral("Condominio 2024")));
  EXPECT_TRUE(Find(checkLists, "btnCreaNuovaCHL")->isEnabled()) << "the rebuilt submenu keeps its create item on";

  Find(form.Menus()->FileMenu(FileSubmenu::ModificaTestiBase), "btnCreaNuovoTestoBase")->trigger();
  EXPECT_EQ(modes.last(), TemplateChooserMode::NewBaseText);
  EXPECT_TRUE(form.close());
}

}  // namespace
}  // namespace arv
