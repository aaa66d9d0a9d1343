// The table stream image: a signature digest, a 64-bit version, the field
// list by name and type, then the records, all little-endian in one block.
// Constants and the field descriptor shared by the writer
// (stream_image_writer.h) and the reader (stream_image_reader.h).
#pragma once

#include <cstdint>
#include <string>

namespace corvane {

// The version this engine writes, and where older layouts differ.
constexpr int64_t kStreamImageVersion = 44400;
constexpr int64_t kStreamWideSizeVersion = 40200;   // 2-byte DataSize from here on
constexpr int64_t kStreamRecordHashVersion = 41800;  // record information carries the hash

constexpr uint16_t kMaxStreamImageFields = 1024;
constexpr uint32_t kStreamHeaderSize = 16 + 8 + 2;
// Record number, RecordID, RecordHash, status.
constexpr uint32_t kStreamRecordInfoSize = 4 + 4 + 16 + 1;

// Not recorded in the image: writer and reader use the same one.
enum TStreamImageMode : uint8_t {
  smPlain = 0,        // the records the cursor shows, values only
  smAllRecords = 1,   // as plain, each with its record information
  smChangesOnly = 2,  // every changed or deleted slot in physical order
};

// One field as the image describes it.
struct TStreamFieldDescriptor {
  uint8_t DataType = 0;
  uint16_t DataSize = 0;
  uint8_t DataDecimals = 0;
  std::string FieldName;
};

}  // namespace corvane
