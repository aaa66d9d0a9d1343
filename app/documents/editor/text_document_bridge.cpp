/*
 * Converts the RTF model into a QTextDocument for editing and back again. ToText writes the
 * sections block by block at a cursor and stores, as user properties of the formats, the model
 * values Qt cannot show or would round. FromText walks the finished document, takes live
 * formatting where the user can change it and the stored properties for the rest, and rebuilds
 * sections, paragraphs and tables. The stored font, colour and section indexes point into the
 * model that was shown, so the same model must be given as Base on the way back.
 */
#include "app/documents/editor/text_document_bridge.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <set>

namespace arv {

namespace {

// Format properties that carry what the text document does not show.
enum Property {
  // Block and table: the index of the section the content came from. Qt copies block properties
  // when a paragraph is split, so new paragraphs stay in their section.
  kSection = QTextFormat::UserProperty + 1,
  kParaSpacing,   // block: left, right, first indent, space before, after (twips)
  kPageBreak,     // block: a page break
  kFiller,        // block: a paragraph the model does not have
  kFontIndex,     // char: the model's font index
  kColorIndex,    // char: the model's colour index
  kSymbol,        // char: the glyph code in a symbol font
  kPictFormat,    // image: PictureFormat
  kPictBytes,     // image: the picture's bytes
  kPictPixels,    // image: pixel width, height
  kPictGoal,      // image: goal width, height (twips)
  kTableBounds,   // table: the cell boundaries (twips from the left)
  kTableWidth,    // table: Table::Width
  kCellPhantom,   // cell: grid columns no model cell covers
  kCellWidthSet,  // cell: Cell::WidthSet
  kCellVAlign,    // cell: Cell::VAlign
  kCellBorders,   // cell: top, bottom, left, right
  kCellBorderColor,
  kCellFill,
  kRowHeight,  // cell: the row's MinHeight and Gap
};

// An inch has 1440 twips, and 1440 / 96 = 15.
constexpr double kTwipsPerPixel = 15.0;  // 96 dots per inch
// Breaks the line inside a block; a plain line feed given to insertText would start a new block,
// and so a new paragraph.
constexpr QChar kLineBreak = QChar::LineSeparator;

double Pixels(int Twips) { return Twips / kTwipsPerPixel; }

// The values have no names, only positions, so writer and reader must agree on the order given at
// the property.
QVariantList Ints(std::initializer_list<int> Values) {
  QVariantList list;
  for (int v : Values) list << v;
  return list;
}
// A property that was never set converts to an empty list, so text without the model's data gets
// the fallback.
int IntAt(const QVariant& List, int Index, int Fallback = 0) {
  const QVariantList l = List.toList();
  return Index < l.size() ? l.at(Index).toInt() : Fallback;
}

// The model's numbers are 0 left, 1 centre, 2 right and 3 justified; other values are shown as
// left. AlignOf is the inverse.
Qt::Alignment AlignmentOf(int Align) {
  switch (Align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignJustify;
    default: return Qt::AlignLeft;
  }
}
// Tests single bits, because the value can also hold vertical flags; with none of the three bits
// set the result is left.
int AlignOf(Qt::Alignment Alignment) {
  if (Alignment & Qt::AlignHCenter) return 1;
  if (Alignment & Qt::AlignRight) return 2;
  if (Alignment & Qt::AlignJustify) return 3;
  return 0;
}

class ToText {
 public:
  ToText(const RtfDocument& Doc, QTextDocument& Target) : doc_(Doc), target_(Target), cursor_(&Target) {}

