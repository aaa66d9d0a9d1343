// MemoryWorkTable: a table of the database "MEMORY" that a dialog makes for
// its own rows and that is dropped with the object, also after a failure.
//
// Threads: the user-interface thread.
#pragma once

#include <memory>
#include <string>

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class MemoryWorkTable {
 public:
  // A table component named Name, not created yet: the caller defines its
  // fields, then calls Create.
  explicit MemoryWorkTable(const std::string& Name);
  ~MemoryWorkTable();
  MemoryWorkTable(const MemoryWorkTable&) = delete;
  MemoryWorkTable& operator=(const MemoryWorkTable&) = delete;

  corvane::TCorvaneTable& operator*() const { return *table_; }
  corvane::TCorvaneTable* operator->() const { return table_.get(); }
  corvane::TCorvaneTable* get() const { return table_.get(); }
  // Creates the table from its definitions and opens it.
  void Create();

 private:
  std::unique_ptr<corvane::TCorvaneTable> table_;
  bool created_ = false;
};

}  // namespace arv
