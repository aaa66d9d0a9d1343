/*
 * Looks processes up by executable name in the list the services supply, and ends them. The
 * name-based functions each walk a fresh list and compare through SameName, so they agree on what
 * a match is. TerminateProcessByName passes every matching id to its signaller, by default
 * SignalOwnProcess.
 */
#include "app/store/processes.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "app/store/italian_texts.h"

namespace arv {

namespace {

bool SameName(const QString& A, const QString& B) { return UpperCaseAZ(A) == UpperCaseAZ(B); }

}  // namespace

QString ProcessExeName(const ProcessInfo& Process) {
  return Process.Executable.isEmpty() ? Process.Name : QFileInfo(Process.Executable).fileName();
}

bool IsProcessRunning(IAppServices& Services, const QString& ExeName) {
  for (const ProcessInfo& p : Services.Processes())
    if (SameName(ProcessExeName(p), ExeName)) return true;
  return false;
}

QString FindProcessExePath(IAppServices& Services, const QString& ExeName) {
  QString found;
  for (const ProcessInfo& p : Services.Processes())
    if (!p.Executable.isEmpty() && SameName(ProcessExeName(p), ExeName)) found = p.Executable;
  return found;
}

bool SignalOwnProcess(qint64 Pid) {
  // kill takes zero and negative ids as process groups, and the upper bound keeps the cast to
  // pid_t from changing the number.
  if (Pid <= 0 || Pid > INT32_MAX) return false;
  struct stat entry;
  const QByteArray proc = QFile::encodeName(QStringLiteral("/proc/%1").arg(Pid));
  // The owner check also binds a run as root, which kill itself would let signal other users'
  // processes.
  if (::stat(proc.constData(), &entry) != 0 || entry.st_uid != ::getuid()) return false;
  return ::kill(pid_t(Pid), SIGTERM) == 0;
}

bool TerminateProcessByName(IAppServices& Services, const QString& ExeName, const ProcessSignaller& Signal) {
  bool result = false;
  for (const ProcessInfo& p : Services.Processes()) {
    if (p.Pid <= 0) continue;
    if (!SameName(ProcessExeName(p), ExeName) && !(!p.Executable.isEmpty() && SameName(p.Executable, ExeName)))
      continue;
    result = Signal(p.Pid);
  }
  return result;
}

bool CheckSetPointConflict() { return true; }

}  // namespace arv
