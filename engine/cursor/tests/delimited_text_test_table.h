// An in-memory table for the import, export and stream image tests: field
// definitions laid out as a data file lays them out, record buffers, BLOB
// contents by handle, and the record operations the readers call.
#pragma once

#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/storage/engine_error.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/field_value.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/record_image.h"

namespace corvane::testing {

// Short form of a field definition. Length and Decimals default to zero, so a numeric field needs
// only a name and a type.
struct TTestField {
  const char* Name;
  uint8_t Type;
  uint16_t Length = 0;
  uint8_t Decimals = 0;
};

// Definitions with offsets after the record prefix, numbered from 1.
inline std::vector<TFieldDefinition> MakeFields(const std::vector<TTestField>& fields) {
  std::vector<TFieldDefinition> defs;
  uint16_t offset = kRecordPrefixSize;
  for (const TTestField& f : fields) {
    TFieldDefinition d;
    d.FieldNum = uint16_t(defs.size() + 1);
    d.FieldPos = d.FieldNum;
    d.FieldName = f.Name;
    d.DataType = f.Type;
    d.Length = f.Length;
    d.Decimals = f.Decimals;
    // The data size has to be set before the offset moves on, because the next field's place is
    // computed from it.
    SetFieldDataSize(d);
    SetFieldDataDecimals(d);
    d.Offset = offset;
    // Each field takes one byte more than its data. A field with a DataSize of 4 therefore pushes
    // the next one 5 bytes further.
    offset = uint16_t(offset + 1 + d.DataSize);
    defs.push_back(d);
  }
  return defs;
}

class TTestTable {
 public:
  // Adds up the same sizes as MakeFields, so Length equals the offset that one more field would
  // get, and a buffer of Length bytes holds all fields.
  explicit TTestTable(const std::vector<TTestField>& fields) : Fields(MakeFields(fields)) {
    Length = kRecordPrefixSize;
    for (const auto& f : Fields) Length = uint16_t(Length + 1 + f.DataSize);
  }

  // Compares names without regard to case and returns null for an unknown one, which is how the
  // import targets report a header name that does not exist. The pointer leads into Fields and
  // holds only while that vector is unchanged.
  const TFieldDefinition* Field(const std::string& name) const {
    for (const auto& f : Fields)
      if (strcasecmp(f.FieldName.c_str(), name.c_str()) == 0) return &f;
    return nullptr;
  }
  const TFieldDefinition& operator[](const std::string& name) const {
    const TFieldDefinition* f = Field(name);
    EXPECT_NE(f, nullptr) << name;
    return *f;
  }

  // A record of NULLs, or of the per-field defaults when set.
  std::vector<uint8_t> NewRecord() const {
    std::vector<uint8_t> r(Length, 0);
    // Defaults pass through PutInt, which also clears the NULL state, so they suit integer fields
    // only.
    for (const auto& [name, value] : Defaults) PutInt(r.data(), name, value);
    return r;
  }

  void PutInt(uint8_t* r, const std::string& name, int64_t v) const {
    const TFieldDefinition& f = (*this)[name];
    SetFieldNull(r, f, false);
    uint8_t* p = FieldValue(r, f);
    // The type decides how many bytes are written; Int reads with the same split, and the two must
    // stay in step. Dates and times take the 32-bit default branch.
    switch (f.DataType) {
      case dtSmallInt: PutLEInt16(p, int16_t(v)); break;
      case dtLargeInt: PutLEInt64(p, v); break;
      default: PutLEInt32(p, int32_t(v)); break;
    }
  }
  void PutString(uint8_t* r, const std::string& name, const std::string& s) const {
    const TFieldDefinition& f = (*this)[name];
    SetFieldNull(r, f, false);
    // Clears the whole area before copying, so a shorter value leaves no old bytes behind and
    // records can be compared byte by byte.
    std::memset(FieldValue(r, f), 0, f.DataSize);
    // Copies at most DataSize - 1 bytes, which keeps a zero at the end. Longer text is cut without
    // an error.
    std::memcpy(FieldValue(r, f), s.data(), std::min<size_t>(s.size(), f.DataSize - 1u));
  }
  void PutFloat(uint8_t* r, const std::string& name, double v) const {
    const TFieldDefinition& f = (*this)[name];
    SetFieldNull(r, f, false);
    PutLEFloat64(FieldValue(r, f), v);
  }
  // A BLOB value is a handle into Blobs.
  void PutBlobContent(uint8_t* r, const std::string& name, const std::string& content) {
    const TFieldDefinition& f = (*this)[name];
    Blobs.push_back(content);
    SetFieldNull(r, f, false);
    // The content is pushed first, so the handle is its position counted from 1, and 0 stays free
    // to mean no content.
    PutLE32(FieldValue(r, f), uint32_t(Blobs.size()));
  }

  bool IsNull(const uint8_t* r, const std::string& name) const { return FieldIsNull(r, (*this)[name]); }
  int64_t Int(const uint8_t* r, const std::string& name) const {
    const TFieldDefinition& f = (*this)[name];
    const uint8_t* p = FieldValue(r, f);
    switch (f.DataType) {
      case dtSmallInt: return GetLEInt16(p);
      case dtLargeInt: return GetLEInt64(p);
      default: return GetLEInt32(p);
    }
  }
  std::string String(const uint8_t* r, const std::string& name) const {
    const TFieldDefinition& f = (*this)[name];
    const char* p = reinterpret_cast<const char*>(FieldValue(r, f));
    // The search for the end is bounded by DataSize, so a value without a closing zero is still
    // read within its field.
    return std::string(p, strnlen(p, f.DataSize));
  }
  double Float(const uint8_t* r, const std::string& name) const {
    return GetLEFloat64(FieldValue(r, (*this)[name]));
  }
  std::string Blob(const uint8_t* r, const std::string& name) const {
    const uint32_t handle = GetLE32(FieldValue(r, (*this)[name]));
    // Handle 0 and handles past the end give an empty string; the others are turned back into a
    // zero-based index.
    return handle == 0 || handle > Blobs.size() ? std::string() : Blobs[handle - 1];
  }

  std::vector<TFieldDefinition> Fields;
  uint16_t Length = 0;
  std::map<std::string, int64_t> Defaults;
  std::vector<std::vector<uint8_t>> Records;
  // Handles are positions in this vector, so entries may be added at the end but not removed or
  // reordered while records refer to them.
  std::vector<std::string> Blobs;
};

// The engine error of Fn, or a failure when none is raised.
template <typename F>
ECorvaneEngineError CatchEngineError(F&& fn) {
  // Only engine errors are caught; other exceptions pass on to the test framework.
  try {
    fn();
  } catch (const ECorvaneEngineError& e) {
    return e;
  }
  // This marks the test as failed without ending it, so the caller still gets an error object,
  // with code 0, to run its checks on.
  ADD_FAILURE() << "no engine error raised";
  return ECorvaneEngineError(0, {});
}

}  // namespace corvane::testing
