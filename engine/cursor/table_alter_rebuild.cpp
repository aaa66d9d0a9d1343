// The rebuild way of an alteration: a new table in the work directory,
// every record copied into it with its values converted, then the sound
// swap of the files.
#include <algorithm>
#include <cstring>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/table_alter.h"
#include "engine/cursor/table_alter_internal.h"
#include "engine/cursor/table_file_swap.h"
#include "engine/expression/exp_value.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/record.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// A memo becomes at most this many bytes of a string field.
constexpr size_t kMemoToStringBytes = 512;

// The whole content of an old record's BLOB field.
std::vector<uint8_t> ReadBlobContent(TDataCursor& Cursor, const TFieldDefinition& Field, uint8_t* Image) {
  // Returns as many bytes as were really read, which may be fewer than the size reported at
  // opening.
  int32_t size = 0;
  Cursor.OpenBlob(Field.FieldNum, Image, bomRead, true, false, size);
  // Set up directly after OpenBlob, so that an exception from GetBlob does not leave the BLOB
  // open.
  TReleaseGuard free_blob([&] { Cursor.FreeBlob(Field.FieldNum, Image, true, false); });
  // A negative size becomes 0; cast to size_t as it stands it would ask for a huge buffer.
  std::vector<uint8_t> content(size_t(std::max(size, 0)));
  uint32_t got = 0;
  if (!content.empty())
    Cursor.GetBlob(Field.FieldNum, Image, 0, content.data(), uint32_t(content.size()), got, true);
  content.resize(got);
  free_blob.Release();
  return content;
}

// Bytes as the content of a new BLOB in the new record.
void PutBlobContent(TDataCursor& Target, const TFieldDefinition& Field, uint8_t* Record, const void* Bytes,
                    size_t Size) {
  Target.WriteBlobValue(Field.FieldNum, Record, Bytes, uint32_t(Size), true);
}

}  // namespace

// Returns false only when CopyRecords does, after a loss report was answered with no; other
// failures leave as exceptions. The old table is only read until both cursors are closed and the
// swap starts.
bool TTableAlter::Rebuild() {
  TDataCursor& c = FCursor;
  TDataTable& old_table = c.Table();
  TDataDirectory& work = *FWorkDirectory;
  TDataSession& session = c.DataDirectory().DataSession();

  // The session must know the new password while the new table is made.
  const bool add_password = FParams.NewEncrypted && !session.CheckForPassword(FParams.NewPassword);
  if (add_password) session.AddPassword(FParams.NewPassword);
  // Only a password added here is taken away again; one the session already knew stays. The guard
  // is declared before target, so it runs after the new table has been closed and removed.
  TReleaseGuard drop_password([&] {
    if (add_password) session.DeletePassword(FParams.NewPassword);
  });

  TLossReports reports(c);
  bool created = false;
  TDataCursor target(work);
  // A free name in the work directory, without its extension.
  target.SetTableName(work.GetTempDataTableName());
  // Kept as a copy because the guard and the swap need the name after target is closed.
  const std::string temp_name = target.TableName();
  target.SetErrorTableName(c.ProperTableName());
  target.SetExclusive(true);
  target.SetTemporary(false);
  target.SetAlteringStructure(true);
  // Whatever stops the rebuild, the new table goes and the old one stays.
  TReleaseGuard drop_new([&] {
    // The cursor is closed before the table is deleted. The flag covers a failure before the table
    // was made, the existence test a table that has already left the work directory.
    target.CloseCursor(false);
    if (created && work.DataTableExists(temp_name, false, false)) work.DeleteDataTable(temp_name);
  });
  // Local copies, because the definition checks normalise what they get in place.
  std::vector<TFieldDefinition> fields = FParams.FieldDefinitions;
  TIndexDefinitions indexes = FParams.IndexDefinitions;
  // -1 means that the old table's counter carries on: with 500 there, last_auto_inc is 500.
  const int32_t last_auto_inc = FParams.NewLastAutoIncID == -1 ? old_table.GetLastAutoIncID() : FParams.NewLastAutoIncID;
  target.CreateTable(FParams.NewLocaleID, FParams.NewUserMajorVersion, FParams.NewUserMinorVersion,
                     FParams.NewEncrypted, FParams.NewPassword, FParams.NewDescription, FParams.NewIndexPageSize,
                     FParams.NewBlobBlockSize, last_auto_inc, &FStopWords, FSpaceChars, FIncludeChars, true, fields,
                     FParams.NumberOfIndexes, indexes, true);
  created = true;
  // CopyRecords writes the old RecordIDs itself, so the target must not hand out its own.
  target.SetSuppressRecordIDs(true);
  target.SetSuppressTriggers(true);
  target.SelectIndex(kPhysicalOrderPos);

  if (!CopyRecords(target, reports)) return false;

  TDataTable& new_table = target.Table();
  // Has to follow the copying: until here the new fields bear the numbers of the old fields they
  // come from, and CopyRecords pairs fields by these numbers.
  RenumberFieldsAndKeys(new_table);
  // The counter is only raised. With last_auto_inc 500, a new table standing at 0 goes to 500,
  // while one that the copied values took to 620 stays there.
  if (new_table.GetLastAutoIncID() < last_auto_inc) new_table.SetLastAutoIncID(last_auto_inc);
  // The records keep their RecordIDs, so the counter must go on from the old one, or a later
  // record could get an ID already in use.
  new_table.SetLastRecordID(old_table.GetLastRecordID());
  new_table.FlushBuffers(true, true, true, new_table.HasBlobFile(), true);
  target.CloseCursor(false);
  const TTableFileSet source{work.Directory(), temp_name, work.InMemory()};
  const TTableFileSet destination{c.DataDirectory().Directory(), c.TableName(), c.DataDirectory().InMemory()};
  // Taken before the cursor closes; the swap and the log line use it afterwards.
  const TErrorContext context = c.ErrorContext();
  // Both tables are closed before their files are exchanged, and old_table is not used past this
  // point.
  c.CloseCursor(false);
  Fault(TAlterStep::asRecordsCopied);

  TTableFileSwap swap(c.DataDirectory().DataEngine(), context);
  swap.SetStepHook([this](TSwapStep Step) {
    Fault(Step == TSwapStep::ssNewFilesBeside ? TAlterStep::asNewFilesBeside : TAlterStep::asOldFilesAside);
  });
  const bool keep_backups = !FParams.SuppressBackups && !destination.InMemory;
  // Replace returns the old files it could not remove; they are logged and the rebuild still
  // succeeds.
  for (const std::string& file : swap.Replace(source, destination, keep_backups))
    c.DoLog("The old file " + file + " of the table " + context.TableName + " was left in place");
  drop_new.Release();
  return true;
}