  void Run() {
    target_.clear();
    // The cursor is set up anew after the clear, at the start of the one empty block that remains;
    // fresh_ says that this block can still be taken.
    cursor_ = QTextCursor(&target_);
    fresh_ = true;
    for (size_t s = 0; s < doc_.Sections.size(); ++s) {
      // Qt has no sections, so the current index is written on the blocks and tables made from
      // here on.
      section_ = int(s);
      for (const Block& b : doc_.Sections[s].Blocks) {
        if (const Paragraph* p = std::get_if<Paragraph>(&b))
          Para(*p);
        else if (const Table* t = std::get_if<Table>(&b))
          TableAt(*t);
        else
          PageBreakAt();
      }
    }
    // True when there was no content, or when the last thing written was a table, which leaves an
    // empty block behind it.
    if (fresh_) MarkFiller();
    // Otherwise Undo could take out the loaded text itself. The modified flag is reset last, since
    // the insertions have set it.
    target_.clearUndoRedoStacks();
    target_.setModified(false);
  }

 private:
  // Spacing is stored twice: in pixels for display and in twips for the way back. An indent of 567
  // twips shows as 37.8 pixels but returns as 567. FromText reads only the twips, so code that
  // changes an indent must update kParaSpacing too; alignment is read from the format itself.
  QTextBlockFormat BlockFormat(const ParagraphFormat& F) const {
    QTextBlockFormat f;
    f.setAlignment(AlignmentOf(F.Align));
    f.setLeftMargin(Pixels(F.LeftIndent));
    f.setRightMargin(Pixels(F.RightIndent));
    f.setTextIndent(Pixels(F.FirstIndent));
    f.setTopMargin(Pixels(F.SpaceBefore));
    f.setBottomMargin(Pixels(F.SpaceAfter));
    f.setProperty(kParaSpacing, Ints({F.LeftIndent, F.RightIndent, F.FirstIndent, F.SpaceBefore, F.SpaceAfter}));
    f.setProperty(kSection, section_);
    return f;
  }
  QTextCharFormat CharFormatOf(const CharFormat& F) const {
    QTextCharFormat f;
    // An index outside the font table leaves the family unset, but the index is still stored
    // below.
    if (F.Font >= 0 && F.Font < int(doc_.Fonts.size())) f.setFontFamilies({doc_.Fonts[F.Font].Name});
    f.setFontPointSize(F.HalfPoints / 2.0);
    f.setFontWeight(F.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(F.Italic);
    f.setFontUnderline(F.Underline);
    // Colour 0 sets no foreground, so the text keeps the default colour and comes back as
    // uncoloured.
    if (F.Color > 0) f.setForeground(ColorFromWindows(doc_.ColorValue(F.Color)));
    // The indexes are kept beside the name and colour so that text the user leaves alone returns
    // to its original table entries.
    f.setProperty(kFontIndex, F.Font);
    f.setProperty(kColorIndex, F.Color);
    return f;
  }
  // The block a paragraph goes into: the fresh one, else a new one.
  void Begin(const QTextBlockFormat& Format) {
    // Qt always leaves an empty block at the start, in a new cell and after a table. Filling it
    // instead of inserting another avoids an extra empty paragraph.
    if (fresh_)
      cursor_.setBlockFormat(Format);
    else
      cursor_.insertBlock(Format);
    fresh_ = false;
  }
  // Inserts at the cursor in model order; tabs, line breaks and symbols become single characters
  // that ParagraphOf recognises again.
  void Inlines(const Paragraph& P) {
    for (const Inline& i : P.Inlines) {
      QTextCharFormat f = CharFormatOf(i.Format);
      switch (i.kind) {
        case Inline::kRun: cursor_.insertText(i.Text, f); break;
        case Inline::kLineBreak: cursor_.insertText(QString(kLineBreak), f); break;
        case Inline::kTab: cursor_.insertText(QStringLiteral("\t"), f); break;
        case Inline::kSymbol:
          f.setProperty(kSymbol, i.Symbol);
          // The glyph code is shifted into the private range from U+F000, so code 254 becomes
          // U+F0FE and cannot be taken for an ordinary letter on the way back.
          cursor_.insertText(QString(QChar(0xF000 + i.Symbol)), f);
          break;
        case Inline::kPicture: PictureAt(i.Pict); break;
      }
    }
  }
  void Para(const Paragraph& P) {
    Begin(BlockFormat(P.Format));
    Inlines(P);
  }
  // A page break becomes an empty block with a horizontal rule across the full width; the
  // kPageBreak property is what identifies it later.
  void PageBreakAt() {
    QTextBlockFormat f = BlockFormat({});
    f.setProperty(kPageBreak, true);
    f.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, QTextLength(QTextLength::PercentageLength, 100));
    Begin(f);
  }
  // Marks a block that exists only because Qt needs one beside a table or in an empty document.
  // FromText skips it while it is empty; once the user types in it, it becomes a normal paragraph
  // of this section.
  void MarkFiller() {
    QTextBlockFormat f = cursor_.blockFormat();
    f.setProperty(kFiller, true);
    f.setProperty(kSection, section_);
    cursor_.setBlockFormat(f);
  }
  void PictureAt(const Picture& P) {
    QTextImageFormat f;
    // The counter gives each picture its own resource name, so pictures do not replace one
    // another.
    const QString name = QStringLiteral("arvpict:%1").arg(++pictures_);
    QImage image;
    if (P.Format != PictureFormat::None) image.loadFromData(P.Data);
    // Data that cannot be decoded is shown as a white area of the stated size, at least 1 by 1
    // because a QImage without area is null. The original bytes still go into kPictBytes, so they
    // come back unchanged.
    if (image.isNull()) {
      image = QImage(std::max(P.PixelWidth, 1), std::max(P.PixelHeight, 1), QImage::Format_RGB32);
      image.fill(Qt::white);
    }
    target_.addResource(QTextDocument::ImageResource, QUrl(name), image);
    f.setName(name);
    // The goal size decides how large the picture appears: 600 by 450 twips gives 40 by 30 pixels.
    // Without one, Qt uses the image's own size.
    if (P.GoalWidth > 0 && P.GoalHeight > 0) {
      f.setWidth(Pixels(P.GoalWidth));
      f.setHeight(Pixels(P.GoalHeight));
    }
    f.setProperty(kPictFormat, int(P.Format));
    f.setProperty(kPictBytes, P.Data);
    f.setProperty(kPictPixels, Ints({P.PixelWidth, P.PixelHeight}));
    f.setProperty(kPictGoal, Ints({P.GoalWidth, P.GoalHeight}));
    cursor_.insertImage(f);
  }
  void TableAt(const Table& T);

