// Attachment names, lists, the document register, adding, renaming,
// stamp positions and deleting attachments in a working folder.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/dossier/attachment_folder.h"
#include "app/dossier/attachment_name.h"
#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// When Parsed is false the fields after it are not compared. Position is None both for a name
// without a position mark and for one whose mark is unknown.
struct ParseCase {
  const char* FileName;
  bool Parsed;
  const char* Tag;
  int OwnerId;
  StampPosition Position;
  const char* Shown;
};

class AttachmentNameParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AttachmentNameParse, SplitsAndRebuilds) {
  const ParseCase& Case = GetParam();
  const auto Name = AttachmentName::Parse(QString::fromUtf8(Case.FileName));
  ASSERT_EQ(Name.has_value(), Case.Parsed);
  if (!Case.Parsed) return;
  EXPECT_EQ(Name->Tag, QString::fromUtf8(Case.Tag));
  EXPECT_EQ(Name->OwnerId, Case.OwnerId);
  EXPECT_EQ(Name->Position, Case.Position);
  EXPECT_EQ(Name->Shown, QString::fromUtf8(Case.Shown));
  // Putting the parts together again must give the very name that was parsed, so nothing may be
  // lost or normalised on the way, such as the case of the extension.
  EXPECT_EQ(Name->FileName(), QString::fromUtf8(Case.FileName));
}

// A name is a known tag, five digits, a dash, an optional bracketed position with its own dash,
// and the shown name. The unknown mark [XX] is no error but stays in the shown name, so that the
// name can be rebuilt. Refused are a lower-case tag, four digits, a letter among the digits, an
// unknown tag and a name without a tag.
INSTANTIATE_TEST_SUITE_P(
    Names, AttachmentNameParse,
    ::testing::Values(ParseCase{"$SOG$00012-contratto.PDF", true, "$SOG$", 12, StampPosition::None, "contratto.PDF"},
                      ParseCase{"$SOG$00012-[AD]-contratto.PDF", true, "$SOG$", 12, StampPosition::TopRight,
                                "contratto.PDF"},
                      ParseCase{"$ECB$99999-[BS]-a.pdf", true, "$ECB$", 99999, StampPosition::BottomLeft, "a.pdf"},
                      ParseCase{"$DOC$00007-[XX]-b.PDF", true, "$DOC$", 7, StampPosition::None, "[XX]-b.PDF"},
                      ParseCase{"$sog$00012-a.pdf", false, "", 0, StampPosition::None, ""},
                      ParseCase{"$SOG$0012-a.pdf", false, "", 0, StampPosition::None, ""},
                      ParseCase{"$SOG$0001a-a.pdf", false, "", 0, StampPosition::None, ""},
                      ParseCase{"$XYZ$00012-a.pdf", false, "", 0, StampPosition::None, ""},
                      ParseCase{"00001-PAG001.PDF", false, "", 0, StampPosition::None, ""}));

TEST(AttachmentName, PrefixTagsAndPositions) {
  // The owner id is padded with zeros to five digits, so 12 becomes 00012 and the prefix of one
  // owner cannot be the start of another's.
  EXPECT_EQ(AttachmentName::OwnerPrefix(QStringLiteral("$SOG$"), 12), QStringLiteral("$SOG$00012-"));
  EXPECT_EQ(CheckListAttachmentTag(QStringLiteral("ECOBONUS")), QStringLiteral("$ECB$"));
  EXPECT_EQ(CheckListAttachmentTag(QStringLiteral("SISMABONUS")), QStringLiteral("$SMB$"));
  EXPECT_EQ(CheckListAttachmentTag(QStringLiteral("BONUSFACCIATE")), QStringLiteral("$BFC$"));
  // None means that the name carries no mark; for stamping it counts as bottom right. A position
  // that is set passes through unchanged.
  EXPECT_EQ(EffectiveStampPosition(StampPosition::None), StampPosition::BottomRight);
  EXPECT_EQ(EffectiveStampPosition(StampPosition::TopLeft), StampPosition::TopLeft);
}

struct RegisterCase {
  const char* FileName;
  bool Listed;
};

class DocumentRegisterFilter : public ::testing::TestWithParam<RegisterCase> {};

TEST_P(DocumentRegisterFilter, ListsOnlyRegisterFiles) {
  EXPECT_EQ(IsDocumentRegisterFile(QString::fromUtf8(GetParam().FileName)), GetParam().Listed)
      << GetParam().FileName;
}

