// A table of a folder opened in the default session, for the tests of the
// dossier store's system and dossier tables.
#pragma once

#include <memory>
#include <string>

#include "engine/dataset/corvane_table.h"

namespace arv {

inline std::unique_ptr<corvane::TCorvaneTable> OpenInDefaultSession(const std::string& Folder,
                                                                    const std::string& Name) {
  auto table = std::make_unique<corvane::TCorvaneTable>(nullptr);
  table->SetDatabaseName(Folder);
  table->SetTableName(Name);
  table->Open();
  return table;
}

}  // namespace arv
