/*
 * Unpacks zip archives below an open folder and packs files into new ones, using libzip. For
 * reading, OpenArchive gives the handle that ExtractEntries walks in index order: each name goes
 * through ResolveEntryName, which decides whether it is refused, made as a folder or written block
 * by block, and refused names go back to the caller. For writing, WriteArchive clears the path and
 * has one FileSource registered per entry; the files are read only later, inside zip_close, so a
 * read failure travels back through a shared PackFailure. Failures leave as EArchiveError for the
 * archive and EInOutError, with the errno value, for files on disk.
 */
#include "app/store/dossier_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "app/store/file_descriptor.h"

namespace arv {

namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr zip_uint32_t kUnixFileTypeMask = 0170000;
constexpr zip_uint32_t kUnixLinkType = 0120000;

std::string ZipErrorText(zip_error_t* Error) { return zip_error_strerror(Error); }

// The text of a code that zip_open answered.
std::string OpenErrorText(int Code) {
  zip_error_t error;
  zip_error_init_with_code(&error, Code);
  // The text may belong to the error object, so it is copied into a string before zip_error_fini
  // releases it.
  std::string text = ZipErrorText(&error);
  zip_error_fini(&error);
  return text;
}

[[noreturn]] void RaiseArchive(const std::string& ArchiveName, const std::string& Detail) {
  throw EArchiveError("Archivio " + ArchiveName + " danneggiato o illeggibile: " + Detail);
}

[[noreturn]] void RaiseWrite(const std::string& What, int Code) {
  throw EInOutError("Impossibile scrivere " + What + ": " + std::strerror(Code), Code);
}

// True for "C:\x" and also for "C:x" or a plain "a:b", since only the first two characters are
// looked at.
bool IsDriveLetter(const std::string& Name) {
  return Name.size() >= 2 && Name[1] == ':' && ((Name[0] >= 'A' && Name[0] <= 'Z') || (Name[0] >= 'a' && Name[0] <= 'z'));
}

// The folder Name inside Parent, made when missing, opened without
// following a link.
FileDescriptor OpenSubfolder(int Parent, const std::string& Name, const std::string& EntryName) {
  // EEXIST is accepted because earlier entries may have made the same folder. It also comes back
  // when the name is a file or a link; the open below then fails on O_DIRECTORY or O_NOFOLLOW, so
  // neither is ever entered.
  if (::mkdirat(Parent, Name.c_str(), 0777) != 0 && errno != EEXIST) RaiseWrite(EntryName, errno);
  FileDescriptor folder(::openat(Parent, Name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.Valid()) RaiseWrite(EntryName, errno);
  return folder;
}

// The folder that holds Parts' last part (made when missing), as a new
// descriptor; Parts' folders are made in order below FolderFd.
FileDescriptor OpenParentFolder(int FolderFd, const std::vector<std::string>& Parts, size_t FolderCount,
                                const std::string& EntryName) {
  // Working on a duplicate lets each step replace the descriptor it came from, while the caller's
  // FolderFd stays open for the next entry.
  FileDescriptor current(::fcntl(FolderFd, F_DUPFD_CLOEXEC, 0));
  if (!current.Valid()) RaiseWrite(EntryName, errno);
  for (size_t i = 0; i < FolderCount; ++i) current = OpenSubfolder(current.Get(), Parts[i], EntryName);
  return current;
}

void WriteAll(int Fd, const char* Data, size_t Size, const std::string& EntryName) {
  while (Size > 0) {
    ssize_t n = ::write(Fd, Data, Size);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the block, so the loop goes on with the rest. A result of 0
    // sets no errno and would repeat for ever, hence it ends as EIO.
    if (n <= 0) RaiseWrite(EntryName, n < 0 ? errno : EIO);
    Data += n;
    Size -= static_cast<size_t>(n);
  }
}

struct ZipFileCloser {
  void operator()(zip_file_t* File) const { zip_fclose(File); }
};

// Percentages of the bytes written against the sizes the entries declare;
// the declared sizes only pace the bar.
class ProgressPacer {
 public:
  ProgressPacer(zip_t* Archive, zip_int64_t Count, const std::function<void(int)>& Progress) : progress_(Progress) {
    for (zip_int64_t i = 0; i < Count; ++i) {
      zip_stat_t st;
      if (zip_stat_index(Archive, static_cast<zip_uint64_t>(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        total_ += static_cast<double>(st.size);
    }
  }
  void Add(size_t Bytes) {
    done_ += static_cast<double>(Bytes);
    // Entries can unpack to more than they declare, so the value is capped at 100. With a total of
    // 0 nothing is reported before Finish.
    if (total_ > 0) Report(static_cast<int>(std::min(100.0, done_ * 100.0 / total_)));
  }
  void Finish() { Report(100); }

 private:
  void Report(int Percent) {
    // Only a higher percentage is passed on, so the callback sees rising values without repeats;
    // starting from -1 lets 0 be reported once. An empty callback is allowed.
    if (Percent <= last_ || !progress_) return;
    last_ = Percent;
    progress_(Percent);
  }
  const std::function<void(int)>& progress_;
  double total_ = 0, done_ = 0;
  int last_ = -1;
};

// Needs a target with at least one part, which ResolveEntryName ensures for a File: the last part
// is the file name, those before it are folders.
void ExtractFile(zip_t* Archive, zip_uint64_t Index, int FolderFd, const EntryTarget& Target,
                 const std::string& EntryName, const std::string& ArchiveName, std::vector<char>& Block,
                 ProgressPacer& Pacer) {
  FileDescriptor parent = OpenParentFolder(FolderFd, Target.Parts, Target.Parts.size() - 1, EntryName);
  // The entry is opened before the output file, so one that libzip cannot open does not truncate a
  // file already there.
  std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(Archive, Index, 0));
  if (!entry) RaiseArchive(ArchiveName, EntryName + ": " + ZipErrorText(zip_get_error(Archive)));
  FileDescriptor out(::openat(parent.Get(), Target.Parts.back().c_str(),
                              O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.Valid()) RaiseWrite(EntryName, errno);
  for (;;) {
    zip_int64_t n = zip_fread(entry.get(), Block.data(), Block.size());
    // Damaged data may show only here, after earlier blocks were written; the partial output file
    // then stays on disk.
    if (n < 0) RaiseArchive(ArchiveName, EntryName + ": " + ZipErrorText(zip_file_get_error(entry.get())));
    if (n == 0) break;
    WriteAll(out.Get(), Block.data(), static_cast<size_t>(n), EntryName);
    Pacer.Add(static_cast<size_t>(n));
  }
  // The time is set after the last write, which would otherwise change it again. UTIME_OMIT leaves
  // the access time alone, and a failure to set the time does not stop the extraction.
  zip_stat_t st;
  if (zip_stat_index(Archive, Index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
    ::futimens(out.Get(), times);
  }
  // Some file systems report a failed write only on close, so the result is checked here rather
  // than left to the destructor.
  if (out.Close() != 0) RaiseWrite(EntryName, errno);
}

}  // namespace

// Both slashes separate parts, and empty and "." parts are dropped: "a/./b\c.txt" gives a, b,
// c.txt, or just c.txt without RestorePaths. Links, absolute names, drive letters and any ".."
// part return the target as it was constructed, with no parts.
EntryTarget ResolveEntryName(const std::string& Name, bool RestorePaths, bool IsLink) {
  EntryTarget target;
  if (IsLink || Name.empty() || Name[0] == '/' || Name[0] == '\\' || IsDriveLetter(Name)) return target;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Name.size()) {
    size_t end = Name.find_first_of("/\\", start);
    if (end == std::string::npos) end = Name.size();
    std::string part = Name.substr(start, end - start);
    if (part == "..") return target;
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  const char last = Name.back();
  // A name that ends in a separator or a "." part, or has no part left, is a folder. Hence
  // parts.back() below always has an element. Without RestorePaths a folder keeps no parts and
  // ExtractEntries makes nothing for it.
  const bool folder = last == '/' || last == '\\' || parts.empty() || Name.ends_with("/.") || Name.ends_with("\\.");
  target.What = folder ? EntryTarget::Folder : EntryTarget::File;
  if (RestorePaths)
    target.Parts = std::move(parts);
  else if (!folder)
    target.Parts = {parts.back()};
  return target;
}

bool IsLinkEntry(zip_t* Archive, zip_uint64_t Index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(Archive, Index, 0, &opsys, &attributes) != 0) return false;
  // Unix archivers keep the file mode in the upper 16 bits: a mode of 0120777 masked with 0170000
  // gives 0120000, a link. For other systems those bits have no such meaning, so they are not
  // looked at.
  return opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & kUnixFileTypeMask) == kUnixLinkType;
}

ArchiveHandle OpenArchive(const std::string& Path) {
  struct stat st;
  // Only an existing path that is not a regular file is stopped here; when stat fails, zip_open
  // reports the reason.
  if (::stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) RaiseArchive(Path, "non è un file");
  int code = 0;
  ArchiveHandle archive(zip_open(Path.c_str(), ZIP_RDONLY, &code));
  if (!archive) RaiseArchive(Path, OpenErrorText(code));
  return archive;
}

// Any failure ends the run by exception, and what earlier entries wrote stays in the folder. A
// refused entry does not stop it. One block serves all files, so memory use does not grow with
// their size.
std::vector<std::string> ExtractEntries(zip_t* Archive, int FolderFd, bool RestorePaths,
                                        const std::string& ArchiveName,
                                        const std::function<void(int)>& Progress) {
  std::vector<std::string> refused;
  const zip_int64_t count = zip_get_num_entries(Archive, 0);
  if (count < 0) RaiseArchive(ArchiveName, ZipErrorText(zip_get_error(Archive)));
  ProgressPacer pacer(Archive, count, Progress);
  std::vector<char> block(kBlockSize);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(Archive, index, ZIP_FL_ENC_GUESS);
    if (raw == nullptr) RaiseArchive(ArchiveName, ZipErrorText(zip_get_error(Archive)));
    const std::string name(raw);
    const EntryTarget target = ResolveEntryName(name, RestorePaths, IsLinkEntry(Archive, index));
    switch (target.What) {
      case EntryTarget::Refused:
        refused.push_back(name);
        break;
      case EntryTarget::Folder:
        // Passing the full part count makes the last part a folder too; the returned descriptor is
        // not needed and closes at once.
        if (!target.Parts.empty()) OpenParentFolder(FolderFd, target.Parts, target.Parts.size(), name);
        break;
      case EntryTarget::File:
        ExtractFile(Archive, index, FolderFd, target, name, ArchiveName, block, pacer);
        break;
    }
  }
  pacer.Finish();
  return refused;
}

namespace {

// What a failed pack leaves for its error message.
struct PackFailure {
  std::string Name;
  int Code = 0;
};

// The zip source of one file on disk: opened without following a link when
// libzip reads it, read in blocks, closed at the end.
class FileSource {
 public:
  FileSource(const PackEntry& Entry, size_t Index, const ReadFaultHook& Fault, PackFailure& Failure)
      : entry_(Entry), index_(Index), fault_(Fault), failure_(Failure) {
    zip_error_init(&error_);
  }
  ~FileSource() { zip_error_fini(&error_); }

  static zip_int64_t Callback(void* User, void* Data, zip_uint64_t Length, zip_source_cmd_t Command) {
    auto* self = static_cast<FileSource*>(User);
    switch (Command) {
      case ZIP_SOURCE_OPEN: return self->Open();
      case ZIP_SOURCE_READ: return self->Read(Data, Length);
      case ZIP_SOURCE_CLOSE: self->fd_.Close(); return 0;
      case ZIP_SOURCE_STAT: return self->Stat(Data, Length);
      case ZIP_SOURCE_ERROR: return zip_error_to_data(&self->error_, Data, Length);
      case ZIP_SOURCE_FREE: delete self; return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&self->error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  // Records the failure twice: in error_ for libzip, and in failure_ with the entry name, which
  // WriteEntries uses to tell an unreadable file from an archive that cannot be written.
  zip_int64_t Fail(int ZipCode, int Code) {
    zip_error_set(&error_, ZipCode, Code);
    failure_ = {entry_.Name, Code};
    return -1;
  }
  zip_int64_t Open() {
    // Not blocking: a FIFO put in a file's place is refused, not waited on.
    fd_ = FileDescriptor(::open(entry_.Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.Valid()) return Fail(ZIP_ER_OPEN, errno);
    struct stat st;
    if (::fstat(fd_.Get(), &st) != 0) return Fail(ZIP_ER_OPEN, errno);
    if (!S_ISREG(st.st_mode)) return Fail(ZIP_ER_OPEN, EINVAL);
    first_read_ = true;
    return 0;
  }
  zip_int64_t Read(void* Data, zip_uint64_t Length) {
    // The hook is asked once per opening, before the first block; a code other than 0 fails the
    // read as if the system had returned it.
    if (first_read_ && fault_) {
      first_read_ = false;
      if (int code = fault_(index_, entry_.Name); code != 0) return Fail(ZIP_ER_READ, code);
    }
    for (;;) {
      ssize_t n = ::read(fd_.Get(), Data, static_cast<size_t>(std::min<zip_uint64_t>(Length, 1u << 30)));
      if (n >= 0) return n;
      if (errno != EINTR) return Fail(ZIP_ER_READ, errno);
    }
  }
  zip_int64_t Stat(void* Data, zip_uint64_t Length) {
    if (Length < sizeof(zip_stat_t)) {
      zip_error_set(&error_, ZIP_ER_INVAL, 0);
      return -1;
    }
    struct stat st;
    // Works from the path, not from fd_, so it can answer while the file is not open.
    if (::lstat(entry_.Path.c_str(), &st) != 0) return Fail(ZIP_ER_READ, errno);
    auto* out = static_cast<zip_stat_t*>(Data);
    zip_stat_init(out);
    out->mtime = st.st_mtime;
    out->size = static_cast<zip_uint64_t>(st.st_size);
    out->valid |= ZIP_STAT_MTIME | ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
  }

  const PackEntry& entry_;
  size_t index_;
  const ReadFaultHook& fault_;
  PackFailure& failure_;
  zip_error_t error_;
  FileDescriptor fd_;
  bool first_read_ = true;
};

// The 22 bytes of a zip with no entry: the end of its central directory.
void WriteEmptyArchive(const std::string& Path) {
  // The remaining 18 bytes are zero: no entries, no directory size or offset, no comment. It is
  // written by hand because libzip removes an archive without entries instead of writing one.
  static const char kEmpty[22] = {'P', 'K', 5, 6};
  FileDescriptor out(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!out.Valid()) RaiseWrite(Path, errno);
  WriteAll(out.Get(), kEmpty, sizeof kEmpty, Path);
  if (::fsync(out.Get()) != 0 || out.Close() != 0) RaiseWrite(Path, errno);
}

// libzip has already closed the archive, so it is opened again just to force its data to disk.
void SyncFile(const std::string& Path) {
  FileDescriptor file(::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid() || ::fsync(file.Get()) != 0) RaiseWrite(Path, errno);
}

void AddEntry(zip_t* Archive, const PackEntry& Entry, size_t Index, const ReadFaultHook& Fault,
              PackFailure& Failure, const std::string& Path) {
  auto file = std::make_unique<FileSource>(Entry, Index, Fault, Failure);
  zip_source_t* source = zip_source_function(Archive, &FileSource::Callback, file.get());
  if (source == nullptr) throw EArchiveError("Impossibile scrivere l'archivio " + Path + ": " +
                                             ZipErrorText(zip_get_error(Archive)));
  // Until the source exists the unique_ptr deletes the object; from here on a second delete would
  // follow if it still held it.
  file.release();  // the source frees it
  zip_int64_t added = zip_file_add(Archive, Entry.Name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The first call rejects a name that is not valid UTF-8; this one accepts its bytes as they are.
  // A failed add leaves the source with the caller, which allows the retry and requires the
  // zip_source_free below. A duplicate name fails both calls.
  if (added < 0) added = zip_file_add(Archive, Entry.Name.c_str(), source, ZIP_FL_ENC_GUESS);
  if (added < 0) {
    zip_source_free(source);
    throw EArchiveError("Impossibile scrivere l'archivio " + Path + ": " + Entry.Name + ": " +
                        ZipErrorText(zip_get_error(Archive)));
  }
  zip_set_file_compression(Archive, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6);
}

void WriteEntries(const std::string& Path, const std::vector<PackEntry>& Entries, const ReadFaultHook& Fault) {
  int code = 0;
  ArchiveHandle archive(zip_open(Path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) throw EArchiveError("Impossibile scrivere l'archivio " + Path + ": " + OpenErrorText(code));
  PackFailure failure;
  for (size_t i = 0; i < Entries.size(); ++i) AddEntry(archive.get(), Entries[i], i, Fault, failure, Path);
  // The files are opened, read and compressed here. On failure the handle still owns the archive,
  // so its error text can be read; on success the pointer is dead and must be released, not closed
  // again.
  if (zip_close(archive.get()) != 0) {
    const std::string text = ZipErrorText(zip_get_error(archive.get()));
    if (!failure.Name.empty())
      throw EInOutError("Impossibile leggere " + failure.Name + ": " + std::strerror(failure.Code), failure.Code);
    throw EArchiveError("Impossibile scrivere l'archivio " + Path + ": " + text);
  }
  archive.release();  // zip_close freed it
  SyncFile(Path);
}

}  // namespace

// Whatever was at Path is removed first, a link itself rather than its target, and is not restored
// if packing fails. Afterwards Path holds a complete archive, or the partial one is deleted and
// the exception goes on to the caller.
void WriteArchive(const std::string& Path, const std::vector<PackEntry>& Entries, const ReadFaultHook& Fault) {
  if (::unlink(Path.c_str()) != 0 && errno != ENOENT) RaiseWrite(Path, errno);
  try {
    if (Entries.empty())
      WriteEmptyArchive(Path);
    else
      WriteEntries(Path, Entries, Fault);
  } catch (...) {
    ::unlink(Path.c_str());
    throw;
  }
}

}  // namespace arv
