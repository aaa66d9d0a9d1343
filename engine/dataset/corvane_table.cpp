/*
 * Opens a cursor on one table, selects its index and moves or restricts it through key buffers
 * that the lookup, range and master-link methods share. Work on a closed table borrows a temporary
 * cursor together with a flag that holds the database meanwhile. Field and index definitions are
 * cached behind an updated mark: a property change clears it and the next Update refills the list
 * from the engine. Field definitions have to be filled before index definitions, because the
 * engine gives key fields as numbers that are looked up there. Names and texts are converted
 * between UTF-8 and Windows-1252 where they pass to or from the engine.
 */
#include "engine/dataset/corvane_table.h"

#include <vector>

#include "engine/cursor/cursor_keys.h"
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_database.h"
#include "engine/dataset/corvane_engine.h"
#include "engine/dataset/corvane_table_scopes.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/text_utils.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// A dot before the last slash belongs to a folder: "a.b/items" comes back whole, while
// "a.b/items.dat" gives "a.b/items".
std::string WithoutExtension(const std::string& Name) {
  const size_t dot = Name.find_last_of('.');
  const size_t slash = Name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Name;
  return Name.substr(0, dot);
}

}  // namespace

TCorvaneTable::TCorvaneTable(TComponent* AOwner)
    : TCorvaneDBDataSet(AOwner),
      FFieldDefs(std::make_unique<TCorvaneFieldDefs>(this)),
      FIndexDefs(std::make_unique<TCorvaneIndexDefs>(this)),
      FMasterLink(this) {
  // The handlers capture this without owning it; the link is a member, so it goes away together
  // with the table.
  FMasterLink.OnMasterChange = [this](TMasterDataLink*) { MasterChanged(); };
  FMasterLink.OnMasterDisable = [this](TMasterDataLink*) { MasterDisabled(); };
}

// Closing happens here and not in a base destructor, because virtual calls made from there would
// no longer reach this class's overrides, and its members would be gone.
TCorvaneTable::~TCorvaneTable() {
  Destroying();
  Close();
  FMasterLink.SetDataSource(nullptr);
}

// ---- names and flags

void TCorvaneTable::SetTableName(const std::string& Value) {
  // Slashes are unified before the comparison. FTableName holds just the last part, so giving a
  // full path again does not count as the current name and needs a closed table.
  const std::string name = ForwardSlashes(Value);
  if (name == FTableName) return;
  CheckInactive();
  const size_t slash = name.find_last_of('/');
  // With "data\items" the database name becomes "data/" and the table name "items".
  if (slash != std::string::npos) {
    SetDatabaseName(name.substr(0, slash + 1));
    FTableName = name.substr(slash + 1);
  } else {
    FTableName = name;
  }
  // DataEventHook answers this event by marking both definition lists out of date, since they
  // described the former table.
  DataEvent(dePropertyChange);
}

void TCorvaneTable::SetExclusive(bool Value) {
  if (Value == FExclusive) return;
  CheckInactive();
  FExclusive = Value;
}

void TCorvaneTable::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  CheckInactive();
  FReadOnly = Value;
}

// FReadOnly may come from the cursor and not from the caller, see CreateHandle.
bool TCorvaneTable::GetCanModify() { return TCorvaneDBDataSet::GetCanModify() && !FReadOnly; }

void TCorvaneTable::DataEventHook(TDataEvent Event, intptr_t Info) {
  if (Event == dePropertyChange) {
    FFieldDefs->SetUpdated(false);
    FIndexDefs->SetUpdated(false);
  }
  TCorvaneDBDataSet::DataEventHook(Event, Info);
}

// ---- cursors

std::unique_ptr<TDataCursor> TCorvaneTable::NewTableCursor(bool Open, bool Exclusive, bool ReadOnly) {
  // A name is demanded just for opening; an unopened cursor may be made without one. If OpenCursor
  // throws, the unique_ptr frees the cursor.
  if (Open && FTableName.empty()) DatabaseError(ComponentMessage(this, SNoTableName));
  TDataDirectory* directory = DBHandle();
  if (directory == nullptr) DatabaseError(ComponentMessage(this, SNoTableHandle));
  auto cursor = std::make_unique<TDataCursor>(*directory);
  cursor->SetTableName(Utf8ToWin1252(FTableName));
  cursor->SetExclusive(Exclusive);
  cursor->SetReadOnly(ReadOnly);
  if (Open) cursor->OpenCursor();
  return cursor;
}

