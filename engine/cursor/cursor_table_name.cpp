/*
 * Cuts the directory, then the extension, then the length: with extension ".dat",
 * "data/Orders.DAT" gives "Orders", and a long name loses its extension before the 60-character
 * cut could split it.
 */
#include "engine/cursor/cursor_table_name.h"

#include "engine/storage/table_names.h"

namespace corvane {

std::string CursorTableName(const std::string& Name, const std::string& DataExtension) {
  std::string name = Name;
  const size_t delimiter = name.find_last_of("/\\");
  if (delimiter != std::string::npos) name.erase(0, delimiter + 1);
  if (!DataExtension.empty() && name.size() >= DataExtension.size() &&
      SameNameIgnoringCase(name.substr(name.size() - DataExtension.size()), DataExtension))
    name.erase(name.size() - DataExtension.size());
  return name.substr(0, kMaxCursorTableNameLength);
}

}  // namespace corvane
