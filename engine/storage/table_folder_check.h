// The containment rule for table files: every file a table name reaches
// lies inside the database folder the name was given in. A name is a bare
// file name or a relative path below the folder; "..", drives and paths
// that resolve outside the folder (also through a symbolic link) are
// refused before any file is touched. Names resolve against the folder,
// never the working directory.
//
// These functions read the file system (symbolic links, case-insensitive
// names) but change nothing; safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace corvane {

// True when Path lies inside Folder or is Folder itself, after the part of
// Path that exists is resolved through symbolic links ("\" reads as "/",
// names are found ignoring case). A relative Path is taken relative to
// Folder. A Path holding a ".." component is never inside.
bool IsPathInsideFolder(const std::string& Folder, const std::string& Path);

// True unless a file of Folder named BaseName + one of Extensions (found
// ignoring case, as the engine opens it) is a symbolic link that leads out
// of Folder. Reads the folder's entries only when a name has no exact match.
bool AreTableFilesInsideFolder(const std::string& Folder, const std::string& BaseName,
                               const std::vector<std::string>& Extensions);

// The folder that the directory part of a table name (as written, "\" or
// "/" delimited) names below Folder, with a trailing "/". An empty part is
// Folder itself. False for a drive (":"), a ".." component, or a part that
// resolves outside Folder; an absolute part is accepted only when it lies
// inside Folder.
bool ResolveTableFolder(const std::string& Folder, const std::string& DirectoryPart, std::string& Resolved);

}  // namespace corvane
