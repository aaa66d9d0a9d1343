/*
 * Entry names are first resolved on their own with ResolveEntryName, over a table of spellings,
 * and then real zips are unpacked into a folder. The extraction tests build a zip under a
 * temporary root, pass an open descriptor of its subfolder "w" to ExtractEntries, and compare the
 * files found there, the list it returns and the progress numbers. That descriptor is the shared
 * state: it names one directory, not a path, so it must be opened again when "w" is replaced.
 */
#include "app/store/dossier_archive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>

#include "zip_test_files.h"

namespace arv {
namespace {

using namespace testing_zip;

struct NameCase {
  const char* Name;
  bool RestorePaths;
  bool Link;
  EntryTarget::Kind What;
  const char* Parts;  // joined with "|"
};

// googletest finds this through the namespace of NameCase and uses it to print a failing row, so
// it has to stay beside the type.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"' << c.Name << '"' << (c.RestorePaths ? " restoring" : "") << (c.Link ? " link" : "");
}

class EntryNames : public testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, LandInsideTheFolderOrAreRefused) {
  const NameCase& c = GetParam();
  const EntryTarget target = ResolveEntryName(c.Name, c.RestorePaths, c.Link);
  EXPECT_EQ(target.What, c.What);
  std::string joined;
  // The bar goes only before a part that follows another, so a, b and c.txt give "a|b|c.txt" and a
  // target without parts gives the empty string.
  for (const std::string& part : target.Parts) joined += (joined.empty() ? "" : "|") + part;
  EXPECT_EQ(joined, c.Parts);
}

constexpr auto kFile = EntryTarget::File;
constexpr auto kFolder = EntryTarget::Folder;
constexpr auto kRefused = EntryTarget::Refused;

// Only a whole part equal to ".." is refused, so "..x/y.." passes, while "a/.." is refused
// although it would stay inside the folder. Backslashes separate parts just as slashes do. Without
// restoring, "a/b/" is still a folder but has no parts.
INSTANTIATE_TEST_SUITE_P(
    Table, EntryNames,
    testing::Values(NameCase{"DATI.DAT", false, false, kFile, "DATI.DAT"},
                    NameCase{"a/b/c.txt", false, false, kFile, "c.txt"},
                    NameCase{"a/b/c.txt", true, false, kFile, "a|b|c.txt"},
                    NameCase{"a\\b\\c.txt", false, false, kFile, "c.txt"},
                    NameCase{"a\\b\\c.txt", true, false, kFile, "a|b|c.txt"},
                    NameCase{"./a//b/./c.txt", true, false, kFile, "a|b|c.txt"},
                    NameCase{"a/b/", false, false, kFolder, ""}, NameCase{"a/b/", true, false, kFolder, "a|b"},
                    NameCase{"a\\", true, false, kFolder, "a"}, NameCase{"a/.", true, false, kFolder, "a"},
                    NameCase{".", false, false, kFolder, ""}, NameCase{".nascosto", false, false, kFile, ".nascosto"},
                    NameCase{"..x/y..", true, false, kFile, "..x|y.."},
                    NameCase{"c:x", false, false, kRefused, ""}, NameCase{"C:\\evil3", false, false, kRefused, ""},
                    NameCase{"C:\\evil3", true, false, kRefused, ""}, NameCase{"z:", true, false, kRefused, ""},
                    NameCase{"../evil.txt", false, false, kRefused, ""},
                    NameCase{"../evil.txt", true, false, kRefused, ""},
                    NameCase{"a/../../evil", true, false, kRefused, ""},
                    NameCase{"a\\..\\evil", false, false, kRefused, ""}, NameCase{"..", false, false, kRefused, ""},
                    NameCase{"a/..", true, false, kRefused, ""}, NameCase{"/tmp/evil2", false, false, kRefused, ""},
                    NameCase{"/tmp/evil2", true, false, kRefused, ""}, NameCase{"\\evil", true, false, kRefused, ""},
                    NameCase{"//server/share/x", false, false, kRefused, ""},
                    NameCase{"", false, false, kRefused, ""},
                    NameCase{"collegamento", false, true, kRefused, ""},
                    NameCase{"a/collegamento", true, true, kRefused, ""}));

