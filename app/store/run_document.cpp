/*
 * Keeps a document as one flat vector of cells, a character with its format, in which a paragraph
 * mark is an ordinary "\n" cell. The constructor turns paragraphs and runs into cells; Paragraphs
 * rebuilds them, and RichText writes its RTF from that result. Both editing methods erase the
 * selected cells and pass the new ones to Insert, which leaves the caret behind them. The last
 * cell stays a "\n" because SetSelection keeps the selection in front of it.
 */
#include "app/store/run_document.h"

#include <algorithm>

#include "app/store/document_texts.h"

namespace arv {

RunDocument::RunDocument() : cells_{{QChar(u'\n'), {}}} {}

RunDocument::RunDocument(const std::vector<Paragraph>& Paragraphs) {
  for (const Paragraph& paragraph : Paragraphs) {
    CharFormat last;
    for (const TextRun& run : paragraph) {
      for (const QChar c : run.Text) cells_.push_back({c, run.Format});
      last = run.Format;
    }
    cells_.push_back({QChar(u'\n'), last});
  }
  if (cells_.empty()) cells_.push_back({QChar(u'\n'), {}});
}

std::vector<RunDocument::Paragraph> RunDocument::Paragraphs() const {
  std::vector<Paragraph> paragraphs(1);
  for (const Cell& cell : cells_) {
    if (cell.Char == u'\n') {
      paragraphs.emplace_back();
      continue;
    }
    Paragraph& paragraph = paragraphs.back();
    if (paragraph.empty() || !(paragraph.back().Format == cell.Format)) paragraph.push_back({{}, cell.Format});
    paragraph.back().Text += cell.Char;
  }
  // The final mark has opened one paragraph too many: "a\nb\n" gives "a", "b" and an empty one,
  // which goes here.
  paragraphs.pop_back();
  return paragraphs;
}

CharFormat RunDocument::FormatAt(int Position) const { return cells_.at(size_t(Position)).Format; }

QString RunDocument::Text() const {
  QString text;
  text.reserve(qsizetype(cells_.size()));
  for (const Cell& cell : cells_) text += cell.Char;
  return text;
}

// With "abc\n" end is 3, so SetSelection(2, 9) selects one character, the "c".
void RunDocument::SetSelection(int Start, int Length) {
  const int end = int(cells_.size()) - 1;  // the final paragraph mark cannot be selected
  sel_start_ = std::clamp(Start, 0, end);
  sel_length_ = std::clamp(Length, 0, end - sel_start_);
}

void RunDocument::Insert(int Position, const std::vector<Cell>& Cells) {
  cells_.insert(cells_.begin() + Position, Cells.begin(), Cells.end());
  sel_start_ = Position + int(Cells.size());
  sel_length_ = 0;
}

void RunDocument::ReplaceSelection(const QString& Text) {
  CharFormat format;
  // The format is taken before the erase, which removes the cell it comes from.
  if (sel_length_ > 0) {
    format = cells_[size_t(sel_start_)].Format;
  } else if (sel_start_ > 0) {
    format = cells_[size_t(sel_start_ - 1)].Format;
  } else {
    format = cells_.front().Format;
  }
  cells_.erase(cells_.begin() + sel_start_, cells_.begin() + sel_start_ + sel_length_);
  QString normalised = Text;
  // CR LF becomes one mark cell, so "a\r\nb" inserts three cells and moves the caret by three.
  normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  std::vector<Cell> inserted;
  for (const QChar c : normalised) inserted.push_back({c, format});
  Insert(sel_start_, inserted);
}

QByteArray RunDocument::RichText() const {
  QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0");
  for (const Paragraph& paragraph : Paragraphs()) {
    rtf += QStringLiteral("\\pard ");
    for (const TextRun& run : paragraph) {
      QString words;
      if (run.Format.Bold) words += QStringLiteral("\\b");
      if (run.Format.Italic) words += QStringLiteral("\\i");
      if (run.Format.Underline) words += QStringLiteral("\\ul");
      if (words.isEmpty()) {
        rtf += RtfEscape(run.Text);
      } else {
        rtf += u'{' + words + u' ' + RtfEscape(run.Text) + u'}';
      }
    }
    rtf += QStringLiteral("\\par");
  }
  rtf += u'}';
  return rtf.toLatin1();
}

void RunDocument::InsertRichText(const IRichText& Source) {
  const auto* source = dynamic_cast<const RunDocument*>(&Source);
  if (source == nullptr) throw std::runtime_error(kRichTextInsertError);
  // Every paragraph of the source but its final mark.
  std::vector<Cell> inserted(source->cells_.begin(), source->cells_.end() - 1);
  // The cells to insert were copied before this erase, so a document can be inserted into itself.
  cells_.erase(cells_.begin() + sel_start_, cells_.begin() + sel_start_ + sel_length_);
  Insert(sel_start_, inserted);
}

}  // namespace arv
