/*
 * Runs real table alterations and checks what they leave in the files, records, indexes and
 * definitions. A typical test builds Orders with MakeOrders, takes its definitions with Shape,
 * changes them and passes them to Alter, which runs TTableAlter with the chosen callback, fault
 * hook and backup setting; a few tests call AlterTable on a cursor to pass settings a shape does
 * not hold. The outcome is read back by reopening the table or comparing raw file bytes. The
 * helpers open Orders exclusively, so a cursor a test has opened itself must be closed before the
 * next helper runs.
 */
#include "engine/cursor/table_alter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "cursor_table_support.h"
#include "engine/cursor/btree_index.h"
#include "engine/cursor/cursor_table_pages.h"
#include "engine/storage/blob_buffer.h"

namespace corvane {
namespace {

// The data-lost reports of one alteration and the answers given.
struct TLossLog {
  std::vector<std::pair<TDataLossCause, std::string>> Reports;
  bool Continue = true;
  // Asking stops with the report of this number (0: never).
  size_t StopAskingAt = 0;
  // Static, so it can be passed as a plain function with the log as Data. Both flags are in and
  // out: they must arrive as true and false. With StopAskingAt 2 the first report leaves
  // StopAsking false and the second sets it.
  static void Hook(void* Data, TDataLossCause Cause, const std::string& Context, bool& Continue, bool& StopAsking) {
    auto* log = static_cast<TLossLog*>(Data);
    EXPECT_TRUE(Continue);
    EXPECT_FALSE(StopAsking);
    log->Reports.push_back({Cause, Context});
    Continue = log->Continue;
    StopAsking = log->StopAskingAt != 0 && log->Reports.size() >= log->StopAskingAt;
  }
  size_t Count(TDataLossCause Cause) const {
    size_t n = 0;
    for (const auto& r : Reports) n += r.first == Cause;
    return n;
  }
};

// A table's definitions as they are now, to be changed and given back.
struct TTableShape {
  std::vector<TFieldDefinition> Fields;
  uint8_t IndexCount = 0;
  // Positions 0 to IndexCount are filled, plus kTextIndexPos for the full-text index, which
  // IndexCount does not cover.
  TIndexDefinitions Indexes{};
  std::string Description;
};

// A file that can't be opened gives an empty string, not an error.
std::string FileBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Tells a file written in place, which keeps its inode, from one replaced by another file. A
// missing file gives 0.
ino_t InodeOf(const std::string& Path) {
  struct stat s {};
  return stat(Path.c_str(), &s) == 0 ? s.st_ino : 0;
}

dev_t DeviceOf(const std::string& Path) {
  struct stat s {};
  return stat(Path.c_str(), &s) == 0 ? s.st_dev : 0;
}

// Directory iteration has no fixed order, so the names are sorted to be comparable with a literal
// list.
std::vector<std::string> FileNamesIn(const std::string& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class TableAlter : public CursorTableTest {
 protected:
  TableAlter() : TableAlter(std::filesystem::temp_directory_path().string()) {}
  // The session's private directory is put in Work, apart from the table's folder, so tests can
  // check each of the two for leftovers.
  explicit TableAlter(const std::string& WorkParent) : Work(WorkParent) {
    Session->SetPrivateDirectory(Work.Path());
  }

  // Orders (ID auto-increment, Name string 20, Amount integer) with one
  // record per amount, named "N<amount>", and a secondary index on Amount.
  void MakeOrders(std::initializer_list<int32_t> Amounts, std::vector<TFieldDefinition> Fields = OrderFields()) {
    auto creator = NewCursor("Orders");
    creator->SetExclusive(true);
    TIndexDefinitions indexes{};
    indexes[1].IndexName = "ByAmount";
    // Key fields are given by field number, and 3 is Amount. Entry 0 keeps its defaults.
    indexes[1].KeyFields[0] = 3;
    creator->CreateTable(0, 1, 0, false, "", "Orders", 4096, 512, 0, nullptr, {}, {}, false, Fields, 1, indexes,
                         false);
    auto cursor = Open();
    for (int32_t amount : Amounts) {
      // ID is left unset, so the auto-increment numbers the records 1, 2, 3 in the order of
      // Amounts; the expected rows in the tests rest on this.
      std::vector<uint8_t> record(cursor->RecordSize());
      cursor->InitRecord(record.data());
      const std::string name = "N" + std::to_string(amount);
      cursor->PutField(2, record.data(), name.c_str());
      cursor->PutField(3, record.data(), &amount);
      cursor->AppendRecord(record.data());
    }
  }
  std::unique_ptr<TDataCursor> Open() {
    auto cursor = NewCursor("Orders");
    cursor->SetExclusive(true);
    cursor->OpenCursor();
    return cursor;
  }
  TTableShape Shape() {
    auto cursor = Open();
    TTableShape shape;
    shape.Fields = cursor->DataTable()->DataFile().FieldDefinitions();
    shape.IndexCount = cursor->IndexCount();
    // The bound is inclusive because IndexCount leaves out position 0: Orders has a count of 1 and
    // the positions 0 and 1. The text index lies outside this range and is copied on its own.
    for (uint8_t pos = 0; pos <= shape.IndexCount; ++pos) shape.Indexes[pos] = cursor->GetIndexDefinition(pos);
    shape.Indexes[kTextIndexPos] = cursor->GetIndexDefinition(kTextIndexPos);
    shape.Description = cursor->Description();
    return shape;
  }
  // Alters Orders to Shape through a cursor set up by Prepare.
  bool Alter(const TTableShape& Shape, bool SuppressBackups = true, TLossLog* Log = nullptr,
             TAlterFaultHook Fault = {}, TAlterWay* Way = nullptr,
             const std::function<void(TDataCursor&)>& Prepare = {}) {
    auto cursor = NewCursor("Orders");
    cursor->SetExclusive(true);
    if (Log != nullptr) cursor->SetDataLostCallback(Log, &TLossLog::Hook);
    // Runs after the exclusive setting, so that a test can undo it, and before the alteration
    // looks at the cursor.
    if (Prepare) Prepare(*cursor);
    TAlterTableParams params;
    params.NewDescription = Shape.Description;
    params.NewLastAutoIncID = -1;
    params.SuppressBackups = SuppressBackups;
    params.FieldDefinitions = Shape.Fields;
    params.NumberOfIndexes = Shape.IndexCount;
    params.IndexDefinitions = Shape.Indexes;
    TTableAlter alter(*cursor, params);
    alter.SetFaultHook(std::move(Fault));
    // An error raised by Run passes straight to the caller, so Way is written only when Run
    // returns. False means that a data-lost callback stopped the alteration.
    const bool done = alter.Run();
    EXPECT_FALSE(cursor->IsOpen());
    if (Way != nullptr) *Way = alter.Way();
    return done;
  }
  // Every record in physical order as field text values (NULL as "-").
  std::vector<std::vector<std::string>> Rows() {
    auto cursor = Open();
    // Physical order makes the rows independent of any index, so they can be compared even when
    // the alteration changed the indexes.
    cursor->SelectIndex(kPhysicalOrderPos);
    cursor->SetToBegin();
    std::vector<std::vector<std::string>> rows;
    std::vector<uint8_t> record(cursor->RecordSize());
    while (cursor->GetNextRecord(record.data()) == 0) {
      std::vector<std::string> row;
      for (uint16_t pos = 1; pos <= cursor->FieldCount(); ++pos) {
        const TFieldDefinition& f = *cursor->GetFieldDefinitionByPos(pos);
        // The spare zero bytes end a string that fills its whole DataSize, since the value is read
        // as a C string below.
        std::vector<uint8_t> value(size_t(f.DataSize) + 8, 0);
        bool blank = true;
        cursor->GetField(pos, record.data(), value.data(), blank);
        if (blank) {
          row.push_back("-");
        } else if (f.DataType == dtString) {
          row.push_back(reinterpret_cast<const char*>(value.data()));
        } else if (f.DataType == dtInteger) {
          int32_t v = 0;
          std::memcpy(&v, value.data(), 4);
          row.push_back(std::to_string(v));
        } else if (f.DataType == dtBlob) {
          int32_t size = 0;
          cursor->OpenBlob(pos, record.data(), bomRead, false, false, size);
          std::string content(size_t(size), '\0');
          uint32_t got = 0;
          // An empty BLOB skips the read but is still opened and freed, and gives an empty string,
          // unlike NULL, which gives "-".
          if (size > 0) cursor->GetBlob(pos, record.data(), 0, content.data(), uint32_t(size), got, false);
          cursor->FreeBlob(pos, record.data(), false, false);
          row.push_back(content);
        } else {
          // Types without a branch above show as "?", so a test that uses one needs a branch here
          // before it can check values.
          row.push_back("?");
        }
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Every index holds exactly one sound key per record.
  void ExpectIndexesConsistent() {
    auto cursor = Open();
    TDataTable& table = *cursor->DataTable();
    for (uint8_t pos = 0; pos <= table.IndexCount(); ++pos) {
      int32_t ic, is, ec, es, keys;
      cursor->GetIndexSpaceStats(pos, ic, is, ec, es, keys);
      EXPECT_EQ(keys, table.RecordCount()) << int(pos);
      // The tree below takes its key size, uniqueness and name from the cursor, so the index has
      // to be selected first.
      cursor->SelectIndex(pos);
      TIndexFilePages pages(table.IndexFile());
      TBTreeIndex tree(pages, *cursor,
                       {pos, cursor->KeySize(), cursor->KeyUnique(), cursor->NoKeyStatistics(), cursor->IndexName()});
      // For a table without records the key count of 0 is the whole check.
      if (table.RecordCount() > 0) {
        EXPECT_TRUE(tree.VerifyIndexPage(table.GetRootPageNumber(pos), nullptr, table.RecordCount(),
                                         table.PhysicalRecordsUsed()))
            << int(pos);
      }
    }
  }
  // The table's files, byte for byte.
  std::map<std::string, std::string> TableFiles() {
    std::map<std::string, std::string> files;
    for (const char* ext : {".dat", ".idx", ".blb"}) {
      const std::string path = Folder / (std::string("Orders") + ext);
      if (std::filesystem::exists(path)) files[ext] = FileBytes(path);
    }
    return files;
  }
  // Files in the table's folder besides the table and the lock file.
  std::vector<std::string> StrayFiles() {
    // Looks in the fixture's own folder only; tests that point Directory at another folder have to
    // list that one themselves.
    std::vector<std::string> stray;
    for (const std::string& name : FileNamesIn(Folder.Path()))
      if (name != "Orders.dat" && name != "Orders.idx" && name != "Orders.blb" && name != "corvane.lck")
        stray.push_back(name);
    return stray;
  }
  static TFieldDefinition NewField(uint16_t Number, const std::string& Name, uint8_t Type, uint16_t Length = 0,
                                   uint8_t SubType = 0) {
    return Field(Number, Name, Type, Length, SubType);
  }

  TTestFolder Work;
};

TEST_F(TableAlter, DescriptionOnlyChangesAreWrittenInPlace) {
  MakeOrders({10, 20, 30});
  const std::string data_path = Folder / "Orders.dat";
  const ino_t data_inode = InodeOf(data_path);
  const ino_t index_inode = InodeOf(Folder / "Orders.idx");
  const std::string index_before = FileBytes(Folder / "Orders.idx");
  int32_t records_bytes = 0;
  TIndexHeader index_header;
  {
    auto cursor = Open();
    // Taken while the table is open: the number of bytes the records fill, used below to compare
    // the end of the data file.
    records_bytes = cursor->DataTable()->RecordSize() * cursor->PhysicalRecordsUsed();
    cursor->GetIndexHeader(index_header);
  }
  // Read after the cursor's block has closed it, so the bytes are those of a table at rest.
  const std::string data_before = FileBytes(data_path);
  const auto rows_before = Rows();

  TTableShape shape = Shape();
  shape.Fields[1].Description = "Customer name";
  shape.Description = "Orders of the dossier";
  TAlterWay way{};
  // Backups are not suppressed here, so the empty StrayFiles at the end also shows that an
  // in-place change makes none.
  EXPECT_TRUE(Alter(shape, false, nullptr, {}, &way));
  EXPECT_EQ(way, TAlterWay::awInPlace);

  // Same files, the records untouched, the index file not rewritten.
  EXPECT_EQ(InodeOf(data_path), data_inode);
  EXPECT_EQ(InodeOf(Folder / "Orders.idx"), index_inode);
  const std::string data_after = FileBytes(data_path);
  ASSERT_EQ(data_after.size(), data_before.size());
  // Only the last records_bytes bytes must match, because the new descriptions are stored in the
  // part before the records.
  EXPECT_TRUE(data_after.substr(data_after.size() - size_t(records_bytes)) ==
              data_before.substr(data_before.size() - size_t(records_bytes)));
  EXPECT_TRUE(FileBytes(Folder / "Orders.idx") == index_before);
  {
    auto cursor = Open();
    TIndexHeader after;
    cursor->GetIndexHeader(after);
    // An unchanged stamp shows that the index header was left alone as well.
    EXPECT_EQ(after.UpdateStamp, index_header.UpdateStamp);
    EXPECT_EQ(cursor->Description(), "Orders of the dossier");
    EXPECT_EQ(cursor->GetFieldDefinitionByPos(2)->Description, "Customer name");
  }
  EXPECT_EQ(Rows(), rows_before);
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(TableAlter, AnAddedFieldRebuildsAndOldRecordsGetItsDefault) {
  MakeOrders({10, 20});
  const ino_t data_inode = InodeOf(Folder / "Orders.dat");
  TTableShape shape = Shape();
  TFieldDefinition status = NewField(4, "Status", dtString, 10);
  status.Default = "open";
  // Put first: positions change, numbers stay until the end.
  shape.Fields.insert(shape.Fields.begin(), status);
  TAlterWay way{};
  std::vector<uint16_t> progress;
  // Passed as Prepare, because the callback must be on the cursor before the alteration starts.
  auto watch = [&progress](TDataCursor& c) {
    c.SetProgressCallback(&progress, [](void* data, uint16_t percent) {
      static_cast<std::vector<uint16_t>*>(data)->push_back(percent);
    });
  };
  EXPECT_TRUE(Alter(shape, true, nullptr, {}, &way, watch));
  EXPECT_EQ(way, TAlterWay::awRebuild);
  // Progress comes once per record here: one of two records is 50 percent, both are 100.
  EXPECT_EQ(progress, (std::vector<uint16_t>{50, 100}));
  EXPECT_NE(InodeOf(Folder / "Orders.dat"), data_inode);
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"open", "1", "N10", "10"}, {"open", "2", "N20", "20"}}));
  auto cursor = Open();
  // The shape was handed over with the numbers 4, 1, 2, 3 in position order; afterwards they must
  // run 1 to 4.
  for (uint16_t pos = 1; pos <= 4; ++pos) EXPECT_EQ(cursor->GetFieldDefinitionByPos(pos)->FieldNum, pos);
  // The index on Amount follows the field to its new position.
  EXPECT_EQ(cursor->GetIndexDefinition(1).KeyFields[0], 4);
  EXPECT_EQ(cursor->LastRecordID(), 2);
  // ExpectIndexesConsistent opens the table exclusively, so this cursor must let go of it first.
  cursor->CloseCursor(false);
  ExpectIndexesConsistent();
}

// Four records lose their Name. With 0 all four are reported; with 2 the second answer ends the
// asking, and the remaining records are carried over without a report.
TEST_F(TableAlter, ADroppedFieldIsReportedOncePerRecordUntilAskingStops) {
  struct TCase {
    size_t StopAskingAt;
    size_t ExpectedReports;
  } cases[] = {{0, 4}, {2, 2}, {1, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.StopAskingAt);
    TTestFolder folder;
    // Each case gets a fresh folder, since MakeOrders creates Orders anew. NewCursor works in
    // Directory, so pointing that at the folder is enough.
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory(folder.Path(), folder.Path(), false, false, false));
    MakeOrders({1, 2, 3, 4});
    TTableShape shape = Shape();
    shape.Fields.erase(shape.Fields.begin() + 1);  // Name
    TLossLog log;
    log.StopAskingAt = c.StopAskingAt;
    EXPECT_TRUE(Alter(shape, true, &log));
    EXPECT_EQ(log.Reports.size(), c.ExpectedReports);
    EXPECT_EQ(log.Count(dlFieldDeletion), c.ExpectedReports);
    EXPECT_EQ(log.Reports[0].second, "Name");
    EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}}));
    // Closed before the folder object goes out of scope at the end of the pass.
    Session->CloseDataDirectory(Directory, false);
  }
}

