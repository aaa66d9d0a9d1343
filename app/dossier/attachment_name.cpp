/*
 * Builds and takes apart attachment names, whose first eleven characters have a fixed layout: five
 * for the tag, five digits and a dash. Parse reads by those positions and FileName writes them
 * back in the same order, so changing one part and writing the name keeps the others. The same
 * tags also serve to keep attachments out of the document register, so a tag added to the table
 * affects both uses.
 */
#include "app/dossier/attachment_name.h"

#include <array>

namespace arv {
namespace {

constexpr std::array<const char*, 5> kTags = {"$SOG$", "$ECB$", "$SMB$", "$BFC$", "$DOC$"};

struct PrefixEntry {
  StampPosition Position;
  const char* Prefix;
};
// Every prefix is five characters long, which Parse relies on when it cuts one off.
constexpr std::array<PrefixEntry, 4> kPrefixes = {{{StampPosition::TopLeft, "[AS]-"},
                                                   {StampPosition::TopRight, "[AD]-"},
                                                   {StampPosition::BottomLeft, "[BS]-"},
                                                   {StampPosition::BottomRight, "[BD]-"}}};

// JNL: the commit journal that stays beside an open table.
constexpr std::array<const char*, 5> kTableExtensions = {"DAT", "IDX", "BLB", "LCK", "JNL"};
constexpr std::array<const char*, 3> kIssuedSal = {"_SAL1.PDF", "_SAL2.PDF", "_SALFINALE.PDF"};

}  // namespace

// Owner 42 with "$DOC$" gives "$DOC$00042-". A six-digit id would push the dash off index 10,
// where Parse looks for it.
QString AttachmentName::OwnerPrefix(const QString& Tag, int OwnerId) {
  return Tag + QStringLiteral("%1").arg(OwnerId, 5, 10, QLatin1Char('0')) + u'-';
}

std::optional<AttachmentName> AttachmentName::Parse(const QString& FileName) {
  // The length test comes first because it makes the fixed positions read below valid.
  if (FileName.size() < 11 || FileName.at(10) != u'-') return std::nullopt;
  AttachmentName Name;
  Name.Tag = FileName.left(5);
  if (!IsAttachmentTag(Name.Tag)) return std::nullopt;
  // Digits are checked one by one because toInt would also accept a sign, as in "+0042".
  for (int i = 5; i < 10; ++i)
    if (FileName.at(i) < u'0' || FileName.at(i) > u'9') return std::nullopt;
  Name.OwnerId = FileName.mid(5, 5).toInt();
  QString Rest = FileName.mid(11);
  // At most one prefix is taken: "[AS]-[BD]-x.pdf" gives TopLeft and the shown name "[BD]-x.pdf".
  for (const PrefixEntry& Entry : kPrefixes) {
    if (Rest.startsWith(QLatin1String(Entry.Prefix))) {
      Name.Position = Entry.Position;
      Rest = Rest.mid(5);
      break;
    }
  }
  Name.Shown = Rest;
  return Name;
}

QString AttachmentName::FileName() const { return OwnerPrefix(Tag, OwnerId) + StampPrefix(Position) + Shown; }

QString StampPrefix(StampPosition Position) {
  for (const PrefixEntry& Entry : kPrefixes)
    if (Entry.Position == Position) return QLatin1String(Entry.Prefix);
  return QString();
}

StampPosition EffectiveStampPosition(StampPosition Position) {
  return Position == StampPosition::None ? StampPosition::BottomRight : Position;
}

bool IsAttachmentTag(const QString& Tag) {
  for (const char* Known : kTags)
    if (Tag == QLatin1String(Known)) return true;
  return false;
}

QString CheckListAttachmentTag(const QString& CheckListTable) {
  if (CheckListTable == QLatin1String("ECOBONUS")) return QStringLiteral("$ECB$");
  if (CheckListTable == QLatin1String("SISMABONUS")) return QStringLiteral("$SMB$");
  return QStringLiteral("$BFC$");
}

bool IsDocumentRegisterFile(const QString& FileName) {
  const qsizetype Dot = FileName.lastIndexOf(u'.');
  // The extension follows the last dot, so "a.dat.pdf" counts as a PDF and a name ending in a dot
  // has none.
  const QString Extension = Dot < 0 ? QString() : FileName.mid(Dot + 1).toUpper();
  if (Extension.isEmpty()) return false;
  for (const char* Table : kTableExtensions)
    if (Extension == QLatin1String(Table)) return false;
  for (const char* Tag : kTags)
    if (FileName.startsWith(QLatin1String(Tag))) return false;
  // The whole name must match: "_sal1.pdf" is left out, but "X_SAL1.PDF" belongs to the register.
  const QString Upper = FileName.toUpper();
  for (const char* Sal : kIssuedSal)
    if (Upper == QLatin1String(Sal)) return false;
  return true;
}

}  // namespace arv
