// KqPacketTable: one data packet of a sibling product's archive, read whole
// and checked, then loaded into a table of the database "MEMORY" with the
// indexes the import walks or searches it by. The table is dropped with the
// object, also after a failure. Fields are typed from the packet's
// fieldtype; a text whose longest value does not fit a string field becomes
// a memo.
//
// A packet that is not well formed, lacks one of the required fields or
// breaks a unique index raises the dataset layer's error with the file's
// name in front, before the caller has changed anything.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "app/store/data_packet.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

struct KqIndexSpec {
  std::string Name;
  std::string Fields;  // "A;B;C"
  bool Unique = false;
};

// The file Name inside Folder, found without regard to case; Folder + "/" +
// Name when there is none.
QString FileInFolder(const QString& Folder, const QString& Name);

// The packet FileName of Folder, parsed whole. Raises, naming FileName, when
// it is missing or malformed.
DataPacket ReadArchivePacket(const QString& Folder, const QString& FileName);

// Raises the field-not-found error, naming the field and FileName, for the
// first of Fields that Packet lacks.
void RequirePacketFields(const DataPacket& Packet, const QString& FileName, const std::vector<std::string>& Fields);

class KqPacketTable {
 public:
  // Loads Packet (read from FileName) with Indexes; the first index is the
  // primary one and the table is left on it, on its first record.
  // REQUIRES: every field the indexes name is in the packet.
  KqPacketTable(const DataPacket& Packet, const QString& FileName, const std::vector<KqIndexSpec>& Indexes);
  ~KqPacketTable();
  KqPacketTable(const KqPacketTable&) = delete;
  KqPacketTable& operator=(const KqPacketTable&) = delete;

  corvane::TCorvaneTable& Table() { return *table_; }

 private:
  std::unique_ptr<corvane::TCorvaneTable> table_;
  bool created_ = false;
};

// ReadArchivePacket, RequirePacketFields with Required and the index
// fields, then a KqPacketTable.
std::unique_ptr<KqPacketTable> LoadArchivePacket(const QString& Folder, const QString& FileName,
                                                 const std::vector<std::string>& Required,
                                                 const std::vector<KqIndexSpec>& Indexes);

}  // namespace arv
