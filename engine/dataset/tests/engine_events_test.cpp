// The record, error, transaction and SQL triggers of the engine events, on
// engine tables through the engine's own hooks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "corvane_table_fixture.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_record_dataset.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/engine_events.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/win1252.h"
#include "old_record_text.h"

namespace corvane {
namespace {

using testing_support::OldText;

// Gives each test a table DATI with two rows: 1 'uno' with a memo and 2 'due' without one. The
// unique index on IDUNICO lets a test cause a key violation by changing 1 to 2. SetUp runs before
// a test installs its handlers, so these statements never show up in what the handlers record.
class EngineEventsTest : public CorvaneTableTest {
 protected:
  void SetUp() override {
    CorvaneTableTest::SetUp();
    Run("CREATE TABLE DATI (IDUNICO INTEGER, NOME VARCHAR(20), NOTE MEMO)");
    Run("CREATE UNIQUE INDEX ByIdUnico ON DATI (IDUNICO)");
    Run("INSERT INTO DATI (IDUNICO, NOME, NOTE) VALUES (1, 'uno', 'nota uno')");
    Run("INSERT INTO DATI (IDUNICO, NOME) VALUES (2, 'due')");
  }
  void TearDown() override {
    // The handlers capture locals of the finished test by reference, so they have to go before the
    // base class does further work on the engine.
    Events().ResetDefaults();
    CorvaneTableTest::TearDown();
  }
  static TCorvaneEngineEvents& Events() { return GetEngine()->Events(); }

