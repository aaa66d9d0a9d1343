/*
 * Holds a rich text document in memory and edits it at a caret or over a selection, reading and
 * writing it as RTF. Positions are plain integers; the document turns them into a paragraph and
 * offset, and ParaRef tells in which section, block, row and cell that paragraph lies. Edits share
 * the document, the caret, the selection and the format for new text. Inserting or splitting
 * shifts blocks and paragraph numbers, so the code looks references up again after such a change.
 * Most calls report a refused request by returning false, -1 or 0.
 */
#include "app/documents/ter_control.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

#include "app/documents/picture_size.h"
#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace {

// The error is checked after reading because readAll returns what it got even when the read breaks
// off; on false, Data may hold part of the file. An empty file counts as read.
bool ReadWholeFile(const QString& Name, QByteArray& Data) {
  QFile f(Name);
  if (!f.open(QIODevice::ReadOnly)) return false;
  Data = f.readAll();
  return f.error() == QFileDevice::NoError;
}

// Empty means no inlines at all; a paragraph holding a single space does not count.
bool IsEmptyParagraphBlock(const Block& b) {
  const Paragraph* p = std::get_if<Paragraph>(&b);
  return p && p->Inlines.empty();
}

// Every block of every section of Source, in order.
std::vector<Block> AllBlocks(RtfDocument& Source) {
  // The blocks are moved out, so Source is left with hollow sections. Section limits and page
  // set-ups are lost, which suits an insertion into an existing section.
  std::vector<Block> out;
  for (Section& s : Source.Sections)
    for (Block& b : s.Blocks) out.push_back(std::move(b));
  return out;
}

}  // namespace

TerControl::TerControl() { fmt_.Font = doc_.DefaultFont; }

// The last valid position is Length() - 1: with a length of 10, 20 becomes 9 and -5 becomes 0. The
// inner max keeps the upper bound from falling below the lower, which std::clamp does not allow.
int TerControl::Clamp(int Pos) const { return std::clamp(Pos, 0, std::max(doc_.Length() - 1, 0)); }

ParaRef TerControl::CaretRef() const {
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  return refs[doc_.Locate(caret_).Para];
}

// Returns null outside a table and then leaves the out parameters alone. The pointers reach into
// the document's own vectors and hold until the next insertion or removal.
Cell* TerControl::CaretCell(Row** RowOut, Table** TableOut) {
  const ParaRef r = CaretRef();
  if (!r.InCell()) return nullptr;
  Table& t = std::get<Table>(doc_.Sections[r.Section].Blocks[r.Block]);
  if (RowOut) *RowOut = &t.Rows[r.Row];
  if (TableOut) *TableOut = &t;
  return &t.Rows[r.Row].Cells[r.Cell];
}

// ---- documents

bool TerControl::SetTerBuffer(const QByteArray& Data, const QString& WinTitle, bool Release) {
  // Parsed into a separate document first, so that a parsing error thrown by ReadRtf leaves the
  // present one as it was. Empty data gives a new blank document.
  RtfDocument next = Data.isEmpty() ? RtfDocument() : ReadRtf(Data);
  doc_ = std::move(next);
  // Font and colour indexes belong to the tables of the replaced document, so the format for new
  // text has to start afresh, as do the caret and the selection.
  fmt_ = CharFormat{};
  fmt_.Font = doc_.DefaultFont;
  caret_ = selStart_ = selLength_ = 0;
  return true;
}

bool TerControl::TerSetOutputFormat(int OutputFormat) {
  // Stored even when it is not supported: SaveTerFile then refuses to write until RTF is chosen
  // again.
  outputFormat_ = OutputFormat;
  return OutputFormat == kTerOutputRtf;
}

bool TerControl::SaveTerFile(const QString& OutFile) {
  if (outputFormat_ != kTerOutputRtf) return false;
  // QSaveFile writes to a temporary file and puts it in place on commit. Each early return below
  // skips the commit and leaves an existing OutFile untouched.
  QSaveFile f(OutFile);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray rtf = WriteRtf(doc_);
  if (f.write(rtf) != rtf.size()) return false;
  return f.commit();
}

bool TerControl::TerInsertRtfFile(const QString& FileName, int LineNo, int ColNo, bool Repaint) {
  QByteArray data;
  if (!ReadWholeFile(FileName, data)) return false;
  RtfDocument source = ReadRtf(data);
  // A LineNo of -2 appends at the end of the document without regard to the caret. Zero or more
  // moves the caret first, and other negative values insert where it stands.
  if (LineNo == -2) {
    AppendAtEnd(std::move(source));
  } else {
    if (LineNo >= 0) SetTerCursorPos(LineNo, ColNo, false);
    InsertAtCaret(std::move(source));
  }
  return true;
}

