#include "engine/cursor/cached_updates.h"

#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/stream_image.h"
#include "engine/cursor/table_copy_definitions.h"
#include "engine/cursor/table_stream.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/data_table.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/record_image.h"

namespace corvane {

namespace {

// The session is still the engine's: an engine reset frees every session
// (and with them the cache directory and cursor) before the source goes.
bool SessionAlive(TDataEngine& Engine, const TDataSession* Session) {
  for (size_t i = 0; i < Engine.DataSessionCount(); ++i)
    if (Engine.DataSession(i) == Session) return true;
  return false;
}

// A temporary table name of the directory without the data extension.
std::string CacheTableName(TDataDirectory& Directory) {
  std::string name = Directory.GetTempDataTableName();
  const std::string& extension = Directory.DataEngine().Settings().DataExtension;
  if (name.size() >= extension.size() &&
      SameTextAnsi(name.substr(name.size() - extension.size()), extension))
    name.resize(name.size() - extension.size());
  return name;
}

// The field list of a live result (a source-table result set) over the
// cache's copy of its table: each column reads the cache's field that
// holds the same table field. Empty when a column is computed, which the
// cache has no evaluator for: the cache then shows the table's fields.
std::vector<TFieldDefinition> CacheFieldMapping(TDataCursor& Source, const TDataCursor& Cache) {
  std::vector<TFieldDefinition> fields;
  for (uint16_t pos = 1; pos <= Source.FieldCount(); ++pos) {
    TFieldDefinition field = *Source.GetFieldDefinitionByPos(pos);
    if (field.ExpressionField) return {};
    if (!IsPseudoField(field)) {
      const TFieldDefinition* table_field = Source.GetPhysicalFieldDefinitionByNumber(field.FieldNum);
      const TFieldDefinition* copy =
          table_field ? Cache.GetPhysicalFieldDefinitionByName(table_field->FieldName) : nullptr;
      if (copy == nullptr) return {};
      field.FieldNum = copy->FieldNum;
      field.Offset = copy->Offset;
    }
    fields.push_back(field);
  }
  return fields;
}

}  // namespace

void TCachedUpdates::CreateCache(TDataCursor& Source) {
  TDataEngine& engine = Source.FDataDirectory.DataEngine();
  try {
    if (Source.FCacheDataSession == nullptr) Source.FCacheDataSession = engine.StartDataSession();
    TDataSession& session = *Source.FCacheDataSession;
    if (Source.FCacheDataDirectory == nullptr)
      Source.FCacheDataDirectory =
          static_cast<TDataDirectory*>(session.OpenDataDirectory("Memory", "Temp", false, false, true));
    TDataDirectory& directory = *Source.FCacheDataDirectory;

    TDataTable& table = Source.Table();
    TTableCopyDefinitions definitions = CopyTableDefinitions(table, true);
    std::vector<std::string> stop_words;
    for (int i = 0; i < Source.TextStopWords().Count(); ++i) stop_words.push_back(Source.TextStopWords().Strings(i));

    auto* cache = new TDataCursor(directory);  // listed by the directory, freed by Drop
    Source.FCacheDataCursor = cache;
    cache->SetTableName(CacheTableName(directory));
    cache->SetErrorTableName(Source.ProperTableName());
    cache->FCachedUpdates = true;
    cache->SetTemporary(true);
    cache->SetExclusive(true);
    cache->SetSuppressTriggers(true);
    cache->CreateTable(table.LocaleID(), table.UserMajorVersion(), table.UserMinorVersion(), false, "",
                       table.Description(), table.IndexPageSize(), table.BlobBlockSize(), table.GetLastAutoIncID(),
                       &stop_words, Source.TextSpaceChars(), Source.TextIncludeChars(), true, definitions.Fields,
                       definitions.SecondaryCount, definitions.Indexes, true);
    if (Source.ResultSet() && Source.SourceTable()) {
      const std::vector<TFieldDefinition> fields = CacheFieldMapping(Source, *cache);
      if (!fields.empty()) cache->SetFieldMapping(uint16_t(fields.size()), fields.data());
    }
  } catch (...) {
    Drop(Source);
    throw;
  }
}

TDataCursor& TCachedUpdates::CacheCursor(TDataCursor& Source) {
  if (Source.FCacheDataCursor == nullptr) CreateCache(Source);
  TDataCursor& cache = *Source.FCacheDataCursor;
  const std::string& index_name = Source.IndexName();
  if (index_name.empty() || cache.IndexExists(index_name)) cache.SetIndexName(index_name);
  Populate(Source);
  return cache;
}

void TCachedUpdates::Populate(TDataCursor& Source) {
  TDataCursor& cache = *Source.FCacheDataCursor;
  // Filled as a plain copy; changes from here on are marked.
  cache.FCachedUpdates = false;
  TReleaseGuard mark([&cache] {
    cache.FCachedUpdates = true;
    cache.ForceRefresh();
  });
  std::vector<uint8_t> image;
  TCursorStream::Save(Source, image, smAllRecords, false);
  cache.EmptyTable();
  TCursorStream::Load(cache, image.data(), uint32_t(image.size()), smAllRecords, false);
  cache.SetLastAutoIncID(Source.LastAutoIncID());
  mark.Release();
}

void TCachedUpdates::Drop(TDataCursor& Source) {
  TDataSession* session = Source.FCacheDataSession;
  TDataDirectory* directory = Source.FCacheDataDirectory;
  TDataCursor* cache = Source.FCacheDataCursor;
  Source.FCacheDataSession = nullptr;
  Source.FCacheDataDirectory = nullptr;
  Source.FCacheDataCursor = nullptr;
  if (session == nullptr || !SessionAlive(Source.FDataDirectory.DataEngine(), session)) return;
  // A closing cursor cannot report; each step runs whatever the one
  // before it did.
  delete cache;
  if (directory != nullptr) {
    try {
      session->CloseDataDirectory(directory, false);
    } catch (...) {
    }
  }
  session->DataEngine().CloseDataSession(session);
}

// --- The cursor's members ---

TDataCursor* TDataCursor::GetCachedUpdatesCursor() try {
  return &TCachedUpdates::CacheCursor(*this);
} CORVANE_MEMORY_ERRORS

void TDataCursor::PopulateCachedUpdates() try {
  if (FCacheDataCursor == nullptr)
    GetCachedUpdatesCursor();
  else
    TCachedUpdates::Populate(*this);
} CORVANE_MEMORY_ERRORS

void TDataCursor::ApplyCachedUpdatesToCursor(TDataCursor& DestCursor, bool /*SendErrors*/) try {
  if (!FCachedUpdates) return;
  std::vector<uint8_t> image;
  TCursorStream::Save(*this, image, smChangesOnly, false);
  TCursorStream::Load(DestCursor, image.data(), uint32_t(image.size()), smChangesOnly, true);
} CORVANE_MEMORY_ERRORS

void TDataCursor::SetCacheErrorCallback(void* ClientData, pCacheErrorCallback CacheErrorCallback) {
  FCacheErrorClientData = ClientData;
  FCacheErrorCallback = CacheErrorCallback;
}

int TDataCursor::CacheError(uint32_t RecordNumber, uint8_t* RecordBuffer, uint8_t* OldRecordBuffer,
                            std::exception_ptr E, uint8_t OperationType, bool Retrying) {
  int response = 0;
  if (FCacheErrorCallback == nullptr) return response;
  // The callback may have read BLOBs of the old record: their first blocks
  // go back into the buffer also when it raises.
  TReleaseGuard restore([this, OldRecordBuffer] {
    if (BlobFieldCount() > 0 && OldRecordBuffer != nullptr) RestoreBlobBlockNumbers(OldRecordBuffer, false);
  });
  FCacheErrorCallback(FCacheErrorClientData, RecordNumber, RecordSize(), response, Retrying, OperationType, E,
                      OldRecordBuffer, RecordBuffer);
  return response;
}

void TDataCursor::DropCachedUpdates() { TCachedUpdates::Drop(*this); }

}  // namespace corvane
