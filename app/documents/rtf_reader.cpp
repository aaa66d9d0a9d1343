/*
 * Turns the bytes of an RTF file into an RtfDocument in a single forward pass, without building a
 * token list or tree. Run repeats Step, which keeps a stack of State for the open groups and
 * passes control words through ControlToken to Word, and plain bytes to Byte; the destination on
 * top of the stack decides what becomes of them. Text gathers in one current paragraph, which goes
 * straight into the last section or through cell and row buffers that become tables. Once the
 * outermost group closes, Finish flushes the buffers and adds missing defaults. Malformed input
 * ends in an ERtfError with its byte offset.
 */
#include "app/documents/rtf_reader.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_set>

#include "app/documents/picture_size.h"
#include "engine/storage/win1252.h"

namespace arv {

namespace {

// Words that may open a group without making it a skipped destination:
// those the reader acts on and the formatting words it ignores.
const std::unordered_set<std::string_view>& KnownWords() {
  // ControlToken looks up just the first word of a group here. A word newly handled in Word that
  // may open a group must be added too, or the group is dropped with its text: "{\fs20 abc}" keeps
  // abc because fs is listed, while "{\info ...}" is skipped because info is not.
  static const std::unordered_set<std::string_view> kWords = {
      // acted on
      "rtf", "ansi", "ansicpg", "deff", "uc", "u", "fonttbl", "colortbl", "f", "fcharset", "red", "green", "blue",
      "plain", "fs", "b", "i", "ul", "ulnone", "cf", "pard", "par", "ql", "qc", "qr", "qj", "li", "ri", "fi", "sb",
      "sa", "intbl", "tab", "line", "page", "sect", "sectd", "cell", "row", "trowd", "trgaph", "trleft", "trrh",
      "cellx", "clvertalt", "clvertalc", "clvertalb", "clbrdrt", "clbrdrb", "clbrdrl", "clbrdrr", "brdrw", "brdrcf",
      "brdrnone", "brdrs", "brdrth", "brdrdb", "brdrsh", "brdrdot", "brdrdash", "clcbpat", "paperw", "paperh",
      "margl", "margr", "margt", "margb", "landscape", "pgwsxn", "pghsxn", "marglsxn", "margrsxn", "margtsxn",
      "margbsxn", "lndscpsxn", "pict", "pngblip", "jpegblip", "wmetafile", "emfblip", "macpict", "dibitmap",
      "wbitmap", "pmmetafile", "picw", "pich", "picwgoal", "pichgoal", "picscalex", "picscaley", "bin", "field",
      "fldrslt", "shppict", "emdash", "endash", "lquote", "rquote", "ldblquote", "rdblquote", "bullet",
      // formatting that is read past
      "rtlch", "ltrch", "fcs", "af", "afs", "ab", "ai", "alang", "lang", "langfe", "langnp", "langfenp", "loch",
      "hich", "dbch", "insrsid", "charrsid", "pararsid", "rsid", "sectrsid", "kerning", "cgrid", "noproof",
      "expnd", "expndtw", "charscalex", "up", "dn", "super", "sub", "nosupersub", "strike", "striked", "caps",
      "scaps", "outl", "shad", "highlight", "cb", "chcbpat", "chshdng", "ulw", "uld", "uldb", "uldash", "ulth",
      "ulwave", "ulc", "cs", "s", "widctlpar", "nowidctlpar", "wrapdefault", "aspalpha", "aspnum", "faauto",
      "adjustright", "rin", "lin", "itap", "sl", "slmult", "keep", "keepn", "hyphpar", "outlinelevel",
      "contextualspace", "tx", "tqr", "tqc", "tqdec", "ltrpar", "rtlpar", "ltrrow", "ltrsect", "fswiss", "froman",
      "fmodern", "fnil", "fscript", "fdecor", "ftech", "fbidi", "fprq", "clshdng", "clpadl", "clpadr", "clpadt",
      "clpadb", "clpadfl", "clpadfr", "clpadft", "clpadfb", "cltxlrtb", "clftsWidth", "clwWidth", "trftsWidth",
      "trwWidth", "trpaddl", "trpaddr", "trpaddfl", "trpaddfr", "trql", "trqc", "trqr", "trautofit", "sbknone",
      "sbkpage", "pgnstarts", "titlepg", "hyphauto", "fet", "viewkind", "viewscale", "nouicompat", "deflang",
      "deflangfe", "adeflang", "jexpand", "nolnhtadjtbl", "htmautsp", "dntblnsbdb", "formshade", "pgbrdrhead",
      "pgbrdrfoot"};
  return kWords;
}

// What the content of the current group is for. In kSkip the tokens are still parsed, so that
// nested braces stay balanced, but nothing is stored.
enum class Dest { kText, kSkip, kFontTable, kColorTable, kPict };

// What a group inherits and its closing brace undoes: Step pushes a copy at '{', so bold set
// inside "{\b x}" ends with the group. Whatever must outlive a group, such as the open paragraph
// or the cell buffers, belongs in Reader instead.
struct State {
  Dest dest = Dest::kText;
  CharFormat fmt;
  ParagraphFormat pfmt;
  bool inTable = false;
  int uc = 1;
};

// Reads one document: Run moves doc_ out, so a Reader is used once.
class Reader {
 public:
  // The document's default content is removed so that indices follow the file's own tables, and so
  // that an empty Blocks in the first section can mean "still in the header" for Word and
  // PageWord. One section must exist from the start because Sections.back() is used throughout.
  explicit Reader(const QByteArray& data) : in_(data) {
    doc_.Fonts.clear();
    doc_.Colors.clear();
    doc_.Sections.clear();
    doc_.Sections.emplace_back();
  }

