/*
 * Keeps the header and field definitions of one data file in memory and tracks which of the two
 * has changed. Header bytes come in through TakeHeaderImage; for a write, StampHeader runs first
 * and HeaderImage then renders the result. The byte layout, id counters and layout arithmetic are
 * delegated to the data_header routines. The header's own IsDirty and FFieldsAreDirty are
 * separate, because header and definition area change independently. Look-ups hand out pointers
 * into this object's own storage, so replacing the definitions can invalidate them.
 */
#include "engine/storage/data_file_layout.h"

#include <algorithm>
#include <utility>


namespace corvane {

namespace {

// Counters change with unsigned arithmetic: a damaged count wraps instead of
// overflowing.
int32_t Wrapped(int32_t value, int32_t step) {
  // The sum is taken modulo 2^32, so a step of -1 works too: 5 plus 4294967295 gives 4, and
  // 2147483647 plus 1 gives -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(step));
}

// T is deduced from both member and value, so a call with two different types fails to compile
// instead of converting.
template <typename T>
void SetChanged(TDataHeader& header, T& member, T value) {
  // An equal value leaves IsDirty as it was; an earlier pending change stays pending.
  if (member == value) return;
  member = value;
  header.IsDirty = true;
}

}  // namespace

TDataFileLayout::TDataFileLayout()
    : FRecordIDField(RecordIDFieldDefinition()), FRecordHashField(RecordHashFieldDefinition()) {}

void TDataFileLayout::NewHeader(const TMD5Digest& engine_digest) {
  FHeader = NewDataHeader(engine_digest);
  FFieldDefinitions.clear();
  FFieldsAreDirty = false;
}

bool TDataFileLayout::TakeHeaderImage(const uint8_t* image) {
  // Must be saved before ReadDataHeader overwrites the whole header.
  const int32_t held = FHeader.UpdateStamp;
  ReadDataHeader(image, FHeader);
  // The image carries the flag as it stood when written, which would otherwise make a freshly read
  // header look changed.
  FHeader.IsDirty = false;
  // Tested for inequality, not for growth, so a stamp that wrapped to a negative number still
  // counts as a change.
  return FHeader.UpdateStamp != held;
}

void TDataFileLayout::HeaderImage(uint8_t* image) const { WriteDataHeader(FHeader, image); }

void TDataFileLayout::StampHeader(TDateTime now) {
  // Unlike IncUpdateStamp this leaves IsDirty alone, since it runs as part of a write that is
  // already under way.
  FHeader.UpdateStamp = Wrapped(FHeader.UpdateStamp, 1);
  SetLastUpdatedDateTime(FHeader, now);
}

void TDataFileLayout::IncUpdateStamp() {
  FHeader.UpdateStamp = Wrapped(FHeader.UpdateStamp, 1);
  FHeader.IsDirty = true;
}

void TDataFileLayout::ClearHeaderCounters() {
  FHeader.UpdateStamp = 0;
  FHeader.NextFreeRecord = 0;
  // Records are numbered from 1, so 1 here means no blocks in use. LastBlobSignature is not reset
  // and goes on from its old value.
  FHeader.NextEndingRecord = 1;
  FHeader.LastRecordID = 0;
  FHeader.LastAutoIncID = 0;
  FHeader.RecordCount = 0;
  FHeader.IsDirty = true;
}

void TDataFileLayout::UpdateHeader(int32_t NewLocaleID, uint16_t NewUserMajorVersion,
                                   uint16_t NewUserMinorVersion, bool NewEncrypted,
                                   const TMD5Digest& NewDigest, const std::string& NewDescription,
                                   int32_t NewIndexPageSize, int32_t NewBlobBlockSize,
                                   int32_t NewLastAutoIncID) {
  FHeader.LocaleID = NewLocaleID;
  FHeader.UserMajorVersion = NewUserMajorVersion;
  FHeader.UserMinorVersion = NewUserMinorVersion;
  FHeader.Encrypted = NewEncrypted;
  FHeader.Digest = NewDigest;
  // The cut matches the room in the image: one length byte and 100 characters fill offsets 71 to
  // 171, right before Encrypted at 172.
  FHeader.Description = NewDescription.substr(0, kMaxTableDescriptionLength);
  FHeader.IndexPageSize = NewIndexPageSize;
  FHeader.BlobBlockSize = NewBlobBlockSize;
  FHeader.LastAutoIncID = NewLastAutoIncID;
  FHeader.IsDirty = true;
}

int32_t TDataFileLayout::GetNextFreeRecordNumber() const {
  // 0 can mean an empty chain because no record has that number. With NextFreeRecord 0 and
  // NextEndingRecord 8 the answer is 8. Nothing is reserved: until the caller moves one of the two
  // counters, the same number comes back.
  return FHeader.NextFreeRecord != 0 ? FHeader.NextFreeRecord : FHeader.NextEndingRecord;
}

void TDataFileLayout::SetNextFreeRecordNumber(int32_t value) {
  SetChanged(FHeader, FHeader.NextFreeRecord, value);
}

void TDataFileLayout::NoteRecordAppended() {
  FHeader.NextEndingRecord = Wrapped(FHeader.NextEndingRecord, 1);
  FHeader.IsDirty = true;
}

void TDataFileLayout::IncRecordCount() {
  FHeader.RecordCount = Wrapped(FHeader.RecordCount, 1);
  FHeader.IsDirty = true;
}

void TDataFileLayout::DecRecordCount() {
  FHeader.RecordCount = Wrapped(FHeader.RecordCount, -1);
  FHeader.IsDirty = true;
}

void TDataFileLayout::SetRecordCount(int32_t value) { SetChanged(FHeader, FHeader.RecordCount, value); }

void TDataFileLayout::SetLastRecordID(int32_t value) { SetChanged(FHeader, FHeader.LastRecordID, value); }

int32_t TDataFileLayout::GetNextRecordID() { return NextRecordID(FHeader); }

void TDataFileLayout::SetLastAutoIncID(int32_t value) {
  SetChanged(FHeader, FHeader.LastAutoIncID, value);
}

void TDataFileLayout::SetLastBlobSignature(int32_t value) {
  SetChanged(FHeader, FHeader.LastBlobSignature, value);
}

int32_t TDataFileLayout::GetNextBlobSignature() { return NextBlobSignature(FHeader); }

void TDataFileLayout::DefineFields(const std::vector<TFieldDefinition>& definitions,
                                   const TErrorContext& context) {
  DefineFieldLayout(FHeader, definitions, context);  // raises before anything changes
  FFieldDefinitions = definitions;
  FFieldsAreDirty = true;
}

void TDataFileLayout::TakeFieldDefinitions(std::vector<TFieldDefinition>&& definitions) {
  if (definitions.size() == FFieldDefinitions.size()) {
    // Kept in place so that the look-ups' pointers stay valid.
    std::move(definitions.begin(), definitions.end(), FFieldDefinitions.begin());
  } else {
    // Here the vector's storage is replaced, so pointers from earlier look-ups must be dropped.
    FFieldDefinitions = std::move(definitions);
  }
  FFieldsAreDirty = false;
}

// FHeader.FieldCount keeps its value, so HeaderAreaSize still describes the file while positions
// from 1 up give nullptr.
void TDataFileLayout::FreeFieldDefinitions() { FFieldDefinitions.clear(); }

TFieldDefinition* TDataFileLayout::GetFieldDefinitionByPos(int32_t FieldIndex) {
  if (FieldIndex == -1) return &FRecordIDField;
  if (FieldIndex == -2) return &FRecordHashField;
  // The test for values below 1 comes first, so the cast to size_t never sees a negative number.
  if (FieldIndex < 1 || static_cast<size_t>(FieldIndex) > FFieldDefinitions.size()) return nullptr;
  return &FFieldDefinitions[static_cast<size_t>(FieldIndex) - 1];
}

TFieldDefinition* TDataFileLayout::GetFieldDefinitionByNumber(int32_t FieldNum) {
  if (FieldNum == -1 || FieldNum == kRecordIDFieldNum) return &FRecordIDField;
  if (FieldNum == -2 || FieldNum == kRecordHashFieldNum) return &FRecordHashField;
  for (size_t i = 0; i < FFieldDefinitions.size(); ++i) {
    TFieldDefinition& d = FFieldDefinitions[i];
    if (d.FieldNum == FieldNum) {
      // FieldNum need not equal the position: a field numbered 7 in the third slot gets FieldPos
      // 3.
      d.FieldPos = static_cast<uint16_t>(i + 1);
      return &d;
    }
  }
  return nullptr;
}

TFieldDefinition* TDataFileLayout::GetFieldDefinitionByName(const std::string& NameOfField) {
  const uint16_t number = FieldNumberByName(FFieldDefinitions, NameOfField);
  // Both pseudo numbers must be handled before the indexing below, as 65535 lies far past any real
  // position.
  if (number == kRecordIDFieldNum) return &FRecordIDField;
  if (number == kRecordHashFieldNum) return &FRecordHashField;
  if (number == 0) return nullptr;
  TFieldDefinition& d = FFieldDefinitions[number - 1u];
  d.FieldPos = number;
  return &d;
}

uint16_t TDataFileLayout::GetFieldNumber(const std::string& NameOfField) const {
  return FieldNumberByName(FFieldDefinitions, NameOfField);
}

void TDataFileLayout::UpdateFieldDefinitionByPos(int32_t FieldIndex, const TFieldDefinition& Buffer) {
  // The pseudo positions -1 and -2 are ignored here, although GetFieldDefinitionByPos accepts
  // them.
  if (FieldIndex < 1 || static_cast<size_t>(FieldIndex) > FFieldDefinitions.size()) return;
  TFieldDefinition& d = FFieldDefinitions[static_cast<size_t>(FieldIndex) - 1];
  d.FieldNum = Buffer.FieldNum;
  d.FieldName = Buffer.FieldName;
  d.SubType = Buffer.SubType;
  d.Description = Buffer.Description;
  d.Required = Buffer.Required;
  d.Minimum = Buffer.Minimum;
  d.Maximum = Buffer.Maximum;
  d.Default = Buffer.Default;
  FFieldsAreDirty = true;
}

bool DataFileFull(const TDataEngineLockLayout& layout, const TDataFileLayout& file) {
  // Records on the free chain count as well, because the figure comes from NextEndingRecord and
  // not from RecordCount.
  const int64_t blocks = file.BlocksInUse();
  if (blocks >= layout.MaximumNumRecords) return true;
  // Size with one more record, in 64 bits. With 2 fields, record length 64 and 10 blocks it is 512
  // + 2 x 768 + 11 x 64 = 2752.
  const int64_t grown = file.HeaderAreaSize() + (blocks + 1) * file.RecordLength();
  return grown > layout.MaximumFileSize;
}

}  // namespace corvane
