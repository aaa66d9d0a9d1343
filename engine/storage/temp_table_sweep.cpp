#include "engine/storage/temp_table_sweep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <vector>

#include "engine/storage/data_engine.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/os_file.h"

namespace corvane {

namespace {

// The identity at the start of every table file: version byte at 8, the
// signature digest at 9 to 24.
constexpr size_t kIdentitySize = 25;
// A live process may hold a finished work table closed for a moment before
// it renames it into place: only files untouched this long are leftovers.
constexpr time_t kMinimumAge = 60;

bool DigitsOnly(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsAbandonedEngineTableFile(const TDataEngine& engine, const std::string& path) {
  const int fd = open(NormalizeOSFileName(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || std::time(nullptr) - st.st_mtime < kMinimumAge) {
    close(fd);
    return false;
  }
  uint8_t bytes[kIdentitySize];
  const bool read_all = read(fd, bytes, sizeof(bytes)) == ssize_t(sizeof(bytes));
  close(fd);
  if (!read_all || bytes[8] != kCurrentVersionNum) return false;
  const TMD5Digest digest = MD5DigestFromBytes(bytes + 9);
  const TAcceptedSignatures accepted = engine.AcceptedSignatures();
  return digest == accepted.EngineDigest || digest == accepted.DefaultDigest;
}

}  // namespace

void TTempTableSweep::SweepOnce(TDataEngine& engine, const std::string& folder) {
  {
    std::lock_guard<std::mutex> guard(FSection);
    if (!FSwept.insert(folder).second) return;
  }
  Sweep(engine, folder);
}

int TTempTableSweep::Sweep(TDataEngine& engine, const std::string& folder) {
  const TDataEngineSettings& s = engine.Settings();
  std::vector<std::string> extensions = {s.DataTempExtension, s.IndexTempExtension, s.BlobTempExtension};
  std::sort(extensions.begin(), extensions.end());
  extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
  int removed = 0;
  for (const std::string& extension : extensions) {
    if (extension.empty()) continue;
    std::vector<std::string> names;
    ListFiles(names, folder + "*" + extension, true);
    for (const std::string& name : names) {
      if (name.size() <= extension.size() || !SameTextAnsi(name.substr(name.size() - extension.size()), extension))
        continue;
      if (!DigitsOnly(name.substr(0, name.size() - extension.size()))) continue;
      const std::string path = folder + name;
      // Refused while any process has the file open.
      if (IsAbandonedEngineTableFile(engine, path) && DeleteOSFile(path)) ++removed;
    }
  }
  return removed;
}

}  // namespace corvane
