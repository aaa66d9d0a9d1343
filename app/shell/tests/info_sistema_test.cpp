// The system information: its entries from injected facts, the ticket
// text, this machine's facts, the window's clipboard copy, and the
// start-up's administrator rights.
#include "app/shell/info_sistema_form.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>

#include "app/ui/qt_app_services.h"
#include "frame_fixture.h"
#include "window_grab.h"

namespace arv {
namespace {

// Follows the system information from a fixed set of facts to the rows, the ticket text and the
// window, and then repeats the rows with the facts of the real machine. The same injected facts
// feed both the direct calls and the fake services, so the expected texts can be built from either
// side. The last tests cover the start-up's administrator rights, first as a rule over system
// names and then through a real start with a writable and a read-only settings file.
SystemFacts InjectedFacts() {
  SystemFacts f;
  // The trailing blank must not reach the row, which is expected to end at "(bookworm)".
  f.OsPrettyName = QStringLiteral("Debian GNU/Linux 12 (bookworm) ");
  f.OsVersionId = QStringLiteral("12");
  f.KernelRelease = QStringLiteral("6.1.0-18-amd64");
  f.Cpu = QStringLiteral("Intel(R) Xeon(R) CPU @ 2.20GHz");
  // The memory facts are in bytes: 8 shifted by 30 is 8192 times 1048576 and shows as "8192 Mb.",
  // while 3584 shifted by 20 shows as "3584 Mb.".
  f.MemTotal = 8ull << 30;
  f.MemAvailable = 3584ull << 20;
  f.ScreenWidth = 1920;
  f.ScreenHeight = 1080;
  f.TempFolder = QStringLiteral("/tmp/utente");
  return f;
}

class InfoSistema : public ::testing::Test {
 protected:
  void SetUp() override {
    context.BinPath = QStringLiteral("/opt/arv/bin");
    context.CommonPath = QStringLiteral("/opt/zelcor/common");
    services.SetSystemFacts(InjectedFacts());
  }
  AppContext context;
  FakeAppServices services;
};

TEST_F(InfoSistema, RowsInTheirOrderWithTheirSeparators) {
  const std::vector<SystemInfoEntry> entries = SystemInfoEntries(InjectedFacts(), context);
  // Each row is label, bar and value, so a separator, with both empty, is a lone bar. The order
  // counts elsewhere too: the test on the real machine takes the version at index 1 and the
  // resolution at index 7.
  const QStringList expected = {
      "Sistema operativo|Debian GNU/Linux 12 (bookworm)",
      "Versione|6.1 build 0 - rel. 12",
      "|",
      "CPU|Intel(R) Xeon(R) CPU @ 2.20GHz",
      "Memoria totale|8192 Mb.",
      "Memoria disponibile|3584 Mb.",
      "|",
      "Risoluzione schermo|1920 x 1080",
      "|",
      "Internet Explorer|Non disponibile",
      "BDE|Non disponibile",
      "ADO|Non disponibile",
      "|",
      "Cartella temporanea utente|/tmp/utente",
      "Cartella eseguibile (BinPath)|/opt/arv/bin",
      "Cartella common (CommonPath)|/opt/zelcor/common",
      "|",
      "Separatore decimale|, (virgola)",
      "Separatore migliaia|. (punto)",
  };
  QStringList rows;
  for (const SystemInfoEntry& e : entries) {
    // The separator flag and an empty label must go together, since the joined text alone would
    // not show a wrong flag.
    EXPECT_EQ(e.Separator, e.Label.isEmpty()) << e.Label.toStdString();
    rows << e.Label + u'|' + e.Value;
  }
  EXPECT_EQ(rows, expected);
}

TEST_F(InfoSistema, SeparatorsAndVersionsInTheirForms) {
  // Comma and point are given a name, other characters their decimal code. The blank therefore
  // shows as itself, a second blank and "(32)", and the apostrophe with 39.
  const struct {
    char16_t separator;
    const char16_t* text;
  } separators[] = {{u',', u", (virgola)"}, {u'.', u". (punto)"}, {u' ', u"  (32)"}, {u'\'', u"' (39)"}};
  for (const auto& c : separators) EXPECT_EQ(SeparatorText(QChar(c.separator)), QString::fromUtf16(c.text));

  const struct {
    const char* release;
    const char* id;
    const char* text;
  } versions[] = {{"6.1.0-18-amd64", "12", "6.1 build 0 - rel. 12"},
                  {"5.15.167.4-microsoft-standard-WSL2", "", "5.15 build 167"},
                  {"6.8", "24.04", "6.8 build 0 - rel. 24.04"},
                  {"4.19.0+1", "", "4.19 build 0"}};
  for (const auto& c : versions) {
    SCOPED_TRACE(c.release);
    EXPECT_EQ(VersionText(QString::fromLatin1(c.release), QString::fromLatin1(c.id)), QString::fromLatin1(c.text));
  }
  // Megabytes are cut and not rounded: one byte less than 1048576 is still 0. The next value, 3
  // times 2 to the 40th, gives 3 times 1048576 and needs 64-bit arithmetic.
  EXPECT_EQ(MemoryText((1ull << 20) - 1), QStringLiteral("0 Mb."));
  EXPECT_EQ(MemoryText(3ull << 40), QStringLiteral("3145728 Mb."));
}

TEST_F(InfoSistema, TicketTextHasOneLinePerEntryWithoutTheTemporaryFolder) {
  const QString text = GetSystemInfoText(context, services, false);
  ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
  // The text ends with a line break, so the last two characters go first; otherwise the split
  // would add an empty line at the end.
  const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
  QStringList expected;
  for (const SystemInfoEntry& e : SystemInfoEntries(InjectedFacts(), context))
    if (!e.Separator && !e.Label.startsWith(QStringLiteral("Cartella temporanea")))
      expected << e.Label + QStringLiteral(": ") + e.Value;
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(lines.contains(QStringLiteral("BDE: Non disponibile")));
  EXPECT_FALSE(text.contains(QStringLiteral("/tmp/utente")));
  // Left-out separators must not survive as blank lines, neither as a doubled CR LF nor as a
  // doubled LF.
  EXPECT_FALSE(text.contains(QStringLiteral("\r\n\r\n")));
  EXPECT_FALSE(text.contains(u'\n' + QString(u'\n')));

  const QString link = GetSystemInfoText(context, services, true);
  EXPECT_FALSE(link.contains(u'\r'));
  EXPECT_FALSE(link.contains(u'\n'));
  // The link form differs from the plain text in its line breaks alone, written as %0D%0A; the
  // other characters stay as they are.
  EXPECT_EQ(link, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("%0D%0A")));
  EXPECT_EQ(GetWindowsReleaseId(services), QStringLiteral("12"));
}

TEST_F(InfoSistema, ThisMachineFillsEveryRow) {
  // The real services take the place of the fake ones here, so the checks are about form and
  // presence and not about fixed values.
  QtAppServices real;
  const std::vector<SystemInfoEntry> entries = SystemInfoEntries(real.GetSystemFacts(), context);
  for (const SystemInfoEntry& e : entries) {
    if (e.Separator) continue;
    EXPECT_FALSE(e.Value.trimmed().isEmpty()) << e.Label.toStdString();
  }
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  // The expected numbers come straight from the kernel: "6.1.0-18-amd64" is cut at the first
  // hyphen and split at the points into 6, 1 and 0. With two numbers the build is taken as 0, as
  // the version text does.
  const QStringList numbers =
      QString::fromLatin1(names.release).section(u'-', 0, 0).split(u'.').mid(0, 3);
  ASSERT_GE(numbers.size(), 2);
  const QString version = entries[1].Value;
  EXPECT_TRUE(version.startsWith(numbers[0] + u'.' + numbers[1] + QStringLiteral(" build ") + numbers.value(2, "0")))
      << version.toStdString();
  const QString resolution = entries[7].Value;
  // Both sizes must start with a digit from 1 to 9, so a screen reported as 0 x 0 fails.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9]\\d* x [1-9]\\d*$")).match(resolution).hasMatch())
      << resolution.toStdString();
}

TEST_F(InfoSistema, DoubleClickCopiesTheFocusedValue) {
  TInfoSistemaForm form(context, services);
  form.show();
  // The row's rectangle and the mouse clicks below need a window that has been shown and laid out.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  GrabIfAsked(form, "info-sistema");
  QTreeWidget* list = form.List();
  EXPECT_TRUE(list->isHeaderHidden());
  EXPECT_EQ(list->columnWidth(0), 180);
  EXPECT_EQ(list->columnWidth(1), 300);
  EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
  const QList<QTreeWidgetItem*> cpu = list->findItems(QStringLiteral("CPU"), Qt::MatchExactly, 0);
  ASSERT_EQ(cpu.size(), 1);
  // A known text goes in first, so that a double click without effect cannot pass on what the
  // clipboard held before.
  QApplication::clipboard()->setText(QStringLiteral("prima"));
  // A click on the label column gives the focus, the double click copies.
  const QRect rect = list->visualItemRect(cpu.front());
  // With the columns at 180 and 300 a row is 480 wide and its centre lies at 240, in the value
  // column; a quarter of the width to the left is 120, within the label column. The copy must
  // still be the value and not the label clicked on.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(rect.width() / 4, 0));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center() - QPoint(rect.width() / 4, 0));
  EXPECT_EQ(QApplication::clipboard()->text(), InjectedFacts().Cpu);
  EXPECT_EQ(form.cOSVersion(), QStringLiteral("Unknown OS"));
}

TEST(OSVersionName, OnlyTheOldPlatformsSkipTheAdministratorTest) {
  EXPECT_EQ(GetOSVersionName(), QStringLiteral("Unknown OS"));
  // The four old names, 95, 98 with its SE form and ME, give the rights even when the test fails.
  // For the others, "Unknown OS" among them, the result of the test decides.
  const struct {
    const char* name;
    bool test, rights;
  } cases[] = {{"Unknown OS", false, false}, {"Unknown OS", true, true},  {"Windows 95", false, true},
               {"Windows 98", false, true},  {"Windows 98 SE", false, true}, {"Windows ME", false, true},
               {"Windows XP", false, false}, {"Windows 2000", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StartupAdminRights(QString::fromLatin1(c.name), c.test), c.rights);
  }
}

class StartupRights : public FrameTest {};

TEST_F(StartupRights, FollowTheSystemSettingsFile) {
  Install();
  const QString ini = AppContext::SystemIniPath();
  for (const bool writable : {false, true}) {
    SCOPED_TRACE(writable);
    // The read-only pass comes first, so the loop leaves the settings file writable. Each pass has
    // its own start and exit, because the rights are to be found anew at start-up.
    ASSERT_TRUE(QFile::setPermissions(ini, writable ? QFile::ReadOwner | QFile::WriteOwner : QFile::ReadOwner));
    Start();
    EXPECT_EQ(context->HasAdminRights, writable);
    EXPECT_TRUE(Exit());
  }
}

}  // namespace
}  // namespace arv