// One value carried from an old field to a new one of another type.
struct TConversionCase {
  const char* Name;
  TFieldDefinition From;
  std::string Value;  // a string value, an integer as text, or memo content
  TFieldDefinition To;
  size_t ConversionReports;
  std::string Expected;
};

class TableAlterConversion : public TableAlter, public testing::WithParamInterface<TConversionCase> {};

TEST_P(TableAlterConversion, CarriesTheValueOrReportsCauseFour) {
  const TConversionCase& c = GetParam();
  MakeOrders({}, Layout({Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 20),
                         Field(3, "Amount", dtInteger), c.From}));
  {
    auto cursor = Open();
    std::vector<uint8_t> record(cursor->RecordSize());
    cursor->InitRecord(record.data());
    if (c.From.DataType == dtBlob) {
      int32_t size = 0;
      // The content is put into the record's BLOB before AppendRecord, so that it is stored along
      // with the record.
      cursor->OpenBlob(4, record.data(), bomReadWrite, false, false, size);
      cursor->PutBlob(4, record.data(), 0, c.Value.data(), uint32_t(c.Value.size()), false);
    } else if (c.From.DataType == dtInteger) {
      const int32_t v = std::stoi(c.Value);
      cursor->PutField(4, record.data(), &v);
    } else {
      cursor->PutField(4, record.data(), c.Value.c_str());
    }
    cursor->AppendRecord(record.data());
  }
  TTableShape shape = Shape();
  TFieldDefinition to = c.To;
  // The same number ties the new definition to the old field; another number would make this a
  // deletion and an addition instead of a conversion.
  to.FieldNum = 4;
  to.FieldName = "Value";
  shape.Fields[3] = to;
  TLossLog log;
  EXPECT_TRUE(Alter(shape, true, &log));
  EXPECT_EQ(log.Count(dlFieldConversion), c.ConversionReports);
  // The total equals the conversion count, so no report of another cause came in.
  EXPECT_EQ(log.Reports.size(), c.ConversionReports);
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], c.Expected);
}

