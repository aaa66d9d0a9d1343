/*
 * Saves dossier folders into zip archives and opens archives into numbered working folders, with
 * real files, locks and child processes. A typical test fills the work folder, saves it, then
 * lists the archive through the unzip tool or opens it and compares names and bytes. PackerTest
 * owns a temporary root per test, so the first folder opened there is number 1. OwnSessionPack
 * instead packs a folder where the engine has tables, to cover files held by this same process.
 * The context carries the list of left-out documents from one save to the next, and several tests
 * save twice because the backup first appears with the second save.
 */
#include "app/store/dossier_packer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

#include "app/testing/fake_app_services.h"
#include "app/testing/file_holder.h"
#include "dossier_engine_fixture.h"
#include "zip_test_files.h"

namespace arv {
namespace {

using namespace testing_zip;

using Holder = FileHolder;

// Runs Body in a child process and answers its exit code (-1 when it did
// not exit normally).
template <class F>
int InChild(F Body) {
  const pid_t pid = ::fork();
  // The child leaves by _exit, so it neither returns into the test runner nor flushes stdio
  // buffers copied from the parent.
  if (pid == 0) ::_exit(Body());
  int status = 0;
  // A failed fork is tested first: waitpid with -1 would wait for some other child.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// One file to make: Name is UTF-8, and Seed picks both content and length, 3000 + 700 * Seed
// bytes. DATI.DAT with seed 4 has 5800.
struct FileSpec {
  const char* Name;
  int Seed;
};

// The names of a dossier folder that an archive holds, in byte order.
const std::vector<FileSpec> kPacked = {
    {"$DOC$00007-fattura n.3.pdf", 1}, {"$SOG$00031-[BS]-delega.pdf", 2}, {"DATI.BLB", 3}, {"DATI.DAT", 4},
    {"DATI.IDX", 5},                   {"_SAL2.PDF", 6},                  {"città.pdf", 7}};

// Base of the packer tests, with three folders under root: lavoro is packed, x takes the archives
// and temp takes the working folders. bar is declared before context, which points to it, so it is
// destroyed after it.
class PackerTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("temp")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("lavoro")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("x")));
    context.TempPath = root.filePath(QStringLiteral("temp"));
    context.SetProgressBar(&bar);
    archive = root.filePath(QStringLiteral("x/Casa Bianchi.KQ7"));
    backup = root.filePath(QStringLiteral("x/Casa Bianchi.~KQ"));
  }

  // Without a name this gives the folder with a trailing slash, so Save hands the packer its
  // source in that form.
  QString Work(const QString& Name = QString()) const { return root.filePath(QStringLiteral("lavoro/") + Name); }
  QString Temp(const QString& Name) const { return root.filePath(QStringLiteral("temp/") + Name); }
  // Generation changes the bytes but not the lengths: DATI.DAT of generation 10 is Content(14,
  // 5800). Saves of two generations thus differ by content alone, not by names or sizes.
  void FillWork(int Generation = 0) {
    for (const FileSpec& f : kPacked) WriteBytes(Work(QString::fromUtf8(f.Name)), Content(f.Seed + Generation, 3000 + 700 * f.Seed));
  }
  void Save(const QString& Archive) { SaveDossierFile(context, services, Work(), Archive); }
  // Answers the working folder that OpenDossierFile reports through its output parameter. When it
  // throws, the caller gets no folder and has to know its number, as the damaged archive test
  // does.
  QString Open(const QString& Archive, bool Progress = false, QString* Refused = nullptr) {
    QString folder;
    OpenDossierFile(context, services, Archive, Progress, folder, Refused);
    return folder;
  }
  static QStringList Names(const std::vector<FileSpec>& Files) {
    QStringList names;
    for (const FileSpec& f : Files) names << QString::fromUtf8(f.Name);
    return names;
  }

  QTemporaryDir root;
  RecordingProgressBar bar;
  AppContext context;
  FakeAppServices services;
  QString archive, backup;
};

