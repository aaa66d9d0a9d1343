// The file routines that work by name: lookup without regard to case,
// existence and attributes, listing, delete and rename.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "engine/storage/folder_listing.h"
#include "engine/storage/os_file.h"
#include "engine/storage/os_file_internal.h"

namespace corvane {

using os_file_internal::NoteFailure;

namespace {

// Folds only the 26 ASCII letters. Other bytes, such as those of a UTF-8 sequence, pass unchanged,
// so a match does not depend on the process locale.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The size test must come first: std::equal takes no end for b and would read past a shorter one.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// Names that differ only in case count as equal here, so a sort with this order leaves their
// relative order open.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return FoldCase(x) < FoldCase(y); });
}

// closedir also closes the descriptor that dirfd answers for the stream, so that descriptor must
// not be closed on its own.
struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};
using TDirPtr = std::unique_ptr<DIR, TDirCloser>;

// Uses lstat, so a link counts by itself even when its target is gone. Any failure of lstat, also
// a folder that may not be searched, reads as absent.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// An empty folder gives a relative name, and "/" gives "/x" rather than "//x".
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of folder that equals name without regard to case; "" when
// none. Of several, the first in byte order, so the choice is stable.
std::string FindEntry(const std::string& folder, const std::string& name) {
  const std::shared_ptr<const TFolderEntries> entries = ReadFolderEntries(folder);
  if (!entries) return "";
  std::string best;
  // Given "B.dat" and "b.dat", a search for "b.DAT" answers "B.dat", whichever the listing gives
  // first, because 'B' sorts before 'b' as a byte.
  for (const TFolderEntry& entry : *entries)
    if (SameTextIgnoringCase(entry.Name, name) && (best.empty() || entry.Name < best)) best = entry.Name;
  return best;
}

// Follows links, so a link to a plain file passes. A folder is noted as EISDIR; any other kind,
// such as a pipe or a device, is noted as if it were missing.
bool StatRegular(const std::string& path, struct stat& st) {
  if (stat(path.c_str(), &st) != 0) {
    NoteFailure(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    NoteFailure(S_ISDIR(st.st_mode) ? EISDIR : ENOENT);
    return false;
  }
  return true;
}

// The folder part of a path including its last "/", or "".
std::string FolderOf(const std::string& path) {
  // "a/b.x" gives "a/" and "b.x" gives "". Because the slash is kept, the size of the result is
  // also the offset of the last part, which ListFiles, AnyNameExists and RenameOSFile use to cut
  // the name off.
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Cuts at the last dot only: "a.b.c" becomes "a.b".
std::string StripExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// An open descriptor that holds the file's exclusive share lock until it
// goes out of scope; invalid when the file is open anywhere else.
class TExclusiveHold {
 public:
  explicit TExclusiveHold(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer, should the path have become a pipe
    // since the caller looked at it.
    do FFd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    while (FFd < 0 && errno == EINTR);
    if (FFd < 0) {
      NoteFailure(errno);
      return;
    }
    // The lock routine has noted its own error. Setting FFd to -1 makes Held answer false and
    // keeps the destructor from closing the number a second time.
    if (!os_file_internal::TakeShareLock(FFd, true)) {
      close(FFd);
      FFd = -1;
    }
  }
  ~TExclusiveHold() {
    if (FFd >= 0) close(FFd);
  }
  // A copy would close the same descriptor twice, and by then the number may belong to a file
  // another thread has opened.
  TExclusiveHold(const TExclusiveHold&) = delete;
  TExclusiveHold& operator=(const TExclusiveHold&) = delete;

  bool Held() const { return FFd >= 0; }
  int Fd() const { return FFd; }

 private:
  int FFd = -1;
};

// Syncing a file does not by itself store its folder entry, so the folder is synced as well. A
// name without a folder part means the current directory.
bool SyncFolder(const std::string& path) {
  std::string folder = FolderOf(path);
  int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// Copies source (open as fd) to a new file target, synced to disk.
bool CopyToNewFile(int fd, const struct stat& source, const std::string& target) {
  // O_EXCL makes the copy fail with EEXIST if the target has appeared since the caller looked,
  // instead of overwriting it.
  int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, source.st_mode & 07777);
  if (out < 0) {
    NoteFailure(errno);
    return false;
  }
  int error = lseek(fd, 0, SEEK_SET) == 0 ? 0 : errno;
  char buffer[1 << 16];
  while (error == 0) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    // A write may take fewer bytes than asked. With n = 65536 and a first write of 4096, the next
    // one starts at buffer + 4096 with 61440 bytes. An interrupted write is repeated, and a write
    // of 0 bytes becomes EIO so the loop cannot spin.
    for (ssize_t done = 0; error == 0 && done < n;) {
      ssize_t w = write(out, buffer + done, size_t(n - done));
      if (w > 0)
        done += w;
      else if (w < 0 && errno != EINTR)
        error = errno;
      else if (w == 0)
        error = EIO;
    }
  }
  // Errors that surface only when the data reaches the disk must be seen here, because the caller
  // deletes the source once this function answers true.
  if (error == 0 && fsync(out) != 0) error = errno;
  // An interrupted close does not count as a failure: the bytes are synced by then and Linux has
  // released the descriptor.
  if (close(out) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) {
    NoteFailure(error);
    unlink(target.c_str());
    return false;
  }
  SyncFolder(target);
  return true;
}

}  // namespace

