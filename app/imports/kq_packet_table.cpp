/*
 * Loads a data packet file of an unpacked document into a temporary table that can be browsed
 * through indexes. LoadArchivePacket finds and reads the file, checks the required and the indexed
 * fields, and only then builds a KqPacketTable, which creates, fills and finally drops its table.
 * Column types come from the packet's declared types and, for text, from the longest value
 * present. Database errors met on the way are raised again with the file's name in front.
 */
#include "app/imports/kq_packet_table.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>

#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset_messages.h"
#include "engine/dataset/field.h"
#include "engine/storage/field_value.h"

namespace arv {

namespace {

using corvane::TFieldType;

[[noreturn]] void FileError(const QString& FileName, const std::string& Message) {
  corvane::DatabaseError(FileName.toStdString() + ": " + Message);
}

bool IsTextType(const std::string& Type) {
  return Type.empty() || Type == "string" || Type == "string.uni" || Type == "wstring";
}

// The field type of a packet column; Width is the longest text it holds.
TFieldType FieldTypeOf(const std::string& FieldType, size_t Width, int& Size) {
  const std::string t = QString::fromStdString(FieldType).toLower().toStdString();
  Size = 0;
  if (IsTextType(t)) {
    // Width counts the bytes of the stored text, not its characters, so accented letters can push
    // a column into a memo sooner.
    if (Width > corvane::kMaxStringFieldLength) return corvane::ftMemo;
    // A column with no text at all still gets size 1, never 0.
    Size = int(std::max<size_t>(Width, 1));
    return corvane::ftString;
  }
  if (t == "i1" || t == "i2" || t == "i4" || t == "ui1" || t == "ui2" || t == "ui4") return corvane::ftInteger;
  if (t == "i8" || t == "ui8") return corvane::ftLargeint;
  if (t == "r8" || t == "r4" || t == "fixed" || t == "fixedfmt") return corvane::ftFloat;
  if (t == "boolean") return corvane::ftBoolean;
  if (t == "date") return corvane::ftDate;
  if (t == "datetime" || t == "sqldatetime") return corvane::ftDateTime;
  // An unknown type is kept as text, so its values are loaded and not refused.
  return corvane::ftMemo;
}

std::vector<std::string> SplitFields(const std::string& Fields) {
  std::vector<std::string> names;
  // Empty parts are skipped and names trimmed: "A; B;" gives A and B.
  for (const QString& part : QString::fromStdString(Fields).split(u';', Qt::SkipEmptyParts))
    names.push_back(part.trimmed().toStdString());
  return names;
}

std::string NewMemoryTableName(const QString& FileName) {
  // The counter keeps names apart when one file is loaded twice: "dati.xml" gives KQPACKET1_DATI
  // and then KQPACKET2_DATI.
  static std::atomic<int> next{0};
  return "KQPACKET" + std::to_string(++next) + "_" + QFileInfo(FileName).completeBaseName().toUpper().toStdString();
}

}  // namespace

// Matches the name without regard to case, for file systems where case matters. With no match it
// answers the plain path, which leaves the caller to report the missing file.
QString FileInFolder(const QString& Folder, const QString& Name) {
  const QStringList entries = QDir(Folder).entryList(QDir::Files | QDir::Hidden);
  for (const QString& entry : entries)
    if (entry.compare(Name, Qt::CaseInsensitive) == 0) return Folder + u'/' + entry;
  return Folder + u'/' + Name;
}

DataPacket ReadArchivePacket(const QString& Folder, const QString& FileName) {
  const QString path = FileInFolder(Folder, FileName);
  // The message carries the bare file name and not the path in the temporary folder.
  if (!QFileInfo(path).isFile())
    FileError(FileName, corvane::FormatMessage(corvane::SFOpenError, FileName.toStdString()));
  try {
    return ReadDataPacket(path);
  } catch (const corvane::EDatabaseError& e) {
    FileError(FileName, e.what());
  }
}

void RequirePacketFields(const DataPacket& Packet, const QString& FileName, const std::vector<std::string>& Fields) {
  for (const std::string& field : Fields)
    if (!Packet.HasField(field)) FileError(FileName, corvane::FormatMessage(corvane::SFieldNotFound, field));
}

KqPacketTable::KqPacketTable(const DataPacket& Packet, const QString& FileName,
                             const std::vector<KqIndexSpec>& Indexes)
    : table_(std::make_unique<corvane::TCorvaneTable>(nullptr)) {
  table_->SetDatabaseName("MEMORY");
  table_->SetTableName(NewMemoryTableName(FileName));
  table_->FieldDefs().Clear();
  table_->IndexDefs().Clear();
  // Remembers which columns became text, because the filling loop must write those through
  // AsString whatever variant the packet holds.
  std::vector<bool> asText(Packet.Fields.size(), false);
  for (size_t i = 0; i < Packet.Fields.size(); ++i) {
    // Field sizes are fixed when the table is created, so all rows are measured first. Each row
    // must hold exactly one value per packet field, since rows and Fields are indexed side by side
    // here and in the filling loop.
    size_t width = 0;
    for (const auto& row : Packet.Rows)
      if (!row[i].IsNull()) width = std::max(width, row[i].AsString().size());
    int size = 0;
    const TFieldType type = FieldTypeOf(Packet.Fields[i].FieldType, width, size);
    asText[i] = type == corvane::ftString || type == corvane::ftMemo;
    table_->FieldDefs().Add(Packet.Fields[i].Name, type, size);
  }
  for (size_t i = 0; i < Indexes.size(); ++i) {
    corvane::TIndexOptions options;
    // The first index is primary and unique whatever its Unique flag says, so rows that repeat its
    // key can't all be stored.
    if (i == 0) options = corvane::TIndexOptions{corvane::ixPrimary, corvane::ixUnique};
    else if (Indexes[i].Unique) options = corvane::TIndexOptions{corvane::ixUnique};
    table_->IndexDefs().Add(Indexes[i].Name, Indexes[i].Fields, options);
  }
  try {
    table_->CreateTable();
    created_ = true;
    table_->Open();
    for (const auto& row : Packet.Rows) {
      table_->Append();
      for (size_t i = 0; i < row.size(); ++i) {
        // A Null value is not written, so the field stays as Append left it.
        if (row[i].IsNull()) continue;
        corvane::TField* field = table_->FieldByName(Packet.Fields[i].Name);
        if (asText[i])
          field->SetAsString(row[i].AsString());
        else
          field->SetAsVariant(row[i]);
      }
      table_->Post();
    }
    // The first index is the primary one, which the table is on.
    table_->First();
  } catch (const corvane::EDatabaseError& e) {
    FileError(FileName, e.what());
  }
}

KqPacketTable::~KqPacketTable() {
  if (!created_) return;
  try {
    // The table is closed before it is dropped; nothing may leave the destructor.
    table_->Close();
    table_->DeleteTable();
  } catch (...) {
    // A table that cannot be dropped goes with the engine.
  }
}

std::unique_ptr<KqPacketTable> LoadArchivePacket(const QString& Folder, const QString& FileName,
                                                 const std::vector<std::string>& Required,
                                                 const std::vector<KqIndexSpec>& Indexes) {
  const DataPacket packet = ReadArchivePacket(Folder, FileName);
  RequirePacketFields(packet, FileName, Required);
  // Index columns are checked along with the required ones, so a missing one is reported by name
  // before any table is created.
  for (const KqIndexSpec& index : Indexes) RequirePacketFields(packet, FileName, SplitFields(index.Fields));
  // The packet is read only during construction; the table holds its own copy of the rows, so the
  // local packet may go.
  return std::make_unique<KqPacketTable>(packet, FileName, Indexes);
}

}  // namespace arv
