// The table name a cursor keeps: the name as given without any directory
// part ("/" and "\" both delimit) and without the engine's data-file
// extension (compared ignoring case), cut to its first 60 characters.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace corvane {

constexpr size_t kMaxCursorTableNameLength = 60;

std::string CursorTableName(const std::string& Name, const std::string& DataExtension);

}  // namespace corvane
