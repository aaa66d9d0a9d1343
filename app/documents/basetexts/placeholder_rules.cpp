// The placeholder resolver of ComposeBaseTextLogic: one table of
// (placeholder, rule) in the order the checks run.
#include <QDate>

#include "app/documents/basetexts/compose_base_text_logic.h"
#include "app/documents/basetexts/professional_texts.h"
#include "app/store/date_texts.h"
#include "app/store/document_texts.h"
#include "app/store/italian_format.h"
#include "app/store/italian_texts.h"
#include "app/store/pratica_document.h"
#include "engine/dataset/corvane_table.h"

namespace arv {
namespace {

using C = ComposeBaseTextLogic;

// A null table reads as empty, just like the closed table, missing field or null field that
// RowText handles. Under Use::Replace and Use::WholeText an empty value leaves the placeholder
// standing in the text.
QString Text(corvane::TDataSet* Table, const char* Field) { return Table ? RowText(*Table, Field) : QString(); }

corvane::TDataSet* Dati(C& L) { return L.fPraticaForm.CorvaneTableDATI; }
corvane::TDataSet* Professional(C& L) { return L.fPraticaForm.CorvaneTablePROFESSIONISTA; }
// Subjects and Units dereference their pointers, so both tables must exist when a rule asks for
// them. Dati and Professional hand the pointer on, and Text and ShortDate accept null.
corvane::TCorvaneTable& Subjects(C& L) { return *L.fPraticaForm.CorvaneTableSOGGETTI; }
corvane::TCorvaneTable& Units(C& L) { return *L.fPraticaForm.CorvaneTableUNITA; }

// Puts SOGGETTI back where it stood.
class SubjectPosition {
 public:
  explicit SubjectPosition(C& L) : table_(Subjects(L)), mark_(table_.Bookmark()) {}
  ~SubjectPosition() {
    // An empty or no longer valid bookmark cannot be returned to; the cursor then stays wherever
    // the guarded code left it.
    if (!mark_.empty() && table_.BookmarkValid(mark_)) table_.GotoBookmark(mark_);
  }