TDataCursor* TCorvaneTable::CreateHandle() {
  if (FTableName.empty()) DatabaseError(ComponentMessage(this, SNoTableName));
  // Marked out of date so that ResolveIndexName below reads the indexes of the table being opened
  // and not a list from an earlier one.
  FIndexDefs->SetUpdated(false);
  std::unique_ptr<TDataCursor> cursor = NewTableCursor(true, FExclusive, FReadOnly);
  // The cursor's own state replaces the requested one, so GetCanModify follows what was really
  // opened.
  FReadOnly = cursor->ReadOnly();
  // The index is resolved against the cursor being made.
  struct Lend {
    TDataCursor*& Handle;
    // Runs before cursor is destroyed, as lend is declared after it. If resolving the index
    // throws, FHandle is therefore null again before the cursor is freed. On success it is reset
    // too, and the caller receives the pointer and its ownership.
    ~Lend() { Handle = nullptr; }
  } lend{FHandle};
  FHandle = cursor.get();
  const std::string index = ResolveIndexName(FIndexName, FFieldsIndex);
  // An empty name leaves the cursor on the index it opened with.
  if (!index.empty()) cursor->SetIndexName(Utf8ToWin1252(index));
  return cursor.release();
}

void TCorvaneTable::DestroyHandle() { TCorvaneDBDataSet::DestroyHandle(); }

// ---- definitions

void TCorvaneTable::ClearFieldDefinitions() {
  TCorvaneDBDataSet::ClearFieldDefinitions();
  // Raised for the rest of the scope, so that code reached from Clear can tell this clearing from
  // one made by a user of FieldDefs.
  TRaisedFlag raised(FClearingTableDef);
  FFieldDefs->Clear();
}

void TCorvaneTable::AddFieldDefinition(uint16_t FieldNum, const std::string& Name, uint8_t Compression,
                                       uint8_t CharCase, const std::string& Description, const std::string& Minimum,
                                       const std::string& Maximum, const std::string& Default, bool Required,
                                       uint16_t Size, TFieldType DataType) {
  TCorvaneDBDataSet::AddFieldDefinition(FieldNum, Name, Compression, CharCase, Description, Minimum, Maximum,
                                        Default, Required, Size, DataType);
  // A field of unknown type reaches the base class above but gets no entry in FieldDefs.
  if (DataType == ftUnknown) return;
  TRaisedFlag raised(FAddingTableDef);
  auto* def = FFieldDefs->AddFieldDef();
  def->SetName(Name);
  def->SetFieldNo(FieldNum);
  def->SetDataType(DataType);
  // The qualified name calls the base version directly, bypassing an override in the definition's
  // own class.
  def->TFieldDef::SetSize(Size);
  // An auto-increment field gets its value without the user, so it is not marked required even if
  // the engine reports it so.
  def->SetRequired(Required && DataType != ftAutoInc);
  def->DefaultValue = Default;
  def->MinValue = Minimum;
  def->MaxValue = Maximum;
  def->Description = Description;
  def->CharCase = TFieldCharCase(CharCase);
  def->Compression = Compression;
}

void TCorvaneTable::InternalInitFieldDefs() {
  TFlagScope flag(*this, dbfFieldList);
  if (FTableName.empty()) DatabaseError(ComponentMessage(this, SNoTableName));
  if (FHandle != nullptr) {
    ClearFieldDefinitions();
    AddEngineFieldDefinitions();
  } else {
    // A closed table is opened shared, not with FExclusive, and lent to FHandle for the calls
    // below. The guard takes it back before the cursor is freed, also on an exception.
    std::unique_ptr<TDataCursor> cursor = NewTableCursor(true, false, FReadOnly);
    struct Lend {
      TDataCursor*& Handle;
      ~Lend() { Handle = nullptr; }
    } lend{FHandle};
    FHandle = cursor.get();
    ClearFieldDefinitions();
    AddEngineFieldDefinitions();
  }
  // Reached only when the whole list was read; after an exception the list is not marked current
  // by this call.
  FFieldDefs->SetUpdated(true);
}

