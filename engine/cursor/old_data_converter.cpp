/*
 * Rewrites an old data file in the current layout in three steps that must run in order:
 * CheckOldHeader, ConvertDefinitions, WriteNewFile. The first sets the old definition size, which
 * the other two use to find their place in the old file. The second fills the shared state with
 * the new fields, the old slot offsets and the new record length, and ConvertRecord then moves
 * each value from its old slot to its new one. While doing so it notes which signature belongs to
 * which BLOB chain, for the BLOB conversion that follows.
 */
#include "engine/cursor/old_data_converter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/cursor/cursor_fields.h"
#include "engine/cursor/old_table_file.h"
#include "engine/storage/ansi_literals.h"
#include "engine/storage/bcd.h"
#include "engine/storage/blob_header.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_header.h"
#include "engine/storage/date_format.h"
#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/locale_settings.h"
#include "engine/storage/locales.h"
#include "engine/storage/md5_digest.h"
#include "engine/storage/number_text.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// Old field definitions: layout A before "1.08", layout B from "1.08".
constexpr size_t kOldFieldSizeA = 265, kOldFieldSizeB = 768;
// A stored text takes one byte more than its longest content: the name at 2 ends at 2 + 1 + 30 =
// 33, where the description starts.
constexpr size_t kOldNameLength = 30, kOldTextLength = 50;
struct TOldFieldOffsets {
  size_t FieldNum, FieldName, Description, DataType, SubType, Length, Decimals, Offset, Required, CharCase,
      Minimum, Maximum, Default;
};
// Layout A has no CharCase; its 0 is a filler that is not read, because CharCase is fetched from
// version 2.00 on, where layout B applies.
constexpr TOldFieldOffsets kLayoutA{0, 2, 33, 84, 85, 86, 87, 88, 90, 0, 92, 143, 194};
constexpr TOldFieldOffsets kLayoutB{0, 2, 33, 84, 85, 86, 87, 90, 92, 93, 94, 145, 196};
// The default is the last text in a definition, so its end bounds them all: 194 + 1 + 50 = 245 of
// 265 bytes here.
static_assert(kLayoutA.Default + 1 + kOldTextLength <= kOldFieldSizeA);
static_assert(kLayoutB.Default + 1 + kOldTextLength <= kOldFieldSizeB);

constexpr size_t kOldPrefixSize = 9;  // status, next-free or number, RecordID

// Old autoincrement slots hold four bytes without a null flag, so they need their own path in both
// the slot check and the record conversion.
bool IsAutoInc(const TFieldDefinition& f) { return f.DataType == dtInteger && f.SubType == stAutoInc; }

// Record-hash rules of a cursor over the new definitions.
class THashFields : public TCursorFields {
 public:
  THashFields(const std::vector<TFieldDefinition>& Fields, uint16_t RecordLength, const TErrorContext& Context)
      : FContext(Context) {
    LoadFieldDefinitions(Fields, RecordLength, 0, TFieldOriginKind::foTable, Context.TableName, "");
  }

 protected:
  TErrorContext CursorErrorContext() const override { return FContext; }

 private:
  TErrorContext FContext;
};

// 105 becomes 112, while 104 stays as it is.
int32_t RoundUpTo8(int64_t Value) { return int32_t((Value + 7) / 8 * 8); }

}  // namespace

void TOldDataConverter::RaiseCorrupt(uint16_t Code) const { RaiseError(Code, FState.Context); }

