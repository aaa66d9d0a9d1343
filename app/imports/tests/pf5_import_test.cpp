// The bill-of-quantities import on a real dossier window: bills are real
// zips of engine tables (VOCI also in an old file format), amounts land in
// the dossier's INTERVENTI and the stage's totals are recomputed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTableView>

#include "app/dossier/pratica_commands.h"
#include "app/imports/importa_pf5_form.h"
#include "app/imports/pf5_import_logic.h"
#include "app/imports/program_dossier_importers.h"
#include "app/testing/modal_waiter.h"
#include "app/ui/intervention_allocation.h"
#include "bill_fixture.h"

namespace arv {
namespace {

using Totals = std::vector<double>;

// A chapter and a sub-chapter that the priced items hang from.
std::vector<BillRow> Chapters() {
  // Ids 1 and 2 are taken here and sub-chapter 2 is the parent Item uses, so priced items in the
  // tests start at id 10. Parent 0 marks the top of the tree. An item below these rows is
  // described without the top chapter: item 20 reads "A.20 - Isolamento | Voce 20".
  return {{.Id = 1, .Parent = 0, .Kind = 1, .Description = "OPERE EDILI"},
          {.Id = 2, .Parent = 1, .Kind = 2, .Description = "Isolamento"}};
}
// Code and description are derived from Id, and expected strings elsewhere rely on that: id 21
// gives "A.21" and "Voce 21". T holds one amount per price, first price first, and may be shorter
// than the list of prices. Sub is the unit reference as the bill writes it, such as "31/4", "4" or
// empty for no unit.
BillRow Item(int Id, int Category, const std::string& Sub, Totals T, const std::string& Origin = "") {
  return {.Id = Id, .Parent = 2, .Kind = 3, .Code = "A." + std::to_string(Id), .Description = "Voce " + std::to_string(Id),
          .Category = Category, .Sub = Sub, .Totals = std::move(T), .Origin = Origin};
}
// Puts the chapters in front of the items, so the parent that Item refers to exists in the bill.
std::vector<BillRow> With(std::vector<BillRow> Items) {
  std::vector<BillRow> rows = Chapters();
  rows.insert(rows.end(), Items.begin(), Items.end());
  return rows;
}

// A null amount comes out as "-", which keeps it apart from a real zero, "0.00". The fixed two
// decimals let the expected rows be compared as text.
std::string Cents(const corvane::TField& Field) {
  return Field.IsNull() ? "-" : QString::number(Field.AsFloat(), 'f', 2).toStdString();
}

// Open has to run before Prepare, because the logic is built over the document of the open form.
// The logic stays alive after Prepare, so a test can change the price or the allocations before
// Import. Tests that look at the temporary files release it first.
class Pf5ImportTest : public BillImportTest {
 protected:
  // The import logic of stage 1 over the bill at Path; false when Prepare
  // ended the import.
  bool Prepare(const QString& Path, int Stage = 1) {
    // The file dialog is answered from this queue, so the path has to be waiting before the
    // logic's Prepare asks for it.
    Services.QueueFile(Path);
    // The new logic is constructed before the assignment destroys the old one. A test that needs
    // the old one gone first calls reset itself.
    logic = std::make_unique<Pf5ImportLogic>(Context, Services, form->Document(), Stage);
    return logic->Prepare();
  }
  // Prepare, Import and the logic freed.
  void ImportBill(const QString& Path, int Stage = 1) {
    // A failed assertion here leaves this helper but not the calling test, which would go on to
    // its own checks with nothing imported.
    ASSERT_TRUE(Prepare(Path, Stage));
    logic->Import();
    // Released here so that callers can check straight away that no temporary file is left.
    logic.reset();
  }
  int UnitOf(const std::string& Sub) {
    corvane::TCorvaneTable& units = *form->Document().CorvaneTableUNITA;
    for (units.First(); !units.Eof(); units.Next())
      if (units.FieldByName("SUB")->AsString() == Sub) return units.FieldByName("IDUNICO")->AsInteger();
    return -1;
  }
  // One string per listed item: id, amount at the current price and the raw allocation text, such
  // as "21|40.00|100 - 1". The loop leaves the cursor past the last row, so a test that then reads
  // fields has to position the table again.
  std::vector<std::string> OtherItemRows() {
    std::vector<std::string> rows;
    corvane::TCorvaneTable& t = logic->OtherItems();
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("IDVOCE")->AsString() + "|" + Cents(*t.FieldByName("IMPORTOPREVENTIVO")) + "|" +
                     t.FieldByName("RIPARTIZIONE")->AsString());
    return rows;
  }
  // One string per summary row, category and summed amount, such as "1|125.50". Categories that
  // come to zero at the current price have no row, so an empty vector means there is nothing to
  // import.
  std::vector<std::string> CategoryRows() {
    std::vector<std::string> rows;
    corvane::TCorvaneTable& t = logic->Categories();
    for (t.First(); !t.Eof(); t.Next())
      rows.push_back(t.FieldByName("IDUNICO")->AsString() + "|" + Cents(*t.FieldByName("IMPORTOPREVENTIVO")));
    return rows;
  }
  // Plays the allocation dialog: the callback writes the answer into Allocation and returns true,
  // as OK would. Text is the raw form, lines of "share - category" parted by "\r\n", not the
  // formatted text shown to the user.
  void SetAllocation(int64_t Id, const QString& Text) {
    ASSERT_TRUE(logic->AssignAllocation({Id}, [&](QString& Allocation, const QString*, const QString&) {
      Allocation = Text;
      return true;
    }));
  }