// Joins the key's field names with ";" in key order. With fields 1 "ID" and 3 "Name", key fields
// 3, 1 give "Name;ID"; if just the second is descending, DescendingOnly gives "ID". REQUIRES:
// FFieldDefs filled.
std::string TCorvaneTable::KeyFieldNames(const TIndexDefinition& Definition, bool DescendingOnly) const {
  std::string names;
  for (size_t i = 0; i < Definition.KeyFieldCount && i < kMaxKeyFields; ++i) {
    if (DescendingOnly && !Definition.KeyDescendingFields[i]) continue;
    const uint16_t number = Definition.KeyFields[i];
    std::string name;
    if (number == kRecordIDFieldNum) {
      name = "RecordID";
    } else if (number == kRecordHashFieldNum) {
      name = "RecordHash";
    } else {
      for (int f = 0; f < FFieldDefs->Count() && name.empty(); ++f)
        if ((*FFieldDefs)[f]->FieldNo() == number) name = (*FFieldDefs)[f]->Name();
      // A number without a field definition is left out, and no empty part appears between
      // separators.
      if (name.empty()) continue;
    }
    if (!names.empty()) names += ';';
    names += name;
  }
  return names;
}

void TCorvaneTable::AddIndexDefFromEngine(const TIndexDefinition& Definition, int Position) {
  TIndexOptions options;
  // The primary index is recognised by its position alone.
  if (Position == 0) options.Include(ixPrimary);
  if (Definition.KeyDescending) options.Include(ixDescending);
  if (Definition.KeyCaseInsensitive) options.Include(ixCaseInsensitive);
  if (Definition.KeyUnique) options.Include(ixUnique);
  auto* def = new TCorvaneIndexDef(FIndexDefs.get());
  def->SetName(Win1252ToUtf8(Definition.IndexName));
  def->SetFields(KeyFieldNames(Definition, false));
  def->SetDescFields(KeyFieldNames(Definition, true));
  // SetOptions receives the complete set, so ixDescending is carried over if the definition
  // already shows it after SetDescFields.
  TIndexOptions merged = options;
  if (def->Options().Contains(ixDescending)) merged.Include(ixDescending);
  def->SetOptions(merged);
  def->Compression = TIndexCompression(Definition.KeyCompressionType);
  def->NoKeyStatistics = Definition.NoKeyStatistics;
}

void TCorvaneTable::UpdateIndexDefs() {
  if (FIndexDefs->Updated()) return;
  TFlagScope flag(*this, dbfIndexList);
  // Has to come before the loop, as KeyFieldNames looks the numbers up in FFieldDefs.
  FFieldDefs->Update();
  // Opened before the old list is cleared, so a failure to open leaves that list in place.
  TTemporaryCursor cursor(*this, true, false);
  FIndexDefs->Clear();
  // The bound is inclusive because position 0 is the primary index: an IndexCount of 2 reads
  // positions 0, 1 and 2.
  for (int pos = 0; pos <= cursor->IndexCount(); ++pos)
    AddIndexDefFromEngine(cursor->GetIndexDefinition(uint8_t(pos)), pos);
  FIndexDefs->SetUpdated(true);
}

void TCorvaneTable::GetIndexNames(std::vector<std::string>& List) {
  // Clearing the mark forces Update to read the engine again, even if the list counted as current.
  FIndexDefs->SetUpdated(false);
  FIndexDefs->Update();
  List.clear();
  for (int i = 0; i < FIndexDefs->Count(); ++i) List.push_back((*FIndexDefs)[i]->Name());
}

// ---- index selection

std::string TCorvaneTable::ResolveIndexName(const std::string& Value, bool ByFields) {
  // Empty means no choice of index and skips the refresh. A name is passed on unchanged; a field
  // list is turned into the name of the index found for it.
  if (Value.empty()) return Value;
  FIndexDefs->Update();
  if (!ByFields) return Value;
  return FIndexDefs->FindIndexForFields(Value)->Name();
}

// On a closed table the choice is just stored, and CreateHandle resolves it at the next opening.
void TCorvaneTable::SwitchIndex(const std::string& Value, bool ByFields) {
  if (Active()) CheckBrowseMode();
  if (Value == FIndexName && ByFields == FFieldsIndex) return;
  if (Active()) {
    // The engine switches before the members change, so an exception here leaves IndexName and
    // IndexFieldNames describing the old index.
    SwitchToIndex(Utf8ToWin1252(ResolveIndexName(Value, ByFields)));
    // The master's values have to be laid into the key again, because the leading fields now
    // belong to another index.
    ApplyMasterRange();
  }
  FIndexName = Value;
  FFieldsIndex = ByFields;
  if (Active()) Resync(0);
}

