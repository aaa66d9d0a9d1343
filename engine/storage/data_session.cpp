/*
 * Keeps the state of one engine session: its passwords, its use-counted database directories and
 * its callbacks. Password changes and directory opens go to the server when the session is remote
 * and are handled in the local lists otherwise. Opening a directory returns a listed one with its
 * count raised or makes one through the factory, and each open needs a matching close. Deleted
 * passwords move to a second list, from which they can be taken back. The private directory may
 * hold one extra use of its own, which the closing and counting code allows for.
 */
#include "engine/storage/data_session.h"

#include <stdexcept>
#include <utility>

#include "engine/storage/data_engine.h"
#include "engine/storage/engine_error.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/locale_compare.h"
#include "engine/storage/os_file.h"
#include "engine/storage/os_system.h"
#include "engine/storage/remote_values.h"

namespace corvane {
namespace {

// Each session copies this when it is constructed, so a later change reaches only sessions made
// after it.
TDataDirectoryFactory gDefaultDataDirectoryFactory = &NewDataDirectory;

// Control characters count as blanks too. The cast to unsigned keeps bytes above 127 from
// comparing as negative and being trimmed away.
std::string TrimBlanks(const std::string& text) {
  size_t first = 0, last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= ' ') --last;
  return text.substr(first, last - first);
}

// Trimmed, "\" read as "/", ending in exactly one "/".
std::string NormalizeDirectory(const std::string& path) {
  std::string result = NormalizeOSFileName(TrimBlanks(path));
  while (result.size() > 1 && result.back() == '/') result.pop_back();
  // The root keeps its single slash, while "/tmp//" becomes "/tmp/". An empty path would come out
  // as the root, so callers put the current directory in its place first.
  if (result != "/") result += '/';
  return result;
}

// Equal ignoring case (the fixed table of locale 0) and surrounding blanks.
// Servers from this version take the keep-tables-open flag with an open.
constexpr int64_t kKeepTablesOpenVersion = 41700;

bool SameName(const std::string& a, const std::string& b) {
  return CompareLocaleText(0, TrimBlanks(a), TrimBlanks(b), true) == 0;
}

}  // namespace

TDataSession::TDataSession(TDataEngine& engine)
    : FDataEngine(engine),
      FPrivateDirectory(GetTempPathText()),
      FDataDirectoryFactory(gDefaultDataDirectoryFactory) {}

TDataSession::~TDataSession() {
  // Directories first: their tables may refer to the passwords' schedules.
  ResetDataDirectories(false);
  ResetDataDirectories(true);
  FCallbackSessionObject.reset();
  // A remote session's passwords live on the server; nothing is sent now.
  if (FRemoteClient) FRemoteClient->Disconnect();
  // With the client gone and the remote mark cleared, DeleteAllPasswords below takes its local
  // branch instead of sending a request.
  FRemoteClient.reset();
  FIsRemote = false;
  SetPassword("");
  // FreeObjects frees the directory this points to, so the pointer is dropped first.
  FKeptPrivateDirectory = nullptr;
  FDataDirectories.FreeObjects();
  // This only moves the passwords to the removed list; clearing that list is what frees them.
  DeleteAllPasswords();
  FRemovedPasswords.clear();
}

bool TDataSession::IsServer() const { return FDataEngine.IsServer() && !FInsideEngine; }

// The folder is worked out anew at each call, so a blank setting follows the process's current
// directory.
std::string TDataSession::PrivateDirectory() const {
  std::string path = TrimBlanks(FPrivateDirectory);
  path = NormalizeDirectory(path.empty() ? GetCurrentDirText() : path);
  // The engine's first use of the folder clears what killed statements left.
  FDataEngine.TempTableSweep().SweepOnce(FDataEngine, path);
  return path;
}

void TDataSession::SetPrivateDirectory(const std::string& value) {
  // The kept use belongs to the old folder. If statements still use that directory, it stays open
  // until their last close.
  if (value != FPrivateDirectory) ReleaseKeptPrivateDirectory();
  FPrivateDirectory = value;
}

void TDataSession::SetInsideEngine(bool value) {
  // Marking twice would save the hook installed meanwhile over the outer one. Marks are not
  // counted, so the first unmarking ends them all.
  if (value == FInsideEngine) return;
  FInsideEngine = value;
  if (value) {
    SavePasswordCallbackData();
  } else {
    RestorePasswordCallbackData();
  }
}

void TDataSession::SavePasswordCallbackData() { FSavedPasswordHook = FPasswordHook; }

void TDataSession::RestorePasswordCallbackData() {
  FPasswordHook = FSavedPasswordHook;
  FSavedPasswordHook = {};
}

// --- Passwords ---