// Rewrites Source's font and colour indexes into those of this document. It must run before the
// blocks are moved across: if Source's font 0 is entry 3 here, every run with font 0 becomes font
// 3.
void TerControl::Adopt(RtfDocument& Source) {
  std::vector<int> fonts, colors;
  for (const FontEntry& f : Source.Fonts) {
    // FontIndex adds a name it does not find, which shows as a longer table. The charset is then
    // copied for the new entry alone, so a font already in use here keeps its own.
    const size_t before = doc_.Fonts.size();
    const int index = doc_.FontIndex(f.Name);
    if (doc_.Fonts.size() > before) doc_.Fonts[index].Charset = f.Charset;
    fonts.push_back(index);
  }
  for (size_t i = 0; i < Source.Colors.size(); ++i) colors.push_back(doc_.ColorIndex(Source.ColorValue(static_cast<int>(i))));
  // An index outside Source's table falls back to the default font here, so a damaged reference
  // cannot point past the end of the table.
  auto font = [&](int i) { return i >= 0 && i < static_cast<int>(fonts.size()) ? fonts[i] : doc_.DefaultFont; };
  // Colour 0 stays 0 and is not looked up in the map; an index out of range becomes 0 too.
  auto color = [&](int i) { return i > 0 && i < static_cast<int>(colors.size()) ? colors[i] : 0; };
  auto para = [&](Paragraph& p) {
    for (Inline& i : p.Inlines) {
      i.Format.Font = font(i.Format.Font);
      i.Format.Color = color(i.Format.Color);
    }
  };
  for (Section& s : Source.Sections)
    for (Block& b : s.Blocks) {
      if (Paragraph* p = std::get_if<Paragraph>(&b)) para(*p);
      if (Table* t = std::get_if<Table>(&b))
        for (Row& r : t->Rows)
          for (Cell& c : r.Cells) {
            c.BorderColor = color(c.BorderColor);
            c.Fill = color(c.Fill);
            for (Paragraph& p : c.Paras) para(p);
          }
    }
  doc_.Warnings << Source.Warnings;
}

void TerControl::AppendAtEnd(RtfDocument Source) {
  Adopt(Source);
  Section& last = doc_.Sections.back();
  // A last section holding one empty paragraph is treated as unused and may be replaced.
  const bool pristine = last.Blocks.size() == 1 && IsEmptyParagraphBlock(last.Blocks[0]);
  // Several sections are taken over whole, each with its page set-up. After the pop_back the
  // reference last is no longer valid, so this branch does not use it again.
  if (Source.Sections.size() > 1) {
    if (pristine) doc_.Sections.pop_back();
    for (Section& s : Source.Sections) doc_.Sections.push_back(std::move(s));
  } else {
    // A single section joins the last one and takes on that section's page set-up. The empty
    // paragraph at the end is dropped to avoid a blank line before the new text.
    if (!last.Blocks.empty() && IsEmptyParagraphBlock(last.Blocks.back())) last.Blocks.pop_back();
    for (Block& b : Source.Sections.front().Blocks) last.Blocks.push_back(std::move(b));
    // A section must keep at least one paragraph, or the caret would have nowhere to stand.
    if (last.Blocks.empty()) last.Blocks.emplace_back(Paragraph{});
  }
  selLength_ = 0;
}

