/*
 * Rebuilds a closed table by copying its records, in the order of a chosen index, into a new table
 * under a temporary name, and then puts the new files in the place of the old ones. The caller's
 * cursor reads and a second one writes; index keys are deferred during the copy and built
 * afterwards. Both cursors must be closed before the files are exchanged. Until then the old table
 * is only read, so a failure just deletes the new one. Guards close the cursor and the work
 * directory and put back the cursor's callbacks on every way out.
 */
#include "engine/cursor/table_optimizer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_file_swap.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"

namespace corvane {

// Returns the number of records copied, or 0 when the peer does the work for a remote cursor.
int32_t TDataCursor::OptimizeTable(const std::string& OptimizeIndexName, bool SuppressBackups, bool SendProgress) try {
  CheckTransaction();
  CheckNotOpen();
  CheckExclusive();
  CheckNotReadOnly();
  if (FRemote) {
    FRemote->OptimizeTable(FTableName, OptimizeIndexName, SuppressBackups, SendProgress);
    return 0;
  }
  TTableOptimizer optimizer(*this, SendProgress);
  return optimizer.Run(OptimizeIndexName, SuppressBackups);
} CORVANE_MEMORY_ERRORS

TTableOptimizer::TTableOptimizer(TDataCursor& Cursor, bool SendProgress)
    : FCursor(Cursor), FSendProgress(SendProgress), FCallbacks(Cursor) {}

// Also remembers the percentage: CopyRecords measures its next step from it, and Run uses it to
// decide whether a closing 100 is still due.
void TTableOptimizer::Report(int Percent) {
  if (!FSendProgress) return;
  FCursor.DoProgress(uint16_t(Percent));
  FLastPercent = Percent;
  FReported = true;
}

TDataDirectory& TTableOptimizer::WorkDirectory() {
  TDataDirectory& own = FCursor.DataDirectory();
  // An in-memory table is rebuilt in memory, beside itself.
  if (own.InMemory() || own.DataEngine().Settings().TempTablesInDataDirectory) return own;
  TDataSession& session = own.DataSession();
  const std::string path = session.PrivateDirectory();
  auto* work = dynamic_cast<TDataDirectory*>(session.OpenDataDirectory(path, path, false, false, false));
  if (work == nullptr) RaiseError(CORVANE_OSENOENT, FCursor.ErrorContext());
  // Remembered so that Run closes a directory opened here, but never the cursor's own, which the
  // early return above hands out.
  FOpened = work;
  return *work;
}

int32_t TTableOptimizer::Run(const std::string& OptimizeIndexName, bool SuppressBackups) {
  TDataSession& session = FCursor.DataDirectory().DataSession();
  // Assigns only the callback part of the cursor, from the copy made in the constructor. Declared
  // before the closing guard, it runs after it when an error unwinds.
  TReleaseGuard restore_callbacks([this] { static_cast<TCursorCallbacks&>(FCursor) = FCallbacks; });
  FCursor.OpenCursor();
  TReleaseGuard close([this] { FCursor.CloseCursor(false); });
  if (OptimizeIndexName.empty()) FCursor.SetIndexPos(0);
  else FCursor.SetIndexName(OptimizeIndexName);

  TDataDirectory& work = WorkDirectory();
  TReleaseGuard close_work([&] {
    if (FOpened != nullptr) session.CloseDataDirectory(FOpened, false);
  });

  TDataTable& table = *FCursor.DataTable();
  std::vector<TFieldDefinition> fields = table.DataFile().FieldDefinitions();
  std::array<TIndexDefinition, kIndexPositions> indexes{};
  const uint8_t index_count = table.IndexCount();
  // The bound is inclusive: an IndexCount of 2 copies positions 0, 1 and 2. Positions not copied
  // stay value-initialized.
  for (uint8_t pos = 0; pos <= index_count; ++pos) indexes[pos] = table.GetIndexDefinition(pos);
  indexes[kTextIndexPos] = table.GetIndexDefinition(kTextIndexPos);
  std::vector<std::string> stop_words;
  for (int i = 0; i < FCursor.TextStopWords().Count(); ++i) stop_words.push_back(FCursor.TextStopWords().Strings(i));

  const std::string temp_name = work.GetTempDataTableName();
  std::string new_name;
  int32_t copied = 0;
  {
    TDataCursor target(work);
    target.SetTableName(temp_name);
    // The name is read back from the cursor, and this form is the one used later for deleting and
    // exchanging the files.
    new_name = target.TableName();
    target.SetErrorTableName(FCursor.ProperTableName());
    target.SetTemporary(false);
    target.SetExclusive(true);
    try {
      target.CreateTable(table.LocaleID(), table.UserMajorVersion(), table.UserMinorVersion(), table.Encrypted(),
                         table.Password(), table.Description(), table.IndexPageSize(), table.BlobBlockSize(),
                         table.GetLastAutoIncID(), &stop_words, FCursor.TextSpaceChars(),
                         FCursor.TextIncludeChars(), true, fields, index_count, indexes, true);
      target.SetSuppressRecordIDs(true);
      target.SetSuppressTriggers(true);
      target.SelectIndex(kPhysicalOrderPos);
      // The records first, then every index sorted and loaded densely.
      target.SetDeferIndexKeys(true);
      copied = CopyRecords(target);
      target.BuildDeferredIndexes();
      TDataTable& rebuilt = *target.DataTable();
      rebuilt.SetLastAutoIncID(table.GetLastAutoIncID());
      rebuilt.SetLastRecordID(table.GetLastRecordID());
      rebuilt.FlushBuffers(true, true, true, rebuilt.HasBlobFile(), false);
      target.CloseCursor(false);
    } catch (...) {
      // The half-built table goes; the old one was not touched.
      try {
        // The table is closed before it is deleted. Errors of this cleanup are swallowed, so that
        // the caller gets the one that stopped the rebuild.
        target.CloseCursor(false);
        work.DeleteDataTable(new_name);
      } catch (...) {
      }
      throw;
    }
  }
  // The old table is closed here and not at the end, because its files are about to be replaced.
  close.Release();
  try {
    const TTableFileSet source{work.Directory(), new_name, work.InMemory()};
    const TTableFileSet destination{FCursor.DataDirectory().Directory(), FCursor.TableName(),
                                    FCursor.DataDirectory().InMemory()};
    const TErrorContext context = FCursor.ErrorContext();
    TTableFileSwap swap(FCursor.DataDirectory().DataEngine(), context);
    // Backups are kept only when they are not suppressed and the table is not in memory. Old files
    // that Replace reports as left behind are logged and do not fail the operation, as the new
    // table is already in place.
    for (const std::string& file : swap.Replace(source, destination, !SuppressBackups && !destination.InMemory))
      FCursor.DoLog("The old file " + file + " of the table " + context.TableName + " was left in place");
  } catch (...) {
    try {
      work.DeleteDataTable(new_name);
    } catch (...) {
    }
    throw;
  }
  close_work.Release();
  restore_callbacks.Release();
  // Sends the closing 100 unless the copy already did, so an empty table reports it too.
  if (FSendProgress && !(FReported && FLastPercent == 100)) Report(100);
  return copied;
}

int32_t TTableOptimizer::CopyRecords(TDataCursor& Target) {
  TDataTable& table = *FCursor.DataTable();
  const int32_t total = table.RecordCount();
  const uint16_t step = FCursor.DataDirectory().DataSession().ProgressPercent();
  FCursor.SetReadAheadRecords(64);
  std::vector<uint8_t> old_record(FCursor.RecordSize());
  std::vector<uint8_t> new_record(Target.RecordSize());
  std::vector<uint8_t> content;
  int32_t copied = 0;
  FCursor.SetToBegin();
  while (FCursor.GetNextRecord(old_record.data()) == 0) {
    Target.InitRecord(new_record.data());
    // The field bytes can be copied as they are because the target was created from the same field
    // definitions, so the offsets agree. The record prefix is left as InitRecord set it.
    std::memcpy(new_record.data() + kRecordPrefixSize, old_record.data() + kRecordPrefixSize,
                new_record.size() - kRecordPrefixSize);
    for (uint16_t pos = 1; pos <= FCursor.PhysicalFieldCount(); ++pos) {
      const TFieldDefinition& field = *FCursor.GetPhysicalFieldDefinitionByPos(pos);
      if (field.DataType != dtBlob) continue;
      // The new record's BLOB starts empty and takes the whole old value.
      std::memset(new_record.data() + field.Offset, 0, 9);
      // The test looks at the old record, since the new one's field has just been cleared. A NULL
      // field stays cleared, because the reference copied from the old record means nothing in the
      // new BLOB file.
      if (FieldIsNull(old_record.data(), field)) continue;
      int32_t size = 0;
      FCursor.OpenBlob(field.FieldNum, old_record.data(), bomRead, true, false, size);
      content.resize(size_t(size));
      uint32_t got = 0;
      if (size > 0) FCursor.GetBlob(field.FieldNum, old_record.data(), 0, content.data(), uint32_t(size), got, true);
      FCursor.FreeBlob(field.FieldNum, old_record.data(), true, false);
      Target.WriteBlobValue(field.FieldNum, new_record.data(), content.data(), got, true);
    }
    // The prefix was not copied, so the RecordID is carried over separately, before the append
    // stores the record.
    SetRecordID(new_record.data(), GetRecordID(old_record.data()));
    Target.AppendRecord(new_record.data(), false, true, false, true, false);
    FCursor.FreeAllBlobs(true);
    ++copied;
    if (FSendProgress && total > 0) {
      const int percent = int(std::lround(double(copied) / double(total) * 100.0));
      // With 4 records and a step of 25, the reports are 25, 50, 75 and 100, and Run adds none.
      if (percent >= FLastPercent + step) Report(percent);
    }
  }
  return copied;
}

}  // namespace corvane
