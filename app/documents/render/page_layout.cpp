/*
 * Turns a parsed RTF document into pages of positioned lines, pictures, fills and borders, and
 * paints such a page. LayoutDocument runs a Pager once: it walks the sections and blocks, has
 * LayParagraph break each paragraph into lines at an origin of its own, and moves those lines onto
 * pages. The Pager's y_ is the height reached on the current page, and empty_ tells whether
 * anything stands there yet; together they decide when a new page starts. Coordinates are twips
 * from the page's top left corner, so the painter given to PaintPage must be scaled to match.
 */
#include "app/documents/render/page_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "app/documents/render/font_map.h"

namespace arv {

namespace {

// Half an inch, at 1440 twips to the inch.
constexpr double kTabStop = 720;

// A pixel stands for a twip here and a half-point is 10 twips, so 24 half-points (12 points) give
// a pixel size of 240. A font index outside the table passes an empty name, for which
// SubstituteFontFamily answers its fallback family.
QFont MakeFont(const RtfDocument& Doc, const CharFormat& F, bool Symbol) {
  const bool known = F.Font >= 0 && F.Font < static_cast<int>(Doc.Fonts.size());
  QFont font(Symbol ? QString::fromLatin1(kSymbolFamily) : SubstituteFontFamily(known ? Doc.Fonts[F.Font].Name : QString()));
  font.setPixelSize(std::clamp(F.HalfPoints, 1, 3276) * 10);  // at most 1,638 points
  font.setBold(F.Bold);
  font.setItalic(F.Italic);
  font.setUnderline(F.Underline);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Windows colour values hold red in the low byte; index 0 is "auto" (black).
QColor DocumentColor(const RtfDocument& Doc, int Index, QColor Auto) {
  if (Index <= 0) return Auto;
  // For example, 0x00204080 gives red 128, green 64 and blue 32.
  const int v = Doc.ColorValue(Index);
  return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

Qt::Alignment ParagraphAlignment(int Align) {
  switch (Align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}

// Line lets Draw pick the pictures that belong to the lines it puts on a page. Empty Data makes
// PaintPage draw a grey frame in the picture's place.
struct LaidPicture {
  int Line = 0;
  QRectF Rect;  // from the paragraph's origin
  QByteArray Data;
};

// A paragraph broken into lines at the origin (0, 0); the first line's top
// is its space before.
struct LaidParagraph {
  // Shared, because a paragraph split over several pages is referred to by each of them.
  std::shared_ptr<QTextLayout> Layout;
  std::vector<double> LineTop, LineBottom;
  std::vector<LaidPicture> Pictures;
  double Height = 0;  // space before and after included
};

// Paragraph P in a column of Width twips. A picture stands in the text as a
// no-break space as wide as the picture, and the line that holds it is
// made tall enough for it to stand on the baseline.
LaidParagraph LayParagraph(const RtfDocument& Doc, const Paragraph& P, double Width) {
  QString text;
  QList<QTextLayout::FormatRange> formats;
  struct PicturePos {
    int Pos;
    const Picture* Pict;
  };
  std::vector<PicturePos> pictures;
  // QTextLayout gives even an empty text one line, and this format, as the layout's base font,
  // then sets the height of an empty paragraph.
  CharFormat first;
  first.Font = Doc.DefaultFont;
  if (!P.Inlines.empty()) first = P.Inlines.front().Format;
  for (const Inline& in : P.Inlines) {
    const int start = static_cast<int>(text.size());
    QFont font = MakeFont(Doc, in.Format, in.kind == Inline::kSymbol);
    switch (in.kind) {
      case Inline::kRun: {
        QString t = in.Text;
        // Line ends inside a run become spaces; a forced break comes only from kLineBreak.
        t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
        text += t;
        break;
      }
      case Inline::kSymbol: text += SymbolCharacter(in.Symbol); break;
      case Inline::kLineBreak: text += QChar(QChar::LineSeparator); break;
      case Inline::kTab: text += QLatin1Char('\t'); break;
      case Inline::kPicture: {
        const QChar space(0x00A0);
        const double advance = QFontMetricsF(font).horizontalAdvance(space);
        // Letter spacing is added to the character's own advance, so only the difference is set: a
        // picture 3000 wide and a space of 70 need 2930.
        font.setLetterSpacing(QFont::AbsoluteSpacing, std::max(0, in.Pict.GoalWidth) - advance);
        pictures.push_back({start, &in.Pict});
        text += space;
        break;
      }
    }
    if (text.size() == start) continue;
    QTextCharFormat cf;
    cf.setFont(font);
    cf.setForeground(DocumentColor(Doc, in.Format.Color, Qt::black));
    formats.append({start, static_cast<int>(text.size()) - start, cf});
  }

  LaidParagraph out;
  out.Layout = std::make_shared<QTextLayout>(text, MakeFont(Doc, first, false));
  QTextLayout& layout = *out.Layout;
  layout.setFormats(formats);
  QTextOption option(ParagraphAlignment(P.Format.Align));
  option.setTabStopDistance(kTabStop);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);

  const ParagraphFormat& pf = P.Format;
  double y = pf.SpaceBefore;
  layout.beginLayout();
  for (;;) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLeadingIncluded(true);  // single spacing is the font's line spacing, its leading included
    const bool firstLine = line.lineNumber() == 0;
    // A negative FirstIndent makes the first line start further left. The width set below stays at
    // least 1, even when the indents use up the column.
    const double left = pf.LeftIndent + (firstLine ? pf.FirstIndent : 0);
    line.setLineWidth(std::max(1.0, Width - left - pf.RightIndent));
    const int from = line.textStart(), to = from + line.textLength();
    double tallest = 0;
    for (const PicturePos& p : pictures)
      if (p.Pos >= from && p.Pos < to) tallest = std::max(tallest, static_cast<double>(std::max(0, p.Pict->GoalHeight)));
    // With a picture 2000 high and an ascent of 200, the line is lowered by 1800. The picture's
    // top, y + 1800 + 200 - 2000, is then y again, the recorded top of the line.
    const double lift = std::max(0.0, tallest - line.ascent());
    out.LineTop.push_back(y);
    line.setPosition(QPointF(left, y + lift));
    for (const PicturePos& p : pictures) {
      if (p.Pos < from || p.Pos >= to) continue;
      const double h = std::max(0, p.Pict->GoalHeight);
      const QRectF rect(line.cursorToX(p.Pos), line.y() + line.ascent() - h, std::max(0, p.Pict->GoalWidth), h);
      out.Pictures.push_back({line.lineNumber(), rect, p.Pict->Format == PictureFormat::None ? QByteArray() : p.Pict->Data});
    }
    y += lift + line.height();
    out.LineBottom.push_back(y);
  }
  layout.endLayout();
  out.Height = y + pf.SpaceAfter;
  return out;
}

// A cell of a row laid out at X.
struct LaidCell {
  const Cell* C;
  double X, Width, Height = 0;
  std::vector<LaidParagraph> Paras;
};

// Fills pages from top to bottom and draws only on the last one in out_. Run moves the result out,
// so a Pager serves for one run.
class Pager {
 public:
  explicit Pager(const RtfDocument& Doc) : doc_(Doc) {}

  DocumentLayout Run() {
    // Each section opens a page with its own setup, and a block that is neither paragraph nor
    // table is a page break. A document without sections still yields one blank page.
    for (const Section& s : doc_.Sections) {
      NewPage(s.Page);
      for (const Block& b : s.Blocks) {
        if (const auto* p = std::get_if<Paragraph>(&b))
          PlaceParagraph(*p);
        else if (const auto* t = std::get_if<Table>(&b))
          PlaceTable(*t);
        else
          NewPage(s.Page);
      }
    }
    if (out_.Pages.empty()) NewPage(PageSetup{});
    return std::move(out_);
  }

 private:
  LaidPage& Page() { return out_.Pages.back(); }
  int PageIndex() const { return static_cast<int>(out_.Pages.size()) - 1; }
  double Top() { return Page().Page.MarginTop; }
  double Bottom() { return Page().Page.PaperHeight - Page().Page.MarginBottom; }

  void NewPage(const PageSetup& Setup) {
    // Setup may refer to the last page in this very list, so it is copied into the new page before
    // push_back can move the elements.
    out_.Pages.push_back(LaidPage{Setup, {}, {}, {}, {}});
    y_ = Top();
    empty_ = true;
  }

  // The lines and pictures of L at Origin, on the current page.
  void Draw(const LaidParagraph& L, int First, int Count, QPointF Origin) {
    Page().Texts.push_back({L.Layout, First, Count, Origin});
    for (const LaidPicture& p : L.Pictures)
      if (p.Line >= First && p.Line < First + Count) Page().Pictures.push_back({p.Rect.translated(Origin), p.Data});
    empty_ = false;
  }

  // Collects lines from first on while they fit. When line i crosses the bottom margin, the
  // collected lines are drawn, a page is added and line i becomes the new first; the remaining
  // lines are drawn after the loop.
  void PlaceParagraph(const Paragraph& P) {
    const PageSetup setup = Page().Page;  // a copy: NewPage grows the page list
    const LaidParagraph L = LayParagraph(doc_, P, setup.TextWidth());
    const double x = setup.MarginLeft;
    double origin = y_;
    int first = 0;  // first line not yet drawn
    // One entry per paragraph, in document order. If even the first line moves on, the entry is
    // corrected below, where the index is one short because NewPage has not run yet.
    out_.ParagraphPage.push_back(PageIndex());
    for (int i = 0; i < static_cast<int>(L.LineBottom.size()); ++i) {
      // A line too tall for a whole page is accepted on an empty one; moving it on would only
      // leave a blank page behind.
      if (origin + L.LineBottom[i] <= Bottom() || (empty_ && first == i)) continue;
      if (i > first) Draw(L, first, i - first, QPointF(x, origin));
      if (i == 0) out_.ParagraphPage.back() = PageIndex() + 1;
      NewPage(setup);
      origin = y_ - L.LineTop[i];
      first = i;
    }
    Draw(L, first, static_cast<int>(L.LineBottom.size()) - first, QPointF(x, origin));
    y_ = origin + L.Height;
  }

  void PlaceTable(const Table& T) {
    for (const Row& r : T.Rows) PlaceRow(T, r);
  }

  void PlaceRow(const Table& T, const Row& R) {
    const std::vector<int> visible = VisibleCells(T, R);
    std::vector<LaidCell> cells;
    const double gap = std::max(0, R.Gap);
    double x = Page().Page.MarginLeft, height = std::max(0, R.MinHeight);
    for (int index : visible) {
      const Cell& c = R.Cells[index];
      // A cell without a width takes an equal share of the table's: 9000 over three visible cells
      // gives 3000 each.
      const double width = c.Width > 0 ? c.Width : (T.Width > 0 ? T.Width / std::max<double>(1, visible.size()) : 0);
      LaidCell lc{&c, x, width};
      for (const Paragraph& p : c.Paras) {
        lc.Paras.push_back(LayParagraph(doc_, p, std::max(1.0, width - 2 * gap)));
        lc.Height += lc.Paras.back().Height;
      }
      height = std::max(height, lc.Height);
      x += width;
      cells.push_back(std::move(lc));
    }
    // A row moves to a new page as a whole. If it still does not fit below, the page is empty and
    // the row is taller than a page.
    if (y_ + height > Bottom() && !empty_) NewPage(Page().Page);
    // Counts the paragraphs of all cells, not just the visible ones, so that the entries stay in
    // step with the document.
    for (const Cell& c : R.Cells)
      for (size_t p = 0; p < c.Paras.size(); ++p) out_.ParagraphPage.push_back(PageIndex());
    if (y_ + height > Bottom()) {
      PlaceTallRow(cells, gap);
      return;
    }

    const double top = y_;
    for (const LaidCell& lc : cells) {
      const Cell& c = *lc.C;
      const double slack = height - lc.Height;
      // VAlign 1 centres and 2 lowers to the bottom: with a height of 1000 and content of 600, the
      // text starts 200 or 400 down.
      double y = top + (c.VAlign == 1 ? slack / 2 : c.VAlign == 2 ? slack : 0);
      for (const LaidParagraph& p : lc.Paras) {
        Draw(p, 0, static_cast<int>(p.LineBottom.size()), QPointF(lc.X + gap, y));
        y += p.Height;
      }
      CellBox(c, QRectF(lc.X, top, lc.Width, height));
    }
    // Set here as well, since a row whose cells hold no paragraphs never calls Draw.
    empty_ = false;
    y_ = top + height;
  }

  // A row taller than a whole page, from the top of a page: each cell's
  // lines go on from the top of the next page where the page ends, so that
  // nothing is cut; each page shows the cells' boxes around their part.
  void PlaceTallRow(const std::vector<LaidCell>& Cells, double Gap) {
    // Where a cell stopped: the next paragraph and line, the paragraph's top within the cell's
    // content, and the content height at which the current page begins.
    struct Progress {
      size_t Para = 0;
      int Line = 0;
      double ParaY = 0, Start = 0;  // in the cell's content
    };
    std::vector<Progress> progress(Cells.size());
    for (;;) {
      const double top = y_, room = Bottom() - top;
      bool more = false;
      double used = 0;
      for (size_t k = 0; k < Cells.size(); ++k) {
        const LaidCell& lc = Cells[k];
        Progress& pr = progress[k];
        bool full = false, drawn = false;
        for (; pr.Para < lc.Paras.size() && !full; ) {
          const LaidParagraph& p = lc.Paras[pr.Para];
          for (; pr.Line < static_cast<int>(p.LineBottom.size()); ++pr.Line) {
            const double bottom = pr.ParaY + p.LineBottom[pr.Line] - pr.Start;
            // The first line on a page is drawn even if it is too tall, so each unfinished cell
            // advances by at least one line per page and the loop ends.
            if (bottom > room && drawn) {
              full = true;
              break;
            }
            Draw(p, pr.Line, 1, QPointF(lc.X + Gap, top + pr.ParaY - pr.Start));
            drawn = true;
            used = std::max(used, bottom);
          }
          if (full) break;
          pr.ParaY += p.Height;
          ++pr.Para;
          pr.Line = 0;
        }
        if (full) {
          more = true;
          // The next page begins at the top of the line that did not fit: if that is at 9900 in
          // the content, it is drawn at the page's top.
          pr.Start = pr.ParaY + lc.Paras[pr.Para].LineTop[pr.Line];
        }
      }
      // While any cell goes on, the boxes of all cells reach the bottom margin; on the last page
      // they end at the lowest line drawn.
      const double height = more ? room : used;
      for (const LaidCell& lc : Cells) CellBox(*lc.C, QRectF(lc.X, top, lc.Width, height));
      empty_ = false;
      y_ = top + height;
      if (!more) return;
      NewPage(Page().Page);
    }
  }

  // The shading and the borders of a cell's box on the current page.
  void CellBox(const Cell& C, const QRectF& Box) {
    // Index 0 means no shading, so no fill is recorded.
    if (C.Fill > 0) Page().Fills.push_back({Box, DocumentColor(doc_, C.Fill, Qt::white)});
    const QColor border = DocumentColor(doc_, C.BorderColor, Qt::black);
    const auto strip = [&](double w, QRectF r) {
      if (w > 0) Page().Borders.push_back({r, border});
    };
    const double t = C.Border[kBorderTop], b = C.Border[kBorderBottom], l = C.Border[kBorderLeft],
                 r = C.Border[kBorderRight];
    // Strips are centred on the box's edges, so a border of 20 reaches 10 to each side. Each is
    // lengthened by half the adjoining borders, which closes the corners.
    strip(t, QRectF(Box.left() - l / 2, Box.top() - t / 2, Box.width() + (l + r) / 2, t));
    strip(b, QRectF(Box.left() - l / 2, Box.bottom() - b / 2, Box.width() + (l + r) / 2, b));
    strip(l, QRectF(Box.left() - l / 2, Box.top() - t / 2, l, Box.height() + (t + b) / 2));
    strip(r, QRectF(Box.right() - r / 2, Box.top() - t / 2, r, Box.height() + (t + b) / 2));
  }

  const RtfDocument& doc_;
  DocumentLayout out_;
  double y_ = 0;
  bool empty_ = true;
};

}  // namespace

DocumentLayout LayoutDocument(const RtfDocument& Doc) { return Pager(Doc).Run(); }

// Fills come first so that they do not hide text, and borders last so that they lie over
// everything else.
void PaintPage(QPainter& Painter, const LaidPage& Page) {
  for (const PageFill& f : Page.Fills) Painter.fillRect(f.Rect, f.Color);
  for (const PageText& t : Page.Texts)
    for (int i = t.First; i < t.First + t.Count; ++i) t.Layout->lineAt(i).draw(&Painter, t.Offset);
  for (const PagePicture& p : Page.Pictures) {
    QImage image;
    // Bytes that are missing or that Qt cannot decode leave a grey outline, so the space kept for
    // the picture stays visible.
    if (!p.Data.isEmpty() && image.loadFromData(p.Data)) {
      Painter.drawImage(p.Rect, image);
    } else {
      Painter.save();
      Painter.setPen(QPen(Qt::gray, 10));
      Painter.drawRect(p.Rect);
      Painter.restore();
    }
  }
  for (const PageFill& b : Page.Borders) Painter.fillRect(b.Rect, b.Color);
}

}  // namespace arv