// Table files are kept out by their extension in either case, as are names with no extension or an
// empty one, attachments, and the _SAL1, _SAL2 and _SALFINALE documents. "$sog$00001-a.pdf" is
// listed because its lower-case tag makes it no attachment name, and _SAL3.PDF because it is not
// one of the reserved names.
INSTANTIATE_TEST_SUITE_P(Files, DocumentRegisterFilter,
                         ::testing::Values(RegisterCase{"DATI.DAT", false}, RegisterCase{"unita.idx", false},
                                           RegisterCase{"A.BLB", false}, RegisterCase{"B.LCK", false},
                                           RegisterCase{"DATI.dat.jnl", false},
                                           RegisterCase{"LEGGIMI", false}, RegisterCase{"fine.", false},
                                           RegisterCase{"$DOC$00001-f.PDF", false},
                                           RegisterCase{"_SAL2.PDF", false}, RegisterCase{"_sal1.pdf", false},
                                           RegisterCase{"_SALFINALE.PDF", false},
                                           RegisterCase{"Relazione.docx", true},
                                           RegisterCase{"00001-PAG001.PDF", true},
                                           RegisterCase{"$sog$00001-a.pdf", true},
                                           RegisterCase{"_SAL3.PDF", true}));

class AttachmentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work_.isValid());
    ASSERT_TRUE(source_.isValid());
  }
  QString Work(const QString& Name) const { return work_.path() + u'/' + Name; }
  static QString Write(const QString& Path, const QByteArray& Content) {
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Content);
    return Path;
  }
  static QByteArray Read(const QString& Path) {
    QFile File(Path);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
  }
  QString Touch(const QString& Name, const QByteArray& Content = "x") const { return Write(Work(Name), Content); }
  // Sources live in a directory of their own, so a test can tell the file that was added from its
  // copy in the working folder.
  QString SourceFile(const QString& Name, const QByteArray& Content = "") const {
    return Write(source_.path() + u'/' + Name, Content);
  }
  // Draws a red block of 60 by 40 pixels on white. QImage picks the format from the extension in
  // Name, so the name must end in one that it can write.
  QString Picture(const QString& Name) const {
    QImage Image(120, 80, QImage::Format_RGB32);
    Image.fill(Qt::white);
    for (int y = 20; y < 60; ++y)
      for (int x = 30; x < 90; ++x) Image.setPixel(x, y, qRgb(200, 30, 30));
    const QString Path = source_.path() + u'/' + Name;
    EXPECT_TRUE(Image.save(Path));
    return Path;
  }
  QStringList Shown(const QList<AttachmentRow>& Rows) const {
    QStringList Names;
    for (const AttachmentRow& Row : Rows) Names << Row.Shown;
    return Names;
  }

  QTemporaryDir work_, source_;
  FakeAppServices services_;
  // Built from services_ and work_, so it has to stay declared after them: members are initialised
  // in the order of their declaration.
  AttachmentFolder folder_{services_, work_.path()};
};

TEST_F(AttachmentFolderTest, ListsOnlyTheOwnersFilesWithoutPrefixes) {
  Touch(QStringLiteral("$SOG$00004-[AS]-delega.PDF"));
  Touch(QStringLiteral("$SOG$00004-ci.PDF"));
  // Owner 40 and the other tag are near misses: a search for the bare number, or for the number
  // without its tag, would list them as well.
  Touch(QStringLiteral("$SOG$00040-x.PDF"));
  Touch(QStringLiteral("$ECB$00004-y.PDF"));
  const auto Rows = folder_.AttachmentList(4, QStringLiteral("$SOG$"));
  // In file-name order: "[" sorts before the letters.
  EXPECT_EQ(Shown(Rows), (QStringList{QStringLiteral("delega.PDF"), QStringLiteral("ci.PDF")}));
  EXPECT_EQ(Rows.at(0).Path, Work(QStringLiteral("$SOG$00004-[AS]-delega.PDF")));
  // Attachments never show in the document register, although both kinds of file lie in the same
  // folder.
  EXPECT_EQ(Shown(folder_.DocumentRegister()), QStringList());

  // The loaded list is kept under the name of the grid, and Rows returns it under that name with
  // the same rows as the direct call.
  folder_.LoadAttachmentList(QStringLiteral("cxGridSOGALLEGATITableView1"), 4, QStringLiteral("$SOG$"));
  EXPECT_EQ(folder_.Rows(QStringLiteral("cxGridSOGALLEGATITableView1")), Rows);
}