// Takes the definition by value, so it can wrap a temporary inside the case tables.
TFieldDefinition WithDefault(TFieldDefinition F, const std::string& Default) {
  F.Default = Default;
  return F;
}

// 600 characters, longer than the 512 of the target string. The cut keeps 300 a's and 212 b's, so
// the expected value would expose a wrong start or length.
const std::string kLongMemo = std::string(300, 'a') + std::string(300, 'b');

// A value that can't be converted gives one report and the new field's default: "abc" becomes 7,
// and a binary BLOB going to a string without a default becomes NULL. Cutting a long memo to the
// string's length is not reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableAlterConversion,
    testing::Values(
        TConversionCase{"TextToInteger", Field(4, "Value", dtString, 10), "abc",
                        WithDefault(Field(4, "Value", dtInteger), "7"), 1, "7"},
        TConversionCase{"NumberTextToInteger", Field(4, "Value", dtString, 10), "42", Field(4, "Value", dtInteger),
                        0, "42"},
        TConversionCase{"IntegerToText", Field(4, "Value", dtInteger), "-15", Field(4, "Value", dtString, 10), 0,
                        "-15"},
        TConversionCase{"MemoToString", Field(4, "Value", dtBlob, 0, stMemo), kLongMemo,
                        Field(4, "Value", dtString, 512), 0, kLongMemo.substr(0, 512)},
        TConversionCase{"StringToMemo", Field(4, "Value", dtString, 20), "carried", Field(4, "Value", dtBlob, 0, stMemo),
                        0, "carried"},
        TConversionCase{"BinaryBlobToString", Field(4, "Value", dtBlob), "bytes", Field(4, "Value", dtString, 20), 1,
                        "-"}),
    [](const testing::TestParamInfo<TConversionCase>& info) { return std::string(info.param.Name); });

