// DataPacket: the rows of an XML data packet as the companion's helper saves
// it (DATAPACKET / METADATA / FIELDS / FIELD with attrname and fieldtype,
// ROWDATA / ROW with one attribute per field). The whole file is read before
// anything uses it; a malformed file raises the dataset layer's error with
// the line and column, so a caller never acts on half a packet.
//
// Values are typed by fieldtype (texts UTF-8); an absent attribute is Null.
// A file without an encoding declaration whose bytes are not UTF-8 is read
// as Windows-1252.
//
// Threads: any; no shared state.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "engine/dataset/variant.h"

namespace arv {

struct DataPacketField {
  std::string Name;       // attrname
  std::string FieldType;  // fieldtype as written (string, i4, date, ...)
};

struct DataPacket {
  std::vector<DataPacketField> Fields;
  std::vector<std::vector<corvane::TVariant>> Rows;  // one value per field

  // Index of the field named Name (case-insensitive); -1 when absent.
  int FieldIndex(const std::string& Name) const;
  bool HasField(const std::string& Name) const { return FieldIndex(Name) >= 0; }
  // The value of field Name in row Row. REQUIRES: the field exists.
  const corvane::TVariant& Value(size_t Row, const std::string& Name) const;
};

// Parses a packet from its bytes.
DataPacket ParseDataPacket(const std::string& Bytes);
// Reads the packet in Path. REQUIRES: the file exists; a read failure raises.
DataPacket ReadDataPacket(const QString& Path);

// The value of one attribute text of the given fieldtype; Null for an
// unknown type's empty text. Raises the dataset layer's error on a value
// the type cannot hold.
corvane::TVariant DataPacketValue(const std::string& FieldType, const std::string& Text);

}  // namespace arv
