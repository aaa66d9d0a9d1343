/*
 * Turns the run lines of a survey into unit and holder rows by matching label texts and reading
 * the lines near them. Units go through an ordered table of rules applied to every line, with a
 * UnitParser carrying the state; a unit's row stays pending from its heading until the next
 * heading or the end of the text, and its merged parcels are appended after it is posted. Holders
 * are found separately by their "(CF" marks. CompleteSecondLayoutHolders works on the rows already
 * stored, so it has to run after the holders are parsed.
 */
#include "app/imports/survey_second_layout.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "app/imports/survey_tables.h"
#include "app/store/fiscal_code.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv {

using corvane::TCorvaneTable;

namespace {

// Exclusive limit on the absolute value of an amount; at or above it EuroAmount fails and the
// income field keeps what it had.
constexpr double kMaxAmount = 1e12;

QString Text(TCorvaneTable& Table, const char* Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}

void SetText(TCorvaneTable& Table, const char* Field, const QString& Value) {
  Table.FieldByName(Field)->SetAsString(Value.toStdString());
}

bool IsNumber(const QString& Text) {
  bool ok = false;
  const double v = QLocale::c().toDouble(Text.trimmed(), &ok);
  return ok && std::isfinite(v);
}

// "EURO 845,20 LIRE 1.636.548": from the 6th character, before "LIRE",
// "." removed and "," the decimal separator.
bool EuroAmount(const QString& Line, double& Value) {
  QString text = Line.mid(5);
  if (const qsizetype lire = text.indexOf(QLatin1String("LIRE")); lire >= 0) text = text.left(lire).trimmed();
  // The periods must go before the comma becomes one: "1.845,20" turns into "1845,20" and then
  // "1845.20". In the other order the decimal point would be removed too, giving 184520.
  text.remove(u'.').replace(u',', u'.');
  bool ok = false;
  Value = QLocale::c().toDouble(text.trimmed(), &ok);
  return ok && std::isfinite(Value) && std::fabs(Value) < kMaxAmount;
}

// The text inside the first pair of parentheses of Text at or after From;
// End answers the position after its ")".
QString InParentheses(const QString& Text, qsizetype From, qsizetype& End) {
  const qsizetype open = Text.indexOf(u'(', From);
  const qsizetype close = open < 0 ? -1 : Text.indexOf(u')', open + 1);
  if (close < 0) {
    // With no complete pair, End moves to the end of the text, so a second call starting there
    // finds nothing either.
    End = Text.size();
    return {};
  }
  End = close + 1;
  return Text.mid(open + 1, close - open - 1).trimmed();
}

// State of one pass over the lines. Bare, Upper and Position run in parallel, one entry per input
// line: the text, its upper case for matching labels, and the run's left edge as written. They
// must keep equal lengths, because an index checked against Upper is used on the other two.
struct UnitParser {
  QStringList Bare, Upper, Position;
  TCorvaneTable& Units;
  // Row is false until the first unit heading; until then Set and SetAmount write nothing and Get
  // answers an empty text, so labels in the document's preamble do no harm to the table. Totals is
  // true from a totals line to the next heading and blocks the incomes.
  bool Row = false, Totals = false, SectionSeen = false;
  int Portions = 0;
  QString Kind;
  // Further parcels of the current unit, held back because its own row is still being edited.
  // Entries arise only once the unit has a section or sheet of its own, so there is a row to copy
  // from.
  std::vector<TGraffati> Merged;