TDataPassword* TDataSession::FindPassword(const std::vector<std::unique_ptr<TDataPassword>>& list,
                                          const std::string& value) const {
  for (const auto& p : list)
    if (p->ComparePassword(value)) return p.get();
  return nullptr;
}

void TDataSession::AddPassword(const std::string& value) {
  if (IsRemote()) {
    RemoteRequest(REQUEST_ADDPASSWORD, {value});
    return;
  }
  if (value.empty() || CheckForPassword(value)) return;
  // The search runs from the most recently removed password back.
  for (auto it = FRemovedPasswords.rbegin(); it != FRemovedPasswords.rend(); ++it) {
    if ((*it)->ComparePassword(value)) {
      FPasswords.push_back(std::move(*it));
      // A reverse iterator's base lies one element after the one it denotes, so it is advanced
      // first. For the last of three entries, it.base() is the end, while std::next(it).base() is
      // that entry.
      FRemovedPasswords.erase(std::next(it).base());
      return;
    }
  }
  auto password = std::make_unique<TDataPassword>(this, FDataEngine);
  // The password is listed only once its schedule exists, so an exception from the cipher leaves
  // the list as it was.
  password->Initialize(value);
  FPasswords.push_back(std::move(password));
}

void TDataSession::DeletePassword(const std::string& value) {
  if (IsRemote()) {
    RemoteRequest(REQUEST_DELPASSWORD, {value});
    return;
  }
  for (auto it = FPasswords.begin(); it != FPasswords.end(); ++it) {
    if ((*it)->ComparePassword(value)) {
      // The object itself stays at the same address, so pointers handed out by GetDataPassword
      // remain valid until the session ends. The emptied slot is then erased.
      FRemovedPasswords.push_back(std::move(*it));
      FPasswords.erase(it);
      return;
    }
  }
}

void TDataSession::DeleteAllPasswords() {
  if (IsRemote()) {
    RemoteRequest(REQUEST_DELALLPASSWORDS);
    return;
  }
  // Passwords A, B, C are removed as C, B, A, so the backward search in AddPassword meets A first.
  while (!FPasswords.empty()) {
    FRemovedPasswords.push_back(std::move(FPasswords.back()));
    FPasswords.pop_back();
  }
}

bool TDataSession::CheckForPassword(const std::string& value) const {
  return FindPassword(FPasswords, value) != nullptr;
}

TDataPassword* TDataSession::GetDataPassword(const std::string& value) const {
  return FindPassword(FPasswords, value);
}

TDataPassword* TDataSession::FindPasswordForDigest(const TMD5Digest& digest) const {
  for (const auto& p : FPasswords)
    if (SameMD5Digest(p->Digest(), digest)) return p.get();
  return nullptr;
}

TDataPassword* TDataSession::Password(size_t index) const {
  return index < FPasswords.size() ? FPasswords[index].get() : nullptr;
}

bool TDataSession::AskForPassword() {
  return FPasswordHook.Callback ? FPasswordHook.Callback(FPasswordHook.ClientData) : false;
}

void TDataSession::SetPasswordCallback(void* client_data, pPasswordCallback callback) {
  FPasswordHook = {client_data, callback};
}

// --- Database directories ---

void TDataSession::SetDefaultDataDirectoryFactory(TDataDirectoryFactory factory) {
  gDefaultDataDirectoryFactory = factory;
}

TDataDirectoryBase* TDataSession::OpenDataDirectory(const std::string& data_directory_name,
                                                    const std::string& data_directory_path,
                                                    bool keep_shared_tables_open,
                                                    bool no_remote_call, bool compare_names) {
  if (IsRemote()) return OpenRemoteDataDirectory(data_directory_name, keep_shared_tables_open, no_remote_call);
  std::string path = TrimBlanks(data_directory_path);
  if (!path.empty()) {
    // An unnamed path is filled in before the search so that it matches a directory opened earlier
    // by its full path. "Memory" without a path keeps the empty one.
    path = NormalizeDirectory(path);
  } else if (!SameName(data_directory_name, "Memory")) {
    path = NormalizeDirectory(GetCurrentDirText());
  }

  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FDataDirectories.NextObject(handle, object)) {
    auto* directory = static_cast<TDataDirectoryBase*>(object);
    if (SameName(directory->Directory(), path) &&
        (!compare_names || SameName(directory->Name(), data_directory_name))) {
      // A directory that is already open keeps its own keep-tables-open setting; the argument
      // counts only for a new one.
      directory->IncUseCount();
      return directory;
    }
  }

  return AddDataDirectory(data_directory_name, path, keep_shared_tables_open);
}

