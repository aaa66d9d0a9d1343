// The table's commit journal: flushes that reach the files whole, and the
// replay of what a killed writer left.
#include "engine/storage/combined_writes.h"
#include "engine/storage/commit_journal.h"
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/data_table_locks.h"
#include "engine/storage/os_file.h"

namespace corvane {

namespace {

// Collects the writes of one flush into the journal.
class TJournalCapture : public TWriteCapture {
 public:
  TJournalCapture(TCommitJournal& journal, const TDataTable& table) : FJournal(journal), FTable(table) {}
  void Capture(TBufferedFile& file, int64_t position, const uint8_t* bytes, int32_t size) override {
    const TJournalFileKind kind = &file == &FTable.DataFile()    ? jkData
                                  : &file == &FTable.IndexFile() ? jkIndex
                                                                 : jkBlob;
    FJournal.Add(kind, position, bytes, size);
  }

 private:
  TCommitJournal& FJournal;
  const TDataTable& FTable;
};

// Sets the capture on the files for one scope.
class TCaptureScope {
 public:
  TCaptureScope(std::vector<TBufferedFile*> files, TWriteCapture& capture) : FFiles(std::move(files)) {
    for (TBufferedFile* file : FFiles) file->SetWriteCapture(&capture);
  }
  ~TCaptureScope() {
    for (TBufferedFile* file : FFiles) file->SetWriteCapture(nullptr);
  }
  TCaptureScope(const TCaptureScope&) = delete;
  TCaptureScope& operator=(const TCaptureScope&) = delete;

