/*
 * Joins the buffered file layer to the in-memory header and definitions of an index file. FArea
 * holds both and decides their contents; the methods here move its bytes to and from disk, supply
 * the owner's cipher and field lookup, and add the table's names to errors. Opening reads the
 * header before the definitions, because the index count in the header tells which definitions are
 * in use. Changes only set dirty flags in FArea, and the two write methods act on those flags or
 * when forced. Pages pass through the inherited cache, which this class fills with TPage objects.
 */
#include "engine/storage/index_file.h"

#include "engine/storage/data_engine.h"
#include "engine/storage/data_header.h"
#include "engine/storage/data_session.h"
#include "engine/storage/page.h"

namespace corvane {

TIndexFile::TIndexFile(TDataEngine& engine, TIndexFileOwner& owner)
    : TBufferedFile(engine, owner), FOwner(owner) {}

// Closing must happen here: once the base destructor runs, virtual calls no longer reach this
// class.
TIndexFile::~TIndexFile() { CloseFile(); }

std::string TIndexFile::ErrorFileName() const { return FOwner.GetProperTableName(); }

TErrorContext TIndexFile::ErrorContext() const {
  return {.DatabaseName = FOwner.DatabaseName(), .TableName = ErrorFileName()};
}

// The returned function captures this, so it must not outlive the file object.
TFieldLookup TIndexFile::FieldLookup() const {
  return [this](uint16_t number) { return FOwner.GetFieldDefinitionByNumber(number); };
}

void TIndexFile::CheckPageSize() const {
  // The data header's check admits only these; anything else would make
  // every page offset meaningless.
  const int32_t size = IndexPageSize();
  if (size < kMinIndexPageSize || size > kMaxIndexPageSize || size % 8 != 0)
    RaiseError(CORVANE_HEADERCORRUPT, ErrorContext());
}

// The header and definitions are set up in memory only; nothing of them is written until
// WriteHeader and WriteIndexDefinitions are called.
void TIndexFile::CreateFile() {
  CheckPageSize();
  TBufferedFile::CreateFile();
  FArea.Create(FDataEngine.SignatureDigest());
}

// Does nothing on an open file. The order matters: the page size is checked before the file is
// touched, old contents are cleared before reading, and CheckOnOpen refuses a foreign file or an
// excessive index count before the definitions are used.
void TIndexFile::OpenFile() {
  if (IsOpen()) return;
  CheckPageSize();
  TBufferedFile::OpenFile();
  FArea.Clear();
  ReadHeader();
  FArea.CheckOnOpen(FDataEngine.AcceptedSignatures(), ErrorContext());
  ReadIndexDefinitions();
  InitializeBuffers();
}

void TIndexFile::CloseFile() {
  ClearIndexDefinitions();
  TBufferedFile::CloseFile();
}

// --- Cache slots ---

std::unique_ptr<TBuffer> TIndexFile::NewBuffer() { return std::make_unique<TPage>(*this); }

void TIndexFile::RaiseBuffersCorrupt() { RaiseError(CORVANE_INDEXCORRUPT, ErrorContext()); }

// Refuses growth when one more page would pass the maximum file size, or when NextEndingPage could
// not be incremented without overflow in NoteBlockAppended.
void TIndexFile::CheckFileLimits() {
  if (GetFileSize() + BlockSize() > FDataEngine.LockLayout().MaximumFileSize ||
      FArea.Header.NextEndingPage == INT32_MAX)
    RaiseError(CORVANE_TABLEFULL, ErrorContext());
}

void TIndexFile::NoteBlockAppended() {
  ++FArea.Header.NextEndingPage;
  FArea.Header.IsDirty = true;
}

// The limit is computed from the page's data size, without the page header.
int32_t TIndexFile::MaxBufferCount() {
  const TDataEngineSettings& s = FDataEngine.Settings();
  return CacheLimit(s.MaxIndexBufferSize, s.MaxIndexBufferCount, BufferDataSize());
}

// --- Header ---

void TIndexFile::ReadHeader() {
  uint8_t image[kIndexHeaderSize];
  ReadHeaderImage(image, int32_t(kIndexHeaderSize));
  // The cipher stays empty for a plain table, and FArea skips an empty one.
  TIndexCipher decipher;
  if (FOwner.Encrypted())
    decipher = [this](uint8_t* data, size_t size) { FOwner.Decrypt(data, int64_t(size)); };
  FArea.ReadHeaderBytes(image, decipher);
}

bool TIndexFile::WriteHeader(bool force_header) {
  if (!force_header && !FArea.Header.IsDirty) return false;
  // The addition is done unsigned so that the stamp wraps after its largest value; signed overflow
  // would be undefined.
  FArea.Header.UpdateStamp = int32_t(uint32_t(FArea.Header.UpdateStamp) + 1u);
  // Cleared before the image is built, because the flag is itself one of the header's bytes and
  // should be stored as false.
  FArea.Header.IsDirty = false;
  TIndexCipher encipher;
  if (FOwner.Encrypted())
    encipher = [this](uint8_t* data, size_t size) { FOwner.Encrypt(data, int64_t(size)); };
  const std::array<uint8_t, kIndexHeaderSize> image = FArea.HeaderBytes(encipher);
  try {
    WriteHeaderImage(image.data(), int32_t(image.size()));
  } catch (...) {
    FArea.Header.IsDirty = true;  // still to be written
    throw;
  }
  return true;
}

// Advances the stamp in memory only; the dirty mark makes a later WriteHeader(false) write it, and
// that call advances the stamp once more.
void TIndexFile::UpdateHeaderStamp() {
  FArea.Header.UpdateStamp = int32_t(uint32_t(FArea.Header.UpdateStamp) + 1u);
  FArea.Header.IsDirty = true;
  FOwner.SetWrittenTo();
}

// The base class clears its part first, then FArea resets the page numbers and roots to match a
// file without pages.
void TIndexFile::ClearHeader() {
  TBufferedFile::ClearHeader();
  FArea.ClearHeader();
}

bool TIndexFile::CheckHeader() {
  FArea.CheckHeader(FieldLookup(), IndexPageSize(), ErrorContext());
  // A broken rule leaves by an exception, so reaching this line means that the check passed.
  return true;
}

bool TIndexFile::RepairHeader(TDataCursor* data_cursor, bool verify_only) {
  return FArea.RepairHeader(FieldLookup(), IndexPageSize(), verify_only,
                            [&](const std::string& line) { FOwner.CursorLog(data_cursor, line); });
}

std::array<uint8_t, kIndexHeaderSize> TIndexFile::GetHeader() const { return FArea.HeaderBytes({}); }

// --- Definitions ---

void TIndexFile::ReadIndexDefinitions() {
  std::array<uint8_t, kIndexDefinitionAreaSize> area;
  ReadAt(int64_t(kIndexHeaderSize), area.data(), int32_t(area.size()));
  TIndexCipher decipher;
  if (FOwner.Encrypted())
    decipher = [this](uint8_t* data, size_t size) { FOwner.Decrypt(data, int64_t(size)); };
  FArea.ReadDefinitionBytes(area.data(), decipher);
}

bool TIndexFile::WriteIndexDefinitions(bool force) {
  if (!force && !FArea.DefinitionsDirty) return false;
  TIndexCipher encipher;
  if (FOwner.Encrypted())
    encipher = [this](uint8_t* data, size_t size) { FOwner.Encrypt(data, int64_t(size)); };
  const std::array<uint8_t, kIndexDefinitionAreaSize> area = FArea.DefinitionBytes(encipher);
  WriteAt(int64_t(kIndexHeaderSize), area.data(), int32_t(area.size()));
  FOwner.SetWrittenTo();
  // The flush is skipped while capturing. When a required flush fails, the raise comes before the
  // dirty flag is cleared, so the definitions still count as unwritten.
  if (!Capturing() && FOwner.DataSession().ForceBufferFlush() && !Flush())
    RaiseError(CORVANE_WRITEERR, ErrorContext());
  FArea.DefinitionsDirty = false;
  return true;
}

void TIndexFile::MarkUnwritten(int64_t position, int32_t size) {
  TBufferedFile::MarkUnwritten(position, size);
  // Tests for overlap with the bytes from 512 up to 25,088. A range at 0 of 512 bytes ends exactly
  // at 512 and leaves the flag alone; one byte more sets it.
  if (position < HeaderAreaSize() && position + size > int64_t(kIndexHeaderSize)) FArea.DefinitionsDirty = true;
}

void TIndexFile::ClearIndexDefinitions() { FArea.ClearDefinitions(); }

void TIndexFile::SetIndexDefinition(uint8_t pos, const TIndexDefinition& definition) {
  FArea.SetIndexDefinition(pos, definition);
}

void TIndexFile::UpdateIndexDefinition(uint8_t pos, const TIndexDefinition& definition) {
  FArea.UpdateIndexDefinition(pos, definition);
}

void TIndexFile::AddPrimaryIndex(const TIndexDefinition& definition) {
  FArea.AddPrimaryIndex(definition, FieldLookup(), ErrorContext());
}

void TIndexFile::AddSecondaryIndex(const TIndexDefinition& definition) {
  FArea.AddSecondaryIndex(definition, FieldLookup(), ErrorContext());
}

void TIndexFile::DeleteIndex(uint8_t pos, bool adjust_index_definitions) {
  FArea.DeleteIndex(pos, adjust_index_definitions);
}

void TIndexFile::SetIndexCount(uint8_t value) {
  // An unchanged count leaves the header clean and so causes no write.
  if (FArea.Header.IndexCount == value) return;
  FArea.Header.IndexCount = value;
  FArea.Header.IsDirty = true;
}

// --- Pages ---

bool TIndexFile::GetPage(TDataCursor* data_cursor, int32_t definition_pos, int32_t page_num,
                         TPage*& page_to_get) {
  page_to_get = nullptr;
  TBuffer* buffer = nullptr;
  if (!GetBuffer(data_cursor, definition_pos, page_num, false, rdNone, buffer)) return false;
  // The cast holds because NewBuffer creates nothing but TPage objects for this cache.
  page_to_get = static_cast<TPage*>(buffer);
  return true;
}

// The caller owns the page, and PutBuffer is not for it since it never came from the cache.
std::unique_ptr<TPage> TIndexFile::CreatePage(int32_t index_pos) {
  auto page = std::make_unique<TPage>(*this);
  page->Initialize(index_pos);
  return page;
}

}  // namespace corvane
