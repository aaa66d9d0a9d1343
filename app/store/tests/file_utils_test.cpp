/*
 * Checks the file helpers on real files in temporary folders: mask matching, searching, existence
 * tests, writing lines, deleting a tree and choosing the name of a new document file. Masks and
 * the decision on system folders are checked without touching the disk entries they name. The
 * fixtures are built anew for each test, so files, queued answers and recorded dialogs do not
 * carry over. Several tests create symbolic links and need a file system that supports them.
 */
#include "app/store/file_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// Must return void because ASSERT_TRUE leaves the function with a plain return; the calling test
// carries on after such a failure. The file is closed on return, so its bytes are written before
// the next step. Parent folders must exist already.
void Touch(const QString& Path, const QByteArray& Bytes = "x") {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << Path.toStdString();
  f.write(Bytes);
}

// An unreadable file gives the same empty result as an empty one, so a test that expects no bytes
// asserts first that the write succeeded.
QByteArray Read(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct MaskCase {
  const char* Name;
  const char* Mask;
  bool Matches;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.Name << " ~ " << c.Mask; }

class FileMasks : public testing::TestWithParam<MaskCase> {};

// The names are read as UTF-8 because some contain accented letters, which must match regardless
// of case just as plain ones do.
TEST_P(FileMasks, MatchLikeWindows) {
  EXPECT_EQ(MatchesFileMask(QString::fromUtf8(GetParam().Name), QString::fromUtf8(GetParam().Mask)),
            GetParam().Matches);
}

// A final ".*" also accepts a name with no extension: "abc.*" takes "abc" but not "abcd", and
// "*.*" takes "LEGGIMI". "?" stands for exactly one character, so "a?c" refuses "ac". The mask
// must cover the whole name, which is why "*.gz" refuses "x.gz.bak". An empty mask does not match
// "a".
INSTANTIATE_TEST_SUITE_P(Table, FileMasks,
                         testing::Values(MaskCase{"dati.dat", "*.DAT", true}, MaskCase{"LEGGIMI", "*.*", true},
                                         MaskCase{"a.b.c", "*.*", true}, MaskCase{".nascosto", "*.*", true},
                                         MaskCase{"$DOC$00003-a.pdf", "$DOC$00003*.*", true},
                                         MaskCase{"$DOC$00030-b.pdf", "$DOC$00003*.*", false},
                                         MaskCase{"$DOC$00003", "$DOC$00003*.*", true},
                                         MaskCase{"relazione.pdf", "*.rtf", false},
                                         MaskCase{"città.RTF", "CITTÀ.rtf", true}, MaskCase{"abc", "a?c", true},
                                         MaskCase{"ac", "a?c", false}, MaskCase{"abc", "*", true},
                                         MaskCase{"abc", "abc.*", true}, MaskCase{"abcd", "abc.*", false},
                                         MaskCase{"x.tar.gz", "*.gz", true}, MaskCase{"x.gz.bak", "*.gz", false},
                                         MaskCase{"aaab", "*a*b", true}, MaskCase{"ab", "a**b", true},
                                         MaskCase{"", "*", true}, MaskCase{"a", "", false}));

class FileFolders : public testing::Test {
 protected:
  QString Path(const QString& Relative) const { return root.filePath(Relative); }
  // Missing parents are created too, so "b-sotto/z" makes both folders.
  void MakeFolder(const QString& Relative) { ASSERT_TRUE(QDir(root.path()).mkpath(Relative)); }

  // Removes the folder and its contents when the test object goes away.
  QTemporaryDir root;
};

TEST_F(FileFolders, FindFilesListsMatchesInNameOrderThenDescends) {
  MakeFolder(QStringLiteral("b-sotto/z"));
  MakeFolder(QStringLiteral("A-sotto"));
  Touch(Path(QStringLiteral("dati.dat")));
  Touch(Path(QStringLiteral("Altri.DAT")));
  Touch(Path(QStringLiteral("note.txt")));
  Touch(Path(QStringLiteral("b-sotto/uno.dat")));
  Touch(Path(QStringLiteral("b-sotto/z/due.dat")));
  Touch(Path(QStringLiteral("A-sotto/tre.dat")));

  // Starts with an entry to show that FindFiles appends to the list and does not clear it.
  QStringList flat{QStringLiteral("già presente")};
  FindFiles(root.path(), QStringLiteral("*.DAT"), flat, false);
  EXPECT_EQ(flat, (QStringList{QStringLiteral("già presente"), Path(QStringLiteral("Altri.DAT")),
                               Path(QStringLiteral("dati.dat"))}));

  QStringList deep;
  FindFiles(root.path(), QStringLiteral("*.dat"), deep, true);
  // A folder's own matches come before those of its subfolders. A plain sort of the full paths
  // would differ: it would put "A-sotto/tre.dat" ahead of "Altri.DAT", since "-" sorts before "l".
  EXPECT_EQ(deep, (QStringList{Path(QStringLiteral("Altri.DAT")), Path(QStringLiteral("dati.dat")),
                               Path(QStringLiteral("A-sotto/tre.dat")), Path(QStringLiteral("b-sotto/uno.dat")),
                               Path(QStringLiteral("b-sotto/z/due.dat"))}));
}

TEST_F(FileFolders, FindFilesListsFoldersAndNamesWithoutDotsAndNeverFollowsALinkedFolder) {
  MakeFolder(QStringLiteral("Sotto"));
  Touch(Path(QStringLiteral("LEGGIMI")));
  Touch(Path(QStringLiteral("Sotto/.nascosto")));
  // The link points back to the folder being searched, so descending into it would find the same
  // entries again and again. It is still listed once under its own name.
  ASSERT_TRUE(QFile::link(root.path(), Path(QStringLiteral("ciclo"))));
  QStringList all;
  // The trailing slash must not show up doubled in the results, which are compared with paths
  // built without it.
  FindFiles(root.path() + u'/', QStringLiteral("*.*"), all, true);
  EXPECT_EQ(all, (QStringList{Path(QStringLiteral("ciclo")), Path(QStringLiteral("LEGGIMI")),
                              Path(QStringLiteral("Sotto")), Path(QStringLiteral("Sotto/.nascosto"))}));
  // A search in a folder that does not exist adds nothing to the list.
  QStringList none;
  FindFiles(Path(QStringLiteral("manca")), QStringLiteral("*.*"), none, true);
  EXPECT_TRUE(none.isEmpty());
}

TEST_F(FileFolders, FindFilesByADocumentNumberPrefix) {
  for (const char* name : {"$DOC$00003-a.pdf", "$DOC$00030-b.pdf", "$doc$00003.rtf", "$DOC$000031"})
    Touch(Path(QString::fromLatin1(name)));
  QStringList found;
  FindFiles(root.path(), QStringLiteral("$DOC$00003*.*"), found, false);
  // The mask is a prefix and not an exact number: "$DOC$000031" is found as well, because "*"
  // takes the extra "1". "$DOC$00030-b.pdf" is left out, as it has 0 where the mask has 3.
  EXPECT_EQ(found, (QStringList{Path(QStringLiteral("$DOC$00003-a.pdf")), Path(QStringLiteral("$doc$00003.rtf")),
                                Path(QStringLiteral("$DOC$000031"))}));
}

TEST_F(FileFolders, ExistenceTellsFilesFromFolders) {
  MakeFolder(QStringLiteral("cartella"));
  Touch(Path(QStringLiteral("file.txt")));
  EXPECT_TRUE(FileExistsQuiet(Path(QStringLiteral("file.txt"))));
  EXPECT_FALSE(FileExistsQuiet(Path(QStringLiteral("cartella"))));
  EXPECT_FALSE(FileExistsQuiet(Path(QStringLiteral("manca"))));
  EXPECT_TRUE(DirectoryExistsQuiet(Path(QStringLiteral("cartella"))));
  EXPECT_FALSE(DirectoryExistsQuiet(Path(QStringLiteral("file.txt"))));
  // Needs its own check because QDir takes an empty path to mean the current folder, which exists.
  EXPECT_FALSE(DirectoryExistsQuiet(QString()));
}

TEST_F(FileFolders, WriteLinesToFileWritesWindows1252WithCrLf) {
  const QString file = Path(QStringLiteral("righe.txt"));
  ASSERT_TRUE(WriteLinesToFile({QStringLiteral("Città")}, file));
  // One byte, E0, for the accented letter shows that the text is not UTF-8, where it would take
  // two. The last line also gets its CR LF.
  EXPECT_EQ(Read(file), QByteArray("\x43\x69\x74\x74\xE0\x0D\x0A"));
  ASSERT_TRUE(WriteLinesToFile({QStringLiteral("€ 5"), QString(), QStringLiteral("漢")}, file));
  // The euro sign has the code 80 in Windows-1252, an empty string gives a bare line break, and a
  // character the code page lacks becomes "?". The earlier content is replaced, not extended.
  EXPECT_EQ(Read(file), QByteArray("\x80 5\r\n\r\n?\r\n"));
  // An empty list still succeeds and leaves an empty file, so the previous lines are gone.
  ASSERT_TRUE(WriteLinesToFile({}, file));
  EXPECT_EQ(Read(file), QByteArray());
  // A missing parent folder makes the write fail; it is not created on the way.
  EXPECT_FALSE(WriteLinesToFile({QStringLiteral("x")}, Path(QStringLiteral("manca/righe.txt"))));
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("manca"))));
}

