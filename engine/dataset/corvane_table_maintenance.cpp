// TCorvaneTable: creating, altering and maintaining the table. Each
// operation turns FieldDefs and IndexDefs into the engine's definition
// arrays where it needs them, picks its cursor (the own one when open, else
// a private one), connects the events that are assigned and calls the
// engine; the cursor and the database-use flag go on every path.
#include <algorithm>
#include <array>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/corvane_table_scopes.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {


// Creates, alters, indexes and maintains a table by turning the component's definition lists into
// engine records and handing them to a cursor. CreateTable and AlterTable fill missing field
// definitions, check the counts, then let BuildDefinitions number the fields before it builds the
// indexes, which refer to fields by number. The other operations raise a database-use flag first
// and take their cursor second, so the cursor is gone before the flag drops. Text is converted to
// Windows-1252 before it is cut to length, so a limit counts engine characters and can't split a
// UTF-8 sequence.
std::string Cut(const std::string& Text, size_t Length) { return Utf8ToWin1252(Text).substr(0, Length); }

// Splits at semicolons, trims each part and drops blank ones, so "A; B;;C" gives A, B and C. The
// loop also runs with start equal to the size, where substr is still valid and yields an empty
// part; an empty list or a trailing semicolon therefore adds nothing.
std::vector<std::string> SplitNames(const std::string& Names) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= Names.size()) {
    size_t end = Names.find(';', start);
    if (end == std::string::npos) end = Names.size();
    const std::string name = TrimText(Names.substr(start, end - start));
    if (!name.empty()) parts.push_back(name);
    start = end + 1;
  }
  return parts;
}

// Translates one field item into the engine's record. FieldNum is copied as it stands, so the
// caller must have numbered the item already.
TFieldDefinition BuildFieldDefinition(const TCorvaneFieldDef& Def) {
  TFieldDefinition d;
  const TFieldType type = Def.DataType();
  d.FieldNum = uint16_t(Def.FieldNo());
  d.FieldName = Cut(Def.Name(), 60);
  const TEngineFieldType engine = FieldTypeToEngine(type);
  d.DataType = engine.DataType;
  d.SubType = engine.SubType;
  // Size has a different meaning by type: a length for text and byte fields, the number of
  // decimals for ftBCD. A GUID gets length 38 whatever Size says, and types not listed keep the
  // record's default length and decimals.
  switch (type) {
    case ftString:
    case ftBytes:
    case ftVarBytes:
    case ftFixedChar:
    case ftWideString:
      d.Length = uint16_t(Def.Size());
      break;
    case ftGuid:
      d.Length = 38;
      break;
    case ftBCD:
      d.Decimals = uint8_t(Def.Size());
      break;
    default:
      break;
  }
  d.Required = Def.Required();
  d.CharCase = uint8_t(Def.CharCase);
  d.Minimum = Cut(Def.MinValue, 100);
  d.Maximum = Cut(Def.MaxValue, 100);
  d.Default = Cut(Def.DefaultValue, 100);
  d.Description = Cut(Def.Description, 100);
  d.Compression = Def.Compression;
  return d;
}

// Converts the words one by one, keeping their order and any blanks or duplicates.
std::vector<std::string> EngineStopWords(const std::vector<std::string>& Words) {
  std::vector<std::string> words;
  for (const std::string& word : Words) words.push_back(Utf8ToWin1252(word));
  return words;
}

}  // namespace

// The engine's view of a table definition. Position 0 of Indexes belongs to the primary index,
// secondary ones follow from position 1, and the text index sits at kTextIndexPos. IndexCount
// counts the secondary indexes alone, not the primary or the text index.
struct TCorvaneTable::TDefinitionArrays {
  std::vector<TFieldDefinition> Fields;
  std::array<TIndexDefinition, kIndexPositions> Indexes{};
  uint8_t IndexCount = 0;
};

// ---- definitions

