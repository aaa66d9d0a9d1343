// Delimited-text import and export of a data cursor: the file read in 64 KB
// blocks and appended line by line through the cursor, and the records the
// cursor shows written out line by line (delimited_text_reader.h,
// delimited_text_writer.h hold the format).
#include <algorithm>
#include <cstring>

#include "engine/cursor/cursor_field_positions.h"
#include "engine/cursor/data_cursor.h"
#include "engine/cursor/delimited_text_reader.h"
#include "engine/cursor/delimited_text_writer.h"
#include "engine/storage/data_table.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/engine_file.h"
#include "engine/storage/memory_errors.h"
#include "engine/storage/remote_client.h"

namespace corvane {

namespace {

// The file to import, open exclusively for reading.
class TFileTextSource : public TDelimitedTextSource {
 public:
  // The file is held by reference and not owned. ImportTable declares the file before this source,
  // so it is still there for as long as the reader can ask for text.
  explicit TFileTextSource(TEngineFile& File) : FFile(File) {}
  int64_t Size() override { return FFile.GetSize(); }
  size_t Read(char* Buffer, size_t Count) override {
    const int32_t got = FFile.Read(Buffer, int32_t(Count), true);
    // A negative count means the read failed. It must become an error here: converted to size_t,
    // -1 would look like an enormous block of text to the reader.
    if (got < 0) RaiseError(CORVANE_READERR, {.TableName = FFile.FileName()});
    return size_t(got);
  }

 private:
  TEngineFile& FFile;
};

// Hands the writer's text to a file that the caller owns and that must outlive this object. Empty
// pieces are dropped, so the file is called only when there is something to write.
class TFileTextOutput : public TDelimitedTextOutput {
 public:
  explicit TFileTextOutput(TEngineFile& File) : FFile(File) {}
  void Write(const char* Data, size_t Count) override {
    if (Count > 0) FFile.Write(Data, int32_t(Count));
  }

 private:
  TEngineFile& FFile;
};

// Records go to the cursor's table; values through the cursor's fields.
class TCursorImportTarget : public TDelimitedImportTarget {
 public:
  explicit TCursorImportTarget(TDataCursor& Cursor) : FCursor(Cursor), FPositions(Cursor) {}
  uint16_t RecordLength() const override { return FCursor.RecordSize(); }
  // An unknown name is an ordinary answer here and gives null. FieldExists is asked first, so the
  // lookup by name runs only for a field the cursor has.
  const TFieldDefinition* FieldByName(const std::string& Name) override {
    return FCursor.FieldExists(Name) ? FCursor.GetFieldDefinitionByName(Name) : nullptr;
  }
  void InitRecord(uint8_t* Record) override { FCursor.InitRecord(Record); }
  void PutField(const TFieldDefinition& Field, uint8_t* Record, const uint8_t* Value) override {
    // The reader passes a field definition while the cursor's PutField takes a position, so
    // FPositions turns the one into the other for each value.
    FCursor.PutField(FPositions.Position(Field), Record, Value);
  }
  void AppendRecord(uint8_t* Record) override { FCursor.AppendRecord(Record); }