  const QString& UpperAt(qsizetype i) const {
    static const QString empty;
    return i >= 0 && i < Upper.size() ? Upper.at(i) : empty;
  }
  bool Has(qsizetype i) const { return i >= 0 && i < Upper.size(); }
  // The value on the line after i, moving i onto it; false at the end.
  bool Value(qsizetype& i, QString& Out, bool UpperCase = true) {
    if (!Has(i + 1)) return false;
    ++i;
    Out = UpperCase ? Upper.at(i) : Bare.at(i);
    return true;
  }
  void Set(const char* Field, const QString& Value) {
    if (Row) SetText(Units, Field, Value);
  }
  QString Get(const char* Field) { return Row ? Text(Units, Field) : QString(); }
  double Amount(const char* Field) {
    if (!Row) return 0;
    corvane::TField* f = Units.FieldByName(Field);
    return f->IsNull() ? 0.0 : f->AsFloat();
  }
  void SetAmount(const char* Field, double Value) {
    if (Row) Units.FieldByName(Field)->SetAsFloat(Value);
  }
  void PostRow() {
    // The state check lets this be called before the first heading or after a post without posting
    // twice.
    if (Row && (Units.State() == corvane::dsInsert || Units.State() == corvane::dsEdit)) Units.Post();
  }

  // Appends the merged parcels of the unit just posted.
  void AddMergedParcels() {
    if (Merged.empty()) return;
    // The last row must be the unit just posted, since municipality, province and code are copied
    // from it. This relies on a table order that puts new rows at the end.
    Units.Last();
    const QString comune = Text(Units, "COMUNE"), provincia = Text(Units, "PROVINCIA"),
                  codice = Text(Units, "CODICE");
    for (const TGraffati& g : Merged) {
      // The whole table is scanned by sheet, parcel and subordinate, so a parcel that is already a
      // unit is not added again. Rows appended earlier in this loop are seen as well, which also
      // drops repeats within Merged.
      bool known = false;
      for (Units.First(); !Units.Eof() && !known; Units.Next())
        known = Text(Units, "FOGLIO") == g.cFoglio && Text(Units, "MAPPALE") == g.cMappale &&
                Text(Units, "SUB") == g.cSub;
      if (known) continue;
      Units.Append();
      SetText(Units, "CATASTO", Kind);
      SetText(Units, "COMUNE", comune);
      SetText(Units, "PROVINCIA", provincia);
      SetText(Units, "CODICE", codice);
      SetText(Units, "SEZIONE", g.cSezione);
      SetText(Units, "FOGLIO", g.cFoglio);
      SetText(Units, "MAPPALE", g.cMappale);
      SetText(Units, "SUB", g.cSub);
      // Kind must still be that of the unit that owns the parcels; the heading rule therefore
      // changes it only after this method has run.
      Units.FieldByName("GRAFFATO")->SetAsInteger(Kind == QLatin1String("CF") ? 1 : 0);
      if (Kind == QLatin1String("CF")) SetText(Units, "OSSERVAZIONI", QString::fromLatin1(kSurveyMergedRemark));
      Units.Post();
    }
    Merged.clear();
  }

  // Skips the lines after i up to (not including) the next one Stop accepts.
  void SkipUntil(qsizetype& i, const std::function<bool(qsizetype)>& Stop) {
    while (Has(i + 1) && !Stop(i + 1)) ++i;
  }
  bool UnitHeading(qsizetype j) const { return UpperAt(j).startsWith(QLatin1String("IMMOBILE DI CATASTO")); }

