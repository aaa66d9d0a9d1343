/*
 * Ties the data, index and blob files of one table together and passes header, record, page and
 * block work to the file concerned. Buffers got from a file go back to that same file through the
 * matching Put method. For encrypted tables a password is looked up in the session, by text or by
 * digest, and copied into the table; Encrypt and Decrypt refuse to work until that has happened.
 * Calls up into the cursor go through a replaceable table of function pointers, with a fallback
 * wherever a pointer or the cursor is null.
 */
#include "engine/storage/data_table.h"

#include "engine/storage/block.h"
#include "engine/storage/commit_journal.h"
#include "engine/storage/data_directory_base.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/data_session.h"
#include "engine/storage/page.h"
#include "engine/storage/record.h"

namespace corvane {

namespace {

// A function-local static is built on first use, so registration works even from another file's
// static initialisation, whatever the order.
TDataCursorCalls& CursorCalls() {
  static TDataCursorCalls calls;
  return calls;
}

}  // namespace

// Replaces the whole set; pointers left null in the new one are not filled in from the old.
void SetDataCursorCalls(const TDataCursorCalls& calls) { CursorCalls() = calls; }

TDataTable::TDataTable(TDataDirectoryBase& owner, TDataDirectoryLocks* locks)
    : FDataDirectory(owner), FLocks(locks) {
  // DataEngine() can be used from here on because it goes through FDataDirectory, which the
  // initialiser list has already bound.
  FRecordLocks.SetBitCount(kInitialRecordLockBits);
  FTransactionRecordLocks.SetBitCount(kInitialRecordLockBits);
  FSemaphoreLocks.SetBitCount(uint32_t(DataEngine().LockLayout().SemaphoreLockRange));
  FDataFile = std::make_unique<TDataFile>(DataEngine(), *this);
  FIndexFile = std::make_unique<TIndexFile>(DataEngine(), *this);
  FBlobFile = std::make_unique<TBlobFile>(DataEngine(), *this);
  FJournal = std::make_unique<TCommitJournal>(DataEngine());
}

TDataTable::~TDataTable() {
  try {
    if (FIsOpen) {
      // The directory frees a table only when nobody uses it any more.
      FInTransaction = false;
      // Squeezes the count to at most one, so 3 becomes 1 and 0 stays 0, and the single CloseTable
      // call starts with no more than one user.
      FUseCount = FUseCount > 0 ? 1 : 0;
      CloseTable(true, false);
    }
  } catch (...) {
    // Closing the file handles below releases every byte-range lock.
  }
  try {
    // Has its own try block so that the file handles are closed even when CloseTable threw, and so
    // that no exception leaves the destructor.
    CloseFiles();
  } catch (...) {
  }
}

TDataEngine& TDataTable::DataEngine() const { return FDataDirectory.DataSession().DataEngine(); }

TDataSession& TDataTable::DataSession() const { return FDataDirectory.DataSession(); }

TErrorContext TDataTable::ErrorContext() const {
  return {.DatabaseName = ProperDataDirectoryName(), .TableName = ProperTableName()};
}

// Callers rely on this not returning: Encrypt and Decrypt use FDataPassword right after the check,
// and the password searches would go round again.
void TDataTable::RaiseTableError(uint16_t code) const { RaiseError(code, ErrorContext()); }

// --- Headers ---

void TDataTable::ReadHeaders() {
  FDataFile->ReadHeader();
  FIndexFile->ReadHeader();
  if (HasBlobFile()) FBlobFile->ReadHeader();
}

void TDataTable::CheckHeaders() {
  FDataFile->CheckHeader();
  // An index file made afresh at this open has nothing to check yet.
  if (!FMissingIndex) FIndexFile->CheckHeader();
  if (HasBlobFile()) FBlobFile->CheckHeader();
}

void TDataTable::RepairHeaders(TDataCursor* data_cursor, bool verify_only, bool& data_valid,
                               bool& index_valid, bool& blob_valid) {
  // Each file is handled whatever the result of the one before, so the caller gets a separate
  // verdict for each. A table without a blob file reports its blob part as valid, and FBlobFile is
  // then not touched.
  data_valid = FDataFile->RepairHeader(data_cursor, verify_only);
  index_valid = FIndexFile->RepairHeader(data_cursor, verify_only);
  blob_valid = !HasBlobFile() || FBlobFile->RepairHeader(data_cursor, verify_only);
}

void TDataTable::ClearHeaders() {
  for (TBufferedFile* file : OpenFiles()) file->ClearHeader();
}

void TDataTable::ClearIndexHeader() { FIndexFile->ClearHeader(); }

void TDataTable::UpdateDataHeader(const TTableHeaderSettings& s) {
  // Done before the header is changed: the lookup may ask for a password or raise an error, and
  // then the header stays as it was. On success it also leaves the password in the table.
  const TMD5Digest digest = s.Encrypted ? GetDigestForPassword(s.Password) : TMD5Digest{};
  FDataFile->UpdateHeader(s.LocaleID, s.UserMajorVersion, s.UserMinorVersion, s.Encrypted, digest,
                          s.Description, s.IndexPageSize, s.BlobBlockSize,
                          s.LastAutoIncID == -1 ? 0 : s.LastAutoIncID);
}

// --- Records ---

bool TDataTable::GetRecord(TDataCursor* data_cursor, int32_t record_num, bool read_ahead,
                           TReadDirection direction, TRecord*& record_to_get) {
  TBuffer* buffer = nullptr;
  // Cleared first, so the caller holds null rather than a stale pointer when the read returns
  // false.
  record_to_get = nullptr;
  if (!FDataFile->GetBuffer(data_cursor, 0, record_num, read_ahead, direction, buffer)) return false;
  // The cast relies on the data file handing out only TRecord buffers. The record must go back
  // through PutRecord.
  record_to_get = static_cast<TRecord*>(buffer);
  return true;
}

void TDataTable::PutRecord(TRecord* record_to_release) { FDataFile->PutBuffer(record_to_release); }

bool TDataTable::ReadStoredRecords(int32_t first, int32_t count, std::vector<uint8_t>& dest) {
  // On false the records were not delivered and the caller has to get them another way.
  if (!FDataFile->ReadUnchangedBlocks(first, count, dest)) return false;
  if (FDataFile->Encrypted()) {
    const size_t length = size_t(FDataFile->BlockSize());
    // Deciphers in place, one block per call, not the whole range at once: with a block size of
    // 100 and three records the calls start at 0, 100 and 200. dest must therefore hold whole
    // blocks.
    for (size_t at = 0; at < dest.size(); at += length) FDataFile->DecipherBytes(dest.data() + at, int64_t(length));
  }
  return true;
}

// The caller owns this record, unlike one from GetRecord, so it is not handed to PutRecord.
std::unique_ptr<TRecord> TDataTable::CreateRecord() {
  auto record = std::make_unique<TRecord>(*FDataFile);
  record->Initialize(0);
  return record;
}

// --- Pages and blocks ---

bool TDataTable::GetPage(TDataCursor* data_cursor, int32_t definition_pos, int32_t page_num,
                         TPage*& page_to_get) {
  return FIndexFile->GetPage(data_cursor, definition_pos, page_num, page_to_get);
}

void TDataTable::PutPage(TPage* page_to_release) { FIndexFile->PutBuffer(page_to_release); }

std::unique_ptr<TPage> TDataTable::CreatePage(int32_t index_pos) { return FIndexFile->CreatePage(index_pos); }

bool TDataTable::GetBlock(TDataCursor* data_cursor, int32_t block_num, bool read_ahead,
                          TReadDirection direction, TBlock*& block_to_get) {
  return FBlobFile->GetBlock(data_cursor, block_num, read_ahead, direction, block_to_get);
}

void TDataTable::PutBlock(TBlock* block_to_release) { FBlobFile->PutBuffer(block_to_release); }

// --- Passwords ---

void TDataTable::TakePassword(TDataPassword& password) {
  // The table keeps an object of its own, made on first use and overwritten by later calls,
  // instead of pointing at the session's entry.
  if (FDataPassword == nullptr) FDataPassword = std::make_unique<TDataPassword>(&DataSession(), DataEngine());
  FDataPassword->Copy(password);
}

// Searches the session's passwords by text and asks for more until one is found or asking brings
// nothing new. With two known passwords, a hook that adds a third leads to another search; one
// that answers true but leaves two ends in CORVANE_NOTSUFFTABLERIGHTS.
TMD5Digest TDataTable::GetDigestForPassword(const std::string& value) {
  TDataSession& session = DataSession();
  for (;;) {
    if (TDataPassword* password = session.GetDataPassword(value)) {
      TakePassword(*password);
      return FDataPassword->EncryptedDigest();
    }
    // A hook that answers true must have added a password; otherwise the
    // search would never end.
    const size_t known = session.PasswordCount();
    if (!session.AskForPassword() || session.PasswordCount() == known)
      RaiseTableError(CORVANE_NOTSUFFTABLERIGHTS);
  }
}

// Returns the first match in session order, or null. The table's own password is not changed;
// VerifyDigest does that.
TDataPassword* TDataTable::CheckForDigest(const TMD5Digest& digest) const {
  TDataSession& session = DataSession();
  for (size_t i = 0; i < session.PasswordCount(); ++i)
    if (TDataPassword* password = session.Password(i); password->CompareDigest(digest)) return password;
  return nullptr;
}

// The same search as GetDigestForPassword, but starting from a digest, for when the password text
// is not known. Returning normally means that a matching password is now in the table.
void TDataTable::VerifyDigest(const TMD5Digest& digest) {
  TDataSession& session = DataSession();
  for (;;) {
    if (TDataPassword* password = CheckForDigest(digest)) {
      TakePassword(*password);
      return;
    }
    // The count must be taken before asking, or an added password could not be told from none.
    const size_t known = session.PasswordCount();
    if (!session.AskForPassword() || session.PasswordCount() == known)
      RaiseTableError(CORVANE_NOTSUFFTABLERIGHTS);
  }
}

bool TDataTable::AskForPassword() { return DataSession().AskForPassword(); }

TDataPassword* TDataTable::GetDataPassword(const std::string& value) const {
  return DataSession().GetDataPassword(value);
}

std::string TDataTable::Password() const {
  return FDataPassword == nullptr ? std::string() : FDataPassword->Password();
}

void TDataTable::Encrypt(void* buffer, int64_t buffer_size) {
  // TakePassword must have run first, through GetDigestForPassword or VerifyDigest.
  if (FDataPassword == nullptr) RaiseTableError(CORVANE_NOTSUFFTABLERIGHTS);
  FDataPassword->Encrypt(buffer, buffer_size);
}

void TDataTable::Decrypt(void* buffer, int64_t buffer_size) {
  if (FDataPassword == nullptr) RaiseTableError(CORVANE_NOTSUFFTABLERIGHTS);
  FDataPassword->Decrypt(buffer, buffer_size);
}

// --- Calls back into the cursor ---

bool TDataTable::CursorLockTableForRead(TDataCursor* data_cursor) {
  auto call = CursorCalls().LockTableForRead;
  // Without a cursor or a registered function the answer is false, so the caller must treat the
  // lock as not obtained.
  return data_cursor != nullptr && call != nullptr && call(data_cursor);
}

int32_t TDataTable::RecordReadAhead(TDataCursor* data_cursor, TReadDirection direction) {
  auto call = CursorCalls().RecordReadAhead;
  if (data_cursor != nullptr && call != nullptr) return call(data_cursor, direction);
  // A read without a cursor that asks for read-ahead scans in its direction.
  return kDirectReadAheadRecords;
}

void TDataTable::CursorLog(TDataCursor* data_cursor, const std::string& line) {
  auto call = CursorCalls().Log;
  if (data_cursor != nullptr && call != nullptr) call(data_cursor, line);
}

}  // namespace corvane
