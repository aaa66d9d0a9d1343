// The request cycle of a remote directory and the server's progress and log
// callbacks that come with it.
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/le_bytes.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

constexpr uint16_t kProgressCallback = 4;
constexpr uint16_t kLogCallback = 5;

}  // namespace

std::vector<std::string> TDataDirectory::RemoteDirectoryRequest(uint16_t Code,
                                                                const std::vector<std::string>& Values) {
  return DataSession().RemoteRequest(
      Code,
      [&](TRemoteClient& client) {
        client.PackString(Int32Value(FRemoteID));
        for (const std::string& value : Values) client.PackString(value);
      },
      [this](uint16_t type, TRemoteClient& client) {
        if (type == kProgressCallback) {
          std::string step;
          client.UnpackString(step);
          uint8_t percent[2];
          client.Unpack(percent, 2);
          if (FSteppedProgressCallback) FSteppedProgressCallback(FSteppedProgressClientData, step, GetLE16(percent));
        } else if (type == kLogCallback) {
          std::string text;
          client.UnpackString(text);
          DoLog(text);
        }
      });
}

}  // namespace corvane
