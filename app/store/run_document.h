// RunDocument: a small rich-text document of paragraphs of runs, each run a
// text in one character format. It implements IRichText for the document-text
// helpers and their tests where no full document model is at hand.
//
// Threads: one thread at a time.
#pragma once

#include <QString>
#include <vector>

#include "app/store/rich_text.h"

namespace arv {

struct CharFormat {
  bool Bold = false, Italic = false, Underline = false;
  bool operator==(const CharFormat&) const = default;
};

struct TextRun {
  QString Text;
  CharFormat Format;
};

class RunDocument : public IRichText {
 public:
  using Paragraph = std::vector<TextRun>;

  // One empty paragraph.
  RunDocument();
  // REQUIRES: no run text holds "\n".
  explicit RunDocument(const std::vector<Paragraph>& Paragraphs);

  // The paragraphs, adjacent runs of one format merged, empty runs dropped.
  std::vector<Paragraph> Paragraphs() const;
  // The format of the character at Position. REQUIRES: 0 <= Position < Text().size().
  CharFormat FormatAt(int Position) const;

  QString Text() const override;
  int SelStart() const override { return sel_start_; }
  int SelLength() const override { return sel_length_; }
  void SetSelection(int Start, int Length) override;
  void ReplaceSelection(const QString& Text) override;
  QByteArray RichText() const override;
  // Source must be a RunDocument; any other source throws
  // std::runtime_error(kRichTextInsertError) and changes nothing.
  void InsertRichText(const IRichText& Source) override;

 private:
  struct Cell {
    QChar Char;
    CharFormat Format;
  };
  void Insert(int Position, const std::vector<Cell>& Cells);

  // Every character with its format; the last is always the final "\n".
  std::vector<Cell> cells_;
  int sel_start_ = 0, sel_length_ = 0;
};

}  // namespace arv