void TCorvaneTable::FillFieldDefsFromFields() {
  // Definitions that already exist win; the two sources below are consulted only for an empty
  // list.
  if (FFieldDefs->Count() != 0) return;
  TRaisedFlag raised(FAddingTableDef);
  for (TField* field : Fields()) {
    // Calculated, lookup and other non-data fields have no column in the table, so they yield no
    // definition. The field number is passed along because AlterTable keeps numbers that are
    // already set.
    if (field->FieldKind() != fkData) continue;
    FFieldDefs->Add(field->FieldName(), field->DataType(), field->Size(), field->Required(), "", "", "", "",
                    fcNoChange, 0, field->FieldNo());
  }
  // The platform's own FieldDefs are the last resort, used when the field components gave no data
  // field at all.
  if (FFieldDefs->Count() != 0) return;
  TFieldDefs& platform = TDataSet::FieldDefs();
  for (int i = 0; i < platform.Count(); ++i) FFieldDefs->AddFieldDef()->Assign(*platform[i]);
}

// Must run before BuildDefinitions, which places the index items in a fixed-size array by position
// and relies on this limit. A second primary item is not noticed here; BuildDefinitions raises for
// that.
void TCorvaneTable::CheckDefinitionCounts() const {
  if (FFieldDefs->Count() > kMaxTableFieldDefs)
    DatabaseError(ComponentMessage(this, FormatMessage(STooManyFieldDefs, std::to_string(kMaxTableFieldDefs))));
  bool primary = false;
  for (int i = 0; i < FIndexDefs->Count(); ++i) primary = primary || (*FIndexDefs)[i]->Options().Contains(ixPrimary);
  // Without a primary item the engine's own primary takes position 0.
  const int room = primary ? kMaxTableIndexDefs : kMaxTableIndexDefs - 1;
  if (FIndexDefs->Count() > room)
    DatabaseError(ComponentMessage(this, FormatMessage(STooManyIndexDefs, std::to_string(room))));
}

// Builds the record for one index, turning field names into the numbers held in FFieldDefs. Those
// numbers must be final by now: BuildDefinitions assigns them first, and AddIndex updates the list
// before calling.
TIndexDefinition TCorvaneTable::BuildIndexDefinition(const std::string& Name, const std::string& Fields,
                                                     const TIndexOptions& Options, const std::string& DescFields,
                                                     TIndexCompression Compression, bool NoKeyStatistics) const {
  TIndexDefinition d;
  d.IndexName = Cut(Name, 60);
  d.KeyDescending = Options.Contains(ixDescending);
  d.KeyUnique = Options.Contains(ixUnique);
  d.KeyCaseInsensitive = Options.Contains(ixCaseInsensitive);
  auto number_of = [this](const std::string& FieldName) -> uint16_t {
    // RecordID and RecordHash are not looked up in the field definitions; they map to reserved
    // numbers, so an index can name them although no item describes them.
    if (SameText(FieldName, "RecordID")) return kRecordIDFieldNum;
    if (SameText(FieldName, "RecordHash")) return kRecordHashFieldNum;
    return uint16_t(FFieldDefs->Find(FieldName)->FieldNo());
  };
  for (const std::string& name : SplitNames(Fields)) {
    // KeyFields has a fixed size, so names after the first kMaxKeyFields are left out.
    if (d.KeyFieldCount >= kMaxKeyFields) break;
    d.KeyFields[d.KeyFieldCount++] = number_of(name);
  }
  // Marks descending parts by matching field numbers, not list positions. With Fields "A;B;C" and
  // DescFields "C", only KeyDescendingFields[2] becomes true; a name that is not part of the key
  // changes nothing.
  for (const std::string& name : SplitNames(DescFields)) {
    const uint16_t number = number_of(name);
    for (size_t i = 0; i < d.KeyFieldCount; ++i)
      if (d.KeyFields[i] == number) d.KeyDescendingFields[i] = true;
  }
  d.KeyCompressionType = uint8_t(Compression);
  d.NoKeyStatistics = NoKeyStatistics;
  return d;
}

