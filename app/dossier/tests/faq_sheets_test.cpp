// The FAQ sheets of the economic page: their addresses on the web host of
// system.ini, the items of the drop-down of cxButtonHELPQE opening them
// through the services, and the items disabled without a host.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSettings>

#include "app/dossier/faq_sheets_logic.h"
#include "app/testing/fake_app_services.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// In an INI file QSettings takes the first part, SOFTWARE, as the section and the rest as the key
// inside it.
const QString kHostKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/WebHost");

// A null Host removes the key, while an empty but non-null one would be stored as an empty value.
// The local QSettings writes its changes out when it is destroyed, so the file is up to date once
// this returns.
void SetWebHost(const QString& Host) {
  QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  if (Host.isNull())
    ini.remove(kHostKey);
  else
    ini.setValue(kHostKey, Host);
}

struct UrlCase {
  const char* Host;
  int Tag;
  const char* Url;
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of UrlCase;
// otherwise a failing case would be printed as raw bytes.
void PrintTo(const UrlCase& Case, std::ostream* Out) { *Out << '"' << Case.Host << "\" " << Case.Tag; }

class FaqSheetUrlTest : public testing::TestWithParam<UrlCase> {};

TEST_P(FaqSheetUrlTest, TheSheetLiesUnderTheHostsFaqFolder) {
  EXPECT_EQ(FaqSheetUrl(QString::fromUtf8(GetParam().Host), GetParam().Tag), QString::fromUtf8(GetParam().Url));
}

// Besides the plain hosts, the rows fix three rules: a host without a scheme gets https, a
// trailing slash is not doubled, and an empty or blank host gives an empty address. The spaces in
// the file name are expected as %20.
INSTANTIATE_TEST_SUITE_P(
    Hosts, FaqSheetUrlTest,
    testing::Values(
        UrlCase{"https://www.example.test", 537, "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20537.PDF"},
        UrlCase{"https://www.example.test", 544, "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20544.PDF"},
        UrlCase{"https://www.example.test", 543, "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20543.PDF"},
        UrlCase{"www.example.test", 537, "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20537.PDF"},
        UrlCase{"http://127.0.0.1:8080/", 543, "http://127.0.0.1:8080/images/prodotti/faq/Scheda%20tecnica%20543.PDF"},
        UrlCase{"", 537, ""}, UrlCase{"   ", 537, ""}));

TEST(FaqSheetsLogicTest, AFailedOpenIsShownAndNoHostOpensNothing) {
  FakeAppServices services;
  // Makes the fake report a failed open, which the logic must turn into a message naming the full
  // address.
  services.SetOpenSucceeds(false);
  FaqSheetsLogic logic(services, QStringLiteral("https://www.example.test"));
  EXPECT_TRUE(logic.Enabled());
  logic.MenuItemFAQ544Click(544);
  EXPECT_EQ(services.DialogTexts(),
            QStringList{QStringLiteral(
                "Impossibile aprire https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20544.PDF.")});

  FakeAppServices quiet;
  FaqSheetsLogic none(quiet, QString());
  EXPECT_FALSE(none.Enabled());
  // The click handler is called directly, so this shows that it checks the host itself and does
  // not rely on the menu item being disabled.
  none.MenuItemFAQ544Click(537);
  EXPECT_TRUE(quiet.Calls().empty());
}

// The window's drop-down, over the host Host() set before the window is made.
class FaqMenuTest : public OpenWindowTest {
 protected:
  // The base SetUp makes the window, so the host has to be written before it. Clearing the calls
  // afterwards drops whatever opening the window recorded, and the tests see only their own.
  void SetUp() override {
    SetWebHost(Host());
    OpenWindowTest::SetUp();
    Services.ClearCalls();
  }
  // The null string takes the removing branch of SetWebHost, so this host does not stay behind in
  // the settings.
  void TearDown() override {
    SetWebHost(QString());
    OpenWindowTest::TearDown();
  }
  // Called from SetUp, not from a constructor, so the override of a derived fixture is already in
  // effect.
  virtual QString Host() const { return QStringLiteral("https://www.example.test"); }

  QList<QAction*> Items() const { return form->PopupMenuFAQ()->actions(); }
  QStringList OpenedUrls() const {
    QStringList out;
    for (const FakeCall& call : Services.Calls())
      if (call.Name == QLatin1String("OpenUrl")) out << call.Text;
    return out;
  }
};

TEST_F(FaqMenuTest, EachItemOpensItsSheetThroughTheServices) {
  auto* button = Child<QPushButton>("cxButtonHELPQE");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->menu(), form->PopupMenuFAQ());
  EXPECT_TRUE(button->isEnabled());
  EXPECT_FALSE(button->isHidden());
  EXPECT_EQ(form->PopupMenuFAQ()->objectName(), QStringLiteral("PopupMenuFAQ"));

  QStringList captions, names;
  for (QAction* item : Items()) {
    captions << item->text();
    names << item->objectName();
    EXPECT_TRUE(item->isEnabled());
    item->trigger();
  }
  EXPECT_EQ(captions,
            QStringList({QStringLiteral("Come vengono ripartite le spese tecniche e professionali?"),
                         QStringLiteral("Come posso gestire, all'interno del medesimo intervento, aliquote IVA diverse?"),
                         QStringLiteral("Dove devo indicare l'importo relativo alla cassa di previdenza per le spese "
                                        "tecniche e professionali?")}));
  // The menu's own order, which is not numeric: 544 comes before 543, and the addresses opened
  // below follow it.
  EXPECT_EQ(names, QStringList({"MenuItemFAQ537", "MenuItemFAQ544", "MenuItemFAQ543"}));
  EXPECT_EQ(OpenedUrls(), QStringList({"https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20537.PDF",
                                       "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20544.PDF",
                                       "https://www.example.test/images/prodotti/faq/Scheda%20tecnica%20543.PDF"}));
  EXPECT_EQ(Messages(), QStringList());
  // Only for the picture taken on the next line; the checks above do not depend on the page on
  // show.
  form->ShowPage(QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  Grab(*form, QStringLiteral("faq-button"));
}

class NoHostFaqMenuTest : public FaqMenuTest {
 protected:
  QString Host() const override { return QString(); }
};

TEST_F(NoHostFaqMenuTest, WithoutAWebHostTheItemsAreDisabledAndNothingOpens) {
  // Stops here if the menu is not complete, since the loop below would pass without checking
  // anything on an empty one.
  ASSERT_EQ(Items().size(), 3);
  for (QAction* item : Items()) {
    EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
    // Triggered from code even though disabled: still no address may be opened and no message
    // shown.
    item->trigger();
  }
  EXPECT_EQ(OpenedUrls(), QStringList());
  EXPECT_EQ(Messages(), QStringList());
}

}  // namespace
}  // namespace arv
