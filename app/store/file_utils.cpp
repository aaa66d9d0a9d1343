/*
 * Lists, tests, deletes and writes files, and picks the path for a new register document. Listing
 * rests on a wildcard matcher; deletion first passes the path through DeletableTempEntry, which
 * resolves it and refuses what is not inside the temporary folder, and then removes the resolved
 * entry rather than the path as given. No state is kept between calls, so each answer reflects the
 * disk at that moment.
 */
#include "app/store/file_utils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "app/store/message_boxes.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace fs = std::filesystem;

namespace {

bool SameLetter(QChar A, QChar B) { return A == B || A.toCaseFolded() == B.toCaseFolded(); }

// "*" and "?" wildcards, letters without case; "*" backtracks to its last
// position only, which is enough for a match of runs.
bool WildcardMatch(QStringView Name, QStringView Mask) {
  // starMask is the place of the last "*" met, or -1 before the first; starName is where the name
  // resumes after the run that "*" currently covers.
  qsizetype n = 0, m = 0, starMask = -1, starName = 0;
  while (n < Name.size()) {
    if (m < Mask.size() && Mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < Mask.size() && (Mask[m] == u'?' || SameLetter(Mask[m], Name[n]))) {
      ++n;
      ++m;
    } else if (starMask >= 0) {
      // On a mismatch the last "*" takes one more character and the mask restarts behind it. For
      // "abab" against "*ab", the mask is used up after the first "ab", so the star grows to "a",
      // then to "ab", and the second "ab" matches.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < Mask.size() && Mask[m] == u'*') ++m;
  return m == Mask.size();
}

QString Joined(const QString& Folder, const QString& Name) {
  return Folder.endsWith(u'/') ? Folder + Name : Folder + u'/' + Name;
}

bool NameOrder(const QString& A, const QString& B) {
  const int c = A.compare(B, Qt::CaseInsensitive);
  // Names equal but for case are ordered by exact comparison, so "a" and "A" have a fixed order in
  // the list.
  return c != 0 ? c < 0 : A < B;
}

fs::path PathOf(const QString& Path) { return fs::path(Path.toStdString()); }

// Deletes P and, when it is a real folder, what it holds; links are removed
// as links. Failures are skipped.
void RemoveTree(const fs::path& P) {
  std::error_code ec;
  if (fs::symlink_status(P, ec).type() == fs::file_type::directory) {
    std::vector<fs::path> children;
    // The children are collected before the first is deleted, so the iterator does not walk a
    // folder that is changing.
    for (fs::directory_iterator it(P, ec), end; !ec && it != end; it.increment(ec)) children.push_back(it->path());
    for (const fs::path& child : children) RemoveTree(child);
  }
  // Removes a file, a link or an empty folder; a child that could not be deleted therefore keeps
  // its parent folder too.
  fs::remove(P, ec);
}

bool Exists(const QString& Path) {
  const QFileInfo info(Path);
  // exists() follows links and is false for a broken one, whose name is nevertheless taken.
  return info.exists() || info.isSymLink();
}

}  // namespace

bool MatchesFileMask(const QString& Name, const QString& Mask) {
  if (WildcardMatch(Name, Mask)) return true;
  // Dropping the final ".*" lets "LEG*.*" be tried as "LEG*", which matches "LEGGIMI".
  return Mask.endsWith(QStringLiteral(".*")) && !Name.contains(u'.') &&
         WildcardMatch(Name, QStringView(Mask).chopped(2));
}

void FindFiles(const QString& Folder, const QString& Mask, QStringList& List, bool Recursive) {
  const QDir dir(Folder);
  QStringList names =
      dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
  std::sort(names.begin(), names.end(), NameOrder);
  // Matches of this folder are listed before those of its subfolders. The descent below ignores
  // the mask, so "*.txt" also finds files in a folder named "docs".
  for (const QString& name : names)
    if (MatchesFileMask(name, Mask)) List.append(Joined(Folder, name));
  if (!Recursive) return;
  for (const QString& name : names) {
    const QFileInfo info(dir.filePath(name));
    if (info.isDir() && !info.isSymLink()) FindFiles(Joined(Folder, name), Mask, List, true);
  }
}

std::optional<fs::path> DeletableTempEntry(const QString& TempPath, const QString& Path) {
  if (TempPath.isEmpty() || Path.isEmpty()) return std::nullopt;
  std::error_code ec;
  const fs::path temp = fs::canonical(PathOf(TempPath), ec);
  if (ec || temp == temp.root_path()) return std::nullopt;
  // Normalising removes "." and ".." by text: "/t/w/a/.." becomes "/t/w/", whose empty last part
  // leads to the first branch below.
  const fs::path target = fs::absolute(PathOf(Path), ec).lexically_normal();
  if (ec) return std::nullopt;
  fs::path entry;
  if (target.filename().empty()) {
    // A trailing "/" names the folder itself, behind any link.
    entry = fs::canonical(target, ec);
  } else {
    // Resolving just the parent judges a link by where it lies, not by where it points.
    entry = fs::canonical(target.parent_path(), ec) / target.filename();
  }
  if (ec || entry.parent_path() == entry) return std::nullopt;
  const fs::path parent = entry.parent_path();
  // The added "/" keeps "/t/work2" from passing as a folder inside "/t/work".
  if (parent != temp && parent.native().rfind(temp.native() + "/", 0) != 0) return std::nullopt;
  if (!fs::exists(fs::symlink_status(entry, ec))) return std::nullopt;
  return entry;
}

bool DeleteFolderTree(const QString& TempPath, const QString& Path) {
  const std::optional<fs::path> entry = DeletableTempEntry(TempPath, Path);
  if (!entry) return false;
  RemoveTree(*entry);
  std::error_code ec;
  // RemoveTree reports no failures, so success is read from the disk; symlink_status also sees a
  // link whose target is gone.
  return !fs::exists(fs::symlink_status(*entry, ec));
}

bool FileExistsQuiet(const QString& Path) { return QFileInfo(Path).isFile(); }

bool DirectoryExistsQuiet(const QString& Path) { return QFileInfo(Path).isDir(); }

bool WriteLinesToFile(const QStringList& Lines, const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  for (const QString& line : Lines) {
    std::string bytes = corvane::Utf16ToWin1252(
        std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()), size_t(line.size())));
    bytes += "\r\n";
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) return false;
  }
  // Flushing brings out errors of buffered bytes, such as a full disk, before success is reported.
  return file.flush() && file.error() == QFileDevice::NoError;
}

