/*
 * Makes records whose note and memo are computed from Value, so that a reader can compute them
 * again and see whether the parts of a record belong together. Create lays out fields and indexes;
 * Make starts a new image and leaves the Value part to SetValue, which a modify calls directly. No
 * state is kept here: everything sits in the caller's open cursor and record buffer.
 */
#include "tests/durability/sample_table.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/blob_buffer.h"
#include "engine/storage/data_table.h"
#include "engine/storage/field_value.h"
#include "engine/storage/index_header.h"

namespace corvane {

namespace {

// Takes Offset for this field, then moves it past the data and one more byte, so calls must come
// in field order and SetFieldDataSize before the step. With four-byte integers from 25, Key lies
// at 25, Value at 30 and Note at 35.
TFieldDefinition SampleField(uint16_t Number, const std::string& Name, uint8_t Type, uint16_t Length,
                             uint16_t& Offset) {
  TFieldDefinition f;
  f.FieldNum = Number;
  f.FieldName = Name;
  f.DataType = Type;
  f.Length = Length;
  SetFieldDataSize(f);
  f.Offset = Offset;
  Offset = uint16_t(Offset + f.DataSize + 1);
  return f;
}

TIndexDefinition IntegerIndex(const char* Name, uint16_t Field, bool Unique) {
  TIndexDefinition d;
  d.IndexName = Name;
  d.KeyUnique = Unique;
  d.KeyFieldCount = 1;
  d.KeyFields[0] = Field;
  // One flag byte and four value bytes; a non-unique key adds the record id.
  d.KeySize = uint16_t(Unique ? 5 : 9);
  return d;
}

std::string NoteFor(int32_t Value) { return "note " + std::to_string(Value); }

// Unsigned arithmetic keeps the length in range for a negative Value too. A higher Value may give
// a shorter memo: 22 gives 1166 + 40 = 1,206 bytes, 23 gives 1219 % 1200 + 40 = 59.
std::string MemoFor(int32_t Value) {
  std::string memo(size_t(40 + uint32_t(Value) * 53u % 1200u), ' ');
  for (size_t i = 0; i < memo.size(); ++i) memo[i] = char('A' + (uint32_t(Value) + i) % 26);
  return memo;
}

// A blank field gives -1, the same as a stored -1.
int32_t IntegerField(TDataCursor& Cursor, uint16_t Field, const uint8_t* Record) {
  int32_t value = 0;
  bool blank = false;
  Cursor.GetField(Field, Record, &value, blank);
  return blank ? -1 : value;
}

}  // namespace

std::vector<TIndexDefinition> TSampleTable::SecondaryIndexes() {
  // The order must agree with kByKeyPos and kByValuePos: Create puts the primary index first, so
  // these two follow at 1 and 2.
  return {IntegerIndex("ByKey", kKeyField, true), IntegerIndex("ByValue", kValueField, false)};
}

void TSampleTable::Create(TDataDirectory& Directory, bool WithMemo) {
  TDataTableCreateParams params;
  uint16_t offset = 25;
  // A braced list is evaluated left to right, so the shared offset advances in the order written.
  params.FieldDefinitions = {SampleField(kKeyField, "Key", dtInteger, 0, offset),
                             SampleField(kValueField, "Value", dtInteger, 0, offset),
                             SampleField(kNoteField, "Note", dtString, 24, offset)};
  // Memo comes last, so leaving it out moves no other field and HasMemo can go by the field count.
  if (WithMemo) params.FieldDefinitions.push_back(SampleField(kMemoField, "Memo", dtBlob, 0, offset));
  params.IndexDefinitions = {AutoPrimaryIndexDefinition()};
  for (const TIndexDefinition& d : SecondaryIndexes()) params.IndexDefinitions.push_back(d);
  TDirectoryTable* table = Directory.CreateDataTable(kTableName, params, false);
  Directory.CloseDataTable(table, false, false, false, false);
}

std::unique_ptr<TDataCursor> TSampleTable::Open(TDataDirectory& Directory, bool Exclusive, bool Repairing) {
  auto cursor = std::make_unique<TDataCursor>(Directory);
  cursor->SetTableName(kTableName);
  cursor->SetExclusive(Exclusive);
  cursor->SetRepairing(Repairing);
  cursor->OpenCursor();
  return cursor;
}

std::vector<uint8_t> TSampleTable::Make(TDataCursor& Cursor, int32_t Key, int32_t Value) {
  std::vector<uint8_t> record(Cursor.RecordSize());
  Cursor.InitRecord(record.data());
  Cursor.PutField(kKeyField, record.data(), &Key);
  SetValue(Cursor, record, Value);
  return record;
}

void TSampleTable::SetValue(TDataCursor& Cursor, std::vector<uint8_t>& Record, int32_t Value) {
  Cursor.PutField(kValueField, Record.data(), &Value);
  const std::string note = NoteFor(Value);
  Cursor.PutField(kNoteField, Record.data(), note.c_str());
  if (!HasMemo(Cursor)) return;
  const std::string memo = MemoFor(Value);
  int32_t size = 0;
  Cursor.OpenBlob(kMemoField, Record.data(), bomReadWrite, false, false, size);
  Cursor.PutBlob(kMemoField, Record.data(), 0, memo.data(), uint32_t(memo.size()), false);
  // The write starts at 0 and would leave the tail of a longer old memo; size still holds the
  // length from the open. Going from Value 22 to 23 cuts 1,206 bytes to 59.
  if (size_t(size) > memo.size()) Cursor.TruncateBlob(kMemoField, Record.data(), uint32_t(memo.size()), false);
}

bool TSampleTable::HasMemo(TDataCursor& Cursor) { return Cursor.DataTable()->FieldCount() >= kMemoField; }

bool TSampleTable::MemoMatches(TDataCursor& Cursor, const uint8_t* Record) {
  if (!HasMemo(Cursor)) return true;
  std::vector<uint8_t> copy(Record, Record + Cursor.RecordSize());
  int32_t size = 0;
  Cursor.OpenBlob(kMemoField, copy.data(), bomRead, false, false, size);
  std::string memo(size_t(std::max(size, 0)), '\0');
  uint32_t read = 0;
  Cursor.GetBlob(kMemoField, copy.data(), 0, memo.data(), uint32_t(memo.size()), read, false);
  Cursor.FreeBlob(kMemoField, copy.data(), false, false);
  // MemoFor fixes the length as well, so a leftover tail or a short read fails like a wrong byte.
  return read == memo.size() && memo == MemoFor(Value(Cursor, Record));
}

int32_t TSampleTable::Key(TDataCursor& Cursor, const uint8_t* Record) {
  return IntegerField(Cursor, kKeyField, Record);
}

int32_t TSampleTable::Value(TDataCursor& Cursor, const uint8_t* Record) {
  return IntegerField(Cursor, kValueField, Record);
}

bool TSampleTable::NoteMatches(TDataCursor& Cursor, const uint8_t* Record) {
  char note[25] = {};
  bool blank = false;
  Cursor.GetField(kNoteField, Record, note, blank);
  return !blank && NoteFor(Value(Cursor, Record)) == note;
}

bool TSampleTable::Find(TDataCursor& Cursor, int32_t Key, std::vector<uint8_t>& Record) {
  if (Cursor.IndexPos() != kByKeyPos) Cursor.SetIndexPos(kByKeyPos);
  std::vector<uint8_t> probe(Cursor.RecordSize());
  Cursor.InitRecord(probe.data());
  Cursor.PutField(kKeyField, probe.data(), &Key);
  // Both ends are the same key, so the first read decides. Index and range stay set afterwards; a
  // caller that next walks the whole table must reset the range.
  Cursor.SetRange(false, probe.data(), 1, probe.data(), 1);
  Cursor.SetToBegin();
  Record.resize(Cursor.RecordSize());
  return Cursor.GetNextRecord(Record.data()) == 0 && TSampleTable::Key(Cursor, Record.data()) == Key;
}

}  // namespace corvane