  // Null until a test calls Prepare or builds the logic itself. Building it directly skips
  // QueueFile, which is how the tests play a cancelled file dialog.
  std::unique_ptr<Pf5ImportLogic> logic;
};

// Parcel and sub of four units, which get the ids 1 to 4 in this order. Sub 4 occurs under two
// parcels on purpose: "31/4" has to find unit 1 and "12/4" unit 2, while a bare "4" lands on unit
// 1 and a bare "9" on unit 3.
const std::vector<DossierUnit> kUnits{{"31", "4"}, {"12", "4"}, {"31", "9"}, {"31", "2"}};

// Covers where the file dialog opens. With no bill stored for the stage it is the folder from the
// settings; afterwards it is the path kept in DATI for that stage. Stage 2 keeps its path in
// PERCORSOPF5SAL1, apart from stage 1's PERCORSOPF5PREVENTIVO.
TEST_F(Pf5ImportTest, TheDialogStartsInTheProgramsFolderThenAtTheLastBillAndCancelChangesNothing) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  const std::string product = Root / "pelagon-dati";
  std::filesystem::create_directories(product);
  {
    // The inner block destroys the QSettings object, which writes the value to the ini file before
    // the logic looks for it.
    QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
    ini.setValue(QStringLiteral("SOFTWARE/Zelcor/Pelagon 2011/DataPath"), QString::fromStdString(product));
  }
  // No file is queued, so the dialog returns nothing and Prepare gives false.
  logic = std::make_unique<Pf5ImportLogic>(Context, Services, form->Document(), 2);
  EXPECT_FALSE(logic->Prepare());
  logic.reset();
  ASSERT_EQ(Services.Calls().back().Name, QStringLiteral("ChooseOpenFile"));
  EXPECT_EQ(Services.Calls().back().Request.Folder, QString::fromStdString(product));
  EXPECT_TRUE(Services.Calls().back().Request.FileName.isEmpty());
  // A cancelled dialog must not store a path, or the next import would start from a wrong place.
  EXPECT_EQ(Dati("PERCORSOPF5SAL1"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());

  const QString bill = Bill(With({Item(10, 1, "", {500})}));
  // Prepare alone stores the bill's path. Import is not called here, yet the path is in DATI on
  // the next check.
  ASSERT_TRUE(Prepare(bill, 2));
  logic.reset();
  EXPECT_EQ(Dati("PERCORSOPF5SAL1"), bill.toStdString());
  EXPECT_EQ(Dati("PERCORSOPF5PREVENTIVO"), "");
  // The same stage again with an empty queue: the dialog request now carries the stored bill, with
  // its folder and its full path as file name, although the settings still name the other folder.
  logic = std::make_unique<Pf5ImportLogic>(Context, Services, form->Document(), 2);
  EXPECT_FALSE(logic->Prepare());
  EXPECT_EQ(Services.Calls().back().Request.Folder, QFileInfo(bill).absolutePath());
  EXPECT_EQ(Services.Calls().back().Request.FileName, bill);
  // A file that is not there ends the import silently.
  logic.reset();
  EXPECT_FALSE(Prepare(QString::fromStdString(Root / "documents/Assente.PKM")));
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(Pf5ImportTest, AnOutdatedBillIsRefusedAndLeavesNothingBehind) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  const std::string staging = Staging("old");
  // The last argument of WriteOldVoci picks between two old forms of the table: with false, as
  // here, the bill is refused; with true, as in the upgrade test further down, it is accepted and
  // converted.
  WriteOldVoci(staging, With({Item(10, 1, "", {500})}), false);
  EXPECT_FALSE(Prepare(Pack(staging, "Vecchio.PKM")));
  // The logic is released before the check for leftovers, since it still exists after a refusal.
  logic.reset();
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kPf5Outdated)});
  // A refused bill must not become the starting point of the next dialog, so its path is not
  // stored.
  EXPECT_EQ(Dati("PERCORSOPF5PREVENTIVO"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());
}