  RtfDocument Run() {
    qsizetype start = 0;
    while (start < in_.size() && IsSpace(in_[start])) ++start;
    if (!in_.mid(start, 5).startsWith("{\\rtf")) throw ERtfError(start, QStringLiteral("no RTF header"));
    pos_ = start;
    // Reading ends at the brace that closes the outermost group; bytes after it are ignored. A
    // file that runs out before that is rejected, not returned in part.
    bool closed = false;
    while (!closed && pos_ < in_.size()) closed = Step();
    if (!closed) throw ERtfError(in_.size(), QStringLiteral("unexpected end of the file"));
    Finish();
    return std::move(doc_);
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }
  static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
  static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  [[noreturn]] void Fail(qsizetype at, const char* why) { throw ERtfError(at, QString::fromLatin1(why)); }

  State& Top() { return stack_.back(); }

  // One token; true when the outermost group closed.
  bool Step() {
    const char c = in_[pos_];
    if (c == '{') {
      if (static_cast<int>(stack_.size()) >= kRtfMaxDepth) Fail(pos_, "groups nested too deeply");
      stack_.push_back(stack_.empty() ? State{} : Top());
      ++pos_;
      // Tells ControlToken that the next token is the group's first, the one that can turn the
      // group into a skipped destination.
      groupStart_ = true;
      return false;
    }
    if (c == '}') {
      if (stack_.empty()) Fail(pos_, "unbalanced group");
      EndGroup();
      ++pos_;
      groupStart_ = false;
      return stack_.empty();
    }
    // From here on the stack holds at least one State, which Top() requires.
    if (stack_.empty()) Fail(pos_, "text outside the document group");
    if (c == '\\') {
      ControlToken();
      return false;
    }
    groupStart_ = false;
    ++pos_;
    if (c == '\r' || c == '\n') return false;
    Byte(static_cast<unsigned char>(c), pos_ - 1);
    return false;
  }

  // Reads one token that begins with a backslash: a hex byte, a control symbol, or a word with an
  // optional number. The position of the backslash is kept for error messages.
  void ControlToken() {
    const qsizetype at = pos_;
    ++pos_;
    if (pos_ >= in_.size()) Fail(at, "control word cut short");
    const char c = in_[pos_];
    if (!IsLetter(c)) {
      ++pos_;
      if (c == '\'') {
        if (pos_ + 2 > in_.size()) Fail(at, "\\' cut short");
        const int hi = HexValue(in_[pos_]), lo = HexValue(in_[pos_ + 1]);
        if (hi < 0 || lo < 0) Fail(at, "\\' without two hex digits");
        pos_ += 2;
        groupStart_ = false;
        Byte(hi * 16 + lo, at);
        return;
      }
      if (c == '*') {
        // groupStart_ stays set, so the word after "\*" still counts as the first of its group.
        starGroup_ = groupStart_;
        return;
      }
      groupStart_ = false;
      starGroup_ = false;
      if (Top().dest == Dest::kSkip) return;
      switch (c) {
        case '\\': case '{': case '}': Byte(static_cast<unsigned char>(c), at, true); break;
        case '~': Char(QChar(0x00A0)); break;
        case '_': Char(QChar(0x2011)); break;
        case '\r': case '\n':
          if (Top().dest == Dest::kText) Word("par", false, 0, at);
          break;
        default: break;
      }
      return;
    }
    std::string word;
    while (pos_ < in_.size() && IsLetter(in_[pos_])) {
      if (word.size() >= 32) Fail(at, "control word too long");
      word += in_[pos_++];
    }
    bool hasParam = false;
    long long value = 0;
    bool negative = false;
    if (pos_ < in_.size() && in_[pos_] == '-') {
      negative = true;
      ++pos_;
      if (pos_ >= in_.size() || in_[pos_] < '0' || in_[pos_] > '9') Fail(at, "'-' without digits");
    }
    int digits = 0;
    while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
      // Ten digits at most fit easily in a long long, so the value cannot overflow before the
      // 32-bit range check below.
      if (++digits > 10) Fail(at, "number too long");
      value = value * 10 + (in_[pos_++] - '0');
      hasParam = true;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) Fail(at, "number out of range");
    // One space after a control word is its delimiter, not text: "\b x" yields "x", and with two
    // spaces " x".
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;