QString RegisterDocumentFile(IAppServices& Services, const QString& BasePath, const QString& Extension, bool Overwrite,
                             bool Ask) {
  const QString suffix = u'.' + Extension;
  const QString plain = BasePath + suffix;
  auto numbered = [&](int n) { return BasePath + QStringLiteral(" (") + QString::number(n) + u')' + suffix; };
  auto firstFree = [&] {
    if (!Exists(plain)) return plain;
    for (int n = 1;; ++n)
      if (!Exists(numbered(n))) return numbered(n);
  };

  // Chosen before the question because the message shows the name that answering No would give.
  const QString freeName = firstFree();
  ModalResult answer = ModalResult::Yes;
  if (Overwrite) {
    if (Exists(plain)) QFile::remove(plain);
  } else if (Exists(plain)) {
    if (Ask) {
      QString shown = QFileInfo(freeName).fileName();
      shown.chop(suffix.size());
      answer = AskYesNoCancel(Services,
                              QStringLiteral("Documento già esistente nel registro documenti. Sovrascrivere? "
                                             "(Premendo NO verrà creato il documento \"") +
                                  shown + QStringLiteral("\")"),
                              MsgDlgBtn::Yes);
    } else {
      answer = ModalResult::No;
    }
    if (answer == ModalResult::Yes) QFile::remove(plain);
  }
  if (answer == ModalResult::Cancel) return QString::fromLatin1(kOperationCancelled);
  // Also reached after Yes; if the plain file could not be removed, the search goes on with
  // numbered names.
  if (!Exists(plain)) return plain;
  for (int n = 1;; ++n) {
    const QString candidate = numbered(n);
    if (Overwrite && Exists(candidate)) QFile::remove(candidate);
    if (!Exists(candidate)) return candidate;
  }
}

}  // namespace arv
