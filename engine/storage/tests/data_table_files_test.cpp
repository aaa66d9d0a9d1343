#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "engine/storage/data_table.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/table_party.h"
#include "engine/storage/tests/test_folder.h"

namespace corvane {
namespace {

class DataTableFilesTest : public ::testing::Test {
 protected:
  std::vector<std::string> FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Folder / name); }

  TTestFolder Folder;
  TLockEngine Engine;
  TTableParty Party{Engine, Folder.Path()};
};

struct TFileSetCase {
  const char* Name;
  std::vector<TFieldDefinition> (*Fields)();
  std::vector<std::string> Files;
};

void PrintTo(const TFileSetCase& c, std::ostream* os) { *os << c.Name; }

const TFileSetCase kFileSets[] = {
    {"PlainFields", PlainFields, {"DATI.dat", "DATI.idx", "corvane.lck"}},
    {"BlobField", BlobFields, {"DATI.blb", "DATI.dat", "DATI.idx", "corvane.lck"}},
};

class DataTableFileSetTest : public DataTableFilesTest,
                             public ::testing::WithParamInterface<TFileSetCase> {};

// A table gets a BLOB file only when it has a BLOB field; opened shared it
// reads all of them back.
TEST_P(DataTableFileSetTest, CreateAndOpen) {
  TTableHeaderSettings settings;
  settings.Description = "dati";
  Party.Create("DATI", GetParam().Fields(), settings)->CloseTable(false, false);
  EXPECT_EQ(FileNames(), GetParam().Files);

  auto table = Party.Open("DATI");
  EXPECT_TRUE(table->IsOpen());
  EXPECT_EQ(table->UseCount(), 1);
  EXPECT_NE(table->DataTableLocks(), nullptr);
  EXPECT_FALSE(table->MissingIndex());
  EXPECT_EQ(table->Description(), "dati");
  EXPECT_EQ(table->FieldCount(), 2);
  EXPECT_EQ(table->IndexCount(), 0);
  EXPECT_TRUE(table->AutoPrimaryIndex());
  EXPECT_EQ(table->GetIndexDefinition(kTextIndexPos).IndexName, kTextIndexName);
  const bool blobs = GetParam().Files.size() == 4;
  EXPECT_EQ(table->HasBlobFile(), blobs);
  EXPECT_EQ(table->BlobFileSize(), blobs ? 512 : 0);
  EXPECT_EQ(table->IndexFileSize(), int64_t(kIndexHeaderAreaSize));
  table->CloseTable(false, false);
  EXPECT_FALSE(table->IsOpen());
  EXPECT_EQ(table->UseCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataTableFileSetTest, ::testing::ValuesIn(kFileSets),
                         [](const auto& info) { return std::string(info.param.Name); });

// Fails every write to the n-th file handle that writes while it lives.
class TFailNthFileWrites {
 public:
  explicit TFailNthFileWrites(size_t n) {
    Handles().clear();
    Nth() = n;
    SetOSFaultHook(&Hook);
  }
  ~TFailNthFileWrites() { SetOSFaultHook(nullptr); }

 private:
  static std::vector<TOSHandle>& Handles() {
    static std::vector<TOSHandle> handles;
    return handles;
  }
  static size_t& Nth() {
    static size_t nth = 0;
    return nth;
  }
  static int Hook(TOSFileOperation operation, TOSHandle handle, int32_t&) {
    if (operation != foWrite) return 0;
    std::vector<TOSHandle>& handles = Handles();
    if (std::find(handles.begin(), handles.end(), handle) == handles.end()) handles.push_back(handle);
    return handles.size() >= Nth() && handles[Nth() - 1] == handle ? ENOSPC : 0;
  }
};

// A failure while creating the index or the BLOB file (the second or third
// file written) leaves no file of the table behind.
TEST_F(DataTableFilesTest, FailedCreateLeavesNoFiles) {
  for (size_t nth : {size_t(2), size_t(3)}) {
    auto table = Party.NewTable("DATI", true);
    {
      TFailNthFileWrites fail(nth);
      EXPECT_EQ(RaisedCode([&] { table->CreateTable({}, BlobFields(), 0, DefaultIndexes(), false, false); }),
                CORVANE_WRITEERR)
          << nth;
    }
    EXPECT_EQ(FileNames(), std::vector<std::string>{"corvane.lck"}) << nth;
    EXPECT_FALSE(table->IsOpen());
    EXPECT_EQ(table->UseCount(), 0);
  }
}

// Bad definitions are refused by the index file, with the same clean-up.
TEST_F(DataTableFilesTest, RefusedIndexLeavesNoFiles) {
  TIndexDefinitions indexes = DefaultIndexes();
  indexes[1].IndexName = "";  // a secondary index needs a name
  indexes[1].KeyFieldCount = 1;
  indexes[1].KeyFields[0] = 1;
  EXPECT_EQ(RaisedCode([&] { Party.Create("DATI", PlainFields(), {}, 1, indexes); }), CORVANE_INDEXNAMEREQUIRED);
  EXPECT_EQ(RaisedCode([&] { Party.Create("DATI", PlainFields(), {}, 31, indexes); }), CORVANE_INDEXLIMIT);
  EXPECT_EQ(FileNames(), std::vector<std::string>{"corvane.lck"});
}

void ExpectFreshIndex(const TDataTable& table) {
  EXPECT_TRUE(table.MissingIndex());
  EXPECT_EQ(table.IndexCount(), 0);
  const TIndexDefinition& primary = table.GetIndexDefinition(0);
  EXPECT_TRUE(primary.IndexName.empty());
  EXPECT_TRUE(primary.KeyUnique);
  EXPECT_FALSE(primary.KeyDescending);
  EXPECT_FALSE(primary.KeyCaseInsensitive);
  EXPECT_EQ(primary.KeyFieldCount, 1);
  EXPECT_EQ(primary.KeyFields[0], kRecordIDFieldNum);
  EXPECT_EQ(primary.KeySize, 5);
  EXPECT_EQ(primary.KeyCompressionType, kcNone);
  EXPECT_FALSE(primary.NoKeyStatistics);
  const TIndexDefinition& text = table.GetIndexDefinition(kTextIndexPos);
  EXPECT_EQ(text.IndexName, "Sys Text");
  EXPECT_EQ(text.KeySize, 68);
  EXPECT_FALSE(text.KeyUnique);
  EXPECT_EQ(text.KeyCompressionType, kcFull);
  EXPECT_EQ(text.KeyFieldCount, 0);
  EXPECT_TRUE(text.NoKeyStatistics);
}

// A missing index file is made anew with the automatic primary index and
// the full-text index; nothing is kept as a backup.
TEST_F(DataTableFilesTest, MissingIndexIsRebuilt) {
  TIndexDefinitions indexes = DefaultIndexes();
  indexes[1].IndexName = "NAME";
  indexes[1].KeyFieldCount = 1;
  indexes[1].KeyFields[0] = 2;
  indexes[1].KeySize = 22;
  Party.Create("DATI", PlainFields(), {}, 1, indexes)->CloseTable(false, false);
  ASSERT_TRUE(std::filesystem::remove(Folder / "DATI.idx"));

  auto table = Party.Open("DATI");
  ExpectFreshIndex(*table);
  EXPECT_EQ(FileBytes(Folder / "DATI.idx").size(), kIndexHeaderAreaSize);
  EXPECT_FALSE(Exists("DATI.ibk"));
  table->CloseTable(false, false);
  // The rebuilt file opens like any other.
  auto again = Party.Open("DATI");
  EXPECT_FALSE(again->MissingIndex());
  EXPECT_EQ(again->GetIndexDefinition(kTextIndexPos).IndexName, "Sys Text");
}

// An index file that cannot be read is kept under the backup extension
// (replacing an older backup) before the new one is made.
TEST_F(DataTableFilesTest, UnreadableIndexIsKeptAsBackup) {
  Party.Make("DATI");
  std::vector<uint8_t> damaged = FileBytes(Folder / "DATI.idx");
  damaged.resize(100);
  PutFileBytes(Folder / "DATI.idx", damaged);
  PutFileBytes(Folder / "DATI.ibk", {1, 2, 3});

  auto table = Party.Open("DATI");
  ExpectFreshIndex(*table);
  EXPECT_EQ(FileBytes(Folder / "DATI.ibk"), damaged);
  EXPECT_EQ(FileBytes(Folder / "DATI.idx").size(), kIndexHeaderAreaSize);
}

// Other open errors propagate; the table is left closed with its use count
// restored, and the index file as it was.
TEST_F(DataTableFilesTest, FailedOpenLeavesTableClosed) {
  auto missing = Party.NewTable("NESSUNA");
  EXPECT_EQ(RaisedCode([&] { missing->OpenTable(false, true); }), CORVANE_OSENOENT);
  EXPECT_FALSE(missing->IsOpen());
  EXPECT_EQ(missing->UseCount(), 0);

  Party.Make("DATI");
  std::vector<uint8_t> index = FileBytes(Folder / "DATI.idx");
  index[8] = 9;  // an unknown version
  PutFileBytes(Folder / "DATI.idx", index);
  Party.Lock.Directory->SetKeepTablesOpen(true);
  auto table = Party.NewTable("DATI");
  EXPECT_EQ(RaisedCode([&] { table->OpenTable(false, true); }), CORVANE_BADSIGNATURE);
  EXPECT_FALSE(table->IsOpen());
  EXPECT_EQ(table->UseCount(), 0);
  EXPECT_EQ(FileBytes(Folder / "DATI.idx"), index);
  EXPECT_FALSE(Exists("DATI.ibk"));
}

// Renaming under another name, then with the backup extensions (over an
// older backup), then deleting.
TEST_F(DataTableFilesTest, RenameAndDelete) {
  Party.Make("DATI", BlobFields());
  Party.NewTable("DATI")->RenameTable(*Party.Lock.Directory, "NUOVA.dat", false);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"NUOVA.blb", "NUOVA.dat", "NUOVA.idx", "corvane.lck"}));
  PutFileBytes(Folder / "COPIA.dbk", {7});
  const std::vector<uint8_t> data = FileBytes(Folder / "NUOVA.dat");
  Party.NewTable("NUOVA")->RenameTable(*Party.Lock.Directory, "COPIA", true);
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"COPIA.bbk", "COPIA.dbk", "COPIA.ibk", "corvane.lck"}));
  EXPECT_EQ(FileBytes(Folder / "COPIA.dbk"), data);

  Party.Make("DATI", BlobFields());
  auto table = Party.NewTable("DATI");
  table->DeleteTable();
  EXPECT_EQ(FileNames(), (std::vector<std::string>{"COPIA.bbk", "COPIA.dbk", "COPIA.ibk", "corvane.lck"}));
  EXPECT_EQ(RaisedCode([&] { table->DeleteTable(); }), CORVANE_OSENOENT);
}