  TTableDataSet& Dati() {
    TTableDataSet& dati = DataSet("DATI");
    dati.Open();
    return dati;
  }
  // Leaves NOTE unset. When Post raises, the exception passes to the caller with DataSet still
  // inserting, so the caller has to cancel.
  void Append(TDataSet& DataSet, int IdUnico, const std::string& Nome) {
    DataSet.Append();
    DataSet.FieldByName("IDUNICO")->SetAsInteger(IdUnico);
    DataSet.FieldByName("NOME")->SetAsString(Nome);
    DataSet.Post();
  }
  // NOME of the row IDUNICO Id as a fresh dataset reads it; "" when absent.
  std::string StoredNome(int Id) {
    TTableDataSet& fresh = Dati();
    std::string nome;
    // Walks the whole table to the end; the unique index means at most one row can match.
    for (; !fresh.Eof(); fresh.Next())
      if (fresh.FieldByName("IDUNICO")->AsInteger() == Id) nome = fresh.FieldByName("NOME")->AsString();
    fresh.Close();
    return nome;
  }
  // SQL is UTF-8 here and engine text in the statement.
  int32_t Execute(const std::string& Sql) { return Run(Utf8ToWin1252(Sql)); }
};

TEST_F(EngineEventsTest, WithoutAHandlerAnAppendMakesNoWrapper) {
  // A handler is set, but not one for records, so the insert has no reason to build session,
  // database or record wrappers. All three stay null below.
  Events().OnServerStart = [](TEventSender) {};
  TTableDataSet& dati = Dati();
  Append(dati, 3, "tre");
  EXPECT_EQ(Session->Handle()->CallbackSessionObject(), nullptr);
  EXPECT_EQ(Directory->CallbackDatabaseObject(), nullptr);
  EXPECT_EQ(dati.Handle()->CallbackRecordObject(), nullptr);
  EXPECT_EQ(StoredNome(3), "tre");
}

TEST_F(EngineEventsTest, HandlersGetTheWrappersOfTheEnginesObjects) {
  std::vector<std::string> seen;
  TCorvaneSession* first_session = nullptr;
  Events().AfterInsertTrigger = [&](TEventSender Sender, TCorvaneSession* S, TCorvaneDatabase* D,
                                    const std::string& Table, TCorvaneRecord* R) {
    EXPECT_EQ(Sender, &GetEngineInstance());
    // S is a wrapper on the handle of the fixture's own session, which is why AcquiredHandle is
    // true.
    EXPECT_EQ(S->Handle(), Session->Handle());
    EXPECT_TRUE(S->AcquiredHandle());
    EXPECT_EQ(D->Handle(), Directory);
    EXPECT_EQ(D->Session(), S);
    // Remembered on the first insert to show that the second one gets the same wrapper and not a
    // new one.
    if (first_session == nullptr) first_session = S;
    EXPECT_EQ(S, first_session);
    // After the insert the record can be read but is not open for changes; in the before-update
    // trigger it is.
    EXPECT_FALSE(R->IsEditing());
    seen.push_back(Table + ":" + std::to_string(R->FieldValues("IDUNICO").AsInteger()) + ":" +
                   R->FieldValues("NOME").AsString());
  };
  TTableDataSet& dati = Dati();
  Append(dati, 3, "tre");
  Append(dati, 4, "quattro");
  EXPECT_EQ(seen, (std::vector<std::string>{"DATI:3:tre", "DATI:4:quattro"}));
  // The record wrapper hangs on the cursor's handle, the session wrapper on the engine session, so
  // the latter is still there once the dataset is closed.
  EXPECT_NE(dati.Handle()->CallbackRecordObject(), nullptr);
  dati.Close();
  EXPECT_EQ(Session->Handle()->CallbackSessionObject(), first_session);
  // Password requests of the engine session still go to its own component.
  EXPECT_EQ(Session->Handle()->PasswordCallbackClientData(), Session.get());
}

TEST_F(EngineEventsTest, ABeforeUpdateHandlerChangesTheStoredRow) {
  Events().BeforeUpdateTrigger = [](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string&,
                                    TCorvaneRecord* R) {
    EXPECT_TRUE(R->IsEditing());
    // The handler works on the row about to be written: the dataset posts "primo", the handler
    // makes it "primo bis", and that is what a fresh dataset reads.
    R->SetFieldValues("NOME", R->FieldValues("NOME").AsString() + " bis");
  };
  TTableDataSet& dati = Dati();
  dati.Edit();
  dati.FieldByName("NOME")->SetAsString("primo");
  dati.Post();
  EXPECT_EQ(StoredNome(1), "primo bis");
}

TEST_F(EngineEventsTest, APlainExceptionOfATriggerBecomesTheTriggerError) {
  Events().BeforeInsertTrigger = [](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string&,
                                    TCorvaneRecord*) { throw std::runtime_error("No"); };
  TTableDataSet& dati = Dati();
  try {
    Append(dati, 3, "tre");
    ADD_FAILURE() << "the insert passed";
  } catch (const ECorvaneEngineError& e) {
    // The exception's text moves into ErrorMessage, and the engine adds its own code and the name
    // of the table.
    EXPECT_EQ(e.ErrorCode, 11314);
    EXPECT_EQ(e.ErrorMessage, "No");
    EXPECT_EQ(e.ErrorTableName, "DATI");
  }
  // The failed Post leaves the dataset in insert state, so the row is dropped before the table is
  // read again.
  dati.Cancel();
  EXPECT_EQ(StoredNome(3), "");
}

TEST_F(EngineEventsTest, AnEngineErrorOfATriggerPassesUnchanged) {
  // The error names a table other than DATI, so the check below can tell an error passed on from
  // one built anew.
  Events().BeforeDeleteTrigger = [](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string&,
                                    TCorvaneRecord*) { RaiseError(CORVANE_KEYVIOL, {.TableName = "ALTRA"}); };
  TTableDataSet& dati = Dati();
  try {
    dati.Delete();
    ADD_FAILURE() << "the delete passed";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_KEYVIOL);
    EXPECT_EQ(e.ErrorTableName, "ALTRA");
  }
  // The before trigger raised, so the row was not deleted.
  EXPECT_EQ(StoredNome(1), "uno");
}

// OnUpdateError answers a key violation (row 1 changed to IDUNICO 2).
struct TUpdateErrorCase {
  const char* Name;
  TDataAction Action;
  uint16_t RaisedCode;   // 0: no engine error
  bool SilentAbort;      // the update ends with the silent abort
  int StoredId;          // the IDUNICO row "uno" has afterwards
};

class UpdateErrorTest : public EngineEventsTest, public testing::WithParamInterface<TUpdateErrorCase> {};

TEST_P(UpdateErrorTest, TheHandlersAnswerDecides) {
  // Each case changes row 1 to IDUNICO 2, which row 2 already holds, and lets the handler answer
  // the violation.
  const TUpdateErrorCase c = GetParam();
  int calls = 0;
  Events().OnUpdateError = [&](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string& Table,
                               TCorvaneRecord* R, const std::exception& E, TDataAction& Action) {
    ++calls;
    EXPECT_EQ(Table, "DATI");
    // The action comes in as daFail, so a handler that leaves it alone lets the error through.
    EXPECT_EQ(Action, daFail);
    const auto* engine_error = dynamic_cast<const ECorvaneEngineError*>(&E);
    EXPECT_TRUE(engine_error != nullptr && engine_error->ErrorCode == CORVANE_KEYVIOL);
    // The record shows the refused new value, not the stored 1.
    EXPECT_EQ(R->FieldValues("IDUNICO").AsInteger(), 2);
    // A retry repeats the update, so the key must first become one that is free; with 10 the
    // second attempt passes and the handler is not called again.
    if (c.Action == daRetry) R->SetFieldValues("IDUNICO", 10);
    Action = c.Action;
  };
  TTableDataSet& dati = Dati();
  dati.Edit();
  dati.FieldByName("IDUNICO")->SetAsInteger(2);
  // Stays 0 when Post succeeds or ends in the silent abort, which is what the Abort and Retry
  // cases expect.
  uint16_t code = 0;
  bool aborted = false;
  try {
    dati.Post();
  } catch (const ECorvaneEngineError& e) {
    code = e.ErrorCode;
  } catch (const EAbort& e) {
    aborted = true;
    // The silent abort: nothing reaches the user.
    int reported = 0;
    TExceptionHook previous = SetExceptionHook([&](const std::exception&) { ++reported; });
    HandleException(e);
    // Restored at once, because the hook refers to a local of this block.
    SetExceptionHook(previous);
    EXPECT_EQ(reported, 0);
  }
  EXPECT_EQ(code, c.RaisedCode);
  EXPECT_EQ(aborted, c.SilentAbort);
  EXPECT_EQ(calls, 1);
  // After a failure or an abort the dataset is still editing; after the retry it is already in
  // browse state and there is nothing to cancel.
  if (dati.State() != dsBrowse) dati.Cancel();
  EXPECT_EQ(StoredNome(c.StoredId), "uno");
  // Row 2, the one collided with, must be untouched in all three cases.
  EXPECT_EQ(StoredNome(2), "due");
}

INSTANTIATE_TEST_SUITE_P(Actions, UpdateErrorTest,
                         testing::Values(TUpdateErrorCase{"Fail", daFail, CORVANE_KEYVIOL, false, 1},
                                         TUpdateErrorCase{"Abort", daAbort, 0, true, 1},
                                         TUpdateErrorCase{"Retry", daRetry, 0, false, 10}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The two flags together choose one of the four update and delete triggers.
struct TOldBlobCase {
  const char* Name;
  bool Delete;  // else the memo is rewritten
  bool After;   // else the before trigger reads
};

class OldBlobTest : public EngineEventsTest, public testing::WithParamInterface<TOldBlobCase> {};

TEST_P(OldBlobTest, HandlersReadTheOldMemoAsItWas) {
  const TOldBlobCase c = GetParam();
  std::vector<std::string> seen;
  TTriggerEvent handler = [&](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string&,
                              TCorvaneRecord* R) {
    // Joins the memo before the change and the memo as the record now has it, for example "nota
    // uno|nota riscritta".
    seen.push_back(OldText(R, "NOTE") + "|" + R->FieldByName("NOTE")->AsString());
  };
  // A reference to the chosen event, so that the assignment below installs the handler in the
  // engine's events and not in a copy.
  TTriggerEvent& slot = c.Delete ? (c.After ? Events().AfterDeleteTrigger : Events().BeforeDeleteTrigger)
                                 : (c.After ? Events().AfterUpdateTrigger : Events().BeforeUpdateTrigger);
  slot = handler;
  TTableDataSet& dati = Dati();
  // Stops here unless the cursor is on row 1, the one row with a memo.
  ASSERT_EQ(dati.FieldByName("IDUNICO")->AsInteger(), 1);
  if (c.Delete) {
    dati.Delete();
    // Before the delete the old and the current memo are the same. Afterwards the current one is
    // empty, while the old one can still be read.
    EXPECT_EQ(seen, (std::vector<std::string>{c.After ? "nota uno|" : "nota uno|nota uno"}));
    EXPECT_EQ(StoredNome(1), "");
  } else {
    dati.Edit();
    dati.FieldByName("NOTE")->SetAsString("nota riscritta");
    dati.Post();
    // An update shows the same pair before and after the write, since the before trigger already
    // sees the new memo.
    EXPECT_EQ(seen, (std::vector<std::string>{"nota uno|nota riscritta"}));
    dati.First();
    EXPECT_EQ(dati.FieldByName("NOTE")->AsString(), "nota riscritta");
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, OldBlobTest,
                         testing::Values(TOldBlobCase{"BeforeUpdate", false, false},
                                         TOldBlobCase{"AfterUpdate", false, true},
                                         TOldBlobCase{"BeforeDelete", true, false},
                                         TOldBlobCase{"AfterDelete", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EngineEventsTest, EveryUpdateShowsTheMemoItReplaced) {
  // More updates than a cursor holds open BLOBs: the copies do not pile up,
  // and each after trigger sees the value the update replaced.
  std::vector<std::string> old_values;
  Events().AfterUpdateTrigger = [&](TEventSender, TCorvaneSession*, TCorvaneDatabase*, const std::string&,
                                    TCorvaneRecord* R) { old_values.push_back(OldText(R, "NOTE")); };
  TTableDataSet& dati = Dati();
  // The list runs one step behind the writes: the first update replaces "nota uno", the second
  // "versione 0", and so on.
  std::vector<std::string> expected{"nota uno"};
  for (int i = 0; i < 300; ++i) {
    dati.Edit();
    dati.FieldByName("NOTE")->SetAsString("versione " + std::to_string(i));
    dati.Post();
    // The last value, "versione 299", is not replaced by a later update, so it is left out and the
    // list ends with "versione 298".
    if (i + 1 < 300) expected.push_back("versione " + std::to_string(i));
  }
  EXPECT_EQ(old_values, expected);
  // The old copies opened for the handlers must be released again, or they would use up the
  // cursor's BLOBs.
  EXPECT_EQ(dati.Handle()->OpenBlobCount(), 0u);
}

TEST_F(EngineEventsTest, TransactionTriggersNameTheTablesOfTheStart) {
  std::vector<std::string> seen;
  Events().StartTransactionTrigger = [&](TEventSender, TCorvaneSession*, TCorvaneDatabase* D,
                                         const std::vector<std::string>& Tables) {
    EXPECT_EQ(D->Handle(), Directory);
    seen.push_back("start");
    seen.insert(seen.end(), Tables.begin(), Tables.end());
  };
  Events().CommitTrigger = [&](TEventSender, TCorvaneSession*, TCorvaneDatabase*) { seen.push_back("commit"); };
  // The table list given here is what the start trigger receives; the commit trigger takes no
  // list.
  Directory->StartTransaction(false, {"DATI"});
  Directory->CommitTransaction(true, true, false);
  EXPECT_EQ(seen, (std::vector<std::string>{"start", "DATI", "commit"}));
}

TEST_F(EngineEventsTest, APlainExceptionOfATransactionTriggerBecomes11315) {
  Events().RollbackTrigger = [](TEventSender, TCorvaneSession*, TCorvaneDatabase*) {
    throw std::runtime_error("niente");
  };
  Directory->StartTransaction(false);
  try {
    Directory->RollbackTransaction(false);
    ADD_FAILURE() << "the rollback passed";
  } catch (const ECorvaneEngineError& e) {
    // Transaction triggers have a code of their own, and the error names the database, since no
    // single table is involved.
    EXPECT_EQ(e.ErrorCode, 11315);
    EXPECT_EQ(e.ErrorMessage, "niente");
    EXPECT_EQ(e.ErrorDatabaseName, Directory->ProperDataDirectoryName());
  }
}

TEST_F(EngineEventsTest, TheSQLTriggerHearsEachStatement) {
  std::vector<std::string> seen;
  Events().SQLTrigger = [&](TEventSender, TCorvaneSession* S, TCorvaneDatabase* D, TSQLStatementType Type,
                            const std::string& SQL, double Time, int32_t Rows) {
    EXPECT_EQ(S->Handle(), Session->Handle());
    EXPECT_EQ(D->Handle(), Directory);
    EXPECT_GE(Time, 0.0);
    seen.push_back(std::to_string(int(Type)) + "|" + SQL + "|" + std::to_string(Rows));
  };
  // The trigger is installed after SetUp, so this is the first statement it hears. The text is
  // sent as Windows-1252 and the handler gets it back as UTF-8, with the count of changed rows at
  // the end.
  EXPECT_EQ(Execute("UPDATE DATI SET NOME = 'caffè' WHERE IDUNICO <= 2"), 2);
  // An ASSERT, because seen[0] below needs an element.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], std::to_string(int(stUpdate)) + "|UPDATE DATI SET NOME = 'caffè' WHERE IDUNICO <= 2|2");
  // Reads through a dataset and not through SQL.
  EXPECT_EQ(StoredNome(2), "caffè");
}

TEST_F(EngineEventsTest, APlainExceptionOfTheSQLTriggerBecomes11316) {
  Events().SQLTrigger = [](TEventSender, TCorvaneSession*, TCorvaneDatabase*, TSQLStatementType, const std::string&,
                           double, int32_t) { throw std::runtime_error("rifiutato"); };
  try {
    Execute("DELETE FROM DATI WHERE IDUNICO = 2");
    ADD_FAILURE() << "the statement passed";
  } catch (const ECorvaneEngineError& e) {
    // The SQL trigger's exception is wrapped like those of the other triggers, with its own code
    // and the name of the database.
    EXPECT_EQ(e.ErrorCode, 11316);
    EXPECT_EQ(e.ErrorMessage, "rifiutato");
    EXPECT_EQ(e.ErrorDatabaseName, Directory->ProperDataDirectoryName());
  }
}

TEST_F(EngineEventsTest, TriggerWrappersGoWithTheirEngineSessions) {
  int inserts = 0;
  Events().BeforeInsertTrigger = [&](TEventSender, TCorvaneSession* S, TCorvaneDatabase* D, const std::string&,
                                     TCorvaneRecord* R) {
    EXPECT_EQ(D->Session(), S);
    // Append never writes NOTE, so this text in a stored row proves that the trigger put it there.
    R->SetFieldValues("NOTE", "da trigger");
    ++inserts;
  };
  // The baseline for the counts below, which must not depend on sessions that were open before the
  // loop.
  const size_t sessions_before = EngineComponents().SessionCount();
  for (int s = 0; s < 10; ++s) {
    TCorvaneSession session(nullptr);
    session.SetSessionName("Lavoro" + std::to_string(s));
    session.Open();
    auto* directory = static_cast<TDataDirectory*>(
        session.Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
    // Declared after session and so destroyed before it; the dataset must not outlive the
    // directory the session opened.
    TTableDataSet dati(*directory, "DATI");
    dati.Open();
    // Session s writes the IDs from 1000 * (s + 1) on: 1000 to 1099 for the first, 10000 to 10099
    // for the last. The ranges do not overlap, so the unique index accepts them, and they stay
    // clear of rows 1 and 2.
    for (int i = 0; i < 100; ++i) Append(dati, 1000 * (s + 1) + i, "riga");
    dati.Close();
    EXPECT_NE(session.Handle()->CallbackSessionObject(), nullptr);
    // Two more than before: the session opened here and the wrapper made for its triggers.
    EXPECT_EQ(EngineComponents().SessionCount(), sessions_before + 2);
  }
  EXPECT_EQ(inserts, 1000);
  // Ten rounds leave no session behind: each wrapper went when its engine session closed.
  EXPECT_EQ(EngineComponents().SessionCount(), sessions_before);
  EXPECT_EQ(Execute("SELECT IDUNICO FROM DATI WHERE IDUNICO >= 1000"), 1000);
  TTableDataSet& dati = Dati();
  dati.Last();
  EXPECT_EQ(dati.FieldByName("NOTE")->AsString(), "da trigger");
}

TEST_F(EngineEventsTest, AServerProcedureReachesItsHandlerWithTheSessionWrapper) {
  std::vector<std::string> seen;
  Events().OnServerProcedure = [&](TEventSender, TCorvaneSession* S, const std::string& Name) {
    EXPECT_EQ(S->Handle(), Session->Handle());
    seen.push_back(Name);
  };
  // The outputs start with values that are neither zero nor null, so the checks below show that
  // the call itself clears them when the procedure has no parameters to return.
  uint16_t out_count = 7, out_blobs = 7;
  void* out_definitions = this;
  void* out_record = this;
  void* out_blob_buffers = this;
  // The name is passed as Windows-1252 and reaches the handler as UTF-8.
  Session->Handle()->ServerProcedure(Utf8ToWin1252("Calcolo€"), 0, nullptr, nullptr, out_count, out_definitions,
                                     out_record, out_blobs, out_blob_buffers);
  EXPECT_EQ(seen, (std::vector<std::string>{"Calcolo€"}));
  EXPECT_EQ(out_count, 0);
  EXPECT_EQ(out_blobs, 0);
  EXPECT_EQ(out_definitions, nullptr);
  EXPECT_EQ(out_record, nullptr);
  EXPECT_EQ(out_blob_buffers, nullptr);
}

// The outputs of a server procedure call, freed as the engine frees them.
struct TProcedureOutputs {
  // The counts start at 7 so that a returned 0 can be told from a value left alone. The pointers
  // start as null, which keeps the destructor harmless if the call hands nothing over.
  uint16_t Count = 7, BlobCount = 7;
  void* Definitions = nullptr;
  void* Record = nullptr;
  void* Blobs = nullptr;
  ~TProcedureOutputs() {
    // Blobs is an array of BlobCount pointers, each to a block of its own, so the blocks are freed
    // before the array that lists them.
    for (uint16_t i = 0; i < BlobCount && Blobs != nullptr; ++i) std::free(static_cast<void**>(Blobs)[i]);
    std::free(Blobs);
    std::free(Record);
    std::free(Definitions);
  }
  // The outputs read back as parameters.
  void ReadInto(TCorvaneParams& Params) const {
    std::vector<TFieldDefinition> definitions(Count);
    size_t size = 0;
    for (uint16_t i = 0; i < Count; ++i) {
      // Definitions is a row of fixed-size images, so image i starts at i * kFieldDefinitionSize.
      ReadFieldDefinition(static_cast<const uint8_t*>(Definitions) + size_t(i) * kFieldDefinitionSize,
                          definitions[i]);
      // The record comes without a length, so it is taken from the field that reaches furthest,
      // with one byte beyond its DataSize: offset 10 and size 4 give 15. With no definitions the
      // size stays 0.
      size = std::max(size, size_t(definitions[i].Offset) + definitions[i].DataSize + 1);
    }
    Params.ReadParamDefinitions(Count, definitions.data(), static_cast<const uint8_t*>(Record), size);
  }
};

TEST_F(EngineEventsTest, AServerProcedureTakesAndGivesBackItsParameters) {
  TCorvaneParams inputs;
  inputs.CreateParam(ftInteger, "Importo")->SetAsInteger(100);
  inputs.CreateParam(ftString, "Nome")->SetAsString("Città");
  inputs.CreateParam(ftBlob, "Dati")->SetAsBlob("xyz");
  TParamRecords records;
  inputs.BuildParamDefinitions(records);
  // The call takes the definitions as packed images and not as TFieldDefinition objects, so each
  // is written into its own slot of a flat buffer.
  std::vector<uint8_t> images(records.Definitions.size() * kFieldDefinitionSize);
  for (size_t i = 0; i < records.Definitions.size(); ++i)
    WriteFieldDefinition(records.Definitions[i], images.data() + i * kFieldDefinitionSize);

  std::vector<std::string> seen;
  Events().OnServerProcedure = [&](TEventSender, TCorvaneSession* S, const std::string&) {
    seen.push_back(std::to_string(S->RemoteParamByName("Importo")->AsInteger()) + " " +
                   S->RemoteParamByName("Nome")->AsString() + " " + S->RemoteParamByName("Dati")->AsString());
    // Changes an input and adds a parameter; both must come back, which shows that the outputs are
    // built from the whole list after the handler has run.
    S->RemoteParamByName("Importo")->SetAsInteger(250);
    S->RemoteParams().CreateParam(ftMemo, "Esito")->SetAsMemo("fatto");
  };
  TProcedureOutputs out;
  Session->Handle()->ServerProcedure("Ricalcola", uint16_t(records.Definitions.size()), images.data(),
                                     records.Record.data(), out.Count, out.Definitions, out.Record, out.BlobCount,
                                     out.Blobs);
  EXPECT_EQ(seen, (std::vector<std::string>{"100 Città xyz"}));
  // The three inputs and the added Esito. An ASSERT, because the lookups by name below rely on
  // them.
  ASSERT_EQ(out.Count, 4);
  // Dati and the memo Esito travel as BLOB buffers; the integer and the string do not.
  EXPECT_EQ(out.BlobCount, 2);
  TCorvaneParams results;
  out.ReadInto(results);
  EXPECT_EQ(results.ParamByName("Importo")->AsInteger(), 250);
  EXPECT_EQ(results.ParamByName("Nome")->AsString(), "Città");
  EXPECT_EQ(results.ParamByName("Dati")->AsString(), "xyz");
  EXPECT_EQ(results.ParamByName("Esito")->AsString(), "fatto");
}

TEST_F(EngineEventsTest, AFailingServerProcedureGivesBackNothing) {
  Events().OnServerProcedure = [](TEventSender, TCorvaneSession* S, const std::string&) {
    // Created before the throw, so the session holds a half-finished result that must not be
    // handed out.
    S->RemoteParams().CreateParam(ftString, "Mezzo")->SetAsString("fatto");
    throw std::runtime_error("Non oggi");
  };
  TProcedureOutputs out;
  EXPECT_THROW(Session->Handle()->ServerProcedure("Ricalcola", 0, nullptr, nullptr, out.Count, out.Definitions,
                                                  out.Record, out.BlobCount, out.Blobs),
               std::runtime_error);
  // The counts go from 7 to 0 although the call raised, so the caller can release the outputs as
  // usual.
  EXPECT_EQ(out.Count, 0);
  EXPECT_EQ(out.BlobCount, 0);
  EXPECT_EQ(out.Definitions, nullptr);
  EXPECT_EQ(out.Record, nullptr);
  // The next call starts from the inputs alone.
  std::vector<int> counts;
  Events().OnServerProcedure = [&](TEventSender, TCorvaneSession* S, const std::string&) {
    counts.push_back(S->RemoteParams().Count());
  };
  // Called again with no inputs: a count of 0 inside the handler shows that "Mezzo" from the
  // failed call is gone.
  Session->Handle()->ServerProcedure("Ricalcola", 0, nullptr, nullptr, out.Count, out.Definitions, out.Record,
                                     out.BlobCount, out.Blobs);
  EXPECT_EQ(counts, (std::vector<int>{0}));
  EXPECT_EQ(out.Count, 0);
}

}  // namespace
}  // namespace corvane
