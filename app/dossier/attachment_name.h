// AttachmentName: the one codec of attachment file names in a dossier's
// working folder: tag ("$SOG$", "$ECB$", "$SMB$", "$BFC$", "$DOC$"), the
// owner's IDUNICO in five digits, "-", an optional stamp-position prefix
// ("[AS]-", "[AD]-", "[BS]-", "[BD]-") and the shown name. Every list,
// rename and stamp reader goes through it. Also says which files of the
// folder belong to the document register.
//
// Threads: any (pure functions).
#pragma once

#include <QString>
#include <optional>

namespace arv {

enum class StampPosition { None, TopLeft, TopRight, BottomLeft, BottomRight };

inline constexpr int kMaxAttachmentOwnerId = 99999;

struct AttachmentName {
  QString Tag;
  int OwnerId = 0;
  StampPosition Position = StampPosition::None;
  QString Shown;  // the source file name with its extension

  // Tag + five-digit id + "-" (the first 11 characters of every name).
  // REQUIRES: 0 <= OwnerId <= kMaxAttachmentOwnerId.
  static QString OwnerPrefix(const QString& Tag, int OwnerId);
  // The parts of FileName (a bare name) when it begins with one of the five
  // tags (compared with case), five digits and "-"; else nothing.
  static std::optional<AttachmentName> Parse(const QString& FileName);
  // The bare file name.
  QString FileName() const;
};

// The four items of the position submenu, in menu order.
struct StampPositionItem {
  const char* Name;
  const char* Caption;
  StampPosition Position;
};
inline constexpr StampPositionItem kStampPositionItems[] = {
    {"MenuItemALLINEAMENTOALLEGATOAS", "In alto a sinistra", StampPosition::TopLeft},
    {"MenuItemALLINEAMENTOALLEGATOAD", "In alto a destra", StampPosition::TopRight},
    {"MenuItemALLINEAMENTOALLEGATOBS", "In basso a sinistra", StampPosition::BottomLeft},
    {"MenuItemALLINEAMENTOALLEGATOBD", "In basso a destra", StampPosition::BottomRight},
};

// "[AS]-", "[AD]-", "[BS]-", "[BD]-", "" for None.
QString StampPrefix(StampPosition Position);
// Where the stamp is printed: no prefix is bottom right.
StampPosition EffectiveStampPosition(StampPosition Position);
// True for the five tags, compared with case.
bool IsAttachmentTag(const QString& Tag);
// The tag of the check-list table: "ECOBONUS" "$ECB$", "SISMABONUS"
// "$SMB$", any other "$BFC$".
QString CheckListAttachmentTag(const QString& CheckListTable);
// A file of the document register: not a table file (".DAT", ".IDX",
// ".BLB", ".LCK", a commit journal ".JNL", no extension, compared without
// case), not an attachment
// (a name beginning with a tag, with case) and not an issued S.A.L.
// ("_SAL1.PDF", "_SAL2.PDF", "_SALFINALE.PDF", without case).
bool IsDocumentRegisterFile(const QString& FileName);
// A name the register keeps for the dossier's own data: the files
// IsDocumentRegisterFile leaves out.
inline bool IsReservedDossierName(const QString& FileName) { return !IsDocumentRegisterFile(FileName); }

}  // namespace arv