void TerControl::InsertAtCaret(RtfDocument Source) {
  // The selection goes first, since it moves the caret that everything below depends on.
  DeleteSelection();
  Adopt(Source);
  std::vector<Block> blocks = AllBlocks(Source);
  const ParaRef ref = CaretRef();
  const bool single = blocks.size() == 1 && std::holds_alternative<Paragraph>(blocks[0]);
  // One paragraph flows into the caret's paragraph as inlines, with no break added; its own
  // paragraph format is not taken over.
  if (single) {
    caret_ += doc_.InsertInlines(caret_, std::get<Paragraph>(blocks[0]).Inlines);
    return;
  }
  if (ref.InCell()) {
    // A cell holds paragraphs only: the blocks' paragraphs, tables' cells flattened.
    std::vector<Paragraph> paras;
    for (Block& b : blocks) {
      if (Paragraph* p = std::get_if<Paragraph>(&b)) paras.push_back(std::move(*p));
      if (Table* t = std::get_if<Table>(&b))
        for (Row& r : t->Rows)
          for (Cell& c : r.Cells)
            for (Paragraph& p : c.Paras) paras.push_back(std::move(p));
    }
    // The first paragraph continues the cell's current one, and a split comes before each later
    // one: three paragraphs make two splits.
    for (size_t i = 0; i < paras.size(); ++i) {
      if (i > 0) {
        doc_.SplitParagraph(caret_);
        // Steps over the paragraph end that the split has just made, to the start of the new
        // paragraph.
        ++caret_;
      }
      caret_ += doc_.InsertInlines(caret_, paras[i].Inlines);
    }
    return;
  }
  // Splits the paragraph at the caret, then lets the first and last source paragraphs melt into
  // the halves. Inserting "x", a table and "y" into "ab|cd" gives "abx", the table and "ycd". The
  // ref taken before the split still names the first half.
  doc_.SplitParagraph(caret_);
  auto& target = doc_.Sections[ref.Section].Blocks;
  Paragraph& before = std::get<Paragraph>(target[ref.Block]);
  if (!blocks.empty() && std::holds_alternative<Paragraph>(blocks.front())) {
    auto& first = std::get<Paragraph>(blocks.front()).Inlines;
    before.Inlines.insert(before.Inlines.end(), first.begin(), first.end());
    NormalizeParagraph(before);
    blocks.erase(blocks.begin());
  }
  std::vector<Inline> tail;
  // The first block may already have been taken, so two source paragraphs end up one in each half
  // with nothing between them; a lone table leaves the tail empty.
  if (!blocks.empty() && std::holds_alternative<Paragraph>(blocks.back())) {
    tail = std::get<Paragraph>(blocks.back()).Inlines;
    blocks.pop_back();
  }
  // The second half moves down by the blocks put between: for a caret in block 2 and one table it
  // becomes block 2 + 1 + 1 = 4.
  const int afterIndex = ref.Block + 1 + static_cast<int>(blocks.size());
  target.insert(target.begin() + ref.Block + 1, std::make_move_iterator(blocks.begin()),
                std::make_move_iterator(blocks.end()));
  // Looked up by index after the insertion, which may have moved the vector's storage and so made
  // the earlier reference before invalid.
  Paragraph& after = std::get<Paragraph>(target[afterIndex]);
  after.Inlines.insert(after.Inlines.begin(), tail.begin(), tail.end());
  NormalizeParagraph(after);
  int tailLength = 0;
  for (const Inline& i : tail) tailLength += i.Length();
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  // Paragraph numbers count those inside table cells too, so the second half's number cannot be
  // worked out from its block index and is searched for. The caret ends just behind the inserted
  // tail.
  for (size_t k = 0; k < refs.size(); ++k)
    if (!refs[k].InCell() && refs[k].Section == ref.Section && refs[k].Block == afterIndex)
      caret_ = doc_.PositionOf({static_cast<int>(k), tailLength});
}

// ---- page set-up

bool TerControl::TerSetPaper(int PaperSize, int PaperOrient, bool Repaint) {
  // Portrait width and height in twips, 1440 to the inch: 12240 by 15840 is 8.5 by 11 inches.
  static const struct {
    int code, width, height;
  } kPapers[] = {{1, 12240, 15840}, {5, 12240, 20160}, {8, 16838, 23811}, {9, 11906, 16838}, {11, 8391, 11906}};
  for (const auto& p : kPapers) {
    if (p.code != PaperSize) continue;
    if (PaperOrient != 1 && PaperOrient != 2) return false;
    // Affects the section that holds the caret and no other. Code 9 with orientation 2 gives a
    // page 16838 wide and 11906 high.
    PageSetup& page = doc_.Sections[CaretRef().Section].Page;
    page.Landscape = PaperOrient == 2;
    page.PaperWidth = page.Landscape ? p.height : p.width;
    page.PaperHeight = page.Landscape ? p.width : p.height;
    return true;
  }
  return false;
}

bool TerControl::TerSetMargin(int LeftMarg, int RightMarg, int TopMarg, int BotMarg, bool Repaint) {
  // One negative margin refuses the whole call, so the four are never half changed.
  if (std::min({LeftMarg, RightMarg, TopMarg, BotMarg}) < 0) return false;
  PageSetup& page = doc_.Sections[CaretRef().Section].Page;
  page.MarginLeft = LeftMarg;
  page.MarginRight = RightMarg;
  page.MarginTop = TopMarg;
  page.MarginBottom = BotMarg;
  return true;
}

// ---- formats

void TerControl::ApplyToSelectionOrCaret(const std::function<void(CharFormat&)>& Change) {
  // With a selection the existing text is changed and the format for new text is not; without one
  // it is the other way round.
  if (selLength_ > 0)
    doc_.ChangeFormat(selStart_, selLength_, Change);
  else
    Change(fmt_);
}

// Starts from a blank format, so styles set earlier are cleared. Existing text and the selection
// are left alone, and the font also becomes the document's default, the one Adopt falls back on.
bool TerControl::SetTerDefaultFont(const QString& Typeface, int PointSize, unsigned Styles, int TextColor, bool Repaint) {
  if (PointSize <= 0) return false;
  fmt_ = CharFormat{};
  fmt_.Font = doc_.FontIndex(Typeface);
  fmt_.HalfPoints = PointSize * 2;
  fmt_.Underline = Styles & kTerStyleUnderline;
  fmt_.Bold = Styles & kTerStyleBold;
  fmt_.Italic = Styles & kTerStyleItalic;
  fmt_.Color = doc_.ColorIndex(TextColor);
  doc_.DefaultFont = fmt_.Font;
  return true;
}

