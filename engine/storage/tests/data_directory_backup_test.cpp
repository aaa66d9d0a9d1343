/*
 * Backs up small tables from one folder, restores them into another and compares the resulting
 * files, log lines and progress reports. The fixture opens the source directory with three tables
 * and gathers what its callbacks report; each restore test opens the target directory itself. One
 * test walks a backup byte by byte and so fixes the file layout that the later tests rely on when
 * they damage or forge backups. The failure tests check both the answer and the folder, since a
 * refused restore must not leave stray or half-written files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "directory_fixture.h"
#include "engine/storage/backup_file.h"
#include "engine/storage/date_time.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"
#include "raised_code.h"

namespace corvane {
namespace {

using TBytes = std::vector<uint8_t>;

// One progress report: the file being worked on, such as "t3 (data)", and how far it has come.
struct TStep {
  std::string Text;
  uint16_t Percent;
};

// Source works on the folder "db" and Target on "other". Both write to the same Log, so a test
// that checks restore lines clears it after the backup; Steps is filled by Source alone.
class BackupTest : public DirectoryTest {
 protected:
  void SetUp() override {
    DirectoryTest::SetUp();
    std::filesystem::create_directory(Folder / "db");
    std::filesystem::create_directory(Folder / "other");
    Source = &OpenFakeDirectory(*Session, "Source", Folder / "db");
    // The callback has no captures; the fixture goes in as the first argument and comes back as
    // self.
    Source->SetLogCallback(this, [](void* self, const std::string& line) {
      static_cast<BackupTest*>(self)->Log.push_back(line);
    });
    Source->SetSteppedProgressCallback(this, [](void* self, const std::string& step, uint16_t pct) {
      static_cast<BackupTest*>(self)->Steps.push_back({step, pct});
    });
    // Three tables; the second has no BLOB fields.
    MakeTable(*Source, "t1", 1, std::string(300, 'a'));
    MakeTable(*Source, "t2", 0, "second table");
    MakeTable(*Source, "t3", 2, std::string(70000, 'c'));
  }
  TDataDirectory& Target(const std::string& sub = "other") {
    TDataDirectory& target = OpenFakeDirectory(*Session, "Target", Folder / sub);
    target.SetLogCallback(this, [](void* self, const std::string& line) {
      static_cast<BackupTest*>(self)->Log.push_back(line);
    });
    return target;
  }
  std::string Db(const std::string& name) { return Folder / ("db/" + name); }
  std::string Other(const std::string& name) { return Folder / ("other/" + name); }
  // Leaves out the lock file, which is there besides the table files, and sorts the names because
  // directory iteration has no fixed order.
  std::vector<std::string> TableFiles(const std::string& folder) {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename() != "corvane.lck") names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TDataDirectory* Source = nullptr;
  std::vector<std::string> Log;
  std::vector<TStep> Steps;
};

TEST_F(BackupTest, AnUncompressedBackupHoldsTheFilesAsTheyAre) {
  const std::string backup = Folder / "plain.bkp";
  const double before = Now();
  // "t2.dat" is given with its extension on purpose: the header must still list it as "t2".
  ASSERT_TRUE(Source->Backup(backup, "nightly", 0, {"t1", "t2.dat", "t3"}, false, false));
  const TBytes bytes = FileBytes(backup);
  // Stops a short file here, before the fixed fields in bytes 0..31 are read by offset.
  ASSERT_GE(bytes.size(), 41u);
  uint8_t digest[16];
  MD5DigestToBytes(Engine.Engine.SignatureDigest(), digest);
  EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 16), TBytes(digest, digest + 16));
  EXPECT_EQ(TBytes(bytes.begin() + 16, bytes.begin() + 24),
            (TBytes{0x70, 0xAD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
  // The creation time is a little-endian double in bytes 24..31 and must fall between the two
  // clock readings around the backup.
  const double created = GetLEFloat64(&bytes[24]);
  EXPECT_GE(created, before);
  EXPECT_LE(created, Now());

  // Walk the rest by hand: description, names, then each section.
  size_t at = 32;
  // A text is one length byte followed by its characters. "nightly" moves the position from 32 to
  // 32 + 1 + 7 = 40, where the table count starts.
  auto text = [&] {
    std::string s(bytes.begin() + std::ptrdiff_t(at) + 1,
                  bytes.begin() + std::ptrdiff_t(at) + 1 + bytes[at]);
    at += 1 + s.size();
    return s;
  };
  // The position moves first, so the value is read from 4 (or 8) bytes behind it.
  auto u32 = [&] { at += 4; return GetLE32(&bytes[at - 4]); };
  auto u64 = [&] { at += 8; return GetLE64(&bytes[at - 8]); };
  EXPECT_EQ(text(), "nightly");
  ASSERT_EQ(u32(), 3u);
  EXPECT_EQ(text(), "t1");
  EXPECT_EQ(text(), "t2");
  EXPECT_EQ(text(), "t3");
  for (const char* table : {"t1", "t2", "t3"}) {
    SCOPED_TRACE(table);
    const std::string base = table;
    EXPECT_EQ(text(), base + ".dat");
    const uint32_t blobs = u32();
    EXPECT_EQ(blobs, base == "t1" ? 1u : base == "t2" ? 0u : 2u);
    std::vector<std::string> files = {base + ".dat", base + ".idx"};
    // A table without BLOB fields has no .blb file, so the section of t2 ends after its index
    // file.
    if (blobs > 0) files.push_back(base + ".blb");
    for (size_t i = 0; i < files.size(); ++i) {
      // The data file's name was already read at the start of the section; only the files after it
      // carry their own name before the size.
      if (i > 0) {
        EXPECT_EQ(text(), files[i]);
      }
      const TBytes file = FileBytes(Db(files[i]));
      ASSERT_EQ(u64(), file.size());
      EXPECT_EQ(TBytes(bytes.begin() + std::ptrdiff_t(at),
                       bytes.begin() + std::ptrdiff_t(at + file.size())),
                file);
      at += file.size();
    }
  }
  // Nothing may follow the last section.
  EXPECT_EQ(at, bytes.size());
}

TEST_F(BackupTest, BackupInfoReadsOnlyTheHeader) {
  const std::string backup = Folder / "info.bkp";
  // The tables are named out of order to show that the header keeps the order given.
  ASSERT_TRUE(Source->Backup(backup, "with a description", 1, {"t2", "t1"}, false, false));
  std::string description;
  double created = 0;
  // The old entry shows that the list is replaced, not added to.
  std::vector<std::string> tables = {"stale"};
  ASSERT_TRUE(Source->BackupInfo(backup, description, created, tables));
  EXPECT_EQ(description, "with a description");
  EXPECT_GT(created, 0);
  EXPECT_EQ(tables, (std::vector<std::string>{"t2", "t1"}));

  PutFileBytes(Folder / "not.bkp", TBytes(64, 0x41));
  tables = {"stale"};
  EXPECT_FALSE(Source->BackupInfo(Folder / "not.bkp", description, created, tables));
  // A refused file empties the table list but leaves the description from the last good call.
  EXPECT_TRUE(tables.empty());
  EXPECT_EQ(description, "with a description");
  EXPECT_FALSE(Source->BackupInfo(Folder / "missing.bkp", description, created, tables));
}

TEST_F(BackupTest, RestoringOneTableWritesNothingElse) {
  const std::string backup = Folder / "three.bkp";
  ASSERT_TRUE(Source->Backup(backup, "", 0, {"t1", "t2", "t3"}, false, false));
  Log.clear();
  TDataDirectory& target = Target();
  // "absent" is not in the backup, yet the restore succeeds; names that are not found are passed
  // over without a log line.
  ASSERT_TRUE(target.Restore(backup, {"t2", "absent"}, false, false));
  EXPECT_EQ(TableFiles(Folder / "other"), (std::vector<std::string>{"t2.dat", "t2.idx"}));
  EXPECT_EQ(FileBytes(Other("t2.dat")), FileBytes(Db("t2.dat")));
  // One line each for the start, the backup read and the end, plus four for t2. The skipped t1 and
  // t3 leave no trace.
  ASSERT_EQ(Log.size(), 7u);
  // rfind with position 0 tests for a prefix; the time that ends the line cannot be known here.
  EXPECT_EQ(Log[0].rfind("Restore of database " + (Folder / "other") + " started at ", 0), 0u);
  EXPECT_EQ(Log[1], "Backup file " + backup + " read");
  EXPECT_EQ(Log[2], "Starting restore of table t2");
  EXPECT_EQ(Log[3], "Restoring table t2 (data) " + std::to_string(FileBytes(Db("t2.dat")).size()) + " bytes");
  EXPECT_EQ(Log[4], "Restoring table t2 (indexes) " + std::to_string(FileBytes(Db("t2.idx")).size()) + " bytes");
  EXPECT_EQ(Log[5], "Restore of table t2 completed");
  EXPECT_EQ(Log[6].rfind("Restore of database " + (Folder / "other") + " completed at ", 0), 0u);
}

TEST_F(BackupTest, BackupLogsEveryStepAndReportsProgress) {
  Session->SetProgress(4);  // a report every 25 %
  const std::string backup = Folder / "log.bkp";
  ASSERT_TRUE(Source->Backup(backup, "", 0, {"t3"}, false, false));
  const std::string db = Folder / "db";
  // These lines are compared whole, so the wording counts: the backup log says "(index)" where the
  // progress text says "(indexes)".
  const std::vector<std::string> expected_tail = {
      "Backup file " + backup + " created",
      "Starting backup of table t3",
      "Backing up table t3 (data) " + std::to_string(FileBytes(Db("t3.dat")).size()) + " bytes",
      "Backing up table t3 (index) " + std::to_string(FileBytes(Db("t3.idx")).size()) + " bytes",
      "Backing up table t3 (BLOBs) " + std::to_string(FileBytes(Db("t3.blb")).size()) + " bytes",
      "Backup of table t3 completed"};
  ASSERT_EQ(Log.size(), 8u);
  EXPECT_EQ(Log[0].rfind("Backup of database " + db + " started at ", 0), 0u);
  // The first and last lines hold times, so they are cut off here and checked by prefix.
  EXPECT_EQ(std::vector<std::string>(Log.begin() + 1, Log.end() - 1), expected_tail);
  EXPECT_EQ(Log[7].rfind("Backup of database " + db + " completed at ", 0), 0u);
  ASSERT_FALSE(Steps.empty());
  EXPECT_EQ(Steps.front().Text, "t3 (data)");
  EXPECT_EQ(Steps.front().Percent, 0);
  // Comparing the whole list shows that each of the three files reaches 100 once, in the order
  // data, indexes, BLOBs.
  std::vector<std::string> finished;
  for (const TStep& step : Steps)
    if (step.Percent == 100) finished.push_back(step.Text);
  EXPECT_EQ(finished, (std::vector<std::string>{"t3 (data)", "t3 (indexes)", "t3 (BLOBs)"}));
}

TEST_F(BackupTest, AFailedBackupLeavesNoFile) {
  const std::string backup = Folder / "failed.bkp";
  // t1 exists and comes first, but one missing table fails the backup as a whole.
  EXPECT_FALSE(Source->Backup(backup, "", 0, {"t1", "missing"}, false, false));
  EXPECT_FALSE(std::filesystem::exists(backup));
  ASSERT_FALSE(Log.empty());
  EXPECT_EQ(Log.back().rfind("Error during backup of database " + (Folder / "db") + " - ", 0), 0u);
}

// A backup whose sections name the given data and index files (10 bytes
// of 0x55 each, no BLOB file): forged names outside the folder as well.
struct TForgedSection {
  std::string Data, Index;
};
// Uses the regular backup writer, so the layout and signature are those of a real backup and only
// the names are forged.
void WriteForgedBackup(TDataEngine& engine, const std::string& path, const std::vector<TForgedSection>& sections) {
  PutFileBytes(path + ".src", TBytes(10, 0x55));
  TEngineFile source(engine);
  source.SetFileName(path + ".src");
  source.OpenFile();
  TEngineFile out(engine);
  out.SetFileName(path);
  out.CreateFile();
  TBackupFile backup(out);
  TBackupHeader header;
  header.Signature = engine.SignatureDigest();
  // The header lists "x" once per section whatever the sections hold, so the names there need not
  // match the section names.
  header.TableNames.assign(sections.size(), "x");
  backup.WriteHeader(header);
  for (const TForgedSection& section : sections) {
    // A BLOB count of 0 means that just a data and an index entry follow.
    backup.WriteSectionStart({section.Data, 0});
    // The same source serves both entries, so it is put back to its start before each.
    source.Seek(0, kSeekFromStart);
    // No name is passed for the data file, since the section start already holds it.
    backup.WriteFileEntry(nullptr, source, 0);
    source.Seek(0, kSeekFromStart);
    backup.WriteFileEntry(&section.Index, source, 0);
  }
}
void WriteForgedBackup(TDataEngine& engine, const std::string& path, const std::string& data_name,
                       const std::string& index_name) {
  WriteForgedBackup(engine, path, {{data_name, index_name}});
}

TEST_F(BackupTest, SectionNamesWithAPathAreRefused) {
  // In order: a relative path upwards, an absolute path, a path in the index name alone, an index
  // named after another table, and an index with the same name as the data file.
  struct TCase {
    std::string Data, Index;
  } cases[] = {{"../x.dat", "../x.idx"},
               {Folder / "x.dat", Folder / "x.idx"},
               {"x.dat", "../x.idx"},
               {"x.dat", "y.idx"},
               {"x.dat", "x.dat"}};
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Data + " " + c.Index);
    const std::string backup = Folder / ("forged" + std::to_string(++n) + ".bkp");
    WriteForgedBackup(Engine.Engine, backup, c.Data, c.Index);
    TDataDirectory& target = Target();
    // Cleared after the target is opened, so that what follows comes from this restore.
    Log.clear();
    EXPECT_FALSE(target.Restore(backup, {"x"}, false, false));
    // In the last three cases the data name is acceptable by itself, but its file must not stay
    // behind once the index name is refused.
    EXPECT_TRUE(TableFiles(Folder / "other").empty());
    // "../x.dat" seen from "other" and the absolute name both point here.
    EXPECT_FALSE(std::filesystem::exists(Folder / "x.dat"));
    ASSERT_FALSE(Log.empty());
    EXPECT_EQ(Log.back().rfind("Error during restore of database " + (Folder / "other") + " - ", 0), 0u);
    EXPECT_NE(Log.back().find("is not valid"), std::string::npos) << Log.back();
  }
}

// One refused section does not keep the others from being restored; the
// restore still answers false and logs the refusal.
TEST_F(BackupTest, ARefusedSectionLeavesTheOthersRestored) {
  const std::string backup = Folder / "mixed.bkp";
  // Good sections stand before and after the two bad ones. The third has a valid data name and is
  // refused only at its index.
  WriteForgedBackup(Engine.Engine, backup,
                    {{"y.dat", "y.idx"}, {"../x.dat", "../x.idx"}, {"x.dat", "../x.idx"}, {"z.dat", "z.idx"}});
  TDataDirectory& target = Target();
  Log.clear();
  // y and z are restored although the header names only "x": tables are picked by their section
  // names.
  EXPECT_FALSE(target.Restore(backup, {"x", "y", "z"}, false, false));
  EXPECT_EQ(TableFiles(Folder / "other"), (std::vector<std::string>{"y.dat", "y.idx", "z.dat", "z.idx"}));
  EXPECT_EQ(FileBytes(Other("y.dat")), TBytes(10, 0x55));
  EXPECT_FALSE(std::filesystem::exists(Folder / "x.dat"));
  EXPECT_FALSE(std::filesystem::exists(Folder / "x.idx"));
  const auto logged = [&](const std::string& line) { return std::find(Log.begin(), Log.end(), line) != Log.end(); };
  EXPECT_TRUE(logged("Restore of table y completed"));
  EXPECT_TRUE(logged("Restore of table z completed"));
  EXPECT_TRUE(logged("Restore of table file ../x.dat refused - The table or backup file '../x.dat' is not valid"));
  EXPECT_TRUE(logged("Restore of table file ../x.idx refused - The table or backup file '../x.idx' is not valid"));
  // The closing error repeats the first refusal, not the later one for ../x.idx.
  EXPECT_EQ(Log.back(), "Error during restore of database " + (Folder / "other") +
                            " - The table or backup file '../x.dat' is not valid");
}

// A restore over an existing table swaps the new files in only after the
// whole backup was read; a damaged backup leaves the old files unchanged.
TEST_F(BackupTest, ARestoreReplacesFilesOnlyWhenTheBackupIsWhole) {
  const std::string backup = Folder / "whole.bkp";
  ASSERT_TRUE(Source->Backup(backup, "", 0, {"t1", "t3"}, false, false));
  TDataDirectory& target = Target();
  MakeTable(target, "t1", 1, "old contents");
  const TBytes old_data = FileBytes(Other("t1.dat"));

  TBytes damaged = FileBytes(backup);
  // The cut falls in the section of t3, the last one. The section of t1 is complete, yet t1 must
  // not be replaced either.
  damaged.resize(damaged.size() - 100);
  PutFileBytes(Folder / "cut.bkp", damaged);
  EXPECT_FALSE(target.Restore(Folder / "cut.bkp", {"t1", "t3"}, false, false));
  EXPECT_EQ(FileBytes(Other("t1.dat")), old_data);
  // Neither files of t3 nor temporary files may remain after the failure.
  EXPECT_EQ(TableFiles(Folder / "other"), (std::vector<std::string>{"t1.blb", "t1.dat", "t1.idx"}));

  ASSERT_TRUE(target.Restore(backup, {"t1"}, false, false));
  EXPECT_EQ(FileBytes(Other("t1.dat")), FileBytes(Db("t1.dat")));
  EXPECT_EQ(TableFiles(Folder / "other"), (std::vector<std::string>{"t1.blb", "t1.dat", "t1.idx"}));
}

TEST_F(BackupTest, DamagedHeadersAreRefused) {
  const std::string backup = Folder / "h.bkp";
  ASSERT_TRUE(Source->Backup(backup, "", 0, {"t2"}, false, false));
  TBytes bytes = FileBytes(backup);
  // The empty description is a single length byte at 32, so the table count is at 33. Past it come
  // 4 bytes of count, 3 for "t2", 7 for "t2.dat" and 4 of BLOB count, which puts the data size at
  // 51. The counts written are 65535 and 4097; 0x80 in the top byte makes the size 2^63, one above
  // INT64_MAX.
  struct TCase {
    const char* Case;
    size_t Offset;
    std::vector<uint8_t> Value;
  } cases[] = {{"table count beyond the file", 33, {0xFF, 0xFF, 0x00, 0x00}},
               {"table count above the limit", 33, {0x01, 0x10, 0x00, 0x00}},
               {"a data size above INT64_MAX", 33 + 4 + 3 + 7 + 4, {0, 0, 0, 0, 0, 0, 0, 0x80}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Case);
    // Each case starts from the good bytes, so only one field is wrong at a time.
    TBytes damaged = bytes;
    std::copy(c.Value.begin(), c.Value.end(), damaged.begin() + std::ptrdiff_t(c.Offset));
    PutFileBytes(Folder / "d.bkp", damaged);
    TDataDirectory& target = Target();
    EXPECT_FALSE(target.Restore(Folder / "d.bkp", {"t2"}, false, false));
    EXPECT_TRUE(TableFiles(Folder / "other").empty());
  }
}

}  // namespace
}  // namespace corvane
