// Small CILAS forms made by the program's own generator
// (tools/make-cilas-forms) from rows the test writes, and the files of a
// folder tree, to see what a print leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace arv::interventions {

// Rows "IDUNICO,PADRE,ORDINE,TIPO,DESCRIZIONE,NOMECAMPO,TIPOCAMPO" (the
// header is added) written as the form Target.
inline void MakeCilasForm(const QString& Folder, const QString& Target, const QStringList& Rows) {
  const QString csv = Folder + QStringLiteral("/rows.csv");
  QFile f(csv);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("IDUNICO,PADRE,ORDINE,TIPO,DESCRIZIONE,NOMECAMPO,TIPOCAMPO\n");
  for (const QString& row : Rows) f.write(row.toUtf8() + '\n');
  f.close();
  QProcess tool;
  tool.start(QStringLiteral(ARV_PYTHON), {QStringLiteral(ARV_CILAS_FORMS_TOOL), QStringLiteral("--form"), csv, Target});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  QFile::remove(csv);
}

// Every file under Folder, relative to it, sorted.
inline QStringList FilesUnder(const QString& Folder) {
  QStringList out;
  QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << it.next().mid(Folder.size() + 1);
  out.sort();
  return out;
}

}  // namespace arv::interventions
