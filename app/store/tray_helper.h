// The companion's tray helper: whether it runs, which message protocol it
// speaks (registered message names for older helpers, application message
// numbers for 1.0.8.1 and later within 1.0) and whether it can hand over a
// whole practice's organisation chart (1.0.9.3 and later within 1.0).
// Registered message identifiers come from the program's own name table.
//
// Threads: the user-interface thread; the name table is safe from any.
#pragma once

#include <QString>
#include <cstdint>

#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* TrayHelperExeName = "ZERAZOZUVIRAVUVAR.EXE";
inline constexpr const char* TrayMsgSubjectsName = "CALL_DIVIZIZOROR_TO_KQ7";
inline constexpr const char* TrayMsgSingleName = "CALL_DIVIZIZOROR_TO_KQ7_SINGLE";
inline constexpr const char* TrayMsgOrgName = "CALL_DIVIZIZOROR_TO_KQ7_ORG";
// Application messages (WM_APP + n).
inline constexpr int64_t TrayAppMsgSubjects = 0x8001;
inline constexpr int64_t TrayAppMsgSingle = 0x8002;
inline constexpr int64_t TrayAppMsgOrg = 0x8006;

struct TrayHelperState {
  bool TrayHelperUsesAppMessages = true;
  bool TrayHelperRunning = false;
  bool TrayHelperImportsDossiers = false;
  QString ExePath;  // the helper's executable, empty when not running
  // Registered identifiers; -1 when not registered.
  int64_t MsgSubjects = -1, MsgSingle = -1, MsgOrg = -1;
};

// The identifier of a registered message name: the same for the same name
// (compared ignoring A to Z case) for the program's life, from 0xC000 up.
int64_t RegisterWindowMessage(const QString& Name);
// The identifier of Name when registered, else -1.
int64_t RegisteredWindowMessage(const QString& Name);

// Finds the helper among the running processes and reads its version.
TrayHelperState DetectTrayHelper(IAppServices& Services);

// The search a sender runs before it sends a request.
struct TFindWindowRec {
  QString ModuleToFind;  // the helper's executable, as DetectTrayHelper found it
  QString FoundHWnd;     // the helper's socket; empty until found
};

// A helper's "window" is its socket in TempPath named "<executable's file
// name>-<pid>". Walks those sockets: in the registered-message protocol it
// stops at once; otherwise the owner's executable (a process it cannot read
// is passed over) matching ModuleToFind exactly, or both non-empty and
// equal ignoring case, is stored in FoundHWnd. True when found.
bool FindTrayHelperWindow(IAppServices& Services, const TrayHelperState& State, const QString& TempPath,
                          TFindWindowRec& Search);

}  // namespace arv
