// The install step of the program (arvsuperbonus --install): writes the
// machine settings system.ini when it is missing and fills the folders it
// names, copying into SystemPath each table and folder of the built seed
// that SystemPath lacks. It never overwrites a file, so a user's tables
// and settings stay as they are, and it may run any number of times.
//
// Threads: the main thread, before any window exists.
#pragma once

#include <QString>
#include <QStringList>

namespace arv {

struct InstallReport {
  bool SettingsWritten = false;  // system.ini was missing and is now written
  QStringList Copied;            // paths made in SystemPath, relative to it
  QString Error;                 // empty when the install succeeded
};

// The settings a fresh install writes: SystemPath and TestiPath under
// $XDG_DATA_HOME/arvsuperbonus (default ~/.local/share), TempPath under
// $XDG_CACHE_HOME/arvsuperbonus (default ~/.cache; a folder of the user's,
// mode 0700, never a shared name in /tmp), DataPath under DocumentsPath, BinPath = BinFolder and
// CommonPath under $XDG_DATA_HOME/arvsuperbonus.
struct InstallPaths {
  QString SystemPath, TestiPath, TempPath, DataPath, BinPath, CommonPath;
};
InstallPaths DefaultInstallPaths(const QString& BinFolder, const QString& DocumentsPath);

// Writes system.ini (in AppContext::ConfigFolder()) when missing, creates
// the folders of its settings, and copies every table (its .dat, .idx and
// .blb files) and every other file or folder of SeedFolder that SystemPath
// lacks; a table counts as present when its data file exists under any
// letter case. Engine lock files are never copied.
InstallReport RunInstall(const QString& SeedFolder, const QString& BinFolder);

}  // namespace arv
