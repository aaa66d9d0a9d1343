/*
 * Keeps attachments as plain files whose names carry the owner, the stamp position and the shown
 * name, so the folder itself is the only record of them. Listing scans the folder and parses each
 * name; renaming and moving the stamp parse the name, change one part, build it again and rename
 * the file. Nothing is cached except the lists kept per view, which stay as they were until that
 * view is loaded again. Failures are answered with an empty path, in some cases after a message.
 */
#include "app/dossier/attachment_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

#include "app/store/file_utils.h"
#include "app/ui/pdf_files.h"

namespace arv {
namespace {

// Refuses whatever could turn a typed name into a path to another folder, as the name is joined to
// the folder's path unchanged.
bool ValidNewName(const QString& Name) {
  if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..")) return false;
  for (const QChar C : Name)
    if (C == u'/' || C == u'\\' || C.category() == QChar::Other_Control) return false;
  return true;
}

}  // namespace

AttachmentFolder::AttachmentFolder(IAppServices& Services, QString WorkFolder)
    : services_(Services), folder_(std::move(WorkFolder)) {}

// The search pattern may also match directories, so the isFile test keeps them out of both lists.
QStringList AttachmentFolder::FileNames() const {
  QStringList Paths;
  FindFiles(folder_, QStringLiteral("*.*"), Paths, false);
  QStringList Names;
  for (const QString& Path : Paths) {
    const QFileInfo Info(Path);
    if (Info.isFile()) Names << Info.fileName();
  }
  return Names;
}

void AttachmentFolder::Show(const QString& Text, MsgDlgType Type) const {
  services_.MessageDialog(Text, Type, MsgDlgButton::Ok, MsgDlgBtn::Ok);
}

QList<AttachmentRow> AttachmentFolder::AttachmentList(int OwnerId, const QString& Tag) const {
  QList<AttachmentRow> Rows;
  if (OwnerId < 0 || OwnerId > kMaxAttachmentOwnerId) return Rows;
  const QString Prefix = AttachmentName::OwnerPrefix(Tag, OwnerId);
  for (const QString& Name : FileNames()) {
    // The prefix holds the padded id and the dash, so owner 12 ("00012-") cannot pick up the files
    // of owner 123 ("00123-").
    if (!Name.startsWith(Prefix)) continue;
    const auto Parsed = AttachmentName::Parse(Name);
    if (Parsed) Rows.append({Parsed->Shown, folder_ + u'/' + Name});
  }
  return Rows;
}

QList<AttachmentRow> AttachmentFolder::DocumentRegister() const {
  QList<AttachmentRow> Rows;
  for (const QString& Name : FileNames())
    if (IsDocumentRegisterFile(Name)) Rows.append({Name, folder_ + u'/' + Name});
  return Rows;
}

QString AttachmentFolder::AddAttachmentFile(int OwnerId, const QString& Source, const QString& Tag, bool Replace) {
  const QString SourceName = QFileInfo(Source).fileName();
  if (OwnerId > kMaxAttachmentOwnerId) {
    Show(QString::fromUtf8(kOwnerIdTooLarge), MsgDlgType::Error);
    return QString();
  }
  // Register documents keep their own name and share the folder with the tables, so names such as
  // "DATI.DAT" or "_SAL1.PDF" are refused before anything is copied.
  if (OwnerId < 1) {
    if (IsReservedDossierName(SourceName)) {
      Show(QString::fromUtf8(kReservedAttachmentName).arg(SourceName), MsgDlgType::Error);
      return QString();
    }
    const QString Target = folder_ + u'/' + SourceName;
    // QFile::copy does not overwrite, so the old file has to go first; without Replace an existing
    // target makes the copy fail and the answer is empty.
    if (Replace && QFileInfo::exists(Target)) QFile::remove(Target);
    return QFile::copy(Source, Target) ? Target : QString();
  }

  const QFileInfo SourceInfo(Source);
  const bool IsPdf = SourceInfo.suffix().toUpper() == QLatin1String("PDF");
  const QString Base = folder_ + u'/' + AttachmentName::OwnerPrefix(Tag, OwnerId) + SourceInfo.completeBaseName();
  QString Target = folder_ + u'/' + AttachmentName::OwnerPrefix(Tag, OwnerId) + SourceName;
  if (!IsPdf) {
    // The PDF the copy becomes must not replace another attachment.
    const QString Pdf = RegisterDocumentFile(services_, Base, QStringLiteral("PDF"), false, false);
    // Drops the four characters of ".PDF" and puts the source's extension back: a free name ending
    // in "plan (1).PDF" gives a copy ending in "plan (1).docx".
    Target = Pdf.left(Pdf.size() - 4) + u'.' + SourceInfo.suffix();
  }
  if (Replace && QFileInfo::exists(Target)) QFile::remove(Target);
  if (!QFile::copy(Source, Target)) return QString();
  if (IsPdf) return Target;
  try {
    return ConvertToPdf(Target);
  } catch (const EPdfError& Error) {
    // When the conversion fails the unconverted copy stays in the folder and its path is answered,
    // so the file still counts as attached.
    Show(QString::fromUtf8(Error.what()), MsgDlgType::Error);
    return Target;
  }
}

QString AttachmentFolder::RenameAttachment(const QString& Path, const QString& NewName) {
  const QFileInfo Info(Path);
  const auto Parsed = AttachmentName::Parse(Info.fileName());
  QString Target;
  if (Parsed && ValidNewName(NewName)) {
    AttachmentName Renamed = *Parsed;
    // The extension comes from the shown name and is added to what was typed: "plan.pdf" renamed
    // to "site" becomes "site.pdf". Typing "site.pdf" would give "site.pdf.pdf".
    const QString Suffix = QFileInfo(Parsed->Shown).suffix();
    Renamed.Shown = Suffix.isEmpty() ? NewName : NewName + u'.' + Suffix;
    Target = Info.absolutePath() + u'/' + Renamed.FileName();
  }
  // An empty Target stands for a name that does not parse or is not allowed. Typing the present
  // name is refused too, since that file exists.
  if (Target.isEmpty() || QFileInfo::exists(Target) || !QFile::rename(Path, Target)) {
    Show(QString::fromUtf8(kInvalidAttachmentName), MsgDlgType::Error);
    return QString();
  }
  return Target;
}

QString AttachmentFolder::SetStampPosition(const QString& Path, StampPosition Position) {
  const QFileInfo Info(Path);
  auto Parsed = AttachmentName::Parse(Info.fileName());
  if (!Parsed) return QString();
  Parsed->Position = Position;
  const QString Target = Info.absolutePath() + u'/' + Parsed->FileName();
  // Choosing the position the file already has counts as success; without this test the file would
  // be found to exist and the answer would be empty.
  if (Target == Path) return Target;
  if (QFileInfo::exists(Target) || !QFile::rename(Path, Target)) return QString();
  return Target;
}

int AttachmentFolder::DeleteOwnersAttachments(const QList<int>& OwnerIds, const QString& Tag) {
  int Deleted = 0;
  // Each owner's list is complete before its first file is removed, so the deletions cannot
  // disturb the scan.
  for (const int Owner : OwnerIds)
    for (const AttachmentRow& Row : AttachmentList(Owner, Tag))
      if (QFile::remove(Row.Path)) ++Deleted;
  return Deleted;
}

void AttachmentFolder::LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) {
  views_[View] = AttachmentList(OwnerId, Tag);
}

}  // namespace arv
