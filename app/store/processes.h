// Running processes by executable name: whether one runs, where its
// executable lies, and ending them. Names are the executables' file names
// (the basename of /proc/<pid>/exe, else the process's short name),
// compared with the letters A to Z in either case. The list comes from the
// services; ending goes through a signaller, by default SignalOwnProcess.
//
// Plain functions for the user-interface thread.
#pragma once

#include <QString>
#include <functional>

#include "app/store/app_services.h"

namespace arv {

// The executable's file name of Process.
QString ProcessExeName(const ProcessInfo& Process);

bool IsProcessRunning(IAppServices& Services, const QString& ExeName);
// The full executable path of the last listed process named ExeName whose
// executable could be read; empty when none.
QString FindProcessExePath(IAppServices& Services, const QString& ExeName);

// Ends one process; true when the request was delivered.
using ProcessSignaller = std::function<bool(qint64 Pid)>;
// Sends SIGTERM to Pid when it is a process of this user (its /proc entry
// belongs to the real user id); false for any other process and any Pid
// not above 0.
bool SignalOwnProcess(qint64 Pid);
// Ends every listed process whose executable, by file name or full path,
// is ExeName. The outcome of the last attempt; false when none matched.
bool TerminateProcessByName(IAppServices& Services, const QString& ExeName,
                            const ProcessSignaller& Signal = SignalOwnProcess);

// Whether the pointing-device utility that clashed with the companion's
// window messages is out of the way: it does not exist here, so always
// true, without asking.
bool CheckSetPointConflict();

}  // namespace arv