bool TerControl::SetTerFont(const QString& Typeface, bool Refresh) {
  // A blank name is refused before FontIndex can add it to the font table.
  if (Typeface.trimmed().isEmpty()) return false;
  const int font = doc_.FontIndex(Typeface);
  ApplyToSelectionOrCaret([font](CharFormat& f) { f.Font = font; });
  return true;
}

bool TerControl::SetTerPointSize(int PointSize, bool Repaint) {
  // Sizes are stored in half-points, so the largest one accepted, 1638, is held as 3276.
  if (PointSize <= 0 || PointSize > 1638) return false;
  ApplyToSelectionOrCaret([PointSize](CharFormat& f) { f.HalfPoints = PointSize * 2; });
  return true;
}

// Touches the styles named in CharStyles and leaves the others: bold and italic together with
// OnOff false clear both and keep an underline.
bool TerControl::SetTerCharStyle(unsigned CharStyles, bool OnOff, bool Repaint) {
  ApplyToSelectionOrCaret([CharStyles, OnOff](CharFormat& f) {
    if (CharStyles & kTerStyleUnderline) f.Underline = OnOff;
    if (CharStyles & kTerStyleBold) f.Bold = OnOff;
    if (CharStyles & kTerStyleItalic) f.Italic = OnOff;
  });
  return true;
}

bool TerControl::SetTerColor(int TextColor, bool Repaint) {
  const int color = doc_.ColorIndex(TextColor);
  ApplyToSelectionOrCaret([color](CharFormat& f) { f.Color = color; });
  return true;
}

bool TerControl::SetTerParaFmt(unsigned ParaStyle, bool OnOff, bool Repaint) {
  int align = 0;
  // If several bits are set, centre wins over right and right over justify. The left bit is needed
  // for 0 to be accepted, and no known bit at all is an error.
  if (ParaStyle & kTerParaCentre) align = 1;
  else if (ParaStyle & kTerParaRight) align = 2;
  else if (ParaStyle & kTerParaJustify) align = 3;
  else if (!(ParaStyle & kTerParaLeft)) return false;
  // Switching any alignment off means back to left, whichever one the paragraph has.
  if (!OnOff) align = 0;
  // Without a selection the length is 0 and the change goes to the caret's paragraph.
  const int start = selLength_ > 0 ? selStart_ : caret_;
  doc_.ChangeParagraphs(start, selLength_, [align](Paragraph& p) { p.Format.Align = align; });
  return true;
}

// ---- text

std::vector<Inline> TerControl::MakeInlines(const QString& Text, const CharFormat& Format) {
  // Neighbouring plain characters are gathered into one run, while tabs, line breaks and symbols
  // stand as inlines of their own: "a", a tab and "b" make three inlines.
  std::vector<Inline> out;
  for (QChar ch : Text) {
    const char16_t c = ch.unicode();
    Inline i;
    i.Format = Format;
    // This private range carries symbol font codes in its low byte: 0xF0FC becomes symbol 0xFC.
    // Wingdings is used when the given font is not a symbol font.
    if (c >= 0xF000 && c <= 0xF0FF) {
      i.kind = Inline::kSymbol;
      i.Symbol = c - 0xF000;
      if (!doc_.IsSymbolFont(Format.Font)) i.Format.Font = doc_.FontIndex(QStringLiteral("Wingdings"));
    } else if (c == u'\t') {
      i.kind = Inline::kTab;
    } else if (c == u'\v') {
      i.kind = Inline::kLineBreak;
    } else if (c < 0x20) {
      // Other control characters have no inline to stand for them and are dropped. Paragraph ends
      // do not get here from InsertTextAt, which cuts the text at them.
      continue;
    } else if (doc_.IsSymbolFont(Format.Font) && c != u' ') {
      // In a symbol font, letters become symbol codes as well. Characters from 0x100 up go through
      // Windows-1252, and one with no place there is left out; a space remains ordinary text.
      const int code = c < 0x100 ? c : corvane::UnicodeToWin1252(c);
      if (code < 0) continue;
      i.kind = Inline::kSymbol;
      i.Symbol = code;
    } else {
      // Joining is possible because the plain runs made here share the one Format. It also keeps
      // both halves of a surrogate pair together in the same run.
      if (!out.empty() && out.back().kind == Inline::kRun) {
        out.back().Text += ch;
        continue;
      }
      i.Text = QString(ch);
    }
    out.push_back(std::move(i));
  }
  return out;
}

