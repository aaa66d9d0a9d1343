/*
 * Checks the engine object through its life: default settings, the lock layout worked out by
 * Initialize, the locale list and sessions it owns, and the return to an idle state through Reset.
 * Settings and signature can be changed while the engine is idle and are refused once it is
 * initialized, so a test copies Settings(), edits the copy and hands it to SetSettings before
 * Initialize or after Reset. The version helpers are static and need no engine. Session clean-up
 * is observed through a directory class that writes to a global list when it is destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/file_identity.h"
#include "engine/storage/md5_digest.h"

namespace corvane {
namespace {

TEST(DataEngine, DefaultSettings) {
  TDataEngine engine;
  const TDataEngineSettings& s = engine.Settings();
  EXPECT_FALSE(engine.Initialized());
  EXPECT_FALSE(engine.IsServer());
  EXPECT_FALSE(s.LargeFileSupport);
  EXPECT_EQ(s.LockFileName, "corvane.lck");
  // Temporary tables use the same three extensions as ordinary ones, so .dat, .idx and .blb each
  // appear twice.
  const std::vector<std::pair<std::string, std::string>> extensions = {
      {s.DataExtension, ".dat"},        {s.IndexExtension, ".idx"},        {s.BlobExtension, ".blb"},
      {s.DataBackupExtension, ".dbk"},  {s.IndexBackupExtension, ".ibk"},  {s.BlobBackupExtension, ".bbk"},
      {s.DataUpgradeExtension, ".dup"}, {s.IndexUpgradeExtension, ".iup"}, {s.BlobUpgradeExtension, ".bup"},
      {s.DataTempExtension, ".dat"},    {s.IndexTempExtension, ".idx"},    {s.BlobTempExtension, ".blb"}};
  for (const auto& [actual, expected] : extensions) EXPECT_EQ(actual, expected);
  EXPECT_FALSE(s.TempTablesInDataDirectory);
  EXPECT_EQ(s.MaxDataBufferSize, 32768);
  EXPECT_EQ(s.MaxDataBufferCount, 8192);
  EXPECT_EQ(s.MaxIndexBufferSize, 65536);
  EXPECT_EQ(s.MaxIndexBufferCount, 8192);
  EXPECT_EQ(s.MaxBlobBufferSize, 32768);
  EXPECT_EQ(s.MaxBlobBufferCount, 8192);
  EXPECT_EQ(s.FilterIndexThreshhold, 1);
  for (uint16_t wait : {s.ReadLockWaitTime, s.WriteLockWaitTime, s.TransLockWaitTime}) EXPECT_EQ(wait, 3);
  for (uint16_t tries : {s.ReadLockRetries, s.WriteLockRetries, s.TransLockRetries}) EXPECT_EQ(tries, 32768);
  EXPECT_EQ(s.MaxReadLockCount, 100);
  EXPECT_EQ(engine.Signature(), kDefaultEngineSignature);
  EXPECT_EQ(engine.SignatureDigest(), MD5DigestOfString(kDefaultEngineSignature));
  EXPECT_EQ(engine.LockLayout().ReadLockByte, 0) << "no layout before Initialize";
}

// One row per file size mode. The lock bytes hang together: in normal mode TransLockByte is
// FileLockByte less 65,535 (0xFFFFFFFF - 0xFFFF = 0xFFFF0000), ReadLockByte lies 4,096 lower
// (0xFFFEF000), and SemaphoreLockByte is FileLockByte less the record maximum (0xFFFFFFFF -
// 200,000,000 = 0xF4143DFF).
struct TLayoutCase {
  bool LargeFileSupport;
  int64_t MaximumFileSize;
  int32_t MaximumNumRecords;
  int64_t FileLockByte, TransLockByte, ReadLockByte, SemaphoreLockByte;
};

class DataEngineLayout : public testing::TestWithParam<TLayoutCase> {};

TEST_P(DataEngineLayout, InitializeDerivesTheLockBytes) {
  const TLayoutCase& c = GetParam();
  TDataEngine engine;
  // Settings() gives a const reference, so the test edits a copy. The flag must be set before
  // Initialize, which fixes the layout and from then on blocks SetSettings.
  TDataEngineSettings settings = engine.Settings();
  settings.LargeFileSupport = c.LargeFileSupport;
  engine.SetSettings(settings);
  engine.Initialize("other.lck");
  ASSERT_TRUE(engine.Initialized());
  EXPECT_EQ(engine.Settings().LockFileName, "other.lck");

  const TDataEngineLockLayout& l = engine.LockLayout();
  EXPECT_EQ(l.MaximumFileSize, c.MaximumFileSize);
  EXPECT_EQ(l.MaximumNumRecords, c.MaximumNumRecords);
  EXPECT_EQ(l.FileLockByte, c.FileLockByte);
  // Record locks start at the same byte as the file lock, and the write and transaction write
  // locks start at the read lock byte, so the case row needs no columns for them.
  EXPECT_EQ(l.RecordLockByte, c.FileLockByte);
  EXPECT_EQ(l.TransLockByte, c.TransLockByte);
  EXPECT_EQ(l.ReadLockByte, c.ReadLockByte);
  EXPECT_EQ(l.WriteLockByte, c.ReadLockByte);
  EXPECT_EQ(l.TransWriteLockByte, c.ReadLockByte);
  EXPECT_EQ(l.SemaphoreLockByte, c.SemaphoreLockByte);
  EXPECT_EQ(l.FileLockRange, 65535);
  EXPECT_EQ(l.TransLockRange, 4096);
  EXPECT_EQ(l.ReadLockRange, 65535);
  EXPECT_EQ(l.WriteLockRange, 65535);
  // Equal to 65,535 x 4,096, the read lock range times the transaction lock range.
  EXPECT_EQ(l.TransWriteLockRange, 268'431'360);
  EXPECT_EQ(l.RecordLockRange, c.MaximumNumRecords);
  EXPECT_EQ(l.SemaphoreLockRange, 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DataEngineLayout,
    testing::Values(TLayoutCase{false, 4'000'000'000, 200'000'000, 0xFFFFFFFF, 0xFFFF0000, 0xFFFEF000,
                                0xF4143DFF},
                    TLayoutCase{true, 0x1DCD650000, 1'000'000'000, 0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFF0000,
                                0x7FFFFFFFFFFEF000, 0x7FFFFFFFC46535FF}),
    [](const testing::TestParamInfo<TLayoutCase>& info) {
      // The suffix replaces the default index in the test name. GoogleTest requires suffixes to be
      // unique and made of letters, digits or underscores.
      return info.param.LargeFileSupport ? "LargeFile" : "Normal";
    });

TEST(DataEngine, SettingsAreRefusedWhileInitialized) {
  TDataEngine engine;
  engine.Initialize("corvane.lck");
  TDataEngineSettings settings = engine.Settings();
  settings.DataExtension = ".xyz";
  try {
    engine.SetSettings(settings);
    // Reached when SetSettings raises nothing. FAIL returns from the test, so the checks below do
    // not run on an engine in the wrong state.
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation when the engine is active");
  }
  EXPECT_THROW(engine.SetSignature("x"), EDatabaseError);
  // A refused call must leave the old value in place. After Reset the very same copy is accepted,
  // which shows that the engine's state was the obstacle and not the settings.
  EXPECT_EQ(engine.Settings().DataExtension, ".dat");
  engine.Reset();
  EXPECT_FALSE(engine.Initialized());
  engine.SetSettings(settings);
  EXPECT_EQ(engine.Settings().DataExtension, ".xyz");
}

TEST(DataEngine, HeadersCarryTheEngineOrTheDefaultSignature) {
  TDataEngine engine;
  engine.SetSignature("Another signature");
  EXPECT_EQ(engine.Signature(), "Another signature");
  EXPECT_EQ(engine.SignatureDigest(), MD5DigestOfString("Another signature"));

  // The accepted set holds the engine's own digest and the default one, so tables written under
  // the default signature still open after SetSignature.
  const TAcceptedSignatures accepted = engine.AcceptedSignatures();
  const TErrorContext table{.TableName = "DATI"};
  CheckFileIdentity(kCurrentVersionNum, MD5DigestOfString("Another signature"), accepted, table);
  CheckFileIdentity(kCurrentVersionNum, MD5DigestOfString(kDefaultEngineSignature), accepted, table);
  for (const TMD5Digest& other : {MD5DigestOfString("Some other text"), TMD5Digest{}}) {
    try {
      CheckFileIdentity(kCurrentVersionNum, other, accepted, table);
      FAIL();
    } catch (const ECorvaneEngineError& e) {
      EXPECT_EQ(e.ErrorCode, CORVANE_BADSIGNATURE);
      // The table name travels from the error context passed in to the exception raised.
      EXPECT_EQ(e.ErrorTableName, "DATI");
    }
  }
}

TEST(DataEngine, InitializeFillsTheLocaleListAndResetEmptiesIt) {
  TDataEngine engine;
  EXPECT_EQ(engine.LocaleList().Count(), 0);
  engine.Initialize("corvane.lck");
  ASSERT_GT(engine.LocaleList().Count(), 1);
  EXPECT_EQ(engine.LocaleList().ConvertIDToLocaleConstant(0), "ANSI Standard");
  engine.Reset();
  // The list belongs to the initialized state: empty before Initialize, filled by it and emptied
  // again by Reset.
  EXPECT_EQ(engine.LocaleList().Count(), 0);
}

TEST(DataEngine, Versions) {
  const char* expected[] = {"1.00", "1.02", "1.04", "1.08", "2.00", "3.00", "4.00", "", ""};
  for (uint8_t v = 0; v < 9; ++v) {
    // Versions 0 to 6 have a text; 7, 8 and 255 give an empty string instead of an error. The cast
    // to int makes a failure print a number, since a uint8_t would print as a character.
    EXPECT_EQ(TDataEngine::VersionToStr(v), expected[v]) << int(v);
    EXPECT_EQ(TDataEngine::ValidVersion(v), v <= 6) << int(v);
  }
  EXPECT_EQ(TDataEngine::VersionToStr(255), "");
}

TEST(DataEngine, RandomStaysInRange) {
  TDataEngine engine;
  engine.Initialize("corvane.lck");
  // The result lies below the argument, so 1 leaves just 0. An argument of 0 has no value below it
  // and gives 0 as well.
  EXPECT_EQ(engine.Random(0), 0u);
  EXPECT_EQ(engine.Random(1), 0u);
  for (int i = 0; i < 200; ++i) EXPECT_LT(engine.Random(7), 7u);
}

// Each session opens one directory whose destruction logs the session.
std::vector<int>* gFreed = nullptr;

class TLoggingDirectory : public TDataDirectoryBase {
 public:
  TLoggingDirectory(TDataSession& owner, const std::string& name, const std::string& path)
      : TDataDirectoryBase(owner, name, path) {}
  // The name must be a number: std::stoi throws on other text, and an exception leaving a
  // destructor ends the program. gFreed must point to a live list whenever such a directory dies.
  ~TLoggingDirectory() override { gFreed->push_back(std::stoi(Name())); }
};

std::unique_ptr<TDataDirectoryBase> MakeLoggingDirectory(TDataSession& owner, const std::string& name,
                                                         const std::string& path) {
  return std::make_unique<TLoggingDirectory>(owner, name, path);
}

TEST(DataEngine, SessionsAreOwnedAndResetFreesThemLastFirst) {
  // Declared before the engine, so that it outlives the engine if an assertion ends the test early
  // and the sessions are freed during unwinding of the scope.
  std::vector<int> freed;
  gFreed = &freed;
  TDataEngine engine;
  engine.Initialize("corvane.lck");
  for (int i = 1; i <= 3; ++i) {
    TDataSession* s = engine.StartDataSession();
    ASSERT_EQ(engine.DataSession(i - 1), s);
    EXPECT_EQ(&s->DataEngine(), &engine);
    // The factory has to be set before the directory is opened, or the session would not build the
    // logging class.
    s->SetDataDirectoryFactory(MakeLoggingDirectory);
    s->OpenDataDirectory(std::to_string(i), "/tmp", false, false, false);
  }
  EXPECT_EQ(engine.DataSessionCount(), 3u);
  EXPECT_EQ(engine.DataSession(3), nullptr);

  TDataEngine other;
  TDataSession* foreign = other.StartDataSession();
  // A session of another engine is ignored: neither engine's count changes, and the session stays
  // with its owner.
  engine.CloseDataSession(foreign);
  EXPECT_EQ(engine.DataSessionCount(), 3u);
  EXPECT_EQ(other.DataSessionCount(), 1u);

  engine.CloseDataSession(engine.DataSession(1));
  EXPECT_EQ(freed, (std::vector<int>{2}));
  engine.Reset();
  // Closing index 1 frees session 2 and leaves 1 and 3. Reset then works from the end of the list,
  // 3 before 1, which gives 2, 3, 1.
  EXPECT_EQ(freed, (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(engine.DataSessionCount(), 0u);
  EXPECT_FALSE(engine.Initialized());
  // The session left in the second engine opened no logging directory, so nothing writes through
  // the pointer when that engine is destroyed.
  gFreed = nullptr;
}

}  // namespace
}  // namespace corvane
