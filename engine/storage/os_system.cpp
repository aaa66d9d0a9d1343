/*
 * Wraps system calls for folders, names, ids, version and time in functions that keep nothing
 * between calls. Texts are cut to byte limits through Cut. A failed directory or name query
 * answers "" and a failed version query 0, so callers get no error code.
 */
#include "engine/storage/os_system.h"

#include "engine/storage/locale_compare.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>


namespace corvane {
namespace {

constexpr size_t kMaxPathText = 260;

std::string Cut(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

bool IsDirectory(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string GetCurrentDirText() {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
  return Cut(buffer, kMaxPathText);
}

std::string GetTempPathText() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset, empty or unusable TMPDIR falls back to "/tmp", so path is never empty when back() is
  // called.
  std::string path = IsDirectory(tmp) ? tmp : "/tmp";
  if (path.back() != '/') path += '/';
  return Cut(path, kMaxPathText);
}

std::string GetComputerNameText() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return "";
  return Cut(buffer, 15);
}

uint32_t CurrentProcessID() { return static_cast<uint32_t>(getpid()); }

uint32_t CurrentThreadID() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

double OSVersionNumber() {
  struct utsname name;
  if (uname(&name) != 0) return 0;
  char* end = nullptr;
  unsigned long major = std::strtoul(name.release, &end, 10);
  unsigned long minor = 0;
  if (end && *end == '.') minor = std::strtoul(end + 1, nullptr, 10);
  // Going through text puts the minor digits behind the point however many there are: release
  // "5.15.0" gives 5.15.
  std::string text = std::to_string(major) + "." + std::to_string(minor);
  return std::strtod(text.c_str(), nullptr);
}

uint32_t OSPlatformID() { return 2; }

uint32_t GetTicks() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Computed in 64 bits, then cut to the low 32, so the counter wraps about every 49.7 days.
  uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

void SleepMs(uint32_t milliseconds) {
  if (milliseconds == 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool IsInstalledLocale(uint32_t id) {
  return id != 0 && IsLocaleInstalled(static_cast<int32_t>(id));
}

}  // namespace corvane
