/*
 * Decodes the header of an old-format table, carries it over into a current header and reports how
 * the upgrade proceeds. ReadOldDataHeader turns the raw bytes into a TOldDataHeader, from which
 * TranslateOldDataHeader fills a fresh TDataHeader. TUpgradeReporter works apart from these:
 * BeginPhase names a phase, Progress reports in steps and EndPhase closes it with 100 percent.
 */
#include "engine/cursor/upgrade_state.h"

#include <cmath>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

namespace {

namespace offsets {
// The fields are packed without alignment, so they are read by byte offset and not through a
// struct. Short texts take a length byte plus their maximum: Description at 35 ends at 35 + 1 + 50
// = 86, where Encrypted begins.
constexpr size_t UpdateStamp = 0, BlobBlockSize = 4, VersionNum = 8, NextFreeRecord = 9, NextEndingRecord = 13,
                 LastRecordID = 17, RecordLength = 21, FieldCount = 23, BlobFieldCount = 25, LastUpdated = 27,
                 Description = 35, Encrypted = 86, Password = 87, LocaleLow = 103, LocaleHigh = 105,
                 UserMajorVersion = 107, UserMinorVersion = 109, LastBlobSignature = 112;
}
constexpr size_t kOldDescriptionLength = 50;
constexpr size_t kOldPasswordLength = 15;
// The last field read ends at byte 116, which must lie inside the old header.
static_assert(offsets::LastBlobSignature + 4 <= kOldDataHeaderBytes);

}  // namespace

std::string ReadOldShortText(const uint8_t* P, size_t MaxChars) {
  size_t length = P[0];
  // A damaged length byte must not lead past the field: 200 with a maximum of 50 reads 50
  // characters.
  if (length > MaxChars) length = MaxChars;
  return std::string(reinterpret_cast<const char*>(P + 1), length);
}

void ReadOldDataHeader(const uint8_t* h, TOldDataHeader& Header) {
  Header.UpdateStamp = GetLEInt32(h + offsets::UpdateStamp);
  Header.BlobBlockSize = GetLEInt32(h + offsets::BlobBlockSize);
  Header.VersionNum = GetU8(h + offsets::VersionNum);
  Header.NextFreeRecord = GetLEInt32(h + offsets::NextFreeRecord);
  Header.NextEndingRecord = GetLEInt32(h + offsets::NextEndingRecord);
  Header.LastRecordID = GetLEInt32(h + offsets::LastRecordID);
  Header.RecordLength = GetLE16(h + offsets::RecordLength);
  Header.FieldCount = GetLE16(h + offsets::FieldCount);
  Header.BlobFieldCount = GetLE16(h + offsets::BlobFieldCount);
  Header.LastUpdated = GetLEFloat64(h + offsets::LastUpdated);
  Header.Description = ReadOldShortText(h + offsets::Description, kOldDescriptionLength);
  Header.Encrypted = GetBool(h + offsets::Encrypted);
  Header.Password = ReadOldShortText(h + offsets::Password, kOldPasswordLength);
  Header.LocaleLow = GetLE16(h + offsets::LocaleLow);
  Header.LocaleHigh = GetLE16(h + offsets::LocaleHigh);
  Header.UserMajorVersion = GetLE16(h + offsets::UserMajorVersion);
  Header.UserMinorVersion = GetLE16(h + offsets::UserMinorVersion);
  Header.LastBlobSignature = GetLEInt32(h + offsets::LastBlobSignature);
}

TDataHeader TranslateOldDataHeader(const TOldDataHeader& Old, const TMD5Digest& EngineDigest) {
  TDataHeader header = NewDataHeader(EngineDigest);
  header.UpdateStamp = Old.UpdateStamp;
  header.VersionNum = Old.VersionNum;
  header.NextFreeRecord = Old.NextFreeRecord;
  header.NextEndingRecord = Old.NextEndingRecord;
  header.LastRecordID = Old.LastRecordID;
  // The old header has no separate autoinc counter among the fields read, so numbering continues
  // from the last RecordID.
  header.LastAutoIncID = Old.LastRecordID;
  header.RecordCount = 0;
  header.RecordLength = Old.RecordLength;
  header.FieldCount = Old.FieldCount;
  header.BlobFieldCount = Old.BlobFieldCount;
  header.BlobBlockSize = Old.BlobBlockSize;
  header.LastBlobSignature = Old.LastBlobSignature;
  header.IndexPageSize = 4096;
  SetLastUpdatedDateTime(header, Old.LastUpdated);
  header.Description = Old.Description;
  header.Encrypted = Old.Encrypted;
  // The high half is widened to unsigned before the shift, as a set top bit would overflow a
  // signed int. High 1 and low 1031 give 65536 + 1031 = 66567.
  header.LocaleID = int32_t(uint32_t(Old.LocaleHigh) << 16 | Old.LocaleLow);
  header.UserMajorVersion = Old.UserMajorVersion;
  header.UserMinorVersion = Old.UserMinorVersion;
  header.IsDirty = false;
  return header;
}

void TUpgradeReporter::Log(const std::string& Line) const {
  if (FSendLog) FCallbacks.DoLog(Line);
}

void TUpgradeReporter::BeginPhase(const std::string& Name) {
  FPhase = Name;
  // Without this reset a new phase would stay silent until it passed the last percentage of the
  // previous one.
  FLast = 0;
}

void TUpgradeReporter::Progress(int64_t Done, int64_t Total) {
  if (!FSendProgress || Total <= 0) return;
  // The test above keeps a zero Total out of this division. Rounding can reach 100 early, as 995
  // of 1000 does, so 100 is left to EndPhase.
  const int percent = int(std::lround(double(Done) / double(Total) * 100.0));
  if (percent >= FLast + FStep && percent < 100) Report(percent);
}

void TUpgradeReporter::EndPhase() {
  if (FSendProgress) Report(100);
}

void TUpgradeReporter::Report(int Percent) {
  FCallbacks.DoSteppedProgress(FPhase, uint16_t(Percent));
  // The next step counts from the percentage actually sent: with FStep 5, a report at 17 is
  // followed by one at 22 or later.
  FLast = Percent;
}

std::string UpgradedToLatestText() {
  // The leading blank lets the text directly follow a name.
  return " upgraded to latest table version " + TDataEngine::VersionToStr(kCurrentVersion);
}

}  // namespace corvane