  const RtfDocument& doc_;
  QTextDocument& target_;
  QTextCursor cursor_;
  bool fresh_ = true;
  int section_ = 0;
  int pictures_ = 0;
};

void ToText::TableAt(const Table& T) {
  // The grid: every boundary of every row's written cells.
  std::vector<std::vector<int>> rowCells;
  // RTF rows have independent cell edges, while a QTextTable has one set of columns, so the edges
  // of all rows are merged into a sorted set. Rows ending at 9000, at 4000, 6500, 9000 and at
  // 3000, 6500 give 0, 3000, 4000, 6500, 9000, which is four columns.
  std::set<int> bounds = {0};
  for (const Row& r : T.Rows) {
    rowCells.push_back(VisibleCells(T, r));
    int x = 0;
    // A width of at least 1 keeps the edges rising, so that a cell never ends up with no column.
    for (int c : rowCells.back()) bounds.insert(x += std::max(r.Cells[c].Width, 1));
  }
  const std::vector<int> grid(bounds.begin(), bounds.end());
  const int columns = std::max(int(grid.size()) - 1, 1);
  // The table goes in after the waiting block, which stays in front of it without a counterpart in
  // the model.
  if (fresh_) MarkFiller();
  QTextTableFormat tf;
  tf.setBorder(0);
  tf.setBorderCollapse(true);
  tf.setCellSpacing(0);
  tf.setCellPadding(2);
  QList<QTextLength> widths;
  QVariantList boundList;
  for (int b : grid) boundList << b;
  for (int c = 0; c < columns; ++c)
    widths << QTextLength(QTextLength::FixedLength, Pixels(grid.size() > 1 ? grid[c + 1] - grid[c] : 1000));
  tf.setColumnWidthConstraints(widths);
  tf.setProperty(kTableBounds, boundList);
  tf.setProperty(kTableWidth, T.Width);
  tf.setProperty(kSection, section_);
  // Qt needs at least one row and one column, hence the lower limits here and for columns.
  QTextTable* table = cursor_.insertTable(std::max(int(T.Rows.size()), 1), columns, tf);
  // Edges passed in are always in the grid, so lower_bound finds the exact column: 6500 in the
  // example gives 3.
  const auto column = [&grid](int X) { return int(std::lower_bound(grid.begin(), grid.end(), X) - grid.begin()); };
  for (size_t r = 0; r < T.Rows.size(); ++r) {
    const Row& row = T.Rows[r];
    int x = 0;
    for (int c : rowCells[r]) {
      const Cell& cell = row.Cells[c];
      const int from = column(x);
      x += std::max(cell.Width, 1);
      const int to = column(x);
      // A cell that passes over edges of other rows spans several columns: from 3000 to 6500 it
      // covers columns 1 and 2. The merge comes first, so that the format is set on the merged
      // cell.
      if (to - from > 1) table->mergeCells(int(r), from, 1, to - from);
      QTextTableCell qc = table->cellAt(int(r), from);
      QTextTableCellFormat cf = qc.format().toTableCellFormat();
      cf.setProperty(kCellWidthSet, cell.WidthSet);
      cf.setProperty(kCellVAlign, cell.VAlign);
      cf.setProperty(kCellBorders, Ints({cell.Border[0], cell.Border[1], cell.Border[2], cell.Border[3]}));
      cf.setProperty(kCellBorderColor, cell.BorderColor);
      cf.setProperty(kCellFill, cell.Fill);
      // There is no row format in Qt, so the row's height and gap are repeated on its cells.
      cf.setProperty(kRowHeight, Ints({row.MinHeight, row.Gap}));
      const QBrush border(cell.BorderColor > 0 ? ColorFromWindows(doc_.ColorValue(cell.BorderColor)) : QColor(Qt::black));
      // Thin lines are drawn at least one pixel wide: 10 twips would be 0.67. The exact widths are
      // in kCellBorders.
      const double sides[] = {cell.Border[0] > 0 ? std::max(1.0, Pixels(cell.Border[0])) : 0,
                              cell.Border[1] > 0 ? std::max(1.0, Pixels(cell.Border[1])) : 0,
                              cell.Border[2] > 0 ? std::max(1.0, Pixels(cell.Border[2])) : 0,
                              cell.Border[3] > 0 ? std::max(1.0, Pixels(cell.Border[3])) : 0};
      cf.setTopBorder(sides[0]);
      cf.setBottomBorder(sides[1]);
      cf.setLeftBorder(sides[2]);
      cf.setRightBorder(sides[3]);
      cf.setBorderBrush(border);
      cf.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      cf.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      cf.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      cf.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      if (cell.Fill > 0) cf.setBackground(ColorFromWindows(doc_.ColorValue(cell.Fill)));
      cf.setVerticalAlignment(cell.VAlign == 1   ? QTextCharFormat::AlignMiddle
                              : cell.VAlign == 2 ? QTextCharFormat::AlignBottom
                                                 : QTextCharFormat::AlignTop);
      qc.setFormat(cf);
      cursor_ = qc.firstCursorPosition();
      // A new cell already holds one empty block, which its first paragraph takes over.
      fresh_ = true;
      for (const Paragraph& p : cell.Paras) Para(p);
    }
    // Grid columns after the row's last cell.
    const int last = column(x);
    // A row that ends early leaves columns free: ending at 6500, it leaves column 3 of four. They
    // are merged into one cell marked as phantom, which TableOf drops, so that the row comes back
    // with its own number of cells.
    if (last < columns) {
      if (columns - last > 1) table->mergeCells(int(r), last, 1, columns - last);
      QTextTableCell qc = table->cellAt(int(r), last);
      QTextTableCellFormat cf = qc.format().toTableCellFormat();
      cf.setProperty(kCellPhantom, true);
      qc.setFormat(cf);
    }
  }
  // Moves from the last cell to the block behind the table. That block is empty, so the next
  // paragraph can use it.
  cursor_ = table->lastCursorPosition();
  cursor_.movePosition(QTextCursor::NextBlock);
  fresh_ = true;
}

class FromText {
 public:
  // Starts from the base's font and colour tables, so stored indexes stay valid; new fonts and
  // colours are looked up or added in the copy.
  FromText(const QTextDocument& Source, const RtfDocument& Base) : source_(Source), base_(Base) {
    out_.Fonts = Base.Fonts;
    out_.Colors = Base.Colors;
    out_.DefaultFont = Base.DefaultFont;
    out_.Sections.clear();
  }

