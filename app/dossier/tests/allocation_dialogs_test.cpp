// The two allocation dialogs: the category shares of an expense row (logic
// and widgets), and the allocation of a bill item over the categories of
// CATDETFIS, which stays byte for byte as it was.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include <QCryptographicHash>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "app/dossier/allocation_logic.h"
#include "app/dossier/category_shares_logic.h"
#include "app/dossier/ripartizione_categorie_form.h"
#include "app/dossier/set_ripartizione_interventi_form.h"
#include "app/store/app_context.h"
#include "app/testing/fake_app_services.h"
#include "app/ui/dataset_table_model.h"
#include "dossier_engine_fixture.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

// Each test starts with one expense, whose stored shares are 12,5 for TER, and four categories.
// Only category 1 has a PERCENTUALE of its own, 7, so a test can tell whether the catalogue's
// value leaks into a dialog. Category 4 is the one that kOffered filters out.
class AllocationDialogsTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    Run("CREATE TABLE SPESE (IDUNICO AUTOINC, DESCRIZIONE VARCHAR(250), CATEGORIETARIFFARIO VARCHAR(36), "
        "PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO SPESE (DESCRIZIONE, CATEGORIETARIFFARIO) VALUES ('Cappotto termico', 'TER12,5;')");
    Run("CREATE TABLE CATDETFIS (IDUNICO INTEGER, SIGLA VARCHAR(20), DESCRIZIONE VARCHAR(100), "
        "CAMPOINTERVENTO VARCHAR(20), PERCENTUALE DECIMAL(12,2), IMPORTOPREVENTIVO DECIMAL(12,2), "
        "IMPORTOVERIFICA DECIMAL(12,2), PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO CATDETFIS VALUES (1, 'EB1', 'Isolamento termico', 'ECOBONUS1', 7, NULL, NULL)");
    Run("INSERT INTO CATDETFIS VALUES (2, 'EB2', 'Sostituzione impianti', 'ECOBONUS2', NULL, NULL, NULL)");
    Run("INSERT INTO CATDETFIS VALUES (3, 'SB', 'Interventi antisismici', 'SISMABONUS', NULL, NULL, NULL)");
    Run("INSERT INTO CATDETFIS VALUES (4, 'FV', 'Impianto fotovoltaico', 'FOTOVOLTAICO', NULL, NULL, NULL)");
  }
  QString System() const { return QString::fromStdString(Folder.Path()); }
  // A digest of every file of CATDETFIS in Folder (the test's own by default).
  QByteArray CatalogueFiles(const QString& Folder = QString()) const {
    // The name is hashed with the bytes, and the files are taken in name order, so the digest is
    // repeatable and a renamed or added file changes it as well as an altered one.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QDir dir(Folder.isEmpty() ? System() : Folder);
    for (const QString& name : dir.entryList({QStringLiteral("CATDETFIS.*")}, QDir::Files, QDir::Name)) {
      QFile file(dir.filePath(name));
      if (file.open(QIODevice::ReadOnly)) hash.addData(name.toUtf8() + file.readAll());
    }
    return hash.result();
  }
  // Types Shares into the logic's rows, in their order.
  static void Type(AllocationLogic& Logic, const std::vector<double>& Shares) {
    // Each share is posted before the cursor moves on. Rows beyond the end of Shares keep what
    // they held: {60, 45} over three rows leaves the third alone.
    corvane::TCorvaneTable& t = Logic.Table();
    t.First();
    for (const double share : Shares) {
      t.Edit();
      t.FieldByName("PERCENTUALE")->SetAsFloat(share);
      t.Post();
      t.Next();
    }
  }

  FakeAppServices Services;
  static constexpr const char* kOffered = "CAMPOINTERVENTO <> 'FOTOVOLTAICO'";
};

