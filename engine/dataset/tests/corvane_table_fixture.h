// Engine tables for the Corvane dataset tests: a session component with
// quick lock retries, a directory on a fresh folder opened through its
// engine session, SQL run on that directory, and TTableDataSet, a small
// Corvane dataset whose cursor opens a named table of the directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/sql/query_statement.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace corvane {

class TTableDataSet : public TCorvaneDataSet {
 public:
  TTableDataSet(TDataDirectory& Directory, std::string TableName)
      : TCorvaneDataSet(nullptr), FDirectory(Directory), FTableName(std::move(TableName)) {}
  ~TTableDataSet() override {
    Destroying();
    Close();
  }

  // The cursor's index position while it opens (255: physical order).
  uint8_t IndexPos = 255;
  int HandlesMade = 0;

  // The last fetch: its result and the record number it left in its buffer.
  TGetResult LastResult = grError;
  int32_t LastRecordInfo = -1;
  // The active record's image.
  uint8_t* ActiveImage() { return ImageOf(ActiveBuffer()); }

 protected:
  TDataCursor* CreateHandle() override {
    auto cursor = std::make_unique<TDataCursor>(FDirectory);
    cursor->SetTableName(FTableName);
    cursor->OpenCursor();
    cursor->SetIndexPos(IndexPos);
    ++HandlesMade;
    return cursor.release();
  }
  TGetResult GetRecord(TRecordBuf* Buffer, TGetMode GetMode, bool DoCheck) override {
    LastResult = TCorvaneDataSet::GetRecord(Buffer, GetMode, DoCheck);
    LastRecordInfo = RecordInfoNumber(Buffer);
    return LastResult;
  }

 private:
  TDataDirectory& FDirectory;
  std::string FTableName;
};

class CorvaneTableTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Tabelle");
    Session->SetLockRetryCount(1);
    Session->SetLockWaitTime(1);
    Session->Open();
    Directory =
        static_cast<TDataDirectory*>(Session->Handle()->OpenDataDirectory("Dati", Folder.Path(), false, false, false));
  }
  void TearDown() override {
    DataSets.clear();
    Session.reset();
    EngineTest::TearDown();
  }

  // The rows of a query's result, else the rows the statement affected.
  int32_t Run(const std::string& sql) {
    TQueryStatement statement(*Directory);
    statement.PrepareStatement(sql);
    TDataCursor* result = nullptr;
    std::string plan;
    statement.ExecuteStatement(result, 0, nullptr, nullptr, false, plan);
    return result != nullptr ? result->RecordCount() : statement.RowsAffected();
  }
  // A dataset over Table that the fixture frees before the session.
  TTableDataSet& DataSet(const std::string& Table) {
    DataSets.push_back(std::make_unique<TTableDataSet>(*Directory, Table));
    return *DataSets.back();
  }
  // A raw cursor on Table, open.
  std::unique_ptr<TDataCursor> Cursor(const std::string& Table) {
    auto cursor = std::make_unique<TDataCursor>(*Directory);
    cursor->SetTableName(Table);
    cursor->OpenCursor();
    return cursor;
  }

  TTestFolder Folder;
  std::unique_ptr<TCorvaneSession> Session;
  TDataDirectory* Directory = nullptr;
  std::vector<std::unique_ptr<TTableDataSet>> DataSets;
};

}  // namespace corvane
