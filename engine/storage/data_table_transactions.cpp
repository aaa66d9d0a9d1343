// The table's side of transactions, and flushing its caches and headers.
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"

namespace corvane {

// --- Transactions ---

void TDataTable::StartTransaction(bool restricted) {
  // A second start changes nothing; the restricted or unrestricted mode of the first one stays.
  if (FReadOnly || FInTransaction) return;
  // A rollback must not lose what an exclusive table wrote before.
  if (FExclusive) FlushBuffers(false, false, false, false, false);
  if (restricted) {
    // TransLock answers true only when it newly took the byte, and just then others may have
    // changed the table before. If it raises, FInTransaction is still false and no transaction has
    // begun.
    if (FDataTableLocks != nullptr && FDataTableLocks->TransLock()) PerformChangeDetection();
  } else {
    // The directory holds every table's transaction byte already: the
    // entry only carries the flag.
    if (FDataTableLocks != nullptr) FDataTableLocks->MarkTransLocked(true);
    PerformChangeDetection();
  }
  // Kept for the end of the transaction: it decides whether the byte is really unlocked or only
  // the flag is cleared.
  FRestrictedTransaction = restricted;
  FInTransaction = true;
}

void TDataTable::RollbackTransaction() {
  if (FReadOnly || !FInTransaction) return;
  FInTransaction = false;
  // The buffers are freed without a flush and the headers read again. While the transaction ran,
  // FlushBuffers only stamped headers and left the files alone.
  FreeBuffers(true, true, false);
  UnlockAll(true);
  if (FDataTableLocks == nullptr) return;
  // The transaction lock goes last, after the buffers are freed and UnlockAll has run.
  if (FRestrictedTransaction) FDataTableLocks->TransUnlock();
  else FDataTableLocks->MarkTransLocked(false);
}

void TDataTable::CommitTransaction(bool force_flush, bool release_locks) {
  if (FReadOnly || !FInTransaction) return;
  // Must be false before the flush: FlushBuffers writes nothing to the files while it is true.
  FInTransaction = false;
  // A restricted transaction holds only this table's transaction byte, so the flush needs the
  // table's write range as well. An unrestricted one takes no table range here.
  const bool own_write_range = FRestrictedTransaction && FDataTableLocks != nullptr;
  if (release_locks) {
    if (own_write_range) {
      try {
        // False, because the transaction byte has been held since StartTransaction. If the range
        // is refused nothing was written yet, and the flag is set again so that the caller can
        // still retry or roll back.
        FDataTableLocks->WriteLock(false);
      } catch (...) {
        FInTransaction = true;
        throw;
      }
      // WriteUnlock(true) also gives up the transaction byte, as the transaction ends here.
      TReleaseGuard unlock([this] { FDataTableLocks->WriteUnlock(true); });
      FlushBuffers(true, false, false, false, force_flush);
      unlock.Release();
    } else {
      TReleaseGuard unmark([this] {
        if (FDataTableLocks != nullptr) FDataTableLocks->MarkTransLocked(false);
      });
      FlushBuffers(true, false, false, false, force_flush);
    }
    UnlockAll(true);
    return;
  }
  // The transaction goes on, also after an error.
  struct TStayInTransaction {
    // A reference to FInTransaction, which is false only while this commit flushes. The destructor
    // sets it back on each way out, including an exception from WriteLock or FlushBuffers.
    bool& InTransaction;
    ~TStayInTransaction() { InTransaction = true; }
  } stay{FInTransaction};
  if (own_write_range) {
    FDataTableLocks->WriteLock(false);
    // WriteUnlock(false) lets only the write range go; the transaction byte stays for the
    // transaction that continues.
    TReleaseGuard unlock([this] { FDataTableLocks->WriteUnlock(false); });
    FlushBuffers(false, false, false, false, force_flush);
    unlock.Release();
  } else {
    FlushBuffers(false, false, false, false, force_flush);
  }
}

// --- Flushing ---

void TDataTable::FlushOSFile(TBufferedFile& file) {
  if (!file.Flush()) RaiseTableError(CORVANE_WRITEERR);
}

bool TDataTable::FlushFile(TBufferedFile& file, bool adjust_buffers, bool force_header,
                           bool force_os_flush) {
  // Buffers go first, because having written any of them forces the header. The definitions
  // follow. The result tells only about the header, which is what FlushFiles needs to know.
  const bool buffers_written = file.FlushBuffers();
  const bool header_written = file.WriteHeader(force_header || buffers_written);
  bool definitions_written = false;
  if (&file == FDataFile.get()) definitions_written = FDataFile->WriteFieldDefinitions();
  if (&file == FIndexFile.get()) definitions_written = FIndexFile->WriteIndexDefinitions(false);
  // The operating system flush is left out when nothing was written, and while the file is
  // capturing.
  if ((buffers_written || header_written || definitions_written) && !file.Capturing() &&
      (force_os_flush || DataSession().ForceBufferFlush()))
    FlushOSFile(file);
  if (adjust_buffers) file.AdjustBuffers();
  return header_written;
}

void TDataTable::FlushBuffers(bool adjust_buffers, bool force_data_header, bool force_index_header,
                              bool force_blob_header, bool force_os_flush) {
  if (FReadOnly) return;
  // Inside a transaction the changes stay in the buffers until the commit; only the header stamps
  // move on. adjust_buffers and force_os_flush have no effect here.
  if (FInTransaction) {
    UpdateHeaderStamps(force_data_header, force_index_header, force_blob_header);
    return;
  }
  if (UsesJournal())
    FlushThroughJournal(adjust_buffers, force_data_header, force_index_header, force_blob_header, force_os_flush);
  else
    FlushFiles(adjust_buffers, force_data_header, force_index_header, force_blob_header, force_os_flush);
}

void TDataTable::FlushFiles(bool adjust_buffers, bool force_data_header, bool force_index_header,
                            bool force_blob_header, bool force_os_flush) {
  bool data_header_written = false;
  bool other_header_written = false;
  for (TBufferedFile* file : OpenFiles()) {
    const bool is_data = file == FDataFile.get();
    // A file that is neither the data nor the index file is taken to be the blob file.
    const bool force = is_data ? force_data_header
                               : (file == FIndexFile.get() ? force_index_header : force_blob_header);
    const bool written = FlushFile(*file, adjust_buffers, force, force_os_flush);
    (is_data ? data_header_written : other_header_written) |= written;
  }
  // The data header's stamp is what change detection compares.
  if (FDataFile->IsOpen() && !data_header_written && other_header_written) {
    // If, say, only the blob file had changes, its header was written above but the data header
    // was not. Without this write, others comparing the data header's stamp would not notice the
    // change.
    FDataFile->WriteHeader(true);
    if (!FDataFile->Capturing() && (force_os_flush || DataSession().ForceBufferFlush())) FlushOSFile(*FDataFile);
  }
}

void TDataTable::UpdateHeaderStamps(bool update_data_header, bool update_index_header,
                                    bool update_blob_header) {
  // Called for every change: the open files are looked at in place.
  const auto stamp = [this](TBufferedFile& file, bool update) {
    if (!update || !file.IsOpen()) return;
    file.UpdateHeaderStamp();
    // Set only when an open file was really stamped.
    FWrittenTo = true;
  };
  stamp(*FDataFile, update_data_header);
  stamp(*FIndexFile, update_index_header);
  if (HasBlobFile()) stamp(*FBlobFile, update_blob_header);
}

void TDataTable::FreeBuffers(bool adjust_buffers, bool read_headers, bool read_indexes) {
  for (TBufferedFile* file : OpenFiles()) {
    file->FreeBuffers();
    if (adjust_buffers) file->AdjustBuffers();
    if (read_headers) file->ReadHeader();
  }
  // Done after the loop, so the index file's buffers are already freed and, if asked for, its
  // header is fresh.
  if (read_indexes && FIndexFile->IsOpen()) FIndexFile->ReadIndexDefinitions();
}

void TDataTable::FlushOSBuffers() {
  // With ForceBufferFlush on, FlushFile already asks for the operating system flush as it writes.
  if (FReadOnly || DataSession().ForceBufferFlush()) return;
  for (TBufferedFile* file : OpenFiles()) FlushOSFile(*file);
}

}  // namespace corvane
