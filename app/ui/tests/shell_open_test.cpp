/*
 * Follows the path from a document to the message the user gets. ShellOpenFile first checks that
 * the file exists and can be read, then hands it to an opener, which answers with a numeric shell
 * code: above 32 it counts as opened, while a failure code is turned into a text and shown with a
 * beep in an error dialog. Tests of the messages pass a lambda as opener. Tests of XdgOpen run a
 * small script in place of xdg-open, steered by ARV_OPENER_ environment variables, so real
 * processes are started.
 */
#include "app/ui/shell_open.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

struct TextCase {
  int Code;
  const char* FileName;
  const char* Text;  // "" for no message
};

// Names the failing row by code and file name instead of by its raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Code << " " << c.FileName; }

class ShellOpenErrorTexts : public testing::TestWithParam<TextCase> {};

TEST_P(ShellOpenErrorTexts, ExplainTheCode) {
  // A row without text expects a wholly empty result, with no introductory line either.
  const QString expected = *GetParam().Text
                               ? QStringLiteral("Impossibile avviare il file\r\n") + QString::fromUtf8(GetParam().Text)
                               : QString();
  EXPECT_EQ(ShellOpenErrorText(GetParam().Code, QString::fromUtf8(GetParam().FileName)), expected);
}

// Code 31 is the one that depends on the file name. The extension is the part after the last dot
// of the name, in capitals, so archivio.tar.gz gives .GZ and the dot in /doc.v2/LEGGIMI does not
// count. Known extensions match in any case, as .Pdf and .ZEL show. Codes 33 and 42 mean success,
// and 1, 4 and -1 have no text of their own.
INSTANTIATE_TEST_SUITE_P(
    Table, ShellOpenErrorTexts,
    testing::Values(
        TextCase{0, "a.txt", "Risorse di sistema esaurite"}, TextCase{2, "a.txt", "File non trovato"},
        TextCase{3, "a.txt", "Percorso del file non valido"}, TextCase{5, "a.txt", "Accesso al file non consentito"},
        TextCase{8, "a.txt", "Memoria esaurita"}, TextCase{11, "a.txt", "Formato EXE non valido"},
        TextCase{26, "a.txt", "Violazione della condivisione"}, TextCase{27, "a.txt", "Associazione file incompleta"},
        TextCase{28, "a.txt", "Transazione scaduta"}, TextCase{29, "a.txt", "Transazione fallita"},
        TextCase{30, "a.txt", "Transazione non completata (DDE busy)"},
        TextCase{32, "a.txt", "Una DLL richiesta non è stata trovata"},
        TextCase{31, "/doc/report.xyz", "Nessun programma associato a questo tipo di file (.XYZ)."},
        TextCase{31, "/doc/archivio.tar.gz", "Nessun programma associato a questo tipo di file (.GZ)."},
        TextCase{31, "/doc/LEGGIMI", "Nessun programma associato a questo tipo di file ()."},
        TextCase{31, "/doc.v2/LEGGIMI", "Nessun programma associato a questo tipo di file ()."},
        TextCase{31, "/doc/lettera.rtf",
                 "Nessun programma associato a questo tipo di file (.RTF). Utilizzare le funzioni del sistema "
                 "operativo per associare i file con estensione .RTF ad un elaboratore di testi (Microsoft Word, "
                 "Open Office Writer ecc.)"},
        TextCase{31, "/doc/rilievo.pgx", "Pelagon Certificazione Energetica non installato correttamente"},
        TextCase{31, "/doc/Relazione.Pdf", "Acrobat Reader non installato correttamente"},
        TextCase{31, "/doc/computo.ZEL", "Calamo non installato correttamente"},
        TextCase{31, "/doc/a.plv", "Pelagon non installato correttamente"},
        TextCase{31, "/doc/a.pkm", "Pelagon non installato correttamente"},
        TextCase{31, "/doc/a.pkl", "Pelagon non installato correttamente"},
        TextCase{31, "/doc/a.494", "Pelagon 494 non installato correttamente"},
        TextCase{31, "/doc/a.pae", "Pelagon Acustica Edifici non installato correttamente"},
        TextCase{31, "/doc/a.pxk", "Pelagon CAD non installato correttamente"},
        TextCase{31, "/doc/a.pk5", "Pelagon Capitolati non installato correttamente"},
        TextCase{31, "/doc/a.pp5", "Pelagon Piani di Manutenzione non installato correttamente"},
        TextCase{31, "/doc/a.qte", "Quotalis II non installato correttamente"},
        TextCase{31, "/doc/a.vuda", "VU.D.A. II non installato correttamente"},
        TextCase{31, "/doc/a.196", "Velmora.196 non installato correttamente"}, TextCase{33, "a.txt", ""},
        TextCase{42, "a.txt", ""}, TextCase{1, "a.txt", ""}, TextCase{4, "a.txt", ""}, TextCase{-1, "a.txt", ""}));

