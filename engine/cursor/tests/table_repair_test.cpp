/*
 * Damages a six-record Docs table on purpose and checks what verifying and repairing log, and what
 * the table holds afterwards. The usual path is to damage a record, block or header through a
 * helper, verify to see the finding, repair to see the same finding marked as fixed, and verify
 * again. A repair that found something returns Valid as false even when it fixed everything, so
 * the later verify is the proof of soundness. Cursors are kept in inner scopes while the table is
 * prepared, since repair needs the table to itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "table_maintenance_support.h"

namespace corvane {
namespace {

class TableRepair : public TableMaintenanceTest {
 protected:
  // Physical record numbers and RecordIDs both run from 1 to 6 here, and the expected log lines
  // depend on that: physical record # 3 has logical record ID 3, and Rows()[2] is its row.
  void SetUp() override { MakeDocs(SomeDocs(6)); }
};

constexpr const char* kStartVerify = "Verification of table Docs started at ";
constexpr const char* kEndVerify = "Verification of table Docs completed at ";

TEST_F(TableRepair, SoundTableLogsOnlyStartAndCompletionAndEveryPhaseReaches100) {
  for (bool verify : {true, false}) {
    const TRun run = RunRepair(verify);
    EXPECT_TRUE(run.Valid);
    // AllLines includes the start and completion lines, while Lines, used by the other tests,
    // holds just the findings and is empty for a sound table.
    ASSERT_EQ(run.AllLines.size(), 2u);
    const std::string what = verify ? "Verification" : "Repair";
    // The line ends in a time, so only its beginning is compared: rfind with position 0 can match
    // nowhere but at the start and returns 0 if it does.
    EXPECT_EQ(run.AllLines[0].rfind(what + " of table Docs started at ", 0), 0u) << run.AllLines[0];
    EXPECT_EQ(run.AllLines[1].rfind(what + " of table Docs completed at ", 0), 0u) << run.AllLines[1];
    const std::string prefix = verify ? "Verifying " : "Repairing ";
    for (const std::string step : {"headers", "record, index, and BLOB data", "index data"}) {
      // The assertion comes first because at() would throw for a phase that never reported.
      ASSERT_EQ(run.Progress.count(prefix + step), 1u) << step;
      EXPECT_EQ(run.Progress.at(prefix + step).back(), 100) << step;
    }
    EXPECT_EQ(run.Progress.at(prefix + "headers").front(), 0);
  }
}

// One kind of damage, the lines verifying and repairing log for it, and
// what must hold after the repair.
struct TFindingCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* Name;
  // A plain function pointer, so the lambdas in the list cannot capture; what they need comes in
  // as arguments. Data is the record's buffer.
  void (*Damage)(TableMaintenanceTest& Test, TDataCursor& Cursor, uint8_t* Data);
  // Physical number of the record to damage.
  uint32_t Record;
  std::vector<std::string> VerifyLines;
  std::vector<std::string> RepairLines;
};

class RepairFinding : public TableRepair, public testing::WithParamInterface<TFindingCase> {};

TEST_P(RepairFinding, VerifyReportsRepairFixesAndTheTableIsThenSound) {
  const TFindingCase& c = GetParam();
  // The capturing lambda adapts the case's function pointer to the callback DamageRecord takes and
  // hands it the fixture as well.
  DamageRecord(c.Record, [&](TDataCursor& cursor, uint8_t* data) { c.Damage(*this, cursor, data); });
  const TRun verify = RunRepair(true);
  EXPECT_FALSE(verify.Valid);
  // The whole list is compared, so an extra finding fails the case as much as a missing one.
  EXPECT_EQ(verify.Lines, c.VerifyLines);
  const TRun repair = RunRepair(false);
  EXPECT_FALSE(repair.Valid);
  EXPECT_EQ(repair.Lines, c.RepairLines);
  const TRun again = RunRepair(true);
  EXPECT_TRUE(again.Valid) << testing::PrintToString(again.Lines);
  EXPECT_TRUE(again.Lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepairFinding,
    testing::Values(
        TFindingCase{"DuplicateRecordID",
                     [](TableMaintenanceTest&, TDataCursor&, uint8_t* data) { SetRecordID(data, 1); },
                     2,
                     {"Record ID 1 for physical record # 2 is invalid",
                      "Indexes do not match record data and are invalid"},
                     {"Record ID 1 for physical record # 2 is invalid, error fixed",
                      "Indexes do not match record data and are invalid, starting to fix indexes",
                      "Invalid indexes fixed"}},
        TFindingCase{"CorruptedBytes",
                     [](TableMaintenanceTest&, TDataCursor& cursor, uint8_t* data) {
                       // XOR with a value other than zero always changes the byte. There is no
                       // Rehash, so the stored hash no longer fits the data, and that mismatch is
                       // the finding wanted.
                       FieldValue(data, *cursor.GetPhysicalFieldDefinitionByNumber(5))[1] ^= 0x5A;
                     },
                     3,
                     {"Checksum for physical record # 3 (logical record ID of 3) is invalid and the data is most "
                      "likely corrupted"},
                     {"Checksum for physical record # 3 (logical record ID of 3) is invalid and the data is most "
                      "likely corrupted, error fixed"}},
        TFindingCase{"BlobOffsetOutsideTheFile",
                     [](TableMaintenanceTest&, TDataCursor& cursor, uint8_t* data) {
                       // The BLOB offset starts one byte into the field, hence the + 1. An offset
                       // of 1000000 lies far beyond the end of this small BLOB file. No checksum
                       // line is expected beside the finding, although the record is not rehashed.
                       PutLEInt32(data + cursor.GetPhysicalFieldDefinitionByNumber(4)->Offset + 1, 1000000);
                     },
                     5,
                     {"Invalid BLOB offset into BLOB file for physical record # 5 (logical record ID of 5)"},
                     {"Invalid BLOB offset into BLOB file for physical record # 5(logical record ID of 5), error "
                      "fixed"}},
        TFindingCase{"NullMemoWithoutBlocksIsAnOffsetFinding",
                     [](TableMaintenanceTest&, TDataCursor& cursor, uint8_t* data) {
                       // The field is marked as not NULL while its offset is 0, so it claims a
                       // value but names no block. The repair reports this as a bad offset, just
                       // as it does for one past the end of the file.
                       const TFieldDefinition& notes = *cursor.GetPhysicalFieldDefinitionByNumber(4);
                       SetFieldNull(data, notes, false);
                       PutLEInt32(data + notes.Offset + 1, 0);
                     },
                     2,
                     {"Invalid BLOB offset into BLOB file for physical record # 2 (logical record ID of 2)"},
                     {"Invalid BLOB offset into BLOB file for physical record # 2(logical record ID of 2), error "
                      "fixed"}},
        TFindingCase{"DuplicateKeyFoundByTheRebuild",
                     [](TableMaintenanceTest&, TDataCursor& cursor, uint8_t* data) {
                       // Five bytes are the four letters and the terminating zero. Record 3 then
                       // carries the name of record 1, which collides when the index is rebuilt.
                       std::memcpy(FieldValue(data, *cursor.GetPhysicalFieldDefinitionByNumber(2)), "Doc1", 5);
                       // The hash is brought in line with the changed name; otherwise a checksum
                       // finding would be logged too and hide that the duplicate is found by the
                       // rebuild alone.
                       TableMaintenanceTest::Rehash(cursor, data);
                     },
                     3,
                     {"Indexes do not match record data and are invalid"},
                     {"Indexes do not match record data and are invalid, starting to fix indexes",
                      "Error rebuilding index keys for physical record # 3 (logical record ID of 3), error fixed "
                      "but physical record deleted",
                      "Invalid indexes fixed"}}),
    [](const testing::TestParamInfo<TFindingCase>& info) { return std::string(info.param.Name); });

// Record 4 takes the ID 2 of an earlier record. The highest ID is 6, so the repair gives the later
// record 7 and the header counter moves to 7 with it; ID 4 is not used again.
TEST_F(TableRepair, DuplicateRecordIDGetsTheNextIDAndRaisesTheHeaderCounter) {
  DamageRecord(4, [](TDataCursor&, uint8_t* data) { SetRecordID(data, 2); });
  EXPECT_FALSE(RunRepair(false).Valid);
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->LastRecordID(), 7);
  std::set<int32_t> ids;
  for (const TRow& row : Rows(*cursor)) ids.insert(row.RecordID);
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 3, 5, 6, 7}));
}

TEST_F(TableRepair, BlobLoopIsCutWhereItTurnsBackAndTheValueStaysWhole) {
  const int32_t first = FirstBlockOf(3);
  // The memo of record 3 fills three blocks; its last points back to its first.
  int32_t last = first;
  {
    auto cursor = OpenDocs();
    TBlobFile& file = cursor->DataTable()->BlobFile();
    // Follows the chain to its last block. With three blocks the first two passes move last onward
    // and the third reads a next number of 0 and stops; the limit of eight keeps a bad chain from
    // looping forever.
    for (int hops = 0; hops < 8; ++hops) {
      TBlock* block = nullptr;
      ASSERT_TRUE(file.GetBlock(nullptr, last, false, rdNone, block));
      // Read before PutBuffer hands the block back, after which the pointer must no longer be
      // used.
      const int32_t next = block->NextNumber();
      file.PutBuffer(block);
      if (next == 0) break;
      last = next;
    }
  }
  // If the memo fitted in one block, the damage would make that block point to itself, which is a
  // different case.
  ASSERT_NE(last, first);
  DamageBlock(last, [first](TBlock& block) { block.SetNextNumber(first); });
  const std::string tail = "3 (logical record ID of 3)";
  EXPECT_EQ(RunRepair(true).Lines,
            std::vector<std::string>{"Recursive intra-block pointer in BLOB file for physical record # " + tail});
  EXPECT_EQ(RunRepair(false).Lines,
            std::vector<std::string>{"Recursive intra-block pointer in BLOB file for physical record # 3 "
                                     "(logical record ID of 3), error fixed"});
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  // The loop starts after the last block, so cutting that link loses nothing and the memo reads
  // back in full.
  EXPECT_EQ(Rows(*cursor)[2].Notes, SomeDocs(6)[2].Notes);
}

TEST_F(TableRepair, BlobChainFindingsOfLengthsAndPointers) {
  struct TCase {
    const char* Start;
    void (*Damage)(TBlock& Block);
    // True when the damage goes to the second block of the chain instead of the first.
    bool SecondBlock;
  };
  const TCase cases[] = {
      {"Invalid block size in BLOB file for physical record # ", [](TBlock& b) { b.SetLength(7); }, true},
      {"Invalid intra-block pointer in BLOB file for physical record # ", [](TBlock& b) { b.SetNextNumber(999); },
       false},
      {"BLOB size mismatch in BLOB file for physical record # ", [](TBlock& b) { b.SetTotalLength(5000); }, false},
      {"Invalid BLOB offset in BLOB file for physical record # ", [](TBlock& b) { b.SetSignature(-7); }, false},
  };
  for (const TCase& c : cases) {
    // Builds the table afresh for each case, so that damage and repairs from the one before do not
    // add up.
    MakeDocs(SomeDocs(6));
    int32_t block = FirstBlockOf(1);
    if (c.SecondBlock) {
      auto cursor = OpenDocs();
      TBlock* first = nullptr;
      ASSERT_TRUE(cursor->DataTable()->BlobFile().GetBlock(nullptr, block, false, rdNone, first));
      block = first->NextNumber();
      cursor->DataTable()->BlobFile().PutBuffer(first);
    }
    DamageBlock(block, c.Damage);
    // Looks for one line among many, because a single damaged block may lead to further findings
    // that this test does not pin down.
    const auto holds = [](const std::vector<std::string>& lines, const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    const TRun verify = RunRepair(true);
    EXPECT_TRUE(holds(verify.Lines, std::string(c.Start) + "1 (logical record ID of 1)"))
        << testing::PrintToString(verify.Lines);
    const TRun repair = RunRepair(false);
    EXPECT_TRUE(holds(repair.Lines, std::string(c.Start) + "1 (logical record ID of 1), error fixed"))
        << testing::PrintToString(repair.Lines);
    // Whatever else the repair logged, one pass has to be enough to leave nothing for the next
    // verify.
    const TRun again = RunRepair(true);
    EXPECT_TRUE(again.Valid) << c.Start << testing::PrintToString(again.Lines);
  }
}

// The same signature of -7 counts as an invalid BLOB offset without the option, as the chain test
// above shows. With FixBlobSignatures the verify logs nothing for it and the repair keeps the
// memo.
TEST_F(TableRepair, AdoptedSignatureKeepsTheValue) {
  DamageBlock(FirstBlockOf(1), [](TBlock& b) { b.SetSignature(-7); });
  const TRun verify = RunRepair(true, {.FixBlobSignatures = true});
  EXPECT_TRUE(verify.Lines.empty()) << testing::PrintToString(verify.Lines);
  RunRepair(false, {.FixBlobSignatures = true});
  // Verified without the option: this passes only if the repair wrote a matching signature to the
  // file and did not merely overlook the wrong one.
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  EXPECT_EQ(Rows(*cursor)[0].Notes, SomeDocs(6)[0].Notes);
}

TEST_F(TableRepair, KeyLayoutsNoPageCanHoldAreRebuiltSound) {
  DamageTable([](TDataTable& table) {
    TIndexDefinition by_amount = table.GetIndexDefinition(kByAmount);
    // The definition is fetched as a copy, changed and set again; nothing reaches the index file
    // until WriteIndexDefinitions below.
    by_amount.KeyCompressionType = 9;
    table.SetIndexDefinition(kByAmount, by_amount);
    TIndexDefinition by_name = table.GetIndexDefinition(kByName);
    // Puts a MEMO field second in the key of ByName. The repair takes just this field out and
    // keeps the index.
    by_name.KeyFields[1] = kNotes;
    table.SetIndexDefinition(kByName, by_name);
    table.IndexFile().WriteIndexDefinitions(true);
  });
  const TRun verify = RunRepair(true);
  EXPECT_FALSE(verify.Valid);
  const auto holds = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(holds(verify.Lines, "Invalid key compression type of 9 for index ByAmount"))
      << testing::PrintToString(verify.Lines);
  EXPECT_TRUE(holds(verify.Lines, "Invalid field type MEMO in index ByName")) << testing::PrintToString(verify.Lines);
  const TRun repair = RunRepair(false);
  EXPECT_TRUE(holds(repair.Lines, "Invalid key compression type of 9 for index ByAmount, error fixed"));
  EXPECT_TRUE(holds(repair.Lines, "Invalid field type MEMO in index ByName, error fixed and field removed from index"));
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  cursor->SetIndexName("ByAmount");
  // Reads through the repaired ByAmount, which must again lead to every one of the six records.
  EXPECT_EQ(Rows(*cursor).size(), 6u);
}

// The two ID counters are set below the highest value in use, which is 6, and the record count
// above the truth, 9 for six records. The repair therefore raises the first two and lowers the
// third, and all three end at 6.
TEST_F(TableRepair, HeaderCountersBelowTheRecordsAreReportedAndRaised) {
  DamageTable([](TDataTable& table) {
    table.SetLastRecordID(2);
    table.SetLastAutoIncID(3);
    table.SetRecordCount(9);
  });
  EXPECT_EQ(RunRepair(true).Lines, (std::vector<std::string>{"Invalid next available record ID of 2",
                                                             "Invalid next available auto-increment value of 3",
                                                             "Invalid total record count of 9"}));
  EXPECT_EQ(RunRepair(false).Lines,
            (std::vector<std::string>{"Invalid next available record ID of 2, error fixed",
                                      "Invalid next available auto-increment value of 3, error fixed",
                                      "Invalid total record count of 9, error fixed"}));
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->LastRecordID(), 6);
  EXPECT_EQ(cursor->LastAutoIncID(), 6);
  EXPECT_EQ(cursor->TotalRecordCount(), 6);
}

// Of the two records with the same name the later one, record 3, is given up and record 1 stays.
TEST_F(TableRepair, DuplicateFoundByTheRebuildDeletesTheRecordAndItsBlobs) {
  DamageRecord(3, [](TDataCursor& cursor, uint8_t* data) {
    std::memcpy(FieldValue(data, *cursor.GetPhysicalFieldDefinitionByNumber(kName)), "Doc1", 5);
    Rehash(cursor, data);
  });
  RunRepair(false);
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->TotalRecordCount(), 5);
  std::set<int32_t> ids;
  for (const TRow& row : Rows(*cursor)) ids.insert(row.RecordID);
  EXPECT_EQ(ids, (std::set<int32_t>{1, 2, 4, 5, 6}));
  TRecord* record = nullptr;
  // Fetched by physical number, since a free record no longer appears among the rows. The slot
  // itself remains in the file with status rsFree.
  ASSERT_TRUE(cursor->DataTable()->GetRecord(nullptr, 3, false, rdNone, record));
  EXPECT_EQ(record->Status(), rsFree);
  cursor->DataTable()->PutRecord(record);
}

// Deletes records 2 and 5, which leaves a count of 4, and has the repair bring both back with
// their old contents. The adjusted count is the only finding logged, yet it is enough to make
// Valid false.
TEST_F(TableRepair, RecoverDeletedRecordsBringsThemBackAndAdjustsTheCount) {
  {
    auto cursor = OpenDocs();
    cursor->SetIndexPos(0);
    std::vector<uint8_t> record(cursor->RecordSize());
    for (int32_t number : {2, 5}) {
      cursor->SetCurrentRecord(uint32_t(number));
      cursor->GetCurrentRecord(record.data(), true);
      cursor->DeleteRecord(record.data());
    }
    EXPECT_EQ(cursor->TotalRecordCount(), 4);
  }
  const TRun run = RunRepair(false, {.RecoverDeletedRecords = true});
  EXPECT_FALSE(run.Valid);
  EXPECT_EQ(run.Lines, std::vector<std::string>{"Record count adjusted to reflect undeleted records"});
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  EXPECT_EQ(cursor->TotalRecordCount(), 6);
  const std::vector<TRow> rows = Rows(*cursor);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[1].Name, "Doc2");
  EXPECT_EQ(rows[4].Amount, SomeDocs(6)[4].Amount);
  // The undeleted records must also have their keys back, or the walk by ByAmount would yield
  // fewer than six rows.
  cursor->SetIndexName("ByAmount");
  EXPECT_EQ(Rows(*cursor).size(), 6u);
}

// ForceIndexRebuild adds a progress phase but no log line, and rebuilding without cause does not
// count as a finding, so Valid stays true.
TEST_F(TableRepair, ForcedRebuildOfASoundTableIsSilentAndStaysValid) {
  const TRun run = RunRepair(false, {.ForceIndexRebuild = true});
  EXPECT_TRUE(run.Valid);
  EXPECT_TRUE(run.Lines.empty()) << testing::PrintToString(run.Lines);
  ASSERT_EQ(run.Progress.count("Rebuilding indexes"), 1u);
  EXPECT_EQ(run.Progress.at("Rebuilding indexes").back(), 100);
  EXPECT_TRUE(RunRepair(true).Valid);
  auto cursor = OpenDocs();
  cursor->SetIndexName("ByAmount");
  const std::vector<TRow> rows = Rows(*cursor);
  ASSERT_EQ(rows.size(), 6u);
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1].Amount, rows[i].Amount);
}

TEST_F(TableRepair, FullTextWordsAreCheckedAndRebuilt) {
  MakeDocs(SomeDocs(6), true);
  // Makes sure that the full-text index starts out sound, so that the finding below can come only
  // from the changed memo.
  EXPECT_TRUE(RunRepair(true).Valid);
  // Record 1's memo changes on disk behind the full-text index ("word1"
  // becomes "Xord1"); the record hash does not cover BLOB contents.
  DamageBlock(FirstBlockOf(1), [](TBlock& block) { block.Data()[0] = 'X'; });
  EXPECT_EQ(RunRepair(true).Lines, std::vector<std::string>{"Indexes do not match record data and are invalid"});
  EXPECT_FALSE(RunRepair(false).Valid);
  EXPECT_TRUE(RunRepair(true).Valid);
  // Forces a rebuild once more on the table that is now sound, to check that the words it produces
  // agree with those the verify expects.
  const TRun forced = RunRepair(false, {.ForceIndexRebuild = true});
  EXPECT_TRUE(forced.Valid) << testing::PrintToString(forced.Lines);
  EXPECT_TRUE(RunRepair(true).Valid);
}

TEST_F(TableRepair, RepairLeavesAFreeChainNamingEveryFreeRecordOnce) {
  {
    auto cursor = OpenDocs();
    std::vector<uint8_t> record(cursor->RecordSize());
    for (int32_t number : {2, 4, 5}) {
      cursor->SetCurrentRecord(uint32_t(number));
      cursor->GetCurrentRecord(record.data(), true);
      cursor->DeleteRecord(record.data());
    }
  }
  EXPECT_TRUE(RunRepair(false).Valid);
  auto cursor = OpenDocs();
  TDataTable& table = *cursor->DataTable();
  // A multiset keeps repeats, so a record that is linked twice shows up in the comparison; a set
  // would hide it.
  std::multiset<int32_t> chain;
  TDataHeader header;
  table.GetDataHeader(header);
  // The chain ends at number 0. The size limit stops the walk if the links form a loop, and the
  // comparison then fails instead of the test hanging.
  for (int32_t number = header.NextFreeRecord; number != 0 && chain.size() < 10;) {
    chain.insert(number);
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, number, false, rdNone, record));
    EXPECT_EQ(record->Status(), rsFree);
    // Taken while the record is still held; it must not be read after PutRecord.
    number = int32_t(record->NextFreeNumber());
    table.PutRecord(record);
  }
  EXPECT_EQ(chain, (std::multiset<int32_t>{2, 4, 5}));
}

// Every option with VerifyOnly, on a table with findings of every kind:
// not one byte of the three files changes.
class VerifyOnlyWrites : public TableRepair, public testing::WithParamInterface<TRepairFlags> {};

TEST_P(VerifyOnlyWrites, Nothing) {
  {
    auto cursor = OpenDocs();
    std::vector<uint8_t> record(cursor->RecordSize());
    // Leaves a free record behind, so that RecoverDeletedRecords has something it could bring
    // back.
    cursor->SetCurrentRecord(6);
    cursor->GetCurrentRecord(record.data(), true);
    cursor->DeleteRecord(record.data());
  }
  DamageRecord(2, [](TDataCursor&, uint8_t* data) { SetRecordID(data, 1); });
  DamageRecord(3, [](TDataCursor& cursor, uint8_t* data) {
    FieldValue(data, *cursor.GetPhysicalFieldDefinitionByNumber(kCode))[0] ^= 1;
  });
  DamageBlock(FirstBlockOf(1), [](TBlock& b) { b.SetSignature(-7); });
  DamageTable([](TDataTable& table) { table.SetRecordCount(11); });
  // Taken after all the damage, so any difference later comes from the verify run alone.
  const std::vector<std::string> before = DocsFiles();
  const TRun run = RunRepair(true, GetParam());
  EXPECT_FALSE(run.Valid);
  EXPECT_FALSE(run.Lines.empty());
  EXPECT_EQ(DocsFiles(), before);
}

INSTANTIATE_TEST_SUITE_P(Options, VerifyOnlyWrites,
                         testing::Values(TRepairFlags{},
                                         TRepairFlags{.FixBlobSignatures = true},
                                         TRepairFlags{.ForceIndexRebuild = true},
                                         TRepairFlags{.RecoverDeletedRecords = true},
                                         TRepairFlags{true, true, true}));

TEST_F(TableRepair, PreconditionsAreRaisedBeforeAnythingIsRead) {
  auto open = OpenDocs();
  auto cursor = NewCursor("Docs");
  cursor->SetExclusive(true);
  // The cursor that is itself open is refused with CORVANE_TABLEOPEN, before the question of
  // exclusive access comes up.
  EXPECT_EQ(RaisedCode([&] { open->RepairTable(true, false, false, false, false, false); }), CORVANE_TABLEOPEN);
  // Closed so that the next refusal is due to the missing exclusive mode and not to an open table.
  open->CloseCursor(false);
  auto shared = NewCursor("Docs");
  EXPECT_EQ(RaisedCode([&] { shared->RepairTable(true, false, false, false, false, false); }),
            CORVANE_NEEDEXCLACCESS);
  // A read-only cursor may not repair, but the same cursor may still verify, as the next call
  // shows. Neither the refusal nor the verify may leave the cursor open or marked as repairing.
  cursor->SetReadOnly(true);
  EXPECT_EQ(RaisedCode([&] { cursor->RepairTable(false, false, false, false, false, false); }), CORVANE_OSEACCES);
  EXPECT_TRUE(cursor->RepairTable(true, false, false, false, false, false));
  EXPECT_FALSE(cursor->Repairing());
  EXPECT_FALSE(cursor->IsOpen());
}

}  // namespace
}  // namespace corvane