// Two failures that end differently: a file that cannot be read as an archive throws EArchiveError
// out of Prepare, while a readable archive without the bill's table makes Prepare return false
// after the message for outdated bills.
TEST_F(Pf5ImportTest, AFileThatIsNoBillRaisesOrIsRefusedAndLeavesNothingBehind) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  const std::string documents = Root / "documents";
  std::filesystem::create_directories(documents);
  {
    // The block closes the file before Prepare opens it. The content starts with the zip
    // signature, so looking at the first bytes is not enough to reject it; the archive has to be
    // read.
    QFile garbage(QString::fromStdString(documents + "/Rotto.PKM"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("PK\x03\x04 non un archivio");
  }
  // The exception leaves Prepare after the member was assigned, so the logic still exists and is
  // released by hand on the next line.
  EXPECT_THROW(Prepare(QString::fromStdString(documents + "/Rotto.PKM")), EArchiveError);
  logic.reset();
  EXPECT_EQ(TempLeftovers(), QStringList());
  // An archive without VOCI is no bill of this version either.
  const std::string staging = Staging("empty");
  // Only the settings are written to this staging folder, so the archive opens without error and
  // what it lacks is VOCI.
  WriteSettings(staging, {"Uno"});
  EXPECT_FALSE(Prepare(Pack(staging, "Vuoto.PKM")));
  logic.reset();
  EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(kPf5Outdated)});
  EXPECT_EQ(Dati("PERCORSOPF5PREVENTIVO"), "");
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(Pf5ImportTest, ABillInAnOldFileFormatIsUpgradedAndImported) {
  Open(1, kUnits, {{"ECOBONUS1", 0}, {"TRAINATI3", 1}});
  const std::string staging = Staging("old");
  // Item 10 has no reference and category 1, so it belongs to the building's ECOBONUS1. Item 11
  // has category 6 and names "31/4", so it belongs to TRAINATI3 on unit 1. Both amounts must
  // survive the conversion unchanged.
  WriteOldVoci(staging, With({Item(10, 1, "", {1234.5}), Item(11, 6, "31/4", {800})}), true);
  ImportBill(Pack(staging, "Vecchio.PKM"));
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0), 1234.5);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 1), 800);
  // No unpacked folder, copy or upgrade backup stays.
  EXPECT_EQ(TempLeftovers(), QStringList());
}

// The summary is rebuilt from the items whenever the price changes, and OK depends on that summary
// having a row.
TEST_F(Pf5ImportTest, PricesComeFromTheLabelsAndAChangeRerunsTheSummary) {
  Open(1, kUnits, {{"ECOBONUS1", 0}, {"ECOBONUS2", 0}});
  std::vector<std::string> labels;
  for (int i = 1; i <= 10; ++i) labels.push_back("Listino " + std::to_string(i));
  // At price 1 category 1 sums items 10 and 12, 100 + 25.5 = 125.50, and category 2 has 50. At
  // price 3 only item 10 has an amount, 7, so category 2 drops out. At price 2 every item is zero,
  // which empties the summary and disables OK.
  ASSERT_TRUE(Prepare(Bill(With({Item(10, 1, "", {100, 0, 7}), Item(11, 2, "", {50, 0, 0}),
                                 Item(12, 1, "3", {25.5, 0, 0})}),
                           labels)));
  ASSERT_TRUE(logic->HasPriceLabels());
  EXPECT_EQ(logic->PriceLabels().first(), QStringLiteral("Listino 1"));
  EXPECT_EQ(logic->PriceLabels().last(), QStringLiteral("Listino 10"));
  EXPECT_EQ(CategoryRows(), (std::vector<std::string>{"1|125.50", "2|50.00"}));
  EXPECT_TRUE(logic->OkEnabled());
  // SetPrice counts from 1, so 3 picks the third entry of an item's totals.
  logic->SetPrice(3);
  EXPECT_EQ(CategoryRows(), std::vector<std::string>{"1|7.00"});
  logic->SetPrice(2);
  EXPECT_EQ(CategoryRows(), std::vector<std::string>());
  EXPECT_FALSE(logic->OkEnabled());
}

// A bill packed without labels still offers ten prices under numbered names, but the price stays
// at the first.
TEST_F(Pf5ImportTest, WithoutSettingsThePricesAreNumberedAndDoNotChange) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  ASSERT_TRUE(Prepare(Bill(With({Item(10, 1, "", {100, 300})}))));
  EXPECT_FALSE(logic->HasPriceLabels());
  ASSERT_EQ(logic->PriceLabels().size(), 10);
  EXPECT_EQ(logic->PriceLabels().first(), QStringLiteral("Prezzo 1"));
  EXPECT_EQ(logic->PriceLabels().last(), QStringLiteral("Prezzo 10"));
  // Item 10 has 300 at the second price, so a change that took effect would show up as "1|300.00"
  // below.
  logic->SetPrice(2);
  EXPECT_EQ(logic->Price(), 1);
  EXPECT_EQ(CategoryRows(), std::vector<std::string>{"1|100.00"});
}