    // Handled before the skip test because the raw bytes must be jumped over in skipped groups as
    // well; a brace among them would otherwise open or close a group.
    if (word == "bin") {
      if (value < 0 || value > in_.size() - pos_) Fail(at, "\\bin longer than the file");
      if (Top().dest == Dest::kPict) pict_.Data += in_.mid(pos_, static_cast<qsizetype>(value));
      pos_ += static_cast<qsizetype>(value);
      groupStart_ = false;
      starGroup_ = false;
      return;
    }
    // Decides whether a group is read. A starred group is skipped even when its word is known,
    // with \shppict as the exception since it wraps a picture; without a star an unknown word
    // skips it. Nested groups copy kSkip, so everything inside goes too. Hence "{\*\blipuid 0a1b}"
    // within a picture adds no bytes to its data.
    if (groupStart_) {
      groupStart_ = false;
      const bool star = starGroup_;
      starGroup_ = false;
      if (Top().dest != Dest::kSkip) {
        if (star && word != "shppict") {
          Top().dest = Dest::kSkip;
          return;
        }
        if (!KnownWords().count(word)) {
          Top().dest = Dest::kSkip;
          return;
        }
      }
    }
    if (Top().dest == Dest::kSkip) return;
    Word(word, hasParam, static_cast<int>(value), at);
  }

  static int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

  // An out-of-range measure fails the whole read, unlike a colour component or border width, which
  // is clamped.
  int Twips(int v, qsizetype at, bool allowNegative = false) {
    if (v > kRtfMaxTwips || v < (allowNegative ? -kRtfMaxTwips : 0)) Fail(at, "measure out of range");
    return v;
  }

  // An index outside the colour table read so far becomes 0, "auto".
  int CheckedColor(int index) const { return index >= 0 && index < static_cast<int>(doc_.Colors.size()) ? index : 0; }

  // Turns a font number of the file into an index into Fonts. An unknown number falls back to the
  // \deff font, and to 0 if that is unknown too.
  int MappedFont(int number) const {
    auto it = fontMap_.find(number);
    if (it != fontMap_.end()) return it->second;
    auto d = fontMap_.find(deffNumber_);
    return d != fontMap_.end() ? d->second : 0;
  }