// The sum must reach 100 to the cent: 33.33 + 33.33 + 33.34 passes, while 50 + 49.99 and three
// times 33.33 both give 99.99 and are refused. The text is built either way, and a category with a
// zero share is left out of it.
TEST_F(AllocationDialogsTest, CategorySharesEnableOkAtAHundred) {
  const struct {
    std::array<double, 4> Shares;
    bool Ok;
    const char* Text;
  } cases[] = {{{25, 25, 25, 25}, true, "EDI25;TER25;ELE25;STR25;"},
               {{50, 49.99, 0, 0}, false, "EDI50;TER49,99;"},
               {{33.33, 33.33, 33.34, 0}, true, "EDI33,33;TER33,33;ELE33,34;"},
               {{33.33, 33.33, 33.33, 0}, false, "EDI33,33;TER33,33;ELE33,33;"}};
  corvane::TCorvaneTable& rows = Opened("SPESE");
  for (const auto& c : cases) {
    CategorySharesLogic logic(QString::fromStdString(rows.FieldByName("CATEGORIETARIFFARIO")->AsString()));
    // All four shares are set in each round, so the text that an earlier round stored in the row
    // has no influence on this one.
    for (int i = 0; i < 4; ++i) logic.SetShare(i, c.Shares[static_cast<size_t>(i)]);
    EXPECT_EQ(logic.OkEnabled(), c.Ok) << c.Text;
    EXPECT_EQ(logic.Text(), QString::fromLatin1(c.Text));
    logic.Ok(rows);
    EXPECT_EQ(logic.lResult, c.Ok) << c.Text;
    // An accepted Ok leaves the row in edit and the caller posts it. A refused one must not have
    // touched the row, which is why the browse state is expected after both.
    if (c.Ok) {
      rows.Post();
      EXPECT_EQ(rows.FieldByName("CATEGORIETARIFFARIO")->AsString(), c.Text);
    }
    EXPECT_EQ(rows.State(), corvane::dsBrowse);
  }
}

// OK reads the row again before writing: a description another cursor
// stored meanwhile stays, and an edit in progress is posted first.
TEST_F(AllocationDialogsTest, CategorySharesRefreshBeforeWriting) {
  Run("INSERT INTO SPESE (DESCRIZIONE, CATEGORIETARIFFARIO) VALUES ('Impianto elettrico', '')");
  corvane::TCorvaneTable& rows = Opened("SPESE");
  int refreshed = 0;
  // Counting the refreshes shows that Ok reads the row again exactly once, and further down that a
  // refused Ok does not do so at all.
  rows.AfterRefresh = [&refreshed](corvane::TDataSet*) { ++refreshed; };
  rows.Last();
  rows.Edit();
  rows.FieldByName("DESCRIZIONE")->SetAsString("Impianto elettrico condominiale");
  // The second cursor changes the first row while this one still has an unposted edit on the last
  // row, so both the pending edit and the foreign change are at stake when Ok runs.
  corvane::TCorvaneTable& other = Opened("SPESE");
  other.First();
  other.Edit();
  other.FieldByName("DESCRIZIONE")->SetAsString("Cappotto termico e infissi");
  other.Post();

  CategorySharesLogic logic(QString::fromStdString(rows.FieldByName("CATEGORIETARIFFARIO")->AsString()));
  logic.SetShare(2, 100);
  logic.Ok(rows);
  ASSERT_TRUE(logic.lResult);
  EXPECT_EQ(refreshed, 1);
  // The edit started above has been posted by Ok, and this is a new one that holds the shares
  // text. The caller's Post stores it, and the typed description has to survive both steps.
  EXPECT_EQ(rows.State(), corvane::dsEdit);
  rows.Post();
  EXPECT_EQ(rows.FieldByName("DESCRIZIONE")->AsString(), "Impianto elettrico condominiale");
  EXPECT_EQ(rows.FieldByName("CATEGORIETARIFFARIO")->AsString(), "ELE100;");
  // Moving to the other row shows the description stored by the second cursor, with its old shares
  // text intact: Ok wrote to the current row only.
  rows.First();
  EXPECT_EQ(rows.FieldByName("DESCRIZIONE")->AsString(), "Cappotto termico e infissi");
  EXPECT_EQ(rows.FieldByName("CATEGORIETARIFFARIO")->AsString(), "TER12,5;");
  // A disabled OK neither refreshes nor edits.
  CategorySharesLogic disabled(QStringLiteral("EDI50;"));
  disabled.Ok(rows);
  EXPECT_FALSE(disabled.lResult);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(rows.State(), corvane::dsBrowse);
}