  // Reads past the portion blocks that follow a "PARTICELLA DIVISA IN".
  void SkipPortionBlocks(qsizetype& i) {
    // The flag tells whether a label is followed by one value for each portion. With two portions,
    // "PORZIONE" is skipped together with the next two lines, while "REDDITO" is skipped alone.
    // The first line that is none of these labels ends the skipping.
    static const std::pair<const char*, bool> kLabels[] = {
        {"PORZIONE", true}, {"REDDITO", false}, {"DOMINICALE", true}, {"AGRARIO", true},
        {"SUPERFICIE M", false}, {"2", true}, {"QUALITÀ", true}, {"CLASSE", true}};
    for (;;) {
      const QString& next = UpperAt(i + 1);
      const auto* label = std::find_if(std::begin(kLabels), std::end(kLabels),
                                       [&](const auto& L) { return next == QString::fromUtf8(L.first); });
      if (!Has(i + 1) || label == std::end(kLabels)) return;
      ++i;
      if (!label->second) continue;
      // A quality may wrap over several lines. Lines with the same left edge as the one before
      // belong to the same value, so two lines both at 210 count as one portion and a line at 290
      // starts the next.
      const bool quality = next == QString::fromUtf8("QUALITÀ");
      for (int p = 0; p < Portions && Has(i + 1); ++p) {
        ++i;
        if (quality)
          while (Has(i + 1) && Position.at(i + 1) == Position.at(i)) ++i;
      }
    }
  }
};

using Rule = std::pair<std::function<bool(UnitParser&, qsizetype)>, std::function<void(UnitParser&, qsizetype&)>>;

bool Equals(const UnitParser& P, qsizetype i, std::initializer_list<const char*> Keys) {
  for (const char* k : Keys)
    if (P.UpperAt(i) == QString::fromUtf8(k)) return true;
  return false;
}

bool Starts(const UnitParser& P, qsizetype i, std::initializer_list<const char*> Keys) {
  for (const char* k : Keys)
    if (P.UpperAt(i).startsWith(QString::fromUtf8(k))) return true;
  return false;
}

// The municipality value: "PISA (G702) (PI)", or a name whose code and
// province follow on the next line.
void ReadMunicipality(UnitParser& P, qsizetype& i) {
  QString value;
  if (!P.Value(i, value)) return;
  const auto fill = [&P](const QString& Text) {
    // For "PISA (G702) (PI)" the first call answers G702 and sets end to 11, from where the second
    // finds PI. A code longer than four characters carries the section: G702A keeps all five in
    // CODICE and puts A in SEZIONE.
    qsizetype end = 0;
    const QString code = InParentheses(Text, 0, end);
    qsizetype after = 0;
    P.Set("CODICE", code);
    P.Set("PROVINCIA", InParentheses(Text, end, after));
    if (code.size() > 4) P.Set("SEZIONE", code.mid(4));
    return code;
  };
  const qsizetype paren = value.indexOf(u'(');
  P.Set("COMUNE", (paren < 0 ? value : value.left(paren)).trimmed());
  // Without a code on this line the whole value is the name, and the next line is searched for
  // code and province. i stays on the name, so that next line is still offered to the rules.
  if (fill(value).isEmpty()) {
    P.Set("COMUNE", value.trimmed());
    if (P.Has(i + 1)) fill(P.UpperAt(i + 1));
  }
}

void ReadSize(UnitParser& P, qsizetype& i) {
  QString value;
  if (!P.Value(i, value)) return;
  // Sizes are stored as text with a decimal comma: "5.5 VANI" becomes "5,5" with the unit "vani".
  value.replace(u'.', u',');
  if (!P.Totals) {
    if (value.contains(QLatin1String("VANI"))) {
      value.remove(QLatin1String("VANI"));
      P.Set("UNITAMISURA", QStringLiteral("vani"));
    } else if (value.contains(u'M')) {
      value.remove(u'M');
      // The exponent is a run of its own, so "120 M" followed by "2" gives 120 and m². The line is
      // only looked at here, not consumed.
      const QString& power = P.UpperAt(i + 1);
      if (power == QLatin1String("2")) P.Set("UNITAMISURA", QString::fromUtf8("m²"));
      if (power == QLatin1String("3")) P.Set("UNITAMISURA", QString::fromUtf8("m³"));
    }
  }
  P.Set("CONSISTENZA", value.trimmed());
}

void ReadIncome(UnitParser& P, qsizetype& i, const char* Field, bool OnlyWhenZero) {
  QString value;
  if (!P.Value(i, value) || !value.contains(QLatin1String("EURO"))) return;
  double amount = 0;
  // OnlyWhenZero keeps the first amount: a null or zero field is filled, a later amount for the
  // same unit is ignored. The value line is consumed even when it holds no amount.
  if (EuroAmount(value, amount) && !P.Totals && (!OnlyWhenZero || P.Amount(Field) == 0)) P.SetAmount(Field, amount);
}

void SetNext(UnitParser& P, qsizetype& i, const char* Field) {
  QString value;
  if (P.Value(i, value)) P.Set(Field, value);
}

// The order of the rules matters, because an action may move the line on which the following rules
// are tested. The address rule stands twice so that, when the line after the label itself starts
// with INDIRIZZO, the second rule takes the line after that. The table is built once and shared by
// all calls; what changes during a reading belongs in the parser passed in.
const std::vector<Rule>& UnitRules() {
  static const std::vector<Rule> rules = {
      // 1. totals
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"TOTALE GENERALE", "TOTALE PARZIALE"}); },
       [](UnitParser& P, qsizetype&) { P.Totals = true; }},
      // 2. a unit heading
      {[](UnitParser& P, qsizetype i) {
         return Starts(P, i, {"IMMOBILE DI CATASTO FABBRICATI", "IMMOBILE DI CATASTO TERRENI"});
       },
       [](UnitParser& P, qsizetype& i) {
         P.Totals = false;
         // The previous unit is finished first: its row is posted, then its merged parcels are
         // appended. Appending moves through the table, so it cannot happen while a row is
         // pending, and both steps must precede the new Kind and the new row.
         P.PostRow();
         P.AddMergedParcels();
         P.Kind = P.UpperAt(i).startsWith(QLatin1String("IMMOBILE DI CATASTO FABBRICATI")) ? QStringLiteral("CF")
                                                                                           : QStringLiteral("CT");
         P.Units.Append();
         P.Row = true;
         SetText(P.Units, "CATASTO", P.Kind);
         P.SectionSeen = false;
         P.Portions = 0;
       }},
      // 3. to 5. parts that hold no unit data
      {[](UnitParser& P, qsizetype i) { return Starts(P, i, {"PARTICELLE CORRISPONDENTI AL CATASTO TERRENI"}); },
       [](UnitParser& P, qsizetype& i) {
         // SkipUntil halts on the line before the accepted one, so the main loop's increment lands
         // on that line and all rules see it. A sheet or parcel label inside the skipped part
         // would otherwise be read as a merged parcel of the unit.
         P.SkipUntil(i, [&P](qsizetype j) {
           return Starts(P, j, {"INDIRIZZO", "INTESTAZIONE ATTUALE DELL'IMMOBILE", "IMMOBILE DI CATASTO"});
         });
       }},
      {[](UnitParser& P, qsizetype i) {
         const QString& bare = P.Bare.at(i);
         return bare.startsWith(QString::fromUtf8("Unità immobiliari corrispondenti al catasto")) ||
                bare.startsWith(QLatin1String("Particelle corrispondenti al catasto fabbricati"));
       },
       [](UnitParser& P, qsizetype& i) {
         P.SkipUntil(i, [&P](qsizetype j) { return Equals(P, j, {"DATI DI CLASSAMENTO"}) || P.UnitHeading(j); });
       }},
      {[](UnitParser& P, qsizetype i) { return Starts(P, i, {"INTESTAZIONE ATTUALE DELL'IMMOBILE"}); },
       [](UnitParser& P, qsizetype& i) { P.SkipUntil(i, [&P](qsizetype j) { return P.UnitHeading(j); }); }},
      // 6. municipality
      {[](UnitParser& P, qsizetype i) {
         // The label counts only right after one of these two lines; elsewhere it leaves the
         // municipality alone.
         return Equals(P, i, {"COMUNE DI"}) &&
                (P.UpperAt(i - 1).startsWith(QLatin1String("DATI IDENTIFICATIVI")) ||
                 P.UpperAt(i - 1) == QLatin1String("SERVIZI CATASTALI"));
       },
       ReadMunicipality},
      // 7. urban section
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"SEZ. URB."}); },
       [](UnitParser& P, qsizetype& i) {
         P.SectionSeen = true;
         QString value;
         if (!P.Value(i, value)) return;
         // A section found when the unit already has one opens a new merged parcel, whose sheet,
         // parcel and subordinate are filled by the next three rules.
         if (P.Get("SEZIONE").isEmpty())
           P.Set("SEZIONE", value);
         else
           P.Merged.push_back(TGraffati{value, {}, {}, {}});
       }},
      // 8. sheet
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"FOGLIO"}); },
       [](UnitParser& P, qsizetype& i) {
         QString value;
         if (!P.Value(i, value)) return;
         if (P.Get("FOGLIO").isEmpty()) {
           P.Set("FOGLIO", value);
           return;
         }
         // Where the unit printed a section, the section label has already opened the entry;
         // otherwise the repeated sheet opens it. Sheet 12, parcel 120, then sheet 12, parcel 121
         // without sections gives the unit 12/120 and one merged parcel 12/121.
         if (!P.SectionSeen) P.Merged.emplace_back();
         if (!P.Merged.empty()) P.Merged.back().cFoglio = value;
       }},
      // 9. parcel
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"PARTICELLA"}); },
       [](UnitParser& P, qsizetype& i) {
         QString value;
         const bool empty = P.Get("MAPPALE").isEmpty();
         if (!P.Value(i, value)) return;
         if (empty)
           P.Set("MAPPALE", value);
         else if (!P.Merged.empty())
           P.Merged.back().cMappale = value;
       }},
      // 10. subordinate
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"SUBALTERNO"}); },
       [](UnitParser& P, qsizetype& i) {
         // The subordinate belongs to the unit only when the line before the label is the unit's
         // own parcel number. If unit parcel 120 has none and merged parcel 121 has subordinate 3,
         // the label follows 121 and the 3 goes to the merged entry.
         const bool afterParcel = P.Row && P.UpperAt(i - 1) == P.Get("MAPPALE").toUpper();
         QString value;
         if (!P.Value(i, value)) return;
         if (P.Get("SUB").isEmpty() && afterParcel)
           P.Set("SUB", value);
         else if (!P.Merged.empty())
           P.Merged.back().cSub = value;
       }},
      // 11. address, twice
      {[](UnitParser& P, qsizetype i) { return Starts(P, i, {"INDIRIZZO"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "UBICAZIONE"); }},
      {[](UnitParser& P, qsizetype i) { return Starts(P, i, {"INDIRIZZO"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "UBICAZIONE"); }},
      // 12. income
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"RENDITA:"}); },
       [](UnitParser& P, qsizetype& i) { ReadIncome(P, i, "RENDITA", false); }},
      // 13. zone, category, class
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"ZONA CENSUARIA", ", ZONA CENSUARIA"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "ZONA"); }},
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"CATEGORIA", ", CATEGORIA"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "CATEGORIA"); }},
      {[](UnitParser& P, qsizetype i) { return P.Portions == 0 && Equals(P, i, {"CLASSE", ", CLASSE"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "CLASSE"); }},
      // 14. size
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"CONSISTENZA", ", CONSISTENZA"}); }, ReadSize},
      // 15. land incomes
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"DOMINICALE", "REDDITI: DOMINICALE"}); },
       [](UnitParser& P, qsizetype& i) { ReadIncome(P, i, "RENDITA", true); }},
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"AGRARIO", "; AGRARIO"}); },
       [](UnitParser& P, qsizetype& i) { ReadIncome(P, i, "RAL", true); }},
      // 16. quality and class of a parcel
      {[](UnitParser& P, qsizetype i) { return P.Bare.at(i) == QString::fromUtf8("Particella con qualità:"); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "QUALITA"); }},
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"DI CLASSE"}); },
       [](UnitParser& P, qsizetype& i) { SetNext(P, i, "CLASSE"); }},
      // 17. surface
      {[](UnitParser& P, qsizetype i) { return Equals(P, i, {"SUPERFICIE:"}); },
       [](UnitParser& P, qsizetype& i) {
         QString value;
         if (!P.Value(i, value)) return;
         // "1.250 M" is cut at the M and loses its period, giving 1250. The surface is a fallback:
         // it is stored only if no size was read before it, and text that is not a plain number is
         // ignored.
         if (const qsizetype m = value.indexOf(u'M'); m >= 0) value = value.left(m);
         value = value.trimmed().remove(u'.');
         if (IsNumber(value) && P.Get("CONSISTENZA").isEmpty() && !P.Totals) {
           P.Set("CONSISTENZA", value);
           P.Set("UNITAMISURA", QString::fromUtf8("m²"));
         }
       }},
      // 18. a parcel divided into portions
      {[](UnitParser& P, qsizetype i) { return P.Kind == QLatin1String("CT") && Equals(P, i, {"PARTICELLA DIVISA IN"}); },
       [](UnitParser& P, qsizetype& i) {
         QString value;
         if (!P.Value(i, value)) return;
         bool ok = false;
         // The value must be a number as a whole; other text converts to 0 and means no portions.
         // A count above zero also switches off the CLASSE rule until the next heading resets it.
         P.Portions = std::clamp(value.trimmed().toInt(&ok), 0, 100);
         if (P.Portions > 0) P.SkipPortionBlocks(i);
       }},
  };
  return rules;
}

