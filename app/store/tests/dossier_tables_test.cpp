// OpenDossierTable and PostAllTables on table components over engine tables.
#include <gtest/gtest.h>

#include "app/store/dossier_tables.h"
#include "app/store/field_display_texts.h"
#include "app/store/record_helpers.h"
#include "dossier_engine_fixture.h"
#include "memory_dataset.h"

namespace arv {
namespace {

using corvane::TCorvaneTable;

class OpenDossierTableTest : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    // ORDINE runs against IDUNICO, so that the index in use shows.
    Run("CREATE TABLE VOCI (IDUNICO AUTOINC, ORDINE INTEGER, DESCRIZIONE VARCHAR(30), IMPORTO DECIMAL(12,2), "
        "PERC DECIMAL(5,2), NOTE MEMO, PRIMARY KEY (IDUNICO))");
    Run("CREATE INDEX ByOrdine ON VOCI (ORDINE)");
    Run("INSERT INTO VOCI (ORDINE, DESCRIZIONE, IMPORTO, PERC) VALUES (30, 'Prima', 1234.5, 22)");
    // The zeros here and the PERC left Null in the next row are there for the display texts, which
    // show a zero as an empty text.
    Run("INSERT INTO VOCI (ORDINE, DESCRIZIONE, IMPORTO, PERC) VALUES (20, 'Seconda', 0, 0)");
    Run("INSERT INTO VOCI (ORDINE, DESCRIZIONE, IMPORTO) VALUES (10, 'Terza', -98765.43)");
    Run("CREATE TABLE UNITA (IDUNICO AUTOINC, SUBALTERNO VARCHAR(10), PRIMARY KEY (IDUNICO))");
    Run("INSERT INTO UNITA (SUBALTERNO) VALUES ('Sub. 1')");
  }

  // Records the open and close events of Table into Events.
  void WatchOpenAndClose(TCorvaneTable& Table) {
    // The handlers record what happens from now on. Tests call this after the first opening, so
    // that Events holds just what the second OpenDossierTable causes.
    Table.BeforeOpen = [this](corvane::TDataSet*) { Events.push_back("BeforeOpen"); };
    Table.AfterOpen = [this](corvane::TDataSet*) { Events.push_back("AfterOpen"); };
    Table.BeforeClose = [this](corvane::TDataSet*) { Events.push_back("BeforeClose"); };
    Table.AfterClose = [this](corvane::TDataSet*) { Events.push_back("AfterClose"); };
  }

  std::vector<std::string> Events;
};

