// TCorvaneDataSet: delimited-text import and export and the stream image of
// a cursor, and the bridges from the cursor's progress, log and data-lost
// routines to the dataset's events.
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/cursor/stream_image.h"
#include "engine/dataset/corvane_dataset.h"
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
  // The engine's column table holds this many entries.
  if (Names != nullptr && Names->size() > TCorvaneDataSet::kMaxTransferFields)
    RaiseError(Export ? CORVANE_EXPORTERROR : CORVANE_IMPORTERROR,
               {.TableName = Cursor.ProperTableName(), .Message = "Invalid number of fields"});
  // An empty list means the same as none: all fields, whose engine numbers start at 1.
  if (Names == nullptr || Names->empty()) {
    for (uint16_t i = 1; i <= Cursor.FieldCount(); ++i) columns.push_back(*Cursor.GetFieldDefinition(i));
    return columns;
  }
  for (const std::string& name : *Names) {
    const std::string engine_name = Utf8ToWin1252(name);
    // The blank entry holds the place of the unknown name, so later columns keep their position.
    // Names A, X, B with X missing give A, a blank, B, and the third column of the text still goes
    // to B.
    if (!Export && !Cursor.FieldExists(engine_name)) columns.emplace_back();
    else columns.push_back(*Cursor.GetFieldDefinitionByName(engine_name));
  }
  return columns;
}

}  // namespace

// An open dataset leaves edit mode first; afterwards its buffers follow the
// cursor again (Resync: the rows may have changed). The cursor's routines
// are dropped in every case.
class TCorvaneDataSet::TTransferScope {
 public:
  // Leaving edit mode can raise. At that point no routine has been connected, so nothing needs
  // undoing although the destructor will not run.
  TTransferScope(TCorvaneDataSet& DataSet, TDataCursor& Cursor, bool Resync)
      : FDataSet(DataSet), FCursor(Cursor), FResync(Resync) {
    if (FDataSet.Active()) FDataSet.CheckBrowseMode();
  }
  ~TTransferScope() {
    // Comes before the test for an open dataset, because a transfer on a closed one connects
    // routines too.
    FCursor.ClearCallbacks();
    if (!FDataSet.Active()) return;
    FDataSet.CursorPosChanged();
    try {
      FDataSet.UpdateCursorPos();
      if (FResync) FDataSet.Resync(0);
    } catch (...) {
      // The operation's own error, if any, is the one reported.
    }
  }
  TTransferScope(const TTransferScope&) = delete;
  TTransferScope& operator=(const TTransferScope&) = delete;

 private:
  TCorvaneDataSet& FDataSet;
  TDataCursor& FCursor;
  bool FResync;
};

uint32_t TCorvaneDataSet::ImportCursorFromFile(TDataCursor& Cursor, const std::string& FileToImport, char Delimiter,
                                               bool ReadHeaders, const std::vector<std::string>* FieldsToImport,
                                               const std::string& DateFormat, const std::string& TimeFormat,
                                               char DecSeparator) {
  // Declared first so that it is destroyed last, after the cursor call has returned or raised.
  // Imports ask for a resync because rows are added; exports do not.
  TTransferScope transfer(*this, Cursor, true);
  // Must come before the import, as it sets FActiveProgress, from which the last argument tells
  // the cursor whether anyone wants progress reports.
  ConnectCallbacks(Cursor, &OnImportProgress, nullptr, nullptr, nullptr);
  const std::vector<TFieldDefinition> columns =
      ReadHeaders ? std::vector<TFieldDefinition>() : TransferColumns(Cursor, FieldsToImport, false);
  return Cursor.ImportTable(Utf8ToWin1252(FileToImport), Delimiter, columns, Utf8ToWin1252(DateFormat),
                            Utf8ToWin1252(TimeFormat), DecSeparator, ReadHeaders, FActiveProgress != nullptr);
}

// Unlike the import, this builds the column list even when headers are written, and an empty
// FieldsToExport exports every field.
uint32_t TCorvaneDataSet::ExportCursorToFile(TDataCursor& Cursor, const std::string& ExportToFile, char Delimiter,
                                             bool WriteHeaders, const std::vector<std::string>* FieldsToExport,
                                             const std::string& DateFormat, const std::string& TimeFormat,
                                             char DecSeparator) {
  TTransferScope transfer(*this, Cursor, false);
  ConnectCallbacks(Cursor, &OnExportProgress, nullptr, nullptr, nullptr);
  const std::vector<TFieldDefinition> columns = TransferColumns(Cursor, FieldsToExport, true);
  return Cursor.ExportTable(Utf8ToWin1252(ExportToFile), Delimiter, columns, Utf8ToWin1252(DateFormat),
                            Utf8ToWin1252(TimeFormat), DecSeparator, WriteHeaders, FActiveProgress != nullptr);
}