// A commit journal left beside a table goes where its table goes, and a
// new table of the name drops one that belonged to an earlier table.
TEST_F(DataTableFilesTest, TheCommitJournalFollowsItsTable) {
  const std::vector<uint8_t> pending = {1, 2, 3};
  Party.Make("DATI");
  PutFileBytes(Folder / "DATI.dat.jnl", pending);
  Party.NewTable("DATI")->RenameTable(*Party.Lock.Directory, "NUOVA", false);
  EXPECT_FALSE(Exists("DATI.dat.jnl"));
  EXPECT_EQ(FileBytes(Folder / "NUOVA.dat.jnl"), pending);
  Party.NewTable("NUOVA")->RenameTable(*Party.Lock.Directory, "COPIA", true);
  EXPECT_EQ(FileBytes(Folder / "COPIA.dbk.jnl"), pending);

  Party.Make("DATI");
  PutFileBytes(Folder / "DATI.dat.jnl", pending);
  Party.NewTable("DATI")->DeleteTable();
  EXPECT_FALSE(Exists("DATI.dat.jnl"));

  PutFileBytes(Folder / "DATI.dat.jnl", pending);
  Party.Make("DATI");
  EXPECT_FALSE(Exists("DATI.dat.jnl"));
}

// The index backup goes to a work folder and comes back over a changed
// index file; the backup is removed or moved home.
TEST_F(DataTableFilesTest, IndexBackupAndRestore) {
  TTestFolder work_folder;
  TDataDirectoryBase work(Party.Session(), "Work", work_folder.Path() + "/");
  Party.Make("DATI");
  auto table = Party.Open("DATI", true);
  const std::vector<uint8_t> before = FileBytes(Folder / "DATI.idx");
  table->InternalBackupIndex(work);
  EXPECT_EQ(FileBytes(work_folder / "DATI.ibk"), before);

  TIndexDefinition name_index;
  name_index.IndexName = "NAME";
  name_index.KeyFieldCount = 1;
  name_index.KeyFields[0] = 2;
  name_index.KeySize = 22;
  table->AddSecondaryIndex(name_index);
  table->FlushBuffers(true, false, true, false, false);
  ASSERT_NE(FileBytes(Folder / "DATI.idx"), before);
  ASSERT_EQ(table->IndexCount(), 1);

  table->InternalRestoreIndex(work, false, false);
  EXPECT_EQ(FileBytes(Folder / "DATI.idx"), before);
  EXPECT_EQ(table->IndexCount(), 0);
  EXPECT_FALSE(table->IndexExists("NAME"));
  // Not removed: moved into the table's own folder.
  EXPECT_FALSE(std::filesystem::exists(work_folder / "DATI.ibk"));
  EXPECT_EQ(FileBytes(Folder / "DATI.ibk"), before);

  table->InternalBackupIndex(*Party.Lock.Directory);
  table->InternalRestoreIndex(*Party.Lock.Directory, true, true);
  EXPECT_FALSE(Exists("DATI.ibk"));
}