TDataDirectoryBase* TDataSession::OpenRemoteDataDirectory(const std::string& name,
                                                          bool keep_shared_tables_open,
                                                          bool no_remote_call) {
  std::vector<std::string> reply;
  // The request goes out before the local search, so the server hears of each open, also of a
  // directory already listed here.
  if (!no_remote_call) {
    std::vector<std::string> values = {name};
    // Older servers get the name alone. In the four-decimal form of the version, 41700 is 4.17.
    if (RemoteEngineVersion() >= kKeepTablesOpenVersion) values.push_back(FlagValue(keep_shared_tables_open));
    reply = RemoteRequest(REQUEST_OPENDATADIR, values);
  }
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FDataDirectories.NextObject(handle, object)) {
    auto* directory = static_cast<TDataDirectoryBase*>(object);
    if (SameName(directory->Name(), name)) {
      directory->IncUseCount();
      return directory;
    }
  }
  uint32_t remote_id = 0;
  uint8_t read_only = 0;
  // The reply is needed only for a new directory and is checked before one is made, so a malformed
  // reply leaves nothing listed. Without a call the identifier stays 0 and the directory is not
  // marked read-only.
  if (!no_remote_call &&
      (reply.size() < 2 || !ReadInt32Value(reply[0], remote_id) || !ReadByteValue(reply[1], read_only)))
    RaiseError(CORVANE_UNCOMPRESS);
  TDataDirectoryBase* directory = AddDataDirectory(name, "", true);
  directory->SetRemoteIdentity(remote_id, read_only != 0);
  return directory;
}

TDataDirectoryBase* TDataSession::AddDataDirectory(const std::string& name, const std::string& path,
                                                   bool keep_tables_open) {
  if (!FDataDirectoryFactory)
    throw std::logic_error("No database directory class is installed in the session");
  // The local owner frees the directory if it cannot be added to the list; at the end ownership
  // passes to the session.
  std::unique_ptr<TDataDirectoryBase> directory = FDataDirectoryFactory(*this, name, path);
  FDataDirectories.AddObject(directory.get(), false);
  directory->IncUseCount();
  directory->SetKeepTablesOpen(keep_tables_open);
  return directory.release();
}

void TDataSession::CloseDataDirectory(TDataDirectoryBase* existing_data_directory, bool no_remote_call) {
  TDataDirectoryBase* directory = existing_data_directory;
  // Handles are looked up in this session's list, and comparing the pointers rules out another
  // session's directory with the same handle. The object must still exist, as its handle is read
  // from it.
  if (!directory || DataDirectory(directory->Handle()) != directory) return;
  if (directory->UseCount() == 0) return;
  directory->DecUseCount();
  // A private directory opened once has a count of 2, the caller's use and the kept one. Closing
  // it leaves 1: if idle it stays open for the next statement, otherwise the kept use is given up
  // too and the directory is freed below.
  if (directory == FKeptPrivateDirectory && directory->UseCount() == 1) {
    if (directory->Idle()) return;
    FKeptPrivateDirectory = nullptr;
    directory->DecUseCount();
  }
  // A directory in the middle of a reset stays listed even with no use left, since deleting it
  // would pull the object from under the running reset.
  if (directory->UseCount() > 0 || directory->Resetting()) return;
  FDataDirectories.RemoveObject(directory, false);
  if (IsRemote() && !no_remote_call) CloseRemoteDataDirectory(directory->RemoteID());
  delete directory;
}

TDataDirectoryBase* TDataSession::OpenPrivateDataDirectory() {
  const std::string path = PrivateDirectory();
  TDataDirectoryBase* directory = OpenDataDirectory(path, path, false, false, false);
  // For the directory already kept, the open above has added the caller's use, and a second kept
  // use would never be given back.
  if (IsRemote() || directory == FKeptPrivateDirectory) return directory;
  ReleaseKeptPrivateDirectory();
  directory->IncUseCount();
  FKeptPrivateDirectory = directory;
  return directory;
}

void TDataSession::ReleaseKeptPrivateDirectory() {
  // Cleared before closing, so that CloseDataDirectory treats this as an ordinary use and does not
  // keep the directory again.
  TDataDirectoryBase* kept = std::exchange(FKeptPrivateDirectory, nullptr);
  if (kept && DataDirectory(kept->Handle()) == kept) CloseDataDirectory(kept, true);
}

uint32_t TDataSession::DataDirectoryCount() const {
  uint32_t count = 0;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  // The kept directory counts only while someone else uses it as well: at a count of 1 it is left
  // out, at 2 it is included.
  while (FDataDirectories.NextObject(handle, object))
    if (object != FKeptPrivateDirectory || FKeptPrivateDirectory->UseCount() > 1) ++count;
  return count;
}