// Returns the position behind the new text. Inserting "ab", CR LF, "cd" at 10 goes to 12, steps
// over the paragraph end to 13 and ends at 15.
int TerControl::InsertTextAt(int Pos, const QString& Text, const CharFormat& Format, int ParaId) {
  auto setId = [&](int at) {
    // A negative ParaId leaves the ids alone; otherwise the paragraph where the text starts gets
    // the id too, along with each one made by a break.
    if (ParaId < 0) return;
    doc_.ChangeParagraphs(at, 0, [ParaId](Paragraph& p) { p.Id = ParaId; });
  };
  setId(Pos);
  QString piece;
  auto flush = [&] {
    Pos += doc_.InsertInlines(Pos, MakeInlines(piece, Format));
    piece.clear();
  };
  for (qsizetype k = 0; k < Text.size(); ++k) {
    const QChar c = Text[k];
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      // CR LF counts as one break, so the LF is skipped here; a lone CR or LF also makes one.
      if (c == QLatin1Char('\r') && k + 1 < Text.size() && Text[k + 1] == QLatin1Char('\n')) ++k;
      flush();
      doc_.SplitParagraph(Pos);
      ++Pos;
      setId(Pos);
      continue;
    }
    piece += c;
  }
  flush();
  return Pos;
}

void TerControl::DeleteSelection() {
  // The caret moves to the start only if the document agreed to the deletion; the selection is
  // dropped in either case.
  if (selLength_ > 0 && doc_.DeleteRange(selStart_, selLength_)) caret_ = selStart_;
  selLength_ = 0;
}

bool TerControl::TerInsertText(const QByteArray& AnsiText, int FontId, int ParaId, bool Refresh) {
  return TerInsertTextU(QString::fromStdU16String(corvane::Win1252ToUtf16(AnsiText.toStdString())), FontId, ParaId,
                        Refresh);
}

bool TerControl::TerInsertTextU(const QString& Text, int FontId, int ParaId, bool Refresh) {
  DeleteSelection();
  CharFormat f = fmt_;
  // A FontId applies to this text alone, as it goes into a copy of the current format; a negative
  // one keeps the current font.
  if (FontId >= 0) {
    if (FontId >= static_cast<int>(doc_.Fonts.size())) return false;
    f.Font = FontId;
  }
  caret_ = InsertTextAt(caret_, Text, f, ParaId);
  return true;
}

// ---- selection and caret

bool TerControl::TerSelectParaText(bool Repaint) {
  // Selects the caret paragraph's content without its end mark, so a later replacement does not
  // join it to the next paragraph. The caret stays where it is.
  const TextPos t = doc_.Locate(caret_);
  selStart_ = doc_.PositionOf({t.Para, 0});
  selLength_ = doc_.ParagraphAt(doc_.Paragraphs()[t.Para]).Length();
  return true;
}

bool TerControl::DeselectTerText(bool Repaint) {
  selLength_ = 0;
  return true;
}

bool TerControl::SelectTerText(int BegLine, int BegCol, int EndLine, int EndCol, bool Repaint) {
  auto position = [&](int line, int col) {
    // A column of -1 means that the line argument is an absolute position, which is clamped;
    // otherwise line and column are a paragraph number and an offset in it.
    if (col == -1) return Clamp(line);
    const int paragraphs = static_cast<int>(doc_.Paragraphs().size());
    if (line < 0 || line >= paragraphs || col < 0) return -1;
    return Clamp(doc_.PositionOf({line, col}));
  };
  const int a = position(BegLine, BegCol), b = position(EndLine, EndCol);
  if (a < 0 || b < 0) return false;
  // The two ends may come in either order. The selection runs from the smaller up to but not
  // including the larger, and the caret goes to its end.
  SetSelection(std::min(a, b), std::abs(b - a));
  return true;
}

bool TerControl::SetTerCursorPos(int LineNo, int ColNo, bool Repaint) {
  if (ColNo == -1) return TerSetCaretPos(LineNo);
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  if (LineNo < 0 || LineNo >= static_cast<int>(refs.size()) || ColNo < 0) return false;
  // A column beyond the paragraph stops at its end, so the caret cannot slip into the next one.
  ColNo = std::min(ColNo, doc_.ParagraphAt(refs[LineNo]).Length());
  return TerSetCaretPos(doc_.PositionOf({LineNo, ColNo}));
}

void TerControl::GetTerCursorPos(int& LineNo, int& ColNo) const {
  const TextPos t = doc_.Locate(caret_);
  LineNo = t.Para;
  ColNo = t.Offset;
}

bool TerControl::TerSetCaretPos(int CaretPos) {
  caret_ = Clamp(CaretPos);
  selLength_ = 0;
  return true;
}

bool TerControl::TerGetLineInfo(int LineNo, int& ParaId, int& CellId) const {
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  // Line -1 asks for the caret's paragraph. CellId counts from 1, so that 0 can mean outside a
  // table: the first cell of a row gives 1.
  const int line = LineNo == -1 ? doc_.Locate(caret_).Para : LineNo;
  if (line < 0 || line >= static_cast<int>(refs.size())) return false;
  ParaId = doc_.ParagraphAt(refs[line]).Id;
  CellId = refs[line].InCell() ? refs[line].Cell + 1 : 0;
  return true;
}