class Extraction : public testing::Test {
 protected:
  // A failed assertion here skips the test body but not TearDown, which then closes -1; that call
  // merely returns an error.
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("w")));
    folder = FileDescriptorOf(root.filePath(QStringLiteral("w")));
  }
  void TearDown() override { ::close(folder); }
  static int FileDescriptorOf(const QString& Path) {
    return ::open(QFile::encodeName(Path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  // The result lists the names of refused entries, so an empty vector means that everything was
  // taken. Without a Progress vector the reported numbers are dropped.
  std::vector<std::string> Extract(const QString& Zip, bool RestorePaths, std::vector<int>* Progress = nullptr) {
    ArchiveHandle archive = OpenArchive(QFile::encodeName(Zip).toStdString());
    return ExtractEntries(archive.get(), folder, RestorePaths, "prova.zip",
                          [&](int p) { if (Progress) Progress->push_back(p); });
  }

  QTemporaryDir root;
  int folder = -1;
};

TEST_F(Extraction, DuplicateNamesReplaceTheEarlierFileAndFoldersAreMadeOnlyWhenRestoring) {
  const QString zip = root.filePath(QStringLiteral("dup.zip"));
  BuildZip(zip, {{"x/uno.txt", "prima"}, {"y/uno.txt", "seconda"}, {"vuota/", ""}, {"x/due.txt", "2"}});
  // Both uno.txt entries lose their folder and meet at one name, where the later content,
  // "seconda", remains. The entry "vuota/" creates nothing.
  EXPECT_TRUE(Extract(zip, false).empty());
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("w"))), (QStringList{"due.txt", "uno.txt"}));
  EXPECT_EQ(ReadBytes(root.filePath(QStringLiteral("w/uno.txt"))), QByteArray("seconda"));

  // The old descriptor still refers to the removed directory, so the new "w" must exist before it
  // is opened for the second extraction.
  QDir(root.filePath(QStringLiteral("w"))).removeRecursively();
  ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("w")));
  ::close(folder);
  folder = FileDescriptorOf(root.filePath(QStringLiteral("w")));
  EXPECT_TRUE(Extract(zip, true).empty());
  EXPECT_EQ(TreeOf(root.filePath(QStringLiteral("w"))),
            (QStringList{"vuota/", "x/", "x/due.txt", "x/uno.txt", "y/", "y/uno.txt"}));
}

TEST_F(Extraction, ProgressRisesToOneHundredAndAnEmptyArchiveReportsOnlyTheEnd) {
  const QString zip = root.filePath(QStringLiteral("p.zip"));
  std::vector<ZipEntry> entries;
  for (int i = 0; i < 8; ++i) entries.push_back({"f" + std::to_string(i), Content(i, 300000)});
  BuildZip(zip, entries);
  std::vector<int> progress;
  Extract(zip, false, &progress);
  // Eight entries of 300000 bytes are an eighth of the total each, enough for eight different
  // percentages. The assertion also protects back() from an empty vector.
  ASSERT_GE(progress.size(), 8u);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  // No two equal neighbours in a sorted list means that the numbers strictly rise.
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());
  EXPECT_EQ(progress.back(), 100);

  const QString empty = root.filePath(QStringLiteral("e.zip"));
  WriteArchive(QFile::encodeName(empty).toStdString(), {});
  progress.clear();
  Extract(empty, false, &progress);
  EXPECT_EQ(progress, std::vector<int>{100});
}

TEST_F(Extraction, ALinkIsNeverFollowedWhenAFileOfItsNameComesLater) {
  // A link entry is refused, so that a later entry of the same name cannot
  // write through it; the later entry lands as a plain file.
  const QString zip = root.filePath(QStringLiteral("l.zip"));
  const QString outside = root.filePath(QStringLiteral("fuori.txt"));
  // The third value makes "ponte" a link whose content is its target. "./ponte" is another
  // spelling that resolves to the same file name.
  BuildZip(zip, {{"ponte", QFile::encodeName(outside), true}, {"./ponte", "dentro"}});
  EXPECT_EQ(Extract(zip, false), std::vector<std::string>{"ponte"});
  // The target did not exist beforehand, so writing through the link would have created it.
  EXPECT_FALSE(QFile::exists(outside));
  EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("w/ponte"))).isSymLink());
  EXPECT_EQ(ReadBytes(root.filePath(QStringLiteral("w/ponte"))), QByteArray("dentro"));
}

}  // namespace
}  // namespace arv