void TOldDataConverter::CheckOldHeader(TOldTableFile& Old) {
  const TOldDataHeader& h = FState.OldHeader;
  FOldDefinitionSize = uint16_t(h.VersionNum < kVersion108 ? kOldFieldSizeA : kOldFieldSizeB);
  // NextEndingRecord is one past the last record, so 1 stands for an empty table. The lower bound
  // on RecordLength also keeps the division below from dividing by zero and lets ConvertRecord
  // copy the old prefix.
  if (h.FieldCount == 0 || h.FieldCount > kMaxFieldCount || h.BlobFieldCount > h.FieldCount ||
      h.RecordLength < kOldPrefixSize || h.NextEndingRecord < 1 || h.NextFreeRecord < 0 ||
      h.NextFreeRecord >= h.NextEndingRecord)
    RaiseCorrupt(CORVANE_HEADERCORRUPT);
  if (h.BlobFieldCount > 0) {
    // Rounded in 64 bits, because adding 7 to a damaged value near the 32-bit limit would
    // overflow. The limits apply to the rounded size, which is the one the new file gets.
    const int64_t rounded = (int64_t(h.BlobBlockSize) + 7) / 8 * 8;
    if (h.BlobBlockSize <= int32_t(kBlockHeaderSize) || rounded < kMinBlobBlockSize || rounded > kMaxBlobBlockSize)
      RaiseCorrupt(CORVANE_HEADERCORRUPT);
  }
  const int64_t area = int64_t(kOldDataHeaderBytes) + int64_t(FOldDefinitionSize) * h.FieldCount;
  const int64_t size = Old.GetSize();
  // Must come before the record check: a shortfall of less than one record would divide to zero
  // there, and an empty table with cut-off definitions would pass.
  if (size < area) RaiseCorrupt(CORVANE_HEADERCORRUPT);
  // With NextEndingRecord at 11, ten whole records must follow the definitions.
  if ((size - area) / h.RecordLength < int64_t(h.NextEndingRecord) - 1) RaiseCorrupt(CORVANE_FILECORRUPT);
}

