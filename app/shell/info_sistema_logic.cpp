/*
 * Turns a snapshot of machine facts and the program's folders into one ordered list of labelled
 * rows, which both the window and the ticket text start from. The text is made by walking that
 * list and dropping the separators and the window-only rows, so a row added to SystemInfoEntries
 * reaches both unless it is flagged. A second, independent group of functions answers which system
 * name the start-up works with and whether that name alone grants administrator rights.
 */
#include "app/shell/info_sistema_logic.h"

#include <QRegularExpression>

namespace arv {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kLinkCrLf = QStringLiteral("%0D%0A");

constexpr const char* kUnrestrictedOS[] = {"Windows 95", "Windows 98", "Windows 98 SE", "Windows ME"};

}  // namespace

QString VersionText(const QString& KernelRelease, const QString& VersionId) {
  // Anchored at the start, with the second and third numbers optional: "6.1.0-18-amd64" gives 6, 1
  // and 0, and the rest is ignored. Being static, the expression is compiled once.
  static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
  const QRegularExpressionMatch m = numbers.match(KernelRelease.trimmed());
  QString text;
  if (m.hasMatch()) {
    // A number that is absent counts as zero, so a release of just "6" becomes "6.0 build 0".
    const auto part = [&m](int n) { return m.captured(n).isEmpty() ? QStringLiteral("0") : m.captured(n); };
    text = part(1) + u'.' + part(2) + QStringLiteral(" build ") + part(3);
  }
  if (!VersionId.isEmpty()) text += QStringLiteral(" - rel. ") + VersionId;
  return text;
}

// The integer division drops the remainder: 2097151 bytes, one short of 2 MiB, give "1 Mb.".
QString MemoryText(uint64_t Bytes) { return QString::number(Bytes / 1048576u) + QStringLiteral(" Mb."); }

QString SeparatorText(QChar Separator) {
  if (Separator == u'.') return QStringLiteral(". (punto)");
  if (Separator == u',') return QStringLiteral(", (virgola)");
  // The code is printed in decimal, so that a separator that is hard to see can still be told: an
  // apostrophe ends in "(39)", a plain space in "(32)".
  return QString(Separator) + QStringLiteral(" (") + QString::number(Separator.unicode()) + u')';
}

std::vector<SystemInfoEntry> SystemInfoEntries(const SystemFacts& Facts, const AppContext& Context) {
  const auto row = [](const char* Label, const QString& Value, bool WindowOnly = false) {
    return SystemInfoEntry{QString::fromUtf8(Label), Value, false, WindowOnly};
  };
  // Both flags are set, so SystemInfoText would skip this row by either one.
  const SystemInfoEntry separator{{}, {}, true, true};
  const QString none = QString::fromLatin1(kNotAvailable);
  return {
      row("Sistema operativo", Facts.OsPrettyName.trimmed()),
      row("Versione", VersionText(Facts.KernelRelease, Facts.OsVersionId)),
      separator,
      row("CPU", Facts.Cpu.trimmed()),
      row("Memoria totale", MemoryText(Facts.MemTotal)),
      row("Memoria disponibile", MemoryText(Facts.MemAvailable)),
      separator,
      row("Risoluzione schermo", QString::number(Facts.ScreenWidth) + QStringLiteral(" x ") +
                                     QString::number(Facts.ScreenHeight)),
      separator,
      row("Internet Explorer", none),
      row("BDE", none),
      row("ADO", none),
      separator,
      row("Cartella temporanea utente", Facts.TempFolder, true),
      row("Cartella eseguibile (BinPath)", Context.BinPath),
      row("Cartella common (CommonPath)", Context.CommonPath),
      separator,
      row("Separatore decimale", SeparatorText(Facts.DecimalSeparator)),
      row("Separatore migliaia", SeparatorText(Facts.ThousandSeparator)),
  };
}

QString SystemInfoText(const std::vector<SystemInfoEntry>& Entries, bool ForLink) {
  QString text;
  for (const SystemInfoEntry& e : Entries) {
    if (e.Separator || e.WindowOnly) continue;
    text += e.Label + QStringLiteral(": ") + e.Value + (ForLink ? kLinkCrLf : kCrLf);
  }
  return text;
}

// The result matches no entry of kUnrestrictedOS, so passing it to StartupAdminRights leaves the
// decision to AdministratorTest.
QString GetOSVersionName() { return QString::fromLatin1(kUnknownOS); }

bool IsUnrestrictedOS(const QString& VersionName) {
  for (const char* name : kUnrestrictedOS)
    if (VersionName == QLatin1String(name)) return true;
  return false;
}

bool StartupAdminRights(const QString& VersionName, bool AdministratorTest) {
  return IsUnrestrictedOS(VersionName) || AdministratorTest;
}

QString GetWindowsReleaseId(IAppServices& Services) { return Services.GetSystemFacts().OsVersionId; }

// The facts are fetched anew on each call, so free memory can differ from what an open window
// shows.
QString GetSystemInfoText(const AppContext& Context, IAppServices& Services, bool ForLink) {
  return SystemInfoText(SystemInfoEntries(Services.GetSystemFacts(), Context), ForLink);
}

}  // namespace arv
