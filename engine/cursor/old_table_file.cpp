/*
 * Moves bytes at absolute offsets in one table file. The constructor only notes the names and the
 * memory mode; OpenExisting or CreateNew must follow before ReadAt and WriteAt, which seek and
 * transfer.
 */
#include "engine/cursor/old_table_file.h"

#include <limits>

#include "engine/storage/base_file.h"
#include "engine/storage/engine_error.h"

namespace corvane {

TOldTableFile::TOldTableFile(TDataEngine& Engine, std::string TableName, const std::string& FileName, bool InMemory)
    : TEngineFile(Engine), FTableName(std::move(TableName)) {
  SetFileName(FileName);
  SetInMemory(InMemory);
}

void TOldTableFile::OpenExisting() {
  SetExclusive(true);
  SetReadOnly(false);
  OpenFile();
}

void TOldTableFile::CreateNew() {
  SetExclusive(true);
  CreateFile();
}

void TOldTableFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  // The transfer takes a 32-bit count, so a larger one is refused here before the cast could turn
  // it negative.
  if (Count > size_t(std::numeric_limits<int32_t>::max())) RaiseError(CORVANE_READERR, {.TableName = FTableName});
  // Held over both steps, since seek and transfer share one file position.
  TEngineFileLock section(*this);
  if (Seek(Offset, kSeekFromStart) != Offset) RaiseError(CORVANE_READERR, {.TableName = FTableName});
  Read(Buffer, int32_t(Count));
}

void TOldTableFile::WriteAt(int64_t Offset, const void* Buffer, size_t Count) {
  if (Count > size_t(std::numeric_limits<int32_t>::max())) RaiseError(CORVANE_WRITEERR, {.TableName = FTableName});
  TEngineFileLock section(*this);
  if (Seek(Offset, kSeekFromStart) != Offset) RaiseError(CORVANE_WRITEERR, {.TableName = FTableName});
  Write(Buffer, int32_t(Count));
}

}  // namespace corvane