class DeleteFolderTreeTest : public testing::Test {
 protected:
  // temp and outside are siblings under base, so both "../fuori" and a link can lead out of temp
  // to a file whose loss the tests would notice. Folders come first because Touch does not create
  // them.
  void SetUp() override {
    temp = QDir(base.path()).filePath(QStringLiteral("Temp"));
    outside = QDir(base.path()).filePath(QStringLiteral("fuori"));
    ASSERT_TRUE(QDir().mkpath(temp + QStringLiteral("/3/a/b")));
    ASSERT_TRUE(QDir().mkpath(outside));
    Touch(temp + QStringLiteral("/3/a/b/f.txt"));
    Touch(temp + QStringLiteral("/3/g.txt"));
    Touch(outside + QStringLiteral("/tenere.txt"));
  }

  // Also asks for temp itself: deleting an entry must leave the temp folder standing.
  bool OutsideIntact() const {
    return QFileInfo::exists(outside + QStringLiteral("/tenere.txt")) && QFileInfo::exists(temp);
  }

  QTemporaryDir base;
  QString temp, outside;
};

TEST_F(DeleteFolderTreeTest, RemovesAFolderOfTheTempPathWithItsSubfolders) {
  EXPECT_TRUE(DeleteFolderTree(temp, temp + QStringLiteral("/3")));
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/3")));
  EXPECT_TRUE(OutsideIntact());
  EXPECT_FALSE(DeleteFolderTree(temp, temp + QStringLiteral("/3")));  // gone already
}