// The description is the code, then the chapters from below the top one down to the item, joined
// by " | ". Item 3 sits under 2 under 1, so "Isolamento" stays and "OPERE EDILI" goes. Item 4
// hangs directly from the top chapter and item 5 from none, so neither shows a chapter.
TEST_F(Pf5ImportTest, ItemsAreDescribedFromBelowTheTopChapter) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  ASSERT_TRUE(Prepare(Bill({{.Id = 1, .Parent = 0, .Kind = 1, .Description = "OPERE EDILI"},
                            {.Id = 2, .Parent = 1, .Kind = 2, .Description = "Isolamento"},
                            {.Id = 3, .Parent = 2, .Kind = 3, .Code = "A.01.003", .Description = "Cappotto EPS 12 cm",
                             .Category = 1, .Totals = {10}},
                            {.Id = 4, .Parent = 1, .Kind = 3, .Code = "A.02", .Description = "Ponteggio", .Category = 1,
                             .Totals = {10}},
                            {.Id = 5, .Parent = 0, .Kind = 3, .Code = "Z", .Description = "Sciolta", .Category = 1},
                            // A damaged tree (a loop) ends without hanging.
                            {.Id = 6, .Parent = 7, .Kind = 2, .Description = "Giro"},
                            {.Id = 7, .Parent = 6, .Kind = 3, .Code = "L", .Description = "Anello"}})));
  EXPECT_EQ(logic->DescribeBillItem(3), QStringLiteral("A.01.003 - Isolamento | Cappotto EPS 12 cm"));
  EXPECT_EQ(logic->DescribeBillItem(4), QStringLiteral("A.02 - Ponteggio"));
  EXPECT_EQ(logic->DescribeBillItem(5), QStringLiteral("Z - Sciolta"));
  // 7 hangs from 6 and 6 from 7, so no top chapter is ever reached. The climb has to stop on
  // coming back to 7, and 6 is kept as an ordinary chapter.
  EXPECT_EQ(logic->DescribeBillItem(7), QStringLiteral("L - Giro | Anello"));
  // An id that is not in the bill gives an empty text instead of an error.
  EXPECT_EQ(logic->DescribeBillItem(99), QString());
}

TEST_F(Pf5ImportTest, ItemsWithoutADeductionAreListedAndKeepTheirAllocationAcrossPrices) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  // Categories 28 and 0 are the ones listed for allocation. At price 1 items 20 and 21 have 300
  // and 40 and are listed, while 22 and 23 have zero and are left out.
  ASSERT_TRUE(Prepare(Bill(With({Item(10, 1, "", {100, 100}), Item(20, 28, "", {300, 0}), Item(21, 0, "", {40, 60}),
                                 Item(22, 28, "31/4", {0, 0}), Item(23, 0, "", {0, 0})}),
                           {"A", "B", "C", "D", "E", "F", "G", "H", "I", "L"})));
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"20|300.00|", "21|40.00|"}));
  EXPECT_TRUE(logic->OtherItemsVisible());
  SetAllocation(21, QStringLiteral("100 - 1"));
  corvane::TCorvaneTable& others = logic->OtherItems();
  // OtherItemRows left the cursor past the end, so the row is located again before its description
  // is read.
  ASSERT_TRUE(others.Locate("IDVOCE", corvane::TVariant(int32_t(21)), corvane::TLocateOptions()));
  EXPECT_EQ(others.FieldByName("DESCRIZIONE")->AsString(), "A.21 - Isolamento | Voce 21");
  // The shown text differs from the stored one: shares get two decimals with a comma, category
  // names are cut with "...", and category 28 appears as "NC" instead of its number.
  EXPECT_EQ(logic->AllocationText(QStringLiteral("100 - 1\r\n25,5 - 13\r\n5 - 28")).toStdString(),
            "100,00% - 1) Isolamento termico delle superfici opache (art. 11 ...\r\n"
            "25,50% - 13) Interventi antisismici (art. 119, comma 4, D.L. 34 ...\r\n"
            "5,00% - NC) Voci non connesse a detrazioni fiscali");
  // Several rows: the dialog starts empty, without a description, and each
  // row takes the answer.
  bool described = true;
  // Both variables start with values the test does not expect, so a callback that was not called
  // fails the checks below.
  QString given = QStringLiteral("-");
  // Item 21 already holds "100 - 1" at this point, so the empty starting text shows that a
  // selection of several rows does not take over the allocation of one of them.
  ASSERT_TRUE(logic->AssignAllocation({20, 21}, [&](QString& Allocation, const QString* Description, const QString&) {
    described = Description != nullptr;
    given = Allocation;
    Allocation = QStringLiteral("50 - 1");
    return true;
  }));
  EXPECT_FALSE(described);
  EXPECT_EQ(given, QString());
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"20|300.00|50 - 1", "21|40.00|50 - 1"}));
  // A cancelled dialog changes nothing.
  EXPECT_FALSE(logic->AssignAllocation({20}, [](QString& Allocation, const QString*, const QString&) {
    Allocation = QStringLiteral("100 - 2");
    return false;
  }));
  SetAllocation(21, QStringLiteral("100 - 1"));
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"20|300.00|50 - 1", "21|40.00|100 - 1"}));
  // At the second price item 20 is gone, 21 keeps its allocation.
  logic->SetPrice(2);
  // Item 20 is zero at price 2 and leaves the list; item 21 now has 60. Its allocation is kept by
  // item, although the list was rebuilt.
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"21|60.00|100 - 1"}));
  // The filter offers categories that have an amount at the current price. Here that is category 1
  // alone, from item 10.
  EXPECT_EQ(logic->CategoryFilter(), QStringLiteral("IDUNICO=1"));
  // Clearing asks first; No keeps it.
  Services.QueueAnswer(ModalResult::No);
  // The question is answered from the queue, so the answer is queued before the call. On No the
  // method returns false and the row stays as it was.
  EXPECT_FALSE(logic->ClearAllocation({21}));
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"21|60.00|100 - 1"}));
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(logic->ClearAllocation({21}));
  EXPECT_EQ(OtherItemRows(), (std::vector<std::string>{"21|60.00|"}));
  EXPECT_EQ(Messages().last(),
            QStringLiteral("Eliminare la ripartizione tra gli interventi della voce di computo selezionata?"));
}