void TCorvaneDataSet::LoadCursorFromStream(TDataCursor& Cursor, TStream& SourceStream) {
  TTransferScope transfer(*this, Cursor, true);
  ConnectCallbacks(Cursor, &OnLoadFromStreamProgress, nullptr, nullptr, nullptr);
  // The image is read from the start of the stream whatever its position, and held in memory as a
  // whole before the cursor sees it.
  SourceStream.Seek(0, soBeginning);
  const std::string image = SourceStream.ReadRest();
  Cursor.LoadFromStream(reinterpret_cast<const uint8_t*>(image.data()), uint32_t(image.size()), smPlain,
                        FActiveProgress != nullptr, false);
}

void TCorvaneDataSet::SaveCursorToStream(TDataCursor& Cursor, TStream& DestStream) {
  TTransferScope transfer(*this, Cursor, false);
  ConnectCallbacks(Cursor, &OnSaveToStreamProgress, nullptr, nullptr, nullptr);
  std::vector<uint8_t> image;
  uint32_t size = 0;
  Cursor.SaveToStream(image, size, smPlain, FActiveProgress != nullptr);
  // The image is complete before the target is emptied, so a failing SaveToStream leaves the old
  // contents of the stream alone.
  DestStream.SetSize(0);
  DestStream.Seek(0, soBeginning);
  // The size reported by the cursor decides how much is written, not the length of the vector.
  DestStream.Write(image.data(), size);
}

// ---- bridges

void TCorvaneDataSet::ConnectCallbacks(TDataCursor& Cursor, const TProgressEvent* Progress,
                                       const TSteppedProgressEvent* Stepped, const TLogEvent* Log,
                                       const TDataLostEvent* DataLost) {
  // Keeps pointers to the caller's events, not copies, so the events must live until the transfer
  // ends. A null pointer and an event without a handler both become nullptr, which later tests can
  // treat alike.
  FActiveProgress = Progress != nullptr && *Progress ? Progress : nullptr;
  FActiveStepped = Stepped != nullptr && *Stepped ? Stepped : nullptr;
  FActiveLog = Log != nullptr && *Log ? Log : nullptr;
  FActiveDataLost = DataLost != nullptr && *DataLost ? DataLost : nullptr;
  // All four routines are set on every call, with nullptr for the unused ones, so none is left
  // from an earlier operation. The dataset goes along as client data for the static callbacks to
  // cast back.
  Cursor.SetProgressCallback(this, FActiveProgress ? &ProgressCallback : nullptr);
  Cursor.SetSteppedProgressCallback(this, FActiveStepped ? &SteppedProgressCallback : nullptr);
  Cursor.SetLogCallback(this, FActiveLog ? &LogCallback : nullptr);
  Cursor.SetDataLostCallback(this, FActiveDataLost ? &DataLostCallback : nullptr);
}

void TCorvaneDataSet::ProgressCallback(void* ClientData, uint16_t PercentDone) {
  auto* dataset = static_cast<TCorvaneDataSet*>(ClientData);
  if (dataset->FActiveProgress) (*dataset->FActiveProgress)(dataset, PercentDone);
}

// The engine's texts are in Windows-1252 and the events expect UTF-8, so the step name is
// converted on the way; the log and data-lost bridges do the same.
void TCorvaneDataSet::SteppedProgressCallback(void* ClientData, const std::string& Step, uint16_t PercentDone) {
  auto* dataset = static_cast<TCorvaneDataSet*>(ClientData);
  if (dataset->FActiveStepped) (*dataset->FActiveStepped)(dataset, Win1252ToUtf8(Step), PercentDone);
}

void TCorvaneDataSet::LogCallback(void* ClientData, const std::string& LogMessage) {
  auto* dataset = static_cast<TCorvaneDataSet*>(ClientData);
  if (dataset->FActiveLog) (*dataset->FActiveLog)(dataset, Win1252ToUtf8(LogMessage));
}

// Continue and StopAsking are the cursor's own variables, passed through by reference, so the
// handler's answer reaches the engine directly. Without a handler they keep the values the cursor
// gave them.
void TCorvaneDataSet::DataLostCallback(void* ClientData, TDataLossCause Cause, const std::string& ContextInfo,
                                       bool& Continue, bool& StopAsking) {
  auto* dataset = static_cast<TCorvaneDataSet*>(ClientData);
  if (dataset->FActiveDataLost)
    (*dataset->FActiveDataLost)(dataset, Cause, Win1252ToUtf8(ContextInfo), Continue, StopAsking);
}

}  // namespace corvane