  RtfDocument Run() {
    for (auto it = source_.rootFrame()->begin(); !it.atEnd(); ++it) {
      // The walk over the root frame meets a table as one child frame, so the paragraphs in its
      // cells do not turn up as blocks here.
      if (auto* table = qobject_cast<QTextTable*>(it.currentFrame())) {
        SectionFor(table->format().property(kSection));
        out_.Sections.back().Blocks.push_back(TableOf(*table));
        continue;
      }
      const QTextBlock block = it.currentBlock();
      if (!block.isValid()) continue;
      const QTextBlockFormat f = block.blockFormat();
      // A block's length includes its separator, so 1 means empty.
      if (f.boolProperty(kFiller) && block.length() <= 1) continue;
      SectionFor(f.property(kSection));
      std::vector<Block>& blocks = out_.Sections.back().Blocks;
      if (f.boolProperty(kPageBreak)) {
        blocks.push_back(PageBreak{});
        // Text typed into the page break's block is kept as a paragraph after the break.
        if (block.length() <= 1) continue;
      }
      blocks.push_back(ParagraphOf(block));
    }
    // A document with only filler still gets a section, with the page setup of the base's first
    // one.
    if (out_.Sections.empty()) {
      out_.Sections.push_back(Section{base_.Sections.empty() ? PageSetup{} : base_.Sections.front().Page, {}});
    }
    // No section is returned without a block.
    for (Section& s : out_.Sections)
      if (s.Blocks.empty()) s.Blocks.push_back(Paragraph{});
    return out_;
  }

