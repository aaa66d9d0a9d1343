// The names of the table, its directory and its files.
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_table.h"
#include "engine/storage/text_utils.h"

namespace corvane {

// The directory's name decides this, not its path, so it can be asked without a table object.
bool TDataTable::InMemory(const TDataDirectoryBase& directory) {
  return IsMemoryDatabaseName(directory.Name());
}

bool TDataTable::InMemory() const { return InMemory(FDataDirectory); }

std::string TDataTable::ProperDataDirectoryName() const {
  if (InMemory()) return "Memory";
  return DropTrailingBackslash(FDataDirectory.Directory());
}

std::string TDataTable::ProperTableName() const {
  // FErrorTableName, when set, takes the place of the real name.
  return FErrorTableName.empty() ? FTableName : FErrorTableName;
}

std::string TDataTable::TableFileName(const std::string& dir, const std::string& table_name,
                                      const std::string& data_extension, const std::string& extension) {
  // Cuts at the last slash of either kind, so "sub/cust" and "sub\cust" both give "cust". Nothing
  // is put between dir and the name: dir must already end with its separator.
  const size_t at = table_name.find_last_of("/\\");
  const std::string name = at == std::string::npos ? table_name : table_name.substr(at + 1);
  return dir + ForceFileExt(name, data_extension, extension);
}

}  // namespace corvane