// Mapping: one bill over a condominium, amounts as the interventions receive them.
TEST_F(Pf5ImportTest, CategoriesLandOnTheirInterventions) {
  Open(1, kUnits,
       {{"TRAINATI3", 1}, {"SISMABONUS", 0}, {"TRAINATICOMUNI2", 0}, {"ALTRO", 0, 16}, {"ALTRO", 0, 17}, {"TRAINATI1", 1},
        {"TRAINATI12", 3}});
  // Categories 6 and 7 join as 3200 + 800 = 4000. Categories 14, 15 and 13 join as 1000 + 500 +
  // 2000 = 3500. Categories 4 and 5 on "31/4" join as 10 + 5 + 2.5 = 17.5. Category 22 has no
  // intervention, so its 220 goes nowhere and causes no message.
  ImportBill(Bill(With({Item(10, 6, "4", {3200}), Item(11, 7, "4", {800}), Item(12, 14, "", {1000}),
                        Item(13, 15, "", {500}), Item(14, 13, "", {2000}), Item(15, 8, "", {640}),
                        Item(16, 16, "", {160}), Item(17, 22, "", {220}), Item(18, 4, "31/4", {10}),
                        Item(19, 5, "31/4", {5}), Item(20, 4, "31/4", {2.5}), Item(21, 29, "9", {290})})));
  // Code tells the two ALTRO rows apart, as they share field and unit. An Amount of -1 stands for
  // a row without an amount: nothing in the bill has category 17, so that row must stay untouched
  // while its neighbour gets 160.
  struct Expect {
    const char* Campo;
    int Unit;
    int Code;
    double Amount;
  } expected[] = {{"TRAINATI3", 1, 0, 4000},     {"SISMABONUS", 0, 0, 3500}, {"TRAINATICOMUNI2", 0, 0, 640},
                  {"ALTRO", 0, 16, 160},         {"ALTRO", 0, 17, -1},       {"TRAINATI1", 1, 0, 17.5},
                  {"TRAINATI12", 3, 0, 290}};
  for (const Expect& e : expected) EXPECT_DOUBLE_EQ(Amount(e.Campo, e.Unit, "PREVENTIVO", e.Code), e.Amount) << e.Campo;
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(Pf5ImportTest, ASingleUnitBuildingPutsEverythingOnUnitZero) {
  // The first argument of Open selects the kind of building: 2 has a single unit, 1 is a
  // condominium. The dossier still lists the four units, but the references in the bill must not
  // lead to them.
  Open(2, kUnits, {{"TRAINATI2", 0}, {"TRAINATI3", 0}});
  // Category 8 with and without a reference ends in the same row, 300 + 200 = 500, and "31/9" goes
  // to unit 0 as well.
  ImportBill(Bill(With({Item(10, 8, "4", {300}), Item(11, 8, "", {200}), Item(12, 6, "31/9", {70})})));
  EXPECT_DOUBLE_EQ(Amount("TRAINATI2", 0), 500);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 0), 70);
  EXPECT_EQ(Messages(), QStringList());
}