namespace os_file_internal {

// "*.*" matches names without a dot too, hence the shortcut. The rest needs no recursion: on a
// mismatch only the latest "*" has to take one more byte.
bool MatchesMask(const std::string& name, const std::string& pattern) {
  if (pattern == "*.*" || pattern == "*") return true;
  // Iterative wildcard match with one backtrack point for the last "*".
  size_t n = 0, p = 0, star = std::string::npos, resume = 0;
  // "a*b" against "abxb": 'a' matches and the star notes resume = 1. The 'b' at 1 matches but ends
  // the pattern too early, so the star takes it, then the 'x', and the 'b' at 3 ends both texts
  // together.
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Stars left over match an empty rest. Any other byte left has nothing to match, so "ab?"
  // refuses "ab".
  return p == pattern.size();
}

}  // namespace os_file_internal

std::string NormalizeOSFileName(const std::string& name) {
  std::string result = name;
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

// Works in three stages, cheapest first: the exact spelling, a search in the last folder alone,
// then a walk that matches part by part.
std::string ResolveOSFileName(const std::string& name) {
  std::string path = NormalizeOSFileName(name);
  // An exact match wins over names that differ in case, and it costs a single lstat.
  if (path.empty() || Exists(path)) return path;
  // A missing name in a folder that exists as written (the usual case: a
  // file not created yet) is looked for in that folder alone; the walk below
  // would find every folder of the path as written too.
  const size_t slash = path.rfind('/');
  // Only plain shapes take this path. A name directly under "/", one that ends in "/" and one with
  // "//" go to the walk. For "data/Foo.dat" with "foo.DAT" on disk, slash is 4, last is "Foo.dat"
  // and the answer is "data/foo.DAT".
  if (slash != std::string::npos && slash > 0 && slash + 1 < path.size() && path.find("//") == std::string::npos) {
    const std::string_view last = std::string_view(path).substr(slash + 1);
    const std::string folder = path.substr(0, slash + 1);
    // folder keeps its closing "/", so lstat succeeds only for a folder or a link to one, not for
    // a plain file of that name.
    if (last != "." && last != ".." && Exists(folder)) {
      const std::string found = FindEntry(folder, std::string(last));
      return found.empty() ? path : folder + found;
    }
  }
  std::string resolved = path.front() == '/' ? "/" : "";
  size_t start = 0;
  while (start < path.size()) {
    size_t slash = path.find('/', start);
    size_t end = slash == std::string::npos ? path.size() : slash;
    std::string part = path.substr(start, end - start);
    start = end + 1;
    // A leading or doubled "/" yields an empty part, which is dropped.
    if (part.empty()) continue;
    std::string exact = Join(resolved, part);
    // The exact spelling is preferred for each part too, so a folder is listed only where the
    // given spelling does not exist.
    if (part == "." || part == ".." || Exists(exact)) {
      resolved = exact;
      continue;
    }
    std::string found = FindEntry(resolved, part);
    if (found.empty()) {
      // Missing: the rest stays as given.
      resolved = exact;
      // The rest begins with its own "/". For "Data/new/x" with only "data" on disk, resolved is
      // "data/new", end is 8 and "/x" is added.
      if (end < path.size()) resolved += path.substr(end);
      return resolved;
    }
    resolved = Join(resolved, found);
  }
  // Join leaves no closing "/", so it is put back for a name that was given with one.
  if (path.back() == '/' && resolved.back() != '/') resolved += '/';
  return resolved;
}

// Follows links, so a dangling link answers false here although AnyNameExists counts it.
bool FileExistsAnsi(const std::string& name) {
  struct stat st;
  return stat(ResolveOSFileName(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool AnyNameExists(const std::vector<std::string>& names) {
  std::vector<std::string> missing;
  // Tries every name with one lstat before any folder is listed, so an exact hit costs no listing.
  for (const std::string& name : names) {
    const std::string path = NormalizeOSFileName(name);
    if (Exists(path)) return true;
    missing.push_back(path);
  }
  // The names without an exact match, looked for without regard to case in
  // one listing of their folder, resolved once for names that share it.
  std::string listed_folder, folder_seen, resolved;
  std::shared_ptr<const TFolderEntries> entries;
  for (size_t i = 0; i < missing.size(); ++i) {
    const std::string& path = missing[i];
    const std::string folder = FolderOf(path);
    if (i == 0 || folder != folder_seen) {
      folder_seen = folder;
      resolved = folder.empty() ? folder : ResolveOSFileName(folder);
    }
    // Spellings such as "Data/" and "data/" can resolve to one folder, and the listing is then
    // kept. After a failed read entries is null, so the next name tries again.
    if (!entries || resolved != listed_folder) {
      listed_folder = resolved;
      entries = ReadFolderEntries(resolved);
      if (!entries) continue;
    }
    // The offset comes from the folder as given, not from resolved, whose length can differ once a
    // doubled "/" is dropped.
    const std::string_view name = std::string_view(path).substr(folder.size());
    for (const TFolderEntry& entry : *entries)
      if (SameTextIgnoringCase(entry.Name, name)) return true;
  }
  return false;
}

int32_t FileAgeAnsi(const std::string& name) {
  struct stat st;
  if (stat(ResolveOSFileName(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  struct tm local;
  if (localtime_r(&st.st_mtime, &local) == nullptr) return -1;
  int year = local.tm_year + 1900;
  // Year 0, month 1, day 1, midnight: 1 January 1980.
  if (year < 1980) return (1 << 21) | (1 << 16);  // the earliest DOS date
  // The year field has 7 bits, so 1980 + 127 = 2107 is the last year it can hold. Month, day and
  // time are kept.
  if (year > 2107) year = 2107;
  // 17 May 2024 gives 44 << 9 | 5 << 5 | 17 = 22705. From 2044 on the top bit is set and the
  // result is negative, but never -1, because the month stops at 12 and cannot fill its 4 bits.
  uint32_t date = uint32_t(year - 1980) << 9 | uint32_t(local.tm_mon + 1) << 5 | uint32_t(local.tm_mday);
  // Seconds are stored halved to fit 5 bits: 13:45:31 gives 13 << 11 | 45 << 5 | 15 = 28079, which
  // reads back as 13:45:30.
  uint32_t time = uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 | uint32_t(local.tm_sec / 2);
  return static_cast<int32_t>(date << 16 | time);
}

// Looks only at the owner's write bit, not at what this process may do. A folder gets an answer
// too.
int32_t FileReadOnlyState(const std::string& name) {
  struct stat st;
  if (stat(ResolveOSFileName(name).c_str(), &st) != 0) {
    NoteFailure(errno);
    return -1;
  }
  return (st.st_mode & S_IWUSR) ? 0 : 1;
}

void ListFiles(std::vector<std::string>& list, const std::string& mask, bool with_extension) {
  list.clear();
  std::string path = NormalizeOSFileName(mask);
  std::string folder = FolderOf(path);
  std::string pattern = path.substr(folder.size());
  // A mask that ends in a delimiter names no files, so the list stays empty.
  if (pattern.empty()) return;
  if (!folder.empty()) folder = ResolveOSFileName(folder);
  TDirPtr dir(opendir(folder.empty() ? "." : folder.c_str()));
  if (!dir) {
    NoteFailure(errno);
    return;
  }
  while (dirent* entry = readdir(dir.get())) {
    std::string entry_name = entry->d_name;
    if (entry_name.empty() || entry_name[0] == '.') continue;
    // The mask is tested before the file is looked at, which saves a system call for each name
    // that does not match.
    if (!os_file_internal::MatchesMask(entry_name, pattern)) continue;
    struct stat st;
    // Follows links relative to the open folder. An entry deleted since readdir returned it is
    // skipped.
    if (fstatat(dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    // Without extensions "a.dat" and "a.idx" both add "a"; duplicates are kept.
    list.push_back(with_extension ? entry_name : StripExtension(entry_name));
  }
  std::sort(list.begin(), list.end(), LessIgnoringCase);
}

bool DeleteOSFile(const std::string& name) {
  std::string path = ResolveOSFileName(name);
  struct stat st;
  if (!StatRegular(path, st)) return false;
  TExclusiveHold hold(path);
  // EACCES is let through: a file that may not be read can still be deleted, as unlink asks for
  // rights on the folder, not on the file.
  if (!hold.Held() && LastOSError() != EACCES) return false;  // open elsewhere, or gone
  // The hold lasts until the function returns, so the name goes away while the file is still
  // locked.
  if (unlink(path.c_str()) != 0) {
    NoteFailure(errno);
    return false;
  }
  return true;
}

bool RenameOSFile(const std::string& old_name, const std::string& new_name) {
  std::string from = ResolveOSFileName(old_name);
  std::string to = ResolveOSFileName(new_name);
  struct stat source;
  if (!StatRegular(from, source)) return false;
  struct stat target;
  if (stat(to.c_str(), &target) == 0) {
    // Device and inode together identify a file, so this tells a new spelling of the old name from
    // another file in the way.
    bool same_file = target.st_dev == source.st_dev && target.st_ino == source.st_ino;
    if (!same_file) {
      NoteFailure(EEXIST);
      return false;
    }
    // A change of case only: the folder as found, the name as given.
    std::string given = NormalizeOSFileName(new_name);
    // Renaming "data/foo.dat" to "data/Foo.DAT" resolves both names to "data/foo.dat". The target
    // is rebuilt as "data/" plus "Foo.DAT", as otherwise the new spelling would be lost.
    to = FolderOf(to) + given.substr(FolderOf(given).size());
    if (to == from) return true;
  }
  // Held through the rename and also through the copy, which reads from this same descriptor.
  TExclusiveHold hold(from);
  if (!hold.Held()) return false;
  // RENAME_NOREPLACE lets the kernel refuse a target that was created after the stat above.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL && !Exists(to)) {
    // The file system has no no-replace rename; the target was checked above.
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    error = errno;
  }
  // EXDEV means the names lie on different file systems, the one case in which copying can help.
  if (error != EXDEV) {
    NoteFailure(error);
    return false;
  }
  if (!CopyToNewFile(hold.Fd(), source, to)) return false;
  // If the old file cannot be removed, the copy is deleted again, so a failed rename does not
  // leave two files.
  if (unlink(from.c_str()) != 0) {
    NoteFailure(errno);
    unlink(to.c_str());
    return false;
  }
  return true;
}

}  // namespace corvane