 private:
  // Opens a new section when the index differs from the current one. Content without an index
  // stays in the current section, or goes to section 0 at the start. An index the base does not
  // have takes over the page setup of the section before.
  void SectionFor(const QVariant& Index) {
    const int wanted = Index.isValid() ? Index.toInt() : (current_ < 0 ? 0 : current_);
    if (current_ == wanted && !out_.Sections.empty()) return;
    current_ = wanted;
    PageSetup page = out_.Sections.empty() ? PageSetup{} : out_.Sections.back().Page;
    if (wanted >= 0 && wanted < int(base_.Sections.size())) page = base_.Sections[wanted].Page;
    out_.Sections.push_back(Section{page, {}});
  }

  CharFormat CharFormatOf(const QTextCharFormat& F) {
    CharFormat c;
    const QStringList families = F.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? QString() : families.front();
    const QVariant index = F.property(kFontIndex);
    // A font change made in the editor alters the family but can leave the old index in place, so
    // the index counts only while the names agree. Otherwise the family is looked up by name, and
    // text without a family gets the default font.
    if (index.isValid() && index.toInt() >= 0 && index.toInt() < int(out_.Fonts.size()) &&
        (family.isEmpty() || out_.Fonts[index.toInt()].Name == family))
      c.Font = index.toInt();
    else
      c.Font = family.isEmpty() ? out_.DefaultFont : out_.FontIndex(family);
    // Rounds, so that 10.5 pt gives 21. A format without a point size counts as 24 half points, or
    // 12 pt.
    c.HalfPoints = F.fontPointSize() > 0 ? int(std::lround(F.fontPointSize() * 2)) : 24;
    c.Bold = F.fontWeight() >= QFont::Bold;
    c.Italic = F.fontItalic();
    c.Underline = F.fontUnderline();
    if (F.hasProperty(QTextFormat::ForegroundBrush) && F.foreground().style() != Qt::NoBrush) {
      const int value = WindowsFromColor(F.foreground().color());
      const QVariant stored = F.property(kColorIndex);
      // Same rule as for fonts: the stored index is used only if it still stands for the colour
      // now shown.
      c.Color = stored.isValid() && stored.toInt() > 0 && out_.ColorValue(stored.toInt()) == value
                    ? stored.toInt()
                    : out_.ColorIndex(value);
    }
    return c;
  }

