// AttachmentFolder: the attachment files and the document register of one
// dossier's working folder. Lists, adds, renames, moves the stamp position
// of and deletes files named by AttachmentName; implements the
// IAttachmentLister of the pages by keeping the last list of each view.
// Messages go through the application services.
//
// Threads: the user-interface thread.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "app/dossier/attachment_lister.h"
#include "app/dossier/attachment_name.h"
#include "app/store/app_services.h"

namespace arv {

inline constexpr const char* kReservedAttachmentName =
    "Impossibile aggiungere il file \"%1\": il nome è riservato ai dati della pratica";
inline constexpr const char* kInvalidAttachmentName = "Nome dell'allegato non valido";
inline constexpr const char* kOwnerIdTooLarge =
    "Impossibile allegare il file: il numero del record supera 99999";

// One row of a list: column 0 the text shown, column 1 the full path.
struct AttachmentRow {
  QString Shown;
  QString Path;
  bool operator==(const AttachmentRow&) const = default;
};

class AttachmentFolder : public IAttachmentLister {
 public:
  AttachmentFolder(IAppServices& Services, QString WorkFolder);

  // The owner's files, in name order; the shown name drops the prefixes.
  QList<AttachmentRow> AttachmentList(int OwnerId, const QString& Tag) const;
  // The register's files, in name order, shown by their file name.
  QList<AttachmentRow> DocumentRegister() const;

  // Copies Source into the folder: OwnerId below 1 under its own name (a
  // name reserved to the dossier's data is refused with a message), else as
  // an attachment of the owner, turned into a PDF unless it is one; the PDF
  // takes the first free " (n)" name rather than replace another. Replace
  // lets the copy replace a same-named file (the dialog path). Answers the
  // new file's path, or "" when nothing was added.
  QString AddAttachmentFile(int OwnerId, const QString& Source, const QString& Tag, bool Replace = false);

  // Renames the attachment at Path to NewName + its old extension, keeping
  // owner and position. Refuses, with kInvalidAttachmentName and without
  // moving anything, an empty name, ".", "..", a "/", "\" or control
  // character, and a target that exists. Answers the new path or "".
  QString RenameAttachment(const QString& Path, const QString& NewName);

  // Sets the stamp position of the attachment at Path (the prefix at
  // characters 12 to 16). Answers the new path, or "" when the rename
  // failed or Path is no attachment.
  QString SetStampPosition(const QString& Path, StampPosition Position);

  // Deletes every attachment of each owner; answers how many were deleted.
  int DeleteOwnersAttachments(const QList<int>& OwnerIds, const QString& Tag);

  // IAttachmentLister: keeps the list for View.
  void LoadAttachmentList(const QString& View, int OwnerId, const QString& Tag) override;
  QList<AttachmentRow> Rows(const QString& View) const { return views_.value(View); }

  const QString& WorkFolder() const { return folder_; }

 private:
  QStringList FileNames() const;
  void Show(const QString& Text, MsgDlgType Type) const;

  IAppServices& services_;
  QString folder_;
  QMap<QString, QList<AttachmentRow>> views_;
};

}  // namespace arv