// Amounts without a deduction are added on top of what the categories receive from their own
// items. The small amounts of items 10 to 16 make both parts visible in each sum.
TEST_F(Pf5ImportTest, SharedItemsAreDistributedByTheirAllocation) {
  Open(1, {{"31", "1"}, {"31", "2"}, {"31", "3"}},
       {{"ECOBONUS1", 0}, {"ECOBONUS2", 0}, {"SISMABONUS", 0}, {"TRAINATI3", 1}, {"TRAINATI3", 2}, {"TRAINATI3", 3},
        {"TRAINATI1", 2}});
  // Item 16 brings category 4 into the bill but names sub 3, where the dossier has no TRAINATI1.
  // It is the one item that ends in the message at the bottom.
  ASSERT_TRUE(Prepare(Bill(With({Item(10, 1, "", {100}), Item(11, 2, "", {200}), Item(12, 13, "", {10}),
                                 Item(13, 6, "1", {1}), Item(14, 6, "2", {2}), Item(15, 6, "3", {3}),
                                 Item(16, 4, "3", {4}), Item(20, 28, "", {2500}), Item(21, 0, "", {1000.01}),
                                 Item(22, 28, "", {100}), Item(23, 28, "", {50}), Item(24, 28, "", {70}),
                                 Item(25, 28, "2", {300})}))));
  // 2500 is shared as 40% = 1000 to category 1 and 60% = 1500 to category 2.
  SetAllocation(20, QStringLiteral("40 - 1\r\n60 - 2"));
  // Half of 1000.01 is 500.005, rounded to 500.01 for category 1. The last line takes what is
  // left, 500.00, so no cent is lost.
  SetAllocation(21, QStringLiteral("50 - 1\r\n50 - 13"));
  // Item 22 names no unit, so its 100 is divided among the three units that have category 6:
  // 33.33, 33.33 and, with the remainder, 33.34.
  SetAllocation(22, QStringLiteral("100 - 6"));
  // The shares add up to 80, so categories 1 and 2 get 20 each of the 50 and the other 10 is not
  // imported.
  SetAllocation(23, QStringLiteral("40 - 1\r\n40 - 2"));
  // A category without items of its own receives nothing.
  SetAllocation(24, QStringLiteral("100 - 8"));
  // An item of a unit shares to that unit's row of the category.
  SetAllocation(25, QStringLiteral("100 - 4"));
  logic->Import();
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0), 100 + 1000 + 500.01 + 20);
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS2", 0), 200 + 1500 + 20);
  EXPECT_DOUBLE_EQ(Amount("SISMABONUS", 0), 10 + 500.00);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 1), 1 + 33.33);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 2), 2 + 33.33);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 3), 3 + 33.34);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI1", 2), 300);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral(
                            "Il seguente intervento è presente nel file di computo ma non all'interno della pratica:"
                            "\r\n\r\n4) Strutture opache verticali e orizzontali (art. 1, comma 345, Legge 296/2006) "
                            "[Sub 3].")});
}

TEST_F(Pf5ImportTest, ReferencesFindTheirUnitsAndMissingOnesAreReported) {
  Open(1, kUnits, {{"TRAINATI3", 1}, {"TRAINATI3", 2}, {"TRAINATI3", 3}});
  // "12/4" and "31/4" are told apart by the parcel, while "9" is found by its sub alone. "40/9" is
  // missing although a sub 9 exists, because a parcel that is given has to match too. Missing
  // references share one message, in the bill's order and spelling.
  ImportBill(Bill(With({Item(10, 6, "31/4", {100}), Item(11, 6, "12/4", {200}), Item(12, 6, "9", {300}),
                        Item(13, 6, "15", {1}), Item(14, 6, "18", {2}), Item(15, 6, "40/9", {3})})));
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 1), 100);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 2), 200);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 3), 300);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("I subalterni: 15-18-40/9 sono presenti nel file di computo ma non "
                                                   "all'interno delle unità immobiliari.")});
}

TEST_F(Pf5ImportTest, MissingInterventionsAndUnitsAreReportedOnceEach) {
  // One bill and the messages it must cause, in order. The message for missing interventions comes
  // before the one for missing units. An item whose unit does not exist is reported for the unit
  // alone, not for the intervention as well.
  struct Case {
    std::vector<BillRow> Items;
    QStringList Expected;
  } cases[] = {
      {{Item(10, 6, "9", {1})},
       {QStringLiteral("Il subalterno 9 è presente nel file di computo ma non all'interno delle unità immobiliari.")}},
      {{Item(10, 6, "4", {1})},
       {QStringLiteral("Il seguente intervento è presente nel file di computo ma non all'interno della pratica:\r\n\r\n"
                       "6) Impianti di climatizzazione invernale con caldaie a condensazione (art. 1, comma 347, "
                       "Legge 296/2006) [Sub 4].")}},
      {{Item(10, 9, "", {1}), Item(11, 17, "", {1}), Item(12, 6, "4", {1}), Item(13, 6, "9", {1})},
       {QStringLiteral("I seguenti interventi sono presenti nel file di computo ma non all'interno della pratica:\r\n\r\n"
                       "17) Interventi di manutenzione, recupero e ristrutturazione edilizia (art. 16-bis T.U.I.R.)\r\n"
                       "6) Impianti di climatizzazione invernale con caldaie a condensazione (art. 1, comma 347, "
                       "Legge 296/2006) [Sub 4]\r\n"
                       "9) Schermature solari e chiusure oscuranti (art. 14, comma 2, lettera b), D.L. 63/2013) "
                       "[PARTI COMUNI]."),
        QStringLiteral("Il subalterno 9 è presente nel file di computo ma non all'interno delle unità immobiliari.")}},
  };
  // One dossier serves all the cases: it has unit 31/4 and an ECOBONUS1 row that no case
  // addresses. The third bill lists its categories as 9, 17, 6 but the message shows 17, 6, 9, so
  // the order of the lines is neither that of the bill nor numeric.
  Open(1, {{"31", "4"}}, {{"ECOBONUS1", 0}});
  for (const Case& c : cases) {
    // Forgets the calls of the previous case, otherwise its messages would be compared again.
    Services.ClearCalls();
    ImportBill(Bill(With(c.Items)));
    EXPECT_EQ(Messages(), c.Expected);
  }
}

