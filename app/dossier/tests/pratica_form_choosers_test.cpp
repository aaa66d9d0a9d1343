// The dossier window's command "Carica un diverso modello di check list
// ..." has its handler: the chooser over the window's check list.
#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>

#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form.h"
#include "dossier_window_fixture.h"

namespace arv {
namespace {

class PraticaFormChoosersTest : public DossierWindowTest {};

TEST_F(PraticaFormChoosersTest, LoadingAnotherCheckListModelIsACommandOfTheWindow) {
  QMdiArea area;
  auto* form = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, area));
  PraticaActionList& actions = form->Commands().Actions();
  EXPECT_TRUE(actions.HasHandler(QStringLiteral("ActionCARICACHLExecute")));
  const int index = actions.IndexOf(QStringLiteral("ActionCARICACHL"));
  ASSERT_GE(index, 0);
  EXPECT_TRUE(actions.Enabled(index));
  form->Discard();
}

}  // namespace
}  // namespace arv