// Over a selection the format of its first character stands for the whole, even if later
// characters differ.
CharFormat TerControl::SelectionFormat() const { return selLength_ > 0 ? doc_.FormatAt(selStart_, fmt_) : fmt_; }

int TerControl::SelectionAlign() const {
  return doc_.ParagraphAt(doc_.Paragraphs()[doc_.Locate(SelStart()).Para]).Format.Align;
}

// ---- tables

bool TerControl::TerCreateTable(int TableRows, int TableCols, bool Repaint) {
  if (TableRows < 1 || TableCols < 1 || TableCols > 256 || TableRows > 100000) return false;
  ParaRef ref;
  const int at = SplitAtCaretForBlock(ref);
  // The caret is inside a cell, and a cell holds paragraphs only, so no table can be made there.
  if (at < 0) return false;
  Table table;
  table.Width = doc_.Sections[ref.Section].Page.TextWidth();
  Row row;
  row.Cells.resize(TableCols);
  // Whole-number division: a width of 1000 over 3 columns gives 333 each and leaves 1 twip unused.
  for (Cell& c : row.Cells) c.Width = table.Width / TableCols;
  table.Rows.assign(TableRows, row);
  auto& blocks = doc_.Sections[ref.Section].Blocks;
  blocks.insert(blocks.begin() + at, Block(std::move(table)));
  return TerPosTable3AtBlock(ref.Section, at, 0, 0);
}

bool TerControl::TerPosTable3AtBlock(int SectionIndex, int BlockIndex, int RowNo, int ColNo, bool AtEnd) {
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  int found = -1;
  for (size_t k = 0; k < refs.size(); ++k) {
    const ParaRef& r = refs[k];
    if (r.Section == SectionIndex && r.Block == BlockIndex && r.Row == RowNo && r.Cell == ColNo) {
      // A cell may hold several paragraphs. The first match is kept for the start of the cell,
      // while AtEnd lets later matches replace it until the last one remains.
      if (found < 0 || AtEnd) found = static_cast<int>(k);
    }
  }
  if (found < 0) return false;
  caret_ = doc_.PositionOf({found, AtEnd ? doc_.ParagraphAt(refs[found]).Length() : 0});
  selLength_ = 0;
  return true;
}

bool TerControl::TerSetTableId(int RowId, int TableId) {
  if (RowId != -1) return false;
  Table* t = nullptr;
  if (!CaretCell(nullptr, &t)) return false;
  t->Id = TableId;
  return true;
}

bool TerControl::TerPosTable3(int TableId, int RowNo, int ColNo, int Pos, bool Repaint) {
  // Returns at the first table with this id in document order, so a duplicate id further on is not
  // reached. A Pos other than 0 puts the caret at the end of the cell.
  for (size_t s = 0; s < doc_.Sections.size(); ++s)
    for (size_t b = 0; b < doc_.Sections[s].Blocks.size(); ++b)
      if (const Table* t = std::get_if<Table>(&doc_.Sections[s].Blocks[b]); t && t->Id == TableId)
        return TerPosTable3AtBlock(static_cast<int>(s), static_cast<int>(b), RowNo, ColNo, Pos != 0);
  return false;
}

bool TerControl::TerCellWidth(int Select, int Width, int Margin, bool Refresh) {
  Row* row = nullptr;
  Cell* c = CaretCell(&row);
  if (!c || Width < 0 || Width > kRtfMaxTwips) return false;
  c->Width = Width;
  c->WidthSet = true;
  // The gap belongs to the row and so changes for all its cells, whereas the width is the caret
  // cell's own. A negative Margin keeps the gap.
  if (Margin >= 0) row->Gap = Margin;
  return true;
}

bool TerControl::TerRowHeight(int MinHeight, bool AllRows, bool Repaint) {
  Row* row = nullptr;
  Table* t = nullptr;
  if (!CaretCell(&row, &t) || MinHeight < 0) return false;
  if (AllRows)
    for (Row& r : t->Rows) r.MinHeight = MinHeight;
  else
    row->MinHeight = MinHeight;
  return true;
}

bool TerControl::TerCellVertAlign(int Select, unsigned AlignType, bool Repaint) {
  Cell* c = CaretCell();
  if (!c) return false;
  // With several bits set, centre wins over bottom and bottom over top; none of them gives 0.
  c->VAlign = AlignType & kTerCellVCentre ? 1 : AlignType & kTerCellVBottom ? 2 : AlignType & kTerCellVTop ? 3 : 0;
  return true;
}

bool TerControl::TerCellBorder(int Select, int TopWidth, int BotWidth, int LeftWidth, int RightWidth, bool Repaint) {
  Cell* c = CaretCell();
  if (!c) return false;
  c->Border = {std::clamp(TopWidth, 0, 255), std::clamp(BotWidth, 0, 255), std::clamp(LeftWidth, 0, 255),
               std::clamp(RightWidth, 0, 255)};
  return true;
}

