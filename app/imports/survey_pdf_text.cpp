/*
 * Opens a PDF from memory and rebuilds readable text lines from poppler's separate word boxes.
 * SurveyPdfText loads the file and hands each page to PageText, which sorts the words into rows,
 * merges neighbours into runs and writes one line per run. Merging compares a word with the last
 * run alone, so it depends on the sorting done before it.
 */
#include "app/imports/survey_pdf_text.h"

#include <poppler-document.h>
#include <poppler-page.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace arv {

namespace {

struct Word {
  poppler::rectf Box;
  double Baseline = 0;
  double FontSize = 0;
  bool SpaceAfter = false;
  QString Font, Text;
};

struct Run {
  double Left = 0, Top = 0, Right = 0, Bottom = 0, Baseline = 0;
  QString Font, Text;
};

QString Number(double Value) {
  // The fixed three decimals guarantee a point, so 100.000 loses zeros only down to "100." and
  // then the point itself, giving "100".
  QString text = QString::number(Value, 'f', 3);
  while (text.endsWith(u'0')) text.chop(1);
  if (text.endsWith(u'.')) text.chop(1);
  return text;
}

QString FromUString(const poppler::ustring& Text) {
  const poppler::byte_array utf8 = Text.to_utf8();
  // The byte array carries no terminating zero, so its length has to be passed.
  return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// Two words of one run: the same baseline and a gap no wider than about
// a space of the font.
bool SameRun(const Run& Last, const Word& Next, double Size) {
  // At font size 10 the baselines may differ by 1 point, and the gap may run from an overlap just
  // under 5 points up to 6 points. The lower bound keeps out a word that starts well left of the
  // run's end.
  if (std::fabs(Last.Baseline - Next.Baseline) > std::max(0.5, Size * 0.1)) return false;
  const double gap = Next.Box.left() - Last.Right;
  return gap > -Size * 0.5 && gap <= Size * 0.6;
}

QString PageText(const poppler::page& Page) {
  std::vector<Word> words;
  for (const poppler::text_box& box : Page.text_list(poppler::page::text_list_include_font)) {
    Word w;
    w.Box = box.bbox();
    w.FontSize = box.get_font_size() > 0 ? box.get_font_size() : w.Box.height();
    w.Baseline = w.Box.bottom();
    w.SpaceAfter = box.has_space_after();
    w.Font = QString::fromStdString(box.get_font_name());
    w.Text = FromUString(box.text());
    if (!w.Text.isEmpty()) words.push_back(std::move(w));
  }
  // Rows from the top, then from the left: words sorted by baseline form a
  // row while their baseline stays within a fraction of the font size of
  // the row's first word; each row is then sorted by its left edges.
  std::stable_sort(words.begin(), words.end(), [](const Word& A, const Word& B) { return A.Baseline < B.Baseline; });
  for (size_t start = 0; start < words.size();) {
    // Measured from the row's first word, so a row cannot drift downwards: at size 12 the
    // tolerance is 1.2, and baselines 100, 101 and 102 make two rows.
    const double tolerance = std::max(0.5, words[start].FontSize * 0.1);
    size_t end = start + 1;
    while (end < words.size() && words[end].Baseline - words[start].Baseline <= tolerance) ++end;
    std::stable_sort(words.begin() + std::ptrdiff_t(start), words.begin() + std::ptrdiff_t(end),
                     [](const Word& A, const Word& B) { return A.Box.left() < B.Box.left(); });
    start = end;
  }
  std::vector<Run> runs;
  for (const Word& w : words) {
    if (!runs.empty() && SameRun(runs.back(), w, w.FontSize)) {
      Run& r = runs.back();
      r.Text += u' ';
      r.Text += w.Text;
      r.Right = std::max(r.Right, w.Box.right());
      r.Top = std::min(r.Top, w.Box.top());
      r.Bottom = std::max(r.Bottom, w.Box.bottom());
      continue;
    }
    // Later words widen the box, but baseline and font stay those of the run's first word.
    runs.push_back(Run{w.Box.left(), w.Box.top(), w.Box.right(), w.Box.bottom(), w.Baseline, w.Font, w.Text});
  }
  QStringList lines;
  lines.reserve(qsizetype(runs.size()));
  for (const Run& r : runs)
    lines << Number(r.Left) + u',' + Number(r.Top) + u',' + Number(r.Right - r.Left) + u',' +
                 Number(r.Bottom - r.Top) + QStringLiteral(",\"") + r.Font + QStringLiteral("\",\"") + r.Text +
                 u'"';
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

QStringList SurveyPdfText(const QString& FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  if (!bytes.left(1024).contains("%PDF-")) return {};
  // poppler reads from these bytes without copying them, so bytes must outlive document; declared
  // earlier, it is destroyed later.
  std::unique_ptr<poppler::document> document(poppler::document::load_from_raw_data(bytes.constData(), int(bytes.size())));
  if (!document || document->is_locked() || document->is_encrypted()) return {};
  QStringList pages;
  for (int i = 0; i < document->pages(); ++i) {
    std::unique_ptr<poppler::page> page(document->create_page(i));
    // A page that cannot be created is left out, so an index in the result can be lower than the
    // page's own.
    if (page) pages << PageText(*page);
  }
  return pages;
}

}  // namespace arv
