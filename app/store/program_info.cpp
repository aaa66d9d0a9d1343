/*
 * Answers questions about the running program from build macros, system.ini, the environment and
 * the command line, and sets the currency text from a settings record. Both LoadCurrencyText
 * overloads end in the dataset one, which closes only what it opened itself.
 */
#include "app/store/program_info.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include "app/store/dossier_tables.h"
#include "app/store/italian_format.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset.h"

namespace arv {

VersionNumbers ProgramVersion() {
  // With a macro defined as empty, + 0 still parses as a unary plus and gives 0.
  return VersionNumbers{ARV_VERSION_MAJOR + 0, ARV_VERSION_MINOR + 0, ARV_VERSION_PATCH + 0, ARV_VERSION_TWEAK + 0};
}

QString GetBuildString() {
  const VersionNumbers v = ProgramVersion();
  return QStringLiteral("%1.%2.%3.%4").arg(v.Major).arg(v.Minor).arg(v.Release).arg(v.Build);
}

void GetFileVersionNumbers(const QString& FileName, int& Major, int& Minor, int& Release, int& Build) {
  const QString own = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
  const QString file = QFileInfo(FileName).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, so without the first test two
  // unresolved paths would count as equal.
  if (own.isEmpty() || file != own) return;
  const VersionNumbers v = ProgramVersion();
  Major = v.Major;
  Minor = v.Minor;
  Release = v.Release;
  Build = v.Build;
}

bool IsAdministrator() { return AppContext::IsWritableFile(AppContext::SystemIniPath()); }

QString GetProductDataPath(const AppContext& Context, const QString& ProductKey) {
  const QString system = AppContext::SystemIniPath();
  if (!ProductKey.isEmpty() && QFileInfo::exists(system)) {
    QSettings ini(system, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("SOFTWARE/Zelcor/") + ProductKey);
    // A group counts as present once it holds a key or a subgroup. If it is present but lacks
    // DataPath, the result is an empty string, not DocumentsPath.
    if (!ini.childKeys().isEmpty() || !ini.childGroups().isEmpty())
      return ini.value(QStringLiteral("DataPath")).toString();
  }
  return Context.DocumentsPath;
}

bool IsDeveloperMode(const QStringList& Arguments) {
  return qEnvironmentVariable("ARV_DEVELOPER") == u"1" || Arguments.contains(QStringLiteral("--developer"));
}

bool IsDeveloperMode() { return IsDeveloperMode(QCoreApplication::arguments()); }

void LoadCurrencyText(corvane::TDataSet& Impostazioni) {
  const bool opened = !Impostazioni.Active();
  if (opened) Impostazioni.Open();
  // Closes the dataset on every way out, including an exception from FieldByName or AsBoolean.
  struct Closer {
    corvane::TDataSet& DataSet;
    bool Close;
    ~Closer() {
      if (Close) DataSet.Close();
    }
  } closer{Impostazioni, opened};
  corvane::TField* extended = Impostazioni.FieldByName("STAMPAEUROESTESO");
  ItalianFormat::SetCurrencyText(extended->AsBoolean() ? QStringLiteral("Euro") : QStringLiteral("€"));
}

void LoadCurrencyText(const QString& SystemPath) {
  corvane::TCorvaneTable impostazioni(nullptr);
  OpenDossierTable(impostazioni, nullptr, SystemPath.toStdString(), "IMPOSTAZIONI", std::string(), false);
  LoadCurrencyText(impostazioni);
  impostazioni.Close();
}

}  // namespace arv