TEST_F(PackerTest, RoundTripKeepsEveryDossierFileByItsBareNameAndNothingElse) {
  FillWork();
  ASSERT_TRUE(QDir(Work()).mkpath(QStringLiteral("sotto")));
  WriteBytes(Work(QStringLiteral("sotto/interno.txt")), "no");
  WriteBytes(Work(QStringLiteral(".nascosto")), "no");
  WriteBytes(Work(QStringLiteral("DATI.LCK")), "no");
  WriteBytes(Work(QStringLiteral("corvane.lck")), "no");
  // The link points to a file that is packed itself, so following it would show up as an extra
  // name in the archive.
  ASSERT_TRUE(QFile::link(Work(QStringLiteral("DATI.DAT")), Work(QStringLiteral("collegamento.pdf"))));
  // Text from an earlier save; finding it empty afterwards shows that a save clears the list even
  // when it leaves nothing out.
  context.cFilesInUso = QStringLiteral("- vecchio\r\n");

  Save(archive);
  EXPECT_EQ(context.cFilesInUso, QString());
  EXPECT_EQ(UnzipNames(archive), Names(kPacked));
  int code = -1;
  RunTool(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}, &code);
  EXPECT_EQ(code, 0);
  // The one name outside ASCII carries the UTF-8 flag.
  const std::vector<uint16_t> flags = CentralFlags(ReadBytes(archive));
  ASSERT_EQ(flags.size(), kPacked.size());
  // 0x800 is bit 11 of a zip entry's flags. The test relies on città.pdf being last in kPacked: i
  // = 6 gives i + 1 == 7 and must have the bit, while the six before it must not.
  for (size_t i = 0; i < flags.size(); ++i) EXPECT_EQ((flags[i] & 0x800) != 0, i + 1 == kPacked.size()) << i;
  // Depth 0 alone would also hold if the busy cursor had never been used; together with the
  // recorded call it shows that what was begun was ended.
  EXPECT_EQ(services.BusyDepth(), 0);
  EXPECT_TRUE(services.CallNames().contains(QStringLiteral("BeginBusyCursor")));

  const QString folder = Open(archive);
  EXPECT_EQ(folder, Temp(QStringLiteral("1")));
  EXPECT_EQ(TreeOf(folder), Names(kPacked));
  for (const FileSpec& f : kPacked)
    EXPECT_EQ(ReadBytes(folder + QLatin1Char('/') + QString::fromUtf8(f.Name)),
              ReadBytes(Work(QString::fromUtf8(f.Name))))
        << f.Name;
}

TEST_F(PackerTest, AnEmptyFolderMakesAnEmptyArchiveThatOpens) {
  Save(archive);
  // The expected text is the unzip tool's own message for an archive with no entries, which
  // UnzipNames passes on as if it were a name.
  EXPECT_EQ(UnzipNames(archive), QStringList{"Empty zipfile."});
  const QString folder = Open(archive);
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(TreeOf(folder), QStringList());
}

TEST_F(PackerTest, ArchivesOfTheZipToolOpenFlatAndWithTheirFoldersUnderPgx) {
  FillWork();
  const QString flat = root.filePath(QStringLiteral("x/piatto.KQ7"));
  // The option -j drops the folders, so the entries have bare names like those the packer writes.
  QStringList args{QStringLiteral("-q"), QStringLiteral("-j"), flat};
  for (const FileSpec& f : kPacked) args << Work(QString::fromUtf8(f.Name));
  int code = -1;
  RunTool(QStringLiteral("zip"), args, &code);
  ASSERT_EQ(code, 0);
  const QString folder = Open(flat);
  EXPECT_EQ(TreeOf(folder), Names(kPacked));
  for (const FileSpec& f : kPacked)
    EXPECT_EQ(ReadBytes(folder + QLatin1Char('/') + QString::fromUtf8(f.Name)),
              ReadBytes(Work(QString::fromUtf8(f.Name))));

  const QString source = root.filePath(QStringLiteral("albero"));
  ASSERT_TRUE(QDir(source).mkpath(QStringLiteral("a/b")));
  WriteBytes(source + QStringLiteral("/a/b/c.txt"), "profondo");
  WriteBytes(source + QStringLiteral("/d.txt"), "in cima");
  const QString tree = root.filePath(QStringLiteral("x/albero.KQ7"));
  // Run inside source so that the stored names are relative: a/, a/b/, a/b/c.txt and d.txt.
  RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-r"), tree, QStringLiteral("a"), QStringLiteral("d.txt")},
          &code, source);
  ASSERT_EQ(code, 0);
  const QString bare = Open(tree);
  EXPECT_EQ(TreeOf(bare), (QStringList{"c.txt", "d.txt"}));
  EXPECT_EQ(ReadBytes(bare + QStringLiteral("/c.txt")), QByteArray("profondo"));

  const QString pgx = root.filePath(QStringLiteral("x/x.pgx"));
  // The same bytes under another extension. The name alone decides whether a/b/c.txt is opened as
  // c.txt or keeps its folders.
  ASSERT_TRUE(QFile::copy(tree, pgx));
  const QString kept = Open(pgx);
  EXPECT_EQ(TreeOf(kept), (QStringList{"a/", "a/b/", "a/b/c.txt", "d.txt"}));
  EXPECT_EQ(ReadBytes(kept + QStringLiteral("/a/b/c.txt")), QByteArray("profondo"));
}