  // Acts on one control word according to the current destination. Nothing called from here pushes
  // or pops stack_, which keeps the reference s valid. A word that no branch takes is ignored.
  void Word(const std::string& w, bool hasParam, int v, qsizetype at) {
    State& s = Top();
    // For switches such as bold: "\b" and "\b1" turn it on, "\b0" turns it off.
    const bool on = !hasParam || v != 0;
    switch (s.dest) {
      case Dest::kFontTable:
        if (w == "f") {
          // A new \f also closes an entry that had no ';'.
          CommitFont();
          fontNumber_ = v;
          fontCharset_ = 0;
          fontName_.clear();
          fontOpen_ = true;
        } else if (w == "fcharset") {
          fontCharset_ = v;
        }
        return;
      case Dest::kColorTable:
        if (w == "red") red_ = Clamp(v, 0, 255), colorSet_ = true;
        else if (w == "green") green_ = Clamp(v, 0, 255), colorSet_ = true;
        else if (w == "blue") blue_ = Clamp(v, 0, 255), colorSet_ = true;
        return;
      case Dest::kPict: PictWord(w, hasParam, v, at); return;
      case Dest::kSkip: return;
      case Dest::kText: break;
    }
    if (w == "fonttbl" || w == "colortbl") {
      // Only in the header, once: text read before would have used other fonts.
      const bool header = doc_.Sections.size() == 1 && doc_.Sections[0].Blocks.empty() && cur_.Inlines.empty();
      const bool seen = w == "fonttbl" ? fontTableSeen_ : colorTableSeen_;
      (w == "fonttbl" ? fontTableSeen_ : colorTableSeen_) = true;
      // A second table, or one that follows text, is skipped, so indices already stored in formats
      // keep their meaning.
      s.dest = !header || seen ? Dest::kSkip : w == "fonttbl" ? Dest::kFontTable : Dest::kColorTable;
    } else if (w == "pict") {
      s.dest = Dest::kPict;
      pict_ = Picture{};
      pictKind_ = 0;
      scaleX_ = scaleY_ = 100;
      picW_ = picH_ = goalW_ = goalH_ = 0;
    } else if (w == "deff") {
      // Kept as the file's number and resolved on use, since \deff comes before the font table.
      deffNumber_ = v;
    } else if (w == "uc") {
      s.uc = Clamp(v, 0, 16);
    } else if (w == "u") {
      Unicode(v);
    } else if (w == "plain") {
      s.fmt = CharFormat{};
      s.fmt.Font = MappedFont(deffNumber_);
    } else if (w == "f") {
      s.fmt.Font = MappedFont(v);
    } else if (w == "fs") {
      if (!hasParam || v < 1 || v > 3276) Fail(at, "font size out of range");
      s.fmt.HalfPoints = v;
    } else if (w == "b") {
      s.fmt.Bold = on;
    } else if (w == "i") {
      s.fmt.Italic = on;
    } else if (w == "ul") {
      s.fmt.Underline = on;
    } else if (w == "ulnone") {
      s.fmt.Underline = false;
    } else if (w == "cf") {
      s.fmt.Color = CheckedColor(v);
    } else if (w == "pard") {
      // Leaving a table depends on this: inTable stays set until \pard, or until the group that
      // set it ends.
      s.pfmt = ParagraphFormat{};
      s.inTable = false;
    } else if (w == "par") {
      EndParagraph();
    } else if (w == "ql" || w == "qc" || w == "qr" || w == "qj") {
      s.pfmt.Align = w == "ql" ? 0 : w == "qc" ? 1 : w == "qr" ? 2 : 3;
    } else if (w == "li") {
      s.pfmt.LeftIndent = Twips(v, at, true);
    } else if (w == "ri") {
      s.pfmt.RightIndent = Twips(v, at, true);
    } else if (w == "fi") {
      s.pfmt.FirstIndent = Twips(v, at, true);
    } else if (w == "sb") {
      s.pfmt.SpaceBefore = Twips(v, at);
    } else if (w == "sa") {
      s.pfmt.SpaceAfter = Twips(v, at);
    } else if (w == "intbl") {
      s.inTable = true;
    } else if (w == "tab") {
      Object(Inline::kTab);
    } else if (w == "line") {
      Object(Inline::kLineBreak);
    } else if (w == "page") {
      // Text before the break becomes its own paragraph; an empty current paragraph is not
      // recorded. Inside a table no PageBreak block is added.
      if (!cur_.Inlines.empty()) EndParagraph();
      if (!s.inTable) {
        doc_.Sections.back().Blocks.emplace_back(PageBreak{});
        tableOpen_ = false;
      }
    } else if (w == "sect") {
      if (!cur_.Inlines.empty()) EndParagraph();
      FinishRowIfOpen();
      if (doc_.Sections.size() >= 65536) Fail(at, "too many sections");
      Section next;
      // A section starts with the page set-up of the one before; \sectd replaces it with the
      // document's defaults.
      next.Page = doc_.Sections.back().Page;
      doc_.Sections.push_back(std::move(next));
      tableOpen_ = false;
    } else if (w == "sectd") {
      doc_.Sections.back().Page = defaultPage_;
    } else if (PageWord(w, v, at)) {
    } else if (TableWord(w, v, at)) {
    } else if (w == "emdash") {
      Char(QChar(0x2014));
    } else if (w == "endash") {
      Char(QChar(0x2013));
    } else if (w == "lquote") {
      Char(QChar(0x2018));
    } else if (w == "rquote") {
      Char(QChar(0x2019));
    } else if (w == "ldblquote") {
      Char(QChar(0x201C));
    } else if (w == "rdblquote") {
      Char(QChar(0x201D));
    } else if (w == "bullet") {
      Char(QChar(0x2022));
    }
    // \field, \fldrslt and \shppict keep the group's text destination.
  }

