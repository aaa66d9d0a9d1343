// Files of the operating system, by name and by handle.
//
// The file objects and the lock file reach the operating system only
// through these routines. A handle is the descriptor of one open file
// description. Share modes are whole-file locks: a shared open (read-only
// or read-write) excludes only an exclusive open; an exclusive open and a
// create exclude every other open, in this process or another. Byte-range
// locks never wait: between processes they are open-file-description
// locks, and a table per physical file refuses any overlap between the
// handles (and sessions) of this process, so unlocking a range never
// releases another's bytes. A handle opened read-only takes read locks
// between processes (the system allows no write lock on it).
//
// Names: "/" and "\" are both delimiters; an existing file or folder is
// found without regard to ASCII case, a new file is created under the name
// as given. Hidden and temporary attributes have no equivalent here and are
// accepted without effect.
//
// Failures answer false, -1 or kInvalidOSHandle and note errno as the
// pending OS error (OSError in engine_error.h), which the caller's
// RaiseError(OSErrorToEngineCode(LastOSError())) reports. Safe from any
// thread; a handle is used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace corvane {

using TOSHandle = int32_t;
inline constexpr TOSHandle kInvalidOSHandle = -1;

// Files by name.
TOSHandle OpenOSFile(const std::string& name, bool read_only, bool exclusive, bool hidden,
                     bool temporary);
// Creates the file or empties an existing one (after taking it exclusively,
// so a file open elsewhere keeps its bytes); read-write, not shared.
TOSHandle CreateOSFile(const std::string& name, bool temporary, bool hidden);
// False when the file is missing or open anywhere.
bool DeleteOSFile(const std::string& name);
// False when the file is missing or open anywhere, or new_name exists.
// Across file systems the file is copied, synced and the old one deleted.
bool RenameOSFile(const std::string& old_name, const std::string& new_name);
// A plain file (not a folder) of that name exists.
bool FileExistsAnsi(const std::string& name);
// An entry of any kind (file, folder, link, also a dangling one) exists
// under one of names, found without regard to case; each folder the names
// lie in is read at most once.
bool AnyNameExists(const std::vector<std::string>& names);
// Local-time DOS date-time of the last write; -1 for a missing file or a folder.
int32_t FileAgeAnsi(const std::string& name);
// 1 when the owner may not write it, 0 when it may, -1 when missing.
int32_t FileReadOnlyState(const std::string& name);
// Clears list, then adds the names of the plain files matching mask ("*"
// and "?" in its last part; "*.*" is every name), in name order; folders
// and dot-files are left out.
void ListFiles(std::vector<std::string>& list, const std::string& mask, bool with_extension);

// Files by handle.
bool CloseOSFile(TOSHandle handle);
// origin 0 from the start, 1 from the current position, 2 from the end;
// answers the new position or -1.
int64_t SeekOSFile(TOSHandle handle, int32_t origin, int64_t offset);
// Bytes read (fewer only at the end of the file) or -1.
int32_t ReadOSFile(TOSHandle handle, void* buffer, int32_t count);
// Bytes written or -1.
int32_t WriteOSFile(TOSHandle handle, const void* buffer, int32_t count);
// The same at offset, without moving the handle's position.
int32_t ReadOSFileAt(TOSHandle handle, void* buffer, int32_t count, int64_t offset);
int32_t WriteOSFileAt(TOSHandle handle, const void* buffer, int32_t count, int64_t offset);
// The file ends at the current position.
bool TruncateOSFile(TOSHandle handle);
bool FlushOSFile(TOSHandle handle);
// Length bytes at offset (offset + length - 1 <= 0x7FFFFFFFFFFFFFFF);
// false at once when any of them is locked by another process or by any
// handle of this one.
bool LockOSRegion(TOSHandle handle, int64_t length, int64_t offset);
// Like LockOSRegion, but the range may already hold locks of this handle
// for which held(start, length) answers true: they merge into the new one
// (an empty held admits none).
// False at once when any other lock lies in it, or one crosses its ends.
bool LockOSRegionCovering(TOSHandle handle, int64_t length, int64_t offset,
                          const std::function<bool(int64_t, int64_t)>& held);
// REQUIRES: exactly a range this handle locked.
bool UnlockOSRegion(TOSHandle handle, int64_t length, int64_t offset);
// Releases every byte this handle locked among the length bytes at offset,
// in one call (a range that crosses the ends keeps its part outside);
// false when the handle locked none of them.
bool UnlockOSRegionsWithin(TOSHandle handle, int64_t length, int64_t offset);

// The errno of this thread's last failed routine above.
int32_t LastOSError();
// The engine code for an errno value (11010 not found, 11013 access or
// sharing conflict, 11047 any other, ...).
uint16_t OSErrorToEngineCode(int32_t error);

// Fault injection for tests of error paths: when a hook is set, every
// write, flush, truncate and lock asks it first. An answer of 0 lets the
// call proceed; any other answer is an errno with which the call fails.
// A write may lower count: that many bytes are written before it fails.
enum TOSFileOperation { foWrite, foFlush, foTruncate, foLock };
using TOSFaultHook = int (*)(TOSFileOperation operation, TOSHandle handle, int32_t& count);
// nullptr removes the hook. REQUIRES: no file routine runs meanwhile.
void SetOSFaultHook(TOSFaultHook hook);

// Up to count bytes from the start of a regular file, read through a
// handle of its own that takes no share lock (a header read while another
// process holds the file exclusively); -1 when it cannot be opened or read.
int32_t ReadOSFileHead(const std::string& name, void* buffer, int32_t count);

// The name with every "\" turned into "/".
std::string NormalizeOSFileName(const std::string& name);
// The name as it is on disk when a file or folder matches it without regard
// to case, else the normalised name as given.
std::string ResolveOSFileName(const std::string& name);

}  // namespace corvane
