/*
 * Turns drop data into what the dossier can use: paths from URLs, a folder from the companion's
 * two-line text, and subject records copied from that folder's table. The text function answers ""
 * for text it refuses, which the copying function takes as nothing to do. The copy keeps the ids
 * of the rows it has posted, so that an engine error part way can be undone.
 */
#include "app/dossier/dossier_drops.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>
#include <exception>
#include <vector>

#include "app/store/app_services.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

QStringList LocalDroppedFiles(const QMimeData& Data) {
  QStringList files;
  for (const QUrl& url : Data.urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  return files;
}

QString CompanionDragFolder(const QString& Text, qint64 OwnPid) {
  const QStringList lines = Text.split(QStringLiteral("\r\n"));
  // A trailing CR LF makes a third, empty piece, so such text is refused.
  if (lines.size() != 2) return {};
  bool number = false;
  const qint64 sender = lines.at(0).trimmed().toLongLong(&number);
  if (!number || sender == OwnPid) return {};
  return lines.at(1);
}

int AppendCompanionSubjects(corvane::TDataSet& Subjects, const QString& Folder, IAppServices& Services) {
  if (Folder.isEmpty() || !QDir(Folder).exists()) return 0;
  BusyCursor busy(Services);
  std::vector<int64_t> added;
  try {
    corvane::TCorvaneTable source(nullptr);
    source.SetDatabaseName(QDir(Folder).absolutePath().toStdString());
    source.SetTableName(kCompanionSubjectsTable);
    source.SetReadOnly(true);
    if (!source.Exists()) return 0;
    source.Open();
    for (source.First(); !source.Eof(); source.Next()) {
      CopyRecordFields(source, Subjects, true, false);
      corvane::TField* nation = Subjects.FieldByName("NAZIONEDIRES");
      const QString value = QString::fromStdString(nation->AsString()).trimmed();
      if (value.isEmpty() || value.compare(QStringLiteral("ITALIA"), Qt::CaseInsensitive) == 0)
        nation->SetAsString("italiana");
      Subjects.Post();
      added.push_back(VariantToIntSafe(Subjects.FieldByName("IDUNICO")->AsVariant()));
    }
    source.Close();
  } catch (const std::exception& error) {
    // A row that failed before Post has no id in added, so its open edit is cancelled here, before
    // locating the posted rows moves the cursor.
    if (Subjects.State() == corvane::dsInsert || Subjects.State() == corvane::dsEdit)
      Subjects.Cancel();
    for (int64_t id : added)
      if (LocateInteger(Subjects, "IDUNICO", id)) Subjects.Delete();
    ShowError(Services, QString::fromStdString(error.what()));
    return 0;
  }
  return static_cast<int>(added.size());
}

}  // namespace arv
