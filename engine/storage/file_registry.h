// TFileRegistry: the engine's registry of open operating-system files and of
// in-memory files, one shared file object per name in each.
//
// Names are full paths, kept sorted after trimming blanks and compared
// without regard to case. A disk file is registered while it has handles; an
// in-memory file from its creation until it is deleted (a temporary one:
// until its last handle is closed) or the registry is cleared. Operations
// answer an engine handle (> 0) or 0 for success, and the negated engine
// code for a failure (-11010 not found or not registered, -11013 in use,
// exclusive conflict or name taken, or the code of an OS failure); they do
// not raise for these.
//
// Threads: any thread. Each list has a reader/writer section; the disk list
// is always taken for writing, the in-memory list for reading by FileExists,
// GetFileNames and FindFile and for writing by the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/base_file.h"
#include "engine/storage/read_write_section.h"

namespace corvane {

// The default of TFileRegistry::TemporaryMemoryLimit.
inline constexpr int64_t kDefaultTemporaryMemoryLimit = 1 << 20;

class TFileRegistry {
 public:
  TFileRegistry() = default;
  ~TFileRegistry() { Clear(); }
  TFileRegistry(const TFileRegistry&) = delete;
  TFileRegistry& operator=(const TFileRegistry&) = delete;

  // Frees every disk file object, then every in-memory file (their contents
  // are lost). REQUIRES: no handle of them is used afterwards.
  void Clear();

  // Clears list, then adds the names matching the mask: in memory, every
  // registered full name matching dir_mask ("*" runs), reported as file
  // name only or with its folder when include_path; on disk, the plain files
  // of the OS listing (include_path ignored) and the temporary files held in
  // memory. Without include_extensions the
  // extension is dropped.
  void GetFileNames(bool is_memory, const std::string& dir_mask, bool include_path,
                    bool include_extensions, std::vector<std::string>& list);
  // Whether the name is registered; else index is the sorted insertion position.
  bool FindFile(const std::string& name, bool is_memory, size_t& index);
  // In memory: registered. On disk: a plain file of that name exists
  // (asked of the OS), or a temporary file of that name is open and still
  // held in memory.
  bool FileExists(const std::string& name, bool is_memory, bool is_hidden);
  // Whether any of names is registered (in memory), or has an entry of any
  // kind on disk or is a temporary file still held in memory (AnyNameExists).
  bool AnyNameExists(const std::vector<std::string>& names, bool is_memory);
  // folder + the first 5 digits of the thread id + a counter from 0 +
  // extension: the first such name that does not exist.
  std::string GetTempFileName(const std::string& temp_directory, const std::string& extension,
                              bool is_memory, bool is_hidden);

  // An emptied or new file, marked exclusive; the new handle. A registered
  // file in use gives -11013. A new temporary disk file starts in memory
  // (TSpillingFile) when the temporary-memory limit is above 0.
  int32_t CreateFile(const std::string& name, bool is_memory, TBaseFile*& file,
                     bool is_temporary, bool is_hidden);
  // is_read_only: the requested mode in, the actual mode out. A file in use
  // opens again only when neither it nor this request is exclusive.
  int32_t OpenFile(const std::string& name, bool is_memory, TBaseFile*& file,
                   bool& is_marked_read_only, bool& is_read_only, bool is_exclusive,
                   bool is_temporary, bool is_hidden);
  // Closes the handle; at the last one a temporary file is deleted and
  // freed, a disk file freed; an in-memory file that is not temporary stays.
  int32_t CloseFile(TBaseFile* file, bool is_memory, int32_t handle);
  int32_t RenameFile(const std::string& name, bool is_memory, const std::string& new_name);
  int32_t DeleteFile(const std::string& name, bool is_memory);

  size_t FileCount(bool is_memory);

  // Bytes up to which a temporary disk file is kept in memory before it is
  // written to the OS (TSpillingFile); 0 creates every one on disk.
  int64_t TemporaryMemoryLimit() const { return FTemporaryMemoryLimit; }
  void SetTemporaryMemoryLimit(int64_t value) { FTemporaryMemoryLimit = value; }

 private:
  struct TFileList {
    TReadWriteSection Section;
    std::vector<std::unique_ptr<TBaseFile>> Files;  // sorted by name
  };

  TFileList& List(bool is_memory) { return is_memory ? FMemoryFileList : FPhysicalFileList; }
  // REQUIRES: the caller holds the list's section.
  static bool Search(const TFileList& list, const std::string& name, size_t& index);
  static std::unique_ptr<TBaseFile> NewFile(const std::string& name, bool is_memory);

  // REQUIRES: the caller holds the disk list's section. The registered
  // temporary files that exist only in memory.
  bool IsUnwrittenTemporary(const std::string& name);

  TFileList FPhysicalFileList;
  TFileList FMemoryFileList;
  int64_t FTemporaryMemoryLimit = kDefaultTemporaryMemoryLimit;
};

// The registry's order of file names: trimmed, without regard to case;
// -1, 0 or 1.
int CompareFileNames(const std::string& a, const std::string& b);
// The first 5 characters of the thread id's decimal digits.
std::string TempFileNamePrefix(uint32_t thread_id);

}  // namespace corvane