void TOldDataConverter::ConvertDefinitions(TOldTableFile& Old) {
  const TOldDataHeader& h = FState.OldHeader;
  const uint8_t version = FState.Version;
  const TOldFieldOffsets& o = version < kVersion108 ? kLayoutA : kLayoutB;
  std::vector<uint8_t> area(size_t(FOldDefinitionSize) * h.FieldCount);
  Old.ReadAt(int64_t(kOldDataHeaderBytes), area.data(), area.size());

  FState.Fields.assign(h.FieldCount, TFieldDefinition{});
  FState.OldOffsets.assign(h.FieldCount, 0);
  const int32_t locale = int32_t(uint32_t(h.LocaleHigh) << 16 | h.LocaleLow);
  FReporter.BeginPhase("Upgrading field definitions for " + FState.TableName);
  // Running offset of the next field in the new record, starting behind the current prefix. Fields
  // are packed in definition order, without gaps.
  uint32_t running = uint32_t(kRecordPrefixSize);
  uint16_t blob_fields = 0;
  {
    // Old texts parse as they were written: in the table locale's formats.
    // The switch takes the engine's locale section, which the engine hands
    // out only through its read-only list.
    TLocaleSettingsSwitch formats(const_cast<TLocaleList&>(FEngine.LocaleList()), locale);
    for (uint16_t i = 0; i < h.FieldCount; ++i) {
      const uint8_t* d = area.data() + size_t(i) * FOldDefinitionSize;
      TFieldDefinition& f = FState.Fields[i];
      f.FieldNum = GetLE16(d + o.FieldNum);
      f.FieldName = ReadOldShortText(d + o.FieldName, kOldNameLength);
      f.Description = ReadOldShortText(d + o.Description, kOldTextLength);
      f.DataType = GetU8(d + o.DataType);
      f.SubType = GetU8(d + o.SubType);
      f.Length = GetU8(d + o.Length);
      f.Decimals = GetU8(d + o.Decimals);
      f.Required = GetBool(d + o.Required);
      f.CharCase = version >= kVersion200 ? GetU8(d + o.CharCase) : 0;
      f.Minimum = ReadOldShortText(d + o.Minimum, kOldTextLength);
      f.Maximum = ReadOldShortText(d + o.Maximum, kOldTextLength);
      f.Default = ReadOldShortText(d + o.Default, kOldTextLength);
      FState.OldOffsets[i] = GetLE16(d + o.Offset);
      // Field numbers must run 1, 2, 3 and so on without gaps. The index conversion relies on this
      // when it checks a key field number against the number of fields.
      if (f.FieldNum != i + 1 || !IsValidDataType(f.DataType) || f.Decimals > 32) {
        TErrorContext context = FState.Context;
        context.FieldName = f.FieldName;
        RaiseError(CORVANE_HEADERCORRUPT, context);
      }
      if (f.DataType == dtBlob) {
        ++blob_fields;
        // A BLOB subtype outside the three known ones is stored as plain BLOB instead of being
        // refused.
        if (f.SubType != stNone && f.SubType != stMemo && f.SubType != stGraphic) f.SubType = stNone;
      }
      // Must happen inside this scope, since ConvertConstraintText reads the format settings
      // switched above. From 3.00 on the texts are taken as they are.
      if (version < kVersion300) {
        f.Minimum = ConvertConstraintText(f.Minimum, f.DataType);
        f.Maximum = ConvertConstraintText(f.Maximum, f.DataType);
        f.Default = ConvertConstraintText(f.Default, f.DataType);
      }
      if (SameTextAnsi(f.FieldName, "RecordID") || SameTextAnsi(f.FieldName, "RecordHash")) {
        // The underscore may push a long name over the limit, so the result is cut at the end.
        const std::string renamed = ("_" + f.FieldName).substr(0, kMaxFieldNameLength);
        FReporter.Log("Field name '" + f.FieldName + "' is a reserved field name and has been changed to '" +
                      renamed + "'");
        f.FieldName = renamed;
      }
      // The sizes follow the current rules and must be set before the offset of the next field and
      // the old slot size are worked out.
      SetFieldDataSize(f);
      SetFieldDataDecimals(f);
      f.Offset = uint16_t(std::min<uint32_t>(running, 0xFFFF));
      // One null flag byte goes before the data of each field.
      running += uint32_t(f.DataSize) + 1;
      if (running > 65534) RaiseError(CORVANE_RECTOOBIG, FState.Context);

      // The old slot must lie inside the old record.
      size_t old_bytes = size_t(f.DataSize) + 1;
      if (IsAutoInc(f)) old_bytes = 4;
      else if (f.DataType == dtBlob) old_bytes = version >= kVersion200 ? 9 : 5;
      else if (f.DataType == dtBCD && version < kVersion300) old_bytes = 9;
      // ConvertRecord reads at these offsets without further checks, so this test is what keeps it
      // inside the old record.
      if (FState.OldOffsets[i] < kOldPrefixSize || FState.OldOffsets[i] + old_bytes > h.RecordLength) {
        TErrorContext context = FState.Context;
        context.FieldName = f.FieldName;
        RaiseError(CORVANE_HEADERCORRUPT, context);
      }
      FReporter.Progress(i + 1, h.FieldCount);
    }
  }
  // The two counts must agree: the header's count decided whether the block size was checked, and
  // it also spaces the signatures made in ConvertRecord.
  if (blob_fields != h.BlobFieldCount) RaiseCorrupt(CORVANE_HEADERCORRUPT);
  FReporter.EndPhase();
  FState.NewRecordLength = uint16_t(RoundUpTo8(running));
  FState.NewBlobBlockSize = RoundUpTo8(h.BlobBlockSize);
}

// Turns a byte offset into a block number, with 0 meaning no BLOB. At a block size of 200, offset
// 512 is block 1 and 912 is block 3; an offset between block starts counts as damage to the
// records.
int32_t TOldDataConverter::BlockNumberOf(int32_t Reference) const {
  if (Reference == 0 || !FState.UsesByteOffsets()) return Reference;
  const int64_t size = FState.OldBlobBlockSize();
  if (Reference < 512 || (int64_t(Reference) - 512) % size != 0) RaiseCorrupt(CORVANE_FILECORRUPT);
  return int32_t((int64_t(Reference) - 512) / size + 1);
}

