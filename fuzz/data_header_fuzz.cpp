// Reads a data file's first bytes as a header and its definitions, then
// runs the open checks, the verification check and the repair on them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/data_header.h"
#include "engine/storage/field_value.h"
#include "engine/storage/key_encoding.h"
#include "engine/storage/record_image.h"

using namespace corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDataHeaderSize) return 0;
  TDataHeader header;
  ReadDataHeader(data, header);
  const TAcceptedSignatures accepted{header.FileSignature, header.FileSignature};
  try {
    CheckDataHeaderOnOpen(header, accepted, {});
    std::vector<TFieldDefinition> fields =
        ReadFieldDefinitionArea(header, data + kDataHeaderSize, size - kDataHeaderSize, {}, {});
    // Every field of an accepted header can be keyed from a record buffer.
    std::vector<uint8_t> record(header.RecordLength, 0xA5);
    for (const TFieldDefinition& f : fields) {
      std::vector<uint8_t> key(1 + FieldKeySize(f), 0);
      FieldValueToKey(f, FieldValue(record.data(), f), key.data(), 0, true);
    }
    std::vector<TFieldDefinition> repaired = fields;
    TDataHeader copy = header;
    RepairDataHeader(copy, repaired, static_cast<int64_t>(size), false, {});
    CheckDataHeader(header, fields, static_cast<int64_t>(size), {}, {});
  } catch (const ECorvaneEngineError&) {
  }
  return 0;
}