  // Handles paper and margin words; returns false for others so that Word tries its next branch.
  // Each table row pairs a document word with the section word for the same field. The document
  // word sets defaultPage_, the section word just the current section.
  bool PageWord(const std::string& w, int v, qsizetype at) {
    static const struct {
      const char* doc;
      const char* sect;
      int PageSetup::*field;
    } kWords[] = {{"paperw", "pgwsxn", &PageSetup::PaperWidth},   {"paperh", "pghsxn", &PageSetup::PaperHeight},
                  {"margl", "marglsxn", &PageSetup::MarginLeft},  {"margr", "margrsxn", &PageSetup::MarginRight},
                  {"margt", "margtsxn", &PageSetup::MarginTop},   {"margb", "margbsxn", &PageSetup::MarginBottom}};
    PageSetup& current = doc_.Sections.back().Page;
    // Before the first block a document word also applies to the first section, which may have no
    // \sectd to fetch the defaults. Later it affects sections through \sectd alone.
    const bool documentLevel = doc_.Sections.size() == 1 && doc_.Sections[0].Blocks.empty();
    for (const auto& k : kWords) {
      if (w == k.doc || w == k.sect) {
        const int value = Twips(v, at);
        const bool paper = k.field == &PageSetup::PaperWidth || k.field == &PageSetup::PaperHeight;
        if (paper && value == 0) Fail(at, "paper without size");
        if (w == k.doc) {
          defaultPage_.*k.field = value;
          if (documentLevel) current.*k.field = value;
        } else {
          current.*k.field = value;
        }
        return true;
      }
    }
    if (w == "landscape") {
      defaultPage_.Landscape = true;
      if (documentLevel) current.Landscape = true;
      return true;
    }
    if (w == "lndscpsxn") {
      current.Landscape = true;
      return true;
    }
    return false;
  }

  // Collects the row definition and closes cells and rows; returns false for a word that is not
  // its own. Border, alignment and fill words describe the cell whose \cellx comes after them, so
  // they gather in pendingCell_.
  bool TableWord(const std::string& w, int v, qsizetype at) {
    if (w == "trowd") {
      // Resets the definition but not rowCells_: cell text already read stays and is matched to
      // the new definitions by index in FinishRow.
      rowDefs_.clear();
      pendingCell_ = Cell{};
      rowGap_ = rowHeight_ = rowLeft_ = 0;
      lastCellx_ = 0;
      borderSide_ = -1;
    } else if (w == "trgaph") {
      rowGap_ = Twips(v, at, true);
    } else if (w == "trleft") {
      rowLeft_ = Twips(v, at, true);
      if (rowDefs_.empty()) lastCellx_ = rowLeft_;
    } else if (w == "trrh") {
      rowHeight_ = Twips(v < 0 ? -v : v, at);
    } else if (w == "cellx") {
      const int x = Twips(v, at, true);
      if (x < lastCellx_) Fail(at, "cell boundary before the previous one");
      if (static_cast<int>(rowDefs_.size()) >= kRtfMaxCells) Fail(at, "too many cells in a row");
      // \cellx gives a right edge, not a width. With \trleft-100, \cellx4900 and \cellx9900 give
      // two cells of 5000 each. Equal edges give width 0; the check above rules out negative
      // widths.
      pendingCell_.Width = x - lastCellx_;
      pendingCell_.WidthSet = true;
      rowDefs_.push_back(pendingCell_);
      lastCellx_ = x;
      pendingCell_ = Cell{};
      borderSide_ = -1;
    } else if (w == "clvertalc") {
      pendingCell_.VAlign = 1;
    } else if (w == "clvertalb") {
      pendingCell_.VAlign = 2;
    } else if (w == "clvertalt") {
      pendingCell_.VAlign = 3;
    } else if (w == "clbrdrt" || w == "clbrdrb" || w == "clbrdrl" || w == "clbrdrr") {
      borderSide_ = w == "clbrdrt" ? kBorderTop : w == "clbrdrb" ? kBorderBottom : w == "clbrdrl" ? kBorderLeft : kBorderRight;
    } else if (w == "brdrs" || w == "brdrth" || w == "brdrdb" || w == "brdrsh" || w == "brdrdot" || w == "brdrdash") {
      // A style word supplies a width of 15 if none is set, so an earlier \brdrw survives and a
      // later one replaces it. With no side chosen (borderSide_ is -1) border words have no effect
      // on the cell.
      if (borderSide_ >= 0 && pendingCell_.Border[borderSide_] == 0) pendingCell_.Border[borderSide_] = 15;
    } else if (w == "brdrnone") {
      if (borderSide_ >= 0) pendingCell_.Border[borderSide_] = 0;
    } else if (w == "brdrw") {
      if (borderSide_ >= 0) pendingCell_.Border[borderSide_] = Clamp(v, 0, 255);
    } else if (w == "brdrcf") {
      // A cell has one border colour, so the last side that names one decides it.
      if (borderSide_ >= 0) pendingCell_.BorderColor = CheckedColor(v);
    } else if (w == "clcbpat") {
      pendingCell_.Fill = CheckedColor(v);
    } else if (w == "cell") {
      EndCell(at);
    } else if (w == "row") {
      FinishRow();
    } else {
      return false;
    }
    return true;
  }

