// The import of condominium tables: a ".QT3" of engine tables whose units
// carry one thousandths field per table ("MILLESIMI.A"); the heat-cost
// accounting refusal, the building choice, the descriptions, the two
// thousandths lists, and a choice naming a missing field. The document is
// read where it was unpacked and nothing of it stays in TempPath.
#include <gtest/gtest.h>

#include "app/imports/qte_import_logic.h"
#include "kq_import_fixture.h"

namespace arv {
namespace {

// Builds the source documents and reads back the units they are imported into. A test passes its
// document to a QteImportLogic, calls Prepare, may change the choices, then calls Import.
class QteImportTest : public KqImportTest {
 protected:
  // A document whose units have MILLESIMI, MILLESIMI.A and MILLESIMI.B.
  QString Document(bool HeatAccounting, const std::vector<std::string>& Buildings,
                   const std::vector<QteTableRow>& Tables, const std::vector<QteUnitRow>& UnitRows) {
    // The two names make three thousandths per unit, in the order MILLESIMI, MILLESIMI.A,
    // MILLESIMI.B: {250, 350, 300} puts 350 in MILLESIMI.A.
    return QteDocument(HeatAccounting, Buildings, Tables, {"A", "B"}, UnitRows);
  }
  QString Standard(const std::vector<std::string>& Buildings) {
    // Units refer to buildings by key: 10, 20 and 30 stand for the first, second and third name
    // given. Each of the three thousandths columns adds up to 1000 over the five units. In the
    // table rows, a leading 0 marks a top-level table, and the last text is the suffix of its
    // field.
    return Document(false, Buildings,
                    {{0, "(A) Proprietà generale", ""},
                     {0, "(B) Scale", "A"},
                     {7, "Scala 1", "A1"},
                     {0, "(C) Ascensore", "B"}},
                    {{10, "Int. 3", {400, 300, 200}}, {10, "", {100, 150, 250}}, {20, "Int. 1", {250, 350, 300}},
                     {20, "Int. 2", {150, 200, 250}}, {30, "Negozio", {100, 0, 0}}});
  }
  QStringList UnitsAfter() {
    // Refreshed first so that the descriptions are those stored after the import, not rows read
    // earlier.
    Units().Refresh();
    return Column(Units(), "DESCRIZIONE");
  }
};

TEST_F(QteImportTest, AHeatAccountingDocumentIsRefusedAndChangesNothing) {
  // An existing unit is needed to show that the refusal leaves the table alone; an empty table
  // would prove nothing.
  AddUnits(1);
  const QString file = Document(true, {"Palazzina A"}, {}, {{10, "Int. 3", {1000, 0, 0}}});
  QteImportLogic logic(Context, Services, *doc, file);
  EXPECT_EQ(logic.Prepare(), 0);
  EXPECT_EQ(Messages(), QStringList{"Impossibile importare dati da una pratica di contabilizzazione del calore."});
  EXPECT_EQ(UnitsAfter(), QStringList{"Esistente 1"});
}

TEST_F(QteImportTest, ADocumentWithoutBuildingsCountsNone) {
  QteImportLogic logic(Context, Services, *doc, Document(false, {}, {}, {}));
  EXPECT_EQ(logic.Prepare(), 0);
  // Prepare returns 0 here as it does for a refused document; the absence of a message is what
  // tells the two apart.
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(QteImportTest, OneBuildingOffersNoChoiceAndPrefixesItsDescription) {
  AddUnits(2);
  QteImportLogic logic(Context, Services, *doc,
                       Document(false, {"Palazzina A"}, {{0, "(B) Scale", "A"}},
                                {{10, "Int. 3", {400, 300, 200}}, {10, "", {600, 700, 800}}}));
  ASSERT_EQ(logic.Prepare(), 1);
  // With one building there is nothing to choose, so the list stays empty and does not even hold
  // the "all" entry.
  EXPECT_TRUE(logic.Buildings().empty());
  logic.Import();
  EXPECT_TRUE(logic.lResult);
  // The two units added before are gone, so the import replaces and does not append. A unit
  // without a description gets the building's name alone, with no dash after it.
  EXPECT_EQ(UnitsAfter(), (QStringList{"Palazzina A - Int. 3", "Palazzina A"}));
  EXPECT_EQ(Column(Units(), "MILLESIMI"), (QStringList{"400", "600"}));
  for (Units().First(); !Units().Eof(); Units().Next()) {
    EXPECT_TRUE(Units().FieldByName("RISCALDATA")->AsBoolean());
    // As each unit's order equals its key, the units keep the order in which they were imported.
    EXPECT_EQ(Units().FieldByName("ORDINE")->AsLargeInt(), Units().FieldByName("IDUNICO")->AsLargeInt());
  }
}

TEST_F(QteImportTest, TheChosenBuildingGivesOnlyItsUnitsWithTheirOwnDescriptions) {
  QteImportLogic logic(Context, Services, *doc, Standard({"Palazzina A", "Palazzina B", "Palazzina C"}));
  ASSERT_EQ(logic.Prepare(), 3);
  // Three buildings plus the leading "all" entry, whose key is 0.
  ASSERT_EQ(logic.Buildings().size(), 4u);
  EXPECT_EQ(logic.Buildings()[0], std::make_pair(QStringLiteral("Tutte le palazzine"), int64_t(0)));
  EXPECT_EQ(logic.Buildings()[2], std::make_pair(QStringLiteral("Palazzina B"), int64_t(20)));
  // Palazzina takes the building's key, the second half of the pair, and not its position in the
  // list.
  logic.Palazzina = 20;
  logic.Involucro = QStringLiteral("MILLESIMI.A");
  logic.Impianti = QStringLiteral("MILLESIMI.B");
  logic.Import();
  EXPECT_EQ(UnitsAfter(), (QStringList{"Int. 1", "Int. 2"}));
  // The units of building 20 are {250, 350, 300} and {150, 200, 250}. Their second values go to
  // MILLESIMI and their third to MILLESIMIIMPIANTI, as chosen above.
  EXPECT_EQ(Column(Units(), "MILLESIMI"), (QStringList{"350", "200"}));
  EXPECT_EQ(Column(Units(), "MILLESIMIIMPIANTI"), (QStringList{"300", "250"}));
}

TEST_F(QteImportTest, AllBuildingsPrefixEachUnitWithItsBuilding) {
  QteImportLogic logic(Context, Services, *doc, Standard({"Palazzina A", "Palazzina B", "Palazzina C"}));
  ASSERT_EQ(logic.Prepare(), 3);
  // Palazzina is left at its default, which imports all the buildings; the prefix is then what
  // tells their units apart.
  logic.Import();
  EXPECT_EQ(UnitsAfter(), (QStringList{"Palazzina A - Int. 3", "Palazzina A", "Palazzina B - Int. 1",
                                       "Palazzina B - Int. 2", "Palazzina C - Negozio"}));
}

TEST_F(QteImportTest, TheListsHoldTheTopLevelTablesOrTheGeneralOne) {
  using Tables = std::vector<std::pair<QString, QString>>;
  {
    QteImportLogic logic(Context, Services, *doc, Standard({"Palazzina A"}));
    ASSERT_EQ(logic.Prepare(), 1);
    // "Scala 1" is left out because its parent is 7, not 0. An empty suffix gives the plain field
    // MILLESIMI, and "A" gives MILLESIMI.A.
    EXPECT_EQ(logic.Tables(), (Tables{{QStringLiteral("(A) Proprietà generale"), QStringLiteral("MILLESIMI")},
                                      {QStringLiteral("(B) Scale"), QStringLiteral("MILLESIMI.A")},
                                      {QStringLiteral("(C) Ascensore"), QStringLiteral("MILLESIMI.B")}}));
    EXPECT_EQ(logic.Involucro, QStringLiteral("MILLESIMI"));
    EXPECT_EQ(logic.Impianti, QStringLiteral("MILLESIMI"));
  }
  QteImportLogic logic(Context, Services, *doc,
                       Document(false, {"Palazzina A"}, {}, {{10, "Int. 3", {1000, 300, 200}}}));
  ASSERT_EQ(logic.Prepare(), 1);
  // Without table rows the general table is still offered, so both choices have a valid field and
  // the unit's 1000 ends up in both columns.
  EXPECT_EQ(logic.Tables(), (Tables{{QStringLiteral("(A) Proprietà generale"), QStringLiteral("MILLESIMI")}}));
  logic.Import();
  EXPECT_EQ(Column(Units(), "MILLESIMI"), QStringList{"1000"});
  EXPECT_EQ(Column(Units(), "MILLESIMIIMPIANTI"), QStringList{"1000"});
}

TEST_F(QteImportTest, AChoiceNamingAMissingFieldRaisesAndKeepsTheUnits) {
  AddUnits(2);
  {
    QteImportLogic logic(Context, Services, *doc, Standard({"Palazzina A"}));
    ASSERT_EQ(logic.Prepare(), 1);
    logic.Impianti = QStringLiteral("MILLESIMI.Z");
    const std::string message = RaisedMessage([&] { logic.Import(); });
    EXPECT_NE(message.find("Field 'MILLESIMI.Z' not found"), std::string::npos) << message;
    EXPECT_FALSE(logic.lResult);
    // The import replaces existing units, so a failure must not leave them deleted: both are still
    // there after the error.
    EXPECT_EQ(UnitsAfter(), (QStringList{"Esistente 1", "Esistente 2"}));
  }
  // Checked after the block has destroyed the logic, so it covers the clean-up that follows a
  // failed import.
  EXPECT_TRUE(TempPathClean());
}

TEST_F(QteImportTest, NoCopyOrUnpackedFolderOutlivesTheRun) {
  // Runs once with Prepare alone and once with Import as well, since a user may give up after
  // preparing. The inner block destroys the logic before the folder is checked.
  for (const bool import : {false, true}) {
    {
      QteImportLogic logic(Context, Services, *doc, Standard({"Palazzina A"}));
      ASSERT_EQ(logic.Prepare(), 1);
      if (import) logic.Import();
    }
    EXPECT_TRUE(TempPathClean()) << TempEntries().join(u',').toStdString();
  }
  {
    // A refused document has been unpacked too, so it needs the same clean-up.
    QteImportLogic logic(Context, Services, *doc, Document(true, {"Palazzina A"}, {}, {}));
    EXPECT_EQ(logic.Prepare(), 0);
  }
  EXPECT_TRUE(TempPathClean());
}

}  // namespace
}  // namespace arv

namespace arv {
namespace {

TEST_F(QteImportTest, TwoPreparedDocumentsReadTheirOwnTables) {
  QteImportLogic first(Context, Services, *doc, Document(false, {"Palazzina A"}, {}, {{10, "Int. 3", {1000, 0, 0}}}));
  QteImportLogic second(Context, Services, *doc, Document(false, {"Torre"}, {}, {{10, "Attico", {1000, 0, 0}}}));
  ASSERT_EQ(first.Prepare(), 1);
  ASSERT_EQ(second.Prepare(), 1);
  // The first import runs after the second document was prepared, so it would bring in "Attico" if
  // the two shared a folder or open tables.
  first.Import();
  EXPECT_EQ(UnitsAfter(), QStringList{"Palazzina A - Int. 3"});
  second.Import();
  // The second import replaces the unit brought in by the first.
  EXPECT_EQ(UnitsAfter(), QStringList{"Torre - Attico"});
}

}  // namespace
}  // namespace arv
