/*
 * Finds the running tray helper, works out from its version which messages it understands, and
 * locates the socket it listens on. DetectTrayHelper fills the state that FindTrayHelperWindow
 * later reads, so it has to run first. For helpers on the older protocol it also registers message
 * names in a table kept for the life of the process, which one mutex guards.
 */
#include "app/store/tray_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <mutex>

#include "app/store/processes.h"

namespace arv {

namespace {

std::mutex& NamesMutex() {
  static std::mutex m;
  return m;
}
// Read or change the map only with NamesMutex held, as both functions below do.
QMap<QString, int64_t>& Names() {
  static QMap<QString, int64_t> names;
  return names;
}
QString NameKey(const QString& Name) {
  QString key = Name;
  // Folds just a to z, so names that differ in the case of an accented letter stay different.
  for (QChar& c : key)
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 'a' + 'A');
  return key;
}

}  // namespace

bool IAppServices::GetFileVersionNumbers(const QString& Path, FileVersion& Version) {
  // The version comes from a text file beside the executable, named like it plus ".version". On
  // failure Version keeps what the caller put in it.
  QFile file(Path + QStringLiteral(".version"));
  if (Path.isEmpty() || !file.open(QIODevice::ReadOnly)) return false;
  static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\.(\\d{1,5})\\s*$"));
  const QRegularExpressionMatch m = pattern.match(QString::fromLatin1(file.read(64)));
  if (!m.hasMatch()) return false;
  Version = {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
  return true;
}

int64_t RegisterWindowMessage(const QString& Name) {
  std::lock_guard lock(NamesMutex());
  const QString key = NameKey(Name);
  auto it = Names().constFind(key);
  if (it != Names().cend()) return *it;
  // Entries are never removed, so the size gives an unused number: the first name gets 0xC000, the
  // second 0xC001.
  const int64_t id = 0xC000 + Names().size();
  Names().insert(key, id);
  return id;
}

int64_t RegisteredWindowMessage(const QString& Name) {
  std::lock_guard lock(NamesMutex());
  return Names().value(NameKey(Name), -1);
}

TrayHelperState DetectTrayHelper(IAppServices& Services) {
  TrayHelperState state;
  state.ExePath = FindProcessExePath(Services, QString::fromLatin1(TrayHelperExeName));
  if (state.ExePath.isEmpty()) return state;
  FileVersion v{1, 0, 8, 1};
  Services.GetFileVersionNumbers(state.ExePath, v);
  const bool within10 = v.Major == 1 && v.Minor == 0;
  state.TrayHelperUsesAppMessages = within10 && ((v.Release == 8 && v.Build >= 1) || v.Release > 8);
  state.TrayHelperRunning = true;
  state.TrayHelperImportsDossiers = within10 && ((v.Release == 9 && v.Build > 2) || v.Release > 9);
  if (!state.TrayHelperUsesAppMessages) {
    state.MsgSubjects = RegisterWindowMessage(QString::fromLatin1(TrayMsgSubjectsName));
    state.MsgSingle = RegisterWindowMessage(QString::fromLatin1(TrayMsgSingleName));
    state.MsgOrg = RegisterWindowMessage(QString::fromLatin1(TrayMsgOrgName));
  }
  return state;
}

bool FindTrayHelperWindow(IAppServices& Services, const TrayHelperState& State, const QString& TempPath,
                          TFindWindowRec& Search) {
  if (!State.TrayHelperUsesAppMessages) return false;
  const QList<ProcessInfo> processes = Services.Processes();
  // QDir::System is what makes Qt list sockets; sorting by name fixes which match comes first.
  const QFileInfoList entries = QDir(TempPath).entryInfoList(QDir::System | QDir::Files, QDir::Name);
  for (const QFileInfo& entry : entries) {
    const QString name = entry.fileName();
    // Splits at the last dash, so "my-app-120" gives "my-app" and pid 120.
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    bool ok = false;
    const qint64 pid = dash > 0 ? name.mid(dash + 1).toLongLong(&ok) : 0;
    if (!ok || pid <= 0) continue;
    QString exe;
    for (const ProcessInfo& p : processes)
      if (p.Pid == pid) exe = p.Executable;
    // A socket may outlive its process and the pid pass to another program, so the running
    // executable's file name must also match.
    if (exe.isEmpty() || NameKey(QFileInfo(exe).fileName()) != NameKey(name.left(dash))) continue;
    const bool match = exe == Search.ModuleToFind ||
                       (!Search.ModuleToFind.isEmpty() && exe.compare(Search.ModuleToFind, Qt::CaseInsensitive) == 0);
    if (match) {
      Search.FoundHWnd = entry.filePath();
      return true;
    }
  }
  return false;
}

}  // namespace arv