TEST_F(AllocationDialogsTest, CategorySharesThroughTheDialog) {
  corvane::TCorvaneTable& rows = Opened("SPESE");
  CategorySharesLogic logic(QString::fromStdString(rows.FieldByName("CATEGORIETARIFFARIO")->AsString()));
  TRipartizioneCategorieForm form(logic, rows);
  form.show();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ripartizione per categorie di opere"));
  EXPECT_EQ(form.Description->toPlainText(), QStringLiteral("Cappotto termico"));
  // A stored "TER12,5;" reopens as 0, 12,5, 0, 0.
  const std::array<double, 4> opened = {0, 12.5, 0, 0};
  // The boxes follow the order EDI, TER, ELE, STR, so the stored text fills only the second one.
  // The total of 12.5 keeps OK disabled and the icon at image 0.
  for (size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(form.Shares[i]->value(), opened[i]);
  EXPECT_FALSE(form.cxButtonOK->isEnabled());
  EXPECT_EQ(form.TotalIcon->property("image").toInt(), 0);
  form.Shares[0]->setValue(50);
  form.Shares[1]->setValue(49.99);
  EXPECT_FALSE(form.cxButtonOK->isEnabled());
  // The boxes change one at a time, so the total passes through 74.99, 50 and 75 before it reaches
  // 100. Only the last step may enable OK and switch the icon.
  for (QDoubleSpinBox* share : form.Shares) share->setValue(25);
  EXPECT_DOUBLE_EQ(form.Total->value(), 100);
  EXPECT_TRUE(form.cxButtonOK->isEnabled());
  EXPECT_EQ(form.TotalIcon->property("image").toInt(), 1);
  // Saves a picture of the dialog for viewing when the variable names a folder. Nothing is checked
  // on it, so a run without the variable tests just as much.
  if (const QString folder = qEnvironmentVariable("ARV_GRAB_DIR"); !folder.isEmpty())
    form.grab().save(folder + QStringLiteral("/ripartizione_categorie.png"));
  form.cxButtonOK->click();
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The click leaves the row in edit, as Ok does without the dialog, so the test posts it before
  // reading the stored text.
  rows.Post();
  EXPECT_EQ(rows.FieldByName("CATEGORIETARIFFARIO")->AsString(), "EDI25;TER25;ELE25;STR25;");
}

TEST_F(AllocationDialogsTest, AllocationTextInTableOrder) {
  // The digest is compared only after both blocks have ended, so a write made while a logic object
  // is being destroyed would be noticed too.
  const QByteArray before = CatalogueFiles();
  {
    // The line for 4 names a category the filter does not offer.
    AllocationLogic logic(Services, System(), QStringLiteral("10 - 4\r\n5 - 2"), QLatin1String(kOffered));
    EXPECT_EQ(logic.Table().RecordCount(), 3);
    // The given text fills the shares; the catalogue's own PERCENTUALE is
    // not read.
    std::vector<std::string> shares;
    for (logic.Table().First(); !logic.Table().Eof(); logic.Table().Next())
      shares.push_back(logic.Table().FieldByName("PERCENTUALE")->AsString());
    // Line "5 - 2" fills the second row. The first stays empty although the catalogue stores 7 for
    // it, and "10 - 4" finds no row to go to.
    EXPECT_EQ(shares, (std::vector<std::string>{"", "5", ""}));
    // The result is rebuilt from the rows: 40 and 35 give one line each, the zero for category 2
    // gives none, and the line for category 4 is gone.
    Type(logic, {40, 0, 35});
    ASSERT_TRUE(logic.Ok());
    EXPECT_EQ(logic.cRipartizione, QStringLiteral("40 - 1\r\n35 - 3"));
    EXPECT_TRUE(Services.DialogTexts().isEmpty());
  }
  {
    AllocationLogic logic(Services, System(), QStringLiteral("12,5 - 2"), QLatin1String(kOffered));
    Type(logic, {60, 45});
    // The cursor is put on the third row because adding up the shares has to visit the rows; the
    // check at the end of the block shows that it comes back. The sum is 60 + 45 = 105, so Ok
    // refuses and leaves the given text as it was.
    logic.Table().Last();
    EXPECT_FALSE(logic.Ok());
    EXPECT_FALSE(logic.lResult);
    EXPECT_EQ(logic.cRipartizione, QStringLiteral("12,5 - 2"));
    EXPECT_EQ(Services.DialogTexts(),
              QStringList{QStringLiteral(
                  "La somma delle percentuali di incidenza sugli interventi non puù essere superiore a 100% (105%)")});
    // The current row is kept.
    EXPECT_EQ(logic.Table().FieldByName("IDUNICO")->AsInteger(), 3);
  }
  EXPECT_EQ(CatalogueFiles(), before);
}

TEST_F(AllocationDialogsTest, AllocationThroughTheDialog) {
  const QByteArray before = CatalogueFiles();
  AppContext context;
  context.SystemPath = System();
  const QString description = QStringLiteral("Fornitura e posa di ponteggio");
  {
    AllocationLogic logic(Services, System(), QStringLiteral("30 - 2"), QLatin1String(kOffered));
    TSetRipartizioneInterventiForm form(context, Services, logic, &description);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Ripartizione interventi"));
    EXPECT_TRUE(form.DescriptionGroup()->isVisible());
    DatasetTableModel& model = *form.Model();
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Codice intervento"));
    // Row 1 is category 2, whose given 30 is shown with two decimals and a percent sign. Of the
    // columns checked, the code is read-only and the share can be edited.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("30,00 %"));
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 2)) & Qt::ItemIsEditable);
    // The share goes in through the model, as typing in the grid would do, and OK has to include
    // it. The sum of 80 is accepted: unlike the category shares, this allocation need not reach
    // 100.
    ASSERT_TRUE(model.setData(model.index(0, 2), QStringLiteral("50")));
    if (const QString folder = qEnvironmentVariable("ARV_GRAB_DIR"); !folder.isEmpty())
      form.grab().save(folder + QStringLiteral("/ripartizione_interventi.png"));
    form.cxButtonOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(logic.cRipartizione, QStringLiteral("50 - 1\r\n30 - 2"));
  }
  // Without a description its group is hidden; "Annulla" keeps the text.
  QString text = QStringLiteral("30 - 2");
  {
    // An empty filter offers all four categories, including the one that kOffered hides.
    AllocationLogic second(Services, System(), text, QString());
    TSetRipartizioneInterventiForm form(context, Services, second, nullptr);
    form.show();
    EXPECT_FALSE(form.DescriptionGroup()->isVisible());
    EXPECT_EQ(form.Model()->rowCount(), 4);
    form.cxButtonANNULLA->click();
    EXPECT_FALSE(second.lResult);
    EXPECT_EQ(second.cRipartizione, text);
  }
  EXPECT_EQ(CatalogueFiles(), before);
}

