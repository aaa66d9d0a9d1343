// The suppliers table over the seed's FORNITORI copied into a temporary
// system folder: what the two modes show, appending and deleting, the
// chosen supplier's text, the pending edit posted on closing, the dossier
// window's choose mode, and the frame's "Fornitori ..." through the
// opener the program sets.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "app/dossier/tabella_fornitori_form.h"
#include "app/dossier/tabella_fornitori_logic.h"
#include "app/shell/frame_menus.h"
#include "app/shell/main_form.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/suppliers_table.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "frame_fixture.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

// Each test works in its own temporary folder, which also serves as the system folder: SetUp
// copies the seed's table there and points context.SystemPath at it. The form under test and the
// helpers below therefore open the same stored table, and a test can check with Names() what a
// form left behind.
class SuppliersTableTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    namespace fs = std::filesystem;
    // Matching on the stem takes every file called FORNITORI whatever its extension, so files that
    // belong to the table come along with it. Copying to a directory keeps the file name.
    for (const fs::directory_entry& entry : fs::directory_iterator(ARV_SEED_DIR))
      if (entry.path().stem() == "FORNITORI") fs::copy(entry.path(), Root.Path());
    context.SystemPath = QString::fromStdString(Root.Path());
  }
  // Suppliers appended to the system table, then closed.
  void Suppliers(std::initializer_list<std::pair<const char*, const char*>> Rows) {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Root.Path());
    table.SetTableName("FORNITORI");
    table.Open();
    for (const auto& [name, vat] : Rows) {
      table.Append();
      table.FieldByName("INTESTAZIONE")->SetAsString(name);
      table.FieldByName("PIVA")->SetAsString(vat);
      table.Post();
    }
  }
  // Opens a table of its own on each call, so the names come from the stored records and not from
  // the dataset a form is holding.
  std::vector<std::string> Names() {
    corvane::TCorvaneTable table(nullptr);
    table.SetDatabaseName(Root.Path());
    table.SetTableName("FORNITORI");
    table.Open();
    std::vector<std::string> out;
    for (table.First(); !table.Eof(); table.Next()) out.push_back(table.FieldByName("INTESTAZIONE")->AsString());
    return out;
  }

  corvane::TTestFolder Root;
  AppContext context;
  FakeAppServices services;
};

TEST_F(SuppliersTableTest, OkShowsOnlyInChooseModeAndWaitsForRecordsLikeTheDetail) {
  // The cases share one folder, so their order matters: the two without records must run before
  // the supplier is added for the third, which is still there for the fourth.
  const struct {
    bool Select;
    bool Records;
    bool OkShown, OkEnabled, DetailEnabled;
  } cases[] = {
      {false, false, false, false, false},
      {true, false, true, false, false},
      {false, true, false, false, true},
      {true, true, true, true, true},
  };
  for (const auto& c : cases) {
    if (c.Records && Names().empty()) Suppliers({{"Edilnord Srl", "01234567890"}});
    TTabellaFornitoriForm form(context, services, c.Select);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tabella fornitori"));
    // The form is not shown here, so isVisible() would be false for every button; isHidden() tells
    // whether the button itself was hidden.
    EXPECT_EQ(!form.OkButton()->isHidden(), c.OkShown) << c.Select << c.Records;
    EXPECT_EQ(form.OkButton()->isEnabled(), c.OkEnabled) << c.Select << c.Records;
    EXPECT_EQ(form.Detail()->isEnabled(), c.DetailEnabled) << c.Select << c.Records;
    EXPECT_EQ(form.Detail()->title(), QStringLiteral("Dettaglio fornitore selezionato"));
  }
}

TEST_F(SuppliersTableTest, AppendingEnablesTheDetailAndDeletingAsksFirst) {
  TTabellaFornitoriForm form(context, services, true);
  form.AddButton()->click();
  EXPECT_TRUE(form.Detail()->isEnabled());
  EXPECT_TRUE(form.OkButton()->isEnabled());
  EXPECT_EQ(form.Logic().Fornitori().FieldByName("INTESTAZIONE")->AsString(), "Nuovo fornitore");
  // The add button posts the new record at once: the table is already back in browse state, with
  // the default name stored and the new row selected.
  EXPECT_EQ(form.Logic().Fornitori().State(), corvane::dsBrowse);
  EXPECT_EQ(form.Logic().Selection().selectedRows().size(), 1);

  // The answer has to be queued before the click, because the question is asked and answered
  // inside it. "No" leaves the one record in place.
  services.QueueAnswer(ModalResult::No);
  form.DeleteButton()->click();
  EXPECT_EQ(form.Logic().Fornitori().RecordCount(), 1);
  services.QueueAnswer(ModalResult::Yes);
  // The popup menu's command deletes too and asks the same question, which is why two identical
  // texts are expected below.
  form.Popup()->findChild<QAction*>(QStringLiteral("MenuItemELIMINA"))->trigger();
  EXPECT_EQ(form.Logic().Fornitori().RecordCount(), 0);
  EXPECT_EQ(services.DialogTexts(), (QStringList{QStringLiteral("Eliminare il fornitore selezionato?"),
                                                 QStringLiteral("Eliminare il fornitore selezionato?")}));
  // "No" is the default button, so a bare Enter on the question deletes nothing.
  EXPECT_EQ(services.Dialogs().at(0).DefaultButton, MsgDlgBtn::No);
  EXPECT_FALSE(form.Detail()->isEnabled());
  EXPECT_FALSE(form.OkButton()->isEnabled());
}