  void PictWord(const std::string& w, bool hasParam, int v, qsizetype at) {
    if (w == "pngblip") {
      pictKind_ = 1;
    } else if (w == "jpegblip") {
      pictKind_ = 2;
    } else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "dibitmap" || w == "wbitmap" ||
               w == "pmmetafile") {
      pictKind_ = 3;
    } else if (w == "picw" || w == "pich" || w == "picwgoal" || w == "pichgoal" || w == "picscalex" ||
               w == "picscaley") {
      if (!hasParam || v < 0 || v > kRtfMaxTwips) Fail(at, "picture size out of range");
      if (w == "picw") picW_ = v;
      else if (w == "pich") picH_ = v;
      else if (w == "picwgoal") goalW_ = v;
      else if (w == "pichgoal") goalH_ = v;
      else if (w == "picscalex") scaleX_ = v > 0 ? v : 100;
      else scaleY_ = v > 0 ? v : 100;
    }
  }

  // A byte of text (or of picture data, or of a table's name).
  void Byte(int b, qsizetype at, bool literal = false) {
    // The meaning of a byte depends on the destination: part of a font name, a colour separator, a
    // hex digit or text.
    State& s = Top();
    switch (s.dest) {
      case Dest::kSkip: return;
      case Dest::kFontTable:
        if (b == ';' && !literal) {
          CommitFont();
        } else if (fontOpen_ && b >= 0x20) {
          if (fontName_.size() > 255) Fail(at, "font name too long");
          fontName_ += QChar(corvane::Win1252ToUnicode(static_cast<uint8_t>(b)));
        }
        return;
      case Dest::kColorTable:
        if (b == ';') {
          if (static_cast<int>(doc_.Colors.size()) >= kRtfMaxColors) Fail(at, "too many colours");
          // Red is the low byte: 255, 128, 0 is stored as 0x0080FF. An entry with no component,
          // such as the usual empty first one, becomes -1, "auto".
          doc_.Colors.push_back(colorSet_ ? (blue_ << 16) | (green_ << 8) | red_ : -1);
          red_ = green_ = blue_ = 0;
          colorSet_ = false;
        }
        return;
      case Dest::kPict: {
        // Two digits make one byte, high half first: "4A" gives 74. Other characters are passed
        // over, so line breaks may fall anywhere, even between the two digits.
        const int h = HexValue(static_cast<char>(b));
        if (h < 0) return;
        if (nibble_ < 0) {
          nibble_ = h;
        } else {
          pict_.Data += static_cast<char>(nibble_ * 16 + h);
          nibble_ = -1;
        }
        return;
      }
      case Dest::kText: break;
    }
    if (skip_ > 0) {
      --skip_;
      return;
    }
    if (b < 0x20 && !literal) return;
    // In a symbol font the byte is itself the glyph code and must not go through the Windows-1252
    // table.
    TextChar(doc_.IsSymbolFont(s.fmt.Font) ? static_cast<char16_t>(b) : corvane::Win1252ToUnicode(static_cast<uint8_t>(b)));
  }

  // Calls TextChar directly, because the skip count it has just set is meant for the characters
  // that follow.
  void Unicode(int v) {
    skip_ = Top().uc;
    // RTF writes codes above 32767 as negative numbers: -3913 + 65536 = 61623, which is U+F0B7.
    TextChar(static_cast<char16_t>(v < 0 ? v + 65536 : v));
  }

  void Char(QChar c) {
    // "\~" and "\_" arrive here from any destination but kSkip, so text is checked for again.
    if (Top().dest != Dest::kText) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    TextChar(c.unicode());
  }

  // A character of text: in a symbol font the codes up to 255 and U+F0xx
  // are glyphs; control characters are dropped.
  void TextChar(char16_t code) {
    if (code < 0x20) return;
    // U+F0B7 and byte 0xB7 both become glyph 183. A space stays ordinary run text.
    if (doc_.IsSymbolFont(Top().fmt.Font) && code != u' ' && (code < 0x100 || (code >= 0xF000 && code <= 0xF0FF))) {
      Symbol(code & 0xFF);
      return;
    }
    AppendChar(QChar(code));
  }

  void AppendChar(QChar c) {
    const CharFormat& f = Top().fmt;
    // Extends the last run while the format is unchanged, so a stretch of text is one inline
    // instead of one per character.
    if (!cur_.Inlines.empty() && cur_.Inlines.back().kind == Inline::kRun && cur_.Inlines.back().Format == f) {
      cur_.Inlines.back().Text += c;
      return;
    }
    Inline i;
    i.Format = f;
    i.Text = QString(c);
    cur_.Inlines.push_back(std::move(i));
  }