// Amounts 5, 6, 5, 7, 6, 5: records 3, 5 and 6 repeat an earlier value, giving three reports and
// leaving 1, 2 and 4. The first record with a value wins, in physical order.
TEST_F(TableAlter, AUniqueIndexAddedInPlaceDiscardsLaterDuplicatesOnContinue) {
  MakeOrders({5, 6, 5, 7, 6, 5});
  TTableShape shape = Shape();
  // The count and the entry at position 2 go together; the entry alone would lie outside the range
  // in use.
  shape.IndexCount = 2;
  shape.Indexes[2].IndexName = "UniqueAmount";
  shape.Indexes[2].KeyUnique = true;
  shape.Indexes[2].KeyFields[0] = 3;
  TLossLog log;
  TAlterWay way{};
  EXPECT_TRUE(Alter(shape, true, &log, {}, &way));
  EXPECT_EQ(way, TAlterWay::awIndexRebuild);
  EXPECT_EQ(log.Count(dlKeyViolation), 3u);
  EXPECT_EQ(log.Reports[0].second, "UniqueAmount");
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "N5", "5"}, {"2", "N6", "6"}, {"4", "N7", "7"}}));
  {
    auto cursor = Open();
    EXPECT_EQ(cursor->IndexCount(), 2);
    EXPECT_TRUE(cursor->IndexExists("UniqueAmount"));
  }
  ExpectIndexesConsistent();
  EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(TableAlter, AFailureAfterRecordsWereLetGoKeepsEveryRecord) {
  MakeOrders({5, 6, 5, 5});
  const auto files = TableFiles();
  TTableShape shape = Shape();
  shape.Indexes[1].KeyUnique = true;
  TLossLog log;
  // The hook is called at several steps and raises only once the indexes are rebuilt, when the two
  // repeated 5s have already been reported as lost.
  auto fault = [](TAlterStep Step) {
    if (Step == TAlterStep::asIndexesRebuilt) RaiseError(CORVANE_WRITEERR, {.TableName = "Orders"});
  };
  EXPECT_EQ(RaisedCode([&] { Alter(shape, true, &log, fault); }), CORVANE_WRITEERR);
  EXPECT_EQ(log.Count(dlKeyViolation), 2u);
  // The bytes match the old files although the callback had agreed to the loss, so agreeing
  // commits nothing before the alteration is complete.
  EXPECT_TRUE(TableFiles() == files);
  EXPECT_EQ(Rows().size(), 4u);
  ExpectIndexesConsistent();
}

