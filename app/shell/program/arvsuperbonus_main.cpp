// arvsuperbonus: the program. "--install [--seed FOLDER]" writes the
// machine settings when they are missing and fills the system folder from
// the seed (by default the one the build made). Without arguments it loads
// the settings; the main window is not built yet, and it says so.
#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "app/shell/install.h"
#include "app/store/app_context.h"

namespace {

int Install(const QStringList& Arguments) {
  QString seed = QStringLiteral(ARV_SEED_DIR);
  const int at = Arguments.indexOf(QStringLiteral("--seed"));
  if (at >= 0 && at + 1 < Arguments.size()) seed = Arguments.at(at + 1);
  const arv::InstallReport report = arv::RunInstall(QDir(seed).absolutePath(), QCoreApplication::applicationDirPath());
  if (report.SettingsWritten) std::printf("Settings written to %s\n", qPrintable(arv::AppContext::SystemIniPath()));
  for (const QString& copied : report.Copied) std::printf("Installed %s\n", qPrintable(copied));
  if (!report.Error.isEmpty()) {
    std::fprintf(stderr, "arvsuperbonus --install: %s\n", qPrintable(report.Error));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.contains(QStringLiteral("--install"))) return Install(arguments);

  arv::AppContext context;
  context.Load();
  if (context.KeysMissing()) {
    std::fprintf(stderr, "The program's settings are missing (%s): run arvsuperbonus --install.\n",
                 qPrintable(arv::AppContext::SystemIniPath()));
    return 1;
  }
  std::printf("Settings loaded from %s (system folder %s). The program window is not built yet.\n",
              qPrintable(arv::AppContext::SystemIniPath()), qPrintable(context.SystemPath));
  return 0;
}
