/*
 * Turns run lines, each a leading position followed by comma-separated fields, into table rows by
 * testing which numeric band the position falls in. The band tests read a fixed number of leading
 * characters, so the lines must have gone through NormaliseSurveyLines first.
 * ParseFirstLayoutUnits walks them with the current municipality and register in a
 * FirstLayoutState; at a sheet line it calls ReadBuildingUnit or ReadLandParcel, which look ahead
 * from there and post the rows. It does not jump past what they read, so headings inside a unit
 * still reach the state. ParseFirstLayoutHolders is a separate pass over the same lines.
 */
#include "app/imports/survey_pdf_reader.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/imports/survey_tables.h"
#include "app/store/fiscal_code.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;

namespace {

// Amounts beyond this are no cadastral income; the BCD fields refuse them.
constexpr double kMaxAmount = 1e12;

bool ParseNumber(const QString& Text, double& Value) {
  bool ok = false;
  Value = QLocale::c().toDouble(Text, &ok);
  return ok && std::isfinite(Value);
}

bool IsNumber(const QString& Text) {
  double v = 0;
  return ParseNumber(Text.trimmed(), v);
}

// Whole numbers only: "12.5", an empty text and a value beyond 64 bits all answer false.
bool IsInteger(const QString& Text, qint64& Value) {
  bool ok = false;
  Value = Text.trimmed().toLongLong(&ok);
  return ok;
}

// Two decimals give each position the fixed shape that SurveyLineIn relies on when it cuts a
// prefix: 34 becomes "34.00".
QString FormatPosition(double Value) { return QString::number(Value, 'f', 2); }

// The line at Index, or an empty text outside the lines.
const QString& LineAt(const QStringList& Lines, qsizetype Index) {
  static const QString empty;
  return Index >= 0 && Index < Lines.size() ? Lines.at(Index) : empty;
}

QString PositionText(const QString& Line) {
  const qsizetype comma = Line.indexOf(u',');
  return comma < 0 ? Line : Line.left(comma);
}

// The text that follows Keyword (at From in Upper) and the one character
// after it, in Line's case.
QString TextAfter(const QString& Line, qsizetype From, qsizetype KeywordLength) {
  return Line.mid(std::min(Line.size(), From + KeywordLength + 1));
}

void SetText(TCorvaneTable& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

QString Text(TCorvaneTable& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

// A parcel run's text: a number, or without "." and "/" a number shorter
// than 9 characters.
bool IsParcelText(const QString& Text) {
  if (IsNumber(Text)) return true;
  QString bare = Text;
  // "45/2" passes here as 452. The size limit applies to this stripped form alone; a plain number
  // of nine digits has already been accepted above.
  bare.remove(u'.').remove(u'/');
  return IsNumber(bare) && bare.trimmed().size() < 9;
}

// The size run's text taken whole, so that "5,5 vani" keeps its comma.
QString WholeRunText(const QString& Line) {
  // Skips the first quoted field and keeps everything after it. In 380.00,90.00,8,0,"F","5,5 vani"
  // the search finds the quote before F, then the one that closes it, and leaves 5,5 vani. A line
  // without two such marks falls back to the last field.
  const qsizetype first = Line.indexOf(QStringLiteral(",\""));
  if (first < 0) return SurveyLastField(Line);
  QString rest = Line.mid(first + 2);
  const qsizetype next = rest.indexOf(QStringLiteral("\","));
  if (next < 0) return SurveyLastField(Line);
  rest = rest.mid(next + 2);
  rest.remove(u'"');
  return rest;
}

// ---- the building register (CF)

// "CF" or "CT" for a line that names a register, else empty.
QString RegisterKindOf(const QString& Upper) {
  if (Upper.contains(QLatin1String("CATASTO DEI FABBRICATI")) || Upper.contains(QLatin1String("CATASTO FABBRICATI")))
    return QStringLiteral("CF");
  // "COL CATASTO TERRENI" counts as a mention, not a heading; otherwise it would end the building
  // unit being read and send the following sheet lines to the land reader.
  if ((Upper.contains(QLatin1String("CATASTO DEI TERRENI")) || Upper.contains(QLatin1String("CATASTO TERRENI"))) &&
      !Upper.contains(QLatin1String("COL CATASTO TERRENI")))
    return QStringLiteral("CT");
  return {};
}

// A line that opens the other register ends the unit or parcel being read.
bool OpensOtherRegister(const QString& Line, const char* Kind) {
  // A repeated heading of the same register answers false, so it does not cut a unit in two.
  const QString kind = RegisterKindOf(Line.toUpper());
  return !kind.isEmpty() && kind != QLatin1String(Kind);
}


// What earlier lines have established for later ones. Comune, Section, Kind and CodeLetter hold
// until another heading changes them; Address belongs to the building unit being read and is
// cleared when the next one starts.
struct FirstLayoutState {
  QString Comune, Section, Kind, CodeLetter, Address;
};

// Leaves the new row unposted: the caller fills in the rest and must Post. The 1/1 share and full
// ownership are starting values that nothing in this reader replaces.
void AppendUnitRow(TCorvaneTable& Units, const char* Kind, const FirstLayoutState& State) {
  Units.Append();
  Units.FieldByName("IMPORT")->SetAsBoolean(true);
  SetText(Units, "CATASTO", QString::fromLatin1(Kind));
  Units.FieldByName("DIVENDO")->SetAsInteger(1);
  Units.FieldByName("DIVORE")->SetAsInteger(1);
  SetText(Units, "DIRITTO", QString::fromLatin1(kSurveyFullOwnership));
  SetText(Units, "COMUNE", State.Comune);
}

// Posts the current row and appends its merged row: same municipality,
// section and sheet; Parcel and Sub as given.
void CloseWithMergedRow(TCorvaneTable& Units, FirstLayoutState& State, const QString& Parcel, const QString& Sub) {
  // Read before Post and Append, because afterwards the current row is the new, still empty one.
  const QString section = Text(Units, "SEZIONE"), sheet = Text(Units, "FOGLIO");
  SetText(Units, "UBICAZIONE", State.Address);
  Units.Post();
  // The closed row has taken the address gathered so far; clearing it lets later address runs
  // build that of the merged row.
  State.Address.clear();
  AppendUnitRow(Units, "CF", State);
  Units.FieldByName("GRAFFATO")->SetAsInteger(1);
  SetText(Units, "OSSERVAZIONI", QString::fromLatin1(kSurveyMergedRemark));
  SetText(Units, "SEZIONE", section);
  SetText(Units, "FOGLIO", sheet);
  SetText(Units, "MAPPALE", Parcel);
  SetText(Units, "SUB", Sub);
}

// The address piece of a run at "562": the last field, or pieces 6 and 7
// of a text that holds a comma.
QString AddressPiece(const QString& Line) {
  // Five fields come before the text, so "VIA ROMA, 5" is split into pieces 6 and 7 and joined
  // again here; the last field alone would give just "5".
  const QStringList pieces = Line.split(u',', Qt::SkipEmptyParts);
  if (pieces.size() > 6) {
    QString joined = pieces.at(5).trimmed() + QStringLiteral(", ") + pieces.at(6).trimmed();
    return joined.remove(u'"');
  }
  return SurveyLastField(Line);
}

// One building unit from its sheet line Start; answers the line after it.
qsizetype ReadBuildingUnit(const QStringList& Lines, qsizetype Start, TCorvaneTable& Units, FirstLayoutState& State) {
  // A row number stands one line above the sheet, or two when a section run lies between them. A
  // sheet without one continues the unit above and is marked as merged.
  const bool numbered =
      SurveyLineIn(LineAt(Lines, Start - 1), 34, 42, 5) || SurveyLineIn(LineAt(Lines, Start - 2), 34, 42, 5);
  QString section;
  const QString& before = LineAt(Lines, Start - 1);
  if (SurveyLineIn(before, 68, 76, 2) && SurveyLastField(before) != QLatin1String("ANNOTAZIONE"))
    section = SurveyLastField(before);
  // With no section run of its own, the unit takes the letter found in the register heading, which
  // may be empty.
  if (section.isEmpty()) section = State.CodeLetter;
  AppendUnitRow(Units, "CF", State);
  Units.FieldByName("GRAFFATO")->SetAsInteger(numbered ? 0 : 1);
  if (!numbered) SetText(Units, "OSSERVAZIONI", QString::fromLatin1(kSurveyMergedRemark));
  SetText(Units, "SEZIONE", section);
  SetText(Units, "FOGLIO", SurveyLastField(LineAt(Lines, Start)));
  State.Address.clear();
  bool variation = false, sized = false;
  qsizetype i = Start + 1;
  // Stops at the next run in the sheet column, numeric or not, so fields of the following unit
  // cannot land in this row.
  for (; i < Lines.size() && !SurveyLineIn(Lines.at(i), 114, 122, 6); ++i) {
    const QString& line = Lines.at(i);
    if (OpensOtherRegister(line, "CF")) break;
    const QString text = SurveyLastField(line);
    // Row numbers and sections precede the sheet line they belong to; they are picked up by
    // looking back from that line.
    if (SurveyLineIn(line, 34, 42, 5) || SurveyLineIn(line, 68, 76, 2)) continue;
    if (SurveyLineIn(line, 162, 172, 3)) {
      if (line.toUpper().contains(QLatin1String("COMPRENDE")) || !IsParcelText(text)) continue;
      // The first parcel may be a loose text such as "45/2", but a further one must be a plain
      // number before it opens a merged row. Parcel 100, sub 1, parcel 101, sub 2 give the rows
      // 100/1 and 101/2, the second with GRAFFATO 1.
      if (Text(Units, "MAPPALE").isEmpty())
        SetText(Units, "MAPPALE", text);
      else if (IsNumber(text))
        CloseWithMergedRow(Units, State, text, QString());
    } else if (SurveyLineIn(line, 204, 211, 3)) {
      if (!IsNumber(text)) continue;
      // A second sub on the same parcel also opens a merged row: parcel 100 with subs 1 and 2
      // gives 100/1 and 100/2. After a new parcel SUB is empty, so its first sub fills that row
      // instead.
      if (Text(Units, "SUB").isEmpty())
        SetText(Units, "SUB", text);
      else
        CloseWithMergedRow(Units, State, Text(Units, "MAPPALE"), text);
    } else if (SurveyLineIn(line, 235, 244, 3)) {
      if (IsNumber(text)) SetText(Units, "ZONA", text);
    } else if (SurveyLineIn(line, 304, 312, 3)) {
      SetText(Units, "CATEGORIA", text);
    } else if (SurveyLineIn(line, 349, 351, 3)) {
      if (IsNumber(text) || text == QLatin1String("U")) SetText(Units, "CLASSE", text);
    } else if (SurveyLineIn(line, 379, 390, 3)) {
      // The first size run wins for the whole unit, merged rows included, since the flag is not
      // reset when a row is closed.
      if (!sized) SetText(Units, "CONSISTENZA", WholeRunText(line));
      sized = true;
    } else if (SurveyLineIn(line, 500, 517, 3)) {
      double amount = 0;
      if (line.contains(QLatin1String("Euro")) && SurveyAmount(line, amount))
        Units.FieldByName("RENDITA")->SetAsFloat(amount);
    } else if (PositionText(line).startsWith(QLatin1String("562")) &&
               (line.contains(u';') || State.Address.isEmpty())) {
      const QString piece = AddressPiece(line);
      // Once a piece starts with VARIAZIONE, the remaining runs in this column are ignored until
      // the unit ends, so that text does not enter the address.
      if (piece.startsWith(QLatin1String("VARIAZIONE"))) variation = true;
      if (variation) continue;
      // A semicolon marks the end of the address, so its piece is appended to what is there: "VIA
      // ROMA n. 5" followed by "piano: 1; altro" becomes "VIA ROMA n. 5 piano: 1".
      const qsizetype semicolon = piece.indexOf(u';');
      if (semicolon >= 0)
        State.Address = State.Address.trimmed() + u' ' + piece.left(semicolon);
      else
        State.Address = piece;
    } else if (PositionText(line) == QLatin1String("32.00") && text == QLatin1String("INDIRIZZO")) {
      // Here the label and its value are separate runs; the value on the next line replaces any
      // address gathered before.
      State.Address = SurveyLastField(LineAt(Lines, i + 1));
    }
  }
  State.Address.remove(u';');
  State.Address = State.Address.trimmed();
  // A text with "DATA:" is not kept as an address; UBICAZIONE is left empty instead.
  if (State.Address.toUpper().contains(QLatin1String("DATA:"))) State.Address.clear();
  SetText(Units, "UBICAZIONE", State.Address);
  Units.Post();
  return i;
}

// ---- the land register (CT)

struct LandColumns {
  // Bounds of the columns, both ends included. A run between EndLow and EndHigh is the sheet of
  // the next parcel and ends the current one.
  double SheetLow, SheetHigh, EndLow, EndHigh;
  double ParcelLow, ParcelHigh;
  bool LooseParcel;  // the per-holder parcel also takes "45/2"-like texts
  double SubLow, SubHigh;
  bool Qualities;    // portions and qualities (per holder only)
  double HaLow, HaHigh, ALow, AHigh, CaLow, CaHigh, IncomeLow, IncomeHigh, RalLow, RalHigh;
};

// The two tables have the same kinds of column at different positions, so ReadLandParcel serves
// both and PerProperty decides which set applies.
constexpr LandColumns kPerHolder{59.5, 71.5, 60.5, 71.5, 96.3, 111, true, 142, 149, true,
                                 268, 273, 291, 294, 315, 318, 384, 394, 456, 464};
constexpr LandColumns kPerProperty{72, 78, 72, 78, 117, 126, false, 160, 167, false,
                                   310, 320, 330, 340, 350, 360, 435, 444, 515, 524};

// An income run: "Euro ..." when the line has it, else its last field in
// the Italian form.
bool LandAmount(const QString& Line, double& Value) {
  if (SurveyAmount(Line, Value)) return true;
  QString text = SurveyLastField(Line);
  text.remove(u'.');
  const qsizetype comma = text.indexOf(u',');
  if (comma >= 0) text[comma] = u'.';
  return ParseNumber(text.trimmed(), Value) && std::fabs(Value) < kMaxAmount;
}

QString Surface(qint64 Hectares, qint64 Ares, qint64 Centiares) {
  const qint64 s = Hectares * 10000 + Ares * 100 + Centiares;
  if (s <= 0) return {};
  // Converts to centiares first, so sums over 99 carry over: 0, 45 and 120 make 4620, padded to
  // "0004620" and written "000.46.20". Beyond seven digits only the hectare part grows.
  const QString digits = QString::number(s).rightJustified(7, u'0');
  return digits.left(digits.size() - 4) + u'.' + digits.mid(digits.size() - 4, 2) + u'.' + digits.right(2);
}

qsizetype ReadLandParcel(const QStringList& Lines, qsizetype Start, const LandColumns& C, TCorvaneTable& Units,
                         FirstLayoutState& State, SurveyReadContext& Context) {
  AppendUnitRow(Units, "CT", State);
  Units.FieldByName("GRAFFATO")->SetAsInteger(0);
  SetText(Units, "FOGLIO", SurveyLastField(LineAt(Lines, Start)));
  // The lookup name is the municipality in capitals, a space and the section as read. An empty
  // callback must not be called, as std::function would throw; SEZIONE then stays empty.
  if (!State.Section.isEmpty() && Context.SectionCode) {
    const QString code = Context.SectionCode(State.Comune.trimmed().toUpper() + u' ' + State.Section.trimmed());
    if (!code.isEmpty()) SetText(Units, "SEZIONE", code);
  }
  qint64 ha = 0, a = 0, ca = 0;
  double income = 0, ral = 0;
  qsizetype i = Start + 1;
  for (; i < Lines.size() && !SurveyLineIn(Lines.at(i), C.EndLow, C.EndHigh, 5); ++i) {
    const QString& line = Lines.at(i);
    if (OpensOtherRegister(line, "CT")) break;
    const QString text = SurveyLastField(line);
    qint64 n = 0;
    double amount = 0;
    if (SurveyLineIn(line, C.ParcelLow, C.ParcelHigh, 5)) {
      if (C.LooseParcel ? IsParcelText(text) : IsNumber(text)) SetText(Units, "MAPPALE", text);
    } else if (SurveyLineIn(line, C.SubLow, C.SubHigh, 6)) {
      if (IsNumber(text)) SetText(Units, "SUB", text);
    } else if (C.Qualities && SurveyLineIn(line, 163, 166, 6)) {
      // portion letters: read with the quality that follows
    } else if (C.Qualities && SurveyLineIn(line, 188, 200, 6)) {
      QString quality = text;
      const QString& next = LineAt(Lines, i + 1);
      // A quality may run over two lines, so the next run in nearly the same column is joined to
      // it.
      if (SurveyLineIn(next, 189, 201, 6)) quality += u' ' + SurveyLastField(next);
      const QString& before = LineAt(Lines, i - 1);
      // Portion letters count only when they stand directly on the line before the quality.
      const QString portion = SurveyLineIn(before, 163, 166, 6) ? SurveyLastField(before) : QString();
      if (Text(Units, "UBICAZIONE").isEmpty()) {
        SetText(Units, "UBICAZIONE", quality);
        if (portion.size() == 2) SetText(Units, "PORZIONE", portion);
      } else if (Text(Units, "UBICAZIONE2").isEmpty() && portion.size() == 2) {
        // The second half of a two-line quality comes through this branch again on its own. It has
        // no portion before it, so the two-character test keeps it from being stored as a second
        // quality.
        SetText(Units, "UBICAZIONE2", quality);
        SetText(Units, "PORZIONE2", portion);
      }
    } else if (SurveyLineIn(line, C.HaLow, C.HaHigh, 6)) {
      // Surfaces and incomes are added up over all portions of the parcel; Surface turns the three
      // sums into one text after the loop.
      if (IsInteger(text, n)) ha += n;
    } else if (SurveyLineIn(line, C.ALow, C.AHigh, 6)) {
      if (IsInteger(text, n)) a += n;
    } else if (SurveyLineIn(line, C.CaLow, C.CaHigh, 6)) {
      if (IsInteger(text, n)) ca += n;
    } else if (SurveyLineIn(line, C.IncomeLow, C.IncomeHigh, 6)) {
      if (LandAmount(line, amount)) income += amount;
    } else if (SurveyLineIn(line, C.RalLow, C.RalHigh, 6)) {
      if (LandAmount(line, amount)) ral += amount;
    }
  }
  // Sums of outside numbers stay within what a surface text can hold.
  if (ha >= 0 && a >= 0 && ca >= 0 && ha < 100000000 && a < 100000000 && ca < 100000000)
    SetText(Units, "CONSISTENZA", Surface(ha, a, ca));
  if (std::fabs(income) < kMaxAmount) Units.FieldByName("RENDITA")->SetAsFloat(income);
  if (std::fabs(ral) < kMaxAmount) Units.FieldByName("RAL")->SetAsFloat(ral);
  // The sums over both portions are already in RENDITA and RAL, so the second pair is set to zero.
  Units.FieldByName("RENDITA2")->SetAsFloat(0);
  Units.FieldByName("RAL2")->SetAsFloat(0);
  Units.Post();
  return i;
}

// ---- municipality and register kind

void ReadMunicipality(const QString& Line, const QString& Upper, FirstLayoutState& State) {
  qsizetype at = -1, length = 0;
  // The second wording is tried only if the first was not found; length must match the keyword
  // that hit, because TextAfter skips that many characters.
  for (const char* keyword : {"SITI NEL COMUNE DI", "SITE NEL COMUNE DI"})
    if (at < 0 && (at = Upper.indexOf(QLatin1String(keyword))) >= 0) length = qsizetype(qstrlen(keyword));
  // The bare "COMUNE DI" is a fallback. A line about a transfer from or to another municipality is
  // refused, as it would change COMUNE for the rows that follow.
  if (at < 0 && Upper.contains(QLatin1String("COMUNE DI")) && !Upper.contains(QLatin1String("PROVENIENTE")) &&
      !Upper.contains(QLatin1String("TRASFERITO")) && SurveyLineIn(Line, 0, 500, 6)) {
    at = Upper.indexOf(QLatin1String("COMUNE DI"));
    length = 9;
  }
  if (at < 0) return;
  QString text = TextAfter(Line, at, length);
  const qsizetype paren = text.indexOf(u'(');
  // The name ends at the parenthesis. Without one the text is empty, and both Comune and Section
  // end up empty.
  text = paren < 0 ? QString() : text.left(paren).trimmed();
  const qsizetype split = text.toUpper().indexOf(QLatin1String("SEZIONE DI "));
  if (split >= 0) {
    State.Section = text.mid(split + 11).trimmed().replace(u'`', u'\'');
    State.Comune = text.left(split).trimmed().replace(u'`', u'\'');
  } else {
    State.Section.clear();
    State.Comune = text.replace(u'`', u'\'');
  }
}

void ReadRegisterKind(const QString& Upper, FirstLayoutState& State) {
  const QString kind = RegisterKindOf(Upper);
  if (kind == QLatin1String("CF")) {
    State.Kind = kind;
    State.CodeLetter.clear();
    const qsizetype code = Upper.indexOf(QLatin1String("(CODICE"));
    // The letter is the character 12 places after the parenthesis: "(CODICE:X123A)" gives "A". It
    // is taken only when a section is known, so ReadMunicipality has to see the line first.
    if (!State.Section.isEmpty() && code >= 0 && code + 12 < Upper.size()) State.CodeLetter = Upper.mid(code + 12, 1);
  } else if (kind == QLatin1String("CT")) {
    State.Kind = kind;
  }
}

// Looks for the title in the first 20 lines only; without it the per-holder columns are used.
bool PerProperty(const QStringList& Lines) {
  for (qsizetype i = 0; i < std::min<qsizetype>(20, Lines.size()); ++i) {
    const QString upper = Lines.at(i).toUpper();
    if (upper.contains(QLatin1String("VISURA PER IMMOBILE")) || upper.contains(QLatin1String("VISURA SINTETICA PER IMMOBILE")))
      return true;
  }
  return false;
}

// ---- holders

bool IsBirthSentence(const QString& Upper) {
  if (Upper.contains(QLatin1String("C.F."))) return false;
  for (const char* k : {"NATO A", "NATA A", "NATO IN", "NATA IN"})
    if (Upper.contains(QLatin1String(k))) return true;
  return false;
}

// The capitals that open the sentence, less the space and the initial of
// the first name that end them.
QString SentenceSurname(const QString& Sentence) {
  qsizetype n = 0;
  while (n < Sentence.size()) {
    const QChar c = Sentence.at(n);
    if (!((c >= u'A' && c <= u'Z') || c == u' ' || c == u'\'')) break;
    ++n;
  }
  // In "SURNAME Name nata a ROMA" the capitals run to "SURNAME N"; dropping two characters leaves
  // "SURNAME". The n >= 2 test matters because left() with a negative count returns the whole
  // text.
  return n >= 2 ? Sentence.left(n - 2) : QString();
}

bool HolderCodeKnown(TCorvaneTable& Holders, const QString& Code) {
  return Holders.Locate("CODICEFISCALE", corvane::TVariant(Code.toStdString()), {});
}

}  // namespace

void SetHolderBirth(TCorvaneTable& Holders, const QString& Code, SurveyReadContext& Context) {
  QString town, province, sex;
  TDateTime birth = 0;
  // Decoding comes before any field is written, so a refused code cannot leave half of the birth
  // data in the row. The holder's row must already be open for editing.
  try {
    DecodeFiscalCodeBirth(Context.Services, Context.Comuni, Code, town, province, sex, birth);
  } catch (const std::exception&) {
    return;  // an undecodable code keeps its holder, without birth data
  }
  Holders.FieldByName("DDINAS")->SetAsDateTime(birth);
  SetText(Holders, "LDINAS", town);
  SetText(Holders, "PDINAS", province);
  SetText(Holders, "SESSO", sex == QLatin1String("1") ? QStringLiteral("MASCHILE") : QStringLiteral("FEMMINILE"));
}

QStringList NormaliseSurveyLines(const QStringList& PageTexts) {
  QString all;
  // The leading line break keeps the last line of one page from running into the first line of the
  // next.
  for (const QString& page : PageTexts) all += QStringLiteral("\r\n") + page;
  QStringList lines;
  for (QString line : all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
    const qsizetype first = line.indexOf(u',');
    double x = 0;
    if (first > 0 && ParseNumber(line.left(first), x)) {
      line = FormatPosition(x) + line.mid(first);
      // Measured again because rewriting field 1 may have changed its length. Field 2 is rewritten
      // only when another comma follows it.
      const qsizetype start = line.indexOf(u',') + 1;
      const qsizetype second = line.indexOf(u',', start);
      double y = 0;
      if (second > start && ParseNumber(line.mid(start, second - start), y))
        line = line.left(start) + FormatPosition(y) + line.mid(second);
    }
    lines << line;
  }
  return lines;
}

bool IsNumberBetween(const QString& Text, double Lower, double Upper) {
  double v = 0;
  return ParseNumber(Text, v) && Lower <= v && v <= Upper;
}

// N sets the precision of the test. With N 3, "172.80" is read as 172 and still lies within 162 to
// 172; with N 6, "122.50" is read in full and falls outside 114 to 122. Bounds and N therefore
// have to be changed together.
bool SurveyLineIn(const QString& Line, double Lower, double Upper, int N) {
  return IsNumberBetween(Line.left(N), Lower, Upper);
}

// A text that holds a comma itself loses what stands before it: "5,5 vani" gives "5 vani". Use
// WholeRunText or AddressPiece where the comma matters.
QString SurveyLastField(const QString& Line) {
  const QStringList pieces = Line.split(u',', Qt::SkipEmptyParts);
  if (pieces.isEmpty()) return {};
  QString last = pieces.last();
  return last.remove(u'"');
}

bool SurveyAmount(const QString& Line, double& Value) {
  const qsizetype at = Line.indexOf(QLatin1String("Euro "));
  if (at < 0) return false;
  QString text = Line.mid(at + 5);
  // The thousands dots go before the comma becomes the decimal point: "2.071,35" turns into
  // "2071,35" and then "2071.35". The other way round the decimal point would be removed too.
  text.remove(u'"').remove(u'.');
  const qsizetype comma = text.indexOf(u',');
  if (comma >= 0) text[comma] = u'.';
  return ParseNumber(text.trimmed(), Value) && std::fabs(Value) < kMaxAmount;
}

void ParseFirstLayoutUnits(const QStringList& Lines, TCorvaneTable& Units, SurveyReadContext& Context) {
  const bool perProperty = PerProperty(Lines);
  FirstLayoutState state;
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    const QString& line = Lines.at(i);
    const QString upper = line.toUpper();
    // Municipality and register are updated before the sheet tests, so a row takes the headings in
    // force at its own line.
    ReadMunicipality(line, upper, state);
    ReadRegisterKind(upper, state);
    const bool numericSheet = IsNumber(SurveyLastField(line));
    if (state.Kind == QLatin1String("CF") && SurveyLineIn(line, 114, 122, 6) && numericSheet)
      ReadBuildingUnit(Lines, i, Units, state);
    else if (state.Kind == QLatin1String("CT") && !perProperty && SurveyLineIn(line, 59.5, 71.5, 5) && numericSheet)
      ReadLandParcel(Lines, i, kPerHolder, Units, state, Context);
    else if (state.Kind == QLatin1String("CT") && perProperty && SurveyLineIn(line, 72, 78, 5) && numericSheet)
      ReadLandParcel(Lines, i, kPerProperty, Units, state, Context);
  }
  if (!perProperty) return;
  bool first = true;
  // In a per-property survey only the first row keeps an address, the one left by the last
  // building unit read; all other rows have UBICAZIONE emptied, whatever was stored while reading.
  for (Units.First(); !Units.Eof(); Units.Next()) {
    Units.Edit();
    SetText(Units, "UBICAZIONE", first ? state.Address : QString());
    Units.Post();
    first = false;
  }
  Units.First();
}

void ParseFirstLayoutHolders(const QStringList& Lines, TCorvaneTable& Holders, SurveyReadContext& Context) {
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    if (!IsBirthSentence(Lines.at(i).toUpper())) continue;
    QString code = i + 1 < Lines.size() ? SurveyLastField(Lines.at(i + 1)).left(16) : QString();
    // A fiscal code has no spaces, so such a text is something else and the holder is kept without
    // a code.
    if (code.contains(u' ')) code.clear();
    // Only a known code skips the holder. Those without a code are not compared, so each of them
    // gets a row.
    if (!code.isEmpty() && HolderCodeKnown(Holders, code)) continue;
    const QString sentence = SurveyLastField(Lines.at(i));
    const QString surname = SentenceSurname(sentence);
    // Cuts by the surname's untrimmed length so that the rest starts at the first name; trimming
    // comes later, when COGNOME is stored.
    QString rest = sentence.mid(surname.size()).trimmed();
    // The first name ends before " nat", matched in lower case; if that is missing, NOME stays
    // empty.
    const qsizetype born = rest.indexOf(QLatin1String(" nat"));
    QString name = born < 0 ? QString() : rest.left(born).toUpper();
    if (const qsizetype semicolon = name.indexOf(u';'); semicolon >= 0) name = name.left(semicolon);
    Holders.Append();
    SetText(Holders, "COGNOME", surname.trimmed());
    SetText(Holders, "NOME", name.trimmed());
    SetText(Holders, "CODICEFISCALE", code);
    // Birth data is encoded only in the 16-character personal code; shorter or purely numeric
    // codes are stored without decoding.
    if (code.size() == 16 && !IsNumber(code)) SetHolderBirth(Holders, code, Context);
    Holders.FieldByName("IMPORT")->SetAsBoolean(true);
    Holders.Post();
  }
  Holders.First();
}

}  // namespace arv