// Drops the last character, the closing parenthesis: "12345678901)" gives 12345678901.
QString HolderCode(const QString& Text) { return Text.isEmpty() ? QString() : Text.left(Text.size() - 1).trimmed(); }

// Removes a leading number such as "1." from a holder's name; a text without a period is kept
// whole.
QString AfterFirstPeriod(const QString& Text) {
  const qsizetype dot = Text.indexOf(u'.');
  return (dot < 0 ? Text : Text.mid(dot + 1)).trimmed();
}

}  // namespace

QString SurveyBareText(const QString& Line) {
  // The first such separator stands between font and text, so quotes within the text survive and
  // only the final one is cut. From 72,100.5,40,9,"F1","• FOGLIO" this leaves FOGLIO. A line
  // without the separator gives an empty text, which keeps the line indexes aligned.
  const qsizetype at = Line.indexOf(QStringLiteral("\",\""));
  QString text = at < 0 ? QString() : Line.mid(at + 3);
  if (!text.isEmpty()) text.chop(1);
  text = text.trimmed().remove(QString::fromUtf8("•")).trimmed();
  while (text.contains(QLatin1String("  "))) text = text.replace(QLatin1String("  "), QLatin1String(" ")).trimmed();
  return text;
}

bool IsSecondSurveyLayout(const QStringList& Lines) {
  for (qsizetype i = 0; i <= 10 && i + 1 < Lines.size(); ++i)
    if (Lines.at(i).toUpper().contains(QLatin1String("NUMERO PRATICA:"))) return true;
  return false;
}