// Fills Arrays for the engine and also changes the component's own lists: field items receive
// numbers and the primary index item moves to the front. Fields are numbered before any record is
// built, since both field and index records copy those numbers.
void TCorvaneTable::BuildDefinitions(TDefinitionArrays& Arrays, bool Alter, const std::string& TextIndexFields) {
  TRaisedFlag raised(FAddingTableDef);
  if (Alter) {
    // An alter keeps the numbers already set and gives each unnumbered item, marked by 0, the next
    // one above the highest. Numbers 1, 0, 5, 0 become 1, 6, 5, 7, so a new field can't collide
    // with an existing number.
    int highest = 0;
    for (int i = 0; i < FFieldDefs->Count(); ++i) highest = std::max(highest, (*FFieldDefs)[i]->FieldNo());
    for (int i = 0; i < FFieldDefs->Count(); ++i)
      if ((*FFieldDefs)[i]->FieldNo() == 0) (*FFieldDefs)[i]->SetFieldNo(++highest);
  } else {
    // A new table numbers its fields by position from 1, replacing any number an item carried.
    for (int i = 0; i < FFieldDefs->Count(); ++i) (*FFieldDefs)[i]->SetFieldNo(i + 1);
  }
  for (int i = 0; i < FFieldDefs->Count(); ++i) Arrays.Fields.push_back(BuildFieldDefinition(*(*FFieldDefs)[i]));

  int primary = -1;
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    if (!(*FIndexDefs)[i]->Options().Contains(ixPrimary)) continue;
    // The engine array has one place for a primary index, so a second item with ixPrimary is an
    // error.
    if (primary >= 0) DatabaseError(ComponentMessage(this, SOnePrimaryIndex));
    primary = i;
  }
  // Moving the primary item to the front lets the loop below map list order straight to array
  // positions. Nothing needs moving when it is already first or when there is none (-1).
  if (primary > 0) (*FIndexDefs)[primary]->SetIndex(0);

  // With three items of which one is primary, they fill positions 0 to 2 and IndexCount is 2. With
  // three secondary items they fill 1 to 3, position 0 stays a default record and IndexCount is 3.
  const int first = primary >= 0 ? 0 : 1;
  for (int i = 0; i < FIndexDefs->Count(); ++i) {
    const TCorvaneIndexDef& def = *(*FIndexDefs)[i];
    Arrays.Indexes[size_t(first + i)] = BuildIndexDefinition(def.Name(), def.Fields(), def.Options(),
                                                             def.DescFields(), def.Compression, def.NoKeyStatistics);
  }
  Arrays.IndexCount = uint8_t(primary >= 0 ? FIndexDefs->Count() - 1 : FIndexDefs->Count());
  // The text index record is written even when no text fields are given; it then simply has no key
  // fields.
  Arrays.Indexes[kTextIndexPos] = BuildIndexDefinition("Sys Text", TextIndexFields, TIndexOptions(), "", icFull, true);
}

// ---- creation and restructuring

void TCorvaneTable::CreateTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                                bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                                int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncValue,
                                const std::string& NewTextIndexFields,
                                const std::vector<std::string>* NewTextIndexStopWords,
                                const std::string& NewTextIndexSpaceChars,
                                const std::string& NewTextIndexIncludeChars) {
  // The table must be closed, because the work is done through a separate cursor that asks for
  // exclusive use.
  CheckInactive();
  FillFieldDefsFromFields();
  CheckDefinitionCounts();
  TFlagScope flag(*this, dbfTable);
  std::unique_ptr<TDataCursor> cursor = NewTableCursor(false, true, false);
  TDefinitionArrays arrays;
  BuildDefinitions(arrays, false, NewTextIndexFields);
  std::vector<std::string> words;
  if (NewTextIndexStopWords != nullptr) words = EngineStopWords(*NewTextIndexStopWords);
  cursor->CreateTable(NewLocaleID, NewUserMajorVersion, NewUserMinorVersion, NewEncrypted, Utf8ToWin1252(NewPassword),
                      Utf8ToWin1252(NewDescription), NewIndexPageSize, NewBlobBlockSize, NewLastAutoIncValue,
                      words.empty() ? nullptr : &words, TextToCharSet(Utf8ToWin1252(NewTextIndexSpaceChars)),
                      TextToCharSet(Utf8ToWin1252(NewTextIndexIncludeChars)), false, arrays.Fields,
                      arrays.IndexCount, arrays.Indexes, false);
}

