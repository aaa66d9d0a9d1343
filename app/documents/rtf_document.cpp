/*
 * Keeps a document as sections of blocks, where a block is a paragraph, a table or a page break,
 * and edits it by plain integer positions. Positions run through the paragraphs in reading order,
 * cells included, and every paragraph takes its length plus one for its end. An edit lists the
 * paragraphs, turns positions into paragraph and offset with Locate, cuts the inlines with SplitAt
 * and usually joins equal runs again with NormalizeParagraph. The ParaRef lists are plain indexes,
 * so they go stale as soon as blocks or cell paragraphs are inserted or erased. DumpStructure
 * writes the whole tree as indented text.
 */
#include "app/documents/rtf_document.h"

#include <algorithm>

namespace arv {

// The paragraph end is not counted; callers that work with document positions add 1 for it.
int Paragraph::Length() const {
  int n = 0;
  for (const Inline& i : Inlines) n += i.Length();
  return n;
}

// Looks for inlines, not for text: a cell without paragraphs is empty, but one that holds a run
// with an empty string is not.
bool Cell::IsEmpty() const {
  return std::all_of(Paras.begin(), Paras.end(), [](const Paragraph& p) { return p.Inlines.empty(); });
}

// Returns the indexes of the cells to show. Once the cells with a set width fill the row, cells
// that have neither a set width nor content are left out. In a one-row table of width 10000, set
// cells of 6000 and 4000 hide an empty third cell without a width; with 6000 and 3000 all three
// stay.
std::vector<int> VisibleCells(const Table& T, const Row& R) {
  int written = 0;
  for (const Cell& c : R.Cells)
    if (c.WidthSet) written += c.Width;
  // The widest row whose cells were all written (a table laid out a little
  // narrower than the text, as a landscape report is).
  int widest = 0;
  for (const Row& other : T.Rows) {
    int sum = 0;
    bool all = !other.Cells.empty();
    for (const Cell& c : other.Cells) {
      all = all && c.WidthSet;
      sum += c.Width;
    }
    if (all) widest = std::max(widest, sum);
  }
  std::vector<int> out;
  // The tests above 0 matter: a table with no known width would otherwise count each row as
  // filled, since 0 >= 0.
  const bool filled = (T.Width > 0 && written >= T.Width) || (widest > 0 && written >= widest);
  for (size_t i = 0; i < R.Cells.size(); ++i)
    if (!filled || R.Cells[i].WidthSet || !R.Cells[i].IsEmpty()) out.push_back(static_cast<int>(i));
  return out;
}

// Drops empty runs and merges neighbours of equal format, which removes the cuts SplitAt leaves.
// The comparison is with the last inline kept, so "ab", "" and "cd" become "abcd" when the outer
// two share a format. A paragraph of empty runs alone ends up with no inlines, and their format is
// lost.
void NormalizeParagraph(Paragraph& P) {
  std::vector<Inline> out;
  out.reserve(P.Inlines.size());
  for (Inline& i : P.Inlines) {
    if (i.kind == Inline::kRun && i.Text.isEmpty()) continue;
    if (i.kind == Inline::kRun && !out.empty() && out.back().kind == Inline::kRun && out.back().Format == i.Format) {
      out.back().Text += i.Text;
      continue;
    }
    out.push_back(std::move(i));
  }
  P.Inlines = std::move(out);
}

// Color 0 is the automatic color, held as -1, so real colors start at index 1. The one empty
// paragraph gives the position functions a place to point to from the start.
RtfDocument::RtfDocument() {
  Fonts.push_back({QStringLiteral("Arial"), 0});
  Colors.push_back(-1);
  Sections.emplace_back();
  Sections.back().Blocks.emplace_back(Paragraph{});
}

bool IsSymbolFontName(const QString& Name) {
  static const char* const kNames[] = {"Wingdings", "Wingdings 2", "Wingdings 3", "Webdings", "Symbol"};
  for (const char* n : kNames)
    if (Name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0) return true;
  return false;
}

namespace {

// Gives one character for an inline that is not a run. Symbols move into the private use area, so
// code 0xFC becomes U+F0FC. Text adds runs itself and does not come here for them.
QChar InlineChar(const Inline& i) {
  switch (i.kind) {
    case Inline::kSymbol: return QChar(static_cast<char16_t>(0xF000 + i.Symbol));
    case Inline::kPicture: return QChar(u'\uFFFC');
    case Inline::kLineBreak: return QChar(u'\v');
    case Inline::kTab: return QChar(u'\t');
    case Inline::kRun: break;
  }
  return QChar();
}

}  // namespace

// The removed characters have a meaning of their own in RTF and would break the font table. The
// search ignores case and keeps the first spelling, so "arial" finds an existing "Arial". A new
// symbol font gets charset 2, which IsSymbolFont relies on.
int RtfDocument::FontIndex(const QString& Name) {
  QString clean = Name;
  clean.remove(QLatin1Char(';')).remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('\\'));
  for (size_t i = 0; i < Fonts.size(); ++i)
    if (Fonts[i].Name.compare(clean, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  Fonts.push_back({clean, IsSymbolFontName(clean) ? 2 : 0});
  return static_cast<int>(Fonts.size()) - 1;
}

bool RtfDocument::IsSymbolFont(int Font) const {
  return Font >= 0 && Font < static_cast<int>(Fonts.size()) && Fonts[Font].Charset == 2;
}

// Zero and negative values give index 0, so black too becomes the automatic color. The mask keeps
// the three color bytes, and an equal color already in the table is reused.
int RtfDocument::ColorIndex(int WindowsColor) {
  if (WindowsColor <= 0) return 0;
  WindowsColor &= 0xFFFFFF;
  for (size_t i = 1; i < Colors.size(); ++i)
    if (Colors[i] == WindowsColor) return static_cast<int>(i);
  Colors.push_back(WindowsColor);
  return static_cast<int>(Colors.size()) - 1;
}

// Automatic and out of range indexes both read as 0.
int RtfDocument::ColorValue(int Index) const {
  if (Index <= 0 || Index >= static_cast<int>(Colors.size()) || Colors[Index] < 0) return 0;
  return Colors[Index];
}

// Lists the paragraphs in reading order, table cells row by row. Body paragraphs carry -1 as row
// and cell. Page breaks get no entry, and cells that VisibleCells would leave out are listed all
// the same, so they take up positions too.
std::vector<ParaRef> RtfDocument::Paragraphs() const {
  std::vector<ParaRef> out;
  for (size_t s = 0; s < Sections.size(); ++s) {
    const auto& blocks = Sections[s].Blocks;
    for (size_t b = 0; b < blocks.size(); ++b) {
      const int si = static_cast<int>(s), bi = static_cast<int>(b);
      if (std::holds_alternative<Paragraph>(blocks[b])) {
        out.push_back({si, bi, -1, -1, 0});
      } else if (const Table* t = std::get_if<Table>(&blocks[b])) {
        for (size_t r = 0; r < t->Rows.size(); ++r)
          for (size_t c = 0; c < t->Rows[r].Cells.size(); ++c)
            for (size_t p = 0; p < t->Rows[r].Cells[c].Paras.size(); ++p)
              out.push_back({si, bi, static_cast<int>(r), static_cast<int>(c), static_cast<int>(p)});
      }
    }
  }
  return out;
}

// Ref must come from the current layout: the indexes are not checked, and std::get throws when the
// block is of the other kind.
Paragraph& RtfDocument::ParagraphAt(const ParaRef& Ref) {
  Block& b = Sections[Ref.Section].Blocks[Ref.Block];
  if (!Ref.InCell()) return std::get<Paragraph>(b);
  return std::get<Table>(b).Rows[Ref.Row].Cells[Ref.Cell].Paras[Ref.Para];
}

const Paragraph& RtfDocument::ParagraphAt(const ParaRef& Ref) const {
  return const_cast<RtfDocument*>(this)->ParagraphAt(Ref);
}

// Each paragraph ends with a newline, the last one and those in cells included.
QString RtfDocument::Text() const {
  QString out;
  for (const ParaRef& r : Paragraphs()) {
    for (const Inline& i : ParagraphAt(r).Inlines) {
      if (i.kind == Inline::kRun)
        out += i.Text;
      else
        out += InlineChar(i);
    }
    out += QLatin1Char('\n');
  }
  return out;
}

int RtfDocument::Length() const {
  int n = 0;
  for (const ParaRef& r : Paragraphs()) n += ParagraphAt(r).Length() + 1;
  return n;
}

// With paragraphs "ab" and "cde", position 2 is the end of the first and 3 the start of the
// second. Negative positions become 0, and those past the end become the end of the last
// paragraph.
TextPos RtfDocument::Locate(int Pos) const {
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return {};
  Pos = std::max(Pos, 0);
  for (size_t k = 0; k < refs.size(); ++k) {
    const int len = ParagraphAt(refs[k]).Length();
    if (Pos <= len) return {static_cast<int>(k), Pos};
    Pos -= len + 1;
  }
  return {static_cast<int>(refs.size()) - 1, ParagraphAt(refs.back()).Length()};
}

// The inverse of Locate: paragraph 1, offset 0 after "ab" gives 3. The offset is added unchecked.
int RtfDocument::PositionOf(TextPos P) const {
  const std::vector<ParaRef> refs = Paragraphs();
  int pos = 0;
  for (int k = 0; k < P.Para && k < static_cast<int>(refs.size()); ++k) pos += ParagraphAt(refs[k]).Length() + 1;
  return pos + P.Offset;
}

// Takes the format of the inline that covers Pos, so on a border between two runs the later one
// wins. At the end of a paragraph the last inline decides, and an empty paragraph gives Fallback.
CharFormat RtfDocument::FormatAt(int Pos, const CharFormat& Fallback) const {
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return Fallback;
  const TextPos t = Locate(Pos);
  const Paragraph& p = ParagraphAt(refs[t.Para]);
  int acc = 0;
  const Inline* before = nullptr;
  for (const Inline& i : p.Inlines) {
    if (t.Offset < acc + i.Length()) return i.Format;
    acc += i.Length();
    before = &i;
  }
  return before ? before->Format : Fallback;
}

// Makes an inline begin at Offset and returns its index, or the number of inlines when Offset is
// at or past the end. Cutting "hello" at 2 leaves "he" and "llo" and returns 1; the inlines behind
// the cut move up by one.
size_t RtfDocument::SplitAt(Paragraph& P, int Offset) {
  int acc = 0;
  for (size_t i = 0; i < P.Inlines.size(); ++i) {
    if (Offset <= acc) return i;
    const int len = P.Inlines[i].Length();
    if (Offset < acc + len) {
      // Only an inline longer than one position gets here. The copy gives the tail the same
      // format.
      Inline tail = P.Inlines[i];
      tail.Text = P.Inlines[i].Text.mid(Offset - acc);
      P.Inlines[i].Text.truncate(Offset - acc);
      P.Inlines.insert(P.Inlines.begin() + static_cast<long>(i) + 1, std::move(tail));
      return i + 1;
    }
    acc += len;
  }
  return P.Inlines.size();
}

int RtfDocument::InsertInlines(int Pos, const std::vector<Inline>& Items) {
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty() || Items.empty()) return 0;
  const TextPos t = Locate(Pos);
  Paragraph& p = ParagraphAt(refs[t.Para]);
  const size_t at = SplitAt(p, t.Offset);
  p.Inlines.insert(p.Inlines.begin() + static_cast<long>(at), Items.begin(), Items.end());
  NormalizeParagraph(p);
  // Counted from Items, because the inserted runs may have merged with their neighbours by now.
  int n = 0;
  for (const Inline& i : Items) n += i.Length();
  return n;
}

// The new paragraph takes the format and Id of the old one, so both halves carry the same Id. A
// split at the very end adds an empty paragraph.
void RtfDocument::SplitParagraph(int Pos) {
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return;
  const TextPos t = Locate(Pos);
  const ParaRef ref = refs[t.Para];
  Paragraph& p = ParagraphAt(ref);
  const size_t at = SplitAt(p, t.Offset);
  Paragraph next;
  next.Format = p.Format;
  next.Id = p.Id;
  next.Inlines.assign(p.Inlines.begin() + static_cast<long>(at), p.Inlines.end());
  p.Inlines.erase(p.Inlines.begin() + static_cast<long>(at), p.Inlines.end());
  // p must not be used after the insertion below, which can move the vector that holds it.
  auto& blocks = Sections[ref.Section].Blocks;
  if (!ref.InCell()) {
    blocks.insert(blocks.begin() + ref.Block + 1, Block(std::move(next)));
  } else {
    auto& paras = std::get<Table>(blocks[ref.Block]).Rows[ref.Row].Cells[ref.Cell].Paras;
    paras.insert(paras.begin() + ref.Para + 1, std::move(next));
  }
}

// Returns false, with nothing changed, when the range leaves its container or crosses another
// block; an empty range counts as done.
bool RtfDocument::DeleteRange(int Start, int Length) {
  if (Length <= 0) return true;
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return false;
  const TextPos a = Locate(Start), e = Locate(Start + Length);
  const ParaRef ra = refs[a.Para];
  // All checks come before the first cut, so a refusal leaves the document whole. A page break has
  // no ParaRef and shows only as a gap between the block numbers.
  for (int k = a.Para; k < e.Para; ++k) {
    if (!refs[k].SameContainer(refs[k + 1])) return false;
    if (!ra.InCell() && refs[k + 1].Block != refs[k].Block + 1) return false;
  }
  Paragraph& first = ParagraphAt(ra);
  if (a.Para == e.Para) {
    // The earlier offset is cut first; the second cut falls at or behind it, so from stays valid.
    const size_t from = SplitAt(first, a.Offset);
    const size_t to = SplitAt(first, e.Offset);
    first.Inlines.erase(first.Inlines.begin() + static_cast<long>(from), first.Inlines.begin() + static_cast<long>(to));
    NormalizeParagraph(first);
    return true;
  }
  first.Inlines.erase(first.Inlines.begin() + static_cast<long>(SplitAt(first, a.Offset)), first.Inlines.end());
  Paragraph& last = ParagraphAt(refs[e.Para]);
  last.Inlines.erase(last.Inlines.begin(), last.Inlines.begin() + static_cast<long>(SplitAt(last, e.Offset)));
  first.Inlines.insert(first.Inlines.end(), last.Inlines.begin(), last.Inlines.end());
  NormalizeParagraph(first);
  auto& blocks = Sections[ra.Section].Blocks;
  if (!ra.InCell()) {
    // Removes the blocks after the first paragraph up to and including the last: from block 3 to
    // block 5, blocks 4 and 5 go.
    blocks.erase(blocks.begin() + ra.Block + 1, blocks.begin() + refs[e.Para].Block + 1);
  } else {
    auto& paras = std::get<Table>(blocks[ra.Block]).Rows[ra.Row].Cells[ra.Cell].Paras;
    paras.erase(paras.begin() + ra.Para + 1, paras.begin() + refs[e.Para].Para + 1);
  }
  return true;
}

// Cuts at both ends so that Change sees whole inlines only: on "hello", start 1 and length 3 give
// "h", "ell" and "o", and just "ell" changes. Paragraph ends have no format to change. No
// paragraph is added or removed, so refs holds for the whole loop.
void RtfDocument::ChangeFormat(int Start, int Length, const std::function<void(CharFormat&)>& Change) {
  if (Length <= 0) return;
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return;
  const TextPos a = Locate(Start), e = Locate(Start + Length);
  for (int k = a.Para; k <= e.Para; ++k) {
    Paragraph& p = ParagraphAt(refs[k]);
    const int from = k == a.Para ? a.Offset : 0;
    const int to = k == e.Para ? e.Offset : p.Length();
    const size_t i1 = SplitAt(p, from);
    const size_t i2 = SplitAt(p, to);
    for (size_t i = i1; i < i2; ++i) Change(p.Inlines[i].Format);
    NormalizeParagraph(p);
  }
}

// A length of 0 still reaches the paragraph at Start. A range that stops at the start of a
// paragraph includes it: 0 to 3 over "ab" and "cde" changes both.
void RtfDocument::ChangeParagraphs(int Start, int Length, const std::function<void(Paragraph&)>& Change) {
  const std::vector<ParaRef> refs = Paragraphs();
  if (refs.empty()) return;
  const TextPos a = Locate(Start), e = Locate(Start + std::max(Length, 0));
  for (int k = a.Para; k <= e.Para; ++k) Change(ParagraphAt(refs[k]));
}

// The pointer leads into the document's own blocks and does not outlive a change to their list.
Table* RtfDocument::FindTable(int Id) {
  for (Section& s : Sections)
    for (Block& b : s.Blocks)
      if (Table* t = std::get_if<Table>(&b); t && t->Id == Id) return t;
  return nullptr;
}

namespace {

// Control characters are escaped, a newline as \x0a, so a text stays on one line of the dump.
QString Quoted(const QString& s) {
  QString out = QStringLiteral("\"");
  for (QChar c : s) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
      out += QLatin1Char('\\') + QString(c);
    else if (c.unicode() < 0x20)
      out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out + QLatin1Char('"');
}

uint32_t Fnv1a(const QByteArray& data) {
  uint32_t h = 2166136261u;
  // The cast matters where char is signed: a byte above 127 would otherwise be sign-extended and
  // alter the hash.
  for (char c : data) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// Holds a reference to the document and gathers the lines in out_, so one Dumper serves one Run.
class Dumper {
 public:
  explicit Dumper(const RtfDocument& d) : doc_(d) {}

  QString Run() {
    Line(0, QStringLiteral("fonts"));
    for (size_t i = 0; i < doc_.Fonts.size(); ++i)
      Line(1, QStringLiteral("%1 %2 charset %3")
                  .arg(QString::number(i), Quoted(doc_.Fonts[i].Name), QString::number(doc_.Fonts[i].Charset)));
    Line(0, QStringLiteral("colors"));
    for (size_t i = 1; i < doc_.Colors.size(); ++i)
      Line(1, QStringLiteral("%1 %2").arg(i).arg(Color(static_cast<int>(i))));
    for (size_t s = 0; s < doc_.Sections.size(); ++s) {
      const PageSetup& p = doc_.Sections[s].Page;
      Line(0, QStringLiteral("section %1 paper %2x%3 %4 margins %5 %6 %7 %8")
                  .arg(s)
                  .arg(p.PaperWidth)
                  .arg(p.PaperHeight)
                  .arg(p.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"))
                  .arg(p.MarginLeft)
                  .arg(p.MarginRight)
                  .arg(p.MarginTop)
                  .arg(p.MarginBottom));
      for (const Block& b : doc_.Sections[s].Blocks) {
        if (const Paragraph* para = std::get_if<Paragraph>(&b))
          Para(1, *para);
        else if (const Table* t = std::get_if<Table>(&b))
          TableLines(*t);
        else
          Line(1, QStringLiteral("pagebreak"));
      }
    }
    return out_;
  }

 private:
  QString Color(int Index) const {
    if (Index <= 0 || Index >= static_cast<int>(doc_.Colors.size()) || doc_.Colors[Index] < 0) return QStringLiteral("auto");
    return QString::number(doc_.Colors[Index]);
  }

  QString Format(const CharFormat& f) const {
    QString s = QStringLiteral("font %1 size %2").arg(f.Font).arg(f.HalfPoints);
    if (f.Bold) s += QStringLiteral(" bold");
    if (f.Italic) s += QStringLiteral(" italic");
    if (f.Underline) s += QStringLiteral(" underline");
    return s + QStringLiteral(" color ") + Color(f.Color);
  }

  void Para(int depth, const Paragraph& p) {
    const ParagraphFormat& f = p.Format;
    Line(depth, QStringLiteral("paragraph id %1 align %2 indent %3 %4 %5 space %6 %7")
                    .arg(p.Id)
                    .arg(f.Align)
                    .arg(f.LeftIndent)
                    .arg(f.RightIndent)
                    .arg(f.FirstIndent)
                    .arg(f.SpaceBefore)
                    .arg(f.SpaceAfter));
    for (const Inline& i : p.Inlines) {
      switch (i.kind) {
        // Both strings go into a single arg call, so a "%1" inside the text is not taken for a
        // placeholder.
        case Inline::kRun: Line(depth + 1, QStringLiteral("run %1 %2").arg(Format(i.Format), Quoted(i.Text))); break;
        case Inline::kSymbol:
          Line(depth + 1, QStringLiteral("symbol %1 0x%2").arg(Format(i.Format)).arg(i.Symbol, 2, 16, QLatin1Char('0')));
          break;
        case Inline::kPicture: {
          // Size and hash stand in for the picture bytes, which keeps the dump short yet shows a
          // change in the data.
          const Picture& pic = i.Pict;
          const char* kind = pic.Format == PictureFormat::Png ? "png" : pic.Format == PictureFormat::Jpeg ? "jpeg" : "box";
          Line(depth + 1, QStringLiteral("picture %1 %2x%3 goal %4x%5 bytes %6 fnv %7")
                              .arg(QLatin1String(kind))
                              .arg(pic.PixelWidth)
                              .arg(pic.PixelHeight)
                              .arg(pic.GoalWidth)
                              .arg(pic.GoalHeight)
                              .arg(pic.Data.size())
                              .arg(Fnv1a(pic.Data), 8, 16, QLatin1Char('0')));
          break;
        }
        case Inline::kLineBreak: Line(depth + 1, QStringLiteral("linebreak")); break;
        case Inline::kTab: Line(depth + 1, QStringLiteral("tab")); break;
      }
    }
  }

  void TableLines(const Table& t) {
    Line(1, QStringLiteral("table id %1").arg(t.Id));
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      const Row& row = t.Rows[r];
      Line(2, QStringLiteral("row %1 height %2 gap %3").arg(r).arg(row.MinHeight).arg(row.Gap));
      const std::vector<int> visible = VisibleCells(t, row);
      // k numbers the visible cells, not the stored ones: with cells 0 and 2 visible, the lines
      // read cell 0 and cell 1.
      for (size_t k = 0; k < visible.size(); ++k) {
        const Cell& cell = row.Cells[visible[k]];
        Line(3, QStringLiteral("cell %1 width %2 valign %3 borders %4 %5 %6 %7 bordercolor %8 fill %9")
                    .arg(k)
                    .arg(cell.Width)
                    .arg(cell.VAlign)
                    .arg(cell.Border[kBorderTop])
                    .arg(cell.Border[kBorderBottom])
                    .arg(cell.Border[kBorderLeft])
                    .arg(cell.Border[kBorderRight])
                    .arg(Color(cell.BorderColor), Color(cell.Fill)));
        for (const Paragraph& p : cell.Paras) Para(4, p);
      }
    }
  }

  void Line(int depth, const QString& text) {
    out_ += QString(depth * 2, QLatin1Char(' '));
    out_ += text;
    out_ += QLatin1Char('\n');
  }

  const RtfDocument& doc_;
  QString out_;
};

}  // namespace

QString RtfDocument::DumpStructure() const { return Dumper(*this).Run(); }

}  // namespace arv
