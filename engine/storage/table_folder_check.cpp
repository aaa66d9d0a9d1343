/*
 * Decides whether a path, or the files of a table, stay inside a folder, by comparing paths after
 * links are resolved. IsPathInsideFolder is the core: it refuses "..", resolves the folder first,
 * then resolves the path below that result and tests the prefix. AreTableFilesInsideFolder sends
 * it only names that may be links, and ResolveTableFolder only paths that differ from the folder.
 */
#include "engine/storage/table_folder_check.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "engine/storage/folder_listing.h"
#include "engine/storage/os_file.h"
#include "engine/storage/text_utils.h"

namespace corvane {
namespace {

// The components of a "/"-delimited path without empty and "." parts.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Trimming makes a padded part such as ".. " count as a parent too.
bool HasParentComponent(const std::string& path) {
  for (const std::string& part : Components(path))
    if (TrimText(part) == "..") return true;
  return false;
}

std::string JoinComponents(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
  return out.empty() ? "/" : out;
}

std::string CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string("/");
}

// An absolute form of Path (relative ones below Base) with its existing
// prefix resolved through symbolic links and the rest as written; empty
// when an existing entry cannot be resolved (a dangling or looping link).
std::string ResolvedPath(const std::string& base, const std::string& path) {
  std::string absolute = NormalizeOSFileName(path);
  if (absolute.empty() || absolute.front() != '/') absolute = base + "/" + absolute;
  absolute = ResolveOSFileName(absolute);
  const std::vector<std::string> parts = Components(absolute);
  // Tries the longest prefix first and drops one component at a time: for /db/a/new.dat with only
  // /db/a existing, n goes from 3 to 2, and new.dat is appended to the real path of /db/a.
  for (size_t n = parts.size();; --n) {
    const std::string prefix = JoinComponents(parts, n);
    struct stat st;
    // lstat sees the link itself, so a dangling link counts as existing and fails in realpath
    // below instead of being passed over as a missing name.
    if (lstat(prefix.c_str(), &st) == 0) {
      std::unique_ptr<char, decltype(&free)> real(realpath(prefix.c_str(), nullptr), &free);
      if (!real) return "";
      std::string out = real.get();
      for (size_t i = n; i < parts.size(); ++i) out += (out.back() == '/' ? "" : "/") + parts[i];
      return out;
    }
    if (n == 0) return absolute;
  }
}

bool Contains(const std::string& folder, const std::string& path) {
  if (folder.empty() || path.empty()) return false;
  if (folder == "/") return true;
  // The prefix must end at a component boundary: /db is a prefix of /db2/x, but the 2 after it
  // shows another folder.
  return path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

bool IsPathInsideFolder(const std::string& Folder, const std::string& Path) {
  if (HasParentComponent(NormalizeOSFileName(Path))) return false;
  const std::string folder = ResolvedPath(CurrentFolder(), Folder);
  return Contains(folder, ResolvedPath(folder, Path));
}

bool AreTableFilesInsideFolder(const std::string& Folder, const std::string& BaseName,
                               const std::vector<std::string>& Extensions) {
  const std::string folder = NormalizeOSFileName(Folder);
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  // Links among the exact names, and the names that need a case-insensitive look.
  std::vector<std::string> links, unmatched;
  for (const std::string& extension : Extensions) {
    const std::string name = BaseName + extension;
    struct stat st;
    // Other entries lie in the folder itself, so only links go on to be resolved.
    if (lstat((prefix + name).c_str(), &st) != 0) unmatched.push_back(name);
    else if (S_ISLNK(st.st_mode)) links.push_back(name);
  }
  if (!unmatched.empty()) {
    if (const std::shared_ptr<const TFolderEntries> entries = ReadFolderEntries(folder))
      for (const TFolderEntry& entry : *entries) {
        // Some file systems report no entry type, so DT_UNKNOWN is resolved like a link.
        if (entry.Type != DT_LNK && entry.Type != DT_UNKNOWN) continue;
        for (const std::string& name : unmatched)
          if (strcasecmp(entry.Name.c_str(), name.c_str()) == 0) links.push_back(entry.Name);
      }
  }
  for (const std::string& link : links)
    if (!IsPathInsideFolder(Folder, link)) return false;
  return true;
}

bool ResolveTableFolder(const std::string& Folder, const std::string& DirectoryPart, std::string& Resolved) {
  const std::string part = NormalizeOSFileName(TrimText(DirectoryPart));
  // A NUL would cut the path short in the C calls, which would then look at another name than the
  // one returned.
  if (part.find(':') != std::string::npos || part.find('\0') != std::string::npos) return false;
  std::string folder = NormalizeOSFileName(Folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string path = part.empty() ? folder : (part.front() == '/' ? part : folder + "/" + part);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The folder itself needs no look at the file system.
  if (path != folder && !IsPathInsideFolder(folder, path)) return false;
  // Resolved keeps the path as written, not its link target, and stays untouched on the false
  // returns above.
  Resolved = path + "/";
  return true;
}

}  // namespace corvane