void TCorvaneTable::ApplyIndexSelection() { ApplyMasterRange(); }

// ---- master and detail

void TCorvaneTable::SetMasterSource(TDataSource* Value) {
  // Checked before the link is touched, so a refused source leaves the present one connected.
  if (Value != nullptr && IsLinkedTo(Value)) DatabaseError(ComponentMessage(this, SCircularDataLink));
  FMasterLink.SetDataSource(Value);
}

void TCorvaneTable::SetMasterFields(const std::string& Value) { FMasterLink.SetFieldNames(Value); }

void TCorvaneTable::SetKeyFieldsFromList() {
  std::vector<TVariant> values;
  for (TField* field : FMasterLink.Fields()) values.push_back(field->Value());
  SetKeyFields(kiRangeStart, values);
  // Equal ends restrict the rows to the master's key: a master value of 7 gives a range from 7 to
  // 7.
  FKeyBuffers[kiRangeEnd] = FKeyBuffers[kiRangeStart];
}

// Goes through ApplyRange, which moves to the first row if the range changed; ApplyMasterRange
// sets the same range without moving.
void TCorvaneTable::MasterChanged() {
  if (!Active()) return;
  CheckBrowseMode();
  SetKeyFieldsFromList();
  ApplyRange();
}

void TCorvaneTable::MasterDisabled() {
  if (Active()) CancelRange();
}

void TCorvaneTable::ApplyMasterRange() {
  // Without master fields the key buffers and the range are left alone.
  if (!FMasterLink.Active() || FMasterLink.Fields().empty()) return;
  SetKeyFieldsFromList();
  ApplyKeyRange();
}

void TCorvaneTable::DoOnNewRecord() {
  if (FMasterLink.Active()) {
    const std::vector<TField*>& master = FMasterLink.Fields();
    // Pairs fields by place and stops at the shorter list: three master fields on an index of two
    // fields fill two.
    for (size_t i = 0; i < master.size() && int(i) < IndexFieldCount(); ++i)
      IndexFields(int(i))->SetValue(master[i]->Value());
  }
  // Called last, so the base step runs with the linked values already in the new record.
  TCorvaneDBDataSet::DoOnNewRecord();
}

void TCorvaneTable::SuspendFilters() {
  TCorvaneDBDataSet::SuspendFilters();
  // Copied before the link is cleared below. There is one saved pair, so calls must alternate with
  // RestoreFilters; a second suspension would save the emptied link over the first.
  FSaveMasterFields = FMasterLink.FieldNames();
  FSaveMasterSource = FMasterLink.DataSource();
  FMasterLink.SetFieldNames("");
  FMasterLink.SetDataSource(nullptr);
}

void TCorvaneTable::RestoreFilters() {
  TCorvaneDBDataSet::RestoreFilters();
  FMasterLink.SetFieldNames(FSaveMasterFields);
  FMasterLink.SetDataSource(FSaveMasterSource);
}

// Picks the index by name, else by field list, else the primary one. If none matches, DetailFields
// stays empty although MasterFields is filled.
void TCorvaneTable::GetDetailLinkFields(std::vector<TField*>& MasterFields, std::vector<TField*>& DetailFields) {
  MasterFields.clear();
  DetailFields.clear();
  TDataSet* master = FMasterLink.DataSet();
  if (master == nullptr || FMasterLink.FieldNames().empty()) return;
  MasterFields = GetFieldList(master->Fields(), FMasterLink.FieldNames());
  FIndexDefs->Update();
  const TIndexDef* index = nullptr;
  if (!IndexName().empty()) {
    index = FIndexDefs->Find(IndexName());
  } else if (!IndexFieldNames().empty()) {
    for (int i = 0; i < FIndexDefs->Count() && index == nullptr; ++i)
      if ((*FIndexDefs)[i]->Fields() == IndexFieldNames()) index = (*FIndexDefs)[i];
  } else {
    for (int i = 0; i < FIndexDefs->Count() && index == nullptr; ++i)
      if ((*FIndexDefs)[i]->Options().Contains(ixPrimary)) index = (*FIndexDefs)[i];
  }
  if (index != nullptr) DetailFields = GetFieldList(Fields(), index->Fields());
}

// ---- keys

