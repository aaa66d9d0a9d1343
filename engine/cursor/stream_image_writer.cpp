/*
 * Builds the image at the end of an output vector, gathering small pieces in a staging buffer
 * first. At every moment the image so far is FOutput followed by the first FStaged bytes of
 * FStaging, so anything written straight to FOutput needs the staged bytes moved there before it.
 * WriteHeader comes first, because it keeps the field list and sizes the staging buffer that
 * WriteRecord composes in; Finish comes last and moves the remaining bytes.
 */
#include "engine/cursor/stream_image_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/storage/engine_error.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {
constexpr size_t kStagingSize = 65536;
}

bool TStreamImageSource::GetField(const TFieldDefinition& Field, const uint8_t* Record, uint8_t* Value) {
  // For a NULL the value's bytes are left untouched, and WriteRecord then writes over them.
  if (FieldIsNull(Record, Field)) return false;
  std::memcpy(Value, FieldValue(Record, Field), Field.DataSize);
  return true;
}

TStreamImageWriter::TStreamImageWriter(std::vector<uint8_t>& Output, uint8_t Mode, TStreamImageSource& Source,
                                       uint16_t ProgressStep, TProgressRoutine Progress)
    : FOutput(Output), FMode(Mode), FSource(Source), FProgress(ProgressStep, std::move(Progress)),
      FStaging(kStagingSize) {
  FOutput.clear();
}

void TStreamImageWriter::SetRecordTotal(uint32_t Total) {
  FTotal = Total;
  constexpr uint64_t kMaxReserve = uint64_t(256) << 20;
  // Only an estimate to save reallocations; BLOB contents are not counted. In mode 1 a 4-byte
  // field and a BLOB give 25 + 5 + 5 = 35 bytes a record, so 1000 records ask for 35000 more. The
  // cap bounds what a large total reserves up front, and the vector still grows past it.
  uint64_t per_record = FMode != smPlain ? 25 : 0;
  for (const TFieldDefinition& f : FFields) per_record += 1 + (f.DataType == dtBlob ? 4 : f.DataSize);
  const uint64_t wanted = uint64_t(FOutput.size()) + FStaged + uint64_t(Total) * per_record;
  FOutput.reserve(size_t(std::min(wanted, kMaxReserve)));
}

void TStreamImageWriter::CheckRoom(uint64_t Count) const {
  // The reader takes the image's size as 32 bits. Staged bytes count as well, so the limit is met
  // before they are moved.
  if (uint64_t(FOutput.size()) + FStaged + Count > std::numeric_limits<uint32_t>::max())
    RaiseError(CORVANE_SAVESTREAMERROR, {.DatabaseName = FDatabaseName,
                                         .TableName = FTableName,
                                         .Message = "Stream data exceeds 4 GB"});
}

void TStreamImageWriter::AppendStaged() {
  FOutput.insert(FOutput.end(), FStaging.begin(), FStaging.begin() + ptrdiff_t(FStaged));
  FStaged = 0;
}

void TStreamImageWriter::Stage(const void* Data, size_t Count) {
  CheckRoom(Count);
  // With 65000 bytes staged in a 65536-byte buffer, a piece of 1000 moves them out first and then
  // starts at 0. A piece larger than the whole buffer goes directly to the output, behind what was
  // just moved.
  if (FStaged + Count > FStaging.size()) AppendStaged();
  const auto* bytes = static_cast<const uint8_t*>(Data);
  if (Count > FStaging.size()) {
    FOutput.insert(FOutput.end(), bytes, bytes + Count);
    return;
  }
  std::memcpy(FStaging.data() + FStaged, bytes, Count);
  FStaged += Count;
}

void TStreamImageWriter::StageLE16(uint16_t v) {
  uint8_t b[2];
  PutLE16(b, v);
  Stage(b, 2);
}

void TStreamImageWriter::StageLE32(uint32_t v) {
  uint8_t b[4];
  PutLE32(b, v);
  Stage(b, 4);
}