TEST_F(Pf5ImportTest, ThePriceListIsTakenOnlyWhenPlainAndTheDossierHasNone) {
  // Origins are the price lists named by the items. Empty ones are ignored, one distinct name is
  // taken, and two different names give nothing. A name with a slash or a backslash is a path, not
  // a plain name, and is not taken.
  struct Case {
    std::vector<std::string> Origins;
    std::string Before, After;
  } cases[] = {{{"", "Prezzario Lombardia 2022", ""}, "", "Prezzario Lombardia 2022"},
               {{"Prezzario Lombardia 2022"}, "DEI 2021", "DEI 2021"},
               {{"Prezzario Lombardia 2022", "DEI 2021"}, "", ""},
               {{"C:/listini/DEI.pf"}, "", ""},
               {{"listini\\DEI"}, "", ""}};
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  for (const Case& c : cases) {
    corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
    // The previous case may have left a price list in DATI, so the field is set to this case's
    // starting value before the import.
    dati.Edit();
    dati.FieldByName("PREZZARIO")->SetAsString(c.Before);
    dati.Post();
    std::vector<BillRow> items;
    // Ids grow with the list, 10, 11, 12, so that several items of one bill stay distinct.
    for (const std::string& origin : c.Origins) items.push_back(Item(10 + int(items.size()), 1, "", {1}, origin));
    ImportBill(Bill(With(items)));
    EXPECT_EQ(Dati("PREZZARIO"), c.After) << c.Origins.front();
  }
}

TEST_F(Pf5ImportTest, RowsOfOneInterventionAreSummedAndASecondImportGivesTheSameFigures) {
  Open(1, kUnits, {{"ECOBONUS1", 0}, {"TRAINATI1", 1}});
  const std::string system = Context.SystemPath.toStdString();
  // A file that cannot be opened reads as "missing", so one that disappears during the import
  // differs from its earlier bytes and fails the comparison.
  auto read = [](const std::string& Path) {
    QFile file(QString::fromStdString(Path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
  };
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(system))
    if (entry.path().stem() == "CATDETFIS") files.push_back(entry.path().string());
  // The table consists of more than one file, and the check makes sure that more than the main one
  // was found. With an empty list the comparison at the end would pass without testing anything.
  ASSERT_GE(files.size(), 2u);
  std::vector<QByteArray> before;
  for (const std::string& path : files) {
    before.push_back(read(path));
    // Without write permission an attempt to change the shared system table in place would fail.
    // The bytes are compared as well, which also notices a file that was replaced.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  }
  // "31/4" and "4" are the same unit: the rows of categories 5 and 4 are
  // not folded (their references differ), yet both land on its TRAINATI1
  // and are summed.
  const QString bill =
      Bill(With({Item(10, 1, "", {10000}), Item(11, 1, "3", {2000}), Item(12, 5, "31/4", {70}), Item(13, 4, "4", {30})}));
  // Amounts are set, not added to what the row holds: 10000 + 2000 gives 12000 after the second
  // run too, not 24000. The reference "3" of item 11 matches no unit, but category 1 belongs to
  // the building whatever the reference.
  for (int run = 0; run < 2; ++run) {
    ImportBill(bill);
    EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0), 12000) << run;
    EXPECT_DOUBLE_EQ(Amount("TRAINATI1", 1), 100) << run;
  }
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(read(files[i]), before[i]) << files[i];
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(Pf5ImportTest, TheStageChosenGetsTheAmountsAndItsTotals) {
  Open(1, kUnits, {{"ECOBONUS1", 0}});
  // Stage 3 writes to the SAL2 fields. The stage 1 amount of the same intervention has to stay
  // unset, which Amount shows as -1.
  ImportBill(Bill(With({Item(10, 1, "", {1500})})), 3);
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0, "SAL2"), 1500);
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0, "PREVENTIVO"), -1);
  EXPECT_EQ(Dati("PERCORSOPF5SAL2"), Root / "documents/Computo.PKM");
}

// The dialog through the window's command, with the program's importers.
class Pf5FormTest : public Pf5ImportTest {
 protected:
  // The two functions set here are kept outside the fixture and would stay in force for later
  // tests. The allocation asker also captures local variables of its test by reference, so it must
  // not be called once that test is over.
  void TearDown() override {
    Pf5ImportTest::TearDown();
    SetDossierImportersMaker({});
    SetInterventionAllocationAsker({});
  }
  void OpenWithImporters() {
    // The maker is set before the window is opened, so the program's importers are in place by the
    // time the import command runs.
    SetDossierImportersMaker(MakeProgramDossierImporters);
    Open(1, kUnits, {{"ECOBONUS1", 0}, {"ECOBONUS2", 0}, {"TRAINATI3", 1}});
  }
};

