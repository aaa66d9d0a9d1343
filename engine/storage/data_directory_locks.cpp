/*
 * Coordinates the sessions that share a database directory through byte-range locks on one lock
 * file, which also stores the list of table names. A table's position in that list gives its id,
 * so the same order must hold for everyone using the file. Open creates or loads the list, and
 * AddDataTable extends it under a guard lock, with an update count telling others when to reread.
 * Directory-wide transaction and commit locks use ranges of their own. When the file is read-only
 * or cannot be opened, lock calls succeed without touching it.
 */
#include "engine/storage/data_directory_locks.h"

#include <algorithm>
#include <exception>

#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/numbers.h"
#include "engine/storage/os_system.h"

namespace corvane {
namespace {

// The guard of the lock file always uses these, whatever the settings.
constexpr uint32_t kGuardRetries = 32768;
constexpr uint32_t kGuardWait = 3;

// Retries come on top of the first try: 10 retries make 11 tries with 10 pauses of 100 ms, so a
// creating or opening loop in Open sleeps for about 1 second before it gives up.
constexpr uint32_t kDiskOpenRetries = 10;
constexpr uint32_t kDiskOpenWait = 100;
constexpr uint32_t kMemoryOpenRetries = 32768;
constexpr uint32_t kMemoryOpenWait = 5;

// Names are cut to this length when listed from disk and also before the lookup in AddDataTable,
// so both sides compare the same form. Names that agree in their first 255 characters share one
// entry.
constexpr size_t kMaxStoredNameLength = 255;

// The in-memory directory is the one named "Memory", blanks around ignored.
bool IsMemoryDirectoryName(const std::string& name) {
  // An empty or blank name is not the in-memory directory. For " Memory " the first and last
  // positions are 1 and 6, which cuts out the 6 characters between the blanks.
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = name.find_last_not_of(' ');
  return CompareLocaleText(0, name.substr(first, last - first + 1), "Memory", true) == 0;
}

}  // namespace

// The lock file's initialiser reads FDataEngine, so that member must stay declared before
// FLockFile in the class. Nothing is opened here; Open does that.
TDataDirectoryLocks::TDataDirectoryLocks(TDataDirectoryBase& owner)
    : FDataDirectory(owner),
      FDataEngine(owner.DataSession().DataEngine()),
      FLockFile(FDataEngine, owner.Directory() + FDataEngine.Settings().LockFileName,
                IsMemoryDirectoryName(owner.Name())) {
  FOpenRetries = FLockFile.InMemory() ? kMemoryOpenRetries : kDiskOpenRetries;
  FOpenWait = FLockFile.InMemory() ? kMemoryOpenWait : kDiskOpenWait;
}

TDataDirectoryLocks::~TDataDirectoryLocks() {
  ClearTableLocks();
  FLockFile.Close();
}

std::string TDataDirectoryLocks::ProperDataDirectoryName() const {
  // The session gives a local path trimmed and ending in one "/".
  std::string name = FDataDirectory.Directory();
  // "/data/" becomes "/data", while the root "/" stays as it is. An empty path, as the in-memory
  // directory has, falls back to the database name.
  if (name.size() > 1 && name.back() == '/') name.pop_back();
  return name.empty() ? FDataDirectory.Name() : name;
}

const TDataEngineLockLayout& TDataDirectoryLocks::Layout() const {
  return FDataEngine.LockLayout();
}

void TDataDirectoryLocks::RaiseDirectoryError(uint16_t code) const {
  RaiseError(code, {.DatabaseName = ProperDataDirectoryName()});
}

void TDataDirectoryLocks::SetOpenRetries(uint32_t retries, uint32_t wait_ms) {
  FOpenRetries = retries;
  FOpenWait = wait_ms;
}

// --- Primitives ---

bool TDataDirectoryLocks::LockSlot(uint16_t& slot, uint32_t retries, uint32_t wait_ms,
                                   int64_t range_start) {
  // A drawn 0 is raised to 1, so slot 0 is not handed out.
  auto draw = [this] { return uint16_t(std::max<uint32_t>(1, FDataEngine.Random(kMaxLockSlot + 1))); };
  if (FReadOnly) {
    slot = draw();
    return true;
  }
  return RetryLock(retries, wait_ms, [&] {
    // Each try draws a new slot, so one taken by another reader does not block this one for long.
    // The slot that succeeded is left in the caller's variable, and the unlock must be given the
    // same one.
    slot = draw();
    return FLockFile.LockRegion(SlotRegion(range_start, slot));
  });
}

bool TDataDirectoryLocks::UnlockSlot(uint16_t slot, int64_t range_start) {
  return FReadOnly || FLockFile.UnlockRegion(SlotRegion(range_start, slot));
}

bool TDataDirectoryLocks::LockRange(uint32_t retries, uint32_t wait_ms, const TLockRegion& region) {
  return FReadOnly ||
         RetryLock(retries, wait_ms, [&] { return FLockFile.LockRegion(region); });
}

bool TDataDirectoryLocks::UnlockRange(const TLockRegion& region) {
  return FReadOnly || FLockFile.UnlockRegion(region);
}

void TDataDirectoryLocks::ReadLockLockFile() {
  // A reader locks a single slot of the guard range, so several readers can hold it together.
  // FLockSlot remembers one slot only, so a second read lock before the unlock would lose the
  // first.
  if (!LockSlot(FLockSlot, kGuardRetries, kGuardWait, LockFileGuardRegion(Layout()).Start))
    RaiseDirectoryError(CORVANE_LOCKREADLOCK);
}

void TDataDirectoryLocks::ReadUnlockLockFile() {
  if (!UnlockSlot(FLockSlot, LockFileGuardRegion(Layout()).Start))
    RaiseDirectoryError(CORVANE_LOCKREADUNLOCK);
}

void TDataDirectoryLocks::WriteLockLockFile() {
  // Covers the whole guard range, so it has to wait until no reader holds a slot in it.
  if (!LockRange(kGuardRetries, kGuardWait, LockFileGuardRegion(Layout())))
    RaiseDirectoryError(CORVANE_LOCKWRITELOCK);
}

void TDataDirectoryLocks::WriteUnlockLockFile() {
  if (!UnlockRange(LockFileGuardRegion(Layout()))) RaiseDirectoryError(CORVANE_LOCKWRITEUNLOCK);
}

// --- Names ---

void TDataDirectoryLocks::ClearTableLocks() { FDataTableLocksList.clear(); }

void TDataDirectoryLocks::BuildTableLocks() {
  ClearTableLocks();
  std::vector<std::string> names;
  FDataEngine.FileRegistry().GetFileNames(
      FLockFile.InMemory(), FDataDirectory.Directory() + "*" + FDataEngine.Settings().DataExtension,
      false, false, names);
  // Ids above the limit would have no lock bytes of their own; such tables
  // get 9480 when they are opened shared.
  if (names.size() > size_t(kMaxLockTables)) names.resize(kMaxLockTables);
  // Ids start at 1 and follow the list order: the entry at index 0 gets id 1.
  for (const std::string& name : names)
    FDataTableLocksList.push_back(std::make_unique<TDataTableLocks>(
        *this, int32_t(FDataTableLocksList.size() + 1), name.substr(0, kMaxStoredNameLength)));
}

std::vector<uint8_t> TDataDirectoryLocks::EncodedEntries() const {
  std::vector<uint8_t> entries;
  for (const auto& table_locks : FDataTableLocksList) table_locks->Write(entries);
  return entries;
}

// Returns true only when the list was read again. Callers hold the guard lock meanwhile, so that
// no writer changes the file between the count and the names.
bool TDataDirectoryLocks::LoadLockFile() {
  if (FReadOnly) return false;
  TEngineFileLock lock(FLockFile.EngineFile());
  const uint32_t update_count = FLockFile.ReadUpdateCount();
  if (FUpdateCountKnown && update_count == FUpdateCount) return false;
  const std::vector<uint8_t> block = FLockFile.ReadNameBlock();
  // Every entry is checked before the list changes, so a damaged file
  // leaves it as it was.
  std::vector<std::unique_ptr<TDataTableLocks>> added;
  const uint8_t* next = block.data();
  const uint8_t* end = block.data() + block.size();
  for (size_t index = 0; next != end; ++index) {
    if (index >= size_t(kMaxLockTables)) RaiseError(CORVANE_HEADERCORRUPT, {.TableName = FLockFile.FileName()});
    auto entry = std::make_unique<TDataTableLocks>(*this, int32_t(index + 1));
    if (!entry->Read(next, end)) RaiseError(CORVANE_HEADERCORRUPT, {.TableName = FLockFile.FileName()});
    // Entries already known are checked and then dropped, because pointers to the existing objects
    // have been handed out. With 3 known and 5 in the file, only indexes 3 and 4 are added, as ids
    // 4 and 5.
    if (index >= FDataTableLocksList.size()) added.push_back(std::move(entry));
  }
  for (auto& entry : added) FDataTableLocksList.push_back(std::move(entry));
  // Stored only after a complete read, so a failed one is tried again at the next call.
  FUpdateCount = update_count;
  FUpdateCountKnown = true;
  return true;
}

void TDataDirectoryLocks::SaveLockFile() {
  if (FReadOnly) return;
  // Writes the whole list, not just the new entry. The caller must hold the write guard and have
  // loaded the file first, or names added by others would be lost.
  TEngineFileLock lock(FLockFile.EngineFile());
  const uint32_t update_count = uint32_t(NextWrappedID(int32_t(FUpdateCount)));
  FLockFile.WriteImage(LockFileImage(update_count, EncodedEntries()));
  FUpdateCount = update_count;
  FUpdateCountKnown = true;
}

// --- Open ---

void TDataDirectoryLocks::Open() {
  const uint32_t tries = FOpenRetries + 1;
  // Only a failed try raises the counter; a created file, or one that another opener made first,
  // leaves the loop at once.
  for (uint32_t made = 0; made < tries && !FLockFile.Exists();) {
    try {
      BuildTableLocks();
      const uint32_t update_count = uint32_t(NextWrappedID(0));
      if (FLockFile.CreateIfAbsent(LockFileImage(update_count, EncodedEntries()))) {
        FUpdateCount = update_count;
        FUpdateCountKnown = true;
      } else {
        // Another opener made it first: its names count, not ours.
        ClearTableLocks();
      }
      break;
    } catch (const std::exception&) {
      ClearTableLocks();
      if (++made < tries) SleepMs(FOpenWait);
    }
  }
  bool rebuilt = false;
  for (uint32_t made = 0; made < tries && !FLockFile.IsOpen() && FLockFile.Exists();) {
    try {
      FLockFile.Open();
      FReadOnly = FLockFile.ReadOnly();
      // The list is empty unless this object has just created or rebuilt the file; in those cases
      // its names are already the ones in the file.
      if (FDataTableLocksList.empty()) {
        ReadLockLockFile();
        try {
          LoadLockFile();
        } catch (...) {
          // Unlocks without raising, so that an unlock failure does not replace the load error.
          UnlockSlot(FLockSlot, LockFileGuardRegion(Layout()).Start);
          throw;
        }
        ReadUnlockLockFile();
      }
    } catch (const ECorvaneEngineError& e) {
      // Closing makes the loop condition true again, and the mark taken from the failed open is
      // reset with it.
      FLockFile.Close();
      FReadOnly = false;
      if (e.ErrorCode == CORVANE_HEADERCORRUPT) {
        // Damaged: rebuilt as a new one is made when nobody holds it.
        if (rebuilt || !RebuildLockFile()) throw;
        rebuilt = true;
      }
      if (++made < tries) SleepMs(FOpenWait);
    } catch (const std::exception&) {
      FLockFile.Close();
      FReadOnly = false;
      if (++made < tries) SleepMs(FOpenWait);
    }
  }
  // With no lock file open, the object goes on as read-only, and its lock calls then succeed
  // without a file.
  if (!FLockFile.IsOpen()) FReadOnly = true;
}

bool TDataDirectoryLocks::RebuildLockFile() {
  ClearTableLocks();
  BuildTableLocks();
  const uint32_t update_count = uint32_t(NextWrappedID(0));
  // When the file is in use, the names gathered from disk are dropped, as their order may differ
  // from the one the holders use.
  if (!FLockFile.RebuildIfUnused(LockFileImage(update_count, EncodedEntries()))) {
    ClearTableLocks();
    return false;
  }
  FUpdateCount = update_count;
  FUpdateCountKnown = true;
  return true;
}

// --- Entries ---

void TDataDirectoryLocks::CheckTableLimit() const {
  // Called before an entry is added, so a list that already holds kMaxLockTables entries is full.
  if (FDataTableLocksList.size() >= size_t(kMaxLockTables)) RaiseDirectoryError(CORVANE_DATABASEFULL);
}

int32_t TDataDirectoryLocks::FindDataTable(const std::string& table_name) const {
  for (size_t index = 0; index < FDataTableLocksList.size(); ++index)
    if (SameTextAnsi(FDataTableLocksList[index]->TableName(), table_name)) return int32_t(index);
  return -1;
}

TDataTableLocks* TDataDirectoryLocks::AddDataTable(const std::string& table_name) {
  const std::string name = table_name.substr(0, kMaxStoredNameLength);
  WriteLockLockFile();
  TDataTableLocks* result = nullptr;
  try {
    // Reloading under the write guard finds a table that another session added meanwhile, and
    // makes a new entry follow the last one in the file.
    LoadLockFile();
    const int32_t index = FindDataTable(name);
    if (index >= 0) {
      result = FDataTableLocksList[size_t(index)].get();
    } else {
      CheckTableLimit();
      FDataTableLocksList.push_back(
          std::make_unique<TDataTableLocks>(*this, int32_t(FDataTableLocksList.size() + 1), name));
      try {
        SaveLockFile();
      } catch (...) {
        // Takes the entry back out, so that the list in memory does not hold an id the file lacks.
        FDataTableLocksList.pop_back();
        throw;
      }
      result = FDataTableLocksList.back().get();
    }
  } catch (...) {
    UnlockRange(LockFileGuardRegion(Layout()));
    throw;
  }
  WriteUnlockLockFile();
  return result;
}

// --- Directory-wide locks ---

void TDataDirectoryLocks::TransLockDataDirectory() {
  const TDataEngineSettings& settings = FDataEngine.Settings();
  if (!LockRange(settings.TransLockRetries, settings.TransLockWaitTime, DirectoryTransRegion(Layout())))
    RaiseDirectoryError(CORVANE_TRANSLOCK);
  // The marks are set only once the range is held, and only on tables in the list at that moment.
  for (auto& table_locks : FDataTableLocksList) table_locks->FLockStates.Include(lsTransLocked);
}

void TDataDirectoryLocks::TransUnlockDataDirectory() {
  // A failed unlock raises before the marks are cleared, so the tables still show as locked.
  if (!UnlockRange(DirectoryTransRegion(Layout()))) RaiseDirectoryError(CORVANE_TRANSUNLOCK);
  for (auto& table_locks : FDataTableLocksList) table_locks->FLockStates.Exclude(lsTransLocked);
}

void TDataDirectoryLocks::TransWriteLockDataDirectory() {
  const TDataEngineSettings& settings = FDataEngine.Settings();
  // Works like the transaction lock but on the commit range, with the write-lock retry settings.
  // Failure raises the same code, CORVANE_TRANSLOCK.
  if (!LockRange(settings.WriteLockRetries, settings.WriteLockWaitTime, DirectoryCommitRegion(Layout())))
    RaiseDirectoryError(CORVANE_TRANSLOCK);
  for (auto& table_locks : FDataTableLocksList) table_locks->FLockStates.Include(lsWriteLocked);
}

void TDataDirectoryLocks::TransWriteUnlockDataDirectory() {
  if (!UnlockRange(DirectoryCommitRegion(Layout()))) RaiseDirectoryError(CORVANE_TRANSUNLOCK);
  for (auto& table_locks : FDataTableLocksList) table_locks->FLockStates.Exclude(lsWriteLocked);
}

}  // namespace corvane