TEST_F(AttachmentFolderTest, PositionOfListedFilesAndMovingIt) {
  const QString First = Touch(QStringLiteral("$SOG$00004-[AS]-delega.PDF"));
  const QString Second = Touch(QStringLiteral("$SOG$00004-ci.PDF"));
  EXPECT_EQ(EffectiveStampPosition(AttachmentName::Parse(QFileInfo(First).fileName())->Position),
            StampPosition::TopLeft);
  EXPECT_EQ(EffectiveStampPosition(AttachmentName::Parse(QFileInfo(Second).fileName())->Position),
            StampPosition::BottomRight);

  // The position is part of the file name, so moving the stamp renames the file: [AS] becomes
  // [BD]. Callers must go on with the returned path, since the old one no longer exists.
  const QString Moved = folder_.SetStampPosition(First, StampPosition::BottomRight);
  EXPECT_EQ(Moved, Work(QStringLiteral("$SOG$00004-[BD]-delega.PDF")));
  EXPECT_FALSE(QFileInfo::exists(First));
  EXPECT_EQ(Shown(folder_.AttachmentList(4, QStringLiteral("$SOG$"))),
            (QStringList{QStringLiteral("delega.PDF"), QStringLiteral("ci.PDF")}));
  // A prefix is added where there was none.
  EXPECT_EQ(folder_.SetStampPosition(Second, StampPosition::BottomLeft),
            Work(QStringLiteral("$SOG$00004-[BS]-ci.PDF")));
}

// The copied picture is turned into a PDF and the copy is removed, while the source stays. A
// second add, with the last argument true, does not overwrite the first PDF but takes the free
// name with " (1)".
TEST_F(AttachmentFolderTest, PictureBecomesPdfWithoutReplacingOne) {
  const QString Source = Picture(QStringLiteral("pianta.png"));
  const QString First = folder_.AddAttachmentFile(7, Source, QStringLiteral("$DOC$"));
  EXPECT_EQ(First, Work(QStringLiteral("$DOC$00007-pianta.PDF")));
  EXPECT_FALSE(QFileInfo::exists(Work(QStringLiteral("$DOC$00007-pianta.png"))));
  const QString Second = folder_.AddAttachmentFile(7, Source, QStringLiteral("$DOC$"), true);
  EXPECT_EQ(Second, Work(QStringLiteral("$DOC$00007-pianta (1).PDF")));
  EXPECT_TRUE(QFileInfo::exists(First));
  EXPECT_TRUE(QFileInfo::exists(Source));
  EXPECT_TRUE(Read(Second).startsWith("%PDF-"));
  // Keeps a copy of the PDF for viewing when the variable gives a path; no check depends on it.
  if (const char* Keep = std::getenv("ARV_KEEP_ATTACHMENT_PDF")) QFile::copy(Second, QString::fromUtf8(Keep));
}

TEST_F(AttachmentFolderTest, FailedConversionIsShownAndKeepsTheCopy) {
  const QString Source = SourceFile(QStringLiteral("rotto.jpg"), "not a picture");
  // The text under a .jpg name cannot be read as a picture. The failure brings up one dialog, but
  // the attachment is not lost: the returned path is that of the unconverted copy.
  EXPECT_EQ(folder_.AddAttachmentFile(3, Source, QStringLiteral("$SOG$")), Work(QStringLiteral("$SOG$00003-rotto.jpg")));
  ASSERT_EQ(services_.Dialogs().size(), 1u);
  EXPECT_TRUE(QFileInfo::exists(Work(QStringLiteral("$SOG$00003-rotto.jpg"))));
}

TEST_F(AttachmentFolderTest, PdfIsCopiedAsIsAndNeverReplacedByAddAttachmentFile) {
  const QString Source = SourceFile(QStringLiteral("a.PDF"), "new");
  const QString Kept = Touch(QStringLiteral("$SOG$00002-a.PDF"), "old");
  // Without the last argument a name that is already taken gives an empty result and the old file
  // keeps its content.
  EXPECT_EQ(folder_.AddAttachmentFile(2, Source, QStringLiteral("$SOG$")), QString());
  EXPECT_EQ(Read(Kept), QByteArray("old"));
  // The dialog path replaces the same owner's same-named attachment.
  EXPECT_EQ(folder_.AddAttachmentFile(2, Source, QStringLiteral("$SOG$"), true), Kept);
  EXPECT_EQ(Read(Kept), QByteArray("new"));
}

