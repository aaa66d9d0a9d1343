/*
 * Turns the current row of a professional's table into running Italian text. RowText is the single
 * way to the fields and reads anything unavailable as empty, which lets both descriptions decide
 * clause by clause what to write. Each description appends its clauses in reading order, so moving
 * a statement changes the sentence. Optional clauses hang on one key field, such as the town for
 * an address, and the other fields of the clause are then written as they are.
 */
#include "app/documents/basetexts/professional_texts.h"

#include "app/store/italian_texts.h"
#include "engine/dataset/dataset.h"

namespace arv {
namespace {

QString Text(corvane::TDataSet& Table, const char* Field) { return RowText(Table, Field); }

// The comparison is case-sensitive, so both the text and the words must be in upper case. Being a
// prefix test, it also accepts a longer title such as "GEOMETRA" followed by other words.
bool StartsWithAny(const QString& Upper, std::initializer_list<const char*> Words) {
  for (const char* word : Words)
    if (Upper.startsWith(QLatin1String(word))) return true;
  return false;
}

// A 16-character fiscal code in groups of 3, 3, 5 and 5; any other as stored.
QString GroupedFiscalCode(const QString& Code) {
  // For example "ABCDEFGHIJKLMNOP" becomes "ABC DEF GHIJK LMNOP", while an 11-character code is
  // returned unchanged.
  if (Code.size() != 16) return Code;
  return Code.mid(0, 3) + u' ' + Code.mid(3, 3) + u' ' + Code.mid(6, 5) + u' ' + Code.mid(11, 5);
}

// The label goes away together with an empty value, so no bare ", fax " is left in the sentence.
QString IfSet(const char* Label, const QString& Value) {
  return Value.isEmpty() ? QString() : QString::fromUtf8(Label) + Value;
}

}  // namespace

QString RowText(corvane::TDataSet& Table, const char* Field) {
  // Eof counts as having no row, even though the fields may still show the last record after a
  // loop has run Next to the end.
  if (!Table.Active() || Table.Eof()) return {};
  corvane::TField* field = Table.FindField(Field);
  if (field == nullptr || field->IsNull()) return {};
  return QString::fromStdString(field->AsString());
}

QString DescribeProfessionalForText(corvane::TDataSet& P, bool ShortForm) {
  const QString title = Text(P, "TITOLOPROFESSIONALE");
  // Upper case serves only to pick the article; the title is written as stored.
  const QString upper = title.toUpper();
  QString text;
  // The short form puts the article in front: "Architetto" gives "L'Architetto" and "Geometra"
  // gives "Il Geometra". A title outside both lists gets no article, as in the long form.
  if (!ShortForm)
    text = title + u' ' + Text(P, "NOME");
  else if (StartsWithAny(upper, {"ARCHITETTO", "INGEGNERE", "AGENTE IMMOBILIARE"}))
    text = QStringLiteral("L'") + title + u' ' + Text(P, "NOME");
  else if (StartsWithAny(upper, {"DOTTORE AGRONOMO", "GEOMETRA", "PERITO"}))
    text = QStringLiteral("Il ") + title + u' ' + Text(P, "NOME");
  else
    text = title + u' ' + Text(P, "NOME");
  text += u' ' + Text(P, "COGNOME-RAGSOC");

  // An estate agent's register clause is held back and added at the very end, after the fiscal
  // code, whereas other registers follow the name directly. The title must equal "Agente
  // Immobiliare" exactly, unlike the case-blind prefix test above.
  QString agentRegister;
  const QString albo = Text(P, "ALBO");
  if (!ShortForm && !albo.isEmpty()) {
    if (title == QLatin1String("Agente Immobiliare"))
      agentRegister = QStringLiteral(", iscritto nella ") + albo + QStringLiteral(" al n. ") + Text(P, "NUMEROALBO");
    else
      text += QStringLiteral(", iscritto all'") + albo + QStringLiteral(" al numero ") + Text(P, "NUMEROALBO");
  }
  const QString town = Text(P, "LSEDELEG");
  if (!town.isEmpty()) {
    text += QStringLiteral(", con studio in ") + LowerCaseAccents(town) + QStringLiteral(" (") + Text(P, "PSEDELEG") +
            u')';
    // The street is written only within the town's clause, so a street without a town does not
    // appear.
    const QString street = Text(P, "ISEDELEG");
    if (!street.isEmpty()) text += QStringLiteral(", ") + street + u' ' + Text(P, "NCIVICOSEDELEG");
  }
  if (!ShortForm)
    text += IfSet(", tel. ", Text(P, "TELEFONO")) + IfSet(", fax ", Text(P, "FAX")) +
            IfSet(", e-mail ", Text(P, "EMAIL")) + IfSet(", partita IVA ", Text(P, "PIVA"));
  const QString code = Text(P, "CODFIS");
  if (!code.isEmpty()) text += QStringLiteral(", codice fiscale ") + GroupedFiscalCode(code);
  return text + agentRegister;
}

QString DescribeProfessionalForAsseveration(corvane::TDataSet& P) {
  // Anything but "MASCHILE" selects the feminine endings, both for the birth clause and for the
  // register clause.
  const bool man = Text(P, "SESSO") == QLatin1String("MASCHILE");
  QString text = (Text(P, "COGNOME-RAGSOC") + u' ' + Text(P, "NOME")).trimmed();
  const QString birthTown = Text(P, "LDINAS");
  if (!birthTown.isEmpty())
    text += QString::fromUtf8(man ? " nato a " : " nata a ") + LowerCaseAccents(birthTown) +
            QStringLiteral(" (prov. ") + Text(P, "PDINAS") + u')' + QStringLiteral(" il ") + Text(P, "DDINAS");
  // The code is written as stored here, without the grouping of the letter form.
  text += QStringLiteral(", codice fiscale ") + Text(P, "CODFIS");
  const QString home = Text(P, "LDIRES");
  if (!home.isEmpty())
    text += QStringLiteral(", residente a ") + LowerCaseAccents(home) + QStringLiteral(", CAP ") + Text(P, "CAPDIRES") +
            QStringLiteral(", (prov. ") + Text(P, "PDIRES") + u')' + QStringLiteral(", in ") + Text(P, "IDIRES") +
            QStringLiteral(" n. ") + Text(P, "NCIVICODIRES");
  const QString studio = Text(P, "LSEDELEG");
  if (!studio.isEmpty())
    text += QStringLiteral(", con studio sito a ") + LowerCaseAccents(studio) + QStringLiteral(", CAP ") +
            Text(P, "CAPSEDELEG") + QStringLiteral(", (prov. ") + Text(P, "PSEDELEG") + u')' +
            QStringLiteral(", in ") + Text(P, "ISEDELEG") + QStringLiteral(" n. ") + Text(P, "NCIVICOSEDELEG");
  text += QString::fromUtf8(man ? ", iscritto " : ", iscritta ") + QStringLiteral("all'") + Text(P, "ALBO") +
          QStringLiteral(" con il numero ") + Text(P, "NUMEROALBO");
  return text;
}

}  // namespace arv
