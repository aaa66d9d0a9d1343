// TCorvaneTable: delimited-text import and export and the stream image of
// the table, through the open cursor or a private shared one.
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/stream_image.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/corvane_table_scopes.h"
#include "engine/dataset/stream.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

// The columns of a transfer: every field of the cursor without a list,
// else one per name. A name the cursor lacks leaves its import column
// unused; on export the cursor refuses it.
std::vector<TFieldDefinition> TransferColumns(TDataCursor& Cursor, const std::vector<std::string>* Names,
                                              bool Export) {
  std::vector<TFieldDefinition> columns;
  // The engine's column table holds kMaxTableFieldDefs entries.
  if (Names != nullptr && Names->size() > size_t(kMaxTableFieldDefs))
    RaiseError(Export ? CORVANE_EXPORTERROR : CORVANE_IMPORTERROR,
               {.TableName = Cursor.ProperTableName(), .Message = "Invalid number of fields"});
  if (Names == nullptr || Names->empty()) {
    for (uint16_t i = 1; i <= Cursor.FieldCount(); ++i) columns.push_back(*Cursor.GetFieldDefinition(i));
    return columns;
  }
  for (const std::string& name : *Names) {
    const std::string engine_name = Utf8ToWin1252(name);
    if (!Export && !Cursor.FieldExists(engine_name)) columns.emplace_back();
    else columns.push_back(*Cursor.GetFieldDefinitionByName(engine_name));
  }
  return columns;
}

}  // namespace

// An open table leaves edit mode first; afterwards its buffers follow the
// cursor again (Resync: the rows may have changed).
class TCorvaneTable::TTransferScope {
 public:
  TTransferScope(TCorvaneTable& Table, bool Resync) : FTable(Table), FResync(Resync) {
    if (FTable.Active()) FTable.CheckBrowseMode();
  }
  ~TTransferScope() {
    if (!FTable.Active()) return;
    FTable.CursorPosChanged();
    try {
      FTable.UpdateCursorPos();
      if (FResync) FTable.Resync(0);
    } catch (...) {
      // The operation's own error, if any, is the one reported.
    }
  }
  TTransferScope(const TTransferScope&) = delete;
  TTransferScope& operator=(const TTransferScope&) = delete;

 private:
  TCorvaneTable& FTable;
  bool FResync;
};

uint32_t TCorvaneTable::ImportTable(const std::string& FileToImport, char Delimiter, bool ReadHeaders,
                                    const std::vector<std::string>* FieldsToImport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  TFlagScope flag(*this, dbfTable);
  TTransferScope transfer(*this, true);
  TTemporaryCursor cursor(*this, true, false);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnImportProgress, nullptr, nullptr, nullptr);
  const std::vector<TFieldDefinition> columns =
      ReadHeaders ? std::vector<TFieldDefinition>() : TransferColumns(*cursor, FieldsToImport, false);
  return cursor->ImportTable(Utf8ToWin1252(FileToImport), Delimiter, columns, Utf8ToWin1252(DateFormat),
                             Utf8ToWin1252(TimeFormat), DecSeparator, ReadHeaders, FActiveProgress != nullptr);
}

uint32_t TCorvaneTable::ExportTable(const std::string& ExportToFile, char Delimiter, bool WriteHeaders,
                                    const std::vector<std::string>* FieldsToExport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  TFlagScope flag(*this, dbfTable);
  TTransferScope transfer(*this, false);
  TTemporaryCursor cursor(*this, true, false);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnExportProgress, nullptr, nullptr, nullptr);
  const std::vector<TFieldDefinition> columns = TransferColumns(*cursor, FieldsToExport, true);
  return cursor->ExportTable(Utf8ToWin1252(ExportToFile), Delimiter, columns, Utf8ToWin1252(DateFormat),
                             Utf8ToWin1252(TimeFormat), DecSeparator, WriteHeaders, FActiveProgress != nullptr);
}

void TCorvaneTable::LoadFromStream(TStream& SourceStream) {
  TFlagScope flag(*this, dbfTable);
  TTransferScope transfer(*this, true);
  TTemporaryCursor cursor(*this, true, false);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnLoadFromStreamProgress, nullptr, nullptr, nullptr);
  SourceStream.Seek(0, soBeginning);
  const std::string image = SourceStream.ReadRest();
  cursor->LoadFromStream(reinterpret_cast<const uint8_t*>(image.data()), uint32_t(image.size()), smPlain,
                         FActiveProgress != nullptr, false);
}

void TCorvaneTable::SaveToStream(TStream& DestStream) {
  TFlagScope flag(*this, dbfTable);
  TTransferScope transfer(*this, false);
  TTemporaryCursor cursor(*this, true, false);
  TCallbackScope callbacks(*cursor);
  ConnectCallbacks(*cursor, &OnSaveToStreamProgress, nullptr, nullptr, nullptr);
  std::vector<uint8_t> image;
  uint32_t size = 0;
  cursor->SaveToStream(image, size, smPlain, FActiveProgress != nullptr);
  DestStream.SetSize(0);
  DestStream.Seek(0, soBeginning);
  DestStream.Write(image.data(), size);
}

}  // namespace corvane