TEST_F(AttachmentFolderTest, RegisterRefusesTheDossiersOwnNames) {
  for (const char* Name : {"DATI.DAT", "_SAL1.PDF", "_salfinale.pdf", "$DOC$00001-f.PDF"}) {
    // The calls are cleared for each name, so the single dialog expected below belongs to this
    // name and not to an earlier one.
    services_.ClearCalls();
    const QString Source = SourceFile(QString::fromUtf8(Name));
    // Owner 0 with an empty tag adds to the document register, where the file keeps its own name
    // without any prefix. That is why names reserved for the dossier have to be refused here.
    EXPECT_EQ(folder_.AddAttachmentFile(0, Source, QString()), QString()) << Name;
    ASSERT_EQ(services_.Dialogs().size(), 1u) << Name;
    EXPECT_EQ(services_.Dialogs().front().Text,
              QStringLiteral("Impossibile aggiungere il file \"%1\": il nome è riservato ai dati della pratica")
                  .arg(QString::fromUtf8(Name)));
    EXPECT_FALSE(QFileInfo::exists(Work(QString::fromUtf8(Name)))) << Name;
  }
  const QString Doc = SourceFile(QStringLiteral("Relazione.docx"));
  EXPECT_EQ(folder_.AddAttachmentFile(0, Doc, QString()), Work(QStringLiteral("Relazione.docx")));
  EXPECT_EQ(Shown(folder_.DocumentRegister()), QStringList{QStringLiteral("Relazione.docx")});
}

// The prefix has room for five digits. The list of owner 0 is checked too, because 100000 cut to
// its last five digits would file the attachment under 00000.
TEST_F(AttachmentFolderTest, OwnerIdAboveFiveDigitsIsRefused) {
  EXPECT_EQ(folder_.AddAttachmentFile(100000, Picture(QStringLiteral("p.png")), QStringLiteral("$SOG$")), QString());
  ASSERT_EQ(services_.Dialogs().size(), 1u);
  EXPECT_EQ(services_.Dialogs().front().Text, QString::fromUtf8(kOwnerIdTooLarge));
  EXPECT_TRUE(folder_.AttachmentList(0, QStringLiteral("$SOG$")).isEmpty());
}

TEST_F(AttachmentFolderTest, RenameKeepsOwnerPositionAndExtension) {
  const QString Path = Touch(QStringLiteral("$SOG$00012-[AD]-contratto.PDF"));
  // Only the shown part is given, without an extension. Tag, owner, position mark and .PDF are
  // taken over from the old name.
  EXPECT_EQ(folder_.RenameAttachment(Path, QStringLiteral("accordo")),
            Work(QStringLiteral("$SOG$00012-[AD]-accordo.PDF")));
  EXPECT_FALSE(QFileInfo::exists(Path));
  EXPECT_TRUE(services_.Dialogs().empty());
}

// Adds a parameter to the existing fixture through WithParamInterface; TestWithParam would bring
// in a second Test base.
class AttachmentRenameRefused : public AttachmentFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AttachmentRenameRefused, NothingMoves) {
  const QString Path = Touch(QStringLiteral("$SOG$00012-a.PDF"));
  // This file occupies the name that the parameter "preso" would lead to. After each refusal both
  // files must still be there.
  Touch(QStringLiteral("$SOG$00012-preso.PDF"));
  EXPECT_EQ(folder_.RenameAttachment(Path, QString::fromUtf8(GetParam())), QString());
  ASSERT_EQ(services_.Dialogs().size(), 1u);
  EXPECT_EQ(services_.Dialogs().front().Text, QStringLiteral("Nome dell'allegato non valido"));
  EXPECT_TRUE(QFileInfo::exists(Path));
  EXPECT_EQ(folder_.AttachmentList(12, QStringLiteral("$SOG$")).size(), 2);
}

// Covers an empty name, the two dot names, both kinds of separator, control characters, a name
// already taken and a path that leads out of the folder.
INSTANTIATE_TEST_SUITE_P(Names, AttachmentRenameRefused,
                         ::testing::Values("", ".", "..", "a/b", "a\\b", "a\tb", "a\nb", "preso", "../fuori"));

TEST_F(AttachmentFolderTest, DeletingOwnersDeletesAllTheirFilesOnly) {
  for (const char* Name : {"$SOG$00001-a.PDF", "$SOG$00001-[BS]-b.PDF", "$SOG$00002-c.PDF", "$SOG$00002-d.PDF",
                           "$SOG$00003-e.PDF", "$DOC$00001-f.PDF"})
    Touch(QString::fromUtf8(Name));
  // The result is the number of files deleted, not of owners: two for each of the two. Owner 3 and
  // the $DOC$ file of owner 1 must remain, since both the id and the tag have to match.
  EXPECT_EQ(folder_.DeleteOwnersAttachments({1, 2}, QStringLiteral("$SOG$")), 4);
  EXPECT_TRUE(folder_.AttachmentList(1, QStringLiteral("$SOG$")).isEmpty());
  EXPECT_TRUE(folder_.AttachmentList(2, QStringLiteral("$SOG$")).isEmpty());
  EXPECT_EQ(folder_.AttachmentList(3, QStringLiteral("$SOG$")).size(), 1);
  EXPECT_EQ(folder_.AttachmentList(1, QStringLiteral("$DOC$")).size(), 1);
}

}  // namespace
}  // namespace arv