TEST_F(OpenDossierTableTest, OpensTheNamedTableInTheFolderOnTheGivenIndex) {
  struct Case {
    const char* IndexName;
    std::vector<int> Ids;
  };
  // Without an index name the rows come in primary key order, 1, 2, 3. On ByOrdine they come by
  // ORDINE 10, 20, 30, which belong to the ids 3, 2, 1.
  const Case cases[] = {{"", {1, 2, 3}}, {"ByOrdine", {3, 2, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.IndexName);
    TCorvaneTable& t = Opened("VOCI", c.IndexName);
    ASSERT_TRUE(t.Active());
    EXPECT_EQ(t.SessionName(), "Session_Tabelle");
    EXPECT_EQ(t.DatabaseName(), Folder.Path());
    EXPECT_EQ(t.TableName(), "VOCI");
    EXPECT_EQ(t.IndexName(), c.IndexName);
    EXPECT_FALSE(t.Exclusive());
    EXPECT_EQ(Column(t, "IDUNICO"), c.Ids);
    t.Close();
  }
}

TEST_F(OpenDossierTableTest, ExclusiveOpenShutsOthersOut) {
  TCorvaneTable& t = Opened("VOCI", "", true);
  EXPECT_TRUE(t.Exclusive());
  // The check opens the table from elsewhere, so it fails while t holds it exclusively and
  // succeeds again after the Close.
  EXPECT_FALSE(OpensExclusively("VOCI"));
  t.Close();
  EXPECT_TRUE(OpensExclusively("VOCI"));
}

TEST_F(OpenDossierTableTest, TheSameTableKeepsItsCursorAndRecordAndLosesItsFilter) {
  TCorvaneTable& t = Opened("VOCI");
  // The filter keeps the rows with ORDINE 30 and 20, ids 1 and 2, so Last stands on id 2. That
  // record must still be current after the filter is gone and the index has changed.
  t.SetFilter("ORDINE >= 20");
  t.SetFiltered(true);
  ASSERT_EQ(t.RecordCount(), 2);
  t.Last();
  ASSERT_EQ(t.FieldByName("IDUNICO")->AsInteger(), 2);
  WatchOpenAndClose(t);

  OpenDossierTable(t, Session.get(), Folder.Path(), "VOCI", "ByOrdine", false);
  // No event means the cursor was not closed: the new index is set on the open table, and whoever
  // shares the component sees no interruption.
  EXPECT_TRUE(Events.empty());
  EXPECT_TRUE(t.Active());
  EXPECT_FALSE(t.Filtered());
  EXPECT_EQ(t.Filter(), "");
  EXPECT_EQ(t.IndexName(), "ByOrdine");
  EXPECT_EQ(t.FieldByName("IDUNICO")->AsInteger(), 2);
  EXPECT_EQ(t.RecordCount(), 3);
  EXPECT_EQ(Column(t, "IDUNICO"), (std::vector<int>{3, 2, 1}));
}

TEST_F(OpenDossierTableTest, TheSameTableAndIndexChangeNothing) {
  TCorvaneTable& t = Opened("VOCI", "ByOrdine");
  t.First();
  t.Next();
  WatchOpenAndClose(t);
  int scrolls = 0;
  t.AfterScroll = [&scrolls](corvane::TDataSet*) { ++scrolls; };

  // The session, folder and exclusive flag differ on purpose. When the component is already open
  // on this table and index they are ignored, so a caller who wants another folder or an exclusive
  // open has to close the component first.
  OpenDossierTable(t, nullptr, "/altrove", "VOCI", "ByOrdine", true);
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(t.DatabaseName(), Folder.Path());
  EXPECT_FALSE(t.Exclusive());
  EXPECT_EQ(t.FieldByName("IDUNICO")->AsInteger(), 2);
}

TEST_F(OpenDossierTableTest, AnotherTableClosesAndReopensTheComponent) {
  TCorvaneTable& t = Opened("VOCI", "ByOrdine");
  t.SetFilter("ORDINE = 10");
  t.SetFiltered(true);
  WatchOpenAndClose(t);

  OpenDossierTable(t, Session.get(), Folder.Path(), "UNITA", "", false);
  // The component is closed before the new name is set and opened once afterwards. The old filter
  // must be gone by then, because it names ORDINE, which UNITA does not have.
  EXPECT_EQ(Events, (std::vector<std::string>{"BeforeClose", "AfterClose", "BeforeOpen", "AfterOpen"}));
  EXPECT_EQ(t.TableName(), "UNITA");
  EXPECT_EQ(t.IndexName(), "");
  EXPECT_FALSE(t.Filtered());
  EXPECT_EQ(t.Filter(), "");
  EXPECT_EQ(t.FieldByName("SUBALTERNO")->AsString(), "Sub. 1");
}

TEST_F(OpenDossierTableTest, AMissingTableRaises11010AndLeavesTheComponentClosed) {
  struct Case {
    const char* Name;
    bool OpenBefore;
  };
  const Case cases[] = {{"closed component", false}, {"component open on another table", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TCorvaneTable& t = NewTable();
    // In the second case the table that was open is given up before the new one turns out to be
    // missing, so a caller must not count on the old table after the error.
    if (c.OpenBefore) OpenDossierTable(t, Session.get(), Folder.Path(), "VOCI", "ByOrdine", false);
    EXPECT_EQ(corvane::RaisedCode([&] { OpenDossierTable(t, Session.get(), Folder.Path(), "MANCANTE", "", false); }),
              11010);
    EXPECT_FALSE(t.Active());
  }
}

TEST_F(OpenDossierTableTest, BcdFieldsShowItalianNumbersAndTheOthersKeepTheirTexts) {
  TCorvaneTable& t = Opened("VOCI");
  corvane::TField* importo = t.FieldByName("IMPORTO");
  corvane::TField* perc = t.FieldByName("PERC");
  corvane::TField* ordine = t.FieldByName("ORDINE");
  corvane::TField* note = t.FieldByName("NOTE");
  EXPECT_EQ(importo->DisplayText(), "1.234,50");
  EXPECT_EQ(perc->DisplayText(), "22,00");
  EXPECT_EQ(ordine->DisplayText(), "30");
  // The opening hooks a display handler on the BCD fields; the integer and memo fields are left
  // without one.
  EXPECT_FALSE(static_cast<bool>(ordine->OnGetText));
  EXPECT_FALSE(static_cast<bool>(note->OnGetText));
  t.Edit();
  // While editing, Text gives the plain value to type over, and the Italian format is kept for
  // display.
  EXPECT_EQ(importo->Text(), importo->AsString());
  EXPECT_EQ(importo->AsFloat(), 1234.5);
  t.Cancel();
  t.Next();
  // This row holds 0, which is shown as an empty text.
  EXPECT_EQ(importo->DisplayText(), "");
  t.Next();
  EXPECT_EQ(importo->DisplayText(), "-98.765,43");
}

TEST_F(OpenDossierTableTest, DisplayProceduresAWindowHooksOnTheOpenedFields) {
  TCorvaneTable& t = Opened("VOCI");
  t.Edit();
  t.FieldByName("NOTE")->SetAsString("a\r\nb");
  t.Post();
  // A window sets its handlers after the opening, because the opening puts the plain number format
  // on the BCD fields and these replace it.
  t.FieldByName("PERC")->OnGetText = PercentGetText;
  t.FieldByName("IMPORTO")->OnGetText = FormatCurrencyGetText;
  t.FieldByName("NOTE")->OnGetText = MemoOneLineGetText;
  EXPECT_EQ(t.FieldByName("PERC")->DisplayText(), "22,00%");
  EXPECT_EQ(t.FieldByName("IMPORTO")->DisplayText(), "€ 1.234,50");
  // The line break is dropped with nothing put in its place, so the two parts run together. The
  // memo handler gives the same text for editing as for display.
  EXPECT_EQ(t.FieldByName("NOTE")->DisplayText(), "ab");
  EXPECT_EQ(t.FieldByName("NOTE")->Text(), "ab");
  t.Next();
  EXPECT_EQ(t.FieldByName("PERC")->DisplayText(), "");
  EXPECT_EQ(t.FieldByName("IMPORTO")->DisplayText(), "");
}

TEST_F(OpenDossierTableTest, PostAllTablesPostsTheOwnedTableComponentsInOrder) {
  corvane::TComponent form(nullptr);
  std::vector<std::string> posted;
  auto* unita = new TCorvaneTable(&form);
  auto* voci = new TCorvaneTable(&form);
  // A table that is closed has nothing to post, and PostAllTables must pass over it without
  // raising.
  new TCorvaneTable(&form);  // never opened
  // This dataset has the same owner but is not a TCorvaneTable, so its insert must still be
  // pending after the call.
  auto* memory = new corvane::TMemoryDataSet(&form);
  memory->AddColumn("X", corvane::ftInteger);
  memory->Open();
  unita->SetName("CorvaneTableUNITA");
  voci->SetName("CorvaneTableVOCI");
  for (TCorvaneTable* t : {unita, voci}) t->AfterPost = [&posted](corvane::TDataSet* d) { posted.push_back(d->Name()); };
  OpenDossierTable(*unita, Session.get(), Folder.Path(), "UNITA", "", false);
  OpenDossierTable(*voci, Session.get(), Folder.Path(), "VOCI", "", false);
  // voci is changed first, yet unita is posted first: the order is that in which the components
  // were created, not that of the edits.
  voci->Edit();
  voci->FieldByName("DESCRIZIONE")->SetAsString("Cambiata");
  unita->Append();
  unita->FieldByName("SUBALTERNO")->SetAsString("Sub. 2");
  memory->Append();

  PostAllTables(form);
  EXPECT_EQ(posted, (std::vector<std::string>{"CorvaneTableUNITA", "CorvaneTableVOCI"}));
  EXPECT_EQ(unita->State(), corvane::dsBrowse);
  EXPECT_EQ(voci->State(), corvane::dsBrowse);
  EXPECT_EQ(memory->State(), corvane::dsInsert);
  EXPECT_EQ(unita->RecordCount(), 2);
  memory->Cancel();
}

}  // namespace
}  // namespace arv
