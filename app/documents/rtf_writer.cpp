/*
 * Serialises an RtfDocument in a single pass over its sections and blocks, appending to one byte
 * buffer. The font and colour tables come first because later text refers to them only by index;
 * then come the page words and, section by section, the paragraphs, table rows and page breaks in
 * document order. Each inline goes out as its own group, so its character format ends with it.
 * Ordinary text and font names pass through EscapeRtfText, while runs in a symbol font take a
 * separate path.
 */
#include "app/documents/rtf_writer.h"

#include "engine/storage/win1252.h"

namespace arv {

namespace {

// Keeps a reference to the document, which must outlive it, and appends to out_ without clearing
// it, so one object serves one Run.
class Writer {
 public:
  explicit Writer(const RtfDocument& d) : doc_(d) {}

  QByteArray Run() {
    out_ += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff" + QByteArray::number(doc_.DefaultFont) + "\n{\\fonttbl";
    // A font's place in the vector becomes its \f number, which \deff and the runs use; another
    // order here would change the typeface of the text.
    for (size_t i = 0; i < doc_.Fonts.size(); ++i)
      out_ += "{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil\\fcharset" +
              QByteArray::number(doc_.Fonts[i].Charset) + ' ' + EscapeRtfText(doc_.Fonts[i].Name) + ";}";
    out_ += "}\n{\\colortbl";
    // A negative colour writes only the semicolon, the empty entry RTF reads as the automatic
    // colour. Others hold red in the low byte: 0x0000FF gives \red255\green0\blue0. An entry
    // without its semicolon would shift the \cf numbers after it.
    for (int c : doc_.Colors) {
      if (c >= 0)
        out_ += "\\red" + QByteArray::number(c & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF) + "\\blue" +
                QByteArray::number((c >> 16) & 0xFF);
      out_ += ';';
    }
    out_ += "}\n";
    if (!doc_.Sections.empty()) {
      const PageSetup& p = doc_.Sections.front().Page;
      out_ += "\\paperw" + N(p.PaperWidth) + "\\paperh" + N(p.PaperHeight) + "\\margl" + N(p.MarginLeft) + "\\margr" +
              N(p.MarginRight) + "\\margt" + N(p.MarginTop) + "\\margb" + N(p.MarginBottom) + "\n";
    }
    for (size_t s = 0; s < doc_.Sections.size(); ++s) {
      // \sect closes the section before it, so it stands between sections and not after the last.
      if (s > 0) out_ += "\\sect\n";
      SectionWords(doc_.Sections[s].Page);
      for (const Block& b : doc_.Sections[s].Blocks) {
        if (const Paragraph* p = std::get_if<Paragraph>(&b))
          Para(*p, false, "\\par\n");
        else if (const Table* t = std::get_if<Table>(&b))
          TableRows(*t);
        else
          out_ += "\\page\n";
      }
    }
    out_ += "}\n";
    return out_;
  }

 private:
  static QByteArray N(int v) { return QByteArray::number(v); }

  void SectionWords(const PageSetup& p) {
    out_ += "\\sectd\\sbkpage\\pgwsxn" + N(p.PaperWidth) + "\\pghsxn" + N(p.PaperHeight) + "\\marglsxn" +
            N(p.MarginLeft) + "\\margrsxn" + N(p.MarginRight) + "\\margtsxn" + N(p.MarginTop) + "\\margbsxn" +
            N(p.MarginBottom) + (p.Landscape ? "\\lndscpsxn" : "") + "\n";
  }

  // Nothing is switched off here, because the caller opens a group for each inline. Colour 0 gets
  // no word: the \plain before the inlines has already restored the default.
  QByteArray FormatWords(const CharFormat& f) {
    QByteArray w = "\\f" + N(f.Font) + "\\fs" + N(f.HalfPoints);
    if (f.Bold) w += "\\b";
    if (f.Italic) w += "\\i";
    if (f.Underline) w += "\\ul";
    if (f.Color > 0) w += "\\cf" + N(f.Color);
    return w;
  }

  // \pard\plain drops whatever the paragraph before left set, so only nonzero measures need a
  // word. The caller passes the closing word, since the last paragraph of a cell ends with \cell
  // and not with \par.
  void Para(const Paragraph& p, bool inTable, const char* end) {
    static const char* const kAlign[] = {"\\ql", "\\qc", "\\qr", "\\qj"};
    const ParagraphFormat& f = p.Format;
    out_ += "\\pard\\plain";
    if (inTable) out_ += "\\intbl";
    out_ += kAlign[f.Align >= 0 && f.Align <= 3 ? f.Align : 0];
    if (f.LeftIndent) out_ += "\\li" + N(f.LeftIndent);
    if (f.RightIndent) out_ += "\\ri" + N(f.RightIndent);
    if (f.FirstIndent) out_ += "\\fi" + N(f.FirstIndent);
    if (f.SpaceBefore) out_ += "\\sb" + N(f.SpaceBefore);
    if (f.SpaceAfter) out_ += "\\sa" + N(f.SpaceAfter);
    // This blank ends the last control word and is swallowed by it, so it adds no space to the
    // text.
    out_ += ' ';
    for (const Inline& i : p.Inlines) {
      out_ += '{' + FormatWords(i.Format) + ' ';
      switch (i.kind) {
        case Inline::kRun: out_ += doc_.IsSymbolFont(i.Format.Font) ? SymbolFontText(i.Text) : EscapeRtfText(i.Text); break;
        // \' takes exactly two hex digits, hence the padding: code 7 becomes \'07.
        case Inline::kSymbol: out_ += "\\'" + QByteArray::number(i.Symbol & 0xFF, 16).rightJustified(2, '0'); break;
        case Inline::kLineBreak: out_ += "\\line "; break;
        case Inline::kTab: out_ += "\\tab "; break;
        case Inline::kPicture: PictureGroup(i.Pict); break;
      }
      out_ += '}';
    }
    out_ += end;
  }

  // Text of a run in a symbol font: anything but a blank as \uN, which a
  // symbol font does not take for a glyph code.
  static QByteArray SymbolFontText(const QString& Text) {
    QByteArray out;
    for (QChar c : Text)
      out += c == QLatin1Char(' ') ? QByteArray(" ") : "\\u" + N(static_cast<int16_t>(c.unicode())) + '?';
    return out;
  }

  void PictureGroup(const Picture& p) {
    out_ += "{\\pict";
    if (p.Format == PictureFormat::None)
      out_ += "\\wmetafile8";
    else
      out_ += p.Format == PictureFormat::Png ? "\\pngblip" : "\\jpegblip";
    out_ += "\\picw" + N(p.PixelWidth) + "\\pich" + N(p.PixelHeight);
    out_ += "\\picwgoal" + N(p.GoalWidth) + "\\pichgoal" + N(p.GoalHeight) + "\n";
    const QByteArray hex = p.Data.toHex();
    // 128 digits are 64 whole bytes, so no byte is split between two lines.
    for (qsizetype i = 0; i < hex.size(); i += 128) out_ += hex.mid(i, 128) + '\n';
    out_ += '}';
  }

  // Each row is written in two passes over the same list of visible cells, first the definitions
  // and then the contents, so that every \cellx has its \cell. A row with no visible cell is left
  // out.
  void TableRows(const Table& t) {
    static const char* const kVAlign[] = {"", "\\clvertalc", "\\clvertalb", "\\clvertalt"};
    static const char* const kSides[] = {"\\clbrdrt", "\\clbrdrb", "\\clbrdrl", "\\clbrdrr"};
    for (const Row& r : t.Rows) {
      const std::vector<int> cells = VisibleCells(t, r);
      if (cells.empty()) continue;
      out_ += "\\trowd\\trgaph" + N(r.Gap) + "\\trleft0";
      if (r.MinHeight > 0) out_ += "\\trrh" + N(r.MinHeight);
      out_ += '\n';
      int x = 0;
      for (int ci : cells) {
        const Cell& c = r.Cells[ci];
        out_ += kVAlign[c.VAlign >= 0 && c.VAlign <= 3 ? c.VAlign : 0];
        bool anyBorder = false;
        for (int side = 0; side < 4; ++side) {
          if (c.Border[side] <= 0) continue;
          anyBorder = true;
          out_ += QByteArray(kSides[side]) + "\\brdrs\\brdrw" + N(c.Border[side]);
          if (c.BorderColor > 0) out_ += "\\brdrcf" + N(c.BorderColor);
        }
        // With no side drawn, the border colour would have no word to hang on; a top border of
        // kind none carries it.
        if (!anyBorder && c.BorderColor > 0) out_ += "\\clbrdrt\\brdrnone\\brdrcf" + N(c.BorderColor);
        if (c.Fill > 0) out_ += "\\clcbpat" + N(c.Fill);
        // \cellx is the cell's right edge and not its width, so widths add up: 1200 and 1600 give
        // \cellx1200 and \cellx2800.
        x += c.Width;
        out_ += "\\cellx" + N(x) + '\n';
      }
      for (int ci : cells) {
        const Cell& c = r.Cells[ci];
        for (size_t p = 0; p < c.Paras.size(); ++p) Para(c.Paras[p], true, p + 1 < c.Paras.size() ? "\\par\n" : "\\cell\n");
        // A cell without paragraphs still has to write its \cell, or the contents after it would
        // move one column to the left.
        if (c.Paras.empty()) out_ += "\\pard\\plain\\intbl \\cell\n";
      }
      out_ += "\\row\n";
    }
  }

  const RtfDocument& doc_;
  QByteArray out_;
};

}  // namespace

QByteArray EscapeRtfText(const QString& Text) {
  QByteArray out;
  out.reserve(Text.size());
  for (QChar ch : Text) {
    const char16_t c = ch.unicode();
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == u'\t') {
      out += "\\tab ";
    } else if (c < 0x20) {
      continue;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const int b = corvane::UnicodeToWin1252(c); b >= 0x80) {
      out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
    } else {
      out += "\\u" + QByteArray::number(static_cast<int>(static_cast<int16_t>(c))) + '?';
    }
  }
  return out;
}

QByteArray WriteRtf(const RtfDocument& Doc) { return Writer(Doc).Run(); }

}  // namespace arv
