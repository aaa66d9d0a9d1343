// SystemFacts: what the system-information window and the support ticket
// tell about the machine, read from Linux's own sources: /etc/os-release
// (PRETTY_NAME, VERSION_ID), uname (the kernel release), /proc/cpuinfo and
// /proc/meminfo, the user's temporary folder and the program's separators.
// IAppServices::GetSystemFacts answers them so that tests inject their own;
// the screen size is the Gui's and stays 0 x 0 here.
//
// Threads: any (the readers keep no state).
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>

namespace arv {

struct SystemFacts {
  QString OsPrettyName;   // PRETTY_NAME of os-release
  QString OsVersionId;    // VERSION_ID of os-release; empty when missing
  QString KernelRelease;  // as uname -r prints it
  QString Cpu;            // the processor's model name
  uint64_t MemTotal = 0;      // bytes
  uint64_t MemAvailable = 0;  // bytes
  int ScreenWidth = 0, ScreenHeight = 0;
  QString TempFolder;
  QChar DecimalSeparator = u',';
  QChar ThousandSeparator = u'.';
};

// The value of Key in an os-release shaped file (KEY=value, the value
// optionally quoted with " or ', with \ escapes inside double quotes);
// empty when the file or the key is missing.
QString ReadOsReleaseValue(const QString& Path, const QString& Key);
// The first "model name" of a cpuinfo shaped file, else its "Hardware",
// "Processor" or "cpu model" line; empty when none.
QString ReadCpuName(const QString& Path);
// MemTotal and MemAvailable of a meminfo shaped file, in bytes (0 when
// missing).
void ReadMemInfo(const QString& Path, uint64_t& Total, uint64_t& Available);

// The facts of this machine, from /etc/os-release (else /usr/lib/os-release),
// uname, /proc and QDir::tempPath(), with the program's Italian separators.
SystemFacts ReadLinuxSystemFacts();

}  // namespace arv
