/*
 * Settings travel between two INI files and the public fields of one long-lived object. Load fills
 * the paths and the administrator flag; StoreDataPath writes one path back and relies on that
 * flag, which is false until Load has run. The recently used list bypasses the fields and goes to
 * the user's file on each call. The frame objects start as recorders the context owns, and the
 * setters swap only the pointers the getters hand out.
 */
#include "app/store/app_context.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "engine/dataset/dataset.h"

namespace arv {

namespace {

// Value names are appended directly to this prefix and the next, so both need their trailing
// slash.
const QString kProgramKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/");
const QString kMakerKey = QStringLiteral("SOFTWARE/Zelcor/");
const QString kMruKey = QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN");

// Just one permission class is tested, the first that applies: with mode 0464 the file's owner
// gets false although the group may write.
bool PermissionsGrantWrite(const QFileInfo& Info) {
  const QFile::Permissions p = Info.permissions();
  if (Info.ownerId() == ::getuid()) return p.testFlag(QFile::WriteOwner);
  if (Info.groupId() == ::getgid()) return p.testFlag(QFile::WriteGroup);
  return p.testFlag(QFile::WriteOther);
}

}  // namespace

// The raw pointers are initialised from the owned objects, so the unique_ptr members must stay
// declared before them.
AppContext::AppContext()
    : ownProgressBar_(std::make_unique<RecordingProgressBar>()),
      ownWindowList_(std::make_unique<RecordingWindowList>()),
      ownCoverPanel_(std::make_unique<RecordingCoverPanel>()),
      progressBar_(ownProgressBar_.get()),
      windowList_(ownWindowList_.get()),
      coverPanel_(ownCoverPanel_.get()) {}

AppContext::~AppContext() = default;

// A variable that is set but empty counts as unset. cleanPath drops a trailing slash, so
// "/etc/arv/" gives "/etc/arv/system.ini" without a doubled separator.
QString AppContext::ConfigFolder() {
  const QString own = qEnvironmentVariable("ARV_CONFIG_DIR");
  if (!own.isEmpty()) return QDir::cleanPath(own);
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty()) base = QDir::homePath() + QStringLiteral("/.config");
  return QDir::cleanPath(base + QStringLiteral("/arvsuperbonus"));
}

// Both tests are needed: access() grants root what the bits deny, while the bits know nothing of a
// read-only file system. For a missing file only the immediate folder is examined; if that is
// missing too, the answer is false.
bool AppContext::IsWritableFile(const QString& Path) {
  const QFileInfo info(Path);
  if (!info.exists()) {
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && ::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK) == 0 &&
           PermissionsGrantWrite(folder);
  }
  return ::access(QFile::encodeName(info.absoluteFilePath()).constData(), W_OK) == 0 &&
         PermissionsGrantWrite(info);
}

void AppContext::Load() {
  const QString system = SystemIniPath();
  // This can be true while system.ini does not exist, when its folder is writable; StoreDataPath
  // therefore tests for the file separately.
  HasAdminRights = IsWritableFile(system);
  // Clearing first keeps a repeated Load from leaving values of an earlier one behind.
  BinPath = TempPath = TestiPath = DataPath = SystemPath = CommonPath = ShadingSheetUrl = QString();
  keysMissing_ = true;
  if (QFileInfo::exists(system)) {
    const QSettings ini(system, QSettings::IniFormat);
    // Presence counts, not content: a key with an empty value still sets Found.
    const auto read = [&ini](const QString& Key, bool& Found) {
      if (ini.contains(Key)) Found = true;
      return ini.value(Key).toString();
    };
    bool found = false;
    BinPath = read(kProgramKey + QStringLiteral("BinPath"), found);
    TempPath = read(kProgramKey + QStringLiteral("TempPath"), found);
    TestiPath = read(kProgramKey + QStringLiteral("TestiPath"), found);
    DataPath = read(kProgramKey + QStringLiteral("DataPath"), found);
    SystemPath = read(kProgramKey + QStringLiteral("SystemPath"), found);
    // This flag and maker below are discarded, so a file holding only those two settings still
    // leaves KeysMissing() true. One of the five program paths is enough to make it false.
    bool optional = false;
    ShadingSheetUrl = read(kProgramKey + QStringLiteral("SchedaTecnicaSchermature"), optional);
    bool maker = false;
    CommonPath = read(kMakerKey + QStringLiteral("CommonPath"), maker);
    keysMissing_ = !found;
  }
  // A missing TempPath is made readable by its owner only.
  if (!TempPath.isEmpty() && !QFileInfo(TempPath).isDir() && QDir().mkpath(QFileInfo(TempPath).absolutePath()))
    ::mkdir(QFile::encodeName(TempPath).constData(), 0700);

  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  DocumentsPath = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void AppContext::LoadUseSkins(corvane::TDataSet& Impostazioni) {
  UseSkins = false;
  if (!Impostazioni.Active() || Impostazioni.IsEmpty()) return;
  if (corvane::TField* f = Impostazioni.FindField("USESKIN")) UseSkins = !f->IsNull() && f->AsBoolean();
}

// setValue only changes the settings object; sync writes the file and reveals a failure. DataPath
// is assigned after that check, so the field never runs ahead of the file.
bool AppContext::StoreDataPath(const QString& Path) {
  const QString system = SystemIniPath();
  if (!HasAdminRights || !QFileInfo::exists(system) || !IsWritableFile(system)) return false;
  QSettings ini(system, QSettings::IniFormat);
  ini.setValue(kProgramKey + QStringLiteral("DataPath"), Path);
  ini.sync();
  if (ini.status() != QSettings::NoError) return false;
  DataPath = Path;
  return true;
}

QStringList AppContext::ReadMru() const {
  const QSettings ini(UserIniPath(), QSettings::IniFormat);
  const QString joined = ini.value(kMruKey).toString();
  // Splitting an empty text would give a list with one empty path, hence the early return.
  if (joined.isEmpty()) return {};
  return joined.split(QStringLiteral("\r\n"));
}

// The whole list is replaced. An empty list is stored as empty text, which ReadMru turns back into
// an empty list.
bool AppContext::WriteMru(const QStringList& Paths) const {
  QDir().mkpath(ConfigFolder());
  QSettings ini(UserIniPath(), QSettings::IniFormat);
  ini.setValue(kMruKey, Paths.join(QStringLiteral("\r\n")));
  ini.sync();
  return ini.status() == QSettings::NoError;
}

// Null brings back the context's own object in each of these setters, so the getters never answer
// null.
void AppContext::SetProgressBar(IProgressBar* Value) { progressBar_ = Value ? Value : ownProgressBar_.get(); }
void AppContext::SetWindowList(IWindowList* Value) { windowList_ = Value ? Value : ownWindowList_.get(); }
void AppContext::SetCoverPanel(ICoverPanel* Value) { coverPanel_ = Value ? Value : ownCoverPanel_.get(); }

}  // namespace arv
