/*
 * Turns the names callers give into the names a directory lists and the files it touches, and
 * tells which names must be refused. Text is trimmed first, then loses its folder part, then its
 * extension, so " sub/orders.dat " with extension ".dat" is listed as "orders". The acceptance
 * test ends by building that list name, so a name it accepts has a list name that is not empty. No
 * state is kept here; the search for a temporary name asks its caller which names are taken.
 */
#include "engine/storage/data_directory_names.h"

#include "engine/storage/data_engine_settings.h"
#include "engine/storage/file_registry.h"
#include "engine/storage/table_names.h"
#include "engine/storage/text_utils.h"

namespace corvane {
namespace {

// Keeps the dot, so the result compares directly with the extensions in the settings. A dot in a
// folder name would count too, which is why the caller passes a bare file name.
std::string Extension(const std::string& file_name) {
  size_t dot = file_name.rfind('.');
  return dot == std::string::npos ? std::string() : file_name.substr(dot);
}

}  // namespace

std::string TrimmedName(const std::string& name) { return TrimText(name); }

std::string WithoutExtension(const std::string& name, const std::string& extension) {
  return StripFileExt(TrimText(name), extension);
}

std::string WithExtension(const std::string& name, const std::string& extension,
                          const std::string& new_extension) {
  return ForceFileExt(TableFileName(TrimText(name)), extension, new_extension);
}

std::string DirectoryWithoutDelimiter(const std::string& path) {
  return DropTrailingBackslash(TrimText(path));
}

bool IsMemoryDirectoryName(const std::string& name) { return IsMemoryDatabaseName(name); }

std::string TableFileName(const std::string& name) {
  size_t at = name.find_last_of("/\\:");
  return at == std::string::npos ? name : name.substr(at + 1);
}

std::string DataTableListName(const std::string& name, const std::string& extension) {
  std::string result = TrimText(StripFileExt(TableFileName(TrimText(name)), extension));
  if (result.size() > kMaxDataTableNameLength) result.resize(kMaxDataTableNameLength);
  return result;
}

bool IsAcceptableTableName(const std::string& name) {
  std::string text = TrimText(name);
  if (text.empty() || IsPathDelimiter(text.front()) || text.find(':') != std::string::npos)
    return false;
  if (text.find('\0') != std::string::npos) return false;
  size_t start = 0;
  // The <= lets an empty last component through once, after which end + 1 passes the size and ends
  // the loop. "a/../b" is refused at its second component; "a..b" is a single component and
  // passes.
  while (start <= text.size()) {
    size_t end = start;
    while (end < text.size() && !IsPathDelimiter(text[end])) ++end;
    if (TrimText(text.substr(start, end - start)) == "..") return false;
    start = end + 1;
  }
  return !DataTableListName(text, "").empty();
}

bool IsBareFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '\0' || c == ':' || IsPathDelimiter(c)) return false;
  return true;
}

std::string TempDataTableName(uint32_t thread_id, const std::string& extension,
                              const std::function<bool(const std::string&)>& exists, uint64_t first,
                              uint64_t* found) {
  const std::string prefix = TempFileNamePrefix(thread_id);
  // There is no upper bound: the search ends when exists answers false or throws. With first 3 and
  // numbers 3 and 4 taken, n becomes 5.
  for (uint64_t n = first;; ++n) {
    std::string candidate = prefix + std::to_string(n) + extension;
    if (exists(candidate)) continue;
    if (found != nullptr) *found = n;
    return candidate;
  }
}

std::string CopyStepText(const std::string& file_name, const TDataEngineSettings& settings) {
  const std::string name = TableFileName(file_name);
  const std::string extension = Extension(name);
  const char* kind = nullptr;
  if (SameNameIgnoringCase(extension, settings.DataExtension)) kind = " (data)";
  else if (SameNameIgnoringCase(extension, settings.IndexExtension)) kind = " (indexes)";
  else if (SameNameIgnoringCase(extension, settings.BlobExtension)) kind = " (BLOBs)";
  if (kind == nullptr) return "";
  return name.substr(0, name.size() - extension.size()) + kind;
}

}  // namespace corvane
