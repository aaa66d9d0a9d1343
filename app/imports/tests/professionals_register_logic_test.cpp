/*
 * Exercises ProfessionalsRegisterLogic by calling its handlers directly, in two modes: editing the
 * register, and picking a professional from it into a target dataset. Tests that need register
 * rows call Fill before building the logic; the fixture then constructs it and calls FormShow
 * before handing it out. Results are read back through the register table, the grid model, the
 * selection and the messages recorded by Services. An answer to a question has to be queued before
 * the handler that asks it. The later tests import an exchange file and check that a bad one
 * leaves the register unchanged.
 */
#include "app/imports/professionals_register_logic.h"

#include <gtest/gtest.h>

#include <QFile>

#include "engine/dataset/corvane_table.h"
#include "memory_dataset.h"
#include "register_fixture.h"
#include "upgraded_dossier.h"

namespace arv {
namespace {

using corvane::TCorvaneTable;

// Owns a single logic at a time. Editing and Picking both replace logic_, so a reference returned
// by an earlier call dangles after the next one. The replacement is constructed before the old
// logic is destroyed, so the two overlap for a moment.
class RegisterLogicTest : public RegisterTest {
 protected:
  // The logic for editing, shown.
  ProfessionalsRegisterLogic& Editing() {
    // The null target is what makes this an editing logic; Picking differs from it in that
    // argument alone.
    logic_ = std::make_unique<ProfessionalsRegisterLogic>(Context, Services, nullptr);
    logic_->FormShow();
    return *logic_;
  }
  // The logic picking into Target, shown.
  ProfessionalsRegisterLogic& Picking(corvane::TDataSet& Target) {
    logic_ = std::make_unique<ProfessionalsRegisterLogic>(Context, Services, &Target);
    logic_->FormShow();
    return *logic_;
  }
  // The grid's texts, in its order.
  static QStringList GridTexts(ProfessionalsRegisterLogic& Logic) {
    QStringList out;
    ProfessionalsGridModel& model = Logic.Model();
    // Reads the display role in model row order, so the result reflects both the composed text and
    // the sorting of the grid, not the raw fields.
    for (int r = 0; r < model.rowCount(); ++r) out << model.index(r, model.DescriptionColumn()).data().toString();
    return out;
  }
  // Selects the first Count rows of the grid.
  static void SelectRows(ProfessionalsRegisterLogic& Logic, int Count) {
    // Appending leaves the new row selected, so the old selection is dropped first to make Count
    // exact.
    Logic.Selection().clearSelection();
    for (int r = 0; r < Count; ++r)
      Logic.Selection().select(Logic.Model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // NoUpdate moves the current index to the first row without touching the selection; a command
    // such as ClearAndSelect would reduce a selection of three rows to one.
    Logic.Selection().setCurrentIndex(Logic.Model().index(0, 0), QItemSelectionModel::NoUpdate);
  }
  // A dossier's table, in a new dossier made from the seed.
  std::unique_ptr<TCorvaneTable> DossierTable(const char* Name) {
    const std::string folder = Temp() + "/dossier";
    // The copy is made on the first call of a test. Later calls open tables in the same folder, so
    // they see what the test has already changed there.
    if (!std::filesystem::exists(folder)) CopyUpgradedDossier(folder, System(), Temp());
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    table->SetDatabaseName(folder);
    table->SetTableName(Name);
    table->Open();
    return table;
  }
  // Goes to the register's professional Surname.
  static void GoTo(ProfessionalsRegisterLogic& Logic, const std::string& Surname) {
    // Moves the register table's own cursor, since the record it stands on is the one a pick
    // copies. The match is exact and the first one wins.
    TCorvaneTable& table = Logic.Professionisti();
    for (table.First(); !table.Eof(); table.Next())
      if (table.FieldByName("COGNOME-RAGSOC")->AsString() == Surname) return;
    // FAIL returns from this helper alone: the calling test is marked failed but goes on, with the
    // cursor at the end of the table.
    FAIL() << Surname;
  }

  std::unique_ptr<ProfessionalsRegisterLogic> logic_;
};

TEST_F(RegisterLogicTest, AppendTwiceGivesTwoNewRowsEachSelectedAlone) {
  ProfessionalsRegisterLogic& logic = Editing();
  for (int i = 1; i <= 2; ++i) {
    logic.MenuItemAPPENDIClick();
    TCorvaneTable& table = logic.Professionisti();
    EXPECT_EQ(table.RecordCount(), i);
    EXPECT_EQ(table.FieldByName("COGNOME-RAGSOC")->AsString(), kNewProfessional);
    EXPECT_TRUE(table.FieldByName("CALCCODICE")->AsBoolean());
    const QModelIndexList selected = logic.Selection().selectedRows();
    // Asserted rather than expected because at(0) below needs a non-empty list. On the second
    // pass, a size of 1 also shows that the first new row lost its selection.
    ASSERT_EQ(selected.size(), 1);
    // The selected row has to be the model's current row, otherwise a following delete and the
    // detail fields could concern different records.
    EXPECT_EQ(selected.at(0).row(), logic.Model().CurrentRow());
  }
  EXPECT_EQ(GridTexts(logic), (QStringList{"Nuovo soggetto", "Nuovo soggetto"}));
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(RegisterLogicTest, GridShowsSurnameAndNameUnderDescrizione) {
  Fill();
  ProfessionalsRegisterLogic& logic = Editing();
  // The display text joins surname and name with a blank, and the rows come in surname order.
  EXPECT_EQ(GridTexts(logic), (QStringList{"Bianchi Carlo", "Rossi Anna"}));
  ProfessionalsGridModel& model = logic.Model();
  EXPECT_EQ(model.headerData(model.DescriptionColumn(), Qt::Horizontal).toString(), "Descrizione");
  // The edit role stays the field's own text.
  EXPECT_EQ(model.index(0, model.DescriptionColumn()).data(Qt::EditRole).toString(), "Bianchi");
}

// One case of the delete test: of three appended rows, Selected are marked and the delete is run.
// Name becomes part of the gtest test name, so it must be unique and made of letters, digits or
// underscores.
struct DeleteCase {
  const char* Name;
  int Selected;
  ModalResult Answer;  // None: no question expected
  int Left;            // of three
};

class RegisterDeleteCases : public RegisterLogicTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(RegisterDeleteCases, OneRowAsksSeveralDoNot) {
  const DeleteCase& c = GetParam();
  ProfessionalsRegisterLogic& logic = Editing();
  for (int i = 0; i < 3; ++i) logic.MenuItemAPPENDIClick();
  SelectRows(logic, c.Selected);
  // Queued before the click, because the question is answered while the handler runs.
  if (c.Answer != ModalResult::None) Services.QueueAnswer(c.Answer);
  logic.MenuItemELIMINAClick();
  EXPECT_EQ(logic.Professionisti().RecordCount(), c.Left);
  EXPECT_EQ(Messages(), c.Answer == ModalResult::None ? QStringList() : QStringList{kDeleteProfessionalQuestion});
  // Zero shows that the queued answer was consumed, so the question really was asked.
  EXPECT_EQ(Services.PendingAnswers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, RegisterDeleteCases,
                         testing::Values(DeleteCase{"OneYes", 1, ModalResult::Yes, 2},
                                         DeleteCase{"OneNo", 1, ModalResult::No, 3},
                                         DeleteCase{"Three", 3, ModalResult::None, 0}),
                         [](const testing::TestParamInfo<DeleteCase>& Info) { return std::string(Info.param.Name); });

TEST_F(RegisterLogicTest, DetailPanelShowsOnlyWhileEditingARegisterWithRecords) {
  ProfessionalsRegisterLogic& logic = Editing();
  int changes = 0;
  // Installed after FormShow, so notifications sent while showing are not counted.
  logic.RecordsChanged = [&] { ++changes; };
  EXPECT_FALSE(logic.DetailVisible());
  logic.MenuItemAPPENDIClick();
  EXPECT_TRUE(logic.DetailVisible());
  // A lower bound, because one append may notify more than once; the test does not fix the number.
  EXPECT_GE(changes, 1);
  // Remembers the count so that the deletion has to add a notification of its own.
  const int afterPost = changes;
  SelectRows(logic, 1);
  Services.QueueAnswer(ModalResult::Yes);
  ASSERT_TRUE(logic.MenuItemELIMINAClick());
  EXPECT_FALSE(logic.DetailVisible());
  EXPECT_GT(changes, afterPost);
  EXPECT_EQ(logic.CloseCaption(), "Chiudi");

  // The deletion above emptied the register. Filling it again means that the panel hidden below is
  // due to picking and not to a lack of records.
  Fill();
  corvane::TMemoryDataSet target;
  target.AddColumn("COGNOME-RAGSOC", corvane::ftString, 60);
  target.Open();
  ProfessionalsRegisterLogic& picker = Picking(target);
  EXPECT_FALSE(picker.DetailVisible());
  EXPECT_EQ(picker.CloseCaption(), "Annulla");
}

TEST_F(RegisterLogicTest, ClosingPostsAPendingEdit) {
  Fill();
  ProfessionalsRegisterLogic& logic = Editing();
  logic.Professionisti().Edit();
  logic.Professionisti().FieldByName("PEC")->SetAsString("bianchi@pec.it");
  logic.FormClose();
  // Browse state alone could also mean a cancelled edit; reading the value back below tells the
  // two apart.
  EXPECT_EQ(logic.Professionisti().State(), corvane::dsBrowse);
  // Destroys the logic first, so that the value is read from the stored table by a separate
  // object.
  logic_.reset();
  auto table = OpenRegister();
  table->First();
  EXPECT_EQ(table->FieldByName("PEC")->AsString(), "bianchi@pec.it");
}

TEST_F(RegisterLogicTest, CeilingsShowAsCurrencyEmptyWhenZero) {
  ProfessionalsRegisterLogic& logic = Editing();
  logic.MenuItemAPPENDIClick();
  TCorvaneTable& table = logic.Professionisti();
  table.Edit();
  table.FieldByName("ASSICURAZIONEMASSIMALE")->SetAsFloat(1234.5);
  table.FieldByName("ASSICURAZIONESBMASSIMALE")->SetAsFloat(0);
  table.Post();
  // Shown in Italian style: 1234.5 gets a dot for thousands, a comma and two decimals. A stored
  // zero shows as an empty text, not as "€ 0,00".
  EXPECT_EQ(table.FieldByName("ASSICURAZIONEMASSIMALE")->DisplayText(), "€ 1.234,50");
  EXPECT_EQ(table.FieldByName("ASSICURAZIONESBMASSIMALE")->DisplayText(), "");
}

// ---- picking

TEST_F(RegisterLogicTest, PickIntoAFilledTechnicianAsksAndNoKeepsItAndTheRegisterOpen) {
  Fill();
  auto professionista = DossierTable("PROFESSIONISTA");
  ASSERT_EQ(professionista->RecordCount(), 1);
  const std::string before = professionista->FieldByName("COGNOME-RAGSOC")->AsString();
  ProfessionalsRegisterLogic& logic = Picking(*professionista);
  GoTo(logic, "Rossi");
  Services.QueueAnswer(ModalResult::No);
  // False tells the caller to stay open. The same logic is therefore used again below, with its
  // cursor still on Rossi.
  EXPECT_FALSE(logic.cxButtonOKClick());
  EXPECT_EQ(Messages(), QStringList{kOverwriteTechnicianQuestion});
  EXPECT_EQ(professionista->FieldByName("COGNOME-RAGSOC")->AsString(), before);
  EXPECT_EQ(professionista->State(), corvane::dsBrowse);

  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(logic.cxButtonOKClick());
  // Still one record: the pick overwrites the row in place instead of appending a second one.
  EXPECT_EQ(professionista->RecordCount(), 1);
  EXPECT_EQ(professionista->FieldByName("COGNOME-RAGSOC")->AsString(), "Rossi");
  EXPECT_EQ(professionista->FieldByName("NOME")->AsString(), "Anna");
  EXPECT_EQ(professionista->FieldByName("EMAIL")->AsString(), "Rossi@studio.it");
  EXPECT_EQ(professionista->State(), corvane::dsBrowse);
}

TEST_F(RegisterLogicTest, PickIntoAChartRowQuotesItsRole) {
  Fill();
  auto chart = DossierTable("ORGANIGRAMMA");
  const int rows = chart->RecordCount();
  // At least two rows are needed for Next to land on a real second row.
  ASSERT_GT(rows, 1);
  chart->First();
  // Standing on the second row catches a pick that would write to the first row instead of the
  // current one.
  chart->Next();
  chart->Edit();
  chart->FieldByName("QUALIFICA")->SetAsString("Direttore dei lavori");
  chart->Post();
  ProfessionalsRegisterLogic& logic = Picking(*chart);
  GoTo(logic, "Bianchi");
  Services.QueueAnswer(ModalResult::Yes);
  EXPECT_TRUE(logic.cxButtonOKClick());
  EXPECT_EQ(Messages(),
            QStringList{"Sovrascrivere i dati del \"Direttore dei lavori\" con il professionista selezionato?"});
  EXPECT_EQ(chart->RecordCount(), rows);
  // The role belongs to the chart row and survives the overwrite, while the person's data is
  // replaced. Surname and name go together into NOMINATIVO, unlike PROFESSIONISTA, which has a
  // field for each.
  EXPECT_EQ(chart->FieldByName("QUALIFICA")->AsString(), "Direttore dei lavori");
  EXPECT_EQ(chart->FieldByName("NOMINATIVO")->AsString(), "Bianchi Carlo");
  EXPECT_EQ(chart->FieldByName("EMAIL")->AsString(), "Bianchi@studio.it");
}

TEST_F(RegisterLogicTest, PickIntoAnEmptyChartAppendsWithoutAskingWithNameAndOrder) {
  Fill();
  auto chart = DossierTable("ORGANIGRAMMA");
  // The table is emptied while closed, then reopened, because the logic is given an open dataset.
  chart->Close();
  chart->EmptyTable();
  chart->Open();
  ASSERT_TRUE(chart->IsEmpty());
  ProfessionalsRegisterLogic& logic = Picking(*chart);
  GoTo(logic, "Rossi");
  // No answer is queued: with no row to overwrite, the pick appends one without a question.
  EXPECT_TRUE(logic.cxButtonOKClick());
  EXPECT_TRUE(Messages().isEmpty());
  ASSERT_EQ(chart->RecordCount(), 1);
  chart->First();
  EXPECT_EQ(chart->FieldByName("NOMINATIVO")->AsString(), "Rossi Anna");
  EXPECT_FALSE(chart->FieldByName("IDUNICO")->IsNull());
  // The new row takes its own key as its order, so the test compares the two fields instead of
  // expecting a fixed number.
  EXPECT_EQ(chart->FieldByName("ORDINE")->AsInteger(), chart->FieldByName("IDUNICO")->AsInteger());
}

TEST_F(RegisterLogicTest, FailedPickClosesAndLeavesTheTargetOutOfEdit) {
  Fill();
  corvane::TMemoryDataSet target;
  target.AddColumn("COGNOME-RAGSOC", corvane::ftString, 60);
  target.AddColumn("NOME", corvane::ftString, 60);
  // Makes the post fail after the pick has begun its new row, the point at which the target could
  // be left in an insert state.
  target.BeforePost = [](corvane::TDataSet*) { throw corvane::EDatabaseError("Disco pieno"); };
  target.Open();
  ProfessionalsRegisterLogic& logic = Picking(target);
  EXPECT_THROW(logic.cxButtonOKClick(), corvane::EDatabaseError);
  EXPECT_EQ(target.State(), corvane::dsBrowse);
  // The half-made row has to be cancelled, not just left unposted.
  EXPECT_TRUE(target.IsEmpty());
}

TEST_F(RegisterLogicTest, PickFromAnEmptyRegisterCopiesNothing) {
  auto professionista = DossierTable("PROFESSIONISTA");
  const std::string before = professionista->FieldByName("COGNOME-RAGSOC")->AsString();
  ProfessionalsRegisterLogic& logic = Picking(*professionista);
  // The target holds a technician, yet no question comes: with no professional to copy, nothing
  // would be overwritten, and the click still succeeds.
  EXPECT_TRUE(logic.cxButtonOKClick());
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_EQ(professionista->FieldByName("COGNOME-RAGSOC")->AsString(), before);
}

// ---- the companion's export

TEST_F(RegisterLogicTest, ExportAppendsEveryProfessionalEvenWhenRegisteredAndKeepsTheFile) {
  Fill();
  WriteFile(ExchangeFile(), ThreeProfessionalsPacket());
  ProfessionalsRegisterLogic& logic = Editing();
  logic.ImportProfessionalsFromTrayXml();
  TCorvaneTable& table = logic.Professionisti();
  // Two filled rows plus three from the packet give 5. Names are not matched against the register,
  // so Bianchi and Rossi appear twice in the grid.
  EXPECT_EQ(table.RecordCount(), 5);
  EXPECT_EQ(GridTexts(logic), (QStringList{"Bianchi Carlo", "Bianchi Carlo", "Rossi Anna", "Rossi Anna",
                                           "Verdi Luca"}));
  GoTo(logic, "Verdi");
  EXPECT_EQ(table.FieldByName("SITOWEB")->AsString(), "www.verdi.it");
  EXPECT_EQ(table.FieldByName("NCIVICODIRES")->AsString(), "12/B");
  EXPECT_EQ(table.FieldByName("TITOLOPROFESSIONALE")->AsString(), "Geometra");
  EXPECT_EQ(table.FieldByName("ASSICURAZIONEMASSIMALE")->DisplayText(), "€ 500.000,00");
  EXPECT_TRUE(QFile::exists(ExchangeFile()));
  EXPECT_TRUE(logic.DetailVisible());
  EXPECT_TRUE(Messages().isEmpty());
  // Back to zero means that each busy state entered during the import was also left.
  EXPECT_EQ(Services.BusyDepth(), 0);
}

// Empty Bytes means that no file is written at all, which differs from a file holding a packet
// without records. Neither case raises an error.
struct BadExportCase {
  const char* Name;
  std::string Bytes;  // empty: no file
  const char* Error;  // part of the message raised; empty: none
};

class RegisterBadExportCases : public RegisterLogicTest, public testing::WithParamInterface<BadExportCase> {};

TEST_P(RegisterBadExportCases, RegisterStaysAsItWas) {
  const BadExportCase& c = GetParam();
  Fill();
  if (!c.Bytes.empty()) WriteFile(ExchangeFile(), c.Bytes);
  ProfessionalsRegisterLogic& logic = Editing();
  const std::string message = RaisedMessage([&] { logic.ImportProfessionalsFromTrayXml(); });
  // Compared separately because find with an empty string succeeds at position 0 in whatever
  // message was raised, so an unexpected error would pass.
  if (*c.Error == '\0')
    EXPECT_EQ(message, "");
  else
    EXPECT_NE(message.find(c.Error), std::string::npos) << message;
  // The two rows from Fill must be all that is left, even when the packet breaks after a complete
  // first row.
  EXPECT_EQ(logic.Professionisti().RecordCount(), 2);
  EXPECT_EQ(logic.Professionisti().State(), corvane::dsBrowse);
  EXPECT_EQ(Services.BusyDepth(), 0);
}

// A packet cut off inside its second row.
std::string CutPacket() {
  const std::string whole = ThreeProfessionalsPacket();
  // Keeps ten characters from the match, so the text ends in COGNOME="R, inside an open attribute
  // value. The packet must contain the searched text: npos plus 10 wraps round to 9 and would
  // leave just nine characters.
  return whole.substr(0, whole.find("COGNOME=\"Rossi\"") + 10);
}

// These packets are built while gtest registers the cases, before a fixture exists, so their
// helpers must not depend on one. The last packet is well-formed XML that declares COGNOME alone,
// so it fails on the missing NOME field and not in parsing.
INSTANTIATE_TEST_SUITE_P(
    Files, RegisterBadExportCases,
    testing::Values(BadExportCase{"NoFile", "", ""}, BadExportCase{"NoRecords", ProfessionalsPacket({}), ""},
                    BadExportCase{"CutMidRow", CutPacket(), "line 1"},
                    BadExportCase{"WithoutAField",
                                  "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"COGNOME\" fieldtype=\"string\"/>"
                                  "</FIELDS></METADATA><ROWDATA><ROW COGNOME=\"Neri\"/></ROWDATA></DATAPACKET>",
                                  "'NOME' not found"}),
    [](const testing::TestParamInfo<BadExportCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
}  // namespace arv
