// What the dossier window takes from a drop: the local files of a file
// drop (other addresses are ignored) and the subjects of a companion drag,
// the MIME format "ZelcorDrag" of two text lines, the sender's process id
// and the folder of its table KEVO_COPY_SOGGETTI. The widget side reads
// the QMimeData; the rules here are tested without widgets.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace corvane {
class TDataSet;
}

namespace arv {

class IAppServices;

inline constexpr const char* kCompanionDragFormat = "ZelcorDrag";
inline constexpr const char* kCompanionSubjectsTable = "KEVO_COPY_SOGGETTI";

// The local files of Data's URLs, in their order.
QStringList LocalDroppedFiles(const QMimeData& Data);

// The folder a companion drag names: Text split at CR LF must be two
// lines, the first an integer other than OwnPid; else "".
QString CompanionDragFolder(const QString& Text, qint64 OwnPid);

// Appends to Subjects a copy of every record of KEVO_COPY_SOGGETTI in
// Folder, opened read-only and shared; NAZIONEDIRES empty or "ITALIA"
// (ignoring case) becomes "italiana". A missing folder or table adds
// nothing. An engine error is shown and the subjects appended by this call
// are deleted again. Answers how many were added.
int AppendCompanionSubjects(corvane::TDataSet& Subjects, const QString& Folder, IAppServices& Services);

}  // namespace arv
