// The zip archive of a dossier's working folder, read and written with
// libzip: the rules that keep an extracted entry inside its folder,
// extraction of an open archive into a folder, and writing a new archive
// from a list of files.
//
// No user interface and no settings: the packer (dossier_packer.h) adds the
// in-use test, the working folders, the backup and the progress bar. Any
// thread, one archive per call; the fuzz target drives the extraction
// directly.
#pragma once

#include <zip.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace arv {

// A file-system failure while packing or unpacking; ErrorCode is the errno.
class EInOutError : public std::runtime_error {
 public:
  EInOutError(const std::string& Message, int Code) : std::runtime_error(Message), ErrorCode(Code) {}
  int ErrorCode;
};

// An archive that cannot be read or written: not a zip, truncated, a wrong
// CRC, an entry that libzip cannot decode. The message names the archive.
class EArchiveError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where one entry of an archive goes.
struct EntryTarget {
  enum Kind { File, Folder, Refused };
  Kind What = Refused;
  // Relative to the working folder: the folders, then the file's name. A
  // file keeps only its bare name unless paths are restored; a folder entry
  // has its parts only when paths are restored.
  std::vector<std::string> Parts;
};

// "\" separates folders like "/"; empty and "." parts are dropped, and a
// name ending in a separator (or with nothing left) is a folder entry.
// Refused: a link, an empty name, a root ("/x", "\x"), a drive letter
// ("C:x"), and any ".." part, whether paths are restored or not.
EntryTarget ResolveEntryName(const std::string& Name, bool RestorePaths, bool IsLink);

// Whether the entry's external attributes mark it as a symbolic link
// (attributes of a Unix origin with the link file type).
bool IsLinkEntry(zip_t* Archive, zip_uint64_t Index);

struct ZipDiscarder {
  void operator()(zip_t* Archive) const { zip_discard(Archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ZipDiscarder>;

// The archive at Path, open for reading. Raises EArchiveError naming it
// when it is missing, unreadable, not a regular file or not a zip.
ArchiveHandle OpenArchive(const std::string& Path);

// Extracts every entry of Archive into the folder open as FolderFd, in
// archive order, by the rules of ResolveEntryName; data is streamed in
// fixed blocks whatever an entry declares. Files get mode 0666 less the
// umask and the entry's time; an existing file of the same name is
// replaced. Progress gets rising percentages, 100 last. Answers the names
// of the refused entries, in order. Raises EArchiveError naming
// ArchiveName for a damaged archive or entry, EInOutError for a failed
// write; what was extracted before stays.
// REQUIRES: Archive open for reading; FolderFd a directory opened O_RDONLY.
std::vector<std::string> ExtractEntries(zip_t* Archive, int FolderFd, bool RestorePaths,
                                        const std::string& ArchiveName,
                                        const std::function<void(int)>& Progress);

// One file to pack: its entry name and its path on disk.
struct PackEntry {
  std::string Name;
  std::string Path;
};

// Tests inject a read fault with it: called before the file of entry Index
// is read; a non-zero answer fails that read with it as the errno.
using ReadFaultHook = std::function<int(size_t Index, const std::string& Name)>;

// Writes a new archive at Path (an existing file there is replaced)
// holding Entries in order, deflated at the normal level, names in UTF-8
// with the zip UTF-8 flag (a name that is not UTF-8 goes as it is), no
// folder entries; then syncs it to the disk. An empty list gives an empty
// archive. On any failure Path is removed and EArchiveError or
// EInOutError raised, naming the file that failed.
void WriteArchive(const std::string& Path, const std::vector<PackEntry>& Entries,
                  const ReadFaultHook& Fault = {});

}  // namespace arv