  Paragraph ParagraphOf(const QTextBlock& Block) {
    Paragraph p;
    const QTextBlockFormat f = Block.blockFormat();
    p.Format.Align = AlignOf(f.alignment());
    const QVariant spacing = f.property(kParaSpacing);
    // Paragraphs without the stored twips keep the defaults of ParagraphFormat.
    if (spacing.isValid()) {
      p.Format.LeftIndent = IntAt(spacing, 0);
      p.Format.RightIndent = IntAt(spacing, 1);
      p.Format.FirstIndent = IntAt(spacing, 2);
      p.Format.SpaceBefore = IntAt(spacing, 3);
      p.Format.SpaceAfter = IntAt(spacing, 4);
    }
    for (auto it = Block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid()) continue;
      const QTextCharFormat cf = fragment.charFormat();
      if (cf.isImageFormat()) {
        const QTextImageFormat image = cf.toImageFormat();
        // Neighbouring pictures with the same format share a fragment, one character for each, so
        // one inline is made per character.
        for (int n = 0; n < fragment.length(); ++n) {
          Inline in;
          in.kind = Inline::kPicture;
          in.Format = CharFormatOf(cf);
          in.Pict.Format = PictureFormat(image.property(kPictFormat).toInt());
          in.Pict.Data = image.property(kPictBytes).toByteArray();
          in.Pict.PixelWidth = IntAt(image.property(kPictPixels), 0);
          in.Pict.PixelHeight = IntAt(image.property(kPictPixels), 1);
          in.Pict.GoalWidth = IntAt(image.property(kPictGoal), 0);
          in.Pict.GoalHeight = IntAt(image.property(kPictGoal), 1);
          p.Inlines.push_back(std::move(in));
        }
        continue;
      }
      const CharFormat format = CharFormatOf(cf);
      // Both conditions are needed: if the user gives a symbol another font, its character is
      // treated as ordinary text.
      const bool symbols = cf.hasProperty(kSymbol) && out_.IsSymbolFont(format.Font);
      QString run;
      // Ends the collected text as one run; does nothing when there is none, so two tabs in a row
      // give no empty run between them.
      const auto flush = [&] {
        if (run.isEmpty()) return;
        Inline in;
        in.Format = format;
        in.Text = run;
        p.Inlines.push_back(std::move(in));
        run.clear();
      };
      for (const QChar ch : fragment.text()) {
        Inline in;
        in.Format = format;
        if (ch == kLineBreak || ch == QChar(QChar::LineFeed)) {
          in.kind = Inline::kLineBreak;
        } else if (ch == QLatin1Char('\t')) {
          in.kind = Inline::kTab;
        } else if (symbols && ch.unicode() >= 0xF000 && ch.unicode() <= 0xF0FF) {
          in.kind = Inline::kSymbol;
          in.Symbol = ch.unicode() - 0xF000;
        } else {
          run += ch;
          continue;
        }
        // The text before a special character has to be stored first to keep the order: "a", tab,
        // "b" gives three inlines.
        flush();
        p.Inlines.push_back(std::move(in));
      }
      flush();
    }
    NormalizeParagraph(p);
    return p;
  }