TEST_F(DeleteFolderTreeTest, AcceptsATrailingSlashAndATempPathGivenThroughALink) {
  const QString linked = QDir(base.path()).filePath(QStringLiteral("TempLink"));
  ASSERT_TRUE(QFile::link(temp, linked));
  // The two arguments name the same place by different strings, so comparing them as text would
  // refuse a valid folder. The link has to be resolved before deciding that "3" lies inside.
  EXPECT_TRUE(DeleteFolderTree(linked, temp + QStringLiteral("/3/")));
  EXPECT_FALSE(QFileInfo::exists(temp + QStringLiteral("/3")));
}

TEST_F(DeleteFolderTreeTest, RemovesLinksAsLinksAndNeverWhatTheyPointTo) {
  // This link lies two levels down, so the removal of "/3" meets it while descending and must
  // unlink it without entering. The other link is passed to DeleteFolderTree directly.
  ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/3/a/verso-fuori")));
  ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/collegamento")));
  EXPECT_TRUE(DeleteFolderTree(temp, temp + QStringLiteral("/collegamento")));
  // isSymLink asks about the link itself, whereas exists would follow it to the target.
  EXPECT_FALSE(QFileInfo(temp + QStringLiteral("/collegamento")).isSymLink());
  EXPECT_TRUE(DeleteFolderTree(temp, temp + QStringLiteral("/3")));
  EXPECT_TRUE(OutsideIntact());
}