bool ParseSecondLayoutUnits(const QStringList& Lines, TCorvaneTable& Units) {
  UnitParser p{{}, {}, {}, Units};
  for (const QString& line : Lines) {
    p.Bare << SurveyBareText(line);
    p.Upper << p.Bare.back().toUpper();
    const qsizetype comma = line.indexOf(u',');
    p.Position << (comma < 0 ? line : line.left(comma));
  }
  const std::vector<Rule>& rules = UnitRules();
  // Each rule is tried on every line, and once an action moves i the remaining rules test the line
  // it stopped on. A DOMINICALE label directly followed by AGRARIO thus still reaches the AGRARIO
  // rule, which comes next in the list.
  for (qsizetype i = 0; i < p.Upper.size(); ++i)
    for (const Rule& rule : rules)
      if (i < p.Upper.size() && rule.first(p, i)) rule.second(p, i);
  // No heading follows the last unit, so its row and merged parcels are stored here.
  p.PostRow();
  p.AddMergedParcels();
  Units.First();
  return !Units.IsEmpty();
}

bool ParseSecondLayoutHolders(const QStringList& Lines, TCorvaneTable& Holders) {
  QStringList bare;
  for (const QString& line : Lines) bare << SurveyBareText(line);
  const auto at = [&bare](qsizetype i) { return i >= 0 && i < bare.size() ? bare.at(i) : QString(); };
  for (qsizetype j = 0; j < bare.size(); ++j) {
    const QString upper = bare.at(j).toUpper();
    QString code, name;
    // This test must precede the one for "(CF", which would match these lines too.
    if (upper.startsWith(QLatin1String("(CF:"))) {
      // A mark shorter than six characters has no room for a code, which is then taken from the
      // next line; otherwise it starts at the sixth character, after "(CF: ". The name stands two
      // lines above in both cases.
      code = bare.at(j).size() < 6 ? HolderCode(at(j + 1)) : HolderCode(bare.at(j).mid(5));
      name = at(j - 2);
    } else if (upper.startsWith(QLatin1String("(CF"))) {
      code = HolderCode(bare.at(j).mid(4));
      name = AfterFirstPeriod(at(j - 1));
    } else if (const qsizetype cf = upper.indexOf(QLatin1String("(CF ")); cf >= 0) {
      // Name and code share one line here: "1. ALFA BETA (CF 12345678901)" gives the name ALFA
      // BETA and the code 12345678901.
      code = HolderCode(bare.at(j).mid(cf + 4));
      name = AfterFirstPeriod(bare.at(j).left(cf));
    } else {
      continue;
    }
    // A holder can be named under several units; the first occurrence of a code is kept.
    if (Holders.Locate("CODICEFISCALE", corvane::TVariant(code.toStdString()), {})) continue;
    const auto [surname, first] = SplitHolderName(name, code);
    Holders.Append();
    SetText(Holders, "COGNOME", surname);
    SetText(Holders, "NOME", first);
    SetText(Holders, "CODICEFISCALE", code);
    Holders.Post();
  }
  Holders.First();
  return !Holders.IsEmpty();
}