void TDataSession::ResetDataDirectories(bool reset_cursors) {
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FDataDirectories.NextObject(handle, object))
    static_cast<TDataDirectoryBase*>(object)->Reset(reset_cursors);
}

TDataDirectoryBase* TDataSession::DataDirectory(int32_t handle) const {
  return static_cast<TDataDirectoryBase*>(FDataDirectories.FindObject(handle));
}

void TDataSession::DoGetPath(const std::string& data_directory_name, std::string& path) {
  if (FGetPathCallback) FGetPathCallback(FGetPathClientData, data_directory_name, path);
}

void TDataSession::DoGetRights(const std::string& data_directory_name, uint32_t& rights) {
  if (FGetRightsCallback) FGetRightsCallback(FGetRightsClientData, data_directory_name, rights);
}

void TDataSession::DoCheckRights(TDataDirectoryBase& data_directory, uint8_t right_to_check) {
  if (FCheckRightsCallback) FCheckRightsCallback(FCheckRightsClientData, data_directory, right_to_check);
}

void TDataSession::SetGetPathCallback(void* client_data, pGetPathCallback callback) {
  FGetPathClientData = client_data;
  FGetPathCallback = callback;
}

void TDataSession::SetGetRightsCallback(void* client_data, pGetRightsCallback callback) {
  FGetRightsClientData = client_data;
  FGetRightsCallback = callback;
}

void TDataSession::SetCheckRightsCallback(void* client_data, pCheckRightsCallback callback) {
  FCheckRightsClientData = client_data;
  FCheckRightsCallback = callback;
}

void TDataSession::SetProcedureProgressCallback(void* client_data,
                                                pProcedureProgressCallback callback) {
  FProcedureProgressClientData = client_data;
  FProcedureProgressCallback = callback;
}

void TDataSession::DoProcedureProgress(const std::string& status, uint16_t percent_done,
                                       bool& abort) {
  // Without a hook abort keeps the value the caller gave it.
  if (FProcedureProgressCallback)
    FProcedureProgressCallback(FProcedureProgressClientData, status, percent_done, abort);
}

void TDataSession::CheckCallbacks(void* new_client_data) {
  if (FProcedureProgressCallback) FProcedureProgressClientData = new_client_data;
  // The time-out hook keeps its client data.
  for (auto* hook : {&FRemoteSettings.SendProgress, &FRemoteSettings.ReceiveProgress})
    if (hook->Callback) hook->ClientData = new_client_data;
  if (FRemoteSettings.Reconnect.Callback) FRemoteSettings.Reconnect.ClientData = new_client_data;
  if (FRemoteSettings.Login.Callback) FRemoteSettings.Login.ClientData = new_client_data;
  if (FRemoteSettings.Trace.Callback) FRemoteSettings.Trace.ClientData = new_client_data;
  // Inside the engine the active hook may be a temporary one, and restoring would overwrite it, so
  // the new client data goes to the saved hook.
  TPasswordHook& password = FInsideEngine ? FSavedPasswordHook : FPasswordHook;
  if (password.Callback) password.ClientData = new_client_data;
  int32_t handle = 0;
  THandleObject* object = nullptr;
  while (FDataDirectories.NextObject(handle, object))
    static_cast<TDataDirectoryBase*>(object)->CheckCallbacks(new_client_data);
}

void TDataSession::ServerProcedure(const std::string& procedure_name, uint16_t in_param_count,
                                   const void* in_param_definitions,
                                   const void* in_record_buffer, uint16_t& out_param_count,
                                   void*& out_param_definitions, void*& out_record_buffer,
                                   uint16_t& out_blob_count, void*& out_blob_buffers) {
  // Cleared first, so a hook that sets nothing leaves the caller with zero counts and null
  // pointers.
  out_param_count = 0;
  out_param_definitions = nullptr;
  out_record_buffer = nullptr;
  out_blob_count = 0;
  out_blob_buffers = nullptr;
  FDataEngine.Hooks().ServerProcedure(this, procedure_name, in_param_count, in_param_definitions,
                                      in_record_buffer, out_param_count, out_param_definitions,
                                      out_record_buffer, out_blob_count, out_blob_buffers);
}

void TDataSession::SetCallbackSessionObject(std::unique_ptr<TCallbackSessionObject> value) {
  FCallbackSessionObject = std::move(value);
}

void TDataSession::ReleaseCallbackSessionObject(const TCallbackSessionObject* object) {
  // The pointer is released, not reset, because a reset would delete an object that is already
  // letting go of the session. Another object than the one held changes nothing.
  if (object != nullptr && FCallbackSessionObject.get() == object)
    static_cast<void>(FCallbackSessionObject.release());
}

}  // namespace corvane