// An encrypted table keeps its password's proof in the data header; a
// session that knows the password opens all three files, one that does not
// is refused, also when its password hook answers yes without adding one.
TEST_F(DataTableFilesTest, EncryptedTable) {
  TTableHeaderSettings settings;
  settings.Encrypted = true;
  settings.Password = "segreta";
  Party.Create("DATI", BlobFields(), settings)->CloseTable(false, false);
  EXPECT_TRUE(Party.Session().CheckForPassword("segreta"));

  TTableParty knows(Engine, Folder.Path());
  knows.Session().AddPassword("segreta");
  auto table = knows.Open("DATI");
  EXPECT_TRUE(table->Encrypted());
  EXPECT_EQ(table->Password(), "segreta");
  EXPECT_EQ(table->GetIndexDefinition(kTextIndexPos).IndexName, "Sys Text");
  table->CloseTable(false, false);

  TTableParty stranger(Engine, Folder.Path());
  auto refused = stranger.NewTable("DATI");
  EXPECT_EQ(RaisedCode([&] { refused->OpenTable(false, true); }), CORVANE_NOTSUFFTABLERIGHTS);
  int asked = 0;
  stranger.Session().SetPasswordCallback(&asked, [](void* data) {
    ++*static_cast<int*>(data);
    return true;
  });
  EXPECT_EQ(RaisedCode([&] { refused->OpenTable(false, true); }), CORVANE_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(refused->IsOpen());
}

}  // namespace
}  // namespace corvane