void CompleteSecondLayoutHolders(TCorvaneTable& Holders, SurveyReadContext& Context) {
  for (Holders.First(); !Holders.Eof(); Holders.Next()) {
    Holders.Edit();
    const QString code = Text(Holders, "CODICEFISCALE");
    // Sixteen characters that do not form a number mark a person, eleven that do a legal entity. A
    // code of any other shape leaves NATURA and the names as they are, but the row is still marked
    // for import.
    if (code.size() == 16 && !IsNumber(code)) {
      SetHolderBirth(Holders, code, Context);
      SetText(Holders, "NATURA", QStringLiteral("PERSONA FISICA"));
    } else if (code.size() == 11 && IsNumber(code)) {
      SetText(Holders, "NATURA", QStringLiteral("PERSONA GIURIDICA"));
      // The parser splits every name in two, so an entity's is joined again here: ALFA and "BETA
      // SRL" become "ALFA BETA SRL" with an empty first name.
      SetText(Holders, "COGNOME", (Text(Holders, "COGNOME") + u' ' + Text(Holders, "NOME")).trimmed());
      SetText(Holders, "NOME", QString());
    }
    Holders.FieldByName("IMPORT")->SetAsBoolean(true);
    Holders.Post();
  }
  Holders.First();
}

std::pair<QString, QString> SplitHolderName(const QString& FullName, const QString& Code) {
  const QStringList words = FullName.split(u' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return {};
  if (words.size() == 1) return {words[0], QString()};
  if (words.size() == 2) return {words[0], words[1]};
  // The code's first six characters are compared with those FiscalCodeLetters derives from a
  // proposed surname and first name.
  const QString letters = Code.left(6).toUpper();
  std::pair<QString, QString> split;
  for (qsizetype k = 1; k < words.size(); ++k) {
    // k is the number of trailing words given to the first name. For the words A B C the splits
    // tried are "A B" with C, then A with "B C"; if none matches, the last one tried is returned,
    // with a single word as surname.
    split = {words.mid(0, words.size() - k).join(u' '), words.mid(words.size() - k).join(u' ')};
    if (FiscalCodeLetters(split.first, split.second) == letters) return split;
  }
  return split;
}

}  // namespace arv
