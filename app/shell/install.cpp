/*
 * Prepares the program's folders in a fixed order: load the settings, write them if system.ini is
 * missing, load them again, create the folders they name, then copy from the seed what is lacking.
 * CopyMissing walks the seed recursively and compares names without regard to letter case, because
 * the target may hold the same table spelled differently. The first failure ends the run with a
 * message in the report's Error. What was done before it stays, and a later run picks up from
 * there.
 */
#include "app/shell/install.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/store/app_context.h"

namespace arv {

namespace {

// In the INI format the part before the first slash becomes the section and the rest the key, so
// both prefixes land in the section SOFTWARE.
const QString kProgramKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/");
const QString kMakerKey = QStringLiteral("SOFTWARE/Zelcor/");
const QStringList kTableExtensions = {QStringLiteral("dat"), QStringLiteral("idx"), QStringLiteral("blb")};

QString DataHome() {
  // A variable that is set but empty counts as unset, and the default below the home folder is
  // used.
  const QString own = qEnvironmentVariable("XDG_DATA_HOME");
  return own.isEmpty() ? QDir::homePath() + QStringLiteral("/.local/share") : own;
}

QString CacheHome() {
  const QString own = qEnvironmentVariable("XDG_CACHE_HOME");
  return own.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache") : own;
}

// Creates Folder with its missing parents, the last one with mode 0700.
bool MakePrivateFolder(const QString& Folder) {
  // A folder that exists already is accepted with whatever mode it has; only a folder made here
  // gets 0700.
  if (QFileInfo(Folder).isDir()) return true;
  if (!QDir().mkpath(QFileInfo(Folder).absolutePath())) return false;
  // The umask can take bits away from the mode given to mkdir, so chmod sets it exactly.
  return ::mkdir(QFile::encodeName(Folder).constData(), 0700) == 0 &&
         ::chmod(QFile::encodeName(Folder).constData(), 0700) == 0;
}

bool WriteSettings(const InstallPaths& Paths, QString& Error) {
  if (!QDir().mkpath(AppContext::ConfigFolder())) {
    Error = QStringLiteral("Cannot create the settings folder ") + AppContext::ConfigFolder();
    return false;
  }
  QSettings ini(AppContext::SystemIniPath(), QSettings::IniFormat);
  ini.setValue(kProgramKey + QStringLiteral("SystemPath"), Paths.SystemPath);
  ini.setValue(kProgramKey + QStringLiteral("TestiPath"), Paths.TestiPath);
  ini.setValue(kProgramKey + QStringLiteral("TempPath"), Paths.TempPath);
  ini.setValue(kProgramKey + QStringLiteral("DataPath"), Paths.DataPath);
  ini.setValue(kProgramKey + QStringLiteral("BinPath"), Paths.BinPath);
  ini.setValue(kMakerKey + QStringLiteral("CommonPath"), Paths.CommonPath);
  // Writing is deferred until sync, so status can report a failed write only after this call.
  ini.sync();
  if (ini.status() != QSettings::NoError) {
    Error = QStringLiteral("Cannot write ") + AppContext::SystemIniPath();
    return false;
  }
  return true;
}

// The name of Folder's entry that is Name under any letter case; empty
// when there is none.
QString EntryNoCase(const QDir& Folder, const QString& Name) {
  // Hidden entries are listed too, so a dot file already in the folder is found and not copied
  // over.
  for (const QString& entry : Folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (entry.compare(Name, Qt::CaseInsensitive) == 0) return entry;
  return QString();
}

// Copies what Target lacks of Source, folder by folder; Relative is
// Source's path below the seed.
bool CopyMissing(const QString& Source, const QString& Target, const QString& Relative, InstallReport& Report) {
  const QDir source(Source);
  if (!QDir().mkpath(Target)) {
    Report.Error = QStringLiteral("Cannot create the folder ") + Target;
    return false;
  }
  const QDir target(Target);
  // The tables Target holds before this run, by data file, upper case.
  QStringList tables;
  // Collected before the loop copies anything. When the seed's a.dat is copied in this run, "A" is
  // still not in the list, and so a.idx follows it; if "A" were added on the way, the new table
  // would be left without its index.
  for (const QFileInfo& entry : target.entryInfoList(QDir::Files | QDir::Hidden))
    if (entry.suffix().compare(QStringLiteral("dat"), Qt::CaseInsensitive) == 0)
      tables << entry.completeBaseName().toUpper();
  const QString lockFile = QStringLiteral("corvane.lck");
  for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                                      QDir::Name)) {
    const QString name = entry.fileName();
    const QString relative = Relative.isEmpty() ? name : Relative + QLatin1Char('/') + name;
    if (entry.isDir()) {
      // A folder spelled differently in the target is entered under its existing name, so no
      // second folder appears beside it.
      const QString existing = EntryNoCase(target, name);
      if (!CopyMissing(entry.filePath(), target.filePath(existing.isEmpty() ? name : existing), relative, Report))
        return false;
      continue;
    }
    if (name.compare(lockFile, Qt::CaseInsensitive) == 0) continue;
    const QString suffix = entry.suffix().toLower();
    // A table's files are copied when its data file is missing; a file of
    // the same name is never replaced.
    const bool present = !EntryNoCase(target, name).isEmpty() ||
                         (kTableExtensions.contains(suffix) && tables.contains(entry.completeBaseName().toUpper()));
    // With A.DAT in the target but no index, the seed's a.idx is skipped as well: an index made
    // for the seed's rows must not be paired with the user's data.
    if (present) continue;
    if (!QFile::copy(entry.filePath(), target.filePath(name))) {
      Report.Error = QStringLiteral("Cannot copy ") + entry.filePath() + QStringLiteral(" to ") + Target;
      return false;
    }
    // Only files are recorded; a folder that had to be created shows up just through the files
    // copied into it.
    Report.Copied << relative;
  }
  return true;
}

}  // namespace