TEST_F(PackerTest, NamesWithoutTheUtf8FlagAreReadAsLibzipGuesses) {
  const QString zip = root.filePath(QStringLiteral("x/vecchio.KQ7"));
  // Byte 0x85 is à in code page 437. The n after it is no hex digit, so the escape ends there. The
  // byte is not valid UTF-8 here, which is what leads libzip to the code page.
  BuildZip(zip, {{"\x85ncora.txt", "cp437", false, false, ZIP_FL_ENC_CP437}, {"semplice.txt", "ascii"}});
  EXPECT_EQ(TreeOf(Open(zip)), (QStringList{QStringLiteral("semplice.txt"), QStringLiteral("àncora.txt")}));
}

TEST_F(PackerTest, AFileNameThatIsNotUtf8IsPackedAsItIs) {
  // 0xE8 is è in Latin-1 but no valid UTF-8 in this name. The file is made with POSIX calls
  // because QFile would encode a QString name as UTF-8.
  const std::string raw = QFile::encodeName(Work()).toStdString() + "/\xe8.txt";  // Latin-1
  const int fd = ::open(raw.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, "latino", 6), 6);
  ::close(fd);
  Save(archive);
  ::unlink(raw.c_str());  // Qt cannot name it to clean up
  // Read back as libzip guesses a name without the UTF-8 flag (code page 437).
  const QString folder = Open(archive);
  // The single byte 0xE8 went into the archive untouched; code page 437 reads it as U+03A6, and
  // the extracted file has that letter in its name.
  EXPECT_EQ(TreeOf(folder), QStringList{QStringLiteral("\u03A6.txt")});
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/\u03A6.txt")), QByteArray("latino"));
}

struct BackupCase {
  const char* Archive;
  const char* Backup;
};

// Needs no files: BackupArchiveName is checked on the text of the paths alone.
class BackupNames : public testing::TestWithParam<BackupCase> {};

TEST_P(BackupNames, ReplaceTheExtensionInTheSameFolder) {
  EXPECT_EQ(BackupArchiveName(QString::fromUtf8(GetParam().Archive)), QString::fromUtf8(GetParam().Backup));
}

// The new extension is a tilde and at most the first two characters of the old one, in their own
// case: KQ7 gives ~KQ, zi gives ~zi, b gives ~b, and none gives a bare tilde. Only the last dot of
// the file name counts: a.b.kq7 keeps a.b, and the dot in /x.d/senza belongs to the folder.
INSTANTIATE_TEST_SUITE_P(Table, BackupNames,
                         testing::Values(BackupCase{"/x/Casa Bianchi.KQ7", "/x/Casa Bianchi.~KQ"},
                                         BackupCase{"C:/Dossier/Esempio.KQ7", "C:/Dossier/Esempio.~KQ"},
                                         BackupCase{"/x/a.b.kq7", "/x/a.b.~kq"}, BackupCase{"/x/a.pgx", "/x/a.~pg"},
                                         BackupCase{"/x/a.zi", "/x/a.~zi"}, BackupCase{"/x/a.b", "/x/a.~b"},
                                         BackupCase{"/x/a.", "/x/a.~"}, BackupCase{"/x/senza", "/x/senza.~"},
                                         BackupCase{"/x.d/senza", "/x.d/senza.~"}, BackupCase{"ab", "ab.~"}));

// Generations 0, 10 and 20 are saved in turn. After the third save the archive holds 20 and the
// backup 10, while 0 is gone.
TEST_F(PackerTest, OneBackupHoldsTheSecondLastSave) {
  FillWork(0);
  Save(archive);
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("x"))), QStringList{"Casa Bianchi.KQ7"});
  const QByteArray first = ReadBytes(archive);
  FillWork(10);
  Save(archive);
  EXPECT_EQ(ReadBytes(backup), first);
  const QByteArray second = ReadBytes(archive);
  // If both archives had the same bytes, the later comparison with the backup could not tell which
  // save it holds.
  ASSERT_NE(second, first);
  FillWork(20);
  Save(archive);
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("x"))), (QStringList{"Casa Bianchi.KQ7", "Casa Bianchi.~KQ"}));
  EXPECT_EQ(ReadBytes(backup), second);
  const QString folder = Open(archive);
  EXPECT_EQ(ReadBytes(folder + QStringLiteral("/DATI.DAT")), Content(4 + 20, 3000 + 700 * 4));
}