bool TerControl::TerCellBorderColor(int Select, int TopColor, int BotColor, int LeftColor, int RightColor,
                                    bool Repaint) {
  Cell* c = CaretCell();
  if (!c) return false;
  // A cell stores a single border colour, and it is taken from TopColor.
  c->BorderColor = doc_.ColorIndex(TopColor);
  return true;
}

bool TerControl::TerCellColor(int Select, int CellColor, bool Repaint) {
  Cell* c = CaretCell();
  if (!c) return false;
  c->Fill = doc_.ColorIndex(CellColor);
  return true;
}

void TerControl::EnsureParagraphAfter(int SectionIndex, int BlockIndex) {
  auto& blocks = doc_.Sections[SectionIndex].Blocks;
  // A table at the end of its section, or one followed by another table or a page break, has no
  // paragraph behind it where the caret could stand; one is put in.
  if (BlockIndex + 1 >= static_cast<int>(blocks.size()) || !std::holds_alternative<Paragraph>(blocks[BlockIndex + 1]))
    blocks.insert(blocks.begin() + BlockIndex + 1, Block(Paragraph{}));
}

bool TerControl::TerPosAfterTable(bool OuterMost, bool Repaint) {
  const ParaRef r = CaretRef();
  if (!r.InCell()) return false;
  // Must come before the paragraphs are listed, so that a newly added one is found by the loop
  // below.
  EnsureParagraphAfter(r.Section, r.Block);
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  for (size_t k = 0; k < refs.size(); ++k)
    if (refs[k].Section == r.Section && refs[k].Block == r.Block + 1) {
      caret_ = doc_.PositionOf({static_cast<int>(k), 0});
      selLength_ = 0;
      return true;
    }
  return false;
}

// ---- breaks

int TerControl::SplitAtCaretForBlock(ParaRef& Ref) {
  // Finds the block index where a new block can go. With the caret at offset 3 of block 4 the
  // paragraph is split into blocks 4 and 5 and the answer is 5; at offset 0 nothing is split and
  // the answer is 4. Inside a cell it is -1.
  DeleteSelection();
  Ref = CaretRef();
  if (Ref.InCell()) return -1;
  if (doc_.Locate(caret_).Offset == 0) return Ref.Block;
  doc_.SplitParagraph(caret_);
  return Ref.Block + 1;
}

bool TerControl::TerPageBreak(bool Repaint) {
  ParaRef ref;
  const int at = SplitAtCaretForBlock(ref);
  if (at < 0) return false;
  auto& blocks = doc_.Sections[ref.Section].Blocks;
  blocks.insert(blocks.begin() + at, Block(PageBreak{}));
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  // The break itself is no paragraph; the text behind it is block at + 1, and the caret goes to
  // its start.
  for (size_t k = 0; k < refs.size(); ++k)
    if (refs[k].Section == ref.Section && refs[k].Block == at + 1) caret_ = doc_.PositionOf({static_cast<int>(k), 0});
  return true;
}

bool TerControl::TerSectBreak(bool Repaint) {
  ParaRef ref;
  const int at = SplitAtCaretForBlock(ref);
  if (at < 0) return false;
  Section next;
  // The new section starts with a copy of the page set-up, so a later change of paper or margins
  // there leaves the earlier section as it was.
  next.Page = doc_.Sections[ref.Section].Page;
  auto& blocks = doc_.Sections[ref.Section].Blocks;
  next.Blocks.assign(std::make_move_iterator(blocks.begin() + at), std::make_move_iterator(blocks.end()));
  blocks.erase(blocks.begin() + at, blocks.end());
  // With the caret at the very start of the section all its blocks have moved on, and the emptied
  // section gets a paragraph to stay valid.
  if (blocks.empty()) blocks.emplace_back(Paragraph{});
  // This may move the sections in memory, so blocks must not be used after it.
  doc_.Sections.insert(doc_.Sections.begin() + ref.Section + 1, std::move(next));
  const std::vector<ParaRef> refs = doc_.Paragraphs();
  for (size_t k = 0; k < refs.size(); ++k)
    if (refs[k].Section == ref.Section + 1) {
      caret_ = doc_.PositionOf({static_cast<int>(k), 0});
      break;
    }
  return true;
}

// ---- search and replace

int TerControl::ReplaceRange(int Start, int Length, const QString& Text) {
  // Read before the deletion, which removes the very character whose format the new text is to
  // take.
  const CharFormat f = doc_.FormatAt(Start, fmt_);
  if (!doc_.DeleteRange(Start, Length)) return -1;
  return InsertTextAt(Start, Text, f, -1);
}

