// A stand-in for the shared table that owns a data file in the tests: its
// names, its session with the passwords it knows, the written-to flag, and
// the lines a repair logs.
#pragma once

#include <string>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_file.h"
#include "engine/storage/data_session.h"
#include "engine/storage/engine_error.h"

namespace corvane {

class TTestDataTable : public TDataFileOwner {
 public:
  explicit TTestDataTable(TDataEngine& engine) : FSession(engine) {}

  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return false; }
  bool WrittenTo() const override { return FWrittenTo; }
  void SetWrittenTo() override { FWrittenTo = true; }
  bool CursorLockTableForRead(TDataCursor*) override { return false; }

  std::string GetProperTableName() const override { return "T"; }
  std::string DatabaseName() const override { return "db"; }
  void VerifyDigest(const TMD5Digest& digest) override {
    // The header keeps the proof: the digest enciphered with the password.
    FPassword = nullptr;
    for (size_t i = 0; i < FSession.PasswordCount() && FPassword == nullptr; ++i)
      if (FSession.Password(i)->CompareDigest(digest)) FPassword = FSession.Password(i);
    if (FPassword == nullptr)
      RaiseError(CORVANE_NOTSUFFTABLERIGHTS, {.DatabaseName = DatabaseName(), .TableName = "T"});
  }
  TDataPassword* TablePassword() const override { return FPassword; }
  int32_t RecordReadAhead(TDataCursor*, TReadDirection) override { return 1; }
  void CursorLog(TDataCursor*, const std::string& line) override { FLog.push_back(line); }

  mutable TDataSession FSession;
  TDataPassword* FPassword = nullptr;
  bool FWrittenTo = false;
  std::vector<std::string> FLog;
};

}  // namespace corvane