TEST_F(PackerTest, AFailedMoveToTheBackupDoesNotStopTheSave) {
  FillWork(0);
  Save(archive);
  // A folder in the backup's place can be neither deleted nor replaced.
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("x/Casa Bianchi.~KQ")));
  // The file inside makes the folder non-empty, so that removing it as an empty folder fails too.
  WriteBytes(backup + QStringLiteral("/dentro.txt"), "resta");
  FillWork(10);
  Save(archive);
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("x"))),
            (QStringList{"Casa Bianchi.KQ7", "Casa Bianchi.~KQ/", "Casa Bianchi.~KQ/dentro.txt"}));
  // The archive has the new generation although the old one could not be kept: Content(14, 5800)
  // for DATI.DAT.
  EXPECT_EQ(ReadBytes(Open(archive) + QStringLiteral("/DATI.DAT")), Content(4 + 10, 3000 + 700 * 4));
}

TEST_F(PackerTest, AFolderInTheArchivesPlaceFailsTheSaveAndStays) {
  FillWork();
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("x/Casa Bianchi.KQ7")));
  EXPECT_THROW(Save(archive), EInOutError);
  // The folder is still under the archive's name: it was not moved to the backup name, and no
  // partial archive lies beside it.
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("x"))), QStringList{"Casa Bianchi.KQ7/"});
}

TEST_F(PackerTest, WorkingFoldersTakeTheFirstFreeNumber) {
  // With 1, 2 and 4 taken, the gap at 3 is filled first; the next call passes 3 and 4 and makes 5.
  for (const char* n : {"1", "2", "4"}) ASSERT_TRUE(QDir(context.TempPath).mkdir(QString::fromLatin1(n)));
  EXPECT_EQ(CreateWorkingFolder(context.TempPath), Temp(QStringLiteral("3")));
  EXPECT_EQ(CreateWorkingFolder(context.TempPath + QStringLiteral("//")), Temp(QStringLiteral("5")));
  // A plain file uses up its number as a folder does, so 6 is skipped.
  WriteBytes(Temp(QStringLiteral("6")), "un file, non una cartella");
  EXPECT_EQ(CreateWorkingFolder(context.TempPath), Temp(QStringLiteral("7")));

  const QString other = root.filePath(QStringLiteral("altro"));
  ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("altro")));
  EXPECT_EQ(CreateWorkingFolder(other), other + QStringLiteral("/1"));

  EXPECT_THROW(CreateWorkingFolder(QString()), EInOutError);
  try {
    CreateWorkingFolder(root.filePath(QStringLiteral("manca")));
    ADD_FAILURE() << "no error for a missing TempPath";
  } catch (const EInOutError& e) {
    // A missing parent must be told apart from a number already taken: the search stops at the
    // first try, manca/1, instead of counting on.
    EXPECT_EQ(e.ErrorCode, ENOENT);
    EXPECT_NE(std::string(e.what()).find("manca/1"), std::string::npos) << e.what();
  }
  context.TempPath = root.filePath(QStringLiteral("manca"));
  // The archive does not exist either, but that alone would give an empty folder, so the error
  // comes from the missing TempPath.
  EXPECT_THROW(Open(archive), EInOutError);
}