bool TCorvaneTable::SeekLookupKey(bool SoftSeek) {
  CheckBrowseMode();
  // Runs before the search, so it is also called for a key that is then not found.
  if (BeforeScroll) BeforeScroll(this);
  CursorPosChanged();
  if (FHandle == nullptr) return false;
  const TKeyBuffer& key = FKeyBuffers[kiLookup];
  std::vector<uint8_t> engine_key(kKeyBufferSize);
  // Converts the field values of the lookup buffer into the engine's key form. Find also takes
  // FieldCount, the number of fields that were set, which allows a search by leading fields.
  FHandle->GetKeyValues(key.Data.data(), engine_key.data());
  return FHandle->Find(true, engine_key.data(), key.FieldCount, SoftSeek, 0, nullptr);
}

bool TCorvaneTable::GotoKey() {
  if (!SeekLookupKey(false)) return false;
  const bool found = ResyncOnFound();
  if (AfterScroll) AfterScroll(this);
  return found;
}

void TCorvaneTable::GotoNearest() {
  // The answer is ignored on purpose: a soft seek leaves the cursor near the key without an exact
  // match, and the rows are read from there.
  SeekLookupKey(true);
  if (FHandle == nullptr) return;
  Resync(rmCenter);
  if (AfterScroll) AfterScroll(this);
}

bool TCorvaneTable::FindKey(const std::vector<TVariant>& KeyValues) {
  // Leaves edit mode before the lookup buffer is overwritten; GotoKey then searches with the new
  // values.
  CheckBrowseMode();
  SetKeyFields(kiLookup, KeyValues);
  return GotoKey();
}

void TCorvaneTable::FindNearest(const std::vector<TVariant>& KeyValues) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, KeyValues);
  GotoNearest();
}

// ---- ranges

void TCorvaneTable::ApplyRange() {
  CheckBrowseMode();
  if (ApplyKeyRange()) First();
}

void TCorvaneTable::CancelRange() {
  CheckBrowseMode();
  // Puts the cursor on the current record before the range is lifted, so Resync starts from that
  // row.
  UpdateCursorPos();
  if (ResetKeyRange()) Resync(0);
}

void TCorvaneTable::SetRange(const std::vector<TVariant>& StartValues, const std::vector<TVariant>& EndValues) {
  CheckBrowseMode();
  // Both ends are filled before ApplyRange, so the cursor does not see a new start with an old
  // end.
  SetKeyFields(kiRangeStart, StartValues);
  SetKeyFields(kiRangeEnd, EndValues);
  ApplyRange();
}

bool TCorvaneTable::Ranged() const { return FHandle != nullptr && FHandle->RangeInEffect(); }

void TCorvaneTable::GotoCurrent(TCorvaneTable& Table) {
  CheckActive();
  CheckBrowseMode();
  Table.CheckBrowseMode();
  // Extensions are ignored: "items.dat" and "items" count as the same table.
  if (!SameText(DatabaseName(), Table.DatabaseName()) ||
      !SameText(WithoutExtension(FTableName), WithoutExtension(Table.FTableName)))
    DatabaseError(ComponentMessage(this, STableMismatch));
  // The other cursor may stand elsewhere than its dataset's current record, so it is placed there
  // before its position is taken over.
  Table.UpdateCursorPos();
  if (FHandle != nullptr && Table.FHandle != nullptr) FHandle->SetToDataCursor(*Table.FHandle);
  if (BeforeScroll) BeforeScroll(this);
  Resync(rmExact | rmCenter);
  if (AfterScroll) AfterScroll(this);
}

// ---- locks

void TCorvaneTable::LockTable() {
  CheckActive();
  if (FHandle != nullptr) FHandle->LockTable();
}

void TCorvaneTable::UnlockTable() {
  CheckActive();
  if (FHandle != nullptr) FHandle->UnlockTable();
}

bool TCorvaneTable::TableIsLocked() {
  CheckActive();
  return FHandle != nullptr && FHandle->TableIsLocked();
}

bool TCorvaneTable::RecordIsLocked() {
  CheckActive();
  if (FHandle == nullptr) return false;
  // The cursor answers for the row it stands on, so it is first moved to the dataset's current
  // record.
  UpdateCursorPos();
  return FHandle->RecordIsLocked();
}

bool TCorvaneTable::LockSemaphore(int32_t Value) {
  CheckActive();
  return FHandle != nullptr && FHandle->LockSemaphore(Value);
}

bool TCorvaneTable::UnlockSemaphore(int32_t Value) {
  CheckActive();
  return FHandle != nullptr && FHandle->UnlockSemaphore(Value);
}

