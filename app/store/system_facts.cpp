/*
 * Collects facts about the machine by scanning small key-value text files line by line and asking
 * uname and Qt for the rest. The readers share ForEachLine, whose callback answers false once it
 * needs no more lines; a file that cannot be opened yields no lines, so its results stay empty or
 * zero and no error is raised. ReadLinuxSystemFacts runs the readers and fills gaps from less
 * specific sources, and GetSystemFacts passes its answer on.
 */
#include "app/store/system_facts.h"

#include <sys/utsname.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <iterator>

#include "app/store/app_services.h"
#include "app/store/italian_format.h"

namespace arv {

namespace {

// The unquoted value of an os-release assignment.
QString Unquote(const QString& Raw) {
  const QString value = Raw.trimmed();
  // A lone quote mark would otherwise count as both the opening and the closing one.
  if (value.size() < 2) return value;
  const QChar quote = value.front();
  if ((quote != u'"' && quote != u'\'') || value.back() != quote) return value;
  const QString inner = value.mid(1, value.size() - 2);
  if (quote == u'\'') return inner;
  QString out;
  for (qsizetype i = 0; i < inner.size(); ++i) {
    // The backslash is dropped and the next character taken as it stands, so \" gives a quote and
    // \n the letter n; a backslash at the very end is kept.
    if (inner[i] == u'\\' && i + 1 < inner.size()) ++i;
    out += inner[i];
  }
  return out;
}

// Calls Line for each line of the text file Path until it answers false.
template <typename F>
void ForEachLine(const QString& Path, F Line) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  QTextStream in(&file);
  QString line;
  while (in.readLineInto(&line))
    if (!Line(line)) return;
}

// "key : value" split at the first colon, both sides trimmed.
bool SplitColon(const QString& Line, QString& Key, QString& Value) {
  const qsizetype colon = Line.indexOf(u':');
  if (colon < 0) return false;
  Key = Line.left(colon).trimmed();
  Value = Line.mid(colon + 1).trimmed();
  return true;
}

}  // namespace

QString ReadOsReleaseValue(const QString& Path, const QString& Key) {
  QString found;
  ForEachLine(Path, [&](const QString& Line) {
    const QString line = Line.trimmed();
    if (line.startsWith(u'#')) return true;
    const qsizetype eq = line.indexOf(u'=');
    // The key must match whole and exactly, so VERSION does not find VERSION_ID; the first match
    // ends the scan.
    if (eq <= 0 || line.left(eq) != Key) return true;
    found = Unquote(line.mid(eq + 1));
    return false;
  });
  return found;
}

QString ReadCpuName(const QString& Path) {
  // Preferred keys first: x86 has "model name", others one of the rest.
  static const QString kKeys[] = {QStringLiteral("model name"), QStringLiteral("Hardware"),
                                  QStringLiteral("Processor"), QStringLiteral("cpu model")};
  QString best[std::size(kKeys)];
  ForEachLine(Path, [&](const QString& Line) {
    QString key, value;
    if (!SplitColon(Line, key, value) || value.isEmpty()) return true;
    // A file that lists several processors repeats its keys, so a filled slot is not overwritten.
    for (size_t k = 0; k < std::size(kKeys); ++k)
      if (key == kKeys[k] && best[k].isEmpty()) best[k] = value;
    // Only the top choice ends the scan early, since a model name may still follow a line that
    // filled a lower slot.
    return best[0].isEmpty();
  });
  for (const QString& name : best)
    if (!name.isEmpty()) return name;
  return {};
}

void ReadMemInfo(const QString& Path, uint64_t& Total, uint64_t& Available) {
  Total = Available = 0;
  ForEachLine(Path, [&](const QString& Line) {
    QString key, value;
    if (!SplitColon(Line, key, value)) return true;
    uint64_t* target = key == u"MemTotal" ? &Total : key == u"MemAvailable" ? &Available : nullptr;
    if (target == nullptr) return true;
    const QStringList parts = value.split(u' ', Qt::SkipEmptyParts);
    bool ok = false;
    // For example, 2048 kB splits into the number and its unit and is stored as 2097152 bytes; a
    // value that does not parse leaves the target as it was.
    const uint64_t amount = parts.isEmpty() ? 0 : parts.front().toULongLong(&ok);
    // The kernel writes kB (KiB); a bare number is bytes.
    const bool kib = parts.size() > 1 && parts[1].compare(u"kB", Qt::CaseInsensitive) == 0;
    if (ok) *target = kib ? amount * 1024u : amount;
    return true;
  });
}

SystemFacts ReadLinuxSystemFacts() {
  SystemFacts facts;
  QString release = QStringLiteral("/etc/os-release");
  if (!QFileInfo::exists(release)) release = QStringLiteral("/usr/lib/os-release");
  facts.OsPrettyName = ReadOsReleaseValue(release, QStringLiteral("PRETTY_NAME"));
  if (facts.OsPrettyName.isEmpty()) facts.OsPrettyName = ReadOsReleaseValue(release, QStringLiteral("NAME"));
  facts.OsVersionId = ReadOsReleaseValue(release, QStringLiteral("VERSION_ID"));
  // Zeroed so that names.machine is an empty string when uname fails, because the processor
  // fallback below reads it either way.
  struct utsname names {};
  if (::uname(&names) == 0) {
    facts.KernelRelease = QString::fromLocal8Bit(names.release);
    if (facts.OsPrettyName.isEmpty()) facts.OsPrettyName = QString::fromLocal8Bit(names.sysname);
  }
  facts.Cpu = ReadCpuName(QStringLiteral("/proc/cpuinfo"));
  if (facts.Cpu.isEmpty()) facts.Cpu = QString::fromLocal8Bit(names.machine);
  ReadMemInfo(QStringLiteral("/proc/meminfo"), facts.MemTotal, facts.MemAvailable);
  facts.TempFolder = QDir::toNativeSeparators(QDir::tempPath());
  facts.DecimalSeparator = ItalianFormat::DecimalSeparator;
  facts.ThousandSeparator = ItalianFormat::ThousandSeparator;
  return facts;
}

SystemFacts IAppServices::GetSystemFacts() { return ReadLinuxSystemFacts(); }

}  // namespace arv