TEST_F(PackerTest, ProcessesOpeningAtOnceGetDifferentFolders) {
  constexpr int kEach = 20;
  int go[2], results[2];
  // go is a starting gate and carries no data: both children block on it until the parent closes
  // its write end. results brings back the folder names.
  ASSERT_EQ(::pipe(go), 0);
  ASSERT_EQ(::pipe(results), 0);
  const std::string temp = QFile::encodeName(context.TempPath).toStdString();
  std::vector<pid_t> children;
  for (int c = 0; c < 2; ++c) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      char byte;
      // The read answers 0 once every copy of the write end is closed, so each child first closes
      // the one it inherited; otherwise it would wait for itself.
      while (::read(go[0], &byte, 1) > 0) {
      }
      for (int i = 0; i < kEach; ++i) {
        const std::string line = QFile::encodeName(CreateWorkingFolder(QFile::decodeName(temp.c_str()))).toStdString() + "\n";
        // Each line goes out in one write. A pipe keeps writes of up to PIPE_BUF bytes whole, so
        // the lines of the two children do not mix.
        if (::write(results[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ::close(go[1]);
  ::close(results[1]);
  QByteArray all;
  char buffer[4096];
  // Ends when both children have exited, since the parent has closed its own write end. Reading
  // comes before waitpid so that a child cannot stay blocked on a full pipe.
  for (ssize_t n; (n = ::read(results[0], buffer, sizeof buffer)) > 0;) all.append(buffer, n);
  ::close(results[0]);
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const QStringList lines = QString::fromUtf8(all).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  std::set<QString> distinct(lines.begin(), lines.end());
  EXPECT_EQ(lines.size(), 2 * kEach);
  EXPECT_EQ(distinct.size(), static_cast<size_t>(2 * kEach));
  // The forty folders are exactly 1 to 40: no number given twice, and none skipped when the two
  // processes collide.
  for (int n = 1; n <= 2 * kEach; ++n) EXPECT_EQ(distinct.count(Temp(QString::number(n))), 1u) << n;
}

// Runs once for each kind of lock the holder can take. A held document is left out and the save
// goes on, while a held table file fails the save.
class HeldDocuments : public PackerTest, public testing::WithParamInterface<Holder::Kind> {};

TEST_P(HeldDocuments, AreLeftOutAndListedAndTheNextSaveStartsAfresh) {
  FillWork();
  const QString held = QStringLiteral("$DOC$00007-fattura n.3.pdf");
  {
    // The inner block limits the holder's life, so the second save finds the document free and
    // packs it again.
    Holder holder(Work(held), GetParam());
    ASSERT_TRUE(holder.Held());
    Save(archive);
    EXPECT_EQ(context.cFilesInUso, QStringLiteral("- ") + held + QStringLiteral("\r\n"));
    QStringList expected = Names(kPacked);
    expected.removeAll(held);
    EXPECT_EQ(UnzipNames(archive), expected);
  }
  Save(archive);
  EXPECT_EQ(context.cFilesInUso, QString());
  EXPECT_EQ(UnzipNames(archive), Names(kPacked));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HeldDocuments,
                         testing::Values(Holder::Flock, Holder::OfdWriteLock, Holder::PosixWriteLock));

// The archive folder holds exactly the archive and its backup, as they
// were before.
class Unchanged {
 public:
  // Check pairs names_[i] with bytes_[i], so Files must be the complete TreeOf list of the same
  // folder, in its order; a shorter list would be indexed past its end.
  Unchanged(const QString& Folder, const QStringList& Files) : folder_(Folder) {
    for (const QString& f : Files) bytes_ << ReadBytes(folder_ + QLatin1Char('/') + f);
    names_ = TreeOf(folder_);
  }
  void Check() const {
    EXPECT_EQ(TreeOf(folder_), names_);
    for (qsizetype i = 0; i < names_.size(); ++i)
      EXPECT_EQ(ReadBytes(folder_ + QLatin1Char('/') + names_[i]), bytes_[i]) << names_[i].toStdString();
  }

 private:
  QString folder_;
  QStringList names_;
  QList<QByteArray> bytes_;
};

TEST_F(PackerTest, ATableFileHeldByAnotherProcessFailsTheSaveNamingIt) {
  FillWork();
  Save(archive);
  // A second generation, so that an archive and a backup with different contents both exist before
  // the save that fails.
  FillWork(5);
  Save(archive);
  const Unchanged before(root.filePath(QStringLiteral("x")), TreeOf(root.filePath(QStringLiteral("x"))));
  // DATI.IDX is part of a table together with DATI.DAT and DATI.BLB, so the save has to stop and
  // not leave it out.
  Holder holder(Work(QStringLiteral("DATI.IDX")), Holder::Flock);
  ASSERT_TRUE(holder.Held());
  try {
    Save(archive);
    ADD_FAILURE() << "the save went on without DATI.IDX";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("DATI.IDX"), std::string::npos) << e.what();
  }
  before.Check();
}

TEST_F(PackerTest, AFaultHalfwayThroughThePackKeepsTheArchiveAndItsBackup) {
  FillWork();
  Save(archive);
  FillWork(5);
  Save(archive);
  const Unchanged before(root.filePath(QStringLiteral("x")), TreeOf(root.filePath(QStringLiteral("x"))));
  // New content again, so that an archive replaced by mistake would differ from the one
  // remembered.
  FillWork(9);
  TRoutFile packer(context, services);
  std::vector<size_t> read;
  // The packer asks this hook for an error number per file; 0 lets the read go on. With seven
  // files 7 / 2 is 3: indexes 0, 1 and 2 pass, and 3, DATI.DAT, gets EIO.
  packer.ReadFault = [&](size_t Index, const std::string&) {
    read.push_back(Index);
    return Index >= kPacked.size() / 2 ? EIO : 0;
  };
  try {
    packer.Salva(Work(), archive);
    ADD_FAILURE() << "the fault was not raised";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.ErrorCode, EIO);
    EXPECT_NE(std::string(e.what()).find(kPacked[kPacked.size() / 2].Name), std::string::npos) << e.what();
  }
  // Four reads, indexes 0 to 3: the pack stops at the first fault and does not try the remaining
  // files.
  EXPECT_EQ(read.size(), kPacked.size() / 2 + 1);
  before.Check();
  EXPECT_EQ(services.BusyDepth(), 0);
}

TEST_F(PackerTest, AReadOnlyArchiveFolderFailsTheSaveAndKeepsBothFiles) {
  // A folder every user can read, so that a child without root rights can
  // pack from it; the archive's folder is then made read-only.
  QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/arv-sola-lettura-XXXXXX"));
  ASSERT_TRUE(shared.isValid());
  // QTemporaryDir gives its folder mode 0700, which would keep the unprivileged child from
  // reaching the files below it.
  ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
  const QString work = shared.filePath(QStringLiteral("lavoro"));
  const QString dest = shared.filePath(QStringLiteral("x"));
  ASSERT_TRUE(QDir(shared.path()).mkpath(QStringLiteral("lavoro")));
  ASSERT_TRUE(QDir(shared.path()).mkpath(QStringLiteral("x")));
  ::chmod(QFile::encodeName(work).constData(), 0755);
  WriteBytes(work + QStringLiteral("/DATI.DAT"), Content(1, 5000));
  ::chmod(QFile::encodeName(work + QStringLiteral("/DATI.DAT")).constData(), 0644);
  const QString target = dest + QStringLiteral("/Pratica.KQ7");
  SaveDossierFile(context, services, work, target);
  // The second save brings the backup into being, so both files are there to be checked.
  SaveDossierFile(context, services, work, target);
  const Unchanged before(dest, TreeOf(dest));
  // Files can be read but not created, renamed or deleted here. The mode is put back once the
  // child has ended, so that the temporary folder can be removed.
  ASSERT_EQ(::chmod(QFile::encodeName(dest).constData(), 0555), 0);

  const int code = InChild([&] {
    // Root ignores the folder's mode, so the child gives up its rights first. The group goes
    // before the user, because after setuid it could no longer be changed. Exit code 3 means that
    // this failed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 3;
    try {
      // The exit code tells the outcomes apart: 0 for the expected EArchiveError, 1 for a save
      // that went through, 4 for another error. EArchiveError is caught first so that the general
      // handler cannot take it.
      SaveDossierFile(context, services, work, target);
    } catch (const EArchiveError&) {
      return 0;  // the new archive could not be made beside the old one
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 4;
    }
    return 1;
  });
  ::chmod(QFile::encodeName(dest).constData(), 0755);
  EXPECT_EQ(code, 0);
  before.Check();
}

// A path with no file counts as a new dossier, not an error. Progress is asked for, yet neither
// the bar nor the services are called, as there is nothing to extract.
TEST_F(PackerTest, AMissingArchiveGivesAnEmptyFolderAndLeavesTheBarAlone) {
  const QString folder = Open(root.filePath(QStringLiteral("x/Nuovo documento.KQ7")), true);
  EXPECT_EQ(folder, Temp(QStringLiteral("1")));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(TreeOf(folder), QStringList());
  EXPECT_EQ(bar.Log, QStringList());
  EXPECT_TRUE(services.Calls().empty());
}

// Twelve documents of 200000 bytes give an opening enough work to pass through several bar
// positions.
class ProgressBarTest : public PackerTest {
 protected:
  void SetUp() override {
    PackerTest::SetUp();
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 12; ++i) entries.push_back({"documento" + std::to_string(i) + ".pdf", Content(i, 200000)});
    BuildZip(archive, entries);
  }
};

TEST_F(ProgressBarTest, StaysHiddenWithoutShowProgress) {
  Open(archive, false);
  // The bar is hidden at the start and again at the end, with no position or maximum set in
  // between.
  EXPECT_EQ(bar.Log, (QStringList{"Visible 0", "Visible 0"}));
  EXPECT_EQ(services.BusyDepth(), 0);
  EXPECT_TRUE(services.CallNames().contains(QStringLiteral("BeginBusyCursor")));
}

TEST_F(ProgressBarTest, ShowsRisingPositionsUpToOneHundredThenHides) {
  const QString folder = Open(archive, true);
  EXPECT_EQ(TreeOf(folder).size(), 12);
  ASSERT_GE(bar.Log.size(), 6);
  // Position and maximum are set before the bar is shown, so it never appears with old values.
  EXPECT_EQ(bar.Log.mid(0, 3), (QStringList{"Position 0", "Maximum 100", "Visible 1"}));
  EXPECT_EQ(bar.Log.last(), QStringLiteral("Visible 0"));
  std::vector<int> positions;
  // Leaves out the three opening entries and the final Visible 0, so a log of n lines has n - 4
  // positions. The prefix is nine characters long, hence mid(9) for the number.
  for (const QString& line : bar.Log.mid(3, bar.Log.size() - 4)) {
    ASSERT_TRUE(line.startsWith(QStringLiteral("Position "))) << line.toStdString();
    positions.push_back(line.mid(9).toInt());
  }
  ASSERT_GE(positions.size(), 3u);
  // Looks for a neighbour pair where the left is greater or equal; finding none means strictly
  // rising, so a repeated position fails as well.
  EXPECT_TRUE(std::adjacent_find(positions.begin(), positions.end(), std::greater_equal<int>()) == positions.end());
  EXPECT_GT(positions.front(), 0);
  EXPECT_EQ(positions.back(), 100);
  EXPECT_FALSE(bar.Visible);
}

TEST_F(ProgressBarTest, IsHiddenAgainWhenTheArchiveIsDamaged) {
  QByteArray bytes = ReadBytes(archive);
  // Corrupt the data of the middle entry: its inflate or CRC check fails.
  const qsizetype middle = bytes.indexOf("documento6.pdf") + 40;
  // The first match of the name is in the entry's local header, as the central directory comes at
  // the end. The name has 14 bytes, so the damage starts 26 bytes after it. XOR with a non-zero
  // value changes every byte it touches.
  for (qsizetype i = middle; i < middle + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  WriteBytes(archive, bytes);
  EXPECT_THROW(Open(archive, true), EArchiveError);
  EXPECT_EQ(bar.Log.last(), QStringLiteral("Visible 0"));
  EXPECT_EQ(services.BusyDepth(), 0);
}

TEST_F(PackerTest, ADamagedArchiveRaisesNamingItAndKeepsWhatWasExtracted) {
  BuildZip(archive, {{"a.txt", "AAAAAAAAAAAAAAAAAAAA", false, true},
                     {"b.txt", "BBBBBBBBBBBBBBBBBBBB", false, true},
                     {"c.txt", "CCCCCCCCCCCCCCCCCCCC", false, true}});
  const QByteArray good = ReadBytes(archive);
  QByteArray bad = good;
  // Replaces one byte and keeps the length, so sizes and offsets still agree and the CRC alone
  // gives the change away. The search works because the entries are stored uncompressed.
  bad[bad.indexOf("BBBBBBBB") + 3] = 'X';
  WriteBytes(archive, bad);
  try {
    Open(archive);
    ADD_FAILURE() << "a wrong CRC was not raised";
  } catch (const EArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("Casa Bianchi.KQ7"), std::string::npos) << e.what();
  }
  // Entries are extracted in archive order: a.txt was complete before the error in b.txt, and
  // c.txt was not reached.
  EXPECT_EQ(ReadBytes(Temp(QStringLiteral("1/a.txt"))), QByteArray("AAAAAAAAAAAAAAAAAAAA"));
  EXPECT_FALSE(QFile::exists(Temp(QStringLiteral("1/c.txt"))));

  // The central directory stands at the end of a zip, so half the file has lost it and cannot be
  // opened as an archive at all.
  WriteBytes(archive, good.left(good.size() / 2));
  try {
    Open(archive);
    ADD_FAILURE() << "a truncated archive was not raised";
  } catch (const EArchiveError& e) {
    EXPECT_NE(std::string(e.what()).find("Casa Bianchi.KQ7"), std::string::npos) << e.what();
  }
  // The working folder is made before the archive is read, so the failed opening has used up
  // number 2 and leaves the folder behind.
  EXPECT_TRUE(QFileInfo(Temp(QStringLiteral("2"))).isDir());

  // A FIFO in the archive's place is refused, not waited on.
  ASSERT_TRUE(QFile::remove(archive));
  ASSERT_EQ(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
  EXPECT_THROW(Open(archive), EArchiveError);
}

// The parameter chooses the mode: true opens a .PGX, which keeps folders, false a .KQ7, which is
// opened flat.
class UnsafeEntries : public PackerTest, public testing::WithParamInterface<bool> {};

TEST_P(UnsafeEntries, WriteNothingOutsideTheWorkingFolderAndAreListed) {
  const bool pgx = GetParam();
  const QString zip = root.filePath(pgx ? QStringLiteral("x/Certificato.PGX") : QStringLiteral("x/Pratica.KQ7"));
  // The absolute path lies under the test's root, so that a file written there would appear in the
  // final listing.
  const std::string absolute = QFile::encodeName(root.filePath(QStringLiteral("evil2"))).toStdString();
  BuildZip(zip, {{"../evil.txt", "male"},
                 {"buono.txt", "bene"},
                 {absolute, "male"},
                 {"C:\\evil3", "male"},
                 {"collegamento", "/etc/passwd", true},
                 {"sub\\buono2.txt", "bene 2"}});
  const QStringList rootBefore = TreeOf(root.path());
  QString refused;
  const QString folder = Open(zip, false, &refused);
  // Refused names are listed as the archive spells them, in its order. ../evil.txt is refused in
  // flat mode too, and not reduced to its bare name.
  EXPECT_EQ(refused, QStringLiteral("- ../evil.txt\r\n- ") + QFile::decodeName(absolute.c_str()) +
                         QStringLiteral("\r\n- C:\\evil3\r\n- collegamento\r\n"));
  // The backslash in sub\buono2.txt counts as a folder separator: a folder sub under .PGX, a bare
  // buono2.txt otherwise.
  QStringList inside = pgx ? QStringList{"buono.txt", "sub/", "sub/buono2.txt"} : QStringList{"buono.txt", "buono2.txt"};
  EXPECT_EQ(TreeOf(folder), inside);
  QStringList expected = rootBefore;
  expected << QStringLiteral("temp/1/");
  // The whole root is compared: what was there before, the new folder temp/1 and the accepted
  // files. Anything else written under root breaks the match.
  for (const QString& f : inside) expected << QStringLiteral("temp/1/") + f;
  expected.sort();
  EXPECT_EQ(TreeOf(root.path()), expected);
  // Here this is a relative name with a backslash in it, so it would land in the current
  // directory, which the listing of root does not cover.
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("C:\\evil3")));
}

