// The machine's facts read from os-release, cpuinfo and meminfo shaped
// files, and from this machine.
#include "app/store/system_facts.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

// Runs the readers of os-release, cpuinfo and meminfo on small texts, then checks the facts
// collected on the running machine. In the file-based tests, Write stores a text in the test's
// temporary folder and returns its path, which goes to ReadOsReleaseValue, ReadCpuName or
// ReadMemInfo. The two last tests use no such folder: one compares ReadLinuxSystemFacts with
// uname, the other sets facts on the fake services and reads them back.
class SystemFactsFiles : public ::testing::Test {
 protected:
  // Opening for writing truncates, so a second Write under the same name replaces the text. The
  // QFile is closed when the method returns, so the text is on disk before a reader opens the
  // path.
  QString Write(const char* Name, const QByteArray& Text) {
    const QString path = dir.filePath(QString::fromLatin1(Name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(SystemFactsFiles, OsReleaseValuesAreUnquoted) {
  // The comment line holds PRETTY_NAME= in its middle: a reader that looked for the key anywhere
  // in a line would answer "no".
  const QString path = Write("os-release",
                             "# a comment PRETTY_NAME=\"no\"\n"
                             "NAME=Debian\n"
                             "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                             "VERSION_ID='12'\n"
                             "ID_LIKE=\"a \\\"b\\\" c\"\n"
                             "VERSION_CODENAME=bookworm\n");
  // VERSION and PRETTY are only beginnings of keys in the file, so an empty answer shows that the
  // whole key up to the equals sign is compared.
  const struct {
    const char* key;
    const char* value;
  } cases[] = {{"PRETTY_NAME", "Debian GNU/Linux 12 (bookworm)"},
               {"VERSION_ID", "12"},
               {"NAME", "Debian"},
               {"ID_LIKE", "a \"b\" c"},
               {"VERSION_CODENAME", "bookworm"},
               {"VERSION", ""},
               {"PRETTY", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ReadOsReleaseValue(path, QString::fromLatin1(c.key)), QString::fromUtf8(c.value));
  }
  EXPECT_EQ(ReadOsReleaseValue(dir.filePath(QStringLiteral("missing")), QStringLiteral("NAME")), QString());
}

TEST_F(SystemFactsFiles, CpuNameFromTheFirstProcessorOrTheBoard) {
  // The key's case matters: "processor : 0" must not give the name "0", while the capitalised
  // "Processor" of the old ARM text does give one. A board line counts only when no model name is
  // found, wherever it stands.
  const struct {
    const char* title;
    QByteArray text;
    const char* name;
  } cases[] = {
      {"x86", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU @ 2.20GHz\n\n"
              "processor\t: 1\nmodel name\t: Other\n",
       "Intel(R) Xeon(R) CPU @ 2.20GHz"},
      {"arm board", "processor\t: 0\nBogoMIPS\t: 108.00\n\nHardware\t: BCM2835\nRevision\t: c03111\n", "BCM2835"},
      {"old arm", "Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\n", "ARMv7 Processor rev 4 (v7l)"},
      {"model name wins over an earlier board line", "Hardware\t: X\nmodel name\t: Y\n", "Y"},
      {"nothing", "processor\t: 0\nflags\t: fpu\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(ReadCpuName(Write("cpuinfo", c.text)), QString::fromUtf8(c.name));
  }
}

TEST_F(SystemFactsFiles, MemoryInBytesFromKibibytes) {
  // Neither variable starts at 0, and the first read leaves both non-zero, so the zeros after the
  // second read must have been written by ReadMemInfo.
  uint64_t total = 1, available = 1;
  ReadMemInfo(Write("meminfo", "MemTotal:        8388608 kB\nMemFree:  100 kB\nMemAvailable:    3670016 kB\n"),
              total, available);
  // 8388608 kB times 1024 is 8 GiB, and 3670016 kB is 3584 times 1024 kB, that is 3584 MiB.
  EXPECT_EQ(total, 8ull << 30);
  EXPECT_EQ(available, 3584ull << 20);
  ReadMemInfo(Write("meminfo", "MemFree: 100 kB\n"), total, available);
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(available, 0u);
}

// The result depends on the host: its os-release and cpuinfo must yield a name, and the separators
// must come out as decimal comma and thousands dot.
TEST(SystemFacts, ThisMachineAnswersEveryFact) {
  const SystemFacts facts = ReadLinuxSystemFacts();
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(facts.KernelRelease, QString::fromLocal8Bit(names.release));
  EXPECT_FALSE(facts.OsPrettyName.isEmpty());
  EXPECT_FALSE(facts.Cpu.isEmpty());
  EXPECT_GT(facts.MemTotal, 0u);
  EXPECT_LE(facts.MemAvailable, facts.MemTotal);
  EXPECT_FALSE(facts.TempFolder.isEmpty());
  EXPECT_EQ(facts.DecimalSeparator, u',');
  EXPECT_EQ(facts.ThousandSeparator, u'.');
}

TEST(SystemFacts, TheFakeAnswersWhatTheTestSets) {
  FakeAppServices services;
  // Until facts are set, the fake answers with the real kernel release.
  EXPECT_EQ(services.GetSystemFacts().KernelRelease, ReadLinuxSystemFacts().KernelRelease);
  SystemFacts mine;
  mine.Cpu = QStringLiteral("Test CPU");
  services.SetSystemFacts(mine);
  EXPECT_EQ(services.GetSystemFacts().Cpu, QStringLiteral("Test CPU"));
}

}  // namespace
}  // namespace arv