// Walks the physical slots from 1, free ones included, and builds one new record for each used
// slot. A loss report answered with no ends the whole copy with false.
bool TTableAlter::CopyRecords(TDataCursor& Target, TLossReports& Reports) {
  TDataCursor& c = FCursor;
  TDataTable& old_table = c.Table();
  const std::vector<TFieldDefinition> old_fields = old_table.DataFile().FieldDefinitions();
  const std::vector<TFieldDefinition> new_fields = Target.Table().DataFile().FieldDefinitions();
  TAlterProgress progress(c, c.DataDirectory().DataSession().ProgressPercent());
  std::vector<uint8_t> image(size_t(old_table.RecordSize()));
  std::vector<uint8_t> record(Target.RecordSize());

  for (int32_t number = 1; number <= old_table.PhysicalRecordsUsed(); ++number) {
    TRecord* slot = nullptr;
    if (!old_table.GetRecord(&c, number, true, rdForward, slot)) RaiseError(CORVANE_FILECORRUPT, c.ErrorContext());
    // Image and status are taken before PutRecord gives the slot back; everything below works on
    // the copy.
    std::memcpy(image.data(), slot->Data(), image.size());
    const bool free_slot = slot->Status() == rsFree;
    old_table.PutRecord(slot);
    if (free_slot) {
      // Free slots advance the progress too, because the total counts physical slots.
      progress.At(number, old_table.PhysicalRecordsUsed());
      continue;
    }
    TReleaseGuard free_new_blobs([&] { Target.FreeAllBlobs(true); });
    // The buffer serves all records in turn, so it is initialised for each. A field the old table
    // lacks is not written below and keeps this initial content.
    Target.InitRecord(record.data());
    for (const TFieldDefinition& from : old_fields) {
      if (from.Hidden) continue;
      // Matching by number instead of name or position lets a renamed or moved field keep its
      // values: old field 3 is found wherever the new definition with number 3 stands.
      const auto to = std::find_if(new_fields.begin(), new_fields.end(),
                                   [&](const TFieldDefinition& f) { return f.FieldNum == from.FieldNum; });
      if (to == new_fields.end()) {
        if (!Reports.Ask(dlFieldDeletion, from.FieldName)) return false;
        continue;
      }
      if (!CopyField(Target, from, *to, image.data(), record.data(), Reports)) return false;
    }
    TCursorFields::PutRecordID(record.data(), TCursorFields::GetRecordID(image.data()));
    try {
      Target.AppendRecord(record.data(), false, true, false, false, false);
    } catch (const ECorvaneEngineError& e) {
      // Without a hook a lost record stops the rebuild with the error.
      if (!Reports.HasHook()) throw;
      // The failed record's BLOBs are freed before the question is put. After a yes the record is
      // left out and the loop goes on with the next slot.
      Target.FreeAllBlobs(true);
      std::string context;
      const TDataLossCause cause = AppendLossCause(e, context);
      if (!Reports.Ask(cause, context)) return false;
    }
    free_new_blobs.Release();
    progress.At(number, old_table.PhysicalRecordsUsed());
  }
  progress.Finish();
  return true;
}

