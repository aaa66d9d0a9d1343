/*
 * Lists a folder with readdir and keeps the result for later calls in a small table shared by all
 * threads. ReadFolderEntries stamps the folder and returns a kept listing with the same stamp;
 * otherwise it reads, stamps again and keeps the listing only if the folder held still and its
 * times can be relied on. Listings are shared and constant, so one in a caller's hands outlives
 * its replacement in the table.
 */
#include "engine/storage/folder_listing.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>

#include <cstdint>
#include <cstring>
#include <mutex>

namespace corvane {
namespace {

// Longer than the clock tick behind the folder times of the file systems
// below (a scheduler tick at most).
constexpr int64_t kSettledNanoseconds = 100'000'000;
constexpr size_t kKeptFolders = 16;

// Device and inode tell apart a folder that was replaced by another under the same path.
struct TStamp {
  dev_t Device = 0;
  ino_t Inode = 0;
  timespec Modified{}, Changed{};
};

int64_t Nanoseconds(const timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamp(const TStamp& a, const TStamp& b) {
  return a.Device == b.Device && a.Inode == b.Inode && SameTime(a.Modified, b.Modified) &&
         SameTime(a.Changed, b.Changed);
}

bool StampOf(const std::string& folder, TStamp& stamp) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder gets the stamp of the folder it points to.
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  stamp = {st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  return true;
}

// File systems that keep folder times in nanoseconds. Their times may still
// be whole seconds (small ext4 inodes): a stamp without a fraction is not
// trusted.
bool HasFineTimes(const std::string& folder, const TStamp& stamp) {
  if (stamp.Modified.tv_nsec == 0 && stamp.Changed.tv_nsec == 0) return false;
  struct statfs fs;
  if (statfs(folder.c_str(), &fs) != 0) return false;
  switch (static_cast<uint64_t>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case TMPFS_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

struct TKeptListing {
  std::string Folder;
  TStamp Stamp;
  std::shared_ptr<const TFolderEntries> Entries;
};

struct TKeptListings {
  std::mutex Lock;
  std::vector<TKeptListing> Kept;
  size_t Next = 0;  // the slot replaced next once all are used

  std::shared_ptr<const TFolderEntries> Find(const std::string& folder, const TStamp& stamp) {
    std::lock_guard<std::mutex> guard(Lock);
    for (const TKeptListing& kept : Kept)
      if (kept.Folder == folder && SameStamp(kept.Stamp, stamp)) return kept.Entries;
    return nullptr;
  }

  void Keep(const std::string& folder, const TStamp& stamp, std::shared_ptr<const TFolderEntries> entries) {
    std::lock_guard<std::mutex> guard(Lock);
    // A folder read again overwrites its own slot, so it takes up one slot at most.
    for (TKeptListing& kept : Kept)
      if (kept.Folder == folder) {
        kept.Stamp = stamp;
        kept.Entries = std::move(entries);
        return;
      }
    if (Kept.size() < kKeptFolders) {
      Kept.push_back({folder, stamp, std::move(entries)});
      return;
    }
    // Slots are replaced in turn, not by last use: the 17th folder takes slot 0, the 18th slot 1,
    // and after slot 15 it starts over.
    Kept[Next] = {folder, stamp, std::move(entries)};
    Next = (Next + 1) % kKeptFolders;
  }
};

TKeptListings& Listings() {
  static TKeptListings listings;
  return listings;
}

struct TDirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

}  // namespace

std::shared_ptr<const TFolderEntries> ReadFolderEntries(const std::string& Folder) {
  const std::string folder = Folder.empty() ? "." : Folder;
  TStamp before;
  const bool stamped = StampOf(folder, before);
  if (stamped)
    if (auto kept = Listings().Find(folder, before)) return kept;
  timespec started{};
  // Taken before the folder is opened, and from the wall clock because folder times are wall-clock
  // times.
  clock_gettime(CLOCK_REALTIME, &started);
  std::unique_ptr<DIR, TDirCloser> dir(opendir(folder.c_str()));
  if (!dir) return nullptr;
  auto entries = std::make_shared<TFolderEntries>();
  while (const dirent* entry = readdir(dir.get())) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    entries->push_back({entry->d_name, entry->d_type});
  }
  dir.reset();
  TStamp after;
  // For a read started at 10.00 s the limit is 9.90 s: a folder changed at 9.80 s may be kept, one
  // changed at 9.95 s is not, since another change within the same clock tick could leave its
  // times equal.
  const int64_t settled = Nanoseconds(started) - kSettledNanoseconds;
  if (stamped && StampOf(folder, after) && SameStamp(before, after) && Nanoseconds(before.Modified) < settled &&
      Nanoseconds(before.Changed) < settled && HasFineTimes(folder, before))
    Listings().Keep(folder, before, entries);
  // Returned even when it was not kept; the next call then reads the folder again.
  return entries;
}

}  // namespace corvane