// New must come in zeroed, because null BCD values and the hash in the prefix are not written
// here. Number is 1-based and goes into the signatures made for the oldest versions.
void TOldDataConverter::ConvertRecord(int32_t Number, const uint8_t* Old, uint8_t* New) {
  const uint8_t version = FState.Version;
  std::memcpy(New, Old, kOldPrefixSize);
  int32_t k = 0;
  for (size_t i = 0; i < FState.Fields.size(); ++i) {
    const TFieldDefinition& f = FState.Fields[i];
    const uint8_t* from = Old + FState.OldOffsets[i];
    uint8_t* to = New + f.Offset;
    if (IsAutoInc(f)) {
      // The old slot could not say null, so the new flag is set for every record.
      to[0] = 1;
      std::memcpy(to + 1, from, 4);
      continue;
    }
    // Slots of 3.00 already have the current form and are copied whole, even if their offset
    // changed. The signature is still noted for the BLOB conversion.
    if (version == kVersion300) {
      std::memcpy(to, from, size_t(f.DataSize) + 1);
      if (f.DataType == dtBlob && from[0] != 0 && GetLEInt32(from + 1) != 0)
        FState.BlobSignatures[GetLEInt32(from + 1)] = GetLEInt32(from + 5);
      continue;
    }
    if (f.DataType == dtBlob) {
      ++k;
      to[0] = from[0];
      const int32_t block = BlockNumberOf(GetLEInt32(from + 1));
      PutLEInt32(to + 1, block);
      int32_t signature = 0;
      if (version >= kVersion200)
        signature = GetLEInt32(from + 5);
      else if (block != 0)
        signature = (Number - 1) * int32_t(FState.OldHeader.BlobFieldCount) + k;
      PutLEInt32(to + 5, signature);
      // Null and empty references are left out, so the map names just the chains in use. If two
      // slots name the same block, the later signature replaces the earlier one.
      if (from[0] != 0 && block != 0) FState.BlobSignatures[block] = signature;
      continue;
    }
    if (f.DataType == dtBCD) {
      to[0] = from[0];
      // A null value leaves the zeroed bytes of the new slot alone.
      if (from[0] != 0) CurrencyToEngineBCD(f.DataDecimals, to + 1, ConvertOldBCDValue(GetLEInt64(from + 1)));
      continue;
    }
    std::memcpy(to, from, size_t(f.DataSize) + 1);
  }
}