TEST_F(TableAlter, AUniqueIndexOverDuplicatesWithoutHookOrWithStopChangesNothing) {
  MakeOrders({5, 6, 5});
  const auto files = TableFiles();
  TTableShape shape = Shape();
  shape.Indexes[1].KeyUnique = true;
  // Without a callback nobody can agree to the loss, so the first duplicate raises the key
  // violation.
  EXPECT_EQ(RaisedCode([&] { Alter(shape); }), CORVANE_KEYVIOL);
  EXPECT_TRUE(TableFiles() == files);
  TLossLog stop;
  stop.Continue = false;
  // A callback that declines ends the run with false and no error, after the one report it was
  // asked about.
  EXPECT_FALSE(Alter(shape, true, &stop));
  EXPECT_EQ(stop.Reports.size(), 1u);
  EXPECT_EQ(Rows().size(), 3u);
  EXPECT_FALSE(Shape().Indexes[1].KeyUnique);
  ExpectIndexesConsistent();
  EXPECT_TRUE(StrayFiles().empty());
  EXPECT_TRUE(FileNamesIn(Work.Path()).size() <= 1u);  // at most the lock file
}

// A rebuild replaces both files and keeps both as .dbk and .ibk; a change to an index replaces
// only the index file and keeps just .ibk.
TEST_F(TableAlter, BackupsRemainUnlessSuppressed) {
  struct TCase {
    bool SuppressBackups;
    bool IndexOnly;
    std::vector<std::string> Expected;
  } cases[] = {{true, false, {}},
               {false, false, {"Orders.dbk", "Orders.ibk"}},
               {true, true, {}},
               {false, true, {"Orders.ibk"}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.SuppressBackups) + std::to_string(c.IndexOnly));
    TTestFolder folder;
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory(folder.Path(), folder.Path(), false, false, false));
    MakeOrders({1, 2});
    // Read before the alteration, since the backups must match these old files byte for byte.
    const std::string old_data = FileBytes(folder / "Orders.dat");
    const std::string old_index = FileBytes(folder / "Orders.idx");
    TTableShape shape = Shape();
    // Moves the secondary index from Amount to Name, which leaves the records alone; the added
    // field in the other branch forces a full rebuild.
    if (c.IndexOnly) shape.Indexes[1].KeyFields[0] = 2;
    else shape.Fields.push_back(NewField(4, "Note", dtString, 10));
    EXPECT_TRUE(Alter(shape, c.SuppressBackups));
    std::vector<std::string> kept;
    for (const std::string& name : FileNamesIn(folder.Path()))
      if (name != "Orders.dat" && name != "Orders.idx" && name != "corvane.lck") kept.push_back(name);
    EXPECT_EQ(kept, c.Expected);
    if (!c.SuppressBackups) {
      EXPECT_TRUE(FileBytes(folder / "Orders.ibk") == old_index);
      if (!c.IndexOnly) {
        EXPECT_TRUE(FileBytes(folder / "Orders.dbk") == old_data);
      }
    }
    EXPECT_EQ(Rows().size(), 2u);
    Session->CloseDataDirectory(Directory, false);
  }
}

