#include "app/ui/memory_work_table.h"

#include "engine/dataset/corvane_table.h"

namespace arv {

MemoryWorkTable::MemoryWorkTable(const std::string& Name) : table_(std::make_unique<corvane::TCorvaneTable>(nullptr)) {
  table_->SetDatabaseName("MEMORY");
  table_->SetTableName(Name);
}

MemoryWorkTable::~MemoryWorkTable() {
  if (!created_) return;
  try {
    table_->Close();
    table_->DeleteTable();
  } catch (...) {
    // A work table that cannot be dropped goes with the engine.
  }
}

void MemoryWorkTable::Create() {
  table_->CreateTable();
  created_ = true;
  table_->Open();
}

}  // namespace arv
