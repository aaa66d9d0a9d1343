// The remote procedure call of TCorvaneSession: RemoteParams become the
// engine's parameter records, travel with the request, and are rebuilt from
// the records of the reply.
//
// The two record forms differ only in a BLOB slot: the collection's records
// hold the flag, the 32-bit length and the address of the bytes; the
// procedure's hold the flag, the length and the index of the bytes in Blobs.
#include <cstring>
#include <string>
#include <vector>

#include "engine/dataset/corvane_params.h"
#include "engine/dataset/corvane_session.h"
#include "engine/storage/field_definition.h"
#include "engine/storage/remote_administration.h"
#include "engine/storage/win1252.h"

namespace corvane {
namespace {

constexpr size_t kLengthSize = sizeof(int32_t);
constexpr size_t kProcedureBlobSize = kLengthSize + 4;  // length, index
constexpr size_t kAddressBlobSize = kLengthSize + sizeof(const uint8_t*);

uint32_t ReadLE32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

void WriteLE32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

// The definitions with BLOB slots of blob_size bytes and the offsets laid
// out again as the running sum of DataSize + 1.
std::vector<TFieldDefinition> LaidOut(const std::vector<TFieldDefinition>& definitions, size_t blob_size,
                                      size_t& record_size) {
  std::vector<TFieldDefinition> result = definitions;
  record_size = 0;
  for (TFieldDefinition& d : result) {
    if (d.DataType == dtBlob) d.DataSize = uint16_t(blob_size);
    d.Offset = uint16_t(record_size);
    record_size += size_t(d.DataSize) + 1;
  }
  return result;
}

TProcedureParams ToProcedureParams(const TParamRecords& records) {
  TProcedureParams in;
  size_t size = 0;
  in.Definitions = LaidOut(records.Definitions, kProcedureBlobSize, size);
  in.Record.assign(size, 0);
  for (size_t i = 0; i < in.Definitions.size(); ++i) {
    const TFieldDefinition& from = records.Definitions[i];
    const TFieldDefinition& to = in.Definitions[i];
    const uint8_t* source = records.Record.data() + from.Offset;
    uint8_t* target = in.Record.data() + to.Offset;
    if (to.DataType != dtBlob) {
      std::memcpy(target, source, size_t(to.DataSize) + 1);
      continue;
    }
    const std::string& bytes = *records.Blobs.at(in.Blobs.size());
    target[0] = source[0];
    WriteLE32(target + 1, uint32_t(bytes.size()));
    WriteLE32(target + kBlobParamReference, uint32_t(in.Blobs.size()));
    in.Blobs.push_back(bytes);
  }
  return in;
}

// Rebuilds params from the reply's records; the BLOB addresses point into
// out.Blobs, which outlives the call.
void ReadProcedureParams(const TProcedureParams& out, TCorvaneParams& params) {
  size_t size = 0;
  const std::vector<TFieldDefinition> definitions = LaidOut(out.Definitions, kAddressBlobSize, size);
  std::vector<uint8_t> record(size, 0);
  for (size_t i = 0; i < definitions.size(); ++i) {
    const TFieldDefinition& from = out.Definitions[i];
    const TFieldDefinition& to = definitions[i];
    const uint8_t* source = out.Record.data() + from.Offset;
    uint8_t* target = record.data() + to.Offset;
    if (to.DataType != dtBlob) {
      std::memcpy(target, source, size_t(to.DataSize) + 1);
      continue;
    }
    const uint32_t index = ReadLE32(source + kBlobParamReference);
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (index < out.Blobs.size()) {
      bytes = reinterpret_cast<const uint8_t*>(out.Blobs[index].data());
      length = int32_t(out.Blobs[index].size());
    }
    target[0] = source[0];
    std::memcpy(target + 1, &length, kLengthSize);
    std::memcpy(target + 1 + kLengthSize, &bytes, sizeof bytes);
  }
  params.ReadParamDefinitions(int(definitions.size()), definitions.data(), record.data(), record.size());
}

}  // namespace

TCorvaneParam* TCorvaneSession::RemoteParamByName(const std::string& Name) const {
  return FRemoteParams->ParamByName(Name);
}

void TCorvaneSession::CallRemoteProcedure(const std::string& ProcedureName) {
  CheckActive();
  TParamRecords records;
  FRemoteParams->BuildParamDefinitions(records);
  const TProcedureParams in = ToProcedureParams(records);
  TProcedureParams out;
  Administration().CallRemoteProcedure(Utf8ToWin1252(ProcedureName), in, out);
  ReadProcedureParams(out, *FRemoteParams);
}

std::string TCorvaneSession::CurrentServerUser() const {
  return FHandle && FHandle->InsideEngine() ? Win1252ToUtf8(FHandle->UserName()) : std::string();
}

std::string TCorvaneSession::CurrentServerUserAddress() const {
  return FHandle && FHandle->InsideEngine() ? Win1252ToUtf8(FHandle->Address()) : std::string();
}

}  // namespace corvane
