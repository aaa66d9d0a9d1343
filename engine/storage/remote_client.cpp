/*
 * Each call takes the next value of the reply, so callers must read in the order the peer packed;
 * integers are assembled from little-endian bytes.
 */
#include "engine/storage/remote_client.h"

#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/le_bytes.h"

namespace corvane {

uint8_t UnpackByte(TRemoteClient& Client) {
  uint8_t value = 0;
  Client.Unpack(&value, 1);
  return value;
}

uint16_t UnpackInt16(TRemoteClient& Client) {
  uint8_t bytes[2];
  Client.Unpack(bytes, 2);
  return GetLE16(bytes);
}

uint32_t UnpackInt32(TRemoteClient& Client) {
  uint8_t bytes[4];
  Client.Unpack(bytes, 4);
  return GetLE32(bytes);
}

std::string UnpackText(TRemoteClient& Client) {
  std::string text;
  Client.UnpackString(text);
  return text;
}

uint16_t UnpackPercent(TRemoteClient& Client) {
  // Read as text because Unpack demands one fixed width, while here the received length picks the
  // decoding.
  const std::string value = UnpackText(Client);
  const auto* bytes = reinterpret_cast<const uint8_t*>(value.data());
  if (value.size() == 2) return GetLE16(bytes);
  // Keeps the low 16 bits: 100 stays 100, but 65,636 would also give 100.
  if (value.size() == 4) return uint16_t(GetLE32(bytes));
  RaiseError(CORVANE_UNCOMPRESS);
}

}  // namespace corvane
