// The item dialog's rules without its widgets.
#include "app/ui/item_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

using Mode = GetTipoVoceLogic::Mode;

// Each mode decides which parts of the dialog are shown. The sub-level button also needs the flag
// passed to the constructor, as the two NewTypedItem cases show.
TEST(GetTipoVoce, EachRequestShowsItsParts) {
  FakeAppServices services;
  const struct {
    Mode M;
    bool Sub;
    const char* Caption;
    const char* Description;
    bool Kind, Type, SubButton, Questions;
  } cases[] = {{Mode::NewCategory, false, "Nuova categoria", "Nuova categoria", false, false, false, false},
               {Mode::NewItem, false, "Nuova voce", "Nuova voce", true, false, false, true},
               {Mode::Rename, false, "Rinomina", "Vecchia", false, false, false, false},
               {Mode::NewTypedItem, true, "Nuova voce", "Nuova voce", true, true, true, true},
               {Mode::NewTypedItem, false, "Nuova voce", "Nuova voce", true, true, false, true}};
  for (const auto& c : cases) {
    // Every mode receives the old text "Vecchia", but only Rename starts with it; the others start
    // with their own caption as the description.
    GetTipoVoceLogic l(services, c.M, QStringLiteral("Vecchia"), c.Sub);
    EXPECT_EQ(l.Caption(), QString::fromUtf8(c.Caption));
    EXPECT_EQ(l.Description, QString::fromUtf8(c.Description));
    EXPECT_EQ(l.KindVisible(), c.Kind);
    EXPECT_EQ(l.TypeVisible(), c.Type);
    EXPECT_EQ(l.SubLevelVisible(), c.SubButton);
    EXPECT_EQ(l.QuestionsVisible(), c.Questions);  // the default kind is the check
  }
}

TEST(GetTipoVoce, OkNeedsADescriptionAndFillsTheResults) {
  FakeAppServices services;
  GetTipoVoceLogic item(services, Mode::NewItem);
  // An empty description makes Ok() show a box and return false, leaving lResult false so that the
  // caller sees no accepted input.
  item.Description.clear();
  EXPECT_FALSE(item.Ok());
  EXPECT_FALSE(item.lResult);
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs().back().Text, QStringLiteral("Indicare la descrizione della voce."));  // the boxes end texts with a period
  item.Description = QStringLiteral("Presenza APE");
  item.Domanda1 = QStringLiteral("Presente");
  EXPECT_TRUE(item.Ok());
  EXPECT_TRUE(item.lResult);
  EXPECT_EQ(item.cEtichetta, QStringLiteral("Presenza APE"));
  // NewItem has no type box, and its result is the same "2" that choosing "Voce" gives in a typed
  // request.
  EXPECT_EQ(item.cTipo, QStringLiteral("2"));
  EXPECT_EQ(item.cTipoCampo, QStringLiteral("3"));
  EXPECT_EQ(item.cDomanda1, QStringLiteral("Presente"));
  // Domanda2 was not set here and comes out as "NO".
  EXPECT_EQ(item.cDomanda2, QStringLiteral("NO"));
  item.SetKindIndex(1);
  EXPECT_FALSE(item.QuestionsVisible());
  // Ok() may run again on the same object and fills the results from the current choices: kind
  // index 1 gives "C" in place of the check's "3".
  EXPECT_TRUE(item.Ok());
  EXPECT_EQ(item.cTipoCampo, QStringLiteral("C"));

  // A category clears kind and captions; the sub-level flag needs its button.
  GetTipoVoceLogic typed(services, Mode::NewTypedItem, {}, false);
  // The flag is set although this request was built without the sub-level button, so Ok() has to
  // ignore it.
  typed.SottoDown = true;
  EXPECT_FALSE(typed.QuestionsEnabled() && typed.TypeIndex() == 0);
  // The description starts as "Nuova voce", so Ok() passes without any typing.
  EXPECT_TRUE(typed.Ok());
  EXPECT_EQ(typed.cTipo, QStringLiteral("1"));
  EXPECT_TRUE(typed.cTipoCampo.isEmpty());
  EXPECT_TRUE(typed.cDomanda1.isEmpty());
  EXPECT_FALSE(typed.lSottoVoce);
  typed.SetTypeIndex(1);
  EXPECT_TRUE(typed.QuestionsEnabled());
  GetTipoVoceLogic offered(services, Mode::NewTypedItem, {}, true);
  offered.SottoDown = true;
  EXPECT_TRUE(offered.Ok());
  EXPECT_TRUE(offered.lSottoVoce);
}

TEST(GetTipoVoceForm, TheTypedRequestOffersTypeAndSubLevel) {
  FakeAppServices services;
  GetTipoVoceLogic logic(services, Mode::NewTypedItem, {}, true);
  // The form works on the caller's logic object, so the results are read from logic after the
  // click on OK.
  TGetTipoVoceForm form(logic);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  auto* type = form.findChild<QComboBox*>(QStringLiteral("cxImageComboBoxTIPO"));
  auto* sub = form.findChild<QToolButton*>(QStringLiteral("cxButtonSOTTO"));
  auto* kinds = form.findChild<QComboBox*>(QStringLiteral("cxImageComboBoxTIPOCAMPO"));
  // findChild returns null for an unknown name; stopping here avoids using a null pointer below.
  ASSERT_TRUE(type && sub && kinds);
  EXPECT_TRUE(type->isVisible());
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(sub->toolTip(), QStringLiteral("Inserisce il record al livello inferiore"));
  // A category: the question group is off until "Voce" is chosen.
  EXPECT_FALSE(kinds->isEnabled());
  type->setCurrentIndex(1);
  EXPECT_TRUE(kinds->isEnabled());
  // Kind index 0 is the memo, which Ok() reports as "M".
  kinds->setCurrentIndex(0);
  // The click presses the button down, and that state ends up in lSottoVoce.
  sub->click();
  form.findChild<QPushButton*>(QStringLiteral("cxButtonOK"))->click();
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(logic.cTipo, QStringLiteral("2"));
  EXPECT_EQ(logic.cTipoCampo, QStringLiteral("M"));
  EXPECT_TRUE(logic.lSottoVoce);
}

}  // namespace
}  // namespace arv
