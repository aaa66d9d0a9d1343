// TerControl: the hidden rich-text control in which every printed document
// is composed. It owns one RtfDocument and edits it through the caret-based
// operations the report code calls, under the control's own names; it is
// also the IRichText of that document.
//
// Lines are the document's paragraphs in order (cell paragraphs included)
// and columns are offsets in them; a column of -1 makes the line value an
// absolute position (IRichText counting). The current character format
// (font, size, styles, colour) changes only through the font and style
// calls: moving the caret keeps it. Operations on a table address (a table
// id, row and column that do not exist, or a cell call with the caret
// outside a table) change nothing and answer false.
//
// Style bits (SetTerCharStyle): 1 underline, 2 bold, 4 italic. Paragraph
// flags (SetTerParaFmt): 0x400 left, 0x1 centre, 0x2 right, 0x800
// justified. Cell vertical flags (TerCellVertAlign): 0x1000 centre, 0x2000
// bottom, 0x10000 top. Pictures are sized at 96 dots per inch.
//
// Threads: the user-interface thread. The Repaint arguments are accepted
// and ignored: nothing is shown.
#pragma once

#include <QByteArray>
#include <QString>

#include "app/documents/rtf_document.h"
#include "app/store/rich_text.h"

namespace arv {

inline constexpr unsigned kTerStyleUnderline = 1, kTerStyleBold = 2, kTerStyleItalic = 4;
inline constexpr unsigned kTerParaLeft = 0x400, kTerParaCentre = 0x1, kTerParaRight = 0x2, kTerParaJustify = 0x800;
inline constexpr unsigned kTerCellVCentre = 0x1000, kTerCellVBottom = 0x2000, kTerCellVTop = 0x10000;
// TerSearchReplace2 flags: 2 searches forward, 4 replaces the range, 8
// ignores case; the others (16, 32) are accepted and have no effect.
inline constexpr unsigned kTerSearchForward = 2, kTerReplaceRange = 4, kTerSearchNoCase = 8;
inline constexpr int kTerOutputRtf = 3;

class TerControl : public IRichText {
 public:
  TerControl();

  RtfDocument& Document() { return doc_; }
  const RtfDocument& Document() const { return doc_; }
  QString DumpStructure() const { return doc_.DumpStructure(); }
  const CharFormat& CurrentFormat() const { return fmt_; }

  // ---- documents
  // Empty data: a new document. Otherwise the RTF replaces everything, page
  // set-up included. Throws ERtfError on bad RTF; the document is then kept.
  bool SetTerBuffer(const QByteArray& Data, const QString& WinTitle = {}, bool Release = true);
  bool TerSetOutputFormat(int OutputFormat);
  // Writes the document as RTF; false when the output format is not RTF or
  // the file cannot be written.
  bool SaveTerFile(const QString& OutFile);
  // Inserts an RTF file: LineNo -2 at the end of the document, where it
  // continues the last section unless the file has more than one section
  // (\sect), whose sections then follow with their own page set-up;
  // otherwise at the caret. False when the file cannot be read; throws
  // ERtfError on bad RTF.
  bool TerInsertRtfFile(const QString& FileName, int LineNo, int ColNo, bool Repaint);

  // ---- page set-up of the caret's section (sections made later copy it)
  // PaperSize: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5; PaperOrient 1 portrait, 2 landscape.
  bool TerSetPaper(int PaperSize, int PaperOrient, bool Repaint);
  bool TerSetMargin(int LeftMarg, int RightMarg, int TopMarg, int BotMarg, bool Repaint);

  // ---- character and paragraph formats (the selection's, else the caret's)
  bool SetTerDefaultFont(const QString& Typeface, int PointSize, unsigned Styles, int TextColor, bool Repaint);
  bool SetTerFont(const QString& Typeface, bool Refresh);
  bool SetTerPointSize(int PointSize, bool Repaint);
  bool SetTerCharStyle(unsigned CharStyles, bool OnOff, bool Repaint);
  bool SetTerColor(int TextColor, bool Repaint);
  bool SetTerParaFmt(unsigned ParaStyle, bool OnOff, bool Repaint);

  // ---- text at the caret (replacing the selection). CR LF (or a lone CR or
  // LF) ends the paragraph, keeping its format; in a cell the new paragraph
  // belongs to the cell. FontId -1: the current font, else a font index;
  // ParaId -1: the paragraphs keep theirs, else they take it.
  bool TerInsertText(const QByteArray& AnsiText, int FontId, int ParaId, bool Refresh);
  bool TerInsertTextU(const QString& Text, int FontId, int ParaId, bool Refresh);

