/*
 * Turns the dossier's open tables into two lists, placeholder name with text and placeholder name
 * with tick, and puts them into a loaded template. The general part is driven by two constant
 * tables, whose rows name a source or condition that one switch each resolves; the unit part is
 * built step by step, because its fields come from DATI or UNITA depending on the unit. Both
 * builders first collect the intervention codes and look for the sworn row, since most amounts are
 * printed only when both exist. They share the cursors of the AsseverationSources tables: the
 * sworn table must stay on the row found until the last amount is read. ApplyPlaceholderLists
 * comes last and needs only the lists, not the tables.
 */
#include "app/documents/asseverations/asseveration_placeholders.h"

#include <QRegularExpression>
#include <QStringList>
#include <set>

#include "app/documents/asseverations/placeholder_format.h"
#include "app/documents/ter_toolkit.h"
#include "app/store/document_texts.h"
#include "app/store/italian_format.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/field.h"

namespace arv {

namespace {

using corvane::TDataSet;
using corvane::TField;

// ---- reading rows

QString Text(TDataSet& Table, const std::string& Field) {
  return QString::fromStdString(Table.FieldByName(Field)->AsString());
}
double Number(TDataSet& Table, const std::string& Field) { return Table.FieldByName(Field)->AsFloat(); }
// A null field counts as false and is never read as a boolean.
bool Flag(TDataSet& Table, const std::string& Field) {
  const TField* field = Table.FieldByName(Field);
  return !field->IsNull() && field->AsBoolean();
}
bool Filled(TDataSet& Table, const std::string& Field) { return IsFilled(Text(Table, Field)); }

int Tipologia(TDataSet& Dati) { return Dati.FieldByName("TIPOLOGIA")->AsInteger(); }

// The filled ones of three surface fields, joined by an empty line.
QString Surfaces(TDataSet& Table, const std::string& Prefix) {
  // A blank surface is skipped before joining, so it leaves no gap: with only the first and third
  // filled, the result is those two with one empty line between them. With none filled it is an
  // empty string.
  QStringList filled;
  // The field name is Prefix followed by the suffix: "TRAINATICOMUNI" reads
  // TRAINATICOMUNICOPERTURE, while an empty Prefix reads plain COPERTURE, as UNITA names it.
  for (const char* suffix : {"PARETIVERTICALI", "COPERTURE", "PAVIMENTI"})
    if (const QString t = Text(Table, Prefix + suffix); IsFilled(t)) filled << t;
  return filled.join(QStringLiteral("\r\n\r\n"));
}
bool SurfacesFilled(TDataSet& Table, const std::string& Prefix) {
  // Makes one test on the three texts run together, where Surfaces tests each apart.
  return IsFilled(Text(Table, Prefix + "PARETIVERTICALI") + Text(Table, Prefix + "COPERTURE") +
                  Text(Table, Prefix + "PAVIMENTI"));
}

// The CAMPO codes of every row of Interventions (exact texts).
std::set<QString> WorkCodes(TDataSet& Interventions) {
  // The walk leaves Interventions past its last row, so a caller that needs a current row must
  // move it again. Repeated codes collapse into one, and later lookups are case-sensitive.
  std::set<QString> codes;
  for (Interventions.First(); !Interventions.Eof(); Interventions.Next())
    codes.insert(Text(Interventions, "CAMPO"));
  return codes;
}

// Moves Sworn to its row of unit UnitId; false when there is none.
bool FindSwornRow(TDataSet& Sworn, int64_t UnitId) {
  // The position is part of the result: on true the callers read further fields straight from
  // Sworn, on false it stands at its end with no row to read. The null test keeps a row without a
  // unit from matching, even when UnitId is 0, the id of the common row. With several matching
  // rows the first one wins.
  for (Sworn.First(); !Sworn.Eof(); Sworn.Next())
    if (!Sworn.FieldByName("IDUNITA")->IsNull() && Sworn.FieldByName("IDUNITA")->AsLargeInt() == UnitId) return true;
  return false;
}

// Numbered("TRAINATI%1-SALFINALE", 3) gives "TRAINATI3-SALFINALE". QString::arg reads up to two
// digits after the percent sign, so a pattern must not put a digit directly after %1.
QString Numbered(const char* Pattern, int K) {
  return QString::fromLatin1(Pattern).arg(K);
}

// ---- the general part's texts

enum class Src {
  Professional,  // PROFESSIONISTA.Field
  Dati,          // DATI.Field
  DatiMulti,     // DATI.Field for TIPOLOGIA 1 or 4, else blank
  DatiSingle,    // DATI.Field for any other TIPOLOGIA, else blank
  ClassOf,       // "classe " and DATI.Field
  PolicyUses,    // the uses of PROFESSIONISTA.Field
  DatiPrefixed,  // every DATI field beginning with ECOBONUS or TRAINATI
  Surfaces,      // the surfaces of DATI fields beginning with Field
  Place,
  PrintDate,
  DatiIfWork,   // DATI.Field when intervention Work exists
  SwornIfWork,  // ASSEVERAZIONI.Field of the common row when it and Work exist
  // These four come from SwornTotals, after its shift of common amounts for single-unit buildings;
  // Asseverated is the sum of the two SAL amounts.
  CommonTotal,
  PrivateTotal,
  CommonSal,
  PrivateSal,
  Asseverated,
  SalNumber,
  SalDate,
  Authors,
};

// One placeholder of the general part. Name is written without the dollar signs, which
// ApplyPlaceholderLists adds. Field is null where the source reads no field chosen by the row, and
// Work matters only to the two IfWork sources.
struct TextRow {
  const char* Name;
  Src Source;
  const char* Field;
  const char* Work;
  PlaceholderFormat Format;
  bool Interim = false;  // only for S.A.L. 1 and 2
  bool PerDriven = false;  // k = 1 .. 12 in place of %1
};

constexpr PlaceholderFormat kT15 = PaddedFormat(15), kAmount = AmountFormat();

// Rows may share a source: PARTICOMUNI.SAL1, SAL2 and SALFINALE all take the same current amount,
// so whichever of them a template holds is filled. The "DATI." row is no placeholder itself; it
// marks the spot where the prefixed DATI fields are inserted. A new placeholder of an existing
// source needs just a row here.
const TextRow kGeneralTexts[] = {
    {"PROFESSIONISTA.ASSICURAZIONESBNUMERO", Src::Professional, "ASSICURAZIONESBNUMERO", nullptr, kT15},
    {"PROFESSIONISTA.ASSICURAZIONESBAUTORIZZATADA", Src::Professional, "ASSICURAZIONESBAUTORIZZATADA", nullptr, kT15},
    {"PROFESSIONISTA.ASSICURAZIONESBPRESSO", Src::Professional, "ASSICURAZIONESBPRESSO", nullptr, kT15},
    {"PROFESSIONISTA.ASSICURAZIONESBMASSIMALE", Src::Professional, "ASSICURAZIONESBMASSIMALE", nullptr,
     NumberFormat(2, 13)},
    {"PROFESSIONISTA.PEC", Src::Professional, "PEC", nullptr, kT15},
    {"PROFESSIONISTA.ASSICURAZIONESBIMPORTOUSED", Src::Professional, "ASSICURAZIONESBIMPORTOUSED", nullptr,
     NumberFormat(2, 13)},
    {"PROFESSIONISTA.ASSICURAZIONESBUTILIZZO", Src::PolicyUses, "ASSICURAZIONESBUTILIZZO", nullptr, kT15},
    {"DATI.COMUNE", Src::Dati, "COMUNE", nullptr, kT15},
    {"DATI.PROVINCIA", Src::Dati, "PROVINCIA", nullptr, PaddedFormat(4)},
    {"DATI.CAP", Src::Dati, "CAP", nullptr, PaddedFormat(7)},
    {"DATI.INDIRIZZO", Src::Dati, "INDIRIZZO", nullptr, kT15},
    {"DATI.NCIVICO", Src::Dati, "NCIVICO", nullptr, PaddedFormat(3)},
    {"DATI.COMUNE-COND", Src::DatiMulti, "COMUNE", nullptr, kT15},
    {"DATI.PROVINCIA-COND", Src::DatiMulti, "PROVINCIA", nullptr, PaddedFormat(4)},
    {"DATI.CAP-COND", Src::DatiMulti, "CAP", nullptr, PaddedFormat(7)},
    {"DATI.INDIRIZZO-COND", Src::DatiMulti, "INDIRIZZO", nullptr, kT15},
    {"DATI.NCIVICO-COND", Src::DatiMulti, "NCIVICO", nullptr, PaddedFormat(3)},
    {"DATI.COMUNE-UNI", Src::DatiSingle, "COMUNE", nullptr, kT15},
    {"DATI.PROVINCIA-UNI", Src::DatiSingle, "PROVINCIA", nullptr, PaddedFormat(4)},
    {"DATI.CAP-UNI", Src::DatiSingle, "CAP", nullptr, PaddedFormat(7)},
    {"DATI.INDIRIZZO-UNI", Src::DatiSingle, "INDIRIZZO", nullptr, kT15},
    {"DATI.NCIVICO-UNI", Src::DatiSingle, "NCIVICO", nullptr, PaddedFormat(3)},
    {"DATI.FOTOVOLTAICOKW", Src::Dati, "FOTOVOLTAICOKW", nullptr, NumberFormat(1, 7)},
    {"DATI.ACCUMULOKW", Src::Dati, "ACCUMULOKW", nullptr, NumberFormat(1, 7)},
    {"DATI.CONDOMINIODENOMINAZIONE", Src::Dati, "CONDOMINIODENOMINAZIONE", nullptr, PaddedFormat(3)},
    {"DATI.RELAZIONELXCOMUNE", Src::Dati, "RELAZIONELXCOMUNE", nullptr, kT15},
    {"DATI.RELAZIONELXPROVINCIA", Src::Dati, "RELAZIONELXPROVINCIA", nullptr, PaddedFormat(4)},
    {"DATI.RELAZIONELXDATA", Src::Dati, "RELAZIONELXDATA", nullptr, DateFormat()},
    {"DATI.RELAZIONELXPROTOCOLLO", Src::Dati, "RELAZIONELXPROTOCOLLO", nullptr, kT15},
    {"DATI.DDIINILAV", Src::Dati, "DDIINILAV", nullptr, DateFormat()},
    {"DATI.SUPLORDADISPERDENTE", Src::Dati, "SUPLORDADISPERDENTE", nullptr, FixedFormat(2)},
    {"DATI.GRADIGIORNO", Src::Dati, "GRADIGIORNO", nullptr, PaddedFormat(5)},
    {"DATI.ZONACLIMATICA", Src::Dati, "ZONACLIMATICA", nullptr, PaddedFormat(5)},
    {"DATI.CLASSEANTE", Src::ClassOf, "CLASSEANTE", nullptr, PaddedFormat(5)},
    {"DATI.CLASSEPOST", Src::ClassOf, "CLASSEPOST", nullptr, PaddedFormat(5)},
    {"DATI.PREZZARIO", Src::Dati, "PREZZARIO", nullptr, PaddedFormat(30)},
    {"DATI.CODICEASSEVERAZIONESAL1", Src::Dati, "CODICEASSEVERAZIONESAL1", nullptr, PaddedFormat(25)},
    {"DATI.DATAASSEVERAZIONESAL1", Src::Dati, "DATAASSEVERAZIONESAL1", nullptr, DateFormat()},
    {"DATI.CODICEASSEVERAZIONESAL2", Src::Dati, "CODICEASSEVERAZIONESAL2", nullptr, PaddedFormat(25)},
    {"DATI.DATAASSEVERAZIONESAL2", Src::Dati, "DATAASSEVERAZIONESAL2", nullptr, DateFormat()},
    {"DATI.", Src::DatiPrefixed, nullptr, nullptr, TextFormat()},
    {"ECOBONUS1-SUPERFICI", Src::Surfaces, "ECOBONUS1", nullptr, TextFormat()},
    {"TRAINATICOMUNI-SUPERFICI", Src::Surfaces, "TRAINATICOMUNI", nullptr, TextFormat()},
    {"LUOGO", Src::Place, nullptr, nullptr, PaddedFormat(25)},
    {"DATA", Src::PrintDate, nullptr, nullptr, DateFormat()},
    {"ECOBONUS1-RISPARMIO", Src::DatiIfWork, "ECOBONUS1RISPARMIO", "ECOBONUS1", kAmount},
    {"ECOBONUS1-SPESAAMMISSIBILE", Src::SwornIfWork, "ECOBONUS1-SPESAAMMISSIBILE", "ECOBONUS1", kAmount},
    {"ECOBONUS1-IMPORTOLAVORIIVATO", Src::SwornIfWork, "ECOBONUS1-IMPORTOLAVORIIVATO", "ECOBONUS1", kAmount},
    {"ECOBONUS1-SAL", Src::SwornIfWork, "ECOBONUS1-SAL", "ECOBONUS1", kAmount},
    {"ECOBONUS2-RISPARMIOIMPIANTI", Src::DatiIfWork, "ECOBONUS2RISPARMIOIMPIANTI", "ECOBONUS2", kAmount},
    {"ECOBONUS2-RISPARMIOCOLLETTORI", Src::DatiIfWork, "ECOBONUS2RISPARMIOCOLLETTORI", "ECOBONUS2", kAmount},
    {"ECOBONUS2-SPESAAMMISSIBILE", Src::SwornIfWork, "ECOBONUS2-SPESAAMMISSIBILE", "ECOBONUS2", kAmount},
    {"ECOBONUS2-IMPORTOLAVORIIVATO", Src::SwornIfWork, "ECOBONUS2-IMPORTOLAVORIIVATO", "ECOBONUS2", kAmount},
    {"ECOBONUS2-SAL", Src::SwornIfWork, "ECOBONUS2-SAL", "ECOBONUS2", kAmount},
    {"TRAINATICOMUNI%1-SPESAAMMISSIBILE", Src::SwornIfWork, "TRAINATICOMUNI%1-SPESAAMMISSIBILE", "TRAINATICOMUNI%1",
     kAmount, false, true},
    {"TRAINATICOMUNI%1-IMPORTOLAVORIIVATO", Src::SwornIfWork, "TRAINATICOMUNI%1-IMPORTOLAVORIIVATO",
     "TRAINATICOMUNI%1", kAmount, false, true},
    {"TRAINATICOMUNI%1-SAL", Src::SwornIfWork, "TRAINATICOMUNI%1-SAL", "TRAINATICOMUNI%1", kAmount, false, true},
    {"TRAINATICOMUNI%1-SALFINALE", Src::SwornIfWork, "TRAINATICOMUNI%1-SAL", "TRAINATICOMUNI%1", kAmount, false,
     true},
    {"PARTICOMUNI.TOTALEIVATO", Src::CommonTotal, nullptr, nullptr, kAmount},
    {"PARTIPRIVATE.TOTALEIVATO", Src::PrivateTotal, nullptr, nullptr, kAmount},
    {"PARTICOMUNI.SAL1", Src::CommonSal, nullptr, nullptr, kAmount},
    {"PARTICOMUNI.SAL2", Src::CommonSal, nullptr, nullptr, kAmount},
    {"PARTICOMUNI.SALFINALE", Src::CommonSal, nullptr, nullptr, kAmount},
    {"PARTIPRIVATE.SAL1", Src::PrivateSal, nullptr, nullptr, kAmount},
    {"PARTIPRIVATE.SAL2", Src::PrivateSal, nullptr, nullptr, kAmount},
    {"PARTIPRIVATE.SALFINALE", Src::PrivateSal, nullptr, nullptr, kAmount},
    {"ASSEVERAZIONE.SAL1", Src::Asseverated, nullptr, nullptr, kAmount},
    {"ASSEVERAZIONE.SAL2", Src::Asseverated, nullptr, nullptr, kAmount},
    {"ASSEVERAZIONE.SALFINALE", Src::Asseverated, nullptr, nullptr, kAmount},
    {"PARTICOMUNI.SAL", Src::CommonSal, nullptr, nullptr, kAmount, true},
    {"PARTIPRIVATE.SAL", Src::PrivateSal, nullptr, nullptr, kAmount, true},
    {"ASSEVERAZIONE.SAL", Src::Asseverated, nullptr, nullptr, kAmount, true},
    {"SAL-NUMERO", Src::SalNumber, nullptr, nullptr, NumberFormat(0, 13)},
    {"SAL-DATA", Src::SalDate, nullptr, nullptr, DateFormat()},
    {"APE-ANTE-POST-INTERVENTI", Src::Authors, nullptr, nullptr, TextFormat()},
};

// ---- the general part's check boxes

enum class Cond { Type1, Centralised, Type2, Type3, Type2or3, Constrained, Work, Filled, CommonSurfaces, ProfessionalFlag,
                  // CommonWork asks for the common sworn row as well as the intervention, Work for
                  // the intervention alone.
                  CommonWork };

// The check box counterpart of TextRow; a row whose condition needs no field leaves Field null.
struct BoxRow {
  const char* Name;
  Cond When;
  const char* Field;  // the DATI or PROFESSIONISTA field, or the work code
  bool PerDriven = false;
};

// Where a template repeats a question, each box has its own name and row with the same condition,
// such as CHECK1 and CHECK16, so a change to one usually belongs in its twin too.
const BoxRow kGeneralBoxes[] = {
    {"CHECK1", Cond::Type1, nullptr},
    {"CHECK16", Cond::Type1, nullptr},
    {"CHECK2", Cond::Centralised, nullptr},
    {"CHECK17", Cond::Centralised, nullptr},
    {"CHECK3", Cond::Type2, nullptr},
    {"CHECK4", Cond::Type3, nullptr},
    {"CHECK18", Cond::Type2or3, nullptr},
    {"CHECK5", Cond::Constrained, nullptr},
    {"CHECK6", Cond::Work, "ECOBONUS1"},
    {"CHECK7", Cond::Work, "ECOBONUS2"},
    {"CHECK8", Cond::Filled, "ECOBONUS2CALDAIECONDENSAZIONE"},
    {"CHECK9", Cond::Filled, "ECOBONUS2PDCELETTRICHE"},
    {"CHECK10", Cond::Filled, "ECOBONUS2PDCGAS"},
    {"CHECK11", Cond::Filled, "ECOBONUS2SISTEMIIBRIDI"},
    {"CHECK12", Cond::Filled, "ECOBONUS2MICROGENERAZIONE"},
    {"CHECK13", Cond::Filled, "ECOBONUS2COLLETTORISOLARI"},
    {"CHECK14", Cond::Filled, "ECOBONUS2TELERISCALDAMENTO"},
    {"CHECK15", Cond::Filled, "ECOBONUS2BIOMASSE"},
    {"CHECKCOMUNI1-1", Cond::CommonSurfaces, nullptr},
    {"CHECKCOMUNI1-2", Cond::Filled, "TRAINATICOMUNIINFISSI"},
    {"CHECKCOMUNI3-1", Cond::Filled, "TRAINATICOMUNIGENERATORIARIACALDA"},
    {"CHECKCOMUNI3-1bis", Cond::Filled, "TRAINATICOMUNIGENERATORIARIACALDA"},
    {"CHECKCOMUNI3-2", Cond::Filled, "TRAINATICOMUNIBIOMASSE"},
    {"CHECKCOMUNI3-2bis", Cond::Filled, "TRAINATICOMUNIBIOMASSE"},
    {"CHECKCOMUNI3-3", Cond::Filled, "TRAINATICOMUNISCALDAACQUA"},
    {"CHECKCOMUNI3-3bis", Cond::Filled, "TRAINATICOMUNISCALDAACQUA"},
    {"CHECKPOLIZZAUSED", Cond::ProfessionalFlag, "ASSICURAZIONESBGIAUSED"},
    {"CHECKCOMUNI%1", Cond::CommonWork, "TRAINATICOMUNI%1", true},
};

// The common and private totals of S.A.L. n (step 4 of the general part).
struct SwornTotals {
  // False when Sworn has no row for unit 0. The four amounts then stay 0, and the placeholders
  // read directly from that row print blank.
  bool CommonRow = false;
  double CommonTotal = 0, CommonSal = 0, PrivateTotal = 0, PrivateSal = 0;
};

// Besides returning the totals it leaves Sworn on the common row, which GeneralValue relies on.
// Nothing may move Sworn between this call and the last text of the general part.
SwornTotals ReadTotals(AsseverationSources& S) {
  SwornTotals t;
  t.CommonRow = FindSwornRow(S.Sworn, 0);
  if (!t.CommonRow) return t;
  t.CommonTotal = Number(S.Sworn, "PARTICOMUNI-TOTALEIVATO");
  t.CommonSal = Number(S.Sworn, "PARTICOMUNI-SAL");
  t.PrivateTotal = Number(S.Sworn, "PARTIPRIVATE-TOTALEIVATO");
  t.PrivateSal = Number(S.Sworn, "PARTIPRIVATE-SAL");
  // A single-unit building has no common parts to declare, so its common amounts move to the
  // private side. With a common total of 10000 and a private one of 5000 it prints 0 and 15000.
  // The sum of the two SAL amounts is unchanged by the move. The additions must come before the
  // common values are cleared.
  if (!IsMultiUnitType(Tipologia(S.Dati))) {
    t.PrivateTotal += t.CommonTotal;
    t.PrivateSal += t.CommonSal;
    t.CommonTotal = t.CommonSal = 0;
  }
  return t;
}

// The DATI fields beginning with ECOBONUS or TRAINATI, in the table's order.
void AddPrefixedDatiFields(TDataSet& Dati, std::vector<PlaceholderText>& Texts) {
  // Names are taken from the table itself, so a field added to DATI with one of the two prefixes
  // gets its placeholder without a change here. TRAINATI also covers the fields beginning with
  // TRAINATICOMUNI.
  corvane::TFields& fields = Dati.Fields();
  for (int i = 0; i < fields.Count(); ++i) {
    const TField* f = fields[i];
    const QString name = QString::fromStdString(f->FieldName());
    if (!name.startsWith(QLatin1String("ECOBONUS")) && !name.startsWith(QLatin1String("TRAINATI"))) continue;
    PlaceholderFormat format = TextFormat();
    switch (f->DataType()) {
      case corvane::ftBCD:
      case corvane::ftFloat:
      case corvane::ftCurrency:
        // A BCD field passes its own Size as the first argument, so Size 4 gives NumberFormat(4,
        // 7); float and currency fields use 2.
        format = NumberFormat(f->DataType() == corvane::ftBCD ? f->Size() : 2, 7);
        break;
      case corvane::ftSmallint:
      case corvane::ftInteger:
      case corvane::ftWord:
      case corvane::ftLargeint:
      case corvane::ftAutoInc: format = NumberFormat(0, 5); break;
      // Other types keep the plain text format set before the switch.
      default: break;
    }
    Texts.push_back({QStringLiteral("DATI.") + name, FormatFieldValue(format, f)});
  }
}

// FieldName and Work arrive with %1 already replaced by the driven number; the patterns in Row
// must not be used for lookups. Row.Format is ignored by the sources that build their own text or
// date: Surfaces, PrintDate, SalDate and Authors.
QString GeneralValue(const TextRow& Row, const QString& FieldName, const QString& Work, AsseverationSources& S,
                     const std::set<QString>& Works, const SwornTotals& T) {
  const std::string field = FieldName.toStdString();
  const bool multi = IsMultiUnitType(Tipologia(S.Dati));
  switch (Row.Source) {
    case Src::Professional: return FormatFieldValue(Row.Format, S.Professional.FieldByName(field));
    case Src::Dati: return FormatFieldValue(Row.Format, S.Dati.FieldByName(field));
    // This case and the next are complementary, so one template can carry both address blocks:
    // TIPOLOGIA 4 fills the -COND names and blanks the -UNI ones, TIPOLOGIA 2 does the reverse.
    case Src::DatiMulti:
      return multi ? FormatFieldValue(Row.Format, S.Dati.FieldByName(field)) : BlankValue(Row.Format);
    case Src::DatiSingle:
      return !multi ? FormatFieldValue(Row.Format, S.Dati.FieldByName(field)) : BlankValue(Row.Format);
    case Src::ClassOf: return QStringLiteral("classe ") + FormatFieldValue(Row.Format, S.Dati.FieldByName(field));
    case Src::PolicyUses: return FormatValue(Row.Format, PolicyUsesText(Text(S.Professional, field)));
    case Src::Surfaces: return Surfaces(S.Dati, field);
    case Src::Place: return FormatValue(Row.Format, S.Place);
    case Src::PrintDate: return FormatDateValue(S.PrintDate);
    // The intervention decides, not the field: a saving still stored in DATI for an intervention
    // that has no row prints blank.
    case Src::DatiIfWork:
      return Works.count(Work) ? FormatFieldValue(Row.Format, S.Dati.FieldByName(field)) : BlankValue(Row.Format);
    case Src::SwornIfWork:
      // ReadTotals left Sworn on the common row.
      if (!T.CommonRow || !Works.count(Work)) return BlankValue(Row.Format);
      // Reached only with a common row. Without one, the search has run Sworn to its end and there
      // is no current row for FieldByName to read.
      return FormatFieldValue(Row.Format, S.Sworn.FieldByName(field));
    case Src::CommonTotal: return FormatValue(Row.Format, T.CommonTotal);
    case Src::PrivateTotal: return FormatValue(Row.Format, T.PrivateTotal);
    case Src::CommonSal: return FormatValue(Row.Format, T.CommonSal);
    case Src::PrivateSal: return FormatValue(Row.Format, T.PrivateSal);
    case Src::Asseverated: return FormatValue(Row.Format, T.CommonSal + T.PrivateSal);
    case Src::SalNumber: return FormatValue(Row.Format, double(S.SalNumber));
    case Src::SalDate: return FormatDateValue(S.SalDate);
    case Src::Authors: return CertificateAuthorsText(S.OrgChart);
    // GeneralPartLists expands this row itself and does not pass it here; the empty string below
    // would be its value.
    case Src::DatiPrefixed: break;
  }
  return {};
}

// Decides the tick of one box, with Field already expanded like the names in GeneralValue.
// TIPOLOGIA 4 counts as multi-unit for the texts but meets none of the type conditions here.
bool GeneralBox(const BoxRow& Row, const QString& Field, AsseverationSources& S, const std::set<QString>& Works,
                const SwornTotals& T) {
  const int type = Tipologia(S.Dati);
  switch (Row.When) {
    case Cond::Type1: return type == 1;
    case Cond::Centralised: return Flag(S.Dati, "CENTRALIZZATO");
    case Cond::Type2: return type == 2;
    case Cond::Type3: return type == 3;
    case Cond::Type2or3: return type == 2 || type == 3;
    case Cond::Constrained: return Flag(S.Dati, "IMMOBILEVINCOLATO");
    case Cond::Work: return Works.count(Field) > 0;
    case Cond::Filled: return Filled(S.Dati, Field.toStdString());
    case Cond::CommonSurfaces: return SurfacesFilled(S.Dati, "TRAINATICOMUNI");
    case Cond::ProfessionalFlag: return Flag(S.Professional, Field.toStdString());
    case Cond::CommonWork: return T.CommonRow && Works.count(Field) > 0;
  }
  return false;
}

// ---- the unit part

// R's field of Suffix: DATI's "TRAINATI" + Suffix for the common rows, else
// UNITA's Suffix.
struct UnitRecord {
  // Held by reference and read at its current row; the record never moves it.
  TDataSet& Table;
  bool Common;
  // Name("INFISSI") gives TRAINATIINFISSI for the common rows and INFISSI for a unit, which lets
  // UnitPartLists use one list of suffixes for both tables.
  std::string Name(const char* Suffix) const { return (Common ? "TRAINATI" : "") + std::string(Suffix); }
  // The arv:: qualifier is needed, because inside the struct the member Text hides the free
  // function.
  QString Text(const char* Suffix) const { return arv::Text(Table, Name(Suffix)); }
  bool Filled(const char* Suffix) const { return IsFilled(Text(Suffix)); }
  const TField* Field(const char* Suffix) const { return Table.FieldByName(Name(Suffix)); }
};

// Each suffix serves twice, as the field to read through UnitRecord and as the end of the
// placeholder name TRAINATI-suffix. These are copied as text.
constexpr const char* kUnitWorks[] = {"CALDAIECONDENSAZIONE", "GENERATORIARIACALDA", "PDCELETTRICHE", "PDCGAS",
                                      "SISTEMIIBRIDI",        "SCALDAACQUA",         "MICROGENERAZIONE", "BIOMASSE",
                                      "COLLETTORISOLARI"};
// Used like kUnitWorks, but the values go through the amount format.
constexpr const char* kUnitSavings[] = {"RISPARMIOOPACHE", "RISPARMIOINFISSI", "RISPARMIOSCHERMATURE",
                                        "RISPARMIOIMPIANTI", "RISPARMIOCOLLETTORI"};
// CHECKUNITA4 to CHECKUNITA13.
constexpr const char* kUnitBoxFields[] = {"INFISSI",       "SCHERMATURE", "CALDAIECONDENSAZIONE", "GENERATORIARIACALDA",
                                          "PDCELETTRICHE", "PDCGAS",      "SISTEMIIBRIDI",        "SCALDAACQUA",
                                          "MICROGENERAZIONE", "BIOMASSE"};

}  // namespace

// The single place that decides between condominium and single-unit treatment, for the address
// blocks and for the shift of common totals.
bool IsMultiUnitType(int Tipologia) { return Tipologia == 1 || Tipologia == 4; }

// Each line of Uses holds tab-separated columns: a code, then an insured amount. The lines
// "A<tab>1000", an empty one and "B<tab>x" give item 1 with code A and its amount, and item 2 with
// only code B. An empty Uses gives an empty string.
QString PolicyUsesText(const QString& Uses) {
  QStringList out;
  int line = 0;
  // The two-character line end stands first in the pattern so that it is taken as one break rather
  // than two.
  for (const QString& text : Uses.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    // Skipped before the counter is raised, so empty lines leave no hole in the numbering.
    if (text.isEmpty()) continue;
    const QStringList columns = text.split(QLatin1Char('\t'));
    QString item = QString::number(++line) + QStringLiteral(") Cod. ") + columns.first();
    double amount = 0;
    // A missing or unparsable second column drops the amount wording, but the code is still
    // listed.
    if (columns.size() > 1 && ItalianFormat::TryParseFloat(columns[1], amount))
      item += QStringLiteral(", importo assicurato: ") + ItalianFormat::FormatFloat(amount, FloatFormat::Number, 18, 2) +
              QStringLiteral(" euro;");
    out << item;
  }
  return out.join(QStringLiteral("\r\n"));
}

// Both lookups must run before the test, as they set the two flags. When the signer wrote both
// certificates a single short phrase replaces the list; otherwise there is a line for each
// certificate, in which the signer appears as "da me medesimo" and another author by the
// description found.
QString CertificateAuthorsText(TDataSet& OrgChart) {
  bool anteSelf = false, postSelf = false;
  const QString ante = DescribeOrgChartMember(OrgChart, QStringLiteral("REDATTORE APE ANTE INTERVENTO"), anteSelf, false);
  const QString post = DescribeOrgChartMember(OrgChart, QStringLiteral("REDATTORE APE POST INTERVENTO"), postSelf, false);
  if (anteSelf && postSelf) return QStringLiteral("redatti da me medesimo");
  // The plus binds tighter than the conditional, so ante and post are appended only in the branch
  // for another author. The parentheses around each conditional keep it apart from the rest of the
  // sum.
  return QStringLiteral("redatti da:\r\n") +
         (anteSelf ? QStringLiteral("APE ante intervento: da me medesimo") : QStringLiteral("APE ante intervento: ") + ante) +
         QStringLiteral("\r\n") +
         (postSelf ? QStringLiteral("APE post intervento: da me medesimo") : QStringLiteral("APE post intervento: ") + post);
}

// Codes and totals are read once, before either loop, because every row may depend on them and
// ReadTotals also positions Sworn.
PlaceholderLists GeneralPartLists(AsseverationSources& S) {
  PlaceholderLists lists;
  const std::set<QString> works = WorkCodes(S.Interventions);
  const SwornTotals totals = ReadTotals(S);
  for (const TextRow& row : kGeneralTexts) {
    // For the final S.A.L. no entry is made at all, so such a token would stay in the document as
    // it stands, whereas a blank value would remove it.
    if (row.Interim && S.SalNumber == 3) continue;
    if (row.Source == Src::DatiPrefixed) {
      AddPrefixedDatiFields(S.Dati, lists.Texts);
      continue;
    }
    // A driven row yields twelve entries, an ordinary one a single entry. For k = 3,
    // TRAINATICOMUNI%1-SAL reads the sworn field TRAINATICOMUNI3-SAL, provided the code
    // TRAINATICOMUNI3 is among the interventions; absent numbers still get an entry, with a blank
    // value.
    for (int k = 1; k <= (row.PerDriven ? 12 : 1); ++k) {
      // Null patterns become empty strings. The number is put in only for driven rows, whose Name,
      // Field and Work must therefore all contain %1, as arg warns about a text without a marker.
      const auto expand = [&](const char* Pattern) {
        const QString text = QString::fromLatin1(Pattern ? Pattern : "");
        return row.PerDriven ? text.arg(k) : text;
      };
      lists.Texts.push_back(
          {expand(row.Name), GeneralValue(row, expand(row.Field), expand(row.Work), S, works, totals)});
    }
  }
  for (const BoxRow& row : kGeneralBoxes)
    for (int k = 1; k <= (row.PerDriven ? 12 : 1); ++k) {
      // For the driven row Field is an intervention code, so it takes the same number as the name:
      // CHECKCOMUNI5 looks for TRAINATICOMUNI5.
      const QString name = QString::fromLatin1(row.Name), field = QString::fromLatin1(row.Field ? row.Field : "");
      lists.Boxes.push_back({row.PerDriven ? name.arg(k) : name,
                             GeneralBox(row, row.PerDriven ? field.arg(k) : field, S, works, totals)});
    }
  return lists;
}

// UnitId 0 means the common rows, read from DATI; any other id reads UNITA at its current row,
// which the caller must have set to that unit, since nothing here moves it. Interventions is
// walked without a test of the unit, so it must already hold only the rows that belong to this
// part.
PlaceholderLists UnitPartLists(AsseverationSources& S, int64_t UnitId) {
  PlaceholderLists lists;
  auto& texts = lists.Texts;
  const UnitRecord r{UnitId == 0 ? S.Dati : S.Units, UnitId == 0};
  if (UnitId >= 1) {
    for (const char* field : {"FOGLIO", "MAPPALE", "SUB"})
      texts.push_back({QStringLiteral("UNITA.") + QLatin1String(field),
                       FormatFieldValue(PaddedFormat(15), S.Units.FieldByName(field))});
    texts.push_back({QStringLiteral("UNITA-SOGGETTIBENEFICIARI"),
                     FormatValue(PaddedFormat(30), BeneficiaryTaxCodes(S.Subjects, Text(S.Units, "IDSOGGETTIBENEFICIARI")))});
  } else {
    // The common rows have no cadastral data or beneficiaries; the empty values make these tokens
    // vanish from the text.
    for (const char* name : {"UNITA.FOGLIO", "UNITA.MAPPALE", "UNITA.SUB", "UNITA-SOGGETTIBENEFICIARI"})
      texts.push_back({QString::fromLatin1(name), QString()});
  }

  // The unit's interventions and its sworn row of S.A.L. n.
  std::set<QString> works;
  // Thirteen places so that the driven numbers 1 to 12 index directly; place 0 is unused.
  std::vector<double> finalAmounts(13, 0.0);
  for (S.Interventions.First(); !S.Interventions.Eof(); S.Interventions.Next()) {
    const QString code = Text(S.Interventions, "CAMPO");
    works.insert(code);
    // The final amount is taxable base plus VAT: 1000 and 100 on the TRAINATI3 row put 1100 into
    // place 3. It is assigned, not accumulated, so with a repeated code the last row counts.
    for (int k = 1; k <= 12; ++k)
      if (code == Numbered("TRAINATI%1", k))
        finalAmounts[k] = Number(S.Interventions, "SALFINALEIMPONIBILE") + Number(S.Interventions, "SALFINALEIVA");
  }
  // Sworn must stay on this row until TRAINATI-SAL has been read below.
  const bool swornRow = FindSwornRow(S.Sworn, UnitId);
  // Tests the sworn row first and then the intervention; both the driven amounts and boxes 14 and
  // 21 depend on it.
  const auto drivenHolds = [&](int K) { return swornRow && works.count(Numbered("TRAINATI%1", K)) > 0; };

  texts.push_back({QStringLiteral("TRAINATI-SUPERFICI"), Surfaces(r.Table, r.Common ? "TRAINATI" : "")});
  for (const char* suffix : {"INFISSI", "SCHERMATURE"})
    texts.push_back({QStringLiteral("TRAINATI-") + QLatin1String(suffix), r.Text(suffix)});
  for (const char* suffix : kUnitSavings)
    texts.push_back({QStringLiteral("TRAINATI-") + QLatin1String(suffix), FormatFieldValue(kAmount, r.Field(suffix))});
  for (const char* suffix : kUnitWorks)
    texts.push_back({QStringLiteral("TRAINATI-") + QLatin1String(suffix), r.Text(suffix)});
  // These two fields have the same name in DATI and UNITA, without the TRAINATI prefix, so they
  // are read from the table directly and not through r.Field.
  for (const char* field : {"FOTOVOLTAICOKW", "ACCUMULOKW"})
    texts.push_back({QStringLiteral("TRAINATI-") + QLatin1String(field),
                     FormatFieldValue(kAmount, r.Table.FieldByName(field))});
  // Only DATI supplies this value; for a single unit it prints blank.
  texts.push_back({QStringLiteral("TRAINATI-POTENZAANTE"),
                   r.Common ? FormatFieldValue(kAmount, S.Dati.FieldByName("TRAINATIPOTENZAANTE")) : BlankValue(kAmount)});
  // The placeholder name is also the name of the sworn field, so the two must be kept identical.
  for (int k = 1; k <= 12; ++k) {
    const QString name = Numbered("TRAINATI%1-IMPORTOLAVORIIVATO", k);
    texts.push_back({name, drivenHolds(k) ? FormatFieldValue(kAmount, S.Sworn.FieldByName(name.toStdString()))
                                          : BlankValue(kAmount)});
  }
  // Taken from the intervention rows summed above, unlike TRAINATICOMUNI%1-SALFINALE of the
  // general part, which comes from the sworn row.
  for (int k = 1; k <= 12; ++k)
    texts.push_back({Numbered("TRAINATI%1-SALFINALE", k),
                     drivenHolds(k) ? FormatValue(kAmount, finalAmounts[k]) : BlankValue(kAmount)});
  // Without a sworn row this is a real 0 and prints as a formatted amount, not as a blank.
  const double drivenSal = swornRow ? Number(S.Sworn, "TRAINATI-SAL") : 0;
  texts.push_back({QStringLiteral("TRAINATI-SALFINALE"), FormatValue(kAmount, drivenSal)});
  // Left out for the final S.A.L., the same rule as the Interim rows of the general part.
  if (S.SalNumber != 3) texts.push_back({QStringLiteral("TRAINATI-SAL"), FormatValue(kAmount, drivenSal)});

  // Check boxes; CHECKUNITA3 to 18 again under their "bis" names.
  std::vector<bool> ticked(22, false);
  // The index is the number in the box's name, so place 0 stays unused. Boxes 1 and 2 tell a real
  // unit from the common rows and are never both ticked.
  ticked[1] = UnitId > 0;
  ticked[2] = UnitId == 0;
  ticked[3] = SurfacesFilled(r.Table, r.Common ? "TRAINATI" : "");
  // The position in kUnitBoxFields fixes the box: INFISSI at 0 ticks CHECKUNITA4 and BIOMASSE at 9
  // ticks CHECKUNITA13. Reordering that list would tick the wrong boxes.
  for (int i = 0; i < 10; ++i) ticked[4 + i] = r.Filled(kUnitBoxFields[i]);
  // Follows driven intervention 8 and its sworn row, not a field of the unit, as box 21 does with
  // intervention 11.
  ticked[14] = drivenHolds(8);
  // BUILDING1 to BUILDING3 go to boxes 15 to 17; for the common rows the second is read from
  // TRAINATIBUILDING2 and ticks CHECKUNITA16.
  for (int i = 1; i <= 3; ++i) {
    const std::string building = "BUILDING" + std::to_string(i);
    ticked[14 + i] = Flag(r.Table, r.Name(building.c_str()));
  }
  ticked[18] = r.Filled("COLLETTORISOLARI");
  ticked[19] = Number(r.Table, "FOTOVOLTAICOKW") > 0;
  ticked[20] = Number(r.Table, "ACCUMULOKW") > 0;
  ticked[21] = drivenHolds(11);
  for (int k = 1; k <= 21; ++k) lists.Boxes.push_back({Numbered("CHECKUNITA%1", k), ticked[k]});
  // The second names carry the same ticks, so a template may show the same question twice; boxes
  // 1, 2 and 19 to 21 have no such twin.
  for (int k = 3; k <= 18; ++k) lists.Boxes.push_back({Numbered("CHECKUNITA%1bis", k), ticked[k]});
  return lists;
}

// The closing dollar sign keeps a name from matching the start of a longer one: $DATI.COMUNE$ does
// not occur inside $DATI.COMUNE-COND$. Replacements run one after another, texts before boxes, so
// a value that itself contained a later token would have it replaced too.
void ApplyPlaceholderLists(TerControl& Ter, const PlaceholderLists& Lists) {
  const auto dollars = [](const QString& Name) { return QLatin1Char('$') + Name + QLatin1Char('$'); };
  for (const PlaceholderText& t : Lists.Texts) ReplaceAllInTer(Ter, dollars(t.Name), t.Value);
  for (const PlaceholderBox& b : Lists.Boxes) ReplaceWithCheckBox(Ter, dollars(b.Name), b.Ticked);
}

}  // namespace arv
