// TUpgradeState: what the upgrade of one older table learns from its data
// file and hands on from one converter to the next: the old header values,
// the version, the new field definitions with the old record offsets
// beside them, and the signatures the records gave their BLOBs. Also
// TOldDataHeader, the 127-byte header of an old data file, and
// TUpgradeReporter, the log lines and stepped progress of the upgrade.
//
// Plain values owned by the upgrade; used on the caller's thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/cursor/cursor_callbacks.h"
#include "engine/storage/data_header.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"

namespace corvane {

// Old version bytes: "1.00", "1.02", "1.04", "1.08", "2.00", "3.00".
constexpr uint8_t kVersion100 = 0, kVersion108 = 3, kVersion200 = 4, kVersion300 = 5;
constexpr uint8_t kCurrentVersion = 6;

constexpr size_t kOldDataHeaderBytes = 127;

struct TOldDataHeader {
  int32_t UpdateStamp = 0;
  int32_t BlobBlockSize = 0;
  uint8_t VersionNum = 0;
  int32_t NextFreeRecord = 0;
  int32_t NextEndingRecord = 0;
  int32_t LastRecordID = 0;
  uint16_t RecordLength = 0;
  uint16_t FieldCount = 0;
  uint16_t BlobFieldCount = 0;
  double LastUpdated = 0;
  std::string Description;
  bool Encrypted = false;
  std::string Password;  // as stored (scrambled in an encrypted table)
  uint16_t LocaleLow = 0, LocaleHigh = 0;
  uint16_t UserMajorVersion = 0, UserMinorVersion = 0;
  int32_t LastBlobSignature = 0;
};

// REQUIRES: Image holds kOldDataHeaderBytes bytes.
void ReadOldDataHeader(const uint8_t* Image, TOldDataHeader& Header);

// The current header that stands for an old one, all counters and
// properties as read (the version byte too), record count 0, index page
// size 4096; every other field as a new header has it, not dirty.
TDataHeader TranslateOldDataHeader(const TOldDataHeader& Old, const TMD5Digest& EngineDigest);

// A short text of at most MaxChars characters stored at P (length byte
// first); a length byte above MaxChars reads MaxChars characters.
std::string ReadOldShortText(const uint8_t* P, size_t MaxChars);

struct TUpgradeState {
  std::string TableName;  // the proper table name of the log lines
  TErrorContext Context;  // table and directory of every error
  TOldDataHeader OldHeader;
  uint8_t Version = 0;
  // One per field, in field order.
  std::vector<TFieldDefinition> Fields;  // the new definitions
  std::vector<uint16_t> OldOffsets;      // where each field sits in an old record
  uint16_t NewRecordLength = 0;
  int32_t NewBlobBlockSize = 0;
  // First block number of each BLOB chain a record names, and the signature
  // the converted record gives it.
  std::map<int32_t, int32_t> BlobSignatures;

  bool UsesByteOffsets() const { return Version < kVersion300; }
  int32_t OldBlobBlockSize() const { return OldHeader.BlobBlockSize; }
};

// Log lines (when SendLog) and stepped progress (when SendProgress) through
// a copy of a cursor's callbacks, kept while the cursor opens and closes;
// progress is reported when it has grown by Step
// percent, and 100 once at the end of each phase.
class TUpgradeReporter {
 public:
  TUpgradeReporter(const TCursorCallbacks& Callbacks, bool SendProgress, bool SendLog, uint16_t Step)
      : FCallbacks(Callbacks), FSendProgress(SendProgress), FSendLog(SendLog), FStep(Step == 0 ? 1 : Step) {}

  void Log(const std::string& Line) const;
  bool SendsLog() const { return FSendLog; }
  // A new phase named Name: progress starts at 0.
  void BeginPhase(const std::string& Name);
  void Progress(int64_t Done, int64_t Total);
  void EndPhase();

 private:
  void Report(int Percent);
  TCursorCallbacks FCallbacks;
  bool FSendProgress;
  bool FSendLog;
  int FStep;
  std::string FPhase;
  int FLast = 0;
};

// The " upgraded to latest table version 4.00" tail of the phase lines.
std::string UpgradedToLatestText();

}  // namespace corvane