// Follows the same steps as CreateTable, but keeps existing field numbers, honours FReadOnly for
// the cursor and reports progress and lost data. The result is the engine's own answer.
bool TCorvaneTable::AlterTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                               bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                               int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncValue,
                               const std::string& NewTextIndexFields,
                               const std::vector<std::string>* NewTextIndexStopWords,
                               const std::string& NewTextIndexSpaceChars,
                               const std::string& NewTextIndexIncludeChars, bool SuppressBackups) {
  CheckInactive();
  FillFieldDefsFromFields();
  CheckDefinitionCounts();
  TFlagScope flag(*this, dbfTable);
  std::unique_ptr<TDataCursor> cursor = NewTableCursor(false, true, FReadOnly);
  TDefinitionArrays arrays;
  BuildDefinitions(arrays, true, NewTextIndexFields);
  std::vector<std::string> words;
  if (NewTextIndexStopWords != nullptr) words = EngineStopWords(*NewTextIndexStopWords);
  // Declared after the cursor, so it is destroyed first and clears the callbacks while the cursor
  // still exists. It also stands before ConnectCallbacks, so an exception there is covered as
  // well.
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnAlterProgress, nullptr, nullptr, &OnDataLost);
  const bool done = cursor->AlterTable(
      NewLocaleID, NewUserMajorVersion, NewUserMinorVersion, NewEncrypted, Utf8ToWin1252(NewPassword),
      Utf8ToWin1252(NewDescription), NewIndexPageSize, NewBlobBlockSize, NewLastAutoIncValue,
      words.empty() ? nullptr : &words, TextToCharSet(Utf8ToWin1252(NewTextIndexSpaceChars)),
      TextToCharSet(Utf8ToWin1252(NewTextIndexIncludeChars)), SuppressBackups, FActiveProgress != nullptr,
      FActiveDataLost != nullptr, arrays.Fields, arrays.IndexCount, arrays.Indexes);
  // Both lists are marked out of date, so their next Update reads the new structure. An exception
  // from the engine skips this and leaves the marks as they were.
  FFieldDefs->SetUpdated(false);
  FIndexDefs->SetUpdated(false);
  return done;
}

// ---- indexes

bool TCorvaneTable::AddIndex(const std::string& Name, const std::string& Fields, const TIndexOptions& Options,
                             const std::string& DescFields, TIndexCompression Compression, bool NoKeyStatistics) {
  // Index fields are resolved to numbers through FFieldDefs, so the list has to be current before
  // the definition is built.
  FFieldDefs->Update();
  // A descending index without DescFields descends on all its fields: Fields "A;B" makes desc
  // "A;B", which sets the flag of both key parts. An explicit DescFields is used unchanged.
  const std::string desc = Options.Contains(ixDescending) && DescFields.empty() ? Fields : DescFields;
  TIndexDefinition definition = BuildIndexDefinition(Name, Fields, Options, desc, Compression, NoKeyStatistics);
  TFlagScope flag(*this, dbfIndexList);
  if (Active()) {
    CheckBrowseMode();
    CursorPosChanged();
  }
  // An open table is indexed through its own cursor, and the open and exclusive arguments then
  // have no effect. They apply only to the private cursor of a closed table.
  TTemporaryCursor cursor(*this, true, true);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnIndexProgress, nullptr, nullptr, &OnDataLost);
  const bool progress = FActiveProgress != nullptr, lost = FActiveDataLost != nullptr;
  const bool done = Options.Contains(ixPrimary) ? cursor->AddPrimaryIndex(definition, false, progress, lost)
                                                : cursor->AddSecondaryIndex(definition, false, progress, lost);
  FIndexDefs->SetUpdated(false);
  return done;
}

// Deletes the index and, if the open table was ordered by it, moves the table off it.
void TCorvaneTable::DeleteIndex(const std::string& Name) {
  TFlagScope flag(*this, dbfIndexList);
  if (Active()) CheckBrowseMode();
  // Remembered outside the block because the guard is gone by the time it is needed. The block
  // ends a private cursor before the component's state is touched.
  bool own = false;
  {
    TTemporaryCursor cursor(*this, true, true);
    own = cursor.Own();
    cursor->DeleteIndex(Utf8ToWin1252(Name));
  }
  FIndexDefs->SetUpdated(false);
  // Only an open table that selected this index by name has to switch. An order chosen through
  // field names (FFieldsIndex) or another index stays.
  if (own && !FFieldsIndex && SameText(FIndexName, Name)) SwitchIndex("", false);
}

