// RtfDocument: the application's rich-text document model, the shape of
// what an RTF file holds: a font table, a colour table, sections with their
// own page set-up, and in each section a list of blocks (paragraphs, tables
// whose rows carry their own cells, page breaks). A paragraph is a list of
// inlines: text runs with a character format, symbols of a symbol font,
// pictures, line breaks and tabs.
//
// Units are twips (1,440 an inch); font sizes are half points as in RTF.
// Colours are indices into Colors, whose entry 0 is "auto" (no colour);
// ColorIndex and ColorValue convert from and to Windows colour values (red
// in the low byte).
//
// Besides the data, the document has the position primitives the control
// (TerControl) edits through: characters are counted as IRichText says
// (every paragraph, top level or in a cell, ends with one "\n"; every other
// inline but a run is one character). DumpStructure gives one deterministic
// text of the whole structure, which is what tests compare.
//
// A plain value type; not shared between threads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <variant>
#include <vector>

namespace arv {

struct FontEntry {
  QString Name;
  int Charset = 0;  // 2: a symbol font, whose characters are glyph codes
  bool operator==(const FontEntry&) const = default;
};

struct CharFormat {
  int Font = 0;
  int HalfPoints = 24;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Color = 0;
  bool operator==(const CharFormat&) const = default;
};

enum class PictureFormat { None, Png, Jpeg };

struct Picture {
  PictureFormat Format = PictureFormat::None;  // None: an empty box
  QByteArray Data;
  int PixelWidth = 0, PixelHeight = 0;
  int GoalWidth = 0, GoalHeight = 0;  // twips
  int Id = 0;                         // the control's picture id; not stored in RTF
  bool operator==(const Picture&) const = default;
};

struct Inline {
  enum Kind { kRun, kSymbol, kPicture, kLineBreak, kTab };
  Kind kind = kRun;
  CharFormat Format;
  QString Text;    // kRun
  int Symbol = 0;  // kSymbol: the glyph code (0 to 255) in the run's symbol font
  Picture Pict;    // kPicture
  int Length() const { return kind == kRun ? static_cast<int>(Text.size()) : 1; }
  bool operator==(const Inline&) const = default;
};

// Horizontal alignment codes: 0 left, 1 centre, 2 right, 3 justified.
struct ParagraphFormat {
  int Align = 0;
  int LeftIndent = 0, RightIndent = 0, FirstIndent = 0;
  int SpaceBefore = 0, SpaceAfter = 0;
  bool operator==(const ParagraphFormat&) const = default;
};

struct Paragraph {
  ParagraphFormat Format;
  int Id = 0;  // the control's paragraph id; not stored in RTF
  std::vector<Inline> Inlines;
  int Length() const;
  bool operator==(const Paragraph&) const = default;
};

// Border sides, in the order of Cell::Border.
enum BorderSide { kBorderTop, kBorderBottom, kBorderLeft, kBorderRight };

// Vertical alignment codes: 0 none, 1 centre, 2 bottom, 3 top.
struct Cell {
  int Width = 0;
  bool WidthSet = false;  // false: the width the table gave the cell at creation
  int VAlign = 0;
  std::array<int, 4> Border{};
  int BorderColor = 0;
  int Fill = 0;
  std::vector<Paragraph> Paras{Paragraph{}};
  bool IsEmpty() const;
  bool operator==(const Cell&) const = default;
};

struct Row {
  int MinHeight = 0;
  int Gap = 0;  // inner cell margin
  std::vector<Cell> Cells;
  bool operator==(const Row&) const = default;
};

struct Table {
  int Id = 0;     // the control's table id; not stored in RTF
  int Width = 0;  // the text width at creation
  std::vector<Row> Rows;
  bool operator==(const Table&) const = default;
};

// The cells of Row that are laid out and written: a row whose written
// cells fill the table width, or the width of its widest row of written
// cells, drops its unwritten empty ones (caption rows).
std::vector<int> VisibleCells(const Table& T, const Row& R);

struct PageBreak {
  bool operator==(const PageBreak&) const = default;
};

using Block = std::variant<Paragraph, Table, PageBreak>;

struct PageSetup {
  int PaperWidth = 11906, PaperHeight = 16838;  // A4 portrait
  bool Landscape = false;
  int MarginLeft = 1134, MarginRight = 1134, MarginTop = 1134, MarginBottom = 1134;
  int TextWidth() const { return PaperWidth - MarginLeft - MarginRight; }
  bool operator==(const PageSetup&) const = default;
};

struct Section {
  PageSetup Page;
  std::vector<Block> Blocks;
  bool operator==(const Section&) const = default;
};

// Where a paragraph lives: section, block, and for a table cell its row,
// cell and paragraph within the cell (-1 at the top level).
struct ParaRef {
  int Section = 0, Block = 0, Row = -1, Cell = -1, Para = 0;
  bool InCell() const { return Row >= 0; }
  bool SameContainer(const ParaRef& o) const {
    return Section == o.Section && (InCell() ? (Block == o.Block && Row == o.Row && Cell == o.Cell) : !o.InCell());
  }
};

// A place in the document: a paragraph (index into Paragraphs()) and an
// offset in it (0 to its length).
struct TextPos {
  int Para = 0;
  int Offset = 0;
};

class RtfDocument {
 public:
  // A new document: one A4 section holding one empty paragraph, font 0
  // "Arial", no colour but "auto".
  RtfDocument();