// The dialog over the categories the program ships: the filter of the bill
// import offers its categories in the catalogue's order, and the seed's
// files are left as they were.
TEST_F(AllocationDialogsTest, OffersTheShippedCategoriesOfTheFilter) {
  const QString seed = QStringLiteral(ARV_SEED_DIR);
  const QByteArray before = CatalogueFiles(seed);
  // The first and third filters name their ids out of order, yet the rows must come in the order
  // of the catalogue. The zeros show that a row without a share gives no line. The last filter
  // matches nothing, and Ok then still succeeds with an empty text.
  const struct {
    const char* Filter;
    std::vector<int64_t> Offered;
    std::vector<double> Shares;
    const char* Text;
  } cases[] = {
      {"IDUNICO=13 OR IDUNICO=1 OR IDUNICO=4", {1, 4, 13}, {40, 0, 35}, "40 - 1\r\n35 - 13"},
      {"CAMPOINTERVENTO='SISMABONUS'", {13, 14, 15}, {33.33, 33.33, 33.34}, "33,33 - 13\r\n33,33 - 14\r\n33,34 - 15"},
      {"IDUNICO=29 OR IDUNICO=18", {18, 29}, {0, 100}, "100 - 29"},
      {"IDUNICO=99", {}, {}, ""},
  };
  for (const auto& c : cases) {
    // The given line for 2 is dropped: no filter here offers it.
    AllocationLogic logic(Services, seed, QStringLiteral("10 - 2"), QLatin1String(c.Filter));
    std::vector<int64_t> offered;
    corvane::TCorvaneTable& t = logic.Table();
    for (t.First(); !t.Eof(); t.Next()) {
      offered.push_back(t.FieldByName("IDUNICO")->AsLargeInt());
      EXPECT_FALSE(t.FieldByName("SIGLA")->AsString().empty()) << c.Filter;
      EXPECT_FALSE(t.FieldByName("DESCRIZIONE")->AsString().empty()) << c.Filter;
      // No share may show up here: the only given line belongs to a category that is not offered,
      // and the catalogue's own percentages are not read.
      EXPECT_TRUE(t.FieldByName("PERCENTUALE")->IsNull()) << c.Filter;
    }
    EXPECT_EQ(offered, c.Offered) << c.Filter;
    Type(logic, c.Shares);
    ASSERT_TRUE(logic.Ok()) << c.Filter;
    EXPECT_EQ(logic.cRipartizione, QString::fromLatin1(c.Text)) << c.Filter;
  }
  EXPECT_TRUE(Services.DialogTexts().isEmpty());
  {
    // Without a filter the dialog lists every shipped category.
    AppContext context;
    context.SystemPath = seed;
    AllocationLogic logic(Services, seed, QString(), QString());
    TSetRipartizioneInterventiForm form(context, Services, logic, nullptr);
    form.resize(900, 600);
    form.show();
    corvane::TCorvaneTable catalogue(nullptr);
    catalogue.SetDatabaseName(ARV_SEED_DIR);
    catalogue.SetTableName("CATDETFIS");
    // Opened read-only so that counting cannot alter the files covered by the digest. Comparing
    // with this count, not with a fixed number, lets the test hold when categories are added to
    // the seed.
    catalogue.SetReadOnly(true);
    catalogue.Open();
    EXPECT_EQ(form.Model()->rowCount(), catalogue.RecordCount());
    if (const QString folder = qEnvironmentVariable("ARV_GRAB_DIR"); !folder.isEmpty())
      form.grab().save(folder + QStringLiteral("/ripartizione_interventi_catalogo.png"));
  }
  EXPECT_EQ(CatalogueFiles(seed), before);
}

}  // namespace
}  // namespace arv
