// The alteration's checks, work directory, choice of way and update in
// place; the entry point on the cursor.
#include "engine/cursor/table_alter.h"

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/remote_table_request.h"
#include "engine/cursor/table_alter_internal.h"
#include "engine/cursor/table_definitions.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/locale_string_list.h"
#include "engine/storage/locales.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/remote_client.h"
#include "engine/storage/string_list.h"

namespace corvane {

// A false answer means that stored values and keys can stay as they are. Constraint texts are
// compared ignoring case, so a default changed from abc to ABC gives false and is merely written
// to the definition by the update in place.
bool FieldDefinitionChanged(const TFieldDefinition& Old, const TFieldDefinition& New) {
  if (Old.FieldNum != New.FieldNum || Old.DataType != New.DataType || Old.DataSize != New.DataSize ||
      Old.DataDecimals != New.DataDecimals || Old.Required != New.Required || Old.CharCase != New.CharCase ||
      Old.Compression != New.Compression || !SameTextAnsi(Old.Default, New.Default) ||
      !SameTextAnsi(Old.Minimum, New.Minimum) || !SameTextAnsi(Old.Maximum, New.Maximum))
    return true;
  // Only the step from stNone to stAutoInc counts; going back from stAutoInc to stNone answers
  // false and leaves the stored records alone.
  return New.SubType == stAutoInc && Old.SubType == stNone;
}

// Stored keys depend on the index's own settings, its list of key fields and the definitions of
// those fields, so a difference in one of the three is enough. The index name is not compared: a
// mere rename leaves the keys in place.
bool IndexDefinitionChanged(const TIndexDefinition& Existing, const TIndexDefinition& New,
                            const TFieldLookup& OldField, const TFieldLookup& NewField,
                            const TErrorContext& Context) {
  if (Existing.KeySize != New.KeySize || Existing.KeyFieldCount != New.KeyFieldCount ||
      Existing.KeyCaseInsensitive != New.KeyCaseInsensitive || Existing.KeyUnique != New.KeyUnique ||
      Existing.KeyCompressionType != New.KeyCompressionType || Existing.NoKeyStatistics != New.NoKeyStatistics)
    return true;
  bool changed = false;
  for (size_t i = 0; i < kMaxKeyFields && New.KeyFields[i] != 0; ++i) {
    const uint16_t number = New.KeyFields[i];
    const bool system_field = number == kRecordIDFieldNum || number == kRecordHashFieldNum;
    const TFieldDefinition* new_field = system_field ? nullptr : NewField(number);
    if (!system_field && new_field == nullptr) {
      TErrorContext context = Context;
      context.FieldName = std::to_string(number);
      RaiseError(CORVANE_OUTOFRANGE, context);
    }
    // The loop runs on after the first difference so that later key numbers are still checked.
    // With existing keys 2, 5 and new keys 3, 99, the first position sets changed, and the second
    // still raises if no new field has number 99.
    if (changed) continue;
    if (number != Existing.KeyFields[i] || Existing.KeyDescending != New.KeyDescending ||
        Existing.KeyDescendingFields[i] != New.KeyDescendingFields[i]) {
      changed = true;
      continue;
    }
    if (new_field != nullptr) {
      // Both key lists name the same field number here, so its old and new forms are compared: a
      // changed type or size makes the stored keys stale although the key lists are equal.
      const TFieldDefinition* old_field = OldField(Existing.KeyFields[i]);
      if (old_field == nullptr || FieldDefinitionChanged(*old_field, *new_field)) changed = true;
    }
  }
  return changed;
}

TTableAlter::TTableAlter(TDataCursor& Cursor, TAlterTableParams Params)
    : FCursor(Cursor), FParams(std::move(Params)) {}

TTableAlter::~TTableAlter() = default;

void TTableAlter::Fault(TAlterStep Step) const {
  if (FFaultHook) FFaultHook(Step);
}

// Checks that need no open table run first, and a remote table leaves through RunRemote. A local
// one is opened, compared with the wanted definitions and changed in the one way that covers all
// its differences.
bool TTableAlter::Run() {
  TDataCursor& c = FCursor;
  c.CheckTransaction();
  c.CheckNotOpen();
  c.CheckExclusive();
  c.CheckNotReadOnly();
  CheckAndNormalise();
  if (c.Remote() != nullptr) return RunRemote();

  // The guard is set before OpenCursor so that a failure halfway through opening closes the cursor
  // too.
  TReleaseGuard close([&] { c.CloseCursor(false); });
  c.OpenCursor();
  // Files that only open for reading make the table read-only too.
  c.CheckNotReadOnly();
  c.SelectIndex(kPhysicalOrderPos);
  OpenWorkDirectory();
  TDataSession& session = c.DataDirectory().DataSession();
  TReleaseGuard close_work([&] {
    session.CloseDataDirectory(FWorkDirectory, false);
    FWorkDirectory = nullptr;
  });
  // Has to come before ChooseWay, because TextIndexChanged reads FTextParamsDiffer, which is set
  // here.
  LoadTextParams();
  FWay = ChooseWay();
  bool done = true;
  switch (FWay) {
    case TAlterWay::awInPlace:
      WriteDefinitionsInPlace();
      break;
    case TAlterWay::awIndexRebuild:
      done = RebuildIndexes();
      break;
    case TAlterWay::awRebuild:
      done = Rebuild();
      break;
  }
  close_work.Release();
  close.Release();
  return done;
}

// The text parameters go as given: an absent stop word list or an empty set is not replaced by the
// table's current one, as LoadTextParams runs only for a local table.
bool TTableAlter::RunRemote() {
  TDataCursor& c = FCursor;
  TRemoteTableSettings request{c.TableName(), std::nullopt, FParams.NewLocaleID, FParams.NewUserMajorVersion,
                               FParams.NewUserMinorVersion, FParams.NewEncrypted, FParams.NewPassword,
                               FParams.NewDescription, FParams.NewIndexPageSize, FParams.NewBlobBlockSize,
                               FParams.NewLastAutoIncID, FParams.NewTextIndexStopWords,
                               FParams.NewTextIndexSpaceChars, FParams.NewTextIndexIncludeChars,
                               {FParams.SuppressBackups, FParams.SendProgress, FParams.SendDataLost}};
  c.Remote()->Request(REQUEST_ALTERTABLE, false, [&](TRemoteClient& client) {
    PackRemoteTableRequest(client, request, FParams.FieldDefinitions, FParams.NumberOfIndexes,
                           FParams.IndexDefinitions);
  });
  return true;
}

// Rounding comes first so that the check, the comparison with the table and the new header see the
// same sizes: 4097 becomes 4104, 4096 stays. Unrounded, 4097 would differ from a table already at
// 4104 and cause a needless rebuild.
void TTableAlter::CheckAndNormalise() {
  FParams.NewIndexPageSize = RoundUpTo8(FParams.NewIndexPageSize);
  FParams.NewBlobBlockSize = RoundUpTo8(FParams.NewBlobBlockSize);
  TTableDefinitionSettings settings;
  settings.LocaleID = FParams.NewLocaleID;
  settings.Encrypted = FParams.NewEncrypted;
  settings.Password = FParams.NewPassword;
  settings.IndexPageSize = FParams.NewIndexPageSize;
  settings.BlobBlockSize = FParams.NewBlobBlockSize;
  CheckTableDefinition(settings, FParams.FieldDefinitions, FParams.NumberOfIndexes, FParams.IndexDefinitions,
                       [](int32_t id) { return TLocaleList::IsValidLocale(id); }, FCursor.ErrorContext());
}

void TTableAlter::OpenWorkDirectory() {
  TDataDirectory& own = FCursor.DataDirectory();
  TDataSession& session = own.DataSession();
  TDataDirectoryBase* opened = nullptr;
  if (own.InMemory()) {
    opened = session.OpenDataDirectory("Memory", "Temp", false, false, false);
  } else if (own.DataEngine().Settings().TempTablesInDataDirectory) {
    opened = session.OpenDataDirectory(own.Name(), own.Directory(), false, false, false);
  } else {
    const std::string path = session.PrivateDirectory();
    opened = session.OpenDataDirectory(path, path, false, false, false);
  }
  FWorkDirectory = dynamic_cast<TDataDirectory*>(opened);
  // Run sets its guard for the work directory only after this method returns, so a directory of
  // the wrong kind has to be closed here before the error is raised.
  if (FWorkDirectory == nullptr) {
    session.CloseDataDirectory(opened, false);
    RaiseError(CORVANE_OSENOENT, FCursor.ErrorContext());
  }
}

// Fills in what the caller left out from the table, so that later steps can use FStopWords,
// FSpaceChars and FIncludeChars without asking which were given. A stop word list that is present
// but empty counts as given and clears the words.
void TTableAlter::LoadTextParams() {
  TDataCursor& c = FCursor;
  c.GetTextIndexParams();
  const TLocaleStringList& current = c.TextStopWords();
  if (FParams.NewTextIndexStopWords.has_value()) {
    FStopWords = *FParams.NewTextIndexStopWords;
  } else {
    FStopWords.clear();
    for (int i = 0; i < current.Count(); ++i) FStopWords.push_back(current.Strings(i));
  }
  FSpaceChars = FParams.NewTextIndexSpaceChars.none() ? c.TextSpaceChars() : FParams.NewTextIndexSpaceChars;
  FIncludeChars = FParams.NewTextIndexIncludeChars.none() ? c.TextIncludeChars() : FParams.NewTextIndexIncludeChars;
  TStringList wanted;
  for (const std::string& word : FStopWords) wanted.Add(word);
  // The comparison uses the new locale. Should that differ from the table's, TableSettingsChanged
  // asks for a rebuild anyway, whatever the result here.
  FTextParamsDiffer = !SameLocaleStringLists(FParams.NewLocaleID, &current, &wanted) ||
                      FSpaceChars != c.TextSpaceChars() || FIncludeChars != c.TextIncludeChars();
}

bool TTableAlter::TableSettingsChanged() {
  TDataTable& t = FCursor.Table();
  // A password matters only to an encrypted table.
  const bool password_changed =
      (FParams.NewEncrypted || t.Encrypted()) && FParams.NewPassword != t.Password();
  if (FParams.NewEncrypted != t.Encrypted() || password_changed ||
      FParams.NewIndexPageSize != t.IndexPageSize() || FParams.NewBlobBlockSize != t.BlobBlockSize() ||
      FParams.NewLocaleID != t.LocaleID())
    return true;
  const std::vector<TFieldDefinition>& old_fields = t.DataFile().FieldDefinitions();
  if (old_fields.size() != FParams.FieldDefinitions.size()) return true;
  // Fields are compared by position, so a mere reordering counts: old numbers 1, 2 against new 2,
  // 1 differ at the first position and lead to a rebuild.
  for (size_t i = 0; i < old_fields.size(); ++i)
    if (FieldDefinitionChanged(old_fields[i], FParams.FieldDefinitions[i])) return true;
  return false;
}

bool TTableAlter::TextIndexChanged() {
  TDataTable& t = FCursor.Table();
  return FTextParamsDiffer ||
         IndexDefinitionChanged(t.GetIndexDefinition(kTextIndexPos), FParams.IndexDefinitions[kTextIndexPos],
                                LookupIn(t.DataFile().FieldDefinitions()), LookupIn(FParams.FieldDefinitions),
                                FCursor.ErrorContext());
}

bool TTableAlter::IndexesChanged() {
  TDataTable& t = FCursor.Table();
  // Past this line both sides have the same number of indexes, so the loop can ask the table for
  // each position. With NumberOfIndexes 2 it covers 0, 1 and 2.
  if (FParams.NumberOfIndexes != t.IndexCount() || TextIndexChanged()) return true;
  const TFieldLookup old_fields = LookupIn(t.DataFile().FieldDefinitions());
  const TFieldLookup new_fields = LookupIn(FParams.FieldDefinitions);
  for (uint8_t pos = 0; pos <= FParams.NumberOfIndexes; ++pos)
    if (IndexDefinitionChanged(t.GetIndexDefinition(pos), FParams.IndexDefinitions[pos], old_fields, new_fields,
                               FCursor.ErrorContext()))
      return true;
  return false;
}

// The order matters: a rebuild makes a new table and so covers index changes as well, whereas an
// index rebuild relies on the stored records keeping their layout.
TAlterWay TTableAlter::ChooseWay() {
  if (TableSettingsChanged()) return TAlterWay::awRebuild;
  if (IndexesChanged()) return TAlterWay::awIndexRebuild;
  return TAlterWay::awInPlace;
}

TTableHeaderSettings TTableAlter::HeaderSettings() const {
  const TDataTable& t = FCursor.Table();
  TTableHeaderSettings s;
  s.LocaleID = FParams.NewLocaleID;
  s.UserMajorVersion = FParams.NewUserMajorVersion;
  s.UserMinorVersion = FParams.NewUserMinorVersion;
  s.Encrypted = FParams.NewEncrypted;
  s.Password = FParams.NewPassword;
  s.Description = FParams.NewDescription;
  s.IndexPageSize = FParams.NewIndexPageSize;
  s.BlobBlockSize = FParams.NewBlobBlockSize;
  // With -1 and a table value of 57 the header gets 57 again; another number replaces it, even a
  // smaller one.
  s.LastAutoIncID = FParams.NewLastAutoIncID == -1 ? t.GetLastAutoIncID() : FParams.NewLastAutoIncID;
  return s;
}

// Also the closing step of an index rebuild. It converts no record and builds no key, so it may
// run only when nothing needs rebuilding or the rebuilding is done.
void TTableAlter::WriteDefinitionsInPlace() {
  TDataTable& t = FCursor.Table();
  for (size_t i = 0; i < FParams.FieldDefinitions.size(); ++i)
    t.UpdateFieldDefinitionByPos(int32_t(i + 1), FParams.FieldDefinitions[i]);
  // Only a renamed index (or renumbered keys) touches the index file.
  for (uint8_t pos = 0; pos <= FParams.NumberOfIndexes; ++pos) {
    const TIndexDefinition& now = t.GetIndexDefinition(pos);
    const TIndexDefinition& wanted = FParams.IndexDefinitions[pos];
    // Renames arrive here because IndexDefinitionChanged ignores the name. After an index rebuild
    // the changed positions already hold the wanted definition.
    if (now.IndexName != wanted.IndexName || now.KeyFields != wanted.KeyFields ||
        now.KeyDescendingFields != wanted.KeyDescendingFields)
      t.UpdateIndexDefinition(pos, wanted);
  }
  t.UpdateDataHeader(HeaderSettings());
  t.FlushBuffers(true, true, false, false, true);
  FCursor.SynchLastUpdateStamps();
}

bool TDataCursor::AlterTable(int32_t NewLocaleID, uint16_t NewUserMajorVersion, uint16_t NewUserMinorVersion,
                             bool NewEncrypted, const std::string& NewPassword, const std::string& NewDescription,
                             int32_t NewIndexPageSize, int32_t NewBlobBlockSize, int32_t NewLastAutoIncID,
                             const std::vector<std::string>* NewTextIndexStopWords,
                             const TCharSet& NewTextIndexSpaceChars, const TCharSet& NewTextIndexIncludeChars,
                             bool SuppressBackups, bool SendProgress, bool SendDataLost,
                             const std::vector<TFieldDefinition>& FieldDefinitions, uint8_t NumberOfIndexes,
                             const std::array<TIndexDefinition, kIndexPositions>& IndexDefinitions) try {
  TAlterTableParams params;
  params.NewLocaleID = NewLocaleID;
  params.NewUserMajorVersion = NewUserMajorVersion;
  params.NewUserMinorVersion = NewUserMinorVersion;
  params.NewEncrypted = NewEncrypted;
  params.NewPassword = NewPassword;
  params.NewDescription = NewDescription;
  params.NewIndexPageSize = NewIndexPageSize;
  params.NewBlobBlockSize = NewBlobBlockSize;
  params.NewLastAutoIncID = NewLastAutoIncID;
  // A null pointer leaves the optional absent and keeps the table's list; a pointer to an empty
  // vector sets it and so removes all stop words.
  if (NewTextIndexStopWords != nullptr) params.NewTextIndexStopWords = *NewTextIndexStopWords;
  params.NewTextIndexSpaceChars = NewTextIndexSpaceChars;
  params.NewTextIndexIncludeChars = NewTextIndexIncludeChars;
  params.SuppressBackups = SuppressBackups;
  params.SendProgress = SendProgress;
  params.SendDataLost = SendDataLost;
  params.FieldDefinitions = FieldDefinitions;
  params.NumberOfIndexes = NumberOfIndexes;
  params.IndexDefinitions = IndexDefinitions;
  TTableAlter alter(*this, std::move(params));
  return alter.Run();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