// The work folder on another file system than the table's.
class TableAlterAcrossFileSystems : public TableAlter {
 protected:
  // /dev/shm is usually a memory file system apart from the temporary folder. Where it is missing,
  // /tmp is used, and the test skips itself if the devices turn out equal.
  TableAlterAcrossFileSystems() : TableAlter(std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") {}
};

TEST_F(TableAlterAcrossFileSystems, RebuildWithAWorkFolderOnAnotherFileSystemSucceeds) {
  // On one file system a plain rename would do, and the case of moving files between two would not
  // be tested.
  if (DeviceOf(Work.Path()) == DeviceOf(Folder.Path())) GTEST_SKIP() << "work and table folders share a file system";
  MakeOrders({3, 1, 2});
  TTableShape shape = Shape();
  shape.Fields.push_back(WithDefault(NewField(4, "Flag", dtInteger), "1"));
  EXPECT_TRUE(Alter(shape, false));
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{
                        {"1", "N3", "3", "1"}, {"2", "N1", "1", "1"}, {"3", "N2", "2", "1"}}));
  ExpectIndexesConsistent();
  // With backups on, the two backup files are all that may remain beside the table.
  EXPECT_EQ(StrayFiles(), (std::vector<std::string>{"Orders.dbk", "Orders.ibk"}));
  for (const std::string& name : FileNamesIn(Work.Path())) EXPECT_EQ(name, "corvane.lck");
}

class TableAlterFault : public TableAlter, public testing::WithParamInterface<TAlterStep> {};

TEST_P(TableAlterFault, AFailureBeforeTheSwapLeavesTheOldTableAsItWas) {
  MakeOrders({4, 8, 4});
  const auto files = TableFiles();
  const auto rows = Rows();
  TTableShape shape = Shape();
  // The step asIndexesRebuilt belongs to an index-only change; the other steps are reached by
  // adding a field, which rebuilds the table.
  if (GetParam() == TAlterStep::asIndexesRebuilt) shape.Indexes[1].KeyFields[0] = 2;
  else shape.Fields.push_back(NewField(4, "Note", dtString, 10));
  const TAlterStep failing = GetParam();
  bool failed = false;
  auto fault = [&](TAlterStep Step) {
    if (Step != failing) return;
    // Set before the raise to prove that the step was reached, as the error code alone could come
    // from elsewhere.
    failed = true;
    RaiseError(CORVANE_WRITEERR, {.TableName = "Orders"});
  };
  EXPECT_EQ(RaisedCode([&] { Alter(shape, false, nullptr, fault); }), CORVANE_WRITEERR);
  EXPECT_TRUE(failed);
  // This holds even for asOldFilesAside, so the old files must have been put back under their own
  // names.
  EXPECT_TRUE(TableFiles() == files);
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(Shape().Fields.size(), 3u);
  ExpectIndexesConsistent();
  EXPECT_TRUE(StrayFiles().empty());
  for (const std::string& name : FileNamesIn(Work.Path())) EXPECT_EQ(name, "corvane.lck");
}

INSTANTIATE_TEST_SUITE_P(Steps, TableAlterFault,
                         testing::Values(TAlterStep::asRecordsCopied, TAlterStep::asNewFilesBeside,
                                         TAlterStep::asOldFilesAside, TAlterStep::asIndexesRebuilt));