  void Symbol(int code) {
    Inline i;
    i.kind = Inline::kSymbol;
    i.Format = Top().fmt;
    i.Symbol = code;
    cur_.Inlines.push_back(std::move(i));
  }

  void Object(Inline::Kind k) {
    Inline i;
    i.kind = k;
    i.Format = Top().fmt;
    cur_.Inlines.push_back(std::move(i));
  }

  // Stores the font entry being read. It is called at ';', at the next \f and at the end of the
  // table; fontOpen_ makes sure the entry is added once.
  void CommitFont() {
    if (!fontOpen_) return;
    fontOpen_ = false;
    if (static_cast<int>(doc_.Fonts.size()) >= kRtfMaxFonts) Fail(pos_, "too many fonts");
    // File numbers may have gaps: \f0 and \f31 become indices 0 and 1. If a number is repeated,
    // the later entry takes over the mapping.
    fontMap_[fontNumber_] = static_cast<int>(doc_.Fonts.size());
    const QString name = fontName_.trimmed();
    doc_.Fonts.push_back({name, IsSymbolFontName(name) ? 2 : fontCharset_});
  }

  void EndGroup() {
    const State closing = Top();
    stack_.pop_back();
    // Nested groups inherit the destination, so the font or picture is finished when the outermost
    // group of that kind closes, not at each inner brace.
    if (closing.dest == Dest::kFontTable && (stack_.empty() || Top().dest != Dest::kFontTable)) CommitFont();
    if (closing.dest == Dest::kPict && (stack_.empty() || Top().dest != Dest::kPict)) EndPicture(closing);
    // Fallback characters do not reach past the end of the group.
    if (!stack_.empty()) skip_ = 0;
  }

  void EndPicture(const State& s) {
    // Clears a leftover odd digit, which would otherwise shift the bytes of the next picture.
    nibble_ = -1;
    if (stack_.empty() || Top().dest != Dest::kText) return;
    Picture p;
    // Any other kind, or a picture without data, still takes its place in the text as an empty box
    // with the size the file gives.
    if ((pictKind_ == 1 || pictKind_ == 2) && !pict_.Data.isEmpty()) {
      p.Format = pictKind_ == 1 ? PictureFormat::Png : PictureFormat::Jpeg;
      p.Data = pict_.Data;
    } else {
      doc_.Warnings << QStringLiteral("Immagine in un formato non supportato: sostituita da un riquadro vuoto");
    }
    PixelSize px{picW_, picH_};
    if ((px.Width == 0 || px.Height == 0) && p.Format != PictureFormat::None) px = PicturePixelSize(p.Data, p.Format);
    p.PixelWidth = px.Width;
    p.PixelHeight = px.Height;
    const long long gw = goalW_ > 0 ? goalW_ : PixelsToTwips(px.Width);
    const long long gh = goalH_ > 0 ? goalH_ : PixelsToTwips(px.Height);
    // A goal of 2000 at 50 percent gives 1000. The product is computed in 64 bits and capped
    // before it is narrowed to int.
    p.GoalWidth = static_cast<int>(std::min<long long>(gw * scaleX_ / 100, kRtfMaxTwips));
    p.GoalHeight = static_cast<int>(std::min<long long>(gh * scaleY_ / 100, kRtfMaxTwips));
    Inline i;
    i.kind = Inline::kPicture;
    i.Format = s.fmt;
    i.Pict = std::move(p);
    cur_.Inlines.push_back(std::move(i));
  }

  // The paragraph takes the format in force at its end, not at its start. In a table it waits in
  // cellParas_ for \cell; elsewhere a row left open is written first, to keep the order, and the
  // next row will start a new table.
  void EndParagraph() {
    Paragraph p = std::move(cur_);
    cur_ = Paragraph{};
    p.Format = Top().pfmt;
    NormalizeParagraph(p);
    if (Top().inTable) {
      cellParas_.push_back(std::move(p));
      return;
    }
    FinishRowIfOpen();
    tableOpen_ = false;
    doc_.Sections.back().Blocks.emplace_back(std::move(p));
  }

  void EndCell(qsizetype at) {
    Paragraph p = std::move(cur_);
    cur_ = Paragraph{};
    p.Format = Top().pfmt;
    NormalizeParagraph(p);
    // The text before \cell is the cell's last paragraph, even when empty, so a closed cell has at
    // least one.
    cellParas_.push_back(std::move(p));
    if (static_cast<int>(rowCells_.size()) >= kRtfMaxCells) Fail(at, "too many cells in a row");
    rowCells_.push_back(std::move(cellParas_));
    cellParas_.clear();
  }

