/*
 * Gives the buffered file its table format: a header and field definitions kept in memory, with
 * records behind them in the cache. Opening goes from header to password to definitions to
 * buffers, and each stage relies on the one before. Changes to the header and definitions set
 * separate dirty flags, which the write methods clear. Locks are byte positions computed from the
 * engine's lock layout, and the password and table names come from the owner.
 */
#include "engine/storage/data_file.h"

#include <algorithm>

#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/data_session.h"
#include "engine/storage/date_time.h"
#include "engine/storage/os_system.h"
#include "engine/storage/record.h"

namespace corvane {

TDataFile::TDataFile(TDataEngine& engine, TDataFileOwner& owner)
    : TBufferedFile(engine, owner), FOwner(owner) {}

TDataFile::~TDataFile() { CloseFile(); }

std::string TDataFile::ErrorFileName() const { return FOwner.GetProperTableName(); }

TErrorContext TDataFile::ErrorContext() const {
  return {.DatabaseName = FOwner.DatabaseName(), .TableName = ErrorFileName()};
}

void TDataFile::CreateFile() {
  TBufferedFile::CreateFile();
  NewHeader(FDataEngine.SignatureDigest());
}

void TDataFile::OpenFile() {
  // A repeated open must not reload, or header and definition changes not yet written would be
  // lost.
  if (IsOpen()) return;
  TBufferedFile::OpenFile();
  FHeader = TDataHeader{};
  FreeFieldDefinitions();
  ReadHeader();
  CheckDataHeaderOnOpen(FHeader, FDataEngine.AcceptedSignatures(), ErrorContext());
  // The password has to be known before ReadFieldDefinitions, which deciphers the area and raises
  // without one. The header check comes earlier still, so Digest() is taken from a header that
  // passed it.
  if (Encrypted()) FOwner.VerifyDigest(Digest());
  ReadFieldDefinitions();
  InitializeBuffers();
}

void TDataFile::CloseFile() {
  FreeFieldDefinitions();
  TBufferedFile::CloseFile();
}

void TDataFile::DefineFields(const std::vector<TFieldDefinition>& definitions) {
  TDataFileLayout::DefineFields(definitions, ErrorContext());
  FreeBuffers();
  InitializeBuffers();
}

// --- Cache slots ---

std::unique_ptr<TBuffer> TDataFile::NewBuffer() { return std::make_unique<TRecord>(*this); }

void TDataFile::RaiseBuffersCorrupt() { RaiseError(CORVANE_FILECORRUPT, ErrorContext()); }

void TDataFile::CheckFileLimits() {
  if (DataFileFull(FDataEngine.LockLayout(), *this)) RaiseError(CORVANE_TABLEFULL, ErrorContext());
}

int32_t TDataFile::MaxBufferCount() {
  const TDataEngineSettings& s = FDataEngine.Settings();
  return CacheLimit(s.MaxDataBufferSize, s.MaxDataBufferCount, RecordLength());
}

// A quarter of the limit, but at least one: 8192 gives 2048, while 3 / 4 would round down to 0.
int32_t TDataFile::ReadAheadReserve() { return std::max(1, BufferLimit() / 4); }

int32_t TDataFile::ReadAheadBlocks(TDataCursor* data_cursor, TReadDirection direction) {
  return FOwner.RecordReadAhead(data_cursor, direction);
}

// --- Header ---

void TDataFile::ReadHeader() {
  uint8_t image[kDataHeaderSize];
  ReadHeaderImage(image, static_cast<int32_t>(kDataHeaderSize));
  TakeHeaderImage(image);
}

bool TDataFile::WriteHeader(bool ForceHeader) {
  if (!ForceHeader && !IsDirty()) return false;
  StampHeader(Now());
  uint8_t image[kDataHeaderSize];
  HeaderImage(image);
  WriteHeaderImage(image, static_cast<int32_t>(kDataHeaderSize));
  // Cleared only after the write, so a write that raises leaves the header dirty for another try.
  SetHeaderDirty(false);
  return true;
}

void TDataFile::UpdateHeaderStamp() {
  IncUpdateStamp();
  FOwner.SetWrittenTo();
}

void TDataFile::ClearHeader() {
  TBufferedFile::ClearHeader();
  ClearHeaderCounters();
}

bool TDataFile::CheckHeader() {
  CheckDataHeader(FHeader, FFieldDefinitions, GetSize(),
                  [](int32_t id) { return IsInstalledLocale(static_cast<uint32_t>(id)); },
                  ErrorContext());
  return true;
}

bool TDataFile::RepairHeader(TDataCursor* DataCursor, bool VerifyOnly) {
  const TDataHeaderRepair repair =
      RepairDataHeader(FHeader, FFieldDefinitions, GetSize(), VerifyOnly,
                       [&](const std::string& line) { FOwner.CursorLog(DataCursor, line); });
  if (VerifyOnly) return repair.Valid;
  if (repair.TruncateFileTo >= 0) {
    {
      // One hold covers both seek and write, so no other user of this file object can move the
      // position in between. The zero-length write then ends the file at that position.
      TEngineFileLock lock(*this);
      if (Seek(repair.TruncateFileTo, kSeekFromStart) != repair.TruncateFileTo)
        RaiseError(CORVANE_WRITEERR, ErrorContext());
      Write(nullptr, 0);
    }
    if (FOwner.DataSession().ForceBufferFlush() && !Flush()) RaiseError(CORVANE_WRITEERR, ErrorContext());
    FOwner.SetWrittenTo();
  }
  SetFieldsAreDirty(true);
  return repair.Valid;
}

// --- Field definitions ---

void TDataFile::ReadFieldDefinitions() {
  // Ten fields take 10 * 768 = 7680 bytes from offset 512, so the records start at 8192. With no
  // fields nothing is read.
  const int64_t area_size = static_cast<int64_t>(kFieldDefinitionSize) * FieldCount();
  std::vector<uint8_t> area(static_cast<size_t>(area_size));
  if (area_size > 0) ReadAt(kDataHeaderSize, area.data(), static_cast<int32_t>(area_size));
  TAreaCipher decipher;
  if (Encrypted()) decipher = [this](uint8_t* data, size_t size) { DecipherBytes(data, int64_t(size)); };
  TakeFieldDefinitions(ReadFieldDefinitionArea(FHeader, area.data(), area.size(), decipher, ErrorContext()));
}

bool TDataFile::WriteFieldDefinitions() {
  if (!FieldsAreDirty()) return false;
  TAreaCipher encipher;
  if (Encrypted()) encipher = [this](uint8_t* data, size_t size) { EncipherBytes(data, int64_t(size)); };
  const std::vector<uint8_t> area = WriteFieldDefinitionArea(FFieldDefinitions, encipher);
  if (!area.empty()) WriteAt(kDataHeaderSize, area.data(), static_cast<int32_t>(area.size()));
  if (!Capturing() && FOwner.DataSession().ForceBufferFlush() && !Flush())
    RaiseError(CORVANE_WRITEERR, ErrorContext());
  // Reached only when the write and any required flush succeeded; after a raise the definitions
  // stay dirty.
  SetFieldsAreDirty(false);
  return true;
}

void TDataFile::MarkUnwritten(int64_t position, int32_t size) {
  TBufferedFile::MarkUnwritten(position, size);
  // Tests whether the range overlaps the definition area. Bytes 0 to 511 are the header alone, and
  // 0 + 512 > 512 is false; 20 bytes from 500 end at 520 and do mark the definitions.
  if (position < HeaderAreaSize() && position + size > int64_t(kDataHeaderSize)) SetFieldsAreDirty(true);
}

// --- Locks ---

bool TDataFile::LockRecord(int32_t RecordToLock) {
  return LockRegion(FDataEngine.LockLayout().RecordLockByte - RecordToLock, 1, true);
}

bool TDataFile::UnlockRecord(int32_t RecordToUnlock) {
  // The byte may lie in a block locked with LockRecords.
  return UnlockRegionsWithin(FDataEngine.LockLayout().RecordLockByte - RecordToUnlock, 1);
}

bool TDataFile::LockRecords(int32_t First, int32_t Count) {
  // Higher records have lower bytes, so the range starts at its last record. Records 5 to 7 start
  // at RecordLockByte - 7 and run for 3 bytes. The 64-bit cast keeps First + Count from
  // overflowing.
  return LockRegion(FDataEngine.LockLayout().RecordLockByte - (int64_t(First) + Count - 1), Count, true);
}

bool TDataFile::UnlockRecords(int32_t First, int32_t Count) {
  return UnlockRegionsWithin(FDataEngine.LockLayout().RecordLockByte - (int64_t(First) + Count - 1), Count);
}

bool TDataFile::LockTable() {
  const TDataEngineLockLayout& l = FDataEngine.LockLayout();
  // Covers the bytes of records 1 to RecordLockRange; RecordLockByte itself stays outside.
  // UnlockTable must name the same start and length.
  return LockRegion(l.RecordLockByte - l.RecordLockRange, l.RecordLockRange, true);
}

bool TDataFile::LockTableCovering(const std::function<bool(int32_t, int32_t)>& Held) {
  const TDataEngineLockLayout& l = FDataEngine.LockLayout();
  // Record r is the byte RecordLockByte - r, so a range covers its records
  // from the top down.
  return LockRegionCovering(l.RecordLockByte - l.RecordLockRange, l.RecordLockRange,
                            [&](int64_t start, int64_t length) {
                              // Reverses the arithmetic of LockRecords: a start of RecordLockByte
                              // - 7 with length 3 gives first = 5. A range reaching above record
                              // 1, or too long for 32 bits, is answered as not held without asking
                              // Held.
                              const int64_t first = l.RecordLockByte - (start + length - 1);
                              return first >= 1 && length <= INT32_MAX && Held(int32_t(first), int32_t(length));
                            });
}

bool TDataFile::UnlockTable() {
  const TDataEngineLockLayout& l = FDataEngine.LockLayout();
  return LockRegion(l.RecordLockByte - l.RecordLockRange, l.RecordLockRange, false);
}

bool TDataFile::LockSemaphore(int32_t SemaphoreToLock) {
  // Semaphore numbers start at 1, which puts their bytes just below the table lock's range. A
  // semaphore and a table lock therefore do not conflict.
  return LockRegion(FDataEngine.LockLayout().SemaphoreLockByte - SemaphoreToLock, 1, true);
}

bool TDataFile::UnlockSemaphore(int32_t SemaphoreToUnlock) {
  return LockRegion(FDataEngine.LockLayout().SemaphoreLockByte - SemaphoreToUnlock, 1, false);
}

// --- Cipher ---

TDataPassword& TDataFile::RequirePassword() const {
  TDataPassword* password = FOwner.TablePassword();
  // Raising here stops an encrypted table's bytes from passing through unchanged when no password
  // was found.
  if (password == nullptr) RaiseError(CORVANE_NOTSUFFTABLERIGHTS, ErrorContext());
  return *password;
}

void TDataFile::EncipherBytes(uint8_t* data, int64_t size) const {
  // An empty range returns before the password is asked for, so it does not raise even when none
  // is known.
  if (Encrypted() && size > 0) RequirePassword().Encrypt(data, size);
}

void TDataFile::DecipherBytes(uint8_t* data, int64_t size) const {
  if (Encrypted() && size > 0) RequirePassword().Decrypt(data, size);
}

}  // namespace corvane
