// The import of valuation documents: outdated and empty documents, the
// building descriptions and the tree of lots, and the import of one
// building with only its own units; the unpacked document is gone after
// the import and when the dialog is cancelled.
#include <gtest/gtest.h>

#include "app/imports/kq3_import_logic.h"
#include "kq_import_fixture.h"

namespace arv {
namespace {

// With WithLots false the IDLOTTO column is not declared, though the rows handed in may still
// carry a value for it. The refusal test turns on that missing column, so the same kBuildings
// serve both the current and the outdated layout.
std::string BuildingsPacket(const std::vector<PacketRow>& Rows, bool WithLots = true) {
  std::vector<PacketColumn> columns = {{"IDUNICO", "i4"},   {"ORDINE", "i4"},     {"TIPO", "i4"},
                                       {"COMUNE", "string"}, {"PROVINCIA", "string"}, {"FRAZIONE", "string"},
                                       {"INDIRIZZO", "string"}, {"NCIVICO", "string"}, {"PIANO", "string"},
                                       {"INTERNO", "string"}};
  if (WithLots) columns.push_back({"IDLOTTO", "i4"});
  return packets::DataPacketXml(columns, Rows);
}

// Every building in kBuildings points to lot 1, so lot 2 is the one that must appear in the tree
// with no children.
const std::string kLots = packets::DataPacketXml(
    {{"IDUNICO", "i4"}, {"DESCRIZIONE", "string"}},
    {{{"IDUNICO", "1"}, {"DESCRIZIONE", "Lotto 1"}}, {{"IDUNICO", "2"}, {"DESCRIZIONE", "Lotto vuoto"}}});

// The rows are stored as 20, 10, 30 while their ORDINE is 2, 1, 3, so a tree that kept the
// packet's order would fail. Building 30 has neither municipality nor address and yields the
// fallback text.
const std::vector<PacketRow> kBuildings = {
    {{"IDUNICO", "20"}, {"IDLOTTO", "1"}, {"ORDINE", "2"}, {"TIPO", "2"}, {"COMUNE", "CAPANNORI"},
     {"PROVINCIA", "LU"}, {"FRAZIONE", "SEGROMIGNO IN MONTE"}, {"INDIRIZZO", "VIA DEI BORGHI"}},
    {{"IDUNICO", "10"}, {"IDLOTTO", "1"}, {"ORDINE", "1"}, {"TIPO", "1"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"},
     {"INDIRIZZO", "VIA FILLUNGO"}, {"NCIVICO", "12"}, {"PIANO", "2"}, {"INTERNO", "4"}},
    {{"IDUNICO", "30"}, {"IDLOTTO", "1"}, {"ORDINE", "3"}, {"TIPO", "1"}},
};

// Units 1 and 3 belong to building 20 and unit 2 to building 10. FOGLIO is 5 for the former and 7
// for the latter, which lets a test tell whose units were copied even after their descriptions are
// replaced.
const std::string kCadastralUnits = UnitsPacket({
    {{"ORDINE", "1"}, {"IDUNICO", "1"}, {"IDIMMOBILE", "20"}, {"DESCRIZIONE", "Magazzino"}, {"FOGLIO", "5"}},
    {{"ORDINE", "1"}, {"IDUNICO", "2"}, {"IDIMMOBILE", "10"}, {"DESCRIZIONE", "Appartamento"}, {"FOGLIO", "7"}},
    {{"ORDINE", "2"}, {"IDUNICO", "3"}, {"IDIMMOBILE", "20"}, {"DESCRIZIONE", "Rimessa"}, {"FOGLIO", "5"}},
});

class Kq3ImportTest : public KqImportTest {
 protected:
  // The archive's name is fixed, so calls within one test share a path; the looped tests build the
  // document anew for each case and drop the logic before the next one. The units and the single
  // subject VERDI are the same in every document.
  QString Document(const std::string& Buildings, const std::string& Lots = kLots) {
    return Archive("Stima.KQ3",
                   {{"IMMOBILI.XML", Buildings},
                    {"LOTTI.XML", Lots},
                    {"SOGGETTI.XML", SubjectsPacket({{{"TIPO", "1"}, {"COGNOME-RAGSOC", "VERDI"}, {"IDUNICO", "1"}}})},
                    {"DATICATASTALI.XML", kCadastralUnits}});
  }
};

TEST_F(Kq3ImportTest, OutdatedAndEmptyDocumentsAreRefusedWithTheirMessage) {
  struct Case {
    const char* Name;
    std::string Buildings;
    const char* Message;
  };
  // The first case has rows but no IDLOTTO column, the second has the column but no rows, so each
  // reaches a different refusal. The doubled ampersand is part of the expected text.
  const std::vector<Case> cases = {
      {"no IDLOTTO", BuildingsPacket(kBuildings, false),
       "Il file selezionato non è aggiornato. E' necessario salvarlo con una versione di Arvenia Stime && "
       "Esecuzioni Immobiliari 3.01 o superiore."},
      {"no building", BuildingsPacket({}), "Impossibile importare dati dal file selezionato."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The recorded calls last across the loop, so without this the second case would also find the
    // first one's message and the one-element comparison would fail.
    Services.ClearCalls();
    Kq3ImportLogic logic(Context, Services, *doc, Document(c.Buildings));
    EXPECT_FALSE(logic.Prepare());
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.Message)});
    // The logic is still alive here, so a refused Prepare has to remove what it unpacked by itself
    // and not leave that to the destructor.
    EXPECT_TRUE(TempPathClean());
  }
}

TEST_F(Kq3ImportTest, TheTreeHoldsEachLotWithItsNumberedBuildings) {
  Kq3ImportLogic logic(Context, Services, *doc, Document(BuildingsPacket(kBuildings)));
  ASSERT_TRUE(logic.Prepare());
  ASSERT_EQ(logic.Tree().size(), 2u);
  const Kq3Node& lot = logic.Tree()[0];
  // Kind is 0 for a lot, while a building's Kind follows its TIPO: building 10 gives 1 and
  // building 20 gives 2.
  EXPECT_EQ(lot.Kind, 0);
  EXPECT_EQ(lot.Text, QStringLiteral("Lotto 1"));
  ASSERT_EQ(lot.Children.size(), 3u);
  // The street and house number are joined by a space and the other parts by commas: LUCCA with
  // LU, then VIA FILLUNGO with 12, then floor 2 and unit 4. The leading number matches both ORDINE
  // and the position here.
  EXPECT_EQ(lot.Children[0].Text, QStringLiteral("1) LUCCA (LU), VIA FILLUNGO 12, piano 2, int. 4"));
  EXPECT_EQ(lot.Children[0].Kind, 1);
  EXPECT_EQ(lot.Children[0].Key, 10);
  EXPECT_EQ(lot.Children[1].Text, QStringLiteral("2) CAPANNORI (LU), SEGROMIGNO IN MONTE, VIA DEI BORGHI"));
  EXPECT_EQ(lot.Children[1].Kind, 2);
  EXPECT_EQ(lot.Children[2].Text, QStringLiteral("3) Immobile"));
  EXPECT_TRUE(logic.Tree()[1].Children.empty());
  // The first building is focused; a lot, also one without buildings, disables OK.
  EXPECT_TRUE(logic.OkEnabled());
  EXPECT_EQ(logic.FocusedBuilding(), 10);
  // Focus takes a node's Kind and then its key. The kind is needed because lots and buildings have
  // separate keys, which can hold the same number.
  logic.Focus(0, 2);
  EXPECT_FALSE(logic.OkEnabled());
  logic.Focus(0, 1);
  EXPECT_FALSE(logic.OkEnabled());
}

TEST_F(Kq3ImportTest, TheBuildingDescriptionTakesOnlyThePartsThatAreSet) {
  struct Case {
    PacketRow Row;
    const char* Expected;
  };
  // FRAZIONE shows only with TIPO 2. A house number or floor without INDIRIZZO is dropped, so
  // NCIVICO 3 with PIANO 1 adds nothing, while INTERNO can follow a street that has no floor.
  // Without COMUNE the whole text falls back to "Immobile", even when a street is set.
  const std::vector<Case> cases = {
      {{{"TIPO", "1"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"FRAZIONE", "SAN CONCORDIO"}}, "LUCCA (LU)"},
      {{{"TIPO", "2"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"FRAZIONE", "SAN CONCORDIO"}},
       "LUCCA (LU), SAN CONCORDIO"},
      {{{"TIPO", "2"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}}, "LUCCA (LU)"},
      {{{"TIPO", "1"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"NCIVICO", "3"}, {"PIANO", "1"}}, "LUCCA (LU)"},
      {{{"TIPO", "1"}, {"COMUNE", "LUCCA"}, {"PROVINCIA", "LU"}, {"INDIRIZZO", "VIA NUOVA"}, {"INTERNO", "B"}},
       "LUCCA (LU), VIA NUOVA, int. B"},
      {{{"TIPO", "2"}, {"PROVINCIA", "LU"}, {"FRAZIONE", "ARSINA"}, {"INDIRIZZO", "VIA NUOVA"}}, "Immobile"},
  };
  for (const Case& c : cases) {
    PacketRow row = c.Row;
    // The same keys are added to each case, so each document holds exactly one building, placed in
    // lot 1 and numbered 1, and the prefix expected below stays constant.
    row.insert(row.end(), {{"IDUNICO", "1"}, {"IDLOTTO", "1"}, {"ORDINE", "1"}});
    Kq3ImportLogic logic(Context, Services, *doc, Document(BuildingsPacket({row})));
    ASSERT_TRUE(logic.Prepare());
    // Asserted before front() is used on the children, since calling it on an empty vector is
    // undefined behaviour.
    ASSERT_EQ(logic.Tree().front().Children.size(), 1u);
    EXPECT_EQ(logic.Tree().front().Children.front().Text, QStringLiteral("1) ") + QString::fromUtf8(c.Expected));
  }
}

TEST_F(Kq3ImportTest, OkCopiesTheFocusedBuildingAndOnlyItsUnits) {
  // This existing unit must be gone afterwards: the import replaces the units here and does not
  // append to them.
  AddUnits(1);
  SetTipologia(1);
  Kq3ImportLogic logic(Context, Services, *doc, Document(BuildingsPacket(kBuildings)));
  ASSERT_TRUE(logic.Prepare());
  // Prepare focuses building 10, so without this move the test would import the default choice.
  // The 2 is the TIPO of building 20.
  logic.Focus(2, 20);
  logic.Import();
  EXPECT_TRUE(logic.lResult);
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"CAPANNORI"});
  EXPECT_EQ(Column(Dati(), "FRAZIONE"), QStringList{"SEGROMIGNO IN MONTE"});
  // The packet's names, Magazzino and Rimessa, are replaced by numbered ones, so the descriptions
  // cannot prove which building the units came from; the FOGLIO values on the next line do.
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), (QStringList{"Unità immobiliare n. 1", "Unità immobiliare n. 2"}));
  EXPECT_EQ(Column(Units(), "FOGLIO"), (QStringList{"5", "5"}));
  EXPECT_EQ(SubjectsByKey(), QStringList{"VERDI"});
  // Three steps, each reported from 0 to 3, and then the bar goes back to 0.
  EXPECT_EQ(bar.AfterLastMaximum(), (QStringList{"M3", "P0", "P1", "P2", "P3", "P0"}));
  EXPECT_EQ(Messages(), QStringList{"Operazione completata."});
  // Checked while the logic still exists, so Import must already have removed the unpacked folder.
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq3ImportTest, ADamagedUnitsPacketChangesNothing) {
  AddUnits(1);
  AddSubject("ROSSI", "MARIO");
  // Half of the XML text is still put in a valid zip entry, so unpacking succeeds and only parsing
  // this packet can fail.
  const std::string cut = kCadastralUnits.substr(0, kCadastralUnits.size() / 2);
  // Built by hand because Document() always stores the whole units packet.
  const QString file = Archive("Stima.KQ3", {{"IMMOBILI.XML", BuildingsPacket(kBuildings)},
                                             {"LOTTI.XML", kLots},
                                             {"SOGGETTI.XML", SubjectsPacket({})},
                                             {"DATICATASTALI.XML", cut}});
  Kq3ImportLogic logic(Context, Services, *doc, file);
  // The damage does not show yet: Prepare succeeds on the intact buildings and lots, and the units
  // packet fails only in Import.
  ASSERT_TRUE(logic.Prepare());
  const std::string message = RaisedMessage([&] { logic.Import(); });
  EXPECT_NE(message.find("DATICATASTALI.XML"), std::string::npos) << message;
  // ROSSI and the existing unit survive only if the packets are read before the dossier is
  // changed. The "-" for COMUNE is how Column() writes Null, meaning the building's data was not
  // copied either.
  EXPECT_EQ(Column(Units(), "DESCRIZIONE"), QStringList{"Esistente 1"});
  EXPECT_EQ(SubjectsByKey(), QStringList{"ROSSI"});
  EXPECT_EQ(Column(Dati(), "COMUNE"), QStringList{"-"});
  EXPECT_TRUE(TempPathClean());
}

TEST_F(Kq3ImportTest, ACancelledDialogLeavesNoUnpackedFolder) {
  {
    Kq3ImportLogic logic(Context, Services, *doc, Document(BuildingsPacket(kBuildings)));
    ASSERT_TRUE(logic.Prepare());
    // Proves that Prepare leaves an unpacked folder behind; without it the check after the block
    // would pass even if nothing had been unpacked. Leaving the block runs the destructor, which
    // stands for the cancelled dialog.
    EXPECT_FALSE(TempPathClean());
  }
  EXPECT_TRUE(TempPathClean());
}

}  // namespace
}  // namespace arv
