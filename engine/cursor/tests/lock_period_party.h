// One party of the read-lock period tests: an engine whose lock-file locks
// wait long enough for any lock period (the retries bound how long a party
// may be kept out, not a timing), one session and directory on the folder,
// and cursors on its table Orders (ID autoincrement, Amount integer).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/tests/child_process.h"

namespace corvane {

struct TPatientEngine {
  explicit TPatientEngine(uint16_t rows_per_lock) {
    TDataEngineSettings settings = Engine.Settings();
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = 30000;
    settings.ReadLockWaitTime = settings.WriteLockWaitTime = settings.TransLockWaitTime = 1;
    settings.MaxReadLockCount = rows_per_lock;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
  }
  TDataEngine Engine;
};

struct TLockPeriodParty {
  TLockPeriodParty(const std::string& folder, uint16_t rows_per_lock) : Engine(rows_per_lock) {
    Session = Engine.Engine.StartDataSession();
    Session->SetLockRetries(2);
    Session->SetLockWait(1);
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Tables", folder, false, false, false));
  }
  std::unique_ptr<TDataCursor> Open() {
    auto cursor = std::make_unique<TDataCursor>(*Directory);
    cursor->SetTableName("Orders");
    cursor->OpenCursor();
    return cursor;
  }
  void Append(TDataCursor& cursor, int32_t amount) {
    std::vector<uint8_t> record(cursor.RecordSize());
    cursor.InitRecord(record.data());
    cursor.PutField(2, record.data(), &amount);
    cursor.AppendRecord(record.data());
  }

  TPatientEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
};

// The appending body of a writer process: opens Orders, sends 'r', waits
// for 'g', appends amounts base + 1 .. base + appends, sends 'f' after the
// first first_appends of them and 'd' at the end; exits 0 when the table
// then holds before + appends records.
inline int AppendingWriter(const TPipeChannel& pipe, const std::string& folder, uint16_t rows_per_lock,
                           int32_t before, int32_t appends, int32_t first_appends, int32_t base) {
  TLockPeriodParty party(folder, rows_per_lock);
  auto cursor = party.Open();
  pipe.Send('r');
  if (pipe.Receive() != 'g') return 2;
  for (int32_t i = 1; i <= appends; ++i) {
    party.Append(*cursor, base + i);
    if (i == first_appends) pipe.Send('f');
  }
  pipe.Send('d');
  return cursor->RecordCount() == before + appends ? 0 : 3;
}

}  // namespace corvane