void TOldDataConverter::WriteNewFile(TOldTableFile& Old, TOldTableFile& New) {
  const TOldDataHeader& h = FState.OldHeader;
  TDataHeader header = TranslateOldDataHeader(h, FEngine.SignatureDigest());
  header.VersionNum = kCurrentVersion;
  header.RecordLength = FState.NewRecordLength;
  header.BlobBlockSize = FState.NewBlobBlockSize;
  if (FState.Version < kVersion200)
    header.LastBlobSignature = int32_t(uint32_t(h.BlobFieldCount) * uint32_t(h.NextEndingRecord - 1));
  header.Encrypted = false;  // encrypted old tables are refused before this

  // What the current engine would refuse to open is refused now, before
  // anything is swapped.
  const int32_t count = h.NextEndingRecord - 1;
  const int64_t new_area = DataHeaderAreaSize(h.FieldCount);
  CheckDataHeaderOnOpen(header, FEngine.AcceptedSignatures(), FState.Context);
  // The file has no records yet, so the check gets the size it will have when all are written.
  CheckDataHeader(header, FState.Fields, new_area + int64_t(count) * FState.NewRecordLength,
                  [](int32_t id) { return TLocaleList::IsValidLocale(id); }, FState.Context);
  const std::vector<uint8_t> definitions = WriteFieldDefinitionArea(FState.Fields, {});
  // The finished definitions are read back for the reader's own checks; the result itself is not
  // needed.
  ReadFieldDefinitionArea(header, definitions.data(), definitions.size(), {}, FState.Context);
  std::vector<uint8_t> image(kDataHeaderSize);
  WriteDataHeader(header, image.data());
  New.WriteAt(0, image.data(), image.size());
  New.WriteAt(int64_t(kDataHeaderSize), definitions.data(), definitions.size());
  FReporter.Log("Field definitions of " + FState.TableName + UpgradedToLatestText());

  THashFields hash_rules(FState.Fields, FState.NewRecordLength, FState.Context);
  const int64_t old_area = int64_t(kOldDataHeaderBytes) + int64_t(FOldDefinitionSize) * h.FieldCount;
  std::vector<uint8_t> old_record(h.RecordLength), new_record(FState.NewRecordLength);
  FReporter.BeginPhase("Upgrading records for " + FState.TableName);
  // Free slots are converted too. Record numbers therefore stay the same, and the free links in
  // the copied prefixes still point to the right places.
  for (int32_t number = 1; number <= count; ++number) {
    Old.ReadAt(old_area + int64_t(number - 1) * h.RecordLength, old_record.data(), old_record.size());
    // The buffer is shared by all records, so without this a null field could show bytes of the
    // record before.
    std::fill(new_record.begin(), new_record.end(), 0);
    ConvertRecord(number, old_record.data(), new_record.data());
    TMD5Digest digest;
    // The hash is taken from the converted image, so it must follow ConvertRecord and be stored
    // before the write.
    hash_rules.CalcRecordHash(new_record.data(), digest);
    uint8_t hash[MD5_DIGEST_BYTES];
    MD5DigestToBytes(digest, hash);
    SetRecordHashBytes(new_record.data(), hash);
    New.WriteAt(new_area + int64_t(number - 1) * FState.NewRecordLength, new_record.data(), new_record.size());
    FReporter.Progress(number, count);
  }
  FReporter.EndPhase();
  FReporter.Log(std::to_string(count) + " records of " + FState.TableName + UpgradedToLatestText());
}

// Text that does not parse in the current settings comes back unchanged instead of raising an
// error. With a decimal comma, "1,5" is read as one and a half and then written in the locale-free
// form.
std::string TOldDataConverter::ConvertConstraintText(const std::string& Text, uint8_t DataType) {
  if (Text.empty()) return Text;
  const TLocaleSettings settings = CurrentLocaleSettings();
  TDateTime value = 0;
  switch (DataType) {
    case dtDate:
      if (SameTextAnsi(Text, "DATE")) return "CURRENT_DATE";
      if (TryParseLocalDate(Text, settings, value)) return FormatAnsiDate(value);
      return Text;
    case dtFloat: {
      double number = 0;
      if (TryTextToFloat(Text, settings.DecimalSeparator, number)) return FormatAnsiFloat(number);
      return Text;
    }
    case dtBCD: {
      TCurrency currency{};
      if (TryTextToCurrency(Text, settings.DecimalSeparator, currency)) return FormatAnsiCurrency(currency);
      return Text;
    }
    case dtTime:
      if (SameTextAnsi(Text, "TIME")) return "CURRENT_TIME";
      if (TryParseLocalTime(Text, settings, value)) return FormatAnsiTime(true, value);
      return Text;
    case dtTimeStamp:
      // The old keywords are compared first, as they are words and not values to parse. A
      // timestamp accepts all three.
      if (SameTextAnsi(Text, "NOW")) return "CURRENT_TIMESTAMP";
      if (SameTextAnsi(Text, "DATE")) return "CURRENT_DATE";
      if (SameTextAnsi(Text, "TIME")) return "CURRENT_TIME";
      // Tried from the fullest form down, so a text with both date and time keeps both parts; a
      // date or a time alone is still accepted.
      if (TryParseLocalDateTime(Text, settings, value)) return FormatAnsiDateTime(true, value);
      if (TryParseLocalDate(Text, settings, value)) return FormatAnsiDate(value);
      if (TryParseLocalTime(Text, settings, value)) return FormatAnsiTime(true, value);
      return Text;
    default:
      return Text;
  }
}

}  // namespace corvane