void TStreamImageWriter::WriteHeader(const TMD5Digest& Signature, const std::vector<TFieldDefinition>& Fields) {
  FFields = Fields;
  // Information, flags and values of one record, a BLOB's slot included,
  // and room for a source that copies up to 8 bytes of a smaller value.
  FFixedRecordSize = (FMode != smPlain ? kStreamRecordInfoSize : 0) + 8;
  // In mode 1 a 4-byte and a 1-byte field give 25 + 8 + 5 + 5 = 43.
  for (const TFieldDefinition& f : FFields) FFixedRecordSize += 1 + std::max<size_t>(f.DataSize, 4);
  // WriteRecord writes through a bare pointer without checking each value, so one whole record
  // must fit.
  if (FStaging.size() < FFixedRecordSize) FStaging.resize(FFixedRecordSize);
  uint8_t bytes[16];
  MD5DigestToBytes(Signature, bytes);
  Stage(bytes, 16);
  uint8_t version[8];
  PutLEInt64(version, kStreamImageVersion);
  Stage(version, 8);
  StageLE16(uint16_t(FFields.size()));
  for (const TFieldDefinition& f : FFields) {
    StageU8(f.DataType);
    StageLE16(f.DataSize);
    StageU8(f.DataDecimals);
    // The length is stored in one byte, so a longer name is cut to 255.
    const size_t length = std::min<size_t>(f.FieldName.size(), 255);
    StageU8(uint8_t(length));
    Stage(f.FieldName.data(), length);
  }
}

void TStreamImageWriter::WriteRecord(const uint8_t* Record) {
  // Skipped records count too, so that progress is measured against all records visited.
  ++FVisited;
  const uint8_t status = GetRecordStatus(Record);
  if (FMode != smChangesOnly || status != rsInUse) {
    // The record's fixed part is composed in place in the staging buffer,
    // which has room for it whole; a BLOB's length and content go through
    // Stage, and the room is checked for each piece as it is kept.
    if (FStaged + FFixedRecordSize > FStaging.size()) AppendStaged();
    uint8_t* const begin = FStaging.data();
    uint8_t* out = begin + FStaged;
    if (FMode != smPlain) {
      PutLE32(out, GetRecordNumberWord(Record));
      PutLE32(out + 4, uint32_t(GetRecordID(Record)));
      std::memcpy(out + 8, RecordHashBytes(Record), 16);
      out[24] = status;
      out += kStreamRecordInfoSize;
    }
    for (const TFieldDefinition& f : FFields) {
      // The flag's byte is set aside first, since its value is known only after GetField has
      // written behind it. For a NULL, out stays put and the next field follows the flag directly.
      uint8_t* const flag = out++;
      const bool present = FSource.GetField(f, Record, out);
      *flag = present ? 1 : 0;
      if (!present) continue;
      if (f.DataType != dtBlob) {
        out += f.DataSize;
        continue;
      }
      // The slot's bytes the source copied are not part of the image.
      KeepComposed(size_t(out - begin));
      WriteBlob(f, Record);
      if (FStaged + FFixedRecordSize > FStaging.size()) AppendStaged();
      // WriteBlob has emptied the staging buffer, so the old position no longer holds.
      out = FStaging.data() + FStaged;
    }
    KeepComposed(size_t(out - FStaging.data()));
  }
  FProgress.ReportFraction(FVisited, FTotal);
}

void TStreamImageWriter::KeepComposed(size_t End) {
  // The bytes are already in place; they become part of the image only when FStaged moves past
  // them.
  CheckRoom(End - FStaged);
  FStaged = End;
}

void TStreamImageWriter::WriteBlob(const TFieldDefinition& Field, const uint8_t* Record) {
  struct TBlobGuard {
    TStreamImageSource& Source;
    const TFieldDefinition& Field;
    const uint8_t* Record;
    ~TBlobGuard() {
      try {
        Source.FreeBlob(Field, Record);
      } catch (...) {
        // The failure that unwinds here is the one to report.
      }
    }
  };
  // Opened before the guard exists, so a failed open is not followed by FreeBlob.
  const uint32_t size = FSource.OpenBlob(Field, Record);
  TBlobGuard guard{FSource, Field, Record};
  StageLE32(size);
  CheckRoom(size);
  // Puts the length just staged into the last 4 bytes of FOutput, where it can be corrected below.
  AppendStaged();
  const size_t length_at = FOutput.size() - 4;
  const size_t start = FOutput.size();
  FOutput.resize(start + size);
  // A source may deliver less than it announced: with 100 bytes announced and 60 read, the output
  // shrinks by 40 and the length becomes 60.
  const uint32_t got = std::min(FSource.GetBlob(Field, Record, FOutput.data() + start, size), size);
  // The length always tells the bytes that follow.
  FOutput.resize(start + got);
  PutLE32(FOutput.data() + length_at, got);
}

void TStreamImageWriter::Finish() {
  // Without this the last staged bytes would be missing from the output.
  AppendStaged();
  FProgress.Finish();
}

}  // namespace corvane
