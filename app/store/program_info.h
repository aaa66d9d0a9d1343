// What the program knows about itself and the machine: its version, the
// administrator's right to the machine settings, the data folder of
// another of the maker's products, developer mode, and the currency text
// of the prints.
//
// Plain functions for the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

#include "app/store/app_context.h"

namespace corvane {
class TDataSet;
}

namespace arv {

// The program's version numbers, as the build sets them.
struct VersionNumbers {
  int Major = 0, Minor = 0, Release = 0, Build = 0;
};
VersionNumbers ProgramVersion();
// "major.minor.release.build".
QString GetBuildString();
// The four version numbers of FileName: those of the program for its own
// executable; other files carry none here, and the outputs keep their
// values (callers preset their defaults).
void GetFileVersionNumbers(const QString& FileName, int& Major, int& Minor, int& Release, int& Build);

// True when system.ini can be written (see AppContext::IsWritableFile).
bool IsAdministrator();
// The value DataPath of SOFTWARE/Zelcor/<ProductKey> in system.ini when
// that key exists; else Context.DocumentsPath.
QString GetProductDataPath(const AppContext& Context, const QString& ProductKey);
// ARV_DEVELOPER=1 in the environment, or "--developer" among Arguments
// (the program's command line).
bool IsDeveloperMode(const QStringList& Arguments);
// The same for the running program's command line.
bool IsDeveloperMode();

// Sets ItalianFormat's currency text from the boolean STAMPAEUROESTESO of
// the current record of Impostazioni (the system table IMPOSTAZIONI):
// "Euro" when true, else "€". A closed dataset is opened for the call and
// closed again. Run at start-up and after the general settings are saved.
void LoadCurrencyText(corvane::TDataSet& Impostazioni);
// The same on the first record of the table IMPOSTAZIONI in the folder
// SystemPath, opened in the default session for the call (engine error
// 11010 when it is missing; the currency text then stays as it was).
void LoadCurrencyText(const QString& SystemPath);

}  // namespace arv
