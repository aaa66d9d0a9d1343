// Table components over a fresh folder: a session "Session_Tabelle" with
// quick lock retries, tables bound to it by folder, and the table DATI laid
// out through CreateTable (IDUNICO, ORDINE, IDUNITA, NOME, NOTE memo; primary IDUNICO, ORDINE on ORDINE;IDUNICO,
// IDUNITA on IDUNITA) with five rows. A forked child can try to open a
// table exclusively, which succeeds only when this process holds nothing.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/tests/child_process.h"
#include "engine/storage/tests/lock_party.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"

namespace corvane {

// 0 when a fresh engine in this (child) process opens Table of Folder
// exclusively, 1 when the open is refused.
inline int OpenExclusiveChild(const std::string& Folder, const std::string& Table) {
  TLockEngine engine;
  TDataSession* session = engine.Engine.StartDataSession();
  session->SetLockRetries(0);
  session->SetLockWait(1);
  auto* directory = static_cast<TDataDirectory*>(session->OpenDataDirectory("Dati", Folder, false, false, false));
  TDataCursor cursor(*directory);
  cursor.SetTableName(Table);
  cursor.SetExclusive(true);
  try {
    cursor.OpenCursor();
  } catch (const ECorvaneEngineError&) {
    return 1;
  }
  return 0;
}

class CorvaneTableComponentTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Session_Tabelle");
    Session->SetLockRetryCount(1);
    Session->SetLockWaitTime(1);
    Session->SetPrivateDir(Private.Path());
    Session->Open();
  }
  void TearDown() override {
    Tables.clear();
    Session.reset();
    EngineTest::TearDown();
  }

  // The content of the fixture folder's file Name; writing replaces it.
  std::string ReadFile(const std::string& Name) const {
    std::ifstream in(Folder / Name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteFile(const std::string& Name, const std::string& Text) const {
    std::ofstream(Folder / Name, std::ios::binary) << Text;
  }
  // A closed table named Name in the fixture's folder.
  TCorvaneTable& Table(const std::string& Name) {
    Tables.push_back(std::make_unique<TCorvaneTable>(nullptr));
    TCorvaneTable& table = *Tables.back();
    table.SetSessionName("Session_Tabelle");
    table.SetDatabaseName(Folder.Path());
    table.SetTableName(Name);
    return table;
  }
  // The definitions of DATI on Table, without creating it.
  static void DefineDati(TCorvaneTable& Table) {
    Table.FieldDefs().Add("IDUNICO", ftInteger, 0, true);
    Table.FieldDefs().Add("ORDINE", ftInteger);
    Table.FieldDefs().Add("IDUNITA", ftInteger);
    Table.FieldDefs().Add("NOME", ftString, 20);
    Table.FieldDefs().Add("NOTE", ftMemo);
    Table.IndexDefs().Add("", "IDUNICO", TIndexOptions{ixPrimary});
    Table.IndexDefs().Add("ORDINE", "ORDINE;IDUNICO", TIndexOptions());
    Table.IndexDefs().Add("IDUNITA", "IDUNITA", TIndexOptions());
  }
  // DATI created with its five rows; the returned table is closed.
  TCorvaneTable& Dati() {
    TCorvaneTable& table = Table("DATI");
    DefineDati(table);
    table.CreateTable();
    table.Open();
    const std::vector<std::vector<TVariant>> rows = {
        {1, 1, 10, "uno"}, {2, 2, 10, "due"}, {3, 2, 20, "tre"}, {4, 3, 20, "quattro"}, {5, 5, 30, "cinque"}};
    for (const auto& row : rows) table.AppendRecord(row);
    table.Close();
    return table;
  }
  // The column's values from the current row to the end.
  static std::vector<int> Column(TDataSet& DataSet, const std::string& Field) {
    std::vector<int> values;
    for (; !DataSet.Eof(); DataSet.Next()) values.push_back(DataSet.FieldByName(Field)->AsInteger());
    return values;
  }
  // Whether a forked child can open Name exclusively (nothing held here).
  bool ChildOpensExclusively(const std::string& Name) {
    const std::string folder = Folder.Path();
    TChildProcess child([&](const TPipeChannel&) { return OpenExclusiveChild(folder, Name); });
    return child.Wait() == 0;
  }

  TTestFolder Folder, Private;
  std::unique_ptr<TCorvaneSession> Session;
  std::vector<std::unique_ptr<TCorvaneTable>> Tables;
};

}  // namespace corvane