INSTANTIATE_TEST_SUITE_P(Modes, UnsafeEntries, testing::Bool());

// Packs the engine fixture's own folder. The archive goes to a separate temporary folder, so that
// it is not among the files being packed.
class OwnSessionPack : public DossierEngineTest {
 protected:
  void SetUp() override {
    DossierEngineTest::SetUp();
    ASSERT_TRUE(place.isValid());
    archive = place.filePath(QStringLiteral("Pratica.KQ7"));
  }
  void Save() { SaveDossierFile(context, services, QString::fromStdString(Folder.Path()), archive); }

  QTemporaryDir place;
  AppContext context;
  FakeAppServices services;
  QString archive;
};

TEST_F(OwnSessionPack, ATableStillOpenInOneOfOurSessionsFailsTheSave) {
  Run("CREATE TABLE PROVA (ID INTEGER, NOME VARCHAR(20), PRIMARY KEY (ID))");
  Run("INSERT INTO PROVA (ID, NOME) VALUES (1, 'uno')");
  Save();
  const QStringList packed = UnzipNames(archive);
  EXPECT_TRUE(packed.contains(QStringLiteral("PROVA.DAT"), Qt::CaseInsensitive)) << packed.join(QLatin1Char(' ')).toStdString();
  // One save so far, so this records an archive without a backup; the failed save must not create
  // one either.
  const Unchanged before(place.path(), TreeOf(place.path()));
  {
    corvane::TCorvaneTable& table = Opened("PROVA");
    ASSERT_TRUE(table.Active());
    try {
      Save();
      ADD_FAILURE() << "the save went on with PROVA open";
    } catch (const EInOutError& e) {
      // The dot ends the table's name and leaves the extension open, since the error may name
      // whichever of its files is met first.
      EXPECT_NE(std::string(e.what()).find("PROVA."), std::string::npos) << e.what();
    }
    before.Check();
    // Closed by hand because the fixture keeps the component until TearDown; leaving the block
    // would not close it, and the next save would fail too.
    table.Close();
  }
  Save();
  EXPECT_EQ(UnzipNames(archive), packed);
  // An open table fails the save and is not reported as a left-out document, so the list is empty.
  EXPECT_EQ(context.cFilesInUso, QString());
}

TEST_F(OwnSessionPack, TheEngineRegistryIsAskedByThePathThePackerSpells) {
  Run("CREATE TABLE PROVA (ID INTEGER, PRIMARY KEY (ID))");
  const std::string folder = Folder.Path();
  // Other letter case and a /./ in the path must lead to the same table, or an open one would be
  // taken for free.
  const std::vector<std::string> spellings = {folder + "/PROVA.dat", folder + "/prova.DAT",
                                              folder + "/./PROVA.dat"};
  // Asked before the table is opened, to show that the later answers come from its being open and
  // not from the file existing.
  for (const std::string& path : spellings) EXPECT_FALSE(IsOpenInEngine(path)) << path;
  corvane::TCorvaneTable& table = Opened("PROVA");
  ASSERT_TRUE(table.Active());
  for (const std::string& path : spellings) EXPECT_TRUE(IsOpenInEngine(path)) << path;
  EXPECT_FALSE(IsOpenInEngine(folder + "/ALTRA.dat"));
  table.Close();
  EXPECT_FALSE(IsOpenInEngine(folder + "/PROVA.dat"));
}

}  // namespace
}  // namespace arv
