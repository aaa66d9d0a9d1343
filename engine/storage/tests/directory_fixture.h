// The directory tests' fixture: an engine with lowered lock retries, a
// session, a fresh folder and directories on it whose tables are the fake
// shared tables of fake_directory_table.h.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "fake_directory_table.h"
#include "lock_party.h"
#include "raised_code.h"
#include "test_folder.h"

namespace corvane {

// A directory opened through a session, with the fake table class.
inline TDataDirectory& OpenFakeDirectory(TDataSession& session, const std::string& name,
                                         const std::string& path, bool keep_tables_open = false) {
  auto* directory = static_cast<TDataDirectory*>(
      session.OpenDataDirectory(name, path, keep_tables_open, false, false));
  // Set before the directory is handed out, so tables opened later are fakes; the static_casts in
  // DirectoryTest rely on this.
  directory->SetDataTableFactory(&TFakeDirectoryTable::Make);
  return *directory;
}

inline TDataTableCreateParams FakeTableParams(int blob_fields) {
  TDataTableCreateParams params;
  // Two fixed fields come first, then the BLOB fields: blob_fields = 2 gives four entries, with
  // type 3 at indexes 2 and 3.
  params.FieldDefinitions.resize(2 + size_t(blob_fields));
  params.FieldDefinitions[0].DataType = 1;
  params.FieldDefinitions[1].DataType = 6;
  for (int i = 0; i < blob_fields; ++i) params.FieldDefinitions[2 + size_t(i)].DataType = 3;
  return params;
}

class DirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The journal is reached through a free function and outlives a single test, so lines of an
    // earlier test would otherwise show up in Journal.
    FakeTableJournal().clear();
    Session = Engine.Engine.StartDataSession();
    // Few retries and a short wait let tests that expect a refused lock finish quickly.
    Session->SetLockRetries(2);
    Session->SetLockWait(1);
  }

  TDataDirectory& Directory(bool keep_tables_open = false) {
    return OpenFakeDirectory(*Session, "Tables", Folder.Path(), keep_tables_open);
  }
  TFakeDirectoryTable& Open(TDataDirectory& directory, const std::string& name,
                            bool exclusive = false) {
    return static_cast<TFakeDirectoryTable&>(
        *directory.OpenDataTable(name, "", exclusive, false, false, false, false, true));
  }
  // Creates the table's files and closes it again.
  void MakeTable(TDataDirectory& directory, const std::string& name, int blob_fields = 0,
                 const std::string& record = "") {
    auto& table = static_cast<TFakeDirectoryTable&>(
        *directory.CreateDataTable(name, FakeTableParams(blob_fields), false));
    // The record must go in while the table is open; an empty string means none is appended.
    if (!record.empty()) table.Append(record);
    directory.CloseDataTable(&table, false, false, false, false);
  }
  // Returns the lines that start with the prefix, in journal order; a match further inside a line
  // does not count.
  std::vector<std::string> Journal(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : FakeTableJournal())
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
  }

  TTestFolder Folder;
  TLockEngine Engine;
  // Obtained from Engine in SetUp and not deleted by the fixture.
  TDataSession* Session = nullptr;
};

}  // namespace corvane
