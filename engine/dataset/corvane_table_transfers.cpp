// TCorvaneTable: delimited-text import and export and the stream image of
// the table, through the open cursor or a private shared one.
#include "engine/cursor/data_cursor.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/corvane_table_scopes.h"

namespace corvane {

// Moves table data to and from delimited text files and streams. Each method raises the table
// flag, picks a cursor and passes it to a shared cursor routine that does the transfer. The guards
// release the flag and any private cursor when the method returns or raises.
uint32_t TCorvaneTable::ImportTable(const std::string& FileToImport, char Delimiter, bool ReadHeaders,
                                    const std::vector<std::string>* FieldsToImport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  TFlagScope flag(*this, dbfTable);
  // For a closed table the private cursor is opened shared; an open table lends its own cursor.
  TTemporaryCursor cursor(*this, true, false);
  return ImportCursorFromFile(*cursor, FileToImport, Delimiter, ReadHeaders, FieldsToImport, DateFormat, TimeFormat,
                              DecSeparator);
}

// Mirrors ImportTable, and its result is likewise the one the cursor routine returns.
uint32_t TCorvaneTable::ExportTable(const std::string& ExportToFile, char Delimiter, bool WriteHeaders,
                                    const std::vector<std::string>* FieldsToExport, const std::string& DateFormat,
                                    const std::string& TimeFormat, char DecSeparator) {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  return ExportCursorToFile(*cursor, ExportToFile, Delimiter, WriteHeaders, FieldsToExport, DateFormat, TimeFormat,
                            DecSeparator);
}

void TCorvaneTable::LoadFromStream(TStream& SourceStream) {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  // The stream is only borrowed by reference; this method neither positions nor closes it.
  LoadCursorFromStream(*cursor, SourceStream);
}

void TCorvaneTable::SaveToStream(TStream& DestStream) {
  TFlagScope flag(*this, dbfTable);
  TTemporaryCursor cursor(*this, true, false);
  SaveCursorToStream(*cursor, DestStream);
}

}  // namespace corvane
