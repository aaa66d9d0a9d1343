/*
 * Exercises index administration on real table files: adding, deleting, rebuilding, dumping and
 * copying indexes, and what happens to records that a unique index cannot hold. Most tests start
 * from OrdersWith, which leaves a small table open exclusively with nothing but its automatic
 * primary index. They then change the indexes through the cursor and call ExpectConsistent, which
 * compares key and record counts and walks the tree. Position 0 is the primary index, and the
 * first secondary index takes position 1. Tables live in the fixture's Folder and are reached
 * through its Session, so a cursor has to be closed before its files are removed or its table is
 * renamed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cursor_table_support.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/table_definitions.h"
#include "engine/cursor/text_index_words.h"
#include "tests/fixtures/file_damage.h"

namespace corvane {
namespace {

// Index changes are made through an exclusive cursor here. The helpers assume the layout of
// OrderFields, in which field 2 is a text and field 3 the integer amount.
class IndexAdmin : public CursorTableTest {
 protected:
  // Orders with the given amounts, open on an exclusive cursor.
  std::unique_ptr<TDataCursor> OrdersWith(std::initializer_list<int32_t> Amounts) {
    // One cursor lays down the empty table and a second one opens it and appends, so record n
    // holds the nth amount of the list.
    auto creator = NewCursor("Orders");
    creator->SetExclusive(true);
    std::vector<TFieldDefinition> fields = OrderFields();
    TIndexDefinitions indexes{};
    creator->CreateTable(0, 1, 0, false, "", "", 4096, 512, 0, nullptr, {}, {}, false, fields, 0, indexes, false);
    auto cursor = NewCursor("Orders");
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    for (int32_t amount : Amounts) Append(*cursor, amount);
    // Without its index file the table opens with the automatic primary
    // index rebuilt over the records, as for a missing file.
    cursor->CloseCursor(false);
    std::filesystem::remove(Folder.Path() + "/Orders.idx");
    cursor->OpenCursor();
    return cursor;
  }
  // Describes an index over one field: On(3, false, "ByAmount") is a non-unique index over the
  // amount. An empty name is what the tests pass for the primary index.
  static TIndexDefinition On(uint16_t Field, bool Unique, const char* Name) {
    TIndexDefinition d;
    d.IndexName = Name;
    d.KeyUnique = Unique;
    d.KeyFields[0] = Field;
    return d;
  }
  // The index holds exactly one sound key per record.
  static void ExpectConsistent(TDataCursor& Cursor, uint8_t Pos) {
    TDataTable& table = *Cursor.DataTable();
    int32_t ic, is, ec, es, keys;
    Cursor.GetIndexSpaceStats(Pos, ic, is, ec, es, keys);
    EXPECT_EQ(keys, table.RecordCount()) << int(Pos);
    // Selection has to come before the tree is made: the key size, uniqueness and name are read
    // from the cursor's active index, and the cursor also serves as the tree's key comparer.
    Cursor.SelectIndex(Pos);
    TIndexFilePages pages(table.IndexFile());
    TBTreeIndex tree(pages, Cursor,
                     {Pos, Cursor.KeySize(), Cursor.KeyUnique(), Cursor.NoKeyStatistics(), Cursor.IndexName()});
    // The walk starts at the root page, so an empty table is checked by its key count alone.
    if (table.RecordCount() > 0) {
      EXPECT_TRUE(tree.VerifyIndexPage(table.GetRootPageNumber(Pos), nullptr, table.RecordCount(),
                                       table.PhysicalRecordsUsed()));
    }
    // The primary index is active afterwards, whatever was selected before. A test that wants to
    // read in another order must select it after this call.
    Cursor.SelectIndex(0);
  }
  // Fetches by physical number straight from the table, without an index, so it also reaches slots
  // whose record has been dropped; Free tells which case it is. Status and amount are taken before
  // PutRecord gives the record back.
  static int32_t AmountAt(TDataCursor& Cursor, int32_t Number, bool& Free) {
    TDataTable& table = *Cursor.DataTable();
    TRecord* record = nullptr;
    EXPECT_TRUE(table.GetRecord(nullptr, Number, false, rdNone, record));
    Free = record->Status() == rsFree;
    int32_t amount = 0;
    bool blank = false;
    Cursor.GetField(3, record->Data(), &amount, blank);
    table.PutRecord(record);
    return amount;
  }
};

TEST_F(IndexAdmin, CreateRefusesAnExistingTableAndGivesTheAutomaticPrimaryIndex) {
  auto cursor = OrdersWith({5, 6});
  EXPECT_TRUE(cursor->AutoPrimaryIndex());
  EXPECT_EQ(cursor->GetIndexDefinition(0).KeySize, 5);
  EXPECT_EQ(cursor->GetIndexDefinition(0).KeyFields[0], kRecordIDFieldNum);
  // Closed first, so the create below is refused while no cursor has the table open. The reopening
  // afterwards shows that the refused create left both records in place.
  cursor->CloseCursor(false);
  auto again = NewCursor("Orders");
  again->SetExclusive(true);
  std::vector<TFieldDefinition> fields = OrderFields();
  TIndexDefinitions indexes{};
  EXPECT_EQ(RaisedCode([&] {
              again->CreateTable(0, 1, 0, false, "", "", 4096, 512, 0, nullptr, {}, {}, false, fields, 0, indexes,
                                 false);
            }),
            CORVANE_TABLEEXISTS);
  cursor->OpenCursor();
  EXPECT_EQ(cursor->TotalRecordCount(), 2);
}

TEST_F(IndexAdmin, SecondaryIndexOverRecordsIsConsistentAndLimitsAreNamed) {
  auto cursor = OrdersWith({30, 10, 20, 10, 40, 50, 60});
  TIndexDefinition by_amount = On(3, false, "ByAmount");
  cursor->AddSecondaryIndex(by_amount, false, false, false);
  // The call fills in the size of the definition passed to it: four bytes for the integer, one
  // flag byte and a four-byte tail, 9 in all.
  EXPECT_EQ(by_amount.KeySize, 4 + 1 + 4);
  EXPECT_EQ(cursor->IndexCount(), 1);
  EXPECT_TRUE(cursor->IndexExists("ByAmount"));
  ExpectConsistent(*cursor, 1);

  // Strings of 2,000 bytes do not fit a third of a 4,096-byte page.
  TIndexDefinition too_big = On(2, true, "Huge");
  too_big.KeyFields[1] = 2;
  // Together with the two entries above this names field 2 seventy times, far beyond the limit of
  // about 1,365 bytes (4,096 / 3).
  for (int i = 2; i < 70; ++i) too_big.KeyFields[i] = 2;
  // Caught by hand because RaisedCode gives just the code, and the error must also name the index
  // that was refused.
  try {
    cursor->AddSecondaryIndex(too_big, false, false, false);
    FAIL();
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_INVALIDKEY);
    EXPECT_EQ(e.ErrorIndexName, "Huge");
  }
  EXPECT_EQ(RaisedCode([&] { cursor->DeleteIndex("Nothing"); }), CORVANE_INVALIDINDEXNAME);
  // The name is matched without regard to case or surrounding blanks, so this deletes ByAmount.
  cursor->DeleteIndex(" byamount ");
  EXPECT_EQ(cursor->IndexCount(), 0);
}

// A build reads runs of records straight from the file. A record the cache
// holds changed (an exclusive table keeps it until its flush) is taken from
// the cache, and an encrypted table's records are deciphered.
TEST_F(IndexAdmin, ABuildSeesTheCachesChangedRecordsAndDeciphersStoredOnes) {
  Session->AddPassword("segreto");
  constexpr int32_t kCount = 5000;
  constexpr int32_t kChanged = 4500;  // past the first straight run
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    const std::string name = encrypted ? "Secret" : "Plain";
    TDataTableCreateParams params;
    params.NewEncrypted = encrypted;
    params.NewPassword = encrypted ? "segreto" : "";
    MakeTable(name, params);
    auto cursor = NewCursor(name);
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    std::vector<int32_t> amounts;
    for (int32_t i = 1; i <= kCount; ++i) {
      // 10007 is prime and i stays below it, so the 5,000 amounts are distinct and lie in
      // 1..10006: i = 1 gives 7919, i = 2 gives 5831. Physical order is thus far from index order.
      amounts.push_back((i * 7919) % 10007);
      Append(*cursor, amounts.back());
    }
    // Writes the records out first, so that the change made next exists in the cache alone while
    // the file still has the old amount.
    cursor->FlushBuffers(true, false, true, true, false);
    TDataTable& table = *cursor->DataTable();
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, kChanged, false, rdNone, record));
    // Below every generated amount, so the record must come first. A key built from the file's
    // copy would use 4500 * 7919 % 10007 = 573 and leave -5 in the middle of the walk.
    const int32_t changed = -5;
    cursor->PutField(3, record->Data(), &changed);
    record->SetDirty(true);
    table.PutRecord(record);
    amounts[kChanged - 1] = changed;
    // Without a dirty buffer in the cache the build would have nothing to prefer over the file,
    // and the test would prove nothing.
    ASSERT_TRUE(table.DataFile().CachedBuffer(kChanged)->IsDirty());

    TIndexDefinition by_amount = On(3, false, "ByAmount");
    cursor->AddSecondaryIndex(by_amount, false, false, false);
    ExpectConsistent(*cursor, 1);
    // ExpectConsistent has gone back to the primary index, so the new one is selected again for
    // the walk.
    cursor->SelectIndex(1);
    cursor->SetToBegin();
    std::vector<int32_t> in_order;
    std::vector<uint8_t> r(cursor->RecordSize());
    while (cursor->GetNextRecord(r.data()) == 0) {
      int32_t amount = 0;
      bool blank = false;
      cursor->GetField(3, r.data(), &amount, blank);
      in_order.push_back(amount);
    }
    std::sort(amounts.begin(), amounts.end());
    EXPECT_EQ(in_order, amounts);
    cursor->CloseCursor(false);
  }
}

// Of the three records with amount 7 the first in physical order stays, and numbers 3 and 5 become
// free slots, leaving 7, 8 and 9. Their keys must also go from the primary index, which is why
// position 0 is checked too.
TEST_F(IndexAdmin, UniqueIndexOverDuplicatesWithSuppressionDropsTheLaterOnes) {
  auto cursor = OrdersWith({7, 8, 7, 9, 7});
  TIndexDefinition unique = On(3, true, "UniqueAmount");
  cursor->AddSecondaryIndex(unique, true, false, false);
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  bool free = false;
  EXPECT_EQ(AmountAt(*cursor, 1, free), 7);
  EXPECT_FALSE(free);
  AmountAt(*cursor, 3, free);
  EXPECT_TRUE(free);
  AmountAt(*cursor, 5, free);
  EXPECT_TRUE(free);
  ExpectConsistent(*cursor, 0);
  ExpectConsistent(*cursor, 1);
}

TEST_F(IndexAdmin, UniqueIndexOverDuplicatesWithoutCallbackRaisesAndRestores) {
  auto cursor = OrdersWith({7, 8, 7});
  const std::string index_file = Folder.Path() + "/Orders.idx";
  TIndexDefinition unique = On(3, true, "UniqueAmount");
  // With no callback set and no suppression, the second 7 raises a key violation. The lines below
  // check that the failed build left no index, no lost record and no .ibk file.
  EXPECT_EQ(RaisedCode([&] { cursor->AddSecondaryIndex(unique, false, false, true); }), CORVANE_KEYVIOL);
  EXPECT_EQ(cursor->IndexCount(), 0);
  EXPECT_FALSE(cursor->IndexExists("UniqueAmount"));
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/Orders.ibk"));
  ExpectConsistent(*cursor, 0);

  // A callback that stops ends the build the same way; one that goes on
  // drops the record.
  struct TAnswer {
    bool Continue;
    int Calls = 0;
    std::string Context;
  } stop{false}, go{true};
  // The lambda captures nothing; its state travels through the data pointer given with the
  // callback. That lets one routine serve both answers, each with its own count of calls.
  auto answer = [](void* data, TDataLossCause cause, const std::string& context, bool& cont, bool&) {
    auto* a = static_cast<TAnswer*>(data);
    ++a->Calls;
    a->Context = context;
    EXPECT_EQ(cause, dlKeyViolation);
    cont = a->Continue;
  };
  // The callback is asked whether or not SendDataLost is given (that flag
  // only concerns a remote request).
  const std::vector<uint8_t> before = ReadFileBytes(index_file);
  cursor->SetDataLostCallback(&stop, answer);
  // A stop from the callback is reported by a false result, where the build without a callback
  // raised. The table is unchanged, so the next build meets the same single duplicate.
  EXPECT_FALSE(cursor->AddSecondaryIndex(unique, false, false, false));
  EXPECT_EQ(stop.Calls, 1);
  EXPECT_EQ(stop.Context, "UniqueAmount");
  EXPECT_EQ(cursor->IndexCount(), 0);
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  EXPECT_EQ(ReadFileBytes(index_file), before);
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/Orders.ibk"));
  cursor->SetDataLostCallback(&go, answer);
  // Going on gives up record 3, the later 7. The build then succeeds with two records left, after
  // one question.
  EXPECT_TRUE(cursor->AddSecondaryIndex(unique, false, false, false));
  EXPECT_EQ(go.Calls, 1);
  EXPECT_EQ(cursor->IndexCount(), 1);
  EXPECT_EQ(cursor->TotalRecordCount(), 2);
  ExpectConsistent(*cursor, 1);
}

// Amounts 1, 2, 1, 3 give ByAmount four keys. The unique primary build drops record 3, and its key
// must leave ByAmount as well, or that index would hold four keys for three records.
TEST_F(IndexAdmin, APrimaryBuildThatDropsARecordLeavesNoKeyInOtherIndexes) {
  auto cursor = OrdersWith({1, 2, 1, 3});
  TIndexDefinition by_amount = On(3, false, "ByAmount");
  cursor->AddSecondaryIndex(by_amount, false, false, false);
  TIndexDefinition primary = On(3, true, "");
  cursor->AddPrimaryIndex(primary, true, false, false);
  EXPECT_FALSE(cursor->AutoPrimaryIndex());
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  ExpectConsistent(*cursor, 0);
  ExpectConsistent(*cursor, 1);
  // The cursor keys its records by the new primary index at once.
  EXPECT_EQ(RaisedCode([&] { Append(*cursor, 2); }), CORVANE_KEYVIOL);

  // Deleting it brings the automatic primary index back over every record.
  cursor->DeleteIndex("");
  EXPECT_TRUE(cursor->AutoPrimaryIndex());
  ExpectConsistent(*cursor, 0);
  // The amount refused above is accepted now: the automatic primary index keys by RecordID and
  // ByAmount allows duplicates.
  Append(*cursor, 2);
  EXPECT_EQ(cursor->TotalRecordCount(), 4);
  ExpectConsistent(*cursor, 0);
  ExpectConsistent(*cursor, 1);
  cursor->DeleteAllIndexes();
  EXPECT_EQ(cursor->IndexCount(), 0);
  ExpectConsistent(*cursor, 0);
}

// An append refused by the primary index or by a unique secondary one
// changes no index, and the next append goes in as usual: the primary
// key's check also finds its place, so nothing may be inserted before every
// unique index has been checked.
TEST_F(IndexAdmin, ARefusedAppendLeavesEveryIndexAsItWas) {
  struct TCase {
    int32_t Amount;
    const char* Name;
    uint16_t Code;
  };
  const TCase cases[] = {
      {1, "new", CORVANE_KEYVIOL},      // the primary key is taken
      {5000, "n7", CORVANE_KEYVIOL},    // the unique name is taken
      {700, "n700", CORVANE_KEYVIOL},   // both
      {5000, "new", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Amount) + " " + c.Name);
    auto cursor = OrdersWith({});
    // Both indexes are made over an empty table, so their keys come from the appends and not from
    // a bulk build.
    TIndexDefinition primary = On(3, true, "");
    TIndexDefinition by_name = On(2, true, "ByName");
    cursor->AddPrimaryIndex(primary, false, false, false);
    cursor->AddSecondaryIndex(by_name, false, false, false);
    const auto append = [&](int32_t amount, const char* name) {
      std::vector<uint8_t> record(cursor->RecordSize());
      cursor->InitRecord(record.data());
      cursor->PutField(2, record.data(), name);
      cursor->PutField(3, record.data(), &amount);
      cursor->AppendRecord(record.data());
    };
    // Enough records for interior pages, whose key counts a refused
    // append must leave alone.
    constexpr int32_t kRecords = 1200;
    // Record n gets amount n and name "n" followed by n, so 1 and "n7" are taken, while 5000 and
    // "new" are free. Record 700 holds both values of the third case.
    for (int32_t n = 1; n <= kRecords; ++n) append(n, ("n" + std::to_string(n)).c_str());
    EXPECT_EQ(RaisedCode([&] { append(c.Amount, c.Name); }), c.Code);
    // The accepted case, code 0, adds one record to the 1,200; the refused ones add none.
    EXPECT_EQ(cursor->TotalRecordCount(), kRecords + (c.Code == 0 ? 1 : 0));
    ExpectConsistent(*cursor, 0);
    ExpectConsistent(*cursor, 1);
    // Both values are new in every case. This append shows that a refusal leaves nothing behind in
    // the cursor or the trees to disturb the next one, giving 1,202 records after the accepted
    // case and 1,201 after the others.
    append(6000, "z");
    EXPECT_EQ(cursor->TotalRecordCount(), kRecords + (c.Code == 0 ? 2 : 1));
    ExpectConsistent(*cursor, 0);
    ExpectConsistent(*cursor, 1);
    cursor->CloseCursor(false);
    // The next turn creates Orders again, and CreateTable refuses a table that exists. Matching on
    // the stem takes the files of the table whatever their extension, once the cursor is closed.
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
      if (entry.path().stem() == "Orders") std::filesystem::remove(entry.path());
  }
}

TEST_F(IndexAdmin, ARecordDroppedByABuildLosesItsFullTextWords) {
  auto cursor = OrdersWith({1, 1});
  TDataTable& table = *cursor->DataTable();
  // The text index is set up by hand: its definition goes straight into the table, and the words
  // are added with AddStoredTextWords for each record below.
  TIndexDefinition text = cursor->GetIndexDefinition(kTextIndexPos);
  text.KeyFieldCount = 1;
  text.KeyFields[0] = 2;
  table.SetIndexDefinition(kTextIndexPos, text);
  std::vector<std::vector<uint8_t>> images;
  for (int32_t number = 1; number <= 2; ++number) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, number, false, rdNone, record));
    cursor->PutField(2, record->Data(), number == 1 ? "kept" : "dropped");
    record->SetDirty(true);
    // The image is copied before PutRecord gives the record back. It also keeps the RecordID of
    // the second record, which is needed to look for its word after the record is gone.
    images.emplace_back(record->Data(), record->Data() + cursor->RecordSize());
    table.PutRecord(record);
    cursor->AddStoredTextWords(images.back().data(), number);
  }
  // Looks for the exact key of word and RecordID in field 2, so the same word in another record
  // would not count. The tree needs the text index's own key order here, not the cursor's.
  const auto has_word = [&](const std::string& word, const std::vector<uint8_t>& image) {
    TIndexFilePages pages(table.IndexFile());
    const TTextKeyOrder order(0);
    TBTreeIndex tree(pages, order, {kTextIndexPos, kTextIndexKeySize, false, true, kTextIndexName});
    return tree.FindKeyExact(TextIndexKey(0, 2, word, TCursorFields::GetRecordID(image.data())).data());
  };
  // The word must be there first, otherwise its absence after the build would prove nothing.
  ASSERT_TRUE(has_word("dropped", images[1]));
  // Both records have amount 1, so the unique primary build keeps the first and drops the second.
  TIndexDefinition primary = On(3, true, "");
  cursor->AddPrimaryIndex(primary, true, false, false);
  EXPECT_EQ(cursor->TotalRecordCount(), 1);
  EXPECT_TRUE(has_word("kept", images[0]));
  EXPECT_FALSE(has_word("dropped", images[1]));
}

TEST_F(IndexAdmin, DumpAndStatisticsOfAOnePageIndex) {
  auto cursor = OrdersWith({4, 5});
  TDataTable& table = *cursor->DataTable();
  const int32_t root = table.GetRootPageNumber(0);
  cursor->SelectIndex(0);
  // The expected text stops before the total page size, and just that much of the dump is
  // compared.
  std::string expected = "\r\n\r\nRoot/External Page # " + std::to_string(root) + "\r\n" + std::string(30, '=') +
                         "\r\nKey Count: 2\r\nTotal Page Size: ";
  const std::string dump = cursor->DumpIndex(0);
  ASSERT_EQ(dump.compare(0, expected.size(), expected), 0) << dump;
  // RecordIDs 1 and 2: flag byte 1, then the id with its sign bit set, cut
  // at its first 0.
  EXPECT_NE(dump.find("\x01\x80\r\n\r\nRow/Page Pointer: 1\r\n\r\n"), std::string::npos);
  EXPECT_NE(dump.find("Row/Page Pointer: 2\r\n\r\n"), std::string::npos);
  // A position without an index gives an empty dump, not an error.
  EXPECT_EQ(cursor->DumpIndex(31), "");

  int32_t ic, is, ec, es, keys;
  cursor->GetIndexSpaceStats(0, ic, is, ec, es, keys);
  // The root page itself holds the keys, so the first two figures are 0. Two entries of a 5-byte
  // key and 4 further bytes take 18 bytes, which leaves 4096 - 13 - 18 = 4065 free in the figures
  // below.
  EXPECT_EQ(std::vector<int32_t>({ic, is, ec, es, keys}), std::vector<int32_t>({0, 0, 1, 2 * (5 + 4), 2}));
  cursor->GetIndexFreeSpaceStats(0, ic, is, ec, es);
  EXPECT_EQ(std::vector<int32_t>({ic, is, ec, es}), std::vector<int32_t>({0, 0, 1, 4096 - 13 - 2 * (5 + 4)}));
}

// The secondary index is not recovered: its definition is gone with the index file. What comes
// back is the automatic primary index, built again over the three records.
TEST_F(IndexAdmin, AMissingIndexFileIsRebuiltFromTheRecordsAtOpen) {
  auto cursor = OrdersWith({4, 5, 6});
  TIndexDefinition by_amount = On(3, false, "ByAmount");
  cursor->AddSecondaryIndex(by_amount, false, false, false);
  cursor->CloseCursor(false);
  std::filesystem::remove(Folder.Path() + "/Orders.idx");
  cursor->OpenCursor();
  EXPECT_EQ(cursor->TotalRecordCount(), 3);
  EXPECT_EQ(cursor->IndexCount(), 0);
  EXPECT_TRUE(cursor->AutoPrimaryIndex());
  ExpectConsistent(*cursor, 0);
}

TEST_F(IndexAdmin, CopyWithoutIndexesKeepsRecordIDsAndHashes) {
  auto cursor = OrdersWith({4, 5, 6});
  TIndexDefinition by_amount = On(3, false, "ByAmount");
  cursor->AddSecondaryIndex(by_amount, false, false, false);
  // The third argument decides whether the indexes are copied: "Copy" ends up with none besides
  // the automatic primary index, "Indexed" with ByAmount.
  cursor->CopyTable("", "Copy", false, false, true);
  cursor->CopyTable("", "Indexed", true, false, true);
  auto copy = NewCursor("Copy");
  copy->OpenCursor();
  EXPECT_EQ(copy->IndexCount(), 0);
  EXPECT_TRUE(copy->AutoPrimaryIndex());
  EXPECT_EQ(copy->TotalRecordCount(), 3);
  // The copy takes over the last RecordID given out; the comparison of stored bytes below goes
  // record by record at equal physical numbers.
  EXPECT_EQ(copy->LastRecordID(), cursor->LastRecordID());
  for (int32_t n = 1; n <= 3; ++n) {
    TRecord *a = nullptr, *b = nullptr;
    ASSERT_TRUE(cursor->DataTable()->GetRecord(nullptr, n, false, rdNone, a));
    ASSERT_TRUE(copy->DataTable()->GetRecord(nullptr, n, false, rdNone, b));
    EXPECT_EQ(std::memcmp(a->Data() + 5, b->Data() + 5, 20), 0);
    cursor->DataTable()->PutRecord(a);
    copy->DataTable()->PutRecord(b);
  }
  ExpectConsistent(*copy, 0);
  auto indexed = NewCursor("Indexed");
  indexed->OpenCursor();
  EXPECT_EQ(indexed->IndexCount(), 1);
  ExpectConsistent(*indexed, 1);

  // Tables in use are neither renamed nor deleted.
  auto other = NewCursor("Copy");
  // The table is still open on copy, so both calls fail with an access error. Once copy is closed,
  // the same cursor can rename it.
  EXPECT_EQ(RaisedCode([&] { other->RenameTable("Moved"); }), CORVANE_OSEACCES);
  EXPECT_EQ(RaisedCode([&] { other->DeleteTable(); }), CORVANE_OSEACCES);
  copy->CloseCursor(false);
  other->RenameTable("Moved");
  // The cursor is given the new name explicitly, so that the checks and the delete that follow
  // look for "Moved".
  other->SetTableName("Moved");
  EXPECT_TRUE(other->TableExists());
  other->DeleteTable();
  EXPECT_FALSE(other->TableExists());
}

// "Memory" names the in-memory database, never a folder of that name.
TEST_F(IndexAdmin, ACopyToMemoryLandsInTheInMemoryDatabase) {
  auto cursor = OrdersWith({4, 5, 6});
  // The in-memory directory is opened before the copy and kept open until the end, so the copied
  // table can be read through it.
  auto* memory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Memory", "", false, false, false));
  cursor->CopyTable("Memory", "Copy", true, false, true);
  {
    // The inner block ends the cursor's life before its directory is closed below.
    TDataCursor copy(*memory);
    copy.SetTableName("Copy");
    copy.OpenCursor();
    EXPECT_EQ(copy.TotalRecordCount(), 3);
  }
  // A folder could have been made relative to the working directory or inside the table's own
  // folder, so both places are checked.
  EXPECT_FALSE(std::filesystem::exists("Memory"));
  EXPECT_FALSE(std::filesystem::exists(Folder.Path() + "/Memory"));
  Session->CloseDataDirectory(memory, false);
}

TEST_F(IndexAdmin, CopyTakesBlobsWholeAndFollowsTheCursorsOrder) {
  TDataTableCreateParams params;
  params.FieldDefinitions = Layout({Field(1, "Code", dtInteger), Field(2, "Text", dtBlob, 0, stMemo)});
  MakeTable("Notes", params);
  auto notes = NewCursor("Notes");
  notes->SetExclusive(true);
  notes->OpenCursor();
  std::vector<uint8_t> record(notes->RecordSize());
  const std::string texts[] = {"", "one", std::string(3000, 'x')};
  // Appended as 3, 1, 2, so physical order and code order differ. The text belonging to a code is
  // texts[code - 1]: code 1 has none, and code 3 has 3,000 bytes.
  for (int32_t code : {3, 1, 2}) {
    notes->InitRecord(record.data());
    notes->PutField(1, record.data(), &code);
    const std::string& text = texts[code - 1];
    if (!text.empty()) {
      int32_t size = 0;
      // The blob is opened and written against the record buffer before AppendRecord stores that
      // buffer, and the empty text skips both steps.
      notes->OpenBlob(2, record.data(), 2, false, false, size);
      notes->PutBlob(2, record.data(), 0, text.data(), uint32_t(text.size()), false);
    }
    notes->AppendRecord(record.data());
  }
  TIndexDefinition by_code = On(1, true, "ByCode");
  notes->AddSecondaryIndex(by_code, false, false, false);
  // Makes ByCode the cursor's order. CopyTable follows it, although the index itself is not
  // copied.
  notes->SetIndexName("ByCode");
  const std::string other = Folder.Path() + "/other";
  std::filesystem::create_directory(other);
  notes->CopyTable(other, "Copy", false, false, true);
  auto* directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory(other, other, false, false, false));
  auto copy_cursor = std::make_unique<TDataCursor>(*directory);
  TDataCursor& copy = *copy_cursor;
  copy.SetTableName("Copy");
  copy.OpenCursor();
  // Reads the copy slot by slot, which shows the order in which the records were written.
  copy.SelectIndex(kPhysicalOrderPos);
  std::vector<int32_t> codes;
  copy.SetToBegin();
  while (copy.GetNextRecord(record.data()) == 0) {
    int32_t code = 0;
    bool blank = true;
    copy.GetField(1, record.data(), &code, blank);
    codes.push_back(code);
    int32_t size = 0;
    copy.OpenBlob(2, record.data(), 1, false, false, size);
    std::string back(size_t(size), '\0');
    uint32_t read = 0;
    if (size > 0) copy.GetBlob(2, record.data(), 0, back.data(), uint32_t(size), read, false);
    // Pairs with the OpenBlob of this turn, also when the blob was empty and GetBlob was skipped.
    copy.FreeBlob(2, record.data(), false, false);
    EXPECT_EQ(back, texts[code - 1]);
  }
  // Physical order of the copy is the source cursor's index order.
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 2, 3}));
  // The cursor refers to the directory, so it is destroyed before the directory is closed.
  copy_cursor.reset();
  Session->CloseDataDirectory(directory, false);
}

}  // namespace
}  // namespace corvane