// Exit code 0 must map above 32. Code 2 stays "not found", 3 and 4 both become 31, no associated
// program, and the other codes tried become 29, a failed transaction.
TEST(ShellOpenCodes, XdgOpenExitCodesBecomeShellCodes) {
  EXPECT_GT(ShellCodeOfXdgOpenExit(0), 32);
  EXPECT_EQ(ShellCodeOfXdgOpenExit(2), 2);
  EXPECT_EQ(ShellCodeOfXdgOpenExit(3), 31);
  EXPECT_EQ(ShellCodeOfXdgOpenExit(4), 31);
  EXPECT_EQ(ShellCodeOfXdgOpenExit(1), 29);
  EXPECT_EQ(ShellCodeOfXdgOpenExit(255), 29);
}

class ShellOpenTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    log = dir.filePath(QStringLiteral("opener.log"));
    opener = dir.filePath(QStringLiteral("xdg-open"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script logs its argument count and first argument, one per line, and starts the log
    // afresh on each run. Then, if asked, it sleeps and adds "fatto", or kills itself; otherwise
    // it ends with the requested exit code, 0 by default. An unset variable makes its test fail,
    // and the script goes on to the next line.
    script.write(
        "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$ARV_OPENER_LOG\"\n"
        "[ -n \"$ARV_OPENER_SLEEP\" ] && sleep \"$ARV_OPENER_SLEEP\" && echo fatto >> \"$ARV_OPENER_LOG\"\n"
        "[ -n \"$ARV_OPENER_KILL\" ] && kill -9 $$\n"
        "exit \"${ARV_OPENER_EXIT:-0}\"\n");
    // The file must be closed before it is run: the text has to be on disk, and Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("ARV_OPENER_LOG", log.toLocal8Bit());
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a variable left set would change the
    // script's behaviour in the next test.
    for (const char* name : {"ARV_OPENER_LOG", "ARV_OPENER_EXIT", "ARV_OPENER_SLEEP", "ARV_OPENER_KILL"})
      qunsetenv(name);
  }

  // Creates an empty file; the destructor of QFile closes it.
  QString Document(const QString& Name) {
    const QString path = dir.filePath(Name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
  }
  // No log means that the script did not run, and gives an empty list.
  QStringList Logged() {
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  QTemporaryDir dir;
  QString log, opener;
  FakeAppServices services;
};

TEST_F(ShellOpenTest, TheOpenerGetsThePathAsOneArgumentWithoutAShell) {
  // Passed through a shell, this name would be split at the spaces and its substitution would
  // create a file "preso". One logged argument equal to the path, and no such file in either
  // directory, show that it went through literally.
  const QString path = Document(QStringLiteral("nota $(touch preso); e 'altro' `x`.txt"));
  EXPECT_GT(XdgOpen(path, opener), 32);
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("1"), path}));
  EXPECT_FALSE(QFileInfo::exists(QStringLiteral("preso")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("preso"))));
}

TEST_F(ShellOpenTest, TheOpenersOutcomeBecomesAShellCode) {
  const QString path = Document(QStringLiteral("a.xyz"));
  const struct {
    const char* Exit;
    int Code;
  } cases[] = {{"2", 2}, {"3", 31}, {"4", 31}, {"1", 29}};
  for (const auto& c : cases) {
    qputenv("ARV_OPENER_EXIT", c.Exit);
    EXPECT_EQ(XdgOpen(path, opener), c.Code) << c.Exit;
  }
  qunsetenv("ARV_OPENER_EXIT");
  // A process ended by a signal has no exit code of its own, and must count as a failed
  // transaction, 29. An opener that does not exist gives 31, as if no program were associated.
  qputenv("ARV_OPENER_KILL", "1");
  EXPECT_EQ(XdgOpen(path, opener), 29);
  EXPECT_EQ(XdgOpen(path, dir.filePath(QStringLiteral("nessun-opener"))), 31);
}

TEST_F(ShellOpenTest, AnOpenerStillRunningCountsAsOpenedAndIsLeftToFinish) {
  qputenv("ARV_OPENER_SLEEP", "0.3");
  // With 0 as last argument XdgOpen returns while the script is still sleeping, and reports
  // success because no failure is known yet.
  EXPECT_GT(XdgOpen(Document(QStringLiteral("a.pdf")), opener, 0), 32);
  // ReapFinishedOpeners answers how many openers are still running, here the sleeping one.
  EXPECT_EQ(ReapFinishedOpeners(), 1);
  // It finishes its work by itself and is then reaped.
  for (int i = 0; i < 1000 && !Logged().contains(QStringLiteral("fatto")); ++i) ::usleep(10000);
  EXPECT_TRUE(Logged().contains(QStringLiteral("fatto")));
  // "fatto" is written shortly before the process ends, so the script can still be alive when it
  // appears. The loop repeats the call for up to about ten seconds.
  for (int i = 0; i < 1000 && ReapFinishedOpeners() > 0; ++i) ::usleep(10000);
  EXPECT_EQ(ReapFinishedOpeners(), 0);
}