void TCorvaneTable::DeleteAllIndexes() {
  TFlagScope flag(*this, dbfIndexList);
  if (Active()) CheckBrowseMode();
  bool own = false;
  {
    TTemporaryCursor cursor(*this, true, true);
    own = cursor.Own();
    cursor->DeleteAllIndexes();
  }
  FIndexDefs->SetUpdated(false);
  // No name check is needed here: whichever index the open table used may be gone, so it always
  // switches.
  if (own) SwitchIndex("", false);
}

// ---- maintenance

void TCorvaneTable::EmptyTable() {
  TFlagScope flag(*this, dbfTable);
  if (Active()) CheckBrowseMode();
  TTemporaryCursor cursor(*this, true, true);
  cursor->EmptyTable();
  // The open table still holds its position and record buffers from before the rows went, so it
  // must resynchronise. A private cursor has no buffers of the component behind it.
  if (cursor.Own()) {
    CursorPosChanged();
    Resync(0);
  }
}

void TCorvaneTable::DeleteTable() {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  // The last argument forces a private cursor, and the first leaves it unopened, so the engine
  // call starts from a table this cursor does not hold open.
  TTemporaryCursor cursor(*this, false, true, true);
  cursor->DeleteTable();
}

void TCorvaneTable::RenameTable(const std::string& NewTableName) {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, true, true);
  // The rename comes first; if it raises, FTableName keeps the old name and no change event is
  // sent.
  cursor->RenameTable(Utf8ToWin1252(NewTableName));
  // The name as the engine keeps it (no folder, no data extension).
  cursor->SetTableName(Utf8ToWin1252(NewTableName));
  FTableName = Win1252ToUtf8(cursor->TableName());
  DataEvent(dePropertyChange);
}

// Works on an open or a closed table, and a private cursor is opened shared, not exclusive. Only
// the database name has its slashes normalised; the table name is just converted.
void TCorvaneTable::CopyTable(const std::string& NewDatabaseName, const std::string& NewTableName, bool CopyData) {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnCopyProgress, nullptr, nullptr, nullptr);
  cursor->CopyTable(Utf8ToWin1252(ForwardSlashes(NewDatabaseName)), Utf8ToWin1252(NewTableName), true,
                    FActiveProgress != nullptr, CopyData);
}

void TCorvaneTable::OptimizeTable(const std::string& OptimizeIndexName, bool SuppressBackups) {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, true, true);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnOptimizeProgress, nullptr, nullptr, nullptr);
  // The progress flag is read after ConnectCallbacks, so it reflects the handler connected for
  // this call.
  cursor->OptimizeTable(Utf8ToWin1252(OptimizeIndexName), SuppressBackups, FActiveProgress != nullptr);
}

// Runs the engine's repair routine with its first argument true, where RepairTable passes false,
// and never forces an index rebuild. Its own progress and log events are connected instead of the
// repair ones.
bool TCorvaneTable::VerifyTable() {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, true, true);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, nullptr, &OnVerifyProgress, &OnVerifyLog, nullptr);
  return cursor->RepairTable(true, false, FActiveStepped != nullptr, FActiveLog != nullptr, false, false);
}

// Shares the engine call with VerifyTable; the first argument and ForceIndexRebuild make the
// difference. The result comes straight from the engine.
bool TCorvaneTable::RepairTable(bool ForceIndexRebuild) {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, true, true);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, nullptr, &OnRepairProgress, &OnRepairLog, nullptr);
  return cursor->RepairTable(false, false, FActiveStepped != nullptr, FActiveLog != nullptr, ForceIndexRebuild,
                             false);
}

void TCorvaneTable::UpgradeTable() {
  CheckInactive();
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, true, true);
  TCallbackScope callbacks(*cursor);
  // Like verify and repair, an upgrade reports through the stepped progress and log events, not
  // the plain progress event that copy and optimize use.
  ConnectCallbacks(*cursor, nullptr, &OnUpgradeProgress, &OnUpgradeLog, nullptr);
  cursor->UpgradeTable(FActiveStepped != nullptr, FActiveLog != nullptr);
}

}  // namespace corvane