TEST_F(TableAlter, PreconditionsRaiseBeforeAnythingChanges) {
  MakeOrders({1, 2});
  // Each Prepare breaks one condition on a cursor that Alter has already made exclusive, and Code
  // is the error expected for it.
  struct TCase {
    const char* Name;
    std::function<void(TDataCursor&)> Prepare;
    uint16_t Code;
  } cases[] = {
      {"open", [](TDataCursor& c) { c.OpenCursor(); }, CORVANE_TABLEOPEN},
      {"shared", [](TDataCursor& c) { c.SetExclusive(false); }, CORVANE_NEEDEXCLACCESS},
      {"read-only", [](TDataCursor& c) { c.SetReadOnly(true); }, CORVANE_OSEACCES},
  };
  TTableShape shape = Shape();
  shape.Fields.push_back(NewField(4, "Note", dtString, 10));
  const auto files = TableFiles();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Stays 0 when nothing is raised, so a missing error fails the comparison below.
    uint16_t code = 0;
    try {
      Alter(shape, true, nullptr, {}, nullptr, c.Prepare);
    } catch (const ECorvaneEngineError& e) {
      code = e.ErrorCode;
      EXPECT_EQ(e.ErrorTableName, "Orders");
    }
    EXPECT_EQ(code, c.Code);
    EXPECT_TRUE(TableFiles() == files);
  }
  EXPECT_EQ(Shape().Fields.size(), 3u);
}

