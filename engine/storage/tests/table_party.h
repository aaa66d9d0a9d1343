// Pieces of the shared-table tests: one party (session, directory and its
// lock file) whose record, table and semaphore locks make a few quick
// tries, tables made and opened through it, records appended through the
// cache, and a count of the lock calls that reach one file.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/os_file.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/lock_party.h"
#include "engine/storage/tests/table_fields.h"

namespace corvane {

inline std::vector<TFieldDefinition> PlainFields() {
  return Layout({Field(1, "ID", dtInteger), Field(2, "NAME", dtString, 20)});
}

inline std::vector<TFieldDefinition> BlobFields() {
  return Layout({Field(1, "ID", dtInteger), Field(2, "NOTE", dtBlob, 0, stMemo)});
}

// The automatic primary index and an empty full-text index.
inline TIndexDefinitions DefaultIndexes() {
  TIndexDefinitions indexes;
  indexes[0] = AutoPrimaryIndexDefinition();
  indexes[kTextIndexPos] = NewTextIndexDefinition();
  return indexes;
}

class TTableParty {
 public:
  TTableParty(TLockEngine& engine, const std::string& folder) : Lock(engine, folder) {
    Lock.Session->SetLockRetries(2);
    Lock.Session->SetLockWait(1);
  }

  TDataSession& Session() const { return *Lock.Session; }

  std::unique_ptr<TDataTable> NewTable(const std::string& name, bool exclusive = false) {
    auto table = std::make_unique<TDataTable>(*Lock.Directory, Lock.Locks.get());
    table->SetTableName(name);
    table->SetExclusive(exclusive);
    return table;
  }
  // A new table left open exclusively.
  std::unique_ptr<TDataTable> Create(const std::string& name, const std::vector<TFieldDefinition>& fields,
                                     const TTableHeaderSettings& settings = {},
                                     uint8_t number_of_indexes = 0,
                                     const TIndexDefinitions& indexes = DefaultIndexes()) {
    auto table = NewTable(name, true);
    table->CreateTable(settings, fields, number_of_indexes, indexes, false, false);
    return table;
  }
  // A new table, made and closed.
  void Make(const std::string& name, const std::vector<TFieldDefinition>& fields = PlainFields()) {
    Create(name, fields)->CloseTable(false, false);
  }
  std::unique_ptr<TDataTable> Open(const std::string& name, bool exclusive = false) {
    auto table = NewTable(name, exclusive);
    table->OpenTable(false, true);
    return table;
  }

  TLockParty Lock;
};

// Another process with its own engine and party on folder, the table open
// shared there; body's answer is the process's exit status. Start it while
// this process holds no byte-range lock, so it inherits none of them.
inline std::unique_ptr<TChildProcess> OtherProcess(
    const std::string& folder, const std::string& table_name,
    std::function<int(TDataTable& table, const TPipeChannel& parent)> body) {
  return std::make_unique<TChildProcess>([=](const TPipeChannel& parent) {
    TLockEngine engine;
    TTableParty party(engine, folder);
    auto table = party.Open(table_name);
    return body(*table, parent);
  });
}

// Appends a record with this id through the cache (no flush). The caller
// holds what the record needs (a write lock on a shared table).
inline void AppendRecord(TDataTable& table, int32_t id) {
  TRecord* record = nullptr;
  ASSERT_TRUE(table.GetRecord(nullptr, table.PhysicalRecordsUsed() + 1, false, rdNone, record));
  record->SetStatus(rsInUse);
  record->SetOriginalNumber(uint32_t(record->Number()));
  record->SetID(id);
  const TFieldDefinition& first = *table.GetFieldDefinitionByPos(1);
  SetFieldNull(record->Data(), first, false);
  PutLEInt32(FieldValue(record->Data(), first), id * 10);
  table.PutRecord(record);
  table.IncRecordCount();
}

// A shared table's append as a writer makes it: under the write lock,
// flushed before the lock goes.
inline void AppendShared(TDataTable& table, int32_t id) {
  table.WriteLockTable();
  AppendRecord(table, id);
  table.FlushBuffers(true, true, false, false, false);
  table.WriteUnlockTable();
}

// Counts the byte-range lock calls that reach the OS for one file while it
// lives (the file is told apart from the lock file by its inode).
class TFileLockCounter {
 public:
  explicit TFileLockCounter(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    Inode() = st.st_ino;
    Calls() = 0;
    SetOSFaultHook(&Hook);
  }
  ~TFileLockCounter() { SetOSFaultHook(nullptr); }
  TFileLockCounter(const TFileLockCounter&) = delete;
  TFileLockCounter& operator=(const TFileLockCounter&) = delete;
  int Count() const { return Calls(); }

 private:
  static std::atomic<int>& Calls() {
    static std::atomic<int> calls{0};
    return calls;
  }
  static ino_t& Inode() {
    static ino_t inode = 0;
    return inode;
  }
  static int Hook(TOSFileOperation operation, TOSHandle handle, int32_t&) {
    struct stat st {};
    if (operation == foLock && fstat(handle, &st) == 0 && st.st_ino == Inode()) ++Calls();
    return 0;
  }
};

}  // namespace corvane