  std::vector<FontEntry> Fonts;
  std::vector<int> Colors;  // Windows colour values; entry 0 is -1 ("auto")
  int DefaultFont = 0;
  std::vector<Section> Sections;
  QStringList Warnings;  // what the reader could not represent

  // The index of the font of that name (added when missing; a symbol font's
  // name gets charset 2). ';', '{', '}' and '\' are removed from the name.
  int FontIndex(const QString& Name);
  bool IsSymbolFont(int Font) const;
  // The index of a Windows colour value (added when missing); 0 for 0.
  int ColorIndex(int WindowsColor);
  // The Windows value of an index; 0 for "auto" and for a bad index.
  int ColorValue(int Index) const;

  // ---- positions
  std::vector<ParaRef> Paragraphs() const;
  Paragraph& ParagraphAt(const ParaRef& Ref);
  const Paragraph& ParagraphAt(const ParaRef& Ref) const;
  QString Text() const;
  int Length() const;
  // The paragraph and offset of an absolute position, clamped to the document.
  TextPos Locate(int Pos) const;
  int PositionOf(TextPos P) const;
  // The format of the character at Pos, or of the one before it at the end
  // of a paragraph; Fallback in an empty paragraph.
  CharFormat FormatAt(int Pos, const CharFormat& Fallback) const;

  // ---- editing primitives (positions are absolute)
  // Inserts the inlines at Pos; returns their total length.
  int InsertInlines(int Pos, const std::vector<Inline>& Items);
  // Ends the paragraph at Pos; the rest moves to a new paragraph of the same
  // format and container after it.
  void SplitParagraph(int Pos);
  // Deletes [Start, Start + Length) when it lies in one container (one cell,
  // or the top level of one section without a table in between); joining
  // the paragraphs whose ends it removes. False when it does not.
  bool DeleteRange(int Start, int Length);
  // Calls Change on the format of every inline in [Start, Start + Length).
  void ChangeFormat(int Start, int Length, const std::function<void(CharFormat&)>& Change);
  // Calls Change on the format of every paragraph that [Start, Start +
  // Length] touches.
  void ChangeParagraphs(int Start, int Length, const std::function<void(Paragraph&)>& Change);

  // The table with that id (the first), or null.
  Table* FindTable(int Id);

  // One deterministic text of the whole structure.
  QString DumpStructure() const;

 private:
  // Splits the inline at Offset so that an inline boundary lies there;
  // returns the index of the first inline at or after Offset.
  static size_t SplitAt(Paragraph& P, int Offset);
};

// Whether a font of that name draws glyph codes (Wingdings, Symbol, ...),
// whatever character set a file gives it.
bool IsSymbolFontName(const QString& Name);

// Merges neighbouring runs of one format and drops empty runs.
void NormalizeParagraph(Paragraph& P);

}  // namespace arv
