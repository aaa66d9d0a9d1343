// A stand-in for the shared table that owns an index file and a BLOB file
// in the tests: names, sizes, fields, an optional password for encrypted
// tables, the written-to flag, and the lines a repair logs.
#pragma once

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/blob_file.h"
#include "engine/storage/data_engine.h"
#include "engine/storage/data_password.h"
#include "engine/storage/data_session.h"
#include "engine/storage/field_value.h"
#include "engine/storage/index_file.h"

namespace corvane {

class TTestTableFiles : public TIndexFileOwner, public TBlobFileOwner {
 public:
  explicit TTestTableFiles(TDataEngine& engine) : FSession(engine), FPassword(&FSession) {
    FPassword.Initialize("secret");
  }

  TDataSession& DataSession() const override { return FSession; }
  bool InTransaction() const override { return false; }
  bool WrittenTo() const override { return FWrittenTo; }
  void SetWrittenTo() override { FWrittenTo = true; }
  bool CursorLockTableForRead(TDataCursor*) override { return false; }

  std::string GetProperTableName() const override { return "T"; }
  std::string DatabaseName() const override { return "db"; }
  bool Encrypted() const override { return FEncrypted; }
  void Encrypt(void* buffer, int64_t size) override { FPassword.Encrypt(buffer, size); }
  void Decrypt(void* buffer, int64_t size) override { FPassword.Decrypt(buffer, size); }
  void CursorLog(TDataCursor*, const std::string& line) override { FLog.push_back(line); }

  int32_t IndexPageSize() const override { return FIndexPageSize; }
  const TFieldDefinition* GetFieldDefinitionByNumber(uint16_t number) const override {
    auto it = FFields.find(number);
    return it == FFields.end() ? nullptr : &it->second;
  }
  int32_t BlobBlockSize() const override { return FBlobBlockSize; }

  // A field of the table with its key size worked out.
  void AddField(uint16_t number, const std::string& name, uint8_t type, uint16_t length = 0,
                uint8_t sub_type = 0) {
    TFieldDefinition f;
    f.FieldNum = number;
    f.FieldName = name;
    f.DataType = type;
    f.Length = length;
    f.SubType = sub_type;
    SetFieldDataSize(f);
    FFields[number] = f;
  }

  mutable TDataSession FSession;
  TDataPassword FPassword;
  bool FEncrypted = false;
  bool FWrittenTo = false;
  int32_t FIndexPageSize = 4096;
  int32_t FBlobBlockSize = 512;
  std::map<uint16_t, TFieldDefinition> FFields;
  std::vector<std::string> FLog;
};

// The bytes of a file, read past the engine.
inline std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites bytes of a file at offset, past the engine.
inline void PatchFile(const std::string& name, int64_t offset, const std::vector<uint8_t>& bytes) {
  std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(offset);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace corvane