 private:
  // The declaration order matters: mark_ is initialised from table_, so table_ has to come first.
  corvane::TCorvaneTable& table_;
  corvane::TBookmark mark_;
};

QString ShortDate(corvane::TDataSet* Table, const char* Field) {
  corvane::TField* field = Table ? Table->FindField(Field) : nullptr;
  // A missing table, a missing field and a null all become 0, so DateTextOrSlashes cannot tell
  // them apart.
  return DateTextOrSlashes(field == nullptr || field->IsNull() ? 0 : field->AsDateTime());
}

// The word for the checked subjects: Man or Woman for one (only "MASCHILE"
// picks Man), Several for more; empty for none.
QString ByChecked(C& L, const char* Man, const char* Woman, const char* Several) {
  const std::vector<QString> tags = L.CheckedTags();
  if (tags.empty()) return {};
  if (tags.size() > 1) return QString::fromUtf8(Several);
  // LocateSubject moves the SOGGETTI cursor, and the rules that read the current row would
  // otherwise see another subject. The guard is needed only here, since the returns above move
  // nothing.
  SubjectPosition keep(L);
  // A subject that is not found gets the Woman word too, as does one whose SESSO is empty.
  const bool man = L.LocateSubject(tags.front()) && Text(&Subjects(L), "SESSO") == QLatin1String("MASCHILE");
  return QString::fromUtf8(man ? Man : Woman);
}

QString SubjectDescription(C& L) {
  // The privacy notice ignores the check marks and describes the current SOGGETTI row, so the
  // caller has to place the cursor on the right subject before resolving.
  if (L.IsPrivacyNotice()) return DescribeSubject(Subjects(L), false, false, true, false, false).trimmed();
  const std::vector<QString> tags = L.CheckedTags();
  if (tags.empty()) return {};
  if (tags.size() == 1) {
    // This branch has no SubjectPosition, so SOGGETTI stays on the located subject.
    // $DIRETTO-INTERESSATO$, which comes later in the table, reads the current row and would then
    // see this one.
    if (!L.LocateSubject(tags.front())) return {};
    if (L.IsPlanningRecordsProxy()) return DescribeSubject(Subjects(L), false, false, false, false, true);
    return QStringLiteral("- ") + DescribeSubject(Subjects(L), false, false, true, false, false);
  }
  SubjectPosition keep(L);
  QString text;
  for (const QString& tag : tags)
    if (L.LocateSubject(tag))
      text += QStringLiteral("- ") + DescribeSubject(Subjects(L), false, false, true, false, false) +
              QStringLiteral("\r\n");
  // Each located subject ends in a line break, and trimming drops the last one: two subjects give
  // "- A", a break, "- B". A tag that is not found adds nothing.
  return text.trimmed();
}

QString RequesterTown(C& L) {
  SubjectPosition keep(L);
  corvane::TCorvaneTable& s = Subjects(L);
  // The first row with RICHIEDENTE true decides and the scan stops there, even when its town is
  // empty. The guard restores the cursor on both ways out.
  for (s.First(); !s.Eof(); s.Next()) {
    corvane::TField* requester = s.FindField("RICHIEDENTE");
    if (requester == nullptr || requester->IsNull() || !requester->AsBoolean()) continue;
    // A natural person is placed by the LDIRES town, anyone else by LSEDELEG, so a requester
    // stored with "BERGAMO" in the matching field gives "Bergamo".
    const bool person = Text(&s, "NATURA") == QLatin1String("PERSONA FISICA");
    return LowerCaseAccents(Text(&s, person ? "LDIRES" : "LSEDELEG"));
  }
  return {};
}

QString CadastralOfSubject(C& L) {
  // Only TIPOLOGIA "1" narrows the units to a beneficiary, and then to the first checked subject
  // alone. Any other value describes the units without looking at the check marks.
  if (Text(Dati(L), "TIPOLOGIA") != QLatin1String("1")) return DescribeCadastralUnits(Units(L), false);
  const std::vector<QString> tags = L.CheckedTags();
  return tags.empty() ? QString() : DescribeBeneficiaryUnits(Units(L), tags.front(), false);
}

QString InsuranceCap(C& L) {
  corvane::TField* field = Professional(L) ? Professional(L)->FindField("ASSICURAZIONEMASSIMALE") : nullptr;
  // Null gives an empty value and so keeps the placeholder, whereas a stored zero counts as set
  // and is formatted.
  if (field == nullptr || field->IsNull()) return {};
  return ItalianFormat::FormatFloat(field->AsFloat(), FloatFormat::Currency, 18, field->Size());
}

// How a rule's value enters the text.
enum class Use {
  Replace,    // every occurrence, when the value is set
  WholeText,  // the value is the whole text, when set
  Emptying,   // the value is the whole text, even when empty
};

// Value is a plain function pointer, so the lambdas in kRules cannot capture anything; whatever
// they need has to come through L.
struct Rule {
  const char* Name;
  Use How;
  QString (*Value)(C& L);
};

// Here "table" is the name of an accessor such as Dati, called anew at each resolution. FIELD
// gives the text as stored, while PROPER passes it through LowerCaseAccents, turning "BERGAMO"
// into "Bergamo".
#define FIELD(table, field) [](C& L) { return Text(table(L), field); }
#define PROPER(table, field) [](C& L) { return LowerCaseAccents(Text(table(L), field)); }

// The order is part of the behaviour, because each rule works on the text the earlier ones left.
// An OGGETTO value holding "$PREZZARIO$" is resolved further down, but one holding "$COMUNE$"-like
// text with no rule stays. The closing $ keeps names apart: "$DATI-CATASTALI$" does not match
// inside "$DATI-CATASTALI-SOGGETTO$".
const Rule kRules[] = {
    {"$ILSOTTOSCRITTOPROFESSIONISTA$", Use::WholeText,
     [](C& L) {
       // Here masculine is the default, the reverse of ByChecked: an empty SESSO gives "Il
       // sottoscritto".
       return QString::fromUtf8(Text(Professional(L), "SESSO") == QLatin1String("FEMMINILE") ? "La sottoscritta"
                                                                                           : "Il sottoscritto");
     }},
    {"$DATI-PROFESSIONISTA$", Use::Replace,
     [](C& L) { return DescribeProfessionalForText(*Professional(L), L.IsPlanningRecordsProxy()).trimmed(); }},
    {"$DATI-PROFESSIONISTA-ASSEVERAZIONE$", Use::Replace,
     [](C& L) { return DescribeProfessionalForAsseveration(*Professional(L)).trimmed(); }},
    {"$DATI-SOGGETTO$", Use::Replace, [](C& L) { return L.IsPdf() ? QString() : SubjectDescription(L); }},
    {"$OGGETTO$", Use::Replace, FIELD(Dati, "OGGETTO")},
    {"$COMUNE-IMMOBILE$", Use::Replace, PROPER(Dati, "COMUNE")},
    {"$INDIRIZZO-IMMOBILE$", Use::Replace,
     [](C& L) { return LowerCaseAccents(Text(Dati(L), "INDIRIZZO") + QStringLiteral(", ") + Text(Dati(L), "NCIVICO")); }},
    {"$NOME-CONDOMINIO$", Use::Replace, FIELD(Dati, "CONDOMINIODENOMINAZIONE")},
    {"$CODICEFISCALE-CONDOMINIO$", Use::Replace, FIELD(Dati, "CONDOMINIOCODFIS")},
    {"$DATI-CATASTALI$", Use::Replace, [](C& L) { return DescribeCadastralUnits(Units(L), false); }},
    {"$DATI-CATASTALI-SOGGETTO$", Use::Replace, CadastralOfSubject},
    {"$DATI-CATASTALI-ENEA-COND$", Use::Replace,
     [](C& L) { return DescribeUnitsWithBeneficiaries(Units(L), Subjects(L), false); }},
    {"$DATI-CATASTALI-ENEA-UNI$", Use::Replace,
     [](C& L) { return DescribeUnitsWithBeneficiaries(Units(L), Subjects(L), false); }},
    {"$INTESTA-IMMOBILE$", Use::WholeText,
     [](C& L) { return ByChecked(L, "quale intestatario", "quale intestataria", "quali intestatari"); }},
    {"$BENEFICIARIO$", Use::WholeText, [](C& L) { return ByChecked(L, "beneficiario", "beneficiaria", "beneficiari"); }},
    {"$INFORMATO$", Use::WholeText, [](C& L) { return ByChecked(L, "informato", "informata", "informati"); }},
    {"$LUOGOSTUDIO$", Use::Replace, PROPER(Professional, "LSEDELEG")},
    {"$DATASTAMPA$", Use::Replace,
     [](C& L) {
       // The date stays 0 when PrintDate is not valid, and that 0 is what DateToLongText receives.
       TDateTime date = 0;
       if (L.PrintDate.isValid())
         ItalianFormat::TryEncodeDate(L.PrintDate.year(), L.PrintDate.month(), L.PrintDate.day(), date);
       return DateToLongText(date);
     }},
    {"$LUOGOSTAMPA$", Use::Replace, RequesterTown},
    {"$ILSOTTOSCRITTO$", Use::WholeText,
     [](C& L) { return ByChecked(L, "il sottoscritto", "la sottoscritta", "i sottoscritti"); }},
    {"$DALSOTTOSCRITTO$", Use::WholeText,
     [](C& L) { return ByChecked(L, "dal sottoscritto", "dalla sottoscritta", "dai sottoscritti"); }},
    {"$INTESTAZIONE-RAGIONESOCIALE$", Use::Replace,
     [](C& L) { return Text(Professional(L), "COGNOME-RAGSOC") + u' ' + Text(Professional(L), "NOME"); }},
    {"$INTESTAZIONE-SEDE$", Use::Replace, FIELD(Professional, "LSEDELEG")},
    {"$INTESTAZIONE-PROVINCIA$", Use::Replace, FIELD(Professional, "PSEDELEG")},
    {"$INTESTAZIONE-CAP$", Use::Replace, FIELD(Professional, "CAPSEDELEG")},
    {"$INTESTAZIONE-INDIRIZZO$", Use::Replace, FIELD(Professional, "ISEDELEG")},
    {"$INTESTAZIONE-NCIVICO$", Use::Replace, FIELD(Professional, "NCIVICOSEDELEG")},
    {"$INTESTAZIONE-CODICEFISCALE$", Use::Replace, FIELD(Professional, "CODFIS")},
    {"$INTESTAZIONE-PARTITAIVA$", Use::Replace, FIELD(Professional, "PIVA")},
    {"$INTESTAZIONE-TELEFONO$", Use::Replace, FIELD(Professional, "TELEFONO")},
    {"$INTESTAZIONE-FAX$", Use::Replace, FIELD(Professional, "FAX")},
    {"$INTESTAZIONE-EMAIL$", Use::Replace, FIELD(Professional, "EMAIL")},
    {"$INTESTAZIONE-SITOWEB$", Use::Replace, FIELD(Professional, "SITOWEB")},
    {"$INTESTAZIONE-TITOLARE-PRIVACY$", Use::Replace, [](C& L) { return L.SystemText("TITOLAREPRIVACY"); }},
    {"$DIRETTO-INTERESSATO$", Use::WholeText,
     [](C& L) {
       // This reads the current SOGGETTI row, not the checked subjects, so that each copy of a
       // privacy notice can agree with its own subject. Companies and persons without "FEMMINILE"
       // get the masculine form.
       corvane::TDataSet* s = &Subjects(L);
       const bool woman = Text(s, "NATURA") == QLatin1String("PERSONA FISICA") &&
                          Text(s, "SESSO") == QLatin1String("FEMMINILE");
       return QString::fromUtf8(woman ? "diretta interessata" : "diretto interessato");
     }},
    {"$NUMERO-UNITA$", Use::Emptying,
     [](C& L) {
       // For a TIPOLOGIA other than "1" or "4" the empty result, combined with Use::Emptying,
       // wipes the whole text instead of leaving the placeholder visible.
       const QString type = Text(Dati(L), "TIPOLOGIA");
       if (type != QLatin1String("1") && type != QLatin1String("4")) return QString();
       return QString::number(Units(L).RecordCount());
     }},
    {"$DATASAL1$", Use::Replace, [](C& L) { return ShortDate(Dati(L), "DATAEMISSIONESAL1"); }},
    {"$DATASAL2$", Use::Replace, [](C& L) { return ShortDate(Dati(L), "DATAEMISSIONESAL2"); }},
    {"$DATASALFINALE$", Use::Replace, [](C& L) { return ShortDate(Dati(L), "DATAEMISSIONESALFINALE"); }},
    {"$PREZZARIO$", Use::Replace, FIELD(Dati, "PREZZARIO")},
    {"$ASSICURAZIONEPRESSO$", Use::Replace, FIELD(Professional, "ASSICURAZIONEPRESSO")},
    {"$ASSICURAZIONENUMERO$", Use::Replace, FIELD(Professional, "ASSICURAZIONENUMERO")},
    {"$ASSICURAZIONEDATA$", Use::Replace, [](C& L) { return ShortDate(Professional(L), "ASSICURAZIONEDATA"); }},
    {"$ASSICURAZIONEMASSIMALE$", Use::Replace, InsuranceCap},
    {"$PROVINCIA-IMMOBILE$", Use::Replace, FIELD(Dati, "PROVINCIA")},
};

#undef FIELD
#undef PROPER

}  // namespace

// The names come from the same table the resolver walks, in the same order, so a new rule shows up
// here without further work.
QStringList BaseTextPlaceholderNames() {
  QStringList names;
  for (const Rule& rule : kRules) names << QString::fromLatin1(rule.Name);
  return names;
}

// Makes a single pass over kRules. No rule runs twice, so a value that contains its own
// placeholder cannot start an endless replacement. The parameter hides the helper function Text
// inside this method.
QString ComposeBaseTextLogic::ResolvePlaceholderText(const QString& Text) {
  QString text = Text;
  for (const Rule& rule : kRules) {
    const QString name = QString::fromLatin1(rule.Name);
    // Values are computed only for placeholders that occur. This spares the table scans and cursor
    // moves, and rules that dereference the professional's table need it only when the text names
    // them.
    if (!text.contains(name, Qt::CaseInsensitive)) continue;
    const QString value = rule.Value(*this);
    switch (rule.How) {
      case Use::Replace:
        // The composition hands over the match in the case it was written.
        text = ReplacePlaceholderIfSet(text, text.mid(text.indexOf(name, 0, Qt::CaseInsensitive), name.size()), value,
                                       QString());
        break;
      case Use::WholeText:
        // The text around the placeholder is dropped as well: "$BENEFICIARIO$ X" with two checked
        // subjects becomes just "beneficiari". With nothing checked the text stays as it is.
        if (!value.isEmpty()) text = value;
        break;
      // After an empty value no later rule can match, so the result stays empty.
      case Use::Emptying: text = value; break;
    }
  }
  return text;
}

}  // namespace arv
