// Opening a file with the program the desktop associates with it, and the
// Italian explanation of a failure. The desktop's opener (xdg-open) stands
// for the Windows shell; its outcome is turned into the shell's codes (a
// value above 32 for success, an error code up to 32 otherwise), which
// choose the message.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

#include "app/store/app_services.h"

namespace arv {

// Any value above 32 means the file was opened.
inline constexpr int kShellOpenSucceeded = 33;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellNoAssociation = 31;

// Opens Path and answers a shell code.
using ShellOpener = std::function<int(const QString& Path)>;

// The shell code of an xdg-open exit code: 0 success, 2 (file missing) 2,
// 3 and 4 (no tool, action failed) 31, anything else 29.
int ShellCodeOfXdgOpenExit(int ExitCode);
// Runs Program (xdg-open, found on PATH) with Path as its one argument,
// without a shell, its standard streams on /dev/null, and waits up to
// WaitMs for its exit code. An opener still running then is left to run
// (it counts as success and is reaped by a later call); one that cannot be
// started is 31, a failed fork 0.
int XdgOpen(const QString& Path, const QString& Program = QStringLiteral("xdg-open"), int WaitMs = 3000);
// Reaps the openers that ended since they outlived their wait; answers how
// many still run.
int ReapFinishedOpeners();

// The message for Code when opening FileName failed; empty for success and
// for codes without a message.
QString ShellOpenErrorText(int Code, const QString& FileName);

// Opens FileName with its associated program; a failure is shown with
// ShowError. A missing file is code 2 and an unreadable one code 5 before
// anything starts. Opener: XdgOpen when empty.
void ShellOpenFile(IAppServices& Services, const QString& FileName, const ShellOpener& Opener = {});

}  // namespace arv