  Table TableOf(const QTextTable& T) {
    Table table;
    const QTextTableFormat tf = T.format();
    table.Width = tf.property(kTableWidth).toInt();
    const QVariantList bounds = tf.property(kTableBounds).toList();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    // The left edge of a column in twips. Up to the last stored edge it is exact; for columns
    // beyond that, widths are added up from Qt's constraints, with 66 pixels (990 twips) where
    // there is none.
    const auto x = [&](int Column) {
      if (Column < bounds.size()) return bounds.at(Column).toInt();
      int sum = bounds.isEmpty() ? 0 : bounds.back().toInt();
      for (int c = std::max(int(bounds.size()) - 1, 0); c < Column; ++c)
        sum += int(std::lround((c < widths.size() ? widths.at(c).rawValue() : 66.0) * kTwipsPerPixel));
      return sum;
    };
    for (int r = 0; r < T.rows(); ++r) {
      Row row;
      bool heightRead = false;
      for (int c = 0; c < T.columns();) {
        const QTextTableCell qc = T.cellAt(r, c);
        const int span = std::max(qc.columnSpan(), 1);
        const int first = qc.column();
        // Steps over the whole span, so a merged cell is read once.
        c = first + span;
        if (qc.row() != r) continue;  // covered by a cell of a row above
        const QTextTableCellFormat cf = qc.format().toTableCellFormat();
        // The filler at the end of a short row is no cell of the model.
        if (cf.boolProperty(kCellPhantom)) continue;
        Cell cell;
        // Taken from the stored edges and not from pixels: columns 1 and 2 of the example give
        // 6500 - 3000 = 3500.
        cell.Width = x(first + span) - x(first);
        cell.WidthSet = cf.hasProperty(kCellWidthSet) ? cf.boolProperty(kCellWidthSet) : true;
        cell.VAlign = cf.property(kCellVAlign).toInt();
        const QVariant borders = cf.property(kCellBorders);
        for (int s = 0; s < 4; ++s) cell.Border[s] = IntAt(borders, s);
        cell.BorderColor = cf.property(kCellBorderColor).toInt();
        cell.Fill = cf.property(kCellFill).toInt();
        // The first cell that has the stored pair speaks for the row; cells without it are passed
        // over.
        if (!heightRead && cf.hasProperty(kRowHeight)) {
          row.MinHeight = IntAt(cf.property(kRowHeight), 0);
          row.Gap = IntAt(cf.property(kRowHeight), 1);
          heightRead = true;
        }
        // Drops whatever paragraphs a new Cell starts with, so that only those of the document
        // remain.
        cell.Paras.clear();
        for (QTextBlock b = qc.firstCursorPosition().block(); b.isValid(); b = b.next()) {
          cell.Paras.push_back(ParagraphOf(b));
          // Stops at the block with the cell's last position; going further would pull in the text
          // of the next cell.
          if (b.contains(qc.lastCursorPosition().position())) break;
        }
        if (cell.Paras.empty()) cell.Paras.push_back(Paragraph{});
        row.Cells.push_back(std::move(cell));
      }
      table.Rows.push_back(std::move(row));
    }
    return table;
  }

  // Both are references, so the document and the base must outlive the converter.
  const QTextDocument& source_;
  const RtfDocument& base_;
  RtfDocument out_;
  // The section now being filled; -1 until the first one is opened.
  int current_ = -1;
};

}  // namespace

// Red is the lowest byte, then green, then blue: 32768 is 0x008000 and gives green 128.
// WindowsFromColor is the inverse and drops transparency.
QColor ColorFromWindows(int Value) { return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF); }
int WindowsFromColor(const QColor& Colour) { return Colour.red() | (Colour.green() << 8) | (Colour.blue() << 16); }

void ToTextDocument(const RtfDocument& Doc, QTextDocument& Target) { ToText(Doc, Target).Run(); }

// Base supplies the page setups and the tables behind the stored indexes, so it has to be the
// model that was shown in Source.
RtfDocument FromTextDocument(const QTextDocument& Source, const RtfDocument& Base) {
  return FromText(Source, Base).Run();
}

}  // namespace arv
