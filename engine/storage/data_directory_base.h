// What a session keeps of each database directory it opened: the name, the
// path, the use count and the keep-tables-open mark. The database directory
// class derives from it and adds tables, locks and transactions; the
// session creates directories through a TDataDirectoryFactory, owns them in
// its handle container and frees them when their last use is closed.
//
// Threads: used by the thread that uses the owning session.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/handle_objects.h"

namespace corvane {

class TDataSession;

class TDataDirectoryBase : public THandleObject {
 public:
  // name: the database name, cut to 60 characters; directory: the path as
  // the session normalised it (trailing "/"; empty for "Memory").
  TDataDirectoryBase(TDataSession& owner, const std::string& name, const std::string& directory)
      : FDataSession(owner), FName(name.substr(0, 60)), FDirectory(directory) {}

  TDataSession& DataSession() const { return FDataSession; }
  const std::string& Name() const { return FName; }
  const std::string& Directory() const { return FDirectory; }

  bool KeepTablesOpen() const { return FKeepTablesOpen; }
  void SetKeepTablesOpen(bool value) { FKeepTablesOpen = value; }

  uint16_t UseCount() const { return FUseCount; }
  void IncUseCount() { ++FUseCount; }
  // Never drops below 0.
  void DecUseCount() {
    if (FUseCount > 0) --FUseCount;
  }

  // True while the directory resets itself; the session then keeps it.
  bool Resetting() const { return FResetting; }

  // The database directory resets its transaction, statements and (when
  // asked) cursors and tables, and re-points the hooks of its members.
  virtual void Reset(bool ResetCursors) {}
  // True when closing it now would lose nothing: no transaction, member or
  // table is left. The session may then keep it for its next use.
  virtual bool Idle() const { return false; }
  virtual void CheckCallbacks(void* NewClientData) {}
  // A remote directory's identifier on the server and its read-only mark,
  // from the server's answer to the open request; 0 locally.
  virtual uint32_t RemoteID() const { return 0; }
  virtual void SetRemoteIdentity(uint32_t RemoteID, bool ReadOnly) {}

 protected:
  bool FResetting = false;

 private:
  TDataSession& FDataSession;
  std::string FName;
  std::string FDirectory;
  bool FKeepTablesOpen = false;
  uint16_t FUseCount = 0;
};

// Creates the directory object for a name and a normalised path; raises the
// directory's own engine errors (for instance when its lock file cannot be
// opened).
using TDataDirectoryFactory = std::unique_ptr<TDataDirectoryBase> (*)(TDataSession& owner,
                                                                      const std::string& name,
                                                                      const std::string& directory);

// The engine's database directory (data_directory.h): every session's
// factory unless one is set.
std::unique_ptr<TDataDirectoryBase> NewDataDirectory(TDataSession& owner, const std::string& name,
                                                     const std::string& directory);

}  // namespace corvane