TEST_F(Pf5FormTest, TheDialogSharesAnItemAndImportsOnOk) {
  OpenWithImporters();
  std::vector<std::string> labels{"Computo", "Ribasso 5%", "Prezzo di contratto"};
  // The bill gets ten labels of which seven are blank. The price box must still offer ten entries,
  // because the position in the box picks the price.
  labels.resize(10, "");
  Services.QueueFile(Bill(With({Item(10, 1, "", {12000.5}), Item(11, 2, "", {8000}), Item(12, 6, "31/4", {3500}),
                                Item(20, 28, "", {2500}), Item(21, 0, "", {120})}),
                          labels));
  QString asked;
  // Replaces the allocation dialog. It records what it was given, the item's description and the
  // category filter, and answers with a fixed allocation.
  SetInterventionAllocationAsker([&](AppContext&, IAppServices&, QString& Allocation, const QString* Description,
                                     const QString& Filter, QWidget*) {
    asked = (Description != nullptr ? *Description : QStringLiteral("-")) + u'|' + Filter;
    Allocation = QStringLiteral("40 - 1\r\n60 - 2");
    return true;
  });
  QStringList prices;
  QString shared;
  bool okEnabled = false;
  // Registered before the command runs, because Execute does not return while the dialog is open.
  // What the checks need is copied to locals, since the form is not available after OK.
  OnModal<TImportPF5FORM>([&](TImportPF5FORM& Form) {
    for (int i = 0; i < Form.PriceBox()->count(); ++i) prices << Form.PriceBox()->itemText(i);
    // Row 0 is item 20, the first of the two items without a deduction. Item 21 stays without an
    // allocation, so its 120 must not appear in any amount.
    Form.OtherItemsGrid()->selectRow(0);
    Form.MenuItemASSEGNA->trigger();
    shared = Form.OtherItemsGrid()->model()->index(0, 1).data().toString();
    okEnabled = Form.cxButtonOK->isEnabled();
    Grab(Form, QStringLiteral("pf5_dialog"));
    Form.cxButtonOK->click();
  });
  form->Commands().Actions().Execute(29);
  EXPECT_EQ(prices.first(), QStringLiteral("Computo"));
  EXPECT_EQ(prices.size(), 10);
  // The filter names categories 1, 2 and 6, those of the priced items. The categories of items 20
  // and 21 are not offered as targets.
  EXPECT_EQ(asked, QStringLiteral("A.20 - Isolamento | Voce 20|IDUNICO=1 OR IDUNICO=2 OR IDUNICO=6"));
  EXPECT_TRUE(shared.startsWith(QStringLiteral("40,00% - 1) Isolamento termico")));
  EXPECT_TRUE(okEnabled);
  // The stage the command runs on stores the bill's path; its amounts are set.
  std::string prefix;
  // The test does not assume which stage the command uses. It looks for the stage whose path was
  // stored and checks the amounts under that prefix.
  for (const char* stage : {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"})
    if (!Dati(std::string("PERCORSOPF5") + stage).empty()) prefix = stage;
  ASSERT_FALSE(prefix.empty());
  // Item 20 has 2500: 40% adds 1000 to the 12000.5 of category 1 and 60% adds 1500 to the 8000 of
  // category 2.
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS1", 0, prefix), 12000.5 + 1000);
  EXPECT_DOUBLE_EQ(Amount("ECOBONUS2", 0, prefix), 8000 + 1500);
  EXPECT_DOUBLE_EQ(Amount("TRAINATI3", 1, prefix), 3500);
  EXPECT_EQ(TempLeftovers(), QStringList());
}

TEST_F(Pf5FormTest, WithNoCategoryAtThePriceOkIsDisabledOverTheEmptyText) {
  OpenWithImporters();
  Services.QueueFile(Bill(With({Item(10, 1, "", {0, 50})}), {"Uno", "Due"}));
  // Each flag starts as the opposite of what is expected, so the test fails if the dialog does not
  // open.
  bool okBefore = true, emptyShown = false, okAfter = false, othersShown = true;
  OnModal<TImportPF5FORM>([&](TImportPF5FORM& Form) {
    okBefore = Form.cxButtonOK->isEnabled();
    emptyShown = Form.EmptyText()->isVisible();
    othersShown = Form.OtherItemsGroup()->isVisible();
    Grab(Form, QStringLiteral("pf5_dialog_empty"));
    // The box counts from 0, so index 1 is the second price, where item 10 has 50. That gives the
    // summary a row and enables OK without reopening the dialog.
    Form.PriceBox()->setCurrentIndex(1);
    okAfter = Form.cxButtonOK->isEnabled();
    Form.cxButtonANNULLA->click();
  });
  form->Commands().Actions().Execute(29);
  EXPECT_FALSE(okBefore);
  EXPECT_TRUE(emptyShown);
  EXPECT_FALSE(othersShown);
  EXPECT_TRUE(okAfter);
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_EQ(TempLeftovers(), QStringList());
}

}  // namespace
}  // namespace arv
