// The engine side shared by the benchmarks of the dataset components: a
// session component "Bench" with the engine's default cache settings over
// a fresh folder, and table components bound to that folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bench/bench_main.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"

namespace corvane::bench {

struct TBenchSession {
  TempFolder Folder;
  std::unique_ptr<TCorvaneSession> Session;

  TBenchSession() {
    Session = std::make_unique<TCorvaneSession>(nullptr);
    Session->SetSessionName("Bench");
    Session->Open();
  }
  std::unique_ptr<TCorvaneTable> Table(const std::string& Name) {
    auto table = std::make_unique<TCorvaneTable>(nullptr);
    table->SetSessionName("Bench");
    table->SetDatabaseName(Folder.Path());
    table->SetTableName(Name);
    return table;
  }
  // Creates Table from its definitions and appends Row(i) for i = 1..Rows
  // inside one transaction; the table is left closed.
  template <class TRow>
  static void CreateFilled(TCorvaneTable& Table, int32_t Rows, TRow Row) {
    Table.CreateTable();
    Table.Open();
    Table.Database()->StartTransaction();
    for (int32_t i = 1; i <= Rows; ++i) Table.AppendRecord(Row(i));
    Table.Database()->Commit(true);
    Table.Close();
  }
};

}  // namespace corvane::bench