int TerControl::TerSearchReplace2(const QString& SearchText, const QString& ReplaceText, unsigned Flags, int StartPos,
                                  int EndPos) {
  const int length = doc_.Length();
  if (Flags & kTerReplaceRange) {
    // Both ends are included: 5 to 7 replaces three characters. This mode returns the position
    // behind the new text, whereas a search returns where the match starts.
    if (StartPos < 0 || EndPos < StartPos || EndPos >= length) return -1;
    selLength_ = 0;
    const int end = ReplaceRange(StartPos, EndPos - StartPos + 1, ReplaceText);
    if (end >= 0) caret_ = end;
    return end;
  }
  if (SearchText.isEmpty()) return -1;
  const QString text = doc_.Text();
  // A negative StartPos searches from the caret.
  const int from = StartPos < 0 ? caret_ : StartPos;
  const int found = static_cast<int>(
      text.indexOf(SearchText, from, Flags & kTerSearchNoCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
  if (found < 0) return -1;
  // The match has to end within EndPos: three characters found at 4 end at 6, so an EndPos of 5
  // refuses them.
  if (EndPos >= 0 && found + SearchText.size() - 1 > EndPos) return -1;
  // An empty ReplaceText makes this a plain search that leaves text and caret alone; deleting is
  // done through the range mode.
  if (!ReplaceText.isEmpty()) {
    const int end = ReplaceRange(found, static_cast<int>(SearchText.size()), ReplaceText);
    if (end >= 0) caret_ = end;
  }
  return found;
}

// ---- pictures

int TerControl::TerPictureFromFile(const QString& FileName, int Align, bool Insert) {
  QByteArray data;
  if (!Insert || !ReadWholeFile(FileName, data)) return 0;
  // The format is told from the bytes, so a wrong file extension does not matter; unknown data
  // gives 0.
  const PictureFormat format = SniffPictureFormat(data);
  if (format == PictureFormat::None) return 0;
  const PixelSize px = PicturePixelSize(data, format);
  if (px.Width <= 0 || px.Height <= 0) return 0;
  // Comes after all the checks, so a file that cannot be used does not cost the user the selected
  // text.
  DeleteSelection();
  Inline i;
  i.kind = Inline::kPicture;
  i.Format = fmt_;
  i.Pict.Format = format;
  i.Pict.Data = data;
  i.Pict.PixelWidth = px.Width;
  i.Pict.PixelHeight = px.Height;
  i.Pict.GoalWidth = std::min(PixelsToTwips(px.Width), kRtfMaxTwips);
  i.Pict.GoalHeight = std::min(PixelsToTwips(px.Height), kRtfMaxTwips);
  // Ids start at 1, which keeps 0 free as the failure value; TerSetPictSize finds the picture by
  // this id.
  i.Pict.Id = ++pictureCounter_;
  caret_ += doc_.InsertInlines(caret_, {i});
  return i.Pict.Id;
}

bool TerControl::TerSetPictSize(int Pict, int Width, int Height) {
  if (Pict <= 0 || Width <= 0 || Height <= 0) return false;
  // The paragraph list includes those in table cells, so pictures there are found too. Sizes are
  // in twips and are cut to the RTF limit.
  for (const ParaRef& r : doc_.Paragraphs())
    for (Inline& i : doc_.ParagraphAt(r).Inlines)
      if (i.kind == Inline::kPicture && i.Pict.Id == Pict) {
        i.Pict.GoalWidth = std::min(Width, kRtfMaxTwips);
        i.Pict.GoalHeight = std::min(Height, kRtfMaxTwips);
        return true;
      }
  return false;
}

// ---- IRichText

void TerControl::SetSelection(int Start, int Length) {
  selStart_ = Clamp(Start);
  // The end is clamped and not the length: in a document of length 20, start 15 and length 10 give
  // an end of 19 and a length of 4.
  selLength_ = std::max(0, Clamp(selStart_ + std::max(Length, 0)) - selStart_);
  caret_ = selStart_ + selLength_;
}

void TerControl::ReplaceSelection(const QString& Text) {
  const int start = SelStart();
  // Replaced text passes its format on to the new text. With nothing selected the character before
  // the caret gives it, so that typing continues the text it follows.
  const CharFormat f = doc_.FormatAt(selLength_ > 0 ? start : std::max(start - 1, 0), fmt_);
  // If the document refuses the deletion, nothing is inserted and the selection stays.
  if (selLength_ > 0 && !doc_.DeleteRange(start, selLength_)) return;
  selLength_ = 0;
  caret_ = InsertTextAt(start, Text, f, -1);
}

QByteArray TerControl::RichText() const { return WriteRtf(doc_); }

void TerControl::InsertRichText(const IRichText& Source) {
  RtfDocument source;
  try {
    // The content travels as RTF, so any other IRichText can be the source. It is parsed before
    // the document is touched, and a parsing error reaches the caller as a runtime_error with a
    // fixed message.
    source = ReadRtf(Source.RichText());
  } catch (const ERtfError&) {
    throw std::runtime_error(kRichTextInsertError);
  }
  InsertAtCaret(std::move(source));
}

}  // namespace arv