 private:
  TDataCursor& FCursor;
  TCursorFieldPositions FPositions;
};

// Import (560) and export (570) on a remote cursor: the file is one of the
// peer's machine; the answer is 0.
uint32_t RemoteTextTransfer(TRemoteCursor& Remote, uint16_t Code, const std::string& FileName, char Delimiter,
                            const std::vector<TFieldDefinition>& FieldDefinitions, const std::string& DateFormat,
                            const std::string& TimeFormat, char DecSeparator, bool Headers, bool SendProgress) {
  // The limit is checked before the request starts, because the count travels as a 16-bit value
  // and as many definition images follow it. A longer list raises with nothing sent.
  if (FieldDefinitions.size() > kMaxFieldCount) RaiseError(CORVANE_FLDLIMIT);
  TRemoteReply reply = Remote.Request(Code, true, [&](TRemoteClient& client) {
    // The packing order is the layout of the message: file name, delimiter, field count, one image
    // for each field, formats, then flags. A value moved or left out would shift the ones after it
    // for the peer.
    client.PackString(FileName);
    client.PackString(ByteValue(uint8_t(Delimiter)));
    client.PackString(Int16Value(uint16_t(FieldDefinitions.size())));
    // One buffer serves every definition in turn; each image is packed before the next one is
    // written over it.
    std::string image(kFieldDefinitionSize, '\0');
    for (const TFieldDefinition& d : FieldDefinitions) {
      WriteFieldDefinition(d, reinterpret_cast<uint8_t*>(image.data()), TFieldImageKind::fiRemote);
      client.PackString(image);
    }
    client.PackString(DateFormat);
    client.PackString(TimeFormat);
    client.PackString(ByteValue(uint8_t(DecSeparator)));
    client.PackString(FlagValue(Headers));
    client.PackString(FlagValue(SendProgress));
  });
  Remote.TakeCursorInfo(reply);
  return 0;
}

}  // namespace

// Each column with a definition stands for the cursor's field of that name,
// so that offsets and types are always the cursor's own.
static std::vector<TFieldDefinition> CursorColumns(TDataCursor& Cursor,
                                                   const std::vector<TFieldDefinition>& FieldDefinitions) {
  // The result has one entry for each given column, in the same order. A column with DataType 0
  // becomes an empty definition instead of being left out: given a text column, one with type 0
  // and an integer column, the integer stays third and so still matches the third value of a line.
  std::vector<TFieldDefinition> columns;
  columns.reserve(FieldDefinitions.size());
  for (const TFieldDefinition& given : FieldDefinitions)
    columns.push_back(given.DataType == 0 ? TFieldDefinition{} : *Cursor.GetFieldDefinitionByName(given.FieldName));
  return columns;
}

static TDelimitedTextOptions TextOptions(TDataCursor& Cursor, char Delimiter, std::vector<TFieldDefinition> Columns,
                                         const std::string& DateFormat, const std::string& TimeFormat,
                                         char DecSeparator, bool Headers) {
  TDelimitedTextOptions options;
  options.Format = {Delimiter, DateFormat, TimeFormat, DecSeparator};
  options.FieldDefinitions = std::move(Columns);
  options.Headers = Headers;
  options.DatabaseName = Cursor.ProperDataDirectoryName();
  options.TableName = Cursor.ProperTableName();
  options.ProgressStep = Cursor.DataDirectory().ProgressPercent();
  // The callback captures the cursor by reference, so the options, and the reader or writer built
  // from them, must not outlive the cursor.
  options.Progress = [&Cursor](uint16_t Percent) { Cursor.DoProgress(Percent); };
  return options;
}

// Returns the number of records the reader appended, or 0 on a remote cursor, where the peer reads
// the file and this side only takes over the resulting cursor information and position.
uint32_t TDataCursor::ImportTable(const std::string& FileToImport, char Delimiter,
                                  const std::vector<TFieldDefinition>& FieldDefinitions, const std::string& DateFormat,
                                  const std::string& TimeFormat, char DecSeparator, bool ReadHeaders,
                                  bool SendProgress) try {
  if (FRemote) {
    const uint32_t answer = RemoteTextTransfer(*FRemote, REQUEST_IMPORTTABLE, FileToImport, Delimiter,
                                               FieldDefinitions, DateFormat, TimeFormat, DecSeparator, ReadHeaders,
                                               SendProgress);
    TakeRemotePosition();
    return answer;
  }
  // The guard covers the error path as well: when a line in the middle of the file raises, the
  // records appended before it stay, and the cursor is still refreshed to show them.
  TReleaseGuard refresh([this] { ForceRefresh(); });
  // The columns are resolved and the reader is built before the file is opened, so an error in the
  // definitions is raised without the file being touched.
  TDelimitedTextReader reader(TextOptions(*this, Delimiter, CursorColumns(*this, FieldDefinitions), DateFormat,
                                          TimeFormat, DecSeparator, ReadHeaders));
  TEngineFile file(FDataDirectory.DataEngine());
  file.SetFileName(FileToImport);
  file.SetExclusive(true);
  file.SetReadOnly(true);
  file.OpenFile();
  TFileTextSource source(file);
  TCursorImportTarget target(*this);
  const uint32_t appended = reader.Import(source, target);
  refresh.Release();
  return appended;
} CORVANE_MEMORY_ERRORS

uint32_t TDataCursor::ExportTable(const std::string& ExportToFile, char Delimiter,
                                  const std::vector<TFieldDefinition>& FieldDefinitions, const std::string& DateFormat,
                                  const std::string& TimeFormat, char DecSeparator, bool WriteHeaders,
                                  bool SendProgress) try {
  if (FRemote) {
    const uint32_t answer = RemoteTextTransfer(*FRemote, REQUEST_EXPORTTABLE, ExportToFile, Delimiter,
                                               FieldDefinitions, DateFormat, TimeFormat, DecSeparator, WriteHeaders,
                                               SendProgress);
    TakeRemotePosition();
    return answer;
  }
  TEngineFile file(FDataDirectory.DataEngine());
  file.SetFileName(ExportToFile);
  file.SetExclusive(true);
  TFileTextOutput output(file);
  // The writer is given both this object and the output, so they are declared before it and
  // destroyed after it.
  TDelimitedExportSource values;
  // Refuses an empty field list before the file is touched.
  TDelimitedTextWriter writer(TextOptions(*this, Delimiter, CursorColumns(*this, FieldDefinitions), DateFormat,
                                          TimeFormat, DecSeparator, WriteHeaders),
                              values, output);
  file.CreateFile();
  // Export moves the cursor itself: it starts at the beginning of the current order and reads
  // until GetNextRecord returns something other than 0.
  SetToBegin();
  const int32_t count = RecordCount();
  // The total is unsigned. A negative count is passed as 0, since -1 would otherwise turn into
  // 4294967295.
  writer.SetRecordTotal(count > 0 ? uint32_t(count) : 0);
  writer.WriteHeaders();
  std::vector<uint8_t> record(RecordSize());
  while (GetNextRecord(record.data()) == 0) writer.WriteRecord(record.data());
  return writer.Finish();
} CORVANE_MEMORY_ERRORS

}  // namespace corvane
