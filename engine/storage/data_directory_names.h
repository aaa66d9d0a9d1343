// Naming rules of a database directory's tables: the name a table is listed
// under, the refusal of names that would reach outside the directory, the
// names of temporary tables, and the progress step text of a table file.
// Pure functions of their arguments; safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace corvane {

struct TDataEngineSettings;

// Longest table name a directory lists.
inline constexpr size_t kMaxDataTableNameLength = 60;

// Name helpers of the directory's own code (the text library cannot be
// included beside the engine's headers).
std::string TrimmedName(const std::string& name);
// Trimmed, without its extension when that is extension (any extension
// when extension is empty), compared ignoring case.
std::string WithoutExtension(const std::string& name, const std::string& extension = "");
// The file-name part of name with extension (when present) replaced by
// new_extension.
std::string WithExtension(const std::string& name, const std::string& extension,
                          const std::string& new_extension);
// A directory path trimmed and without its trailing delimiter.
std::string DirectoryWithoutDelimiter(const std::string& path);
// "Memory", ignoring case and surrounding delimiters.
bool IsMemoryDirectoryName(const std::string& name);

// The part of name after its last "/", "\" or ":".
std::string TableFileName(const std::string& name);

// The file-name part of name without the extension when it is extension
// (compared ignoring case), trimmed and cut to 60 characters.
std::string DataTableListName(const std::string& name, const std::string& extension);

// False for names that are empty, absolute ("/x", "\x", "c:x"), or hold a
// ".." component: such names are refused before any file is touched.
bool IsAcceptableTableName(const std::string& name);

// A file name with no folder part: not empty, not "." or "..", without "/",
// "\", ":" or NUL. Restore writes only files named so.
bool IsBareFileName(const std::string& name);

// The first name prefix + n + extension (n = first, first + 1, ...) for
// which exists answers false; prefix is the first 5 decimal digits of the
// thread id. With found, *found := that n.
std::string TempDataTableName(uint32_t thread_id, const std::string& extension,
                              const std::function<bool(const std::string&)>& exists, uint64_t first = 0,
                              uint64_t* found = nullptr);

// The step text of a copy of a table file: its file name without extension
// followed by " (data)", " (indexes)" or " (BLOBs)" by its extension; empty
// for another extension (nothing is reported for such a file).
std::string CopyStepText(const std::string& file_name, const TDataEngineSettings& settings);

}  // namespace corvane