TEST_F(ShellOpenTest, TheOpenerDoesNotInheritTheProgramsFiles) {
  // The script is rewritten in place, so it keeps the execute permission given in SetUp.
  QFile script(opener);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Within the script $$ is its own process id, so the log lists the targets of the descriptors it
  // was started with.
  script.write("#!/bin/sh\nfor f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$ARV_OPENER_LOG\"\nexit 0\n");
  script.close();
  // A descriptor of the program opened without close-on-exec, as some libraries do.
  const int kept = ::open(QFile::encodeName(dir.filePath(QStringLiteral("aperto.txt"))).constData(),
                          O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(kept, 0);
  EXPECT_GT(XdgOpen(Document(QStringLiteral("a.pdf")), opener), 32);
  ::close(kept);
  const QStringList targets = Logged();
  // Finding /dev/null proves that the listing worked; with an empty log the loop below would pass
  // without checking anything.
  EXPECT_TRUE(targets.contains(QStringLiteral("/dev/null")));
  for (const QString& target : targets) EXPECT_FALSE(target.endsWith(QStringLiteral("aperto.txt")));
}

TEST_F(ShellOpenTest, AMissingFileIsNotFoundBeforeAnythingStarts) {
  int opened = 0;
  // The opener would report success, so both the zero count and the message show that the check on
  // the file came first.
  ShellOpenFile(services, dir.filePath(QStringLiteral("manca.pdf")), [&](const QString&) {
    ++opened;
    return kShellOpenSucceeded;
  });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(services.CallNames(), (QStringList{QStringLiteral("Beep"), QStringLiteral("MessageDialog")}));
  // The message gains a final period that the text for code 2 does not have.
  EXPECT_EQ(services.Dialogs()[0].Text, QStringLiteral("Impossibile avviare il file\r\nFile non trovato."));
  EXPECT_EQ(services.Dialogs()[0].Type, MsgDlgType::Error);
}

TEST_F(ShellOpenTest, FailuresAreShownAndSuccessShowsNothing) {
  const QString xyz = Document(QStringLiteral("report.xyz"));
  const QString rtf = Document(QStringLiteral("lettera.rtf"));
  const QString pgx = Document(QStringLiteral("rilievo.pgx"));
  const ShellOpener noProgram = [](const QString&) { return kShellNoAssociation; };
  ShellOpenFile(services, xyz, noProgram);
  ShellOpenFile(services, rtf, noProgram);
  ShellOpenFile(services, pgx, noProgram);
  ShellOpenFile(services, xyz, [](const QString&) { return kShellOpenSucceeded; });
  // Three failures give three beeps and three dialogs; the fourth call succeeds and adds neither.
  EXPECT_EQ(services.CallNames().count(QStringLiteral("Beep")), 3);
  const auto dialogs = services.Dialogs();
  ASSERT_EQ(dialogs.size(), 3u);
  // This text already ends in a period and does not get a second one. The .rtf text ends in a
  // parenthesis, so there the period is added after it.
  EXPECT_EQ(dialogs[0].Text,
            QStringLiteral("Impossibile avviare il file\r\nNessun programma associato a questo tipo di file (.XYZ)."));
  EXPECT_TRUE(dialogs[1].Text.endsWith(QStringLiteral("(Microsoft Word, Open Office Writer ecc.).")));
  EXPECT_EQ(dialogs[2].Text, QStringLiteral("Impossibile avviare il file\r\nPelagon Certificazione Energetica non "
                                            "installato correttamente."));
}

TEST_F(ShellOpenTest, TheDefaultOpenerIsXdgOpenFromThePath) {
  const QByteArray path = qgetenv("PATH");
  // The fixture's directory goes in front, so its script is found before an installed xdg-open.
  qputenv("PATH", QFile::encodeName(dir.path()) + ':' + path);
  qputenv("ARV_OPENER_EXIT", "3");
  const QString doc = Document(QStringLiteral("report.xyz"));
  ShellOpenFile(services, doc);
  // PATH is restored before the checks, so a failed assertion cannot leave it changed for later
  // tests.
  qputenv("PATH", path);
  EXPECT_EQ(Logged(), (QStringList{QStringLiteral("1"), doc}));
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_TRUE(services.Dialogs()[0].Text.contains(QStringLiteral("(.XYZ)")));
}

TEST_F(ShellOpenTest, AnUnreadableFileIsRefusedBeforeAnythingStarts) {
  // Permission bits do not stop root from reading, so the refusal could not be seen.
  if (::getuid() == 0) GTEST_SKIP() << "root reads every file";
  const QString doc = Document(QStringLiteral("chiuso.pdf"));
  QFile::setPermissions(doc, QFile::WriteOwner);
  // The opener would succeed, so the message can only come from the check made before it is
  // called.
  ShellOpenFile(services, doc, [](const QString&) { return kShellOpenSucceeded; });
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs()[0].Text,
            QStringLiteral("Impossibile avviare il file\r\nAccesso al file non consentito."));
}

}  // namespace
}  // namespace arv