TEST_F(TableAlter, ARequiredFieldWithoutDefaultStopsWithTheTableUnchanged) {
  MakeOrders({1, 2});
  const auto files = TableFiles();
  TTableShape shape = Shape();
  TFieldDefinition code = NewField(4, "Code", dtString, 10);
  // Existing records have no value for Code and there is no default, so each of them breaks the
  // rule.
  code.Required = true;
  shape.Fields.push_back(code);

  // No hook: the first lost record raises its error.
  try {
    Alter(shape);
    ADD_FAILURE() << "no error";
  } catch (const ECorvaneEngineError& e) {
    EXPECT_EQ(e.ErrorCode, CORVANE_REQDERR);
    EXPECT_EQ(e.ErrorFieldName, "Code");
  }
  EXPECT_TRUE(TableFiles() == files);

  // A hook that stops: not done, nothing changed.
  TLossLog stop;
  stop.Continue = false;
  EXPECT_FALSE(Alter(shape, true, &stop));
  ASSERT_EQ(stop.Reports.size(), 1u);
  EXPECT_EQ(stop.Reports[0], std::make_pair(dlValidityCheckFail, std::string("Code")));
  EXPECT_TRUE(TableFiles() == files);
  EXPECT_TRUE(StrayFiles().empty());
  for (const std::string& name : FileNamesIn(Work.Path())) EXPECT_EQ(name, "corvane.lck");

  // A hook that lets the records go gets what it asked for.
  TLossLog go;
  EXPECT_TRUE(Alter(shape, true, &go));
  // Both records were let go, which gives two reports and an empty table.
  EXPECT_EQ(go.Count(dlValidityCheckFail), 2u);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(TableAlter, ALowerLastAutoIncrementValueKeepsTheHighestCopied) {
  MakeOrders({1, 2, 3});
  TTableShape shape = Shape();
  shape.Fields.push_back(NewField(4, "Note", dtString, 10));
  auto cursor = NewCursor("Orders");
  cursor->SetExclusive(true);
  std::vector<std::string> words{"the"};
  // The 1 after the block sizes is the last auto-increment value asked for. Records up to ID 3 are
  // copied, so 3 stays; accepting 1 would hand out IDs 2 and 3 again.
  EXPECT_TRUE(cursor->AlterTable(0, 2, 5, false, "", "Orders", 4096, 512, 1, &words, {}, {}, true, false, false,
                                 shape.Fields, shape.IndexCount, shape.Indexes));
  cursor->OpenCursor();
  EXPECT_EQ(cursor->LastAutoIncID(), 3);
  EXPECT_EQ(cursor->UserMajorVersion(), 2);
  EXPECT_EQ(cursor->UserMinorVersion(), 5);
  EXPECT_EQ(cursor->TextStopWords().Count(), 1);
  Append(*cursor, 9);
  cursor->CloseCursor(false);
  // The record appended after the alteration gets 4, the value after the highest one copied.
  EXPECT_EQ(Rows().back()[0], "4");
}

TEST_F(TableAlter, FullTextSettingsRebuildTheTextIndexOverEveryRecord) {
  MakeOrders({10, 20, 30});
  TTableShape shape = Shape();
  // Field 2, Name, becomes the only field in the text index, which Orders had not set before.
  shape.Indexes[kTextIndexPos].KeyFieldCount = 1;
  shape.Indexes[kTextIndexPos].KeyFields[0] = 2;
  auto cursor = NewCursor("Orders");
  cursor->SetExclusive(true);
  // The stop word matches the Name of the second record, so that record is checked along with
  // those whose names are indexed.
  const std::vector<std::string> words{"n20"};
  EXPECT_TRUE(cursor->AlterTable(0, 1, 0, false, "", "Orders", 4096, 512, -1, &words, {}, {}, true, false, false,
                                 shape.Fields, shape.IndexCount, shape.Indexes));
  cursor->OpenCursor();
  EXPECT_EQ(cursor->GetIndexDefinition(kTextIndexPos).KeyFields[0], 2);
  ASSERT_EQ(cursor->TextStopWords().Count(), 1);
  EXPECT_EQ(cursor->TextStopWords().Strings(0), "n20");
  TDataTable& table = *cursor->DataTable();
  EXPECT_NE(table.GetRootPageNumber(kTextIndexPos), 0);
  for (int32_t number = 1; number <= table.PhysicalRecordsUsed(); ++number) {
    TRecord* record = nullptr;
    ASSERT_TRUE(table.GetRecord(nullptr, number, false, rdNone, record));
    // The bytes are copied out first, because PutRecord gives the record back to the table and its
    // buffer must not be used afterwards.
    std::vector<uint8_t> image(record->Data(), record->Data() + table.RecordSize());
    table.PutRecord(record);
    EXPECT_TRUE(cursor->VerifyTextWords(image.data(), number)) << number;
  }
}

TEST_F(TableAlter, AnEncryptedRebuildNeedsThePasswordOnlyWhileItRuns) {
  MakeOrders({1, 2});
  const auto rows = Rows();
  TTableShape shape = Shape();
  // Counted before and after, to show that a password the rebuild may add to the session does not
  // stay there.
  const size_t passwords = Session->PasswordCount();
  auto cursor = NewCursor("Orders");
  cursor->SetExclusive(true);
  EXPECT_TRUE(cursor->AlterTable(0, 1, 0, true, "secret", "Orders", 4096, 512, -1, nullptr, {}, {}, true, false,
                                 false, shape.Fields, shape.IndexCount, shape.Indexes));
  EXPECT_EQ(Session->PasswordCount(), passwords);
  // The session does not hold the password, so opening fails until it is added below.
  EXPECT_EQ(RaisedCode([&] { Open(); }), CORVANE_NOTSUFFTABLERIGHTS);
  Session->AddPassword("secret");
  EXPECT_TRUE(Open()->Encrypted());
  EXPECT_EQ(Rows(), rows);
}

// Backups are asked for in both alterations, yet the list of files at the end must hold only the
// data and index files.
TEST_F(TableAlter, TablesOfTheInMemoryDatabaseAreAlteredWithoutBackups) {
  Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Memory", "", false, false, false));
  ASSERT_TRUE(Directory->InMemory());
  MakeOrders({1, 2});
  TTableShape shape = Shape();
  shape.Fields.push_back(WithDefault(NewField(4, "Flag", dtInteger), "3"));
  TAlterWay way{};
  EXPECT_TRUE(Alter(shape, false, nullptr, {}, &way));
  EXPECT_EQ(way, TAlterWay::awRebuild);
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"1", "N1", "1", "3"}, {"2", "N2", "2", "3"}}));
  shape = Shape();
  // The amounts 1 and 2 differ, so the unique index needs no callback.
  shape.Indexes[1].KeyUnique = true;
  EXPECT_TRUE(Alter(shape, false, nullptr, {}, &way));
  EXPECT_EQ(way, TAlterWay::awIndexRebuild);
  ExpectIndexesConsistent();
  std::vector<std::string> names;
  // In-memory files can't be seen in a folder listing, so the names come from the engine's file
  // registry.
  Engine.Engine.FileRegistry().GetFileNames(true, "*", false, true, names);
  names.erase(std::remove(names.begin(), names.end(), "corvane.lck"), names.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Orders.dat", "Orders.idx"}));
}

TEST_F(TableAlter, FilesLeftByAnInterruptedSwapAreNeverTouched) {
  MakeOrders({1, 2});
  {
    // The streams are temporaries and close at the end of each statement, so the text is on disk
    // before the alteration starts.
    std::ofstream(Folder / "Orders.dat~old") << "records of an earlier swap";
    std::ofstream(Folder / "Orders.idx~new") << "index of an earlier swap";
  }
  TTableShape shape = Shape();
  shape.Fields.push_back(NewField(4, "Note", dtString, 10));
  EXPECT_TRUE(Alter(shape, true));
  EXPECT_EQ(FileBytes(Folder / "Orders.dat~old"), "records of an earlier swap");
  EXPECT_EQ(FileBytes(Folder / "Orders.idx~new"), "index of an earlier swap");
  // Exactly the two planted files remain, so the alteration removed its own temporary files
  // without touching these.
  EXPECT_EQ(StrayFiles(), (std::vector<std::string>{"Orders.dat~old", "Orders.idx~new"}));
  EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
}  // namespace corvane