TEST_F(DeleteFolderTreeTest, RefusesEverythingNotStrictlyInsideTheTempPath) {
  ASSERT_TRUE(QFile::link(outside, temp + QStringLiteral("/verso-fuori")));
  // The paths with "/." and "/3/.." lead back to temp itself, which is not strictly inside. A
  // trailing slash changes the meaning of a link: without it the link is the entry and can be
  // removed, as the test above shows, but with it the path means the folder outside.
  const QString refused[] = {
      temp,
      temp + u'/',
      temp + QStringLiteral("/."),
      temp + QStringLiteral("/3/.."),
      outside,
      temp + QStringLiteral("/../fuori"),
      temp + QStringLiteral("/verso-fuori/"),  // the folder behind the link
      temp + QStringLiteral("/verso-fuori/tenere.txt"),
      base.path(),
      QDir::homePath(),
      QString(),
  };
  for (const QString& path : refused) {
    EXPECT_FALSE(DeleteFolderTree(temp, path)) << path.toStdString();
    EXPECT_TRUE(OutsideIntact()) << path.toStdString();
  }
  EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/3/g.txt")));
  // The refusals leave the link in place as well as its target.
  EXPECT_TRUE(QFileInfo(temp + QStringLiteral("/verso-fuori")).isSymLink());
  // An empty temp path permits nothing, even for a folder that would be deletable under the right
  // one.
  EXPECT_FALSE(DeleteFolderTree(QString(), temp + QStringLiteral("/3")));
  EXPECT_TRUE(QFileInfo::exists(temp + QStringLiteral("/3")));
}

TEST_F(DeleteFolderTreeTest, SystemFoldersAreNeverDeletable) {
  // Checked on the decision alone: these are real folders of the machine.
  for (const char* path : {"/", "/home", "/tmp", "/..", "//", "/usr/../home"})
    EXPECT_FALSE(DeletableTempEntry(temp, QString::fromLatin1(path)).has_value()) << path;
  // The root is refused as a temp path: otherwise every absolute path would count as lying inside
  // it.
  EXPECT_FALSE(DeletableTempEntry(QStringLiteral("/"), QStringLiteral("/home")).has_value());
  EXPECT_FALSE(DeletableTempEntry(QStringLiteral("/"), QStringLiteral("/tmp")).has_value());
  // The counterpart to the refusals: a real entry of temp passes, so the checks above do not
  // succeed merely because everything is refused.
  EXPECT_TRUE(DeletableTempEntry(temp, temp + QStringLiteral("/3")).has_value());
}

class RegisterDocumentFileTest : public testing::Test {
 protected:
  QString Base() const { return dir.filePath(QStringLiteral("Relazione")); }
  QString Named(const char* Name) const { return dir.filePath(QString::fromUtf8(Name)); }
  // Base has no extension; the call adds it, and a number before it where needed. The defaults fit
  // the tests that use "PDF".
  QString Register(bool Overwrite, bool Ask, const QString& Extension = QStringLiteral("PDF")) {
    return RegisterDocumentFile(services, Base(), Extension, Overwrite, Ask);
  }

  QTemporaryDir dir;
  // Answers must be queued before Register, which shows its dialog during the call.
  FakeAppServices services;
};

TEST_F(RegisterDocumentFileTest, AFreeNameIsTakenWithoutAsking) {
  EXPECT_EQ(Register(false, true), Named("Relazione.PDF"));
  EXPECT_TRUE(services.Dialogs().empty());
}

TEST_F(RegisterDocumentFileTest, AskingOffersTheNumberedName) {
  Touch(Named("Relazione.PDF"));
  services.QueueAnswer(ModalResult::No);
  EXPECT_EQ(Register(false, true), Named("Relazione (1).PDF"));
  ASSERT_EQ(services.Dialogs().size(), 1u);
  const FakeCall ask = services.Dialogs()[0];
  // The question quotes the numbered name without its extension, so it has to be worked out before
  // the user answers.
  EXPECT_EQ(ask.Text, QStringLiteral("Documento già esistente nel registro documenti. Sovrascrivere? (Premendo NO "
                                     "verrà creato il documento \"Relazione (1)\")."));
  EXPECT_EQ(ask.Buttons, MsgDlgButton::Yes | MsgDlgButton::No | MsgDlgButton::Cancel);
  EXPECT_EQ(ask.DefaultButton, MsgDlgBtn::Yes);
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione.PDF")));
}

