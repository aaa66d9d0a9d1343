// TTableFileOwner: what the index and BLOB files need of the shared table
// that owns them besides the cache's needs: the names their errors carry,
// the table's cipher, and the log of the cursor that verifies or repairs.
//
// The index and BLOB kinds add their sizes (index_file.h, blob_file.h).
// Threads: called on the thread that uses the table.
#pragma once

#include <cstdint>
#include <string>

#include "engine/storage/buffered_file.h"

namespace corvane {

class TTableFileOwner : public TBufferedFileOwner {
 public:
  // The table's name for messages, and its database directory's name.
  virtual std::string GetProperTableName() const = 0;
  virtual std::string DatabaseName() const = 0;
  // The table is encrypted; Encrypt and Decrypt then work in place on
  // whole 8-byte blocks with the table's password (10498 without one).
  virtual bool Encrypted() const = 0;
  virtual void Encrypt(void* buffer, int64_t buffer_size) = 0;
  virtual void Decrypt(void* buffer, int64_t buffer_size) = 0;
  // One line of a verification or repair log of the cursor.
  virtual void CursorLog(TDataCursor* data_cursor, const std::string& line) = 0;
};

}  // namespace corvane
