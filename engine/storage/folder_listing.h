// The entries of a folder, read once and kept while the folder is unchanged,
// so that finding a name without regard to case does not read a large folder
// (a shared temporary folder holds thousands of entries) for every
// statement.
//
// A kept listing is used only while the folder's device, inode, change and
// modification times are the ones seen before and after it was read, and
// only when those times lay clearly before the read began: any later entry
// added, removed or renamed then gives the folder other times whatever the
// tick of the file system's clock. Folders on file systems whose times are
// not known to be that fine are read every time.
//
// Safe from any thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace corvane {

struct TFolderEntry {
  std::string Name;
  unsigned char Type;  // the d_type of the entry (DT_REG, DT_LNK, DT_UNKNOWN, ...)
};
using TFolderEntries = std::vector<TFolderEntry>;

// The entries of Folder ("" is the working folder) without "." and "..";
// null when the folder cannot be read.
std::shared_ptr<const TFolderEntries> ReadFolderEntries(const std::string& Folder);

}  // namespace corvane