  // ---- selection and caret
  bool TerSelectParaText(bool Repaint);
  bool DeselectTerText(bool Repaint);
  // Selects [Beg, End): each end is a line and column, or an absolute
  // position when its column is -1.
  bool SelectTerText(int BegLine, int BegCol, int EndLine, int EndCol, bool Repaint);
  bool SetTerCursorPos(int LineNo, int ColNo, bool Repaint);
  void GetTerCursorPos(int& LineNo, int& ColNo) const;
  bool TerSetCaretPos(int CaretPos);
  int TerGetCaretPos() const { return caret_; }
  // The paragraph id and the cell (0 outside a table, else 1 + the cell's
  // index in its row) of a line; -1 is the caret's line.
  bool TerGetLineInfo(int LineNo, int& ParaId, int& CellId) const;
  // What a format bar shows: the format of the selection's first character
  // (the current format when nothing is selected) and the alignment code
  // of the caret's paragraph.
  CharFormat SelectionFormat() const;
  int SelectionAlign() const;

  // ---- tables
  // A table at the caret (not inside a cell) with every cell text width ÷
  // TableCols wide; the caret goes to its first cell.
  bool TerCreateTable(int TableRows, int TableCols, bool Repaint);
  // RowId -1: the table of the caret.
  bool TerSetTableId(int RowId, int TableId);
  // The caret to the start (Pos 0) or the end of a cell.
  bool TerPosTable3(int TableId, int RowNo, int ColNo, int Pos, bool Repaint);
  bool TerCellWidth(int Select, int Width, int Margin, bool Refresh);
  bool TerRowHeight(int MinHeight, bool AllRows, bool Repaint);
  bool TerCellVertAlign(int Select, unsigned AlignType, bool Repaint);
  bool TerCellBorder(int Select, int TopWidth, int BotWidth, int LeftWidth, int RightWidth, bool Repaint);
  bool TerCellBorderColor(int Select, int TopColor, int BotColor, int LeftColor, int RightColor, bool Repaint);
  bool TerCellColor(int Select, int CellColor, bool Repaint);
  bool TerPosAfterTable(bool OuterMost, bool Repaint);

  // ---- breaks (at the caret, outside tables)
  bool TerPageBreak(bool Repaint);
  // Starts a new section, on a new page, with the page set-up of the caret's.
  bool TerSectBreak(bool Repaint);

  // Search: the first match of SearchText in [StartPos, EndPos] (EndPos -1:
  // to the end), across runs; its position, or -1. With a ReplaceText the
  // match is also replaced. kTerReplaceRange: [StartPos, EndPos] is replaced
  // by ReplaceText in the format of its first character; the answer is the
  // position after the inserted text, or -1.
  int TerSearchReplace2(const QString& SearchText, const QString& ReplaceText, unsigned Flags, int StartPos,
                        int EndPos);

  // A PNG or JPEG file as a picture at the caret (replacing the selection);
  // its id, or 0 when the file is not such a picture.
  int TerPictureFromFile(const QString& FileName, int Align, bool Insert);
  // Goal size in twips.
  bool TerSetPictSize(int Pict, int Width, int Height);

  // ---- IRichText
  QString Text() const override { return doc_.Text(); }
  int SelStart() const override { return selLength_ > 0 ? selStart_ : caret_; }
  int SelLength() const override { return selLength_; }
  void SetSelection(int Start, int Length) override;
  void ReplaceSelection(const QString& Text) override;
  QByteArray RichText() const override;
  void InsertRichText(const IRichText& Source) override;

 private:
  int Clamp(int Pos) const;
  ParaRef CaretRef() const;
  Cell* CaretCell(Row** RowOut = nullptr, Table** TableOut = nullptr);
  // The inlines of Text in Format (symbols for a symbol font and U+F0xx).
  std::vector<Inline> MakeInlines(const QString& Text, const CharFormat& Format);
  // Inserts Text at Pos in Format; ParaId as in TerInsertTextU. Returns the
  // position after it.
  int InsertTextAt(int Pos, const QString& Text, const CharFormat& Format, int ParaId);
  // Replaces [Start, Start + Length) by Text in the format of its first
  // character; the position after it, or -1 when the range cannot be deleted.
  int ReplaceRange(int Start, int Length, const QString& Text);
  void DeleteSelection();
  // Makes the document's fonts and colours those of this document.
  void Adopt(RtfDocument& Source);
  void InsertAtCaret(RtfDocument Source);
  void AppendAtEnd(RtfDocument Source);
  void ApplyToSelectionOrCaret(const std::function<void(CharFormat&)>& Change);
  void EnsureParagraphAfter(int Section, int Block);
  // Ends the caret's paragraph at the caret for a block to go in between;
  // the block index where it goes, or -1 inside a cell. Ref: the caret's.
  int SplitAtCaretForBlock(ParaRef& Ref);
  // The caret to the start (or end) of a cell of the table at that block.
  bool TerPosTable3AtBlock(int SectionIndex, int BlockIndex, int RowNo, int ColNo, bool AtEnd = false);

  RtfDocument doc_;
  CharFormat fmt_;
  int caret_ = 0;
  int selStart_ = 0, selLength_ = 0;
  int outputFormat_ = kTerOutputRtf;
  int pictureCounter_ = 0;
};

}  // namespace arv