  // Closes a row that had no \row. If a cell was closed, FinishRow moves the remaining paragraphs
  // into it, so the loop below runs just when there was none.
  void FinishRowIfOpen() {
    if (!rowCells_.empty()) FinishRow();
    if (!cellParas_.empty()) {
      // Cell paragraphs without \cell: they stay text.
      for (Paragraph& p : cellParas_) doc_.Sections.back().Blocks.emplace_back(std::move(p));
      cellParas_.clear();
    }
  }

  void FinishRow() {
    if (!cellParas_.empty() && !rowCells_.empty()) {
      for (Paragraph& p : cellParas_) rowCells_.back().push_back(std::move(p));
      cellParas_.clear();
    }
    Row row;
    row.MinHeight = rowHeight_;
    row.Gap = rowGap_;
    // Definitions and contents may differ in number. Three definitions with two texts give a third
    // cell with one empty paragraph; a text without a definition gets a default cell of width 0.
    // rowDefs_ is copied and kept, so a following row without \trowd has the same layout.
    const size_t n = std::max(rowDefs_.size(), rowCells_.size());
    for (size_t i = 0; i < n; ++i) {
      Cell c = i < rowDefs_.size() ? rowDefs_[i] : Cell{};
      if (i < rowCells_.size() && !rowCells_[i].empty()) c.Paras = std::move(rowCells_[i]);
      row.Cells.push_back(std::move(c));
    }
    rowCells_.clear();
    if (row.Cells.empty()) return;
    auto& blocks = doc_.Sections.back().Blocks;
    // Consecutive rows join one table; a paragraph, page break or section between them starts
    // another.
    if (!tableOpen_ || blocks.empty() || !std::holds_alternative<Table>(blocks.back())) {
      blocks.emplace_back(Table{});
      tableOpen_ = true;
    }
    Table& t = std::get<Table>(blocks.back());
    int width = 0;
    for (const Cell& c : row.Cells) width += c.Width;
    t.Width = std::max(t.Width, width);
    t.Rows.push_back(std::move(row));
  }

  void Finish() {
    if (!cur_.Inlines.empty()) {
      // The stack is empty by now and EndParagraph needs a Top(). The default State puts the
      // leftover text outside any table, with default paragraph settings.
      stack_.push_back(State{});
      EndParagraph();
      stack_.pop_back();
    }
    FinishRowIfOpen();
    // Index 0 must exist in both lists, since it is the fallback of MappedFont and CheckedColor.
    // After the loop below each section ends with a paragraph, also after a final table or page
    // break.
    if (doc_.Fonts.empty()) doc_.Fonts.push_back({QStringLiteral("Arial"), 0});
    if (doc_.Colors.empty()) doc_.Colors.push_back(-1);
    doc_.DefaultFont = MappedFont(deffNumber_);
    for (Section& s : doc_.Sections)
      if (s.Blocks.empty() || !std::holds_alternative<Paragraph>(s.Blocks.back())) s.Blocks.emplace_back(Paragraph{});
  }

  // A reference, so the caller's bytes must outlive the Reader.
  const QByteArray& in_;
  qsizetype pos_ = 0;
  std::vector<State> stack_;
  bool groupStart_ = false, starGroup_ = false;
  RtfDocument doc_;
  PageSetup defaultPage_;
  Paragraph cur_;
  int skip_ = 0;
  // font table
  std::map<int, int> fontMap_;
  int deffNumber_ = 0, fontNumber_ = 0, fontCharset_ = 0;
  QString fontName_;
  bool fontOpen_ = false;
  // colour table
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colorSet_ = false;
  // picture
  Picture pict_;
  // nibble_ holds the first digit of a hex pair, or -1 between pairs.
  int pictKind_ = 0, nibble_ = -1, picW_ = 0, picH_ = 0, goalW_ = 0, goalH_ = 0, scaleX_ = 100, scaleY_ = 100;
  // tables
  std::vector<Cell> rowDefs_;
  Cell pendingCell_;
  int rowGap_ = 0, rowHeight_ = 0, rowLeft_ = 0, lastCellx_ = 0, borderSide_ = -1;
  // Paragraphs pass from cellParas_ (the open cell) to rowCells_ (closed cells of the open row)
  // and then into a Row.
  std::vector<Paragraph> cellParas_;
  std::vector<std::vector<Paragraph>> rowCells_;
  // Whether the next row may be added to the table at the end of the section.
  bool tableOpen_ = false;
  bool fontTableSeen_ = false, colorTableSeen_ = false;
};

}  // namespace

// The Reader lives just for this call, so Data need not outlive it. Throws ERtfError when the
// input is malformed or exceeds a limit.
RtfDocument ReadRtf(const QByteArray& Data) { return Reader(Data).Run(); }

}  // namespace arv
