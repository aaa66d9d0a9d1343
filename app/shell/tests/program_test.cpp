// The real program started offscreen on a dossier file: it unpacks the
// dossier into a working folder, and SIGTERM closes it as Exit does, with
// exit status 0, the dossier in the MRU list and the working folder gone.
#include <signal.h>

#include <QProcess>
#include <QTest>

#include "frame_fixture.h"

namespace arv {
namespace {

using ProgramTest = FrameTest;

TEST_F(ProgramTest, SigtermClosesTheFrameAsExitDoes) {
  Install();
  context = std::make_unique<AppContext>();
  context->Load();
  const QString path = MakeDossier(QStringLiteral("Fixture.KQ7"), 2);
  const QByteArray before = Bytes(path);

  QProcess program;
  program.setProcessChannelMode(QProcess::ForwardedChannels);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("ARV_NO_SPLASH"), QStringLiteral("1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(ARV_PROGRAM), {path});
  ASSERT_TRUE(program.waitForStarted(20000));
  const auto opened = [&] {
    const QStringList folders = WorkingFolders();
    return folders.size() == 1 && !QDir(context->TempPath + u'/' + folders[0])
                                        .entryList({QStringLiteral("DATI.DAT")}, QDir::Files)
                                        .isEmpty();
  };
  ASSERT_TRUE(QTest::qWaitFor(opened, 60000)) << WorkingFolders().join(u',').toStdString();
  // The window is built once the first upgrade's and opening's work is done;
  // a signal before that is taken when the event loop runs again.
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_EQ(QSettings(AppContext::UserIniPath(), QSettings::IniFormat)
                .value(QStringLiteral("SOFTWARE/Zelcor/arvSuperbonus/MRU/MAIN"))
                .toString(),
            path);
  EXPECT_EQ(WorkingFolders(), QStringList());
  EXPECT_EQ(Bytes(path), before);
}

}  // namespace
}  // namespace arv
