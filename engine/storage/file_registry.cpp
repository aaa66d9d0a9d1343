/*
 * Keeps file objects in two lists, disk and memory, each sorted by CompareFileNames and guarded by
 * its own section. An operation takes the section, finds the name by binary search and acts on the
 * object's use count before it touches the file. The lists own the objects and callers get plain
 * pointers, which end when the object is erased. A position found by Search holds only while the
 * section stays held, so searching and inserting or erasing happen under one guard.
 */
#include "engine/storage/file_registry.h"

#include <algorithm>
#include <cctype>

#include "engine/storage/error_catalogue.h"
#include "engine/storage/like_match.h"
#include "engine/storage/literal_parts.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_file.h"
#include "engine/storage/os_file.h"
#include "engine/storage/os_system.h"
#include "engine/storage/physical_file.h"
#include "engine/storage/spilling_file.h"

namespace corvane {

namespace {

// Milliseconds a waiter on a list section sleeps between tries.
constexpr uint32_t kListWaitTime = 1;

// Negated so that a failure is below 0 and cannot be taken for a handle (above 0) or for success
// (0).
constexpr int32_t kNotFound = -int32_t(CORVANE_OSENOENT);
constexpr int32_t kInUse = -int32_t(CORVANE_OSEACCES);

// Position just after the last slash of either kind, 0 when there is none: "/tmp/a.dat" gives 5.
size_t NameStart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// A dot inside the folder part is not an extension: "/a.b/c" stays whole, while "/a.b/c.dat"
// becomes "/a.b/c". Only the last extension goes.
std::string WithoutExtension(const std::string& name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot < NameStart(name) ? name : name.substr(0, dot);
}

std::string TrimBlanks(const std::string& text) { return std::string(TrimControls(text)); }

// Equal under the locale but different to the file system (an accent, a
// ligature): still two names, ordered by their bytes with ASCII case folded.
int CompareFoldedBytes(const std::string& x, const std::string& y) {
  size_t n = std::min(x.size(), y.size());
  for (size_t i = 0; i < n; ++i) {
    // The uint8_t cast keeps bytes above 127 from becoming negative, which tolower does not allow.
    int cx = std::tolower(uint8_t(x[i])), cy = std::tolower(uint8_t(y[i]));
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  // When one name is the beginning of the other, the shorter sorts first.
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

}  // namespace

// The locale order decides first and the folded bytes only break its ties, so 0 means the names
// differ at most in blanks at the ends and in case. Search relies on this order being the one the
// lists were built with.
int CompareFileNames(const std::string& a, const std::string& b) {
  std::string x = TrimBlanks(a), y = TrimBlanks(b);
  int order = CompareTextAnsi(x, y);
  return order != 0 ? order : CompareFoldedBytes(x, y);
}

// Thread 1234567 gives "12345" and thread 42 gives "42". Threads 1234567 and 1234589 share a
// prefix, so it does not tell threads apart by itself.
std::string TempFileNamePrefix(uint32_t thread_id) { return std::to_string(thread_id).substr(0, 5); }

// Sets index whether or not the name is found: to the match, or to the place where inserting the
// name keeps the list sorted, which is the list's size when every name sorts before it.
bool TFileRegistry::Search(const TFileList& list, const std::string& name, size_t& index) {
  auto it = std::lower_bound(list.Files.begin(), list.Files.end(), name,
                             [](const std::unique_ptr<TBaseFile>& f, const std::string& n) {
                               return CompareFileNames(f->FileName(), n) < 0;
                             });
  index = size_t(it - list.Files.begin());
  return it != list.Files.end() && CompareFileNames((*it)->FileName(), name) == 0;
}

// Only builds the object; it belongs to no list until the caller inserts it.
std::unique_ptr<TBaseFile> TFileRegistry::NewFile(const std::string& name, bool is_memory) {
  if (is_memory) return std::make_unique<TMemoryFile>(name);
  return std::make_unique<TPhysicalFile>(name);
}

void TFileRegistry::Clear() {
  // The sections are taken one after the other, not together. Use counts are not consulted, so
  // objects with open handles are freed too.
  for (TFileList* list : {&FPhysicalFileList, &FMemoryFileList}) {
    TWriteSectionGuard guard(list->Section, kListWaitTime);
    list->Files.clear();
  }
}

size_t TFileRegistry::FileCount(bool is_memory) {
  TFileList& list = List(is_memory);
  TReadSectionGuard guard(list.Section, kListWaitTime);
  return list.Files.size();
}

// The section is released on return, so index describes the list only until another thread changes
// it.
bool TFileRegistry::FindFile(const std::string& name, bool is_memory, size_t& index) {
  TFileList& list = List(is_memory);
  TReadSectionGuard guard(list.Section, kListWaitTime);
  return Search(list, name, index);
}

bool TFileRegistry::IsUnwrittenTemporary(const std::string& name) {
  size_t index;
  if (!Search(FPhysicalFileList, name, index)) return false;
  // The cast gives null for an ordinary disk file, so only a TSpillingFile that has not gone to
  // disk counts.
  const auto* spilling = dynamic_cast<const TSpillingFile*>(FPhysicalFileList.Files[index].get());
  return spilling != nullptr && !spilling->OnDisk();
}

bool TFileRegistry::FileExists(const std::string& name, bool is_memory, bool /*is_hidden*/) {
  if (!is_memory) {
    {
      // A temporary file still in memory has no folder entry, so the OS would not report it. The
      // inner block ends the guard before the OS is asked, which keeps that slower call outside
      // the section.
      TWriteSectionGuard guard(FPhysicalFileList.Section, kListWaitTime);
      if (IsUnwrittenTemporary(name)) return true;
    }
    return FileExistsAnsi(name);
  }
  size_t index;
  return FindFile(name, true, index);
}

bool TFileRegistry::AnyNameExists(const std::vector<std::string>& names, bool is_memory) {
  if (is_memory) {
    size_t index;
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) { return FindFile(name, true, index); });
  }
  {
    TWriteSectionGuard guard(FPhysicalFileList.Section, kListWaitTime);
    for (const std::string& name : names)
      if (IsUnwrittenTemporary(name)) return true;
  }
  // The qualifier selects the free function, which asks the OS; without it the name would mean
  // this member.
  return corvane::AnyNameExists(names);
}

void TFileRegistry::GetFileNames(bool is_memory, const std::string& dir_mask, bool include_path,
                                 bool include_extensions, std::vector<std::string>& list) {
  list.clear();
  if (!is_memory) {
    ListFiles(list, dir_mask, include_extensions);
    TWriteSectionGuard guard(FPhysicalFileList.Section, kListWaitTime);
    for (const auto& file : FPhysicalFileList.Files) {
      const auto* spilling = dynamic_cast<const TSpillingFile*>(file.get());
      // A temporary file already written out is left to the OS listing; adding it here as well
      // would list it twice.
      if (spilling == nullptr || spilling->OnDisk()) continue;
      const std::string& full = spilling->FileName();
      if (!MatchWildcard(NormalizeOSFileName(full), NormalizeOSFileName(dir_mask), false, false)) continue;
      const std::string name = full.substr(NameStart(full));
      list.push_back(include_extensions ? name : WithoutExtension(name));
    }
    return;
  }
  TReadSectionGuard guard(FMemoryFileList.Section, kListWaitTime);
  for (const auto& file : FMemoryFileList.Files) {
    const std::string& full = file->FileName();
    if (!MatchWildcard(full, dir_mask, false, false)) continue;
    size_t start = NameStart(full);
    std::string name = full.substr(start);
    if (!include_extensions) name = WithoutExtension(name);
    if (include_path) {
      std::string folder = full.substr(0, start);
      // Only the separator before the name is changed, so that folder and name are joined by a
      // slash: "tmp\a.dat" is reported as "tmp/a.dat".
      if (!folder.empty() && folder.back() == '\\') folder.back() = '/';
      name = folder + name;
    }
    list.push_back(name);
  }
}

std::string TFileRegistry::GetTempFileName(const std::string& temp_directory,
                                           const std::string& extension, bool is_memory,
                                           bool is_hidden) {
  std::string folder = TrimBlanks(temp_directory);
  // An empty folder stays empty and gives a name without a path; otherwise one separator is added
  // if the folder lacks it.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  std::string stem = folder + TempFileNamePrefix(CurrentThreadID());
  for (uint64_t counter = 0;; ++counter) {
    // With folder "/tmp", thread 1234567 and extension ".dat" the tries are "/tmp/123450.dat",
    // "/tmp/123451.dat" and so on. Nothing is created or registered here; CreateFile does that.
    std::string name = stem + std::to_string(counter) + extension;
    if (!FileExists(name, is_memory, is_hidden)) return name;
  }
}

int32_t TFileRegistry::CreateFile(const std::string& name, bool is_memory, TBaseFile*& file,
                                  bool is_temporary, bool is_hidden) {
  // Stays null on every failure, so a caller cannot pick up an object it has no handle on.
  file = nullptr;
  TFileList& list = List(is_memory);
  TWriteSectionGuard guard(list.Section, kListWaitTime);
  size_t index;
  // A registered object without handles, such as a closed in-memory file, is emptied and used
  // again. It keeps its place in the list because its name still compares equal.
  if (Search(list, name, index)) {
    TBaseFile* existing = list.Files[index].get();
    if (existing->UseCount() > 0) return kInUse;
    existing->SetExclusive(true);
    existing->SetTemporary(is_temporary);
    existing->SetHidden(is_hidden);
    int32_t result = existing->CreateNew();
    if (result > 0) file = existing;
    return result;
  }
  // Spilling needs all three: a disk file, a temporary one and a limit above 0. Otherwise NewFile
  // picks the class.
  std::unique_ptr<TBaseFile> created =
      !is_memory && is_temporary && FTemporaryMemoryLimit > 0
          ? std::make_unique<TSpillingFile>(name, FTemporaryMemoryLimit)
          : NewFile(name, is_memory);
  created->SetExclusive(true);
  created->SetTemporary(is_temporary);
  created->SetHidden(is_hidden);
  int32_t result = created->CreateNew();
  // On failure the unique_ptr frees the new object and the list is left as it was.
  if (result <= 0) return result;
  // The pointer is taken before the move empties created. It stays good when the vector grows,
  // since only the owning pointers are moved and not the file object.
  file = created.get();
  list.Files.insert(list.Files.begin() + ptrdiff_t(index), std::move(created));
  return result;
}

int32_t TFileRegistry::OpenFile(const std::string& name, bool is_memory, TBaseFile*& file,
                                bool& is_marked_read_only, bool& is_read_only, bool is_exclusive,
                                bool is_temporary, bool is_hidden) {
  file = nullptr;
  TFileList& list = List(is_memory);
  TWriteSectionGuard guard(list.Section, kListWaitTime);
  size_t index;
  bool registered = Search(list, name, index);
  // An in-memory file exists only by being registered. A disk file missing from the list may just
  // have no handles yet, so the OS is tried below.
  if (!registered && is_memory) return kNotFound;
  std::unique_ptr<TBaseFile> created;
  TBaseFile* target;
  if (registered) {
    target = list.Files[index].get();
    if (target->UseCount() > 0) {
      // Sharing needs both sides to agree. The flags of a file in use are left alone; only one
      // without handles takes over those of this request.
      if (target->Exclusive() || is_exclusive) return kInUse;
    } else {
      target->SetExclusive(is_exclusive);
      target->SetTemporary(is_temporary);
      target->SetHidden(is_hidden);
    }
  } else {
    created = NewFile(name, false);
    created->SetExclusive(is_exclusive);
    created->SetTemporary(is_temporary);
    created->SetHidden(is_hidden);
    target = created.get();
  }
  // Remembered because a registered object may have other handles: when Open fails, its read-only
  // flag is put back. A new object is simply freed.
  bool was_read_only = target->ReadOnly();
  target->SetReadOnly(is_read_only);
  int32_t result = target->Open();
  if (result <= 0) {
    if (registered) target->SetReadOnly(was_read_only);
    return result;
  }
  // Read back after Open, because the mode obtained may differ from the one requested.
  is_read_only = target->ReadOnly();
  is_marked_read_only = target->MarkedReadOnly();
  file = target;
  if (created) list.Files.insert(list.Files.begin() + ptrdiff_t(index), std::move(created));
  return result;
}

int32_t TFileRegistry::CloseFile(TBaseFile* file, bool is_memory, int32_t handle) {
  TFileList& list = List(is_memory);
  TWriteSectionGuard guard(list.Section, kListWaitTime);
  // The object is looked up by address, and its use count is read only once it is found in the
  // list, so a pointer to an object already freed is not followed.
  auto it = std::find_if(list.Files.begin(), list.Files.end(),
                         [file](const std::unique_ptr<TBaseFile>& f) { return f.get() == file; });
  if (it == list.Files.end() || file->UseCount() <= 0) return kNotFound;
  file->Close(handle);
  if (file->UseCount() > 0) return 0;
  int32_t result = 0;
  // The object leaves the list even when Delete fails; the failure code is still returned. Erasing
  // frees it, so file must not be used after the last close.
  if (file->Temporary()) result = file->Delete();
  else if (is_memory) return 0;
  list.Files.erase(it);
  return result;
}

int32_t TFileRegistry::RenameFile(const std::string& name, bool is_memory,
                                  const std::string& new_name) {
  TFileList& list = List(is_memory);
  TWriteSectionGuard guard(list.Section, kListWaitTime);
  size_t target_index;
  // A change of case only renames the file in place.
  bool same_name = CompareFileNames(name, new_name) == 0;
  // From "a.dat" to "A.dat" the search for the new name would find the file itself and answer
  // kInUse, hence the exception.
  if (!same_name && Search(list, new_name, target_index)) return kInUse;
  size_t index;
  if (Search(list, name, index)) {
    if (list.Files[index]->UseCount() > 0) return kInUse;
    int32_t result = list.Files[index]->Rename(new_name);
    if (result != 0) return result;
    // The new name may sort elsewhere, so the object is taken out and its position searched again
    // after the erase. In a, c, m, renaming a to k gives position 1 in the remaining c, m;
    // searched before the erase it would have been 2.
    std::unique_ptr<TBaseFile> moved = std::move(list.Files[index]);
    list.Files.erase(list.Files.begin() + ptrdiff_t(index));
    Search(list, new_name, target_index);
    list.Files.insert(list.Files.begin() + ptrdiff_t(target_index), std::move(moved));
    return 0;
  }
  if (is_memory) return kNotFound;
  // A disk file that is not registered gets a short-lived object just for the rename. The section
  // is still held, so this registry cannot open or create the file meanwhile.
  TPhysicalFile transient(name);
  return transient.Rename(new_name);
}

int32_t TFileRegistry::DeleteFile(const std::string& name, bool is_memory) {
  TFileList& list = List(is_memory);
  TWriteSectionGuard guard(list.Section, kListWaitTime);
  size_t index;
  if (Search(list, name, index)) {
    // A file with open handles is refused. Otherwise the object is erased only after Delete
    // succeeds, so a failure leaves it registered.
    if (list.Files[index]->UseCount() > 0) return kInUse;
    int32_t result = list.Files[index]->Delete();
    if (result != 0) return result;
    list.Files.erase(list.Files.begin() + ptrdiff_t(index));
    return 0;
  }
  if (is_memory) return kNotFound;
  TPhysicalFile transient(name);
  return transient.Delete();
}

}  // namespace corvane
