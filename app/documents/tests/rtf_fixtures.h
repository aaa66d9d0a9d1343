// Small inputs shared by the document tests: a 3 x 2 PNG, files in the
// test's temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace arv::testing_rtf {

// A valid 3 x 2 pixel PNG (red).
inline const char* const kPngHex =
    "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc000410c70160041d205"
    "fb87f0b9480000000049454e44ae426082";

inline QByteArray PngBytes() { return QByteArray::fromHex(kPngHex); }

// A path in the test binary's temporary folder (removed when the tests end).
inline QString TempFile(const QString& Name) {
  const char* root = std::getenv("ARV_TEST_ROOT");
  QDir dir(QString::fromLocal8Bit(root ? root : "/tmp"));
  return dir.filePath(Name);
}

inline QString WriteTempFile(const QString& Name, const QByteArray& Data) {
  const QString path = TempFile(Name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(Data);
  return path;
}

}  // namespace arv::testing_rtf