// True means that the copy may go on, not that the value was carried over: after a loss accepted
// through Ask, the new field keeps what InitRecord gave it.
bool TTableAlter::CopyField(TDataCursor& Target, const TFieldDefinition& From, const TFieldDefinition& To,
                            uint8_t* Image, uint8_t* NewRecord, TLossReports& Reports) {
  TDataCursor& c = FCursor;
  bool blank = true;
  // Without a buffer the call only tells whether the field is blank. A blank value stays blank in
  // any type and is never a loss.
  c.GetPhysicalField(From.FieldNum, Image, nullptr, blank);
  if (blank) {
    Target.PutPhysicalField(To.FieldNum, NewRecord, nullptr);
    return true;
  }
  if (From.DataType == dtBlob) {
    // A memo going into a string is the one BLOB conversion to another type; the rest are reported
    // as losses.
    const bool memo_to_string = From.SubType == stMemo && To.DataType == dtString;
    if (To.DataType != dtBlob && !memo_to_string) return Reports.Ask(dlFieldConversion, From.FieldName);
    std::vector<uint8_t> content;
    try {
      content = ReadBlobContent(c, From, Image);
    } catch (const ECorvaneEngineError&) {
      // A BLOB that cannot be read counts as a lost value and does not stop the rebuild by itself.
      return Reports.Ask(dlFieldConversion, From.FieldName);
    }
    if (To.DataType == dtBlob) {
      PutBlobContent(Target, To, NewRecord, content.data(), content.size());
      return true;
    }
    std::string text(reinterpret_cast<const char*>(content.data()),
                     std::min(content.size(), kMemoToStringBytes));
    // The text ends at its first zero byte: a memo of 700 bytes with a zero at offset 100 is first
    // cut to 512 bytes, then to 100.
    text.resize(strnlen(text.c_str(), text.size()));
    Target.PutPhysicalField(To.FieldNum, NewRecord, text.c_str());
    return true;
  }
  // Room for either value and the converter's work space.
  std::vector<uint8_t> value(std::max<size_t>({size_t(From.DataSize), size_t(To.DataSize), 34}) + 1, 0);
  c.GetPhysicalField(From.FieldNum, Image, value.data(), blank);
  if (To.DataType == dtBlob) {
    // A string gives its text without the padding, so "abc" in a 20-byte field becomes a 3-byte
    // BLOB; other types give all their DataSize bytes as stored.
    const size_t size = From.DataType == dtString
                            ? strnlen(reinterpret_cast<const char*>(value.data()), From.DataSize)
                            : size_t(From.DataSize);
    PutBlobContent(Target, To, NewRecord, value.data(), size);
    return true;
  }
  // Converts within the one buffer, which is why it was sized for the larger of both types.
  if (!ConvertFieldValue(From.DataType, From.DataSize, From.DataDecimals, value.data(), To.DataDecimals,
                         To.DataSize, To.DataType))
    return Reports.Ask(dlFieldConversion, From.FieldName);
  Target.PutPhysicalField(To.FieldNum, NewRecord, value.data());
  return true;
}

// Numbers the fields 1, 2, 3 by position and translates the key lists to match. Fields numbered 3,
// 1, 4 become 1, 2, 3, and a key on {4, 3} becomes {3, 1}.
void TTableAlter::RenumberFieldsAndKeys(TDataTable& Table) const {
  const std::vector<TFieldDefinition> fields = Table.DataFile().FieldDefinitions();
  auto position_of = [&fields](uint16_t Number) -> uint16_t {
    // These two numbers stand for no entry in the field list, so they have no position to
    // translate to.
    if (Number == kRecordIDFieldNum || Number == kRecordHashFieldNum) return Number;
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].FieldNum == Number) return uint16_t(i + 1);
    return Number;
  };
  std::vector<uint8_t> positions;
  for (uint8_t pos = 0; pos <= Table.IndexCount(); ++pos) positions.push_back(pos);
  // The full-text definition has its own fixed slot outside the range 0 to IndexCount and needs
  // the same translation.
  positions.push_back(kTextIndexPos);
  for (uint8_t pos : positions) {
    TIndexDefinition d = Table.GetIndexDefinition(pos);
    for (size_t i = 0; i < kMaxKeyFields && d.KeyFields[i] != 0; ++i) d.KeyFields[i] = position_of(d.KeyFields[i]);
    Table.UpdateIndexDefinition(pos, d);
  }
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldDefinition f = fields[i];
    f.FieldNum = uint16_t(i + 1);
    Table.UpdateFieldDefinitionByPos(int32_t(i + 1), f);
  }
}

}  // namespace corvane