// The number in the question must be the one returned. With "(1)" taken, both say "(2)", and
// neither existing file is touched.
TEST_F(RegisterDocumentFileTest, NoWithTheFirstNumberedNameTakenGivesTheSecond) {
  Touch(Named("Relazione.PDF"));
  Touch(Named("Relazione (1).PDF"));
  services.QueueAnswer(ModalResult::No);
  EXPECT_EQ(Register(false, true), Named("Relazione (2).PDF"));
  EXPECT_TRUE(services.Dialogs()[0].Text.contains(QStringLiteral("\"Relazione (2)\"")));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione.PDF")));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione (1).PDF")));
}

TEST_F(RegisterDocumentFileTest, YesDeletesThePlainFileAndReturnsItsName) {
  Touch(Named("Relazione.PDF"));
  Touch(Named("Relazione (1).PDF"));
  services.QueueAnswer(ModalResult::Yes);
  EXPECT_EQ(Register(false, true), Named("Relazione.PDF"));
  // Yes clears the plain name for the caller to write to; the file is deleted and not created
  // again here. The numbered copy stays.
  EXPECT_FALSE(QFileInfo::exists(Named("Relazione.PDF")));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione (1).PDF")));
}

TEST_F(RegisterDocumentFileTest, CancelDeletesNothing) {
  Touch(Named("Relazione.PDF"));
  services.QueueAnswer(ModalResult::Cancel);
  // Cancelling comes back as this fixed text in place of a path, so a caller must compare the
  // result with it before using it as a file name.
  EXPECT_EQ(Register(false, true), QStringLiteral("OPERAZIONEANNULLATA"));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione.PDF")));
}

// With both flags off an existing file is kept and the next free number is used, with no dialog.
TEST_F(RegisterDocumentFileTest, WithoutAskingTheNumberedNameIsTaken) {
  Touch(Named("Relazione.PDF"));
  EXPECT_EQ(Register(false, false), Named("Relazione (1).PDF"));
  EXPECT_TRUE(services.Dialogs().empty());
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione.PDF")));
}

TEST_F(RegisterDocumentFileTest, OverwriteDeletesWithoutAsking) {
  Touch(Named("Relazione.PDF"));
  Touch(Named("Relazione (1).PDF"));
  // Overwrite takes precedence over Ask: both are set, yet no dialog appears. The numbered copy is
  // left alone because the plain name could be freed.
  EXPECT_EQ(Register(true, true), Named("Relazione.PDF"));
  EXPECT_TRUE(services.Dialogs().empty());
  EXPECT_FALSE(QFileInfo::exists(Named("Relazione.PDF")));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione (1).PDF")));
}

TEST_F(RegisterDocumentFileTest, OverwriteOfAFileThatCannotGoTakesTheNextDeletableName) {
  // A folder under the plain name cannot be deleted as a file.
  ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Relazione.PDF/dentro")));
  Touch(Named("Relazione (1).PDF"));
  // When the plain name cannot be freed, overwriting goes on to "(1)", deletes that file and takes
  // its name. Without overwriting, a taken "(1)" would be kept and "(2)" returned.
  EXPECT_EQ(Register(true, false), Named("Relazione (1).PDF"));
  EXPECT_FALSE(QFileInfo::exists(Named("Relazione (1).PDF")));
  EXPECT_TRUE(QFileInfo::exists(Named("Relazione.PDF/dentro")));
}

// A four-letter extension catches a cut of fixed length: taking four characters off "Relazione
// (1).docx" would leave the dot behind.
TEST_F(RegisterDocumentFileTest, TheShownNameDropsTheWholeExtension) {
  Touch(Named("Relazione.docx"));
  services.QueueAnswer(ModalResult::No);
  EXPECT_EQ(Register(false, true, QStringLiteral("docx")), Named("Relazione (1).docx"));
  EXPECT_TRUE(services.Dialogs()[0].Text.endsWith(QStringLiteral("\"Relazione (1)\").")));
}

TEST_F(RegisterDocumentFileTest, ADanglingLinkCountsAsTaken) {
  // The target is not created, so QFileInfo::exists reports false for the link although the name
  // is occupied. Treating it as free would send the caller's write through the link to
  // "altrove.pdf".
  ASSERT_TRUE(QFile::link(Named("altrove.pdf"), Named("Relazione.PDF")));
  EXPECT_EQ(Register(false, false), Named("Relazione (1).PDF"));
}

}  // namespace
}  // namespace arv
