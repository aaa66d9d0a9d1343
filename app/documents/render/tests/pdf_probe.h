// Reading back the PDFs the tests write, with the poppler command-line
// tools started as child processes: page sizes (pdfinfo), words with their
// boxes (pdftotext -bbox), fonts (pdffonts).
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

namespace arv::testing_pdf {

// The standard output of Program with Arguments; empty when it fails.
inline QString RunTool(const QString& Program, const QStringList& Arguments) {
  QProcess p;
  p.start(Program, Arguments);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The value of a "Key:   value" line of pdfinfo.
inline QString InfoField(const QString& Info, const QString& Key) {
  const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(Key) + QStringLiteral(":\\s*(.*)$"),
                              QRegularExpression::MultilineOption);
  const auto m = re.match(Info);
  return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

inline int PdfPageCount(const QString& Path) {
  return InfoField(RunTool(QStringLiteral("pdfinfo"), {Path}), QStringLiteral("Pages")).toInt();
}

struct PageSize {
  double Width = 0, Height = 0;
};

// The sizes in points of pages First to Last (1-based).
inline std::vector<PageSize> PageSizes(const QString& Path, int First, int Last) {
  const QString out = RunTool(QStringLiteral("pdfinfo"),
                          {QStringLiteral("-f"), QString::number(First), QStringLiteral("-l"), QString::number(Last), Path});
  std::vector<PageSize> sizes;
  const QRegularExpression re(QStringLiteral("Page\\s+\\d+ size:\\s*([\\d.]+) x ([\\d.]+) pts"));
  for (auto it = re.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    sizes.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
  }
  return sizes;
}

struct Word {
  int Page = 0;  // 0-based
  double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  QString Text;
};

// Every word of the file with its box in points from the page's top left.
inline std::vector<Word> Words(const QString& Path) {
  const QString out = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), Path, QStringLiteral("-")});
  std::vector<Word> words;
  int page = -1;
  const QRegularExpression re(QStringLiteral(
      "(<page )|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
  for (auto it = re.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    if (!m.captured(1).isEmpty()) {
      ++page;
      continue;
    }
    QString text = m.captured(6);
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    words.push_back({page, m.captured(2).toDouble(), m.captured(3).toDouble(), m.captured(4).toDouble(),
                     m.captured(5).toDouble(), text});
  }
  return words;
}

// The plain text of the file.
inline QString Text(const QString& Path) {
  return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), Path, QStringLiteral("-")});
}

struct FontRow {
  QString Name;
  bool Embedded = false;
};

// The rows of pdffonts: name and the "emb" column.
inline std::vector<FontRow> Fonts(const QString& Path) {
  const QStringList lines = RunTool(QStringLiteral("pdffonts"), {Path}).split(QLatin1Char('\n'));
  std::vector<FontRow> rows;
  // name type encoding emb sub uni object ID: emb is the third yes/no from the end.
  for (int i = 2; i < lines.size(); ++i) {
    const QStringList cols = lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (cols.size() < 7) continue;
    rows.push_back({cols[0], cols[cols.size() - 5] == QLatin1String("yes")});
  }
  return rows;
}

}  // namespace arv::testing_pdf