TEST_F(SuppliersTableTest, TheChosenSupplierIsItsNameATabAndItsVatNumber) {
  // The second supplier has no VAT number: its result still ends with the tab, so the text before
  // the tab is the name in both cases.
  Suppliers({{"Edilnord Srl", "01234567890"}, {"Termoidraulica Sud", ""}});
  const struct {
    int Row;
    bool Ok;
    const char* Result;
  } cases[] = {{0, true, "Edilnord Srl\t01234567890"}, {1, true, "Termoidraulica Sud\t"}, {0, false, ""}};
  // Cases 0 and 2 pick the same row and differ only in the button: OK answers the name and number,
  // closing answers an empty text even with a row selected.
  for (const auto& c : cases) {
    // The handler is set up before ShowSuppliersTable, which returns only once the dialog has been
    // closed.
    OnModal<TTabellaFornitoriForm>([&c](TTabellaFornitoriForm& Form) {
      // Moving the grid's current cell is what moves the table to that supplier; OK then answers
      // the current record.
      Form.Grid()->setCurrentIndex(Form.Logic().Model().index(c.Row, 0));
      (c.Ok ? Form.OkButton() : Form.CloseButton())->click();
    });
    EXPECT_EQ(ShowSuppliersTable(context, services, true), QString::fromUtf8(c.Result)) << c.Row << c.Ok;
  }
  // In edit mode nothing is chosen.
  OnModal<TTabellaFornitoriForm>([](TTabellaFornitoriForm& Form) { Form.CloseButton()->click(); });
  EXPECT_EQ(ShowSuppliersTable(context, services, false), QString());
}

TEST_F(SuppliersTableTest, ClosingPostsAPendingEdit) {
  Suppliers({{"Edilnord Srl", "01234567890"}});
  {
    TTabellaFornitoriForm form(context, services, false);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto* name = form.Detail()->findChild<QLineEdit*>(QStringLiteral("INTESTAZIONE"));
    ASSERT_NE(name, nullptr);
    // The typed name is still in the focused field when close() is called, so nothing but the
    // closing can have posted it.
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Edilnord Costruzioni Srl"));
    if (const QString grabs = qEnvironmentVariable("ARV_GRAB_DIR"); !grabs.isEmpty())
      form.grab().save(grabs + QStringLiteral("/tabella_fornitori.png"));
    form.close();
    EXPECT_EQ(form.Logic().Fornitori().State(), corvane::dsBrowse);
  }
  // Read after the form's scope has ended, so the new name comes from the stored table. No dialog
  // text is expected either: the edit is saved without asking.
  EXPECT_EQ(Names(), std::vector<std::string>{"Edilnord Costruzioni Srl"});
  EXPECT_TRUE(services.DialogTexts().isEmpty());
}

class FrameSuppliersTest : public FrameTest {
 protected:
  // The opener is set through a free function and would outlast this fixture, so it is cleared
  // here to keep later tests independent of it.
  void TearDown() override {
    SetSuppliersTableOpener({});
    FrameTest::TearDown();
  }
};

TEST_F(FrameSuppliersTest, TheFramesItemOpensTheTableForEditingOnceTheOpenerIsSet) {
  InstallAndLoad();
  {
    // With no opener set the menu item exists but is disabled. This first window is closed before
    // the opener is set, and a new one is built to see the item enabled.
    TMainForm form(*context, services, frame);
    ASSERT_TRUE(form.Start({}, false));
    EXPECT_FALSE(form.Menus()->Item(QStringLiteral("btnTabellaFornitori"))->isEnabled());
    EXPECT_TRUE(form.close());
  }
  SetSuppliersTableOpener(ShowSuppliersTable);
  TMainForm form(*context, services, frame);
  ASSERT_TRUE(form.Start({}, false));
  QAction* item = form.Menus()->Item(QStringLiteral("btnTabellaFornitori"));
  EXPECT_EQ(item->text(), QStringLiteral("Fornitori ..."));
  ASSERT_TRUE(item->isEnabled());
  // The expectations in the handler run only if the table opens; this flag makes the test fail
  // when it does not.
  bool shown = false;
  OnModal<TTabellaFornitoriForm>([&](TTabellaFornitoriForm& Table) {
    shown = true;
    EXPECT_FALSE(Table.Logic().Select());
    EXPECT_TRUE(Table.OkButton()->isHidden());
    EXPECT_EQ(Table.parentWidget(), &form);
    Table.CloseButton()->click();
  });
  item->trigger();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(form.close());
}

// The dossier window answers the supplier chosen in its system folder's table.
using DossierWindowSuppliersTest = OpenWindowTest;

TEST_F(DossierWindowSuppliersTest, TheWindowOpensTheTableInChooseMode) {
  bool select = false;
  OnModal<TTabellaFornitoriForm>([&select](TTabellaFornitoriForm& Table) {
    select = Table.Logic().Select();
    // Adding a supplier gives OK a record to answer. The new record has a name but no VAT number,
    // hence "Nuovo fornitore" followed by a bare tab.
    Table.AddButton()->click();
    Table.OkButton()->click();
  });
  EXPECT_EQ(form->Pratica()->ShowSuppliersTable(true), QStringLiteral("Nuovo fornitore\t"));
  EXPECT_TRUE(select);
  EXPECT_EQ(Messages(), QStringList());
}

}  // namespace
}  // namespace arv