// ---- header

template <class TGetter>
auto TCorvaneTable::ReadHeader(TGetter Getter) {
  // The flag is taken first and, by reverse destruction, released after the cursor. The getters
  // below return by value, so their results outlive a temporary cursor. The deduced return type
  // requires this body to stand above its uses.
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, false, false);
  return Getter(*cursor);
}

// An active table answers without asking the directory; a missing name or directory gives false,
// not an error.
bool TCorvaneTable::Exists() {
  if (Active()) return true;
  if (FTableName.empty()) return false;
  TFlagScope flag(*this, dbfTable);
  TDataDirectory* directory = DBHandle();
  return directory != nullptr && directory->DataTableExists(Utf8ToWin1252(FTableName), false, false);
}

std::string TCorvaneTable::FullTableName() {
  CheckActive();
  std::string folder = Database() != nullptr ? Database()->Directory() : std::string();
  folder = TrimText(folder);
  // Folder "data" and table "items" give "data/items"; an empty folder gives the bare table name.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + FTableName;
}

int64_t TCorvaneTable::TableSize() {
  CheckActive();
  return FHandle != nullptr ? FHandle->GetTableSize() : 0;
}

int32_t TCorvaneTable::PhysicalRecordCount() {
  CheckActive();
  return FHandle != nullptr ? FHandle->TotalRecordCount() : 0;
}

std::string TCorvaneTable::VersionNum() {
  return ReadHeader([](TDataCursor& c) { return c.VersionNum(); });
}
uint16_t TCorvaneTable::UserMajorVersion() {
  return ReadHeader([](TDataCursor& c) { return c.UserMajorVersion(); });
}
uint16_t TCorvaneTable::UserMinorVersion() {
  return ReadHeader([](TDataCursor& c) { return c.UserMinorVersion(); });
}
int32_t TCorvaneTable::LocaleID() {
  return ReadHeader([](TDataCursor& c) { return c.LocaleID(); });
}
bool TCorvaneTable::Encrypted() {
  return ReadHeader([](TDataCursor& c) { return c.Encrypted(); });
}
std::string TCorvaneTable::Password() {
  return ReadHeader([](TDataCursor& c) { return Win1252ToUtf8(c.Password()); });
}
std::string TCorvaneTable::Description() {
  return ReadHeader([](TDataCursor& c) { return Win1252ToUtf8(c.Description()); });
}
TDateTime TCorvaneTable::LastUpdated() {
  return ReadHeader([](TDataCursor& c) { return c.LastUpdated(); });
}
int32_t TCorvaneTable::IndexPageSize() {
  return ReadHeader([](TDataCursor& c) { return c.IndexPageSize(); });
}
int32_t TCorvaneTable::BlobBlockSize() {
  return ReadHeader([](TDataCursor& c) { return c.BlobBlockSize(); });
}
int32_t TCorvaneTable::LastAutoIncValue() {
  return ReadHeader([](TDataCursor& c) { return c.LastAutoIncID(); });
}

std::string TCorvaneTable::TextIndexFields() {
  TFlagScope flag(*this, dbfTable);
  // KeyFieldNames needs the field definitions to name the text index's fields. Unlike ReadHeader,
  // this getter and the three below ask for an opened cursor.
  FFieldDefs->Update();
  TTemporaryCursor cursor(*this, true, false);
  return KeyFieldNames(cursor->GetIndexDefinition(kTextIndexPos), false);
}

const std::vector<std::string>& TCorvaneTable::TextIndexStopWords() {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  const TLocaleStringList& words = cursor->TextStopWords();
  // words belongs to the cursor, which may end with this call, so the texts are copied into a
  // member. The returned reference stays valid, but the next call replaces its content.
  FTempStopWords.clear();
  for (int i = 0; i < words.Count(); ++i) FTempStopWords.push_back(Win1252ToUtf8(words[i]));
  return FTempStopWords;
}

std::string TCorvaneTable::TextIndexSpaceChars() {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  // The character set is written out as text while the cursor exists, and the result is a string
  // of its own.
  return Win1252ToUtf8(CharSetToText(cursor->TextSpaceChars()));
}

std::string TCorvaneTable::TextIndexIncludeChars() {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  return Win1252ToUtf8(CharSetToText(cursor->TextIncludeChars()));
}

}  // namespace corvane
