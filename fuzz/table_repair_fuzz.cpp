// Damages the three files of a small table with the fuzzed bytes, then
// verifies, repairs and verifies again. The first byte picks the file and
// whether it is cut (its length from the next two bytes) or patched (each
// following triple: a 16-bit offset within the file and a byte that is
// XORed there). Every outcome must be a finished walk or an engine error
// from opening the table; a table that was repaired must verify as sound.
// Never a crash, an overrun, a hang or an unbounded allocation.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/cursor/data_cursor.h"
#include "engine/storage/data_directory.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_session.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/field_value.h"
#include "engine/storage/tests/test_folder.h"

using namespace corvane;

namespace {

TFieldDefinition Field(uint16_t number, const char* name, uint8_t type, uint16_t length = 0,
                       uint8_t sub_type = 0) {
  TFieldDefinition f;
  f.FieldNum = number;
  f.FieldName = name;
  f.DataType = type;
  f.SubType = sub_type;
  f.Length = length;
  SetFieldDataSize(f);
  return f;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct TFuzzWorld {
  TFuzzWorld() {
    TDataEngineSettings settings = Engine.Settings();
    settings.ReadLockRetries = settings.WriteLockRetries = settings.TransLockRetries = 1;
    Engine.SetSettings(settings);
    Engine.Initialize("corvane.lck");
    // The folder is removed at exit, although the world itself is kept.
    static TTestFolder folder;
    Folder = folder.Path();
    Session = Engine.StartDataSession();
    Session->SetLockRetries(1);
    Session->SetLockWait(1);
    Directory = static_cast<TDataDirectory*>(Session->OpenDataDirectory("Fuzz", Folder, false, false, false));
    MakeTable();
    for (const char* extension : {".dat", ".idx", ".blb"}) {
      Paths.push_back(Folder + "/T" + extension);
      Originals.push_back(ReadFile(Paths.back()));
    }
  }

  // ID auto-increment, Name (unique index), Notes memo; a few records, one
  // of them deleted.
  void MakeTable() {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("T");
    cursor.SetExclusive(true);
    std::vector<TFieldDefinition> fields = {Field(1, "ID", dtInteger, 0, stAutoInc), Field(2, "Name", dtString, 12),
                                            Field(3, "Notes", dtBlob, 0, stMemo)};
    uint16_t offset = 25;
    for (TFieldDefinition& f : fields) {
      f.Offset = offset;
      offset = uint16_t(offset + f.DataSize + 1);
    }
    std::array<TIndexDefinition, kIndexPositions> indexes{};
    cursor.CreateTable(0, 1, 0, false, "", "", 1024, 128, 0, nullptr, {}, {}, true, fields, 0, indexes, true);
    TIndexDefinition by_name;
    by_name.IndexName = "ByName";
    by_name.KeyUnique = true;
    by_name.KeyFields[0] = 2;
    cursor.AddSecondaryIndex(by_name, false, false, false);
    std::vector<uint8_t> record(cursor.RecordSize());
    for (int i = 1; i <= 4; ++i) {
      cursor.InitRecord(record.data());
      const std::string name = "Name" + std::to_string(i);
      cursor.PutField(2, record.data(), name.c_str());
      const std::string notes(size_t(100 * i), char('a' + i));
      int32_t size = 0;
      cursor.OpenBlob(3, record.data(), bomReadWrite, false, false, size);
      cursor.PutBlob(3, record.data(), 0, notes.data(), uint32_t(notes.size()), false);
      cursor.AppendRecord(record.data());
    }
    cursor.SetIndexPos(0);
    cursor.SetCurrentRecord(2);
    cursor.GetCurrentRecord(record.data(), true);
    cursor.DeleteRecord(record.data());
    cursor.CloseCursor(false);
  }

  // Runs one walk; false when opening the table raised an engine error.
  bool Walk(bool verify_only, bool& valid) {
    TDataCursor cursor(*Directory);
    cursor.SetTableName("T");
    cursor.SetExclusive(true);
    try {
      valid = cursor.RepairTable(verify_only, false, false, false, false, false);
      return true;
    } catch (const ECorvaneEngineError& e) {
      if (FindErrorEntry(e.ErrorCode) == nullptr) __builtin_trap();
      return false;
    }
  }

  TDataEngine Engine;
  TDataSession* Session = nullptr;
  TDataDirectory* Directory = nullptr;
  std::string Folder;
  std::vector<std::string> Paths;
  std::vector<std::string> Originals;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Kept to the end of the process: the engine is never torn down under a
  // walk that a damaged file stopped.
  static TFuzzWorld& world = *new TFuzzWorld;
  if (size < 1 || size > 4096) return 0;
  for (size_t i = 0; i < world.Paths.size(); ++i) WriteFile(world.Paths[i], world.Originals[i]);
  const size_t file = data[0] % world.Paths.size();
  std::string bytes = world.Originals[file];
  if (data[0] & 0x80) {
    if (size < 3) return 0;
    bytes.resize(std::min<size_t>(bytes.size(), size_t(data[1]) | size_t(data[2]) << 8));
  } else {
    for (size_t at = 1; at + 3 <= size; at += 3) {
      const size_t offset = size_t(data[at]) | size_t(data[at + 1]) << 8;
      if (offset < bytes.size()) bytes[offset] = char(uint8_t(bytes[offset]) ^ data[at + 2]);
    }
  }
  WriteFile(world.Paths[file], bytes);
  bool valid = false;
  world.Walk(true, valid);
  if (!world.Walk(false, valid)) return 0;
  if (world.Walk(true, valid) && !valid) __builtin_trap();
  return 0;
}
