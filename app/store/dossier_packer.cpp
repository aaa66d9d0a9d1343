/*
 * Packs a working folder into one archive file and unpacks an archive into a fresh numbered
 * folder. A save lists the folder, probes each file for exclusive use, collects the entries,
 * writes them to a temporary file beside the destination and then swaps it in by renaming. An
 * unpack creates its folder before it looks at the archive, so a missing archive still yields an
 * empty folder. System failures that stop the work are raised as EInOutError with the errno value,
 * while the probes for use answer false instead. The list of skipped documents lives in the shared
 * context and so outlives the TRoutFile that filled it.
 */
#include "app/store/dossier_packer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/store/file_descriptor.h"
#include "engine/storage/corvane_engine_instance.h"

namespace arv {

namespace {

std::string Encode(const QString& Path) {
  const QByteArray bytes = QFile::encodeName(Path);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Serves messages and suffix tests; Salva keeps the raw bytes for opening and naming entries, so
// nothing depends on a name surviving the round trip.
QString Decode(const std::string& Path) { return QFile::decodeName(QByteArray(Path.data(), qsizetype(Path.size()))); }

[[noreturn]] void RaiseOs(const QString& Text, int Code) {
  throw EInOutError((Text + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(Code))).toStdString(), Code);
}

// Keeps a lone "/": "/tmp/x//" becomes "/tmp/x" and "///" becomes "/". An empty path stays empty,
// which CreateWorkingFolder relies on for its check.
QString WithoutTrailingSlash(QString Path) {
  while (Path.size() > 1 && Path.endsWith(QLatin1Char('/'))) Path.chop(1);
  return Path;
}

bool EndsWithNoCase(const std::string& Name, const char* Suffix) {
  const size_t n = std::strlen(Suffix);
  // The length test must come first, or the pointer would start before the beginning of a name
  // shorter than the suffix.
  return Name.size() >= n && strncasecmp(Name.c_str() + Name.size() - n, Suffix, n) == 0;
}

// The names of the regular files at the top of Folder that a dossier
// archive holds, in byte order: no dot-files, links, folders or lock files.
std::vector<std::string> PackableFiles(const std::string& Folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(Folder.c_str()), &::closedir);
  if (!dir) RaiseOs(QStringLiteral("Impossibile leggere la cartella ") + Decode(Folder), errno);
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    // The dot test also drops the "." and ".." entries that readdir delivers.
    if (name.empty() || name[0] == '.' || EndsWithNoCase(name, ".LCK")) continue;
    struct stat st;
    // Without AT_SYMLINK_NOFOLLOW a link to a regular file would pass as one. A file that vanishes
    // after readdir fails the call and is skipped silently.
    if (::fstatat(::dirfd(dir.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      names.push_back(name);
  }
  // readdir gives no fixed order; sorting makes the entry order depend on the names alone.
  std::sort(names.begin(), names.end());
  return names;
}

// A rename is sure to survive a power loss only once its folder is synced. This is best effort:
// the new archive is already in place, so a failure here raises nothing.
void SyncFolder(const std::string& Path) {
  const size_t slash = Path.rfind('/');
  // "a.KQ7" gives ".", "/a.KQ7" gives "/" and "/x/a.KQ7" gives "/x".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : Path.substr(0, slash);
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.Valid()) ::fsync(dir.Get());
}

// Puts the complete new archive Temp in Dest's place; Dest, when present,
// becomes its backup first (a failed move does not stop the save). When
// the last rename fails the old archive goes back and Temp is removed.
void ReplaceArchive(const std::string& Temp, const QString& DestPath) {
  const std::string dest = Encode(DestPath);
  const std::string backup = Encode(BackupArchiveName(DestPath));
  bool moved = false;
  struct stat st;
  // lstat examines the name itself, so a symbolic link at dest is moved to the backup as a link,
  // even when its target is gone.
  if (::lstat(dest.c_str(), &st) == 0) {
    ::unlink(backup.c_str());
    moved = ::rename(dest.c_str(), backup.c_str()) == 0;
  }
  // If the move to the backup failed, dest is still there and this rename replaces it in one step.
  if (::rename(Temp.c_str(), dest.c_str()) != 0) {
    // The calls that clean up below may overwrite errno, so the cause is saved first.
    const int code = errno;
    if (moved) ::rename(backup.c_str(), dest.c_str());
    ::unlink(Temp.c_str());
    RaiseOs(QStringLiteral("Impossibile scrivere ") + DestPath, code);
  }
  SyncFolder(dest);
}

}  // namespace

bool IsOpenInEngine(const std::string& Path) {
  // Comes first so that the current engine is asked for only when one exists.
  if (!corvane::EngineInstanceExists()) return false;
  corvane::TFileRegistry& registry = corvane::CurrentDataEngine()->FileRegistry();
  size_t index = 0;
  if (registry.FindFile(Path, false, index)) return true;
  std::error_code error;
  // Resolves links and ".." parts, so a file the engine opened under another spelling is found
  // too. If that fails, error is set and the answer is false.
  const std::string canonical = std::filesystem::weakly_canonical(Path, error).string();
  return !error && canonical != Path && registry.FindFile(canonical, false, index);
}

QString BackupArchiveName(const QString& ArchivePath) {
  const qsizetype slash = ArchivePath.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = ArchivePath.lastIndexOf(QLatin1Char('.'));
  // Covers a name with no dot, where both positions may be -1, and a dot that belongs to a folder:
  // "/a.b/c" has its dot at 2 and its last slash at 4, giving "/a.b/c.~".
  if (dot <= slash) return ArchivePath + QStringLiteral(".~");
  // mid takes at most two characters, so a shorter extension is no special case: "x.Z" becomes
  // "x.~Z".
  return ArchivePath.left(dot + 1) + QLatin1Char('~') + ArchivePath.mid(dot + 1, 2);
}

QString CreateWorkingFolder(const QString& TempPath) {
  const QString base = WithoutTrailingSlash(TempPath);
  if (base.isEmpty()) RaiseOs(QStringLiteral("Cartella temporanea non impostata"), ENOENT);
  // For the root the prefix is empty, giving "/1" rather than "//1".
  const QString prefix = base == QStringLiteral("/") ? QString() : base;
  for (qint64 n = 1;; ++n) {
    // mkdir is both the test and the claim, so two processes cannot get the same number. With 1
    // and 2 taken, the third pass returns folder 3; mode 0700 keeps it to the owner.
    const QString path = prefix + QLatin1Char('/') + QString::number(n);
    if (::mkdir(Encode(path).c_str(), 0700) == 0) return path;
    if (errno != EEXIST) RaiseOs(QStringLiteral("Impossibile creare la cartella di lavoro ") + path, errno);
  }
}

bool IsTableFileName(const QString& FileName) {
  return FileName.endsWith(QStringLiteral(".DAT"), Qt::CaseInsensitive) ||
         FileName.endsWith(QStringLiteral(".IDX"), Qt::CaseInsensitive) ||
         FileName.endsWith(QStringLiteral(".BLB"), Qt::CaseInsensitive);
}

bool CanTakeExclusively(const std::string& Path) {
  // A write lock needs write access; a read-only file is tested with a read
  // lock, which still meets every writer's lock.
  short type = F_WRLCK;
  // O_NONBLOCK keeps the open from waiting on a pipe, and O_NOFOLLOW makes a link fail, which
  // counts as not available.
  FileDescriptor fd(::open(Path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid() && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    type = F_RDLCK;
    fd = FileDescriptor(::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  }
  if (!fd.Valid()) return false;
  struct stat st;
  if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // flock and fcntl locks do not see each other on a local Linux file system, so both kinds are
  // tried. flock grants LOCK_EX on a read-only descriptor as well.
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct flock lock;
  // Zero start and length cover the whole file however far it grows, and an OFD lock requires
  // l_pid to be 0.
  std::memset(&lock, 0, sizeof lock);
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  // An OFD lock belongs to the open file description, so it also collides with locks this same
  // process holds through other descriptors; a classic fcntl lock would not.
  if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) return false;
  return !IsOpenInEngine(Path);
}

bool TRoutFile::ConfirmProcessItem(const QString& FileName, const std::string& Path) {
  if (CanTakeExclusively(Path)) return true;
  // A document in use may be missing from the archive, but a table file may not. Salva confirms
  // all files before it writes, so this raise comes before any output exists.
  if (IsTableFileName(FileName))
    throw EInOutError(("Impossibile salvare la pratica: il file " + FileName + " è in uso").toStdString(), EBUSY);
  context_.cFilesInUso += QStringLiteral("- ") + FileName + QStringLiteral("\r\n");
  return false;
}

void TRoutFile::Salva(const QString& cSourceDirName, const QString& cDestFileName) {
  context_.cFilesInUso.clear();
  BusyCursor busy(services_);
  struct stat st;
  // ReplaceArchive would otherwise rename a folder of that name to the backup name. stat follows
  // links, so a link to a folder is refused as well.
  if (::stat(Encode(cDestFileName).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    RaiseOs(QStringLiteral("Impossibile scrivere ") + cDestFileName, EISDIR);
  const std::string folder = Encode(WithoutTrailingSlash(cSourceDirName));
  std::vector<PackEntry> entries;
  for (const std::string& name : PackableFiles(folder)) {
    const std::string path = folder + "/" + name;
    if (ConfirmProcessItem(Decode(name), path)) entries.push_back({name, path});
  }
  // Being in the destination's folder keeps the later rename within one file system, and the
  // process number separates programs saving at the same time.
  const std::string temp = Encode(cDestFileName) + ".tmp-" + std::to_string(::getpid());
  WriteArchive(temp, entries, ReadFault);
  ReplaceArchive(temp, cDestFileName);
}

void TRoutFile::ArchiveProgress(int Progress) {
  // Apri passes this callback to the extraction whether or not a bar was asked for; the flag is
  // what keeps a hidden bar still.
  if (progressShown_) context_.ProgressBar()->SetPosition(Progress);
}

QString TRoutFile::Apri(const QString& cSourceFileName, bool lProgressBar) {
  refused_.clear();
  workingFolder_.clear();
  const QString folder = CreateWorkingFolder(context_.TempPath);
  // Set before anything else can raise, so a caller can still find a partly filled folder
  // afterwards.
  workingFolder_ = folder;
  const std::string archivePath = Encode(cSourceFileName);
  struct stat st;
  // Other stat failures, such as a denied folder, go on to OpenArchive instead of passing for a
  // missing archive.
  if (::stat(archivePath.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return folder;
  ArchiveHandle archive = OpenArchive(archivePath);

  IProgressBar* bar = context_.ProgressBar();
  if (lProgressBar) {
    bar->SetPosition(0);
    bar->SetMaximum(100);
  }
  bar->SetVisible(lProgressBar);
  progressShown_ = lProgressBar;
  // A destructor does the hiding so that it also happens when the extraction throws.
  struct HideBar {
    TRoutFile& self;
    IProgressBar* bar;
    ~HideBar() {
      self.progressShown_ = false;
      bar->SetVisible(false);
    }
  } hide{*this, bar};
  BusyCursor busy(services_);

  FileDescriptor dir(::open(Encode(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.Valid()) RaiseOs(QStringLiteral("Impossibile aprire la cartella di lavoro ") + folder, errno);
  const bool restorePaths = cSourceFileName.endsWith(QStringLiteral(".PGX"), Qt::CaseInsensitive);
  const std::vector<std::string> refused = ExtractEntries(archive.get(), dir.Get(), restorePaths, archivePath,
                                                          [this](int Progress) { ArchiveProgress(Progress); });
  for (const std::string& name : refused)
    refused_ += QStringLiteral("- ") + QString::fromUtf8(name) + QStringLiteral("\r\n");
  return folder;
}

void SaveDossierFile(AppContext& Context, IAppServices& Services, const QString& Folder, const QString& ArchivePath) {
  TRoutFile packer(Context, Services);
  packer.Salva(Folder, ArchivePath);
}

void OpenDossierFile(AppContext& Context, IAppServices& Services, const QString& ArchivePath, bool ShowProgress,
                     QString& Folder, QString* RefusedEntries) {
  TRoutFile packer(Context, Services);
  // When Apri throws, neither Folder nor RefusedEntries is assigned.
  Folder = packer.Apri(ArchivePath, ShowProgress);
  if (RefusedEntries != nullptr) *RefusedEntries = packer.RefusedEntries();
}

}  // namespace arv