 private:
  std::vector<TBufferedFile*> FFiles;
};

constexpr const char* kReplayFailed =
    "The table's commit journal cannot be replayed; the table must be repaired";

}  // namespace

bool TDataTable::UsesJournal() const { return !FReadOnly && !FTemporary && !InMemory() && FDataFile->IsOpen(); }

void TDataTable::AssignJournalName() {
  FJournal->Close(false);
  // A temporary table never writes or replays a journal: its name is not
  // looked up in the folder.
  const std::string& data_file_name = FDataFile->FileName();
  FJournal->SetFileName(
      TCommitJournal::NameFor(FTemporary || InMemory() ? data_file_name : ResolveOSFileName(data_file_name)));
}

void TDataTable::FlushThroughJournal(bool adjust_buffers, bool force_data_header, bool force_index_header,
                                     bool force_blob_header, bool force_os_flush) {
  const std::vector<TBufferedFile*> files = OpenFiles();
  auto file_of = [this](TJournalFileKind kind) -> TBufferedFile& {
    return kind == jkData ? static_cast<TBufferedFile&>(*FDataFile)
                          : kind == jkIndex ? static_cast<TBufferedFile&>(*FIndexFile)
                                            : static_cast<TBufferedFile&>(*FBlobFile);
  };
  // What was collected is in no file yet: the next flush writes it again.
  auto mark_unwritten = [&] {
    for (const TJournalEntry& e : FJournal->Entries()) file_of(e.Kind).MarkUnwritten(e.Position, e.Size);
  };
  const bool sync = force_os_flush || DataSession().ForceBufferFlush();
  FJournal->Begin(sync);
  {
    // Every queued block in its runs, and the headers (an exclusive file's
    // queue is rebuilt by its flush: one image per block at worst).
    size_t bytes = 0, entries = 0;
    for (const TBufferedFile* file : files) {
      bytes += size_t(file->WriteQueueCount()) * size_t(file->BlockSize()) + size_t(file->HeaderAreaSize());
      entries += size_t(file->Exclusive() ? file->WriteQueueCount() : file->QueuedWriteRuns()) + 2;
    }
    FJournal->Reserve(bytes, entries);
    TJournalCapture capture(*FJournal, *this);
    TCaptureScope scope(files, capture);
    try {
      FlushFiles(false, force_data_header, force_index_header, force_blob_header, false);
      // Every journaled flush moves the data header's stamp on: that is
      // what sends other users of the table to look for a journal.
      if (!FJournal->Empty() && !FJournal->Holds(jkData, 0)) FDataFile->WriteHeader(true);
    } catch (...) {
      mark_unwritten();
      FJournal->Abandon();
      throw;
    }
  }
  if (!FJournal->Empty()) {
    bool committed = false;
    try {
      FJournal->Commit(sync);
      committed = true;
      // Under the write range: nearby images go out in one transfer.
      TCombinedWrites writes;
      FJournal->Apply([&](TJournalFileKind kind, int64_t position, const uint8_t* bytes, int32_t size) {
        writes.Write(file_of(kind), position, bytes, size);
      });
      writes.Flush();
      FWrittenTo = true;
      if (sync)
        for (TBufferedFile* file : files) FlushOSFile(*file);
      FJournal->Finish();
    } catch (...) {
      mark_unwritten();
      // A journal without its mark is nothing; one with it stays for the
      // next user to replay, since the files may hold part of it.
      if (!committed) {
        try {
          FJournal->Finish();
        } catch (...) {
        }
      }
      FJournal->Begin();
      throw;
    }
  }
  if (adjust_buffers)
    for (TBufferedFile* file : files) file->AdjustBuffers();
}

bool TDataTable::RecoverJournal() {
  if (FTemporary || InMemory() || !FDataFile->IsOpen() || !FJournal->Pending()) return false;
  // Under the whole-table lock alone a writer may be at work: a read slot
  // keeps writers out while the journal is read and replayed.
  const bool slot = FDataTableLocks != nullptr && FDataTableLocks->LockStates().Empty() && FDataTableLocks->ReadLock();
  TReleaseGuard release([&] {
    if (slot) FDataTableLocks->ReadUnlock();
  });
  TErrorContext context = ErrorContext();
  context.Message = kReplayFailed;
  TJournalState state = jsEmpty;
  try {
    state = FJournal->Load(DataEngine().LockLayout().MaximumFileSize);
  } catch (const ECorvaneEngineError&) {
    RaiseError(CORVANE_HEADERCORRUPT, context);
  }
  if (state == jsEmpty) return false;
  if (state == jsIncomplete) {
    // Nothing of it reached the table files.
    if (!FReadOnly) FJournal->Finish();
    return false;
  }
  if (FReadOnly) RaiseError(CORVANE_HEADERCORRUPT, context);
  try {
    FJournal->Apply([&](TJournalFileKind kind, int64_t position, const uint8_t* bytes, int32_t size) {
      TBufferedFile* file = kind == jkData    ? static_cast<TBufferedFile*>(FDataFile.get())
                            : kind == jkIndex ? static_cast<TBufferedFile*>(FIndexFile.get())
                            : HasBlobFile()   ? static_cast<TBufferedFile*>(FBlobFile.get())
                                              : nullptr;
      if (file == nullptr || !file->IsOpen()) RaiseError(CORVANE_HEADERCORRUPT, context);
      file->WriteAt(position, bytes, size);
    });
    FWrittenTo = true;
    if (DataSession().ForceBufferFlush())
      for (TBufferedFile* file : OpenFiles()) FlushOSFile(*file);
    FJournal->Finish();
  } catch (const ECorvaneEngineError&) {
    RaiseError(CORVANE_HEADERCORRUPT, context);
  }
  release.Release();
  return true;
}

void TDataTable::DeleteJournal(const std::string& data_file_name) {
  if (InMemory()) return;
  TEngineFile journal(DataEngine());
  journal.SetFileName(TCommitJournal::NameFor(data_file_name));
  try {
    if (journal.Exists()) journal.DeleteFile();
  } catch (const ECorvaneEngineError&) {
    // Held elsewhere: a new table of this name drops it when created.
  }
}

void TDataTable::RenameJournal(const std::string& data_file_name, const std::string& new_data_file_name) {
  if (InMemory()) return;
  TEngineFile journal(DataEngine());
  journal.SetFileName(TCommitJournal::NameFor(data_file_name));
  DeleteJournal(new_data_file_name);
  if (journal.Exists()) journal.RenameFile(TCommitJournal::NameFor(new_data_file_name));
}

}  // namespace corvane
