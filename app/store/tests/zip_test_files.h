// Files and zip archives for the packer's tests: bytes written and read
// back, folder listings, archives built entry by entry with libzip (names
// as given, links, stored or deflated data) and the zip tools of the
// system run on them.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace arv::testing_zip {

inline void WriteBytes(const QString& Path, const QByteArray& Bytes) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  ASSERT_EQ(f.write(Bytes), Bytes.size());
}

inline QByteArray ReadBytes(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder below Root, relative, sorted; folders end in "/".
inline QStringList TreeOf(const QString& Root) {
  QStringList out;
  QDirIterator it(Root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QString relative = QDir(Root).relativeFilePath(it.filePath());
    out << (it.fileInfo().isDir() && !it.fileInfo().isSymLink() ? relative + QLatin1Char('/') : relative);
  }
  out.sort();
  return out;
}

// Bytes that differ with Seed and deflate a little.
inline QByteArray Content(int Seed, int Size) {
  QByteArray bytes(Size, '\0');
  uint32_t x = 2463534242u + static_cast<uint32_t>(Seed);
  for (int i = 0; i < Size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(i % 3 == 0 ? 'a' + (x % 4) : x);
  }
  return bytes;
}

// Runs a program; answers its standard output, and the exit code in Code.
inline QByteArray RunTool(const QString& Program, const QStringList& Arguments, int* Code = nullptr,
                          const QString& Folder = QString()) {
  QProcess p;
  if (!Folder.isEmpty()) p.setWorkingDirectory(Folder);
  p.start(Program, Arguments);
  p.waitForFinished(60000);
  if (Code != nullptr) *Code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return p.readAllStandardOutput();
}

// The entry names that `unzip -Z1` lists, in archive order.
inline QStringList UnzipNames(const QString& Archive) {
  const QString out = QString::fromUtf8(RunTool(QStringLiteral("unzip"), {QStringLiteral("-Z1"), Archive}));
  return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// One entry of a built archive.
struct ZipEntry {
  std::string Name;
  QByteArray Data;
  bool Link = false;   // a Unix symbolic link to Data
  bool Stored = false;  // not deflated
  zip_flags_t NameFlags = ZIP_FL_ENC_RAW;
};

// Writes an archive with exactly these entries, names as given.
inline void BuildZip(const QString& Path, const std::vector<ZipEntry>& Entries) {
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(za, nullptr) << code;
  std::vector<QByteArray> keep;
  keep.reserve(Entries.size());
  for (const ZipEntry& e : Entries) {
    keep.push_back(e.Data);
    zip_source_t* src = zip_source_buffer(za, keep.back().constData(), keep.back().size(), 0);
    ASSERT_NE(src, nullptr);
    zip_int64_t index = zip_file_add(za, e.Name.c_str(), src, e.NameFlags);
    ASSERT_GE(index, 0) << e.Name << ": " << zip_strerror(za);
    const auto i = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(za, i, e.Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    if (e.Link) zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
  }
  ASSERT_EQ(zip_close(za), 0) << zip_strerror(za);
}

// The general-purpose flags of each central-directory entry, in order.
inline std::vector<uint16_t> CentralFlags(const QByteArray& Zip) {
  std::vector<uint16_t> flags;
  const QByteArray signature("PK\x01\x02", 4);
  for (qsizetype at = Zip.indexOf(signature); at >= 0 && at + 10 <= Zip.size(); at = Zip.indexOf(signature, at + 4))
    flags.push_back(static_cast<uint16_t>(static_cast<uint8_t>(Zip[at + 8]) | static_cast<uint8_t>(Zip[at + 9]) << 8));
  return flags;
}

}  // namespace arv::testing_zip
