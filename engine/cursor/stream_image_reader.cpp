/*
 * Walks the image once from front to back, with FPos as the read position that every method shares
 * and moves. Load checks the header, pairs each descriptor with a table field and then takes
 * records until the bytes run out. For each record LoadRecord reads the record information and
 * lets RunOperation parse the values and apply them to the target, repeating that call when a
 * failure in mode 2 is answered with a retry. FDescriptors and FMatched run in parallel: entry i
 * of one describes the image's side of a value, entry i of the other the table's.
 */
#include "engine/cursor/stream_image_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/expression/exp_value.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/record_image.h"

namespace corvane {

void TStreamImageTarget::PutField(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Value) {
  // The field takes one flag byte and then its value: at Offset 10 with DataSize 4 the record must
  // be at least 15 bytes long. The cast keeps the sum from wrapping in a narrower type.
  if (size_t(Field.Offset) + 1 + Field.DataSize > RecordLength())
    RaiseError(CORVANE_OUTOFRANGE, {.FieldName = Field.FieldName});
  SetFieldNull(Record, Field, Value == nullptr);
  if (Value) std::memcpy(FieldValue(Record, Field), Value, Field.DataSize);
}

TStreamImageReader::TStreamImageReader(TStreamLoadOptions Options)
    : FOptions(std::move(Options)), FProgress(FOptions.ProgressStep, FOptions.Progress) {}

void TStreamImageReader::StreamError(const std::string& Message, const std::string& FieldName) {
  // Set before raising, so that LoadRecord can tell a damaged image from a failed table operation
  // and does not offer it to CacheError.
  FStreamFault = true;
  RaiseError(CORVANE_LOADSTREAMERROR, {.DatabaseName = FOptions.DatabaseName,
                                       .TableName = FOptions.TableName,
                                       .FieldName = FieldName,
                                       .Message = Message});
}

void TStreamImageReader::Load(const uint8_t* Image, uint32_t Size, TStreamImageTarget& Target) {
  FTarget = &Target;
  FImage = Image;
  FSize = Size;
  FPos = 0;
  FStreamFault = false;
  FDescriptors.clear();
  FMatched.clear();
  // An image of no bytes loads nothing and raises nothing; a single byte already has to pass the
  // signature check.
  if (Size >= 1) {
    ReadHeader();
    if (Left() > 0) {
      // With no fields nothing of a record could be read.
      if (FDescriptors.empty()) StreamError("Invalid field count in stream data");
      const size_t length = Target.RecordLength();
      // All three get the same length here once, which the copies in RunOperation rely on.
      FRecord.assign(length, 0);
      FSaved.assign(length, 0);
      FOld.assign(length, 0);
      Target.BeginRecords(FOptions.Mode);
      try {
        ReadRecords();
      } catch (...) {
        try {
          Target.EndRecords(FOptions.Mode);
        } catch (...) {
          // The first failure is the one reported.
        }
        // The inner handler has ended by now, so this rethrows the failure of ReadRecords, not one
        // from EndRecords.
        throw;
      }
      Target.EndRecords(FOptions.Mode);
    }
  }
  FProgress.Finish();
}

void TStreamImageReader::ReadHeader() {
  if (Left() < 16) StreamError("Invalid signature in stream data");
  const TMD5Digest signature = MD5DigestFromBytes(FImage);
  if (signature != FOptions.Accepted.EngineDigest && signature != FOptions.Accepted.DefaultDigest)
    StreamError("Invalid signature in stream data");
  FPos = 16;
  if (Left() < 8) StreamError("Invalid engine version number in stream data");
  FVersion = GetLEInt64(FImage + FPos);
  FPos += 8;
  if (Left() < 2) StreamError("Invalid field count in stream data");
  const uint16_t count = GetLE16(FImage + FPos);
  FPos += 2;
  if (count > kMaxStreamImageFields) StreamError("Invalid field count in stream data");
  const size_t size_bytes = FVersion >= kStreamWideSizeVersion ? 2 : 1;
  for (uint16_t i = 0; i < count; ++i) {
    TStreamFieldDescriptor d;
    // Type, size, decimals and name length take 5 bytes together, or 4 before version 40200, where
    // the size is one byte. One check covers the four reads below.
    if (Left() < 1 + size_bytes + 1 + 1) StreamError("Invalid field definitions in stream data");
    d.DataType = FImage[FPos++];
    d.DataSize = size_bytes == 2 ? GetLE16(FImage + FPos) : FImage[FPos];
    FPos += size_bytes;
    d.DataDecimals = FImage[FPos++];
    const size_t name_length = FImage[FPos++];
    if (Left() < name_length) StreamError("Invalid field definitions in stream data");
    d.FieldName.assign(reinterpret_cast<const char*>(FImage + FPos), name_length);
    FPos += name_length;
    // No value of this engine is larger than the conversion buffer.
    if (d.DataType != dtBlob && d.DataSize > kConvertBufferSize)
      StreamError("Invalid field definitions in stream data", d.FieldName);
    // A field the table lacks ends the load. It is raised directly, not through StreamError,
    // because the image itself is intact. Table fields that the image lacks are no error: they
    // keep what InitRecord gave them.
    const TFieldDefinition* field = FTarget->FieldByName(d.FieldName);
    if (!field)
      RaiseError(CORVANE_OUTOFRANGE, {.DatabaseName = FOptions.DatabaseName,
                                      .TableName = FOptions.TableName,
                                      .FieldName = d.FieldName});
    FMatched.push_back(*field);
    FDescriptors.push_back(std::move(d));
    FProgress.ReportFraction(FPos, FSize);
  }
}

// The image holds no record count, so bytes left after a record are always taken for another one.
// An abort answer leaves the rest unread and Load ends normally.
void TStreamImageReader::ReadRecords() {
  while (Left() > 0) {
    if (!LoadRecord()) return;
    FProgress.ReportFraction(FPos, FSize);
  }
}

void TStreamImageReader::ReadRecordInfo(TRecordInfo& Info) {
  // The information takes 25 bytes with the hash and 9 without. Without it Info.Hash stays zero,
  // and PutHash has the target compute the hash instead.
  const size_t hash_bytes = FVersion >= kStreamRecordHashVersion ? 16 : 0;
  if (Left() < 4 + 4 + hash_bytes + 1) StreamError("Invalid record information in stream data");
  Info.Number = GetLE32(FImage + FPos);
  Info.RecordID = GetLEInt32(FImage + FPos + 4);
  FPos += 8;
  std::memcpy(Info.Hash, FImage + FPos, hash_bytes);
  FPos += hash_bytes;
  Info.Status = FImage[FPos++];
}

// Moves FPos past the values of all fields whether or not they are stored, which is why LoadRecord
// can use status rsFree to step over a skipped record. A 4-byte value takes 5 bytes with its flag,
// a NULL only 1.
void TStreamImageReader::ReadValues(uint8_t* Record, uint8_t Status) {
  const bool store = Status != rsFree;
  for (size_t i = 0; i < FDescriptors.size(); ++i) {
    const TStreamFieldDescriptor& d = FDescriptors[i];
    const TFieldDefinition& f = FMatched[i];
    if (Left() < 1) StreamError("Invalid NULL byte in stream data", f.FieldName);
    const uint8_t flag = FImage[FPos++];
    if (flag != 1) {
      if (store) FTarget->PutField(f, Record, nullptr);
      continue;
    }
    // A BLOB's length and content cannot be read as another type's value,
    // nor a value as a BLOB.
    if ((f.DataType == dtBlob) != (d.DataType == dtBlob))
      StreamError("Invalid data value in stream data", f.FieldName);
    if (f.DataType == dtBlob) {
      // Left() is an unsigned difference, so each length has to be checked before FPos moves; a
      // position past the end would turn it into a huge number.
      if (Left() < 4) StreamError("Invalid BLOB field size in stream data", f.FieldName);
      const uint32_t length = GetLE32(FImage + FPos);
      FPos += 4;
      if (Left() < length) StreamError("Invalid BLOB data value in stream data", f.FieldName);
      if (store) FTarget->PutBlob(f, Record, FImage + FPos, length);
      FPos += length;
      continue;
    }
    if (Left() < d.DataSize) StreamError("Invalid data value in stream data", f.FieldName);
    if (store) PutValue(d, f, Record);
    // Only now, since PutValue reads at FPos.
    FPos += d.DataSize;
  }
}

void TStreamImageReader::PutValue(const TStreamFieldDescriptor& Descriptor, const TFieldDefinition& Field,
                                  uint8_t* Record) {
  const uint8_t* value = FImage + FPos;
  // A value of the field's own type and size, which a put reads no further
  // than its size, goes from the image as it is. A decimal is read as a
  // whole 34-byte value and a logical value as two bytes: those, and values
  // to convert, go through the zeroed conversion buffer.
  const bool same = Descriptor.DataType == Field.DataType && Descriptor.DataSize == Field.DataSize;
  if (same && Field.DataType != dtBCD && Field.DataType != dtBoolean) {
    FTarget->PutField(Field, Record, value);
    return;
  }
  // Zeroed for each value, so that nothing of the previous one lies behind a shorter one. The copy
  // fits because ReadHeader refused any non-BLOB descriptor larger than the conversion buffer.
  FValue.assign(std::max<size_t>({size_t(kConvertBufferSize), size_t(Field.DataSize) + 1, 34}), 0);
  std::memcpy(FValue.data(), value, Descriptor.DataSize);
  // The conversion works in place in FValue. A value that cannot be converted counts as a damaged
  // image, so it ends the load in mode 2 as well.
  if (!same && !ConvertFieldValue(Descriptor.DataType, Descriptor.DataSize, Descriptor.DataDecimals, FValue.data(),
                                  Field.DataDecimals, Field.DataSize, Field.DataType))
    StreamError("Invalid data value in stream data", Field.FieldName);
  FTarget->PutField(Field, Record, FValue.data());
}

// Has to follow ReadValues, because for images before version 41800 the hash is computed from the
// record.
void TStreamImageReader::PutHash(uint8_t* Record, const TRecordInfo& Info) {
  if (FVersion >= kStreamRecordHashVersion)
    SetRecordHashBytes(Record, Info.Hash);
  else
    FTarget->CalcRecordHash(Record);
}

// Reads nothing itself: it tells the caller to parse and rewinds to the first value. The caller
// sets FParsed only after its last parsing step, so a pass that failed halfway is parsed again
// from the start on a retry.
bool TStreamImageReader::ParseOnce() {
  if (FParsed) return false;
  FPos = FValuesStart;
  return true;
}

bool TStreamImageReader::LoadRecord() {
  TRecordInfo info;
  if (FOptions.Mode != smPlain) ReadRecordInfo(info);
  // The record information is read once, outside the retry loop; a rewind goes back to here,
  // behind it.
  FValuesStart = FPos;
  FParsed = false;
  // Releases the BLOBs once the record is finished, not after each attempt, since a retry that
  // skips parsing still needs the ones put by the first pass.
  struct TBlobRelease {
    TStreamImageTarget& Target;
    ~TBlobRelease() {
      try {
        Target.FreeAllBlobs();
      } catch (...) {
        // A failure already unwinding is the one reported.
      }
    }
  } release{*FTarget};

  bool retrying = false;
  bool read_for_edit = false;
  for (;;) {
    try {
      RunOperation(info, retrying, read_for_edit);
      return true;
    } catch (...) {
      if (FOptions.Mode != smChangesOnly || FStreamFault) throw;
      // Number 0 is always an append, whatever the status. Number 7 is a delete with status rsFree
      // and a modification with any other.
      const uint8_t operation = info.Number == 0 ? coAppend : info.Status == rsFree ? coDelete : coModify;
      const int response =
          FTarget->CacheError(info.Number, FRecord.data(), FOld.data(), std::current_exception(), operation, retrying);
      if (response == crFail) throw;
      if (response == crAbort) return false;
      if (response == crRetry) {
        // From here on RunOperation leaves the current record where it is instead of setting it
        // again.
        retrying = true;
        continue;
      }
      break;
    }
  }
  // Skipped: step past whatever of the record's values is still unread.
  if (!FParsed) {
    // If storing the second of five values failed, FPos stands in the middle of the record.
    // Starting over and only checking brings it to the next record. When FParsed is set it is
    // already there.
    FPos = FValuesStart;
    ReadValues(FRecord.data(), rsFree);
  }
  return true;
}

void TStreamImageReader::RunOperation(const TRecordInfo& Info, bool Retrying, bool& ReadForEdit) {
  uint8_t* r = FRecord.data();
  // Copies between the equal-sized record buffers, which keep their storage.
  auto copy = [](std::vector<uint8_t>& to, const std::vector<uint8_t>& from) {
    std::copy(from.begin(), from.end(), to.begin());
  };
  switch (FOptions.Mode) {
    case smPlain:
      if (ParseOnce()) {
        // The defaults go in first, so that fields not in the image are filled too.
        FTarget->InitRecord(r);
        ReadValues(r, rsInUse);
        FParsed = true;
      }
      FTarget->AppendRecord(r, {.SetRecordHash = true, .CopyRecordNo = false});
      return;
    case smAllRecords:
      if (ParseOnce()) {
        FTarget->InitRecord(r);
        ReadValues(r, Info.Status);
        SetRecordNumberWord(r, Info.Number);
        SetRecordID(r, Info.RecordID);
        PutHash(r, Info);
        FParsed = true;
      }
      // The record number, RecordID and hash set above are kept, so the append must not compute a
      // hash over them.
      FTarget->AppendRecord(r, {.SetRecordHash = false, .CopyRecordNo = true});
      return;
    default:
      break;
  }
  if (Info.Number != 0 && Info.Status == rsFree) {
    // A source record deleted in the copy.
    if (ParseOnce()) {
      ReadValues(r, rsFree);
      SetRecordID(r, Info.RecordID);
      PutHash(r, Info);
      FParsed = true;
    }
    if (!Retrying) FTarget->SetCurrentRecord(Info.Number);
    try {
      FTarget->DeleteRecord(r);
    } catch (...) {
      // Gives CacheError the table's record to show beside the one tried.
      FTarget->CopyCurrentRecord(FOld.data());
      throw;
    }
  } else if (Info.Number != 0) {
    // A source record changed in the copy.
    if (ParseOnce()) {
      FTarget->InitRecord(r);
      ReadValues(r, Info.Status);
      SetRecordID(r, Info.RecordID);
      PutHash(r, Info);
      copy(FSaved, FRecord);
      FParsed = true;
    }
    if (!Retrying) FTarget->SetCurrentRecord(Info.Number);
    if (!ReadForEdit) {
      // GetCurrentRecord reads into the buffer that holds the image's values. Its result is kept
      // in FOld for CacheError, and the values to write come back from FSaved, whether the read
      // succeeded or not.
      auto restore = [&] {
        FTarget->CopyCurrentRecord(FOld.data());
        copy(FRecord, FSaved);
        ReadForEdit = true;
      };
      try {
        FTarget->GetCurrentRecord(r);
      } catch (...) {
        restore();
        throw;
      }
      restore();
    }
    // If this fails, ReadForEdit is still true, so a retry repeats the modification alone, with
    // FRecord as CacheError left it.
    FTarget->ModifyRecord(FRecord.data());
    ReadForEdit = false;
  } else if (Info.Status == rsFree) {
    // Appended and deleted again in the copy.
    if (ParseOnce()) {
      // The table never had this record, so its values are only stepped over.
      ReadValues(r, rsFree);
      FParsed = true;
    }
  } else {
    // A record new in the copy.
    if (ParseOnce()) {
      FTarget->InitRecord(r);
      ReadValues(r, Info.Status);
      SetRecordID(r, Info.RecordID);
      FParsed = true;
    }
    // Outside the parse step, so a retry sets the hash again. No table record exists to compare
    // with, so FOld gets a copy of the new record itself.
    PutHash(r, Info);
    copy(FOld, FRecord);
    FTarget->AppendRecord(r, {.SetRecordHash = false, .CopyRecordNo = false});
  }
}

}  // namespace corvane