InstallPaths DefaultInstallPaths(const QString& BinFolder, const QString& DocumentsPath) {
  const QString base = DataHome() + QStringLiteral("/arvsuperbonus");
  InstallPaths p;
  p.SystemPath = base + QStringLiteral("/system");
  p.TestiPath = base + QStringLiteral("/testi");
  p.CommonPath = base + QStringLiteral("/common");
  p.TempPath = CacheHome() + QStringLiteral("/arvsuperbonus/temp");
  p.DataPath = DocumentsPath + QStringLiteral("/arvSuperbonus");
  p.BinPath = BinFolder;
  return p;
}

InstallReport RunInstall(const QString& SeedFolder, const QString& BinFolder) {
  InstallReport report;
  if (!QFileInfo(SeedFolder).isDir()) {
    report.Error = QStringLiteral("The seed folder ") + SeedFolder + QStringLiteral(" does not exist");
    return report;
  }
  AppContext context;
  // Loaded even before system.ini exists, because the default DataPath is built from
  // DocumentsPath.
  context.Load();
  if (!QFileInfo::exists(AppContext::SystemIniPath())) {
    const InstallPaths paths = DefaultInstallPaths(BinFolder, context.DocumentsPath);
    // Done before the settings are written: if it fails, system.ini is still missing and the next
    // run tries again. It also comes before the mkpath loop below, which would create the folder
    // without the private mode.
    if (!MakePrivateFolder(paths.TempPath)) {
      report.Error = QStringLiteral("Cannot create the folder ") + paths.TempPath;
      return report;
    }
    if (!WriteSettings(paths, report.Error)) return report;
    report.SettingsWritten = true;
    // From here on the paths come from the file just written, the same way as on a later run.
    context.Load();
  }
  if (context.SystemPath.isEmpty()) {
    report.Error = AppContext::SystemIniPath() + QStringLiteral(" names no SystemPath");
    return report;
  }
  // SystemPath is not in this list because CopyMissing creates its own target. Empty settings are
  // passed over.
  for (const QString& folder : {context.TestiPath, context.TempPath, context.DataPath, context.CommonPath})
    if (!folder.isEmpty() && !QDir().mkpath(folder)) {
      report.Error = QStringLiteral("Cannot create the folder ") + folder;
      return report;
    }
  // The result isn't tested here because a failure leaves its message in report.Error, which the
  // next step checks.
  CopyMissing(SeedFolder, context.SystemPath, QString(), report);
  // The base texts are the office's templates too: TestiPath gets what it lacks.
  const QString seedTexts = QDir(SeedFolder).filePath(QStringLiteral("TESTI"));
  // A separate report, because Copied lists paths relative to SystemPath and these files go to
  // TestiPath; only the error is carried over.
  InstallReport texts;
  if (report.Error.isEmpty() && !context.TestiPath.isEmpty() && QFileInfo(seedTexts).isDir() &&
      !CopyMissing(seedTexts, context.TestiPath, QString(), texts))
    report.Error = texts.Error;
  return report;
}

}  // namespace arv
