// The request cycle of a remote directory and the server's progress and log
// callbacks that come with it.
#include <string>
#include <vector>

#include "engine/storage/data_directory.h"
#include "engine/storage/data_session.h"
#include "engine/storage/remote_client.h"
#include "engine/storage/remote_values.h"

namespace corvane {

// The server reads the directory's remote id first and then Values in the order given, so callers
// pass only the arguments of the request itself.
std::vector<std::string> TDataDirectory::RemoteDirectoryRequest(uint16_t Code,
                                                                const std::vector<std::string>& Values) {
  return DataSession().RemoteRequest(
      Code,
      [&](TRemoteClient& client) {
        client.PackString(Int32Value(FRemoteID));
        for (const std::string& value : Values) client.PackString(value);
      },
      [this](uint16_t type, TRemoteClient& client) {
        if (type == rcSteppedProgress) {
          // Text and percent are unpacked in separate statements because they must come off the
          // message in this order, and arguments of one call have no fixed evaluation order. Both
          // are read even when no callback is set.
          const std::string step = UnpackText(client);
          const uint16_t percent = UnpackInt16(client);
          if (FSteppedProgressCallback) FSteppedProgressCallback(FSteppedProgressClientData, step, percent);
        } else if (type == rcLog) {
          DoLog(UnpackText(client));
        }
      });
}

}  // namespace corvane
