/*
 * Writes the Italian phrases that documents use for people, companies, professionals and cadastral
 * units, and changes tagged or placeholder text in documents. Pieces such as birth, residence and
 * address bring their own leading separator and are empty when their main field is empty, so the
 * describing functions simply add them up. The bold forms are RTF and escape their text once, at
 * the end; the plain forms are not escaped. Functions that walk the units put the table back on
 * its record, while the subject list and the org chart search leave their table where they
 * stopped. Beneficiaries come as a text list of subject keys with optional quotas, resolved by
 * lookup in the subjects table.
 */
#include "app/store/document_texts.h"

#include <QStringList>
#include <algorithm>
#include <string>
#include <vector>

#include "app/store/date_texts.h"
#include "app/store/italian_texts.h"
#include "app/store/number_texts.h"
#include "app/store/rich_text.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/dataset.h"
#include "engine/storage/win1252.h"

namespace arv {
namespace {

// Also the separator on which DescribeGraffati splits its input, not only the one written between
// list items.
const QString kCrLf = QStringLiteral("\r\n");

// The field's text; a column the table lacks reads as empty.
QString Text(corvane::TDataSet& Table, const char* Field) {
  corvane::TField* field = Table.FindField(Field);
  if (field == nullptr || field->IsNull()) return {};
  return QString::fromStdString(field->AsString());
}

// Only the exact text MASCHILE counts; any other value, an empty one or a missing column gives the
// feminine wording.
bool IsMan(corvane::TDataSet& Table) { return Text(Table, "SESSO") == QLatin1String("MASCHILE"); }
QString Gendered(corvane::TDataSet& Table, const char* Man, const char* Woman) {
  return QString::fromUtf8(IsMan(Table) ? Man : Woman);
}

// " (" + province + ")" when set, and unless IncludeAbroad, not "EE".
QString ProvinceInBrackets(const QString& Province, bool IncludeAbroad) {
  // "EE" is treated as the mark of a place abroad: "MI" gives " (MI)", while "EE" gives nothing
  // unless IncludeAbroad is set.
  if (Province.isEmpty() || (!IncludeAbroad && Province == QLatin1String("EE"))) return {};
  return QStringLiteral(" (") + Province + u')';
}

QString FiscalCodeText(const QString& Code) {
  // A 16-character code is split 3-3-5-5, so "ABCDEF12G34H567I" becomes "ABC DEF 12G34 H567I".
  // Other lengths are written whole. An empty code would leave the bare label, so callers test for
  // it first.
  if (Code.size() != 16) return QStringLiteral(", codice fiscale ") + Code;
  return QStringLiteral(", codice fiscale ") + Code.mid(0, 3) + u' ' + Code.mid(3, 3) + u' ' + Code.mid(6, 5) + u' ' +
         Code.mid(11, 5);
}

// The birth piece of a person; Town gives the town text.
QString BirthPiece(corvane::TDataSet& Table, const QString& Town, bool ProvinceAlways) {
  // The town decides the whole piece: without it the date of birth is not written either.
  if (Text(Table, "LDINAS").isEmpty()) return {};
  const QString province = Text(Table, "PDINAS");
  const bool abroad = province == QLatin1String("EE");
  // Italian uses "in" before a country and "a" before a town, hence the choice by province.
  QString piece = Gendered(Table, abroad ? ", nato in " : ", nato a ", abroad ? ", nata in " : ", nata a ") + Town +
                  ProvinceInBrackets(province, ProvinceAlways);
  corvane::TField* date = Table.FindField("DDINAS");
  // A stored date of 0 also comes back as empty text, so " il giorno " is never left without a
  // date.
  const QString dateText = date == nullptr || date->IsNull() ? QString() : DateToLongText(date->AsDateTime());
  if (!dateText.isEmpty()) piece += QStringLiteral(" il giorno ") + dateText;
  return piece;
}

// ", " + street and " n. " + number, when the street is set.
QString AddressPiece(const QString& Street, const QString& Number) {
  // A house number without a street is dropped.
  if (Street.isEmpty()) return {};
  return QStringLiteral(", ") + Street + (Number.isEmpty() ? QString() : QStringLiteral(" n. ") + Number);
}

QString ResidencePiece(corvane::TDataSet& Table, const QString& Town, bool ProvinceAlways) {
  // The test reads the raw field, while Town is the text the caller has already prepared for
  // printing.
  if (Text(Table, "LDIRES").isEmpty()) return {};
  return QStringLiteral(", residente in ") + Town + ProvinceInBrackets(Text(Table, "PDIRES"), ProvinceAlways) +
         AddressPiece(Text(Table, "IDIRES"), Text(Table, "NCIVICODIRES"));
}

// Label carries its own separator, so an empty value removes both the label and the comma before
// it.
QString IfSet(const char* Label, const QString& Value) {
  return Value.isEmpty() ? QString() : QString::fromUtf8(Label) + Value;
}

// The name in bold followed by the rest, escaped, or both plain.
QString Compose(const QString& Name, const QString& Rest, bool Bold) {
  if (!Bold) return Name + Rest;
  // Escaping happens here, so the parts must arrive unescaped or their backslashes would be
  // doubled. No space follows "\b0": a Rest that is not empty begins with a comma, which ends the
  // control word. A letter or digit there would be read as part of it.
  return QStringLiteral("\\b ") + RtfEscape(Name) + QStringLiteral("\\b0") + RtfEscape(Rest);
}

QString DescribeCompany(corvane::TDataSet& S, bool Bold, bool CopyClause) {
  QString rest;
  if (const QString town = Text(S, "LSEDELEG"); !town.isEmpty()) {
    rest += QStringLiteral(", con sede legale in ") + LowerCaseAccents(town) +
            ProvinceInBrackets(Text(S, "PSEDELEG"), true) +
            AddressPiece(Text(S, "ISEDELEG"), Text(S, "NCIVICOSEDELEG"));
  }
  if (const QString court = Text(S, "TRIBUNALE"); !court.isEmpty()) {
    // The company register and R.E.A. numbers belong to the court clause and are left out when
    // TRIBUNALE is empty.
    rest += QStringLiteral(", iscritta presso il Tribunale di ") + court + IfSet(", Reg. Imp. ", Text(S, "REGIMP")) +
            IfSet(", R.E.A. n. ", Text(S, "REA"));
  }
  // A company's code is written as stored, without the grouping used for persons.
  rest += IfSet(", codice fiscale ", Text(S, "CODFIS")) + IfSet(", partita IVA ", Text(S, "PIVA"));
  if (const QString legal = Text(S, "LEGALI"); !legal.isEmpty()) {
    rest += QStringLiteral(", rappresentata da ") + legal;
    if (CopyClause)
      rest += QStringLiteral(", del quale si allega fotocopia semplice di un documento identificativo in corso di validità");
  }
  rest += IfSet(", ", Text(S, "NOTE"));
  // The plain text begins with a space before the name; the bold one does not.
  const QString name = Text(S, "COGNOME-RAGSOC");
  return Compose(Bold ? name : QStringLiteral(" ") + name, rest, Bold);
}

struct MaritalWords {
  const char* Value;
  const char* Man;
  const char* Woman;
};
// Value must equal the text in SCIVILE exactly; a status not listed here adds nothing to the
// description.
constexpr MaritalWords kMarital[] = {
    {"CONIUGATO/A COMUNIONE BENI", ", coniugato in regime di comunione dei beni",
     ", coniugata in regime di comunione dei beni"},
    {"CONIUGATO/A SEPARAZIONE BENI", ", coniugato in regime di separazione dei beni",
     ", coniugata in regime di separazione dei beni"},
    {"VEDOVO/A", ", vedovo", ", vedova"},
    {"DIVORZIATO/A", ", divorziato", ", divorziata"},
    {"SEPARATO/A LEGALMENTE", ", separato legalmente dal proprio coniuge", ", separata legalmente dal proprio coniuge"},
    {"CELIBE/NUBILE", ", celibe", ", nubile"},
};

QString IdentityDocumentPiece(corvane::TDataSet& S) {
  // Lower-cased for the sentence, and the comparison with "passaporto" below relies on it.
  const QString kind = Text(S, "TIPODOCCCF").toLower(), number = Text(S, "NUMDOCCCF");
  // The kind and the number are useless without each other, so one missing drops the whole piece.
  if (kind.isEmpty() || number.isEmpty()) return {};
  QString piece = QStringLiteral(", ") + kind + QStringLiteral(" n. ") + number;
  const QString issuer = Text(S, "AUTDOCCCF"), date = Text(S, "DATADOCCCF");
  // Issuer and date are written only as a pair, and the expiry date only after them.
  if (!issuer.isEmpty() && !date.isEmpty()) {
    // The participle agrees with the document: "passaporto" is masculine, and every other kind is
    // worded as feminine.
    piece += (kind == QLatin1String("passaporto") ? QStringLiteral(" rilasciato da ") : QStringLiteral(" rilasciata da ")) +
             issuer + QStringLiteral(" in data ") + date;
    piece += IfSet(" con scadenza il ", Text(S, "DATASCADENZACCF"));
  }
  return piece;
}

QString DescribePerson(corvane::TDataSet& S, bool Bold, bool ProvinceAlways, bool MaritalStatus, bool CopyClause,
                       bool IdentityDocument) {
  // Trimming removes the space left over when the surname or the first name is missing.
  const QString name = (Text(S, "COGNOME-RAGSOC") + u' ' + Text(S, "NOME")).trimmed();
  QString rest = BirthPiece(S, LowerCaseAccents(Text(S, "LDINAS")), ProvinceAlways) +
                 ResidencePiece(S, LowerCaseAccents(Text(S, "LDIRES")), ProvinceAlways);
  if (const QString code = Text(S, "CODFIS"); !code.isEmpty()) rest += FiscalCodeText(code);
  if (MaritalStatus) {
    const QString status = Text(S, "SCIVILE");
    for (const MaritalWords& words : kMarital)
      if (status == QLatin1String(words.Value)) rest += QString::fromUtf8(IsMan(S) ? words.Man : words.Woman);
  }
  // An empty nationality says nothing: the clause would end in nothing.
  if (const QString nation = Text(S, "NAZIONEDIRES");
      !nation.isEmpty() && !UpperCaseAccents(nation).contains(QLatin1String("ITALIA")))
    rest += QStringLiteral(", di cittadinanza ") + nation.toLower();
  // The copy clause takes precedence: with both options set, the details of the identity document
  // are not written.
  if (CopyClause) {
    rest += Gendered(S, ", del quale", ", della quale") +
            QStringLiteral(" si allega fotocopia semplice di un documento identificativo in corso di validità");
  } else if (IdentityDocument) {
    rest += IdentityDocumentPiece(S);
  }
  if (const QString legal = Text(S, "LEGALI"); !legal.isEmpty())
    rest += Gendered(S, ", rappresentato da ", ", rappresentata da ") + legal;
  rest += IfSet(", ", Text(S, "NOTE"));
  return Compose(name, rest, Bold).trimmed();
}

// Keeps the table's position and its controls disabled while alive.
class PositionGuard {
 public:
  // The bookmark is taken on construction, so the guard has to be created before the table is
  // moved.
  explicit PositionGuard(corvane::TDataSet& Table) : table_(Table), bookmark_(Table.Bookmark()) {
    table_.DisableControls();
  }
  ~PositionGuard() {
    // An exception leaving a destructor during unwinding would end the program, so a failed return
    // to the bookmark is dropped. The controls are enabled again in either case, which keeps the
    // disable and enable calls balanced.
    try {
      if (!bookmark_.empty()) table_.GotoBookmark(bookmark_);
    } catch (...) {
    }
    table_.EnableControls();
  }
  // A copy would enable the controls a second time for a single disable.
  PositionGuard(const PositionGuard&) = delete;
  PositionGuard& operator=(const PositionGuard&) = delete;

 private:
  corvane::TDataSet& table_;
  corvane::TBookmark bookmark_;
};

// " foglio F, particella M" + ", sub. S" + ", GRAFFATITESTO".
QString CadastralPiece(corvane::TDataSet& Units) {
  // Sheet and parcel are always written, sub and linked parcels only when set, as in " foglio 12,
  // particella 345, sub. 6". The leading space lets the piece follow "censito al", "così censito:"
  // or a dash directly.
  return QStringLiteral(" foglio ") + Text(Units, "FOGLIO") + QStringLiteral(", particella ") +
         Text(Units, "MAPPALE") + IfSet(", sub. ", Text(Units, "SUB")) + IfSet(", ", Text(Units, "GRAFFATITESTO"));
}

// The list forms over the pieces.
QString JoinUnitPieces(const QStringList& Pieces, bool AsList) {
  // The list form has no introduction: each piece becomes "- foglio ..." on its own line. With no
  // pieces it is empty, while the running form still returns "così censito:".
  if (AsList) {
    QStringList items;
    for (const QString& piece : Pieces) items << u'-' + piece;
    return items.join(kCrLf);
  }
  return QStringLiteral("così censito:") + Pieces.join(QStringLiteral(", "));
}

// The entries of a beneficiary list: key and quota.
struct Beneficiary {
  QString Key, Quota;
};
// "12<50>;15" gives key 12 with quota 50 and key 15 without a quota. Empty entries, such as the
// one after a trailing semicolon, are skipped.
std::vector<Beneficiary> BeneficiaryEntries(const QString& Ids) {
  std::vector<Beneficiary> entries;
  for (const QString& entry : Ids.split(u';', Qt::SkipEmptyParts)) {
    const qsizetype open = entry.indexOf(u'<');
    if (open < 0) {
      entries.push_back({entry, {}});
      continue;
    }
    const qsizetype close = entry.indexOf(u'>', open);
    // For "12<50>" open is 2 and close is 5, so 5 - 2 - 1 = 2 characters are taken. Without a
    // closing bracket the length -1 takes everything up to the end.
    entries.push_back({entry.left(open), entry.mid(open + 1, close < 0 ? -1 : close - open - 1)});
  }
  return entries;
}

// Field of the subject with IDUNICO Key; found is false when there is none.
QString SubjectField(corvane::TDataSet& Subjects, const QString& Key, const char* Field, bool& Found) {
  bool numeric = false;
  const qlonglong id = Key.trimmed().toLongLong(&numeric);
  Found = false;
  // A key that is not a whole number cannot match IDUNICO and counts as not found, without an
  // error.
  if (!numeric) return {};
  const corvane::TVariant ids[] = {corvane::TVariant(int64_t(id))};
  // The key itself is looked up first because a null result for Field alone could not tell a
  // missing subject from a subject whose field is empty.
  if (Subjects.Lookup("IDUNICO", {ids[0]}, "IDUNICO").IsNull()) return {};
  Found = true;
  // The subject exists, so Found stays true even though the table lacks the column.
  if (Subjects.FindField(Field) == nullptr) return {};
  const corvane::TVariant value = Subjects.Lookup("IDUNICO", {ids[0]}, Field);
  return value.IsNull() ? QString() : QString::fromStdString(value.AsString());
}

QString JoinPositive(const char* Label, corvane::TDataSet& Units, const char* Field) {
  corvane::TField* field = Units.FindField(Field);
  // A missing, null, zero or negative quota adds nothing, not even its label.
  if (field == nullptr || field->IsNull() || field->AsFloat() <= 0) return {};
  return QString::fromUtf8(Label) + QString::fromStdString(field->AsString());
}

// Upper- or lower-cases the letters A to Z only.
QString CaseAZ(const QString& Text, bool Upper) {
  if (Upper) return UpperCaseAZ(Text);
  QString result = Text;
  // The distance between the cases in ASCII is 32: 'A' is 65 and 'a' is 97. Accented capitals are
  // outside the range and stay as they are.
  for (QChar& c : result)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
  return result;
}

}  // namespace

QString RtfEscape(const QString& Text) {
  QString result;
  result.reserve(Text.size());
  for (const QChar c : Text) {
    const char16_t u = c.unicode();
    // Backslash and braces are RTF syntax; unescaped in a name, they would start a control word or
    // unbalance the groups.
    if (u == u'\\' || u == u'{' || u == u'}') {
      result += u'\\';
      result += c;
    } else if (u < 128) {
      result += c;
    } else {
      // Other characters are written as their Windows-1252 byte in hexadecimal, so "à" becomes
      // \'e0. One without such a byte is replaced by a question mark.
      const int byte = corvane::UnicodeToWin1252(u);
      if (byte < 0) {
        result += u'?';
      } else {
        result += QStringLiteral("\\'") + QString::asprintf("%02x", byte);
      }
    }
  }
  return result;
}

QString DescribeSubject(corvane::TDataSet& Subjects, bool Bold, bool ProvinceAlways, bool MaritalStatus,
                        bool CopyClause, bool IdentityDocument) {
  // Everything that is not exactly PERSONA FISICA, an empty value included, is described as a
  // company. For those the province, marital status and identity document options have no effect.
  if (Text(Subjects, "NATURA") != QLatin1String("PERSONA FISICA")) return DescribeCompany(Subjects, Bold, CopyClause);
  return DescribePerson(Subjects, Bold, ProvinceAlways, MaritalStatus, CopyClause, IdentityDocument);
}

QString DescribeSubjectsList(corvane::TDataSet& Subjects, bool Bold, bool ProvinceAlways, bool IdentityDocument,
                             bool AndBeforeLast) {
  // Lifts a range set on the table so that every subject is listed. The range is not put back, and
  // the table ends on the last row read.
  if (auto* table = dynamic_cast<corvane::TCorvaneTable*>(&Subjects)) table->CancelRange();
  Subjects.First();
  const int count = Subjects.RecordCount();
  QString result;
  // The count is taken once, before the loop, because the separators depend on knowing which row
  // is the last. The IsEmpty test stops the loop if the table has no current rows despite that
  // count.
  for (int row = 0; row < count && !Subjects.IsEmpty(); ++row) {
    const QString text = DescribeSubject(Subjects, Bold, ProvinceAlways, true, false, IdentityDocument);
    // With three subjects, row 1 is the last but one and row 2 the last.
    const bool last = row == count - 1, lastButOne = row == count - 2;
    if (Bold) {
      result += QStringLiteral("\\pard - ") + text;
      // The bold form always joins the last two subjects with " e"; AndBeforeLast matters only in
      // the plain form.
      if (!last) result += lastButOne ? QStringLiteral(" e\\par") : QStringLiteral(";\\par");
    } else {
      result += QStringLiteral(" - ") + text;
      if (!last) result += (lastButOne && AndBeforeLast ? QStringLiteral(" e") : QStringLiteral(";")) + kCrLf;
    }
    // No step after the last row, so the table stays on a record instead of reaching the end.
    if (!last) Subjects.Next();
  }
  return result;
}

QString DescribeProfessional(corvane::TDataSet& P, bool Bold, bool SkipPersonalData, bool NameOnly) {
  const QString name = (Text(P, "TITOLOPROFESSIONALE") + u' ' + Text(P, "NOME") + u' ' + Text(P, "COGNOME-RAGSOC"));
  // The trim here also removes the blank left by an empty professional title in the plain form.
  if (NameOnly) return Compose(name, {}, Bold).trimmed();
  QString rest;
  // Only birth, residence and tax codes are personal data here; the office, the register and the
  // insurance are still written.
  if (!SkipPersonalData) {
    // The false argument leaves out the "EE" province, so a birthplace abroad is written without
    // brackets.
    rest += BirthPiece(P, LowerCaseAccents(CleanPlaceName(Text(P, "LDINAS"))), false) +
            ResidencePiece(P, LowerCaseAccents(CleanPlaceName(Text(P, "LDIRES"))), false);
    if (const QString code = Text(P, "CODFIS"); !code.isEmpty()) rest += FiscalCodeText(code);
    rest += IfSet(", partita IVA ", Text(P, "PIVA"));
  }
  if (const QString town = Text(P, "LSEDELEG"); !town.isEmpty()) {
    rest += QStringLiteral(", con studio in ") + LowerCaseAccents(CleanPlaceName(town)) +
            ProvinceInBrackets(Text(P, "PSEDELEG"), true) +
            AddressPiece(Text(P, "ISEDELEG"), Text(P, "NCIVICOSEDELEG"));
  }
  if (const QString albo = Text(P, "ALBO"); !albo.isEmpty()) {
    rest += Gendered(P, ", iscritto", ", iscritta");
    // The article follows the register's noun: estate agents are enrolled "nella" theirs, all
    // others "all'" an albo.
    rest += (Text(P, "TITOLOPROFESSIONALE") == QLatin1String("Agente Immobiliare") ? QStringLiteral(" nella ")
                                                                                    : QStringLiteral(" all'")) +
            albo + QStringLiteral(" al n. ") + Text(P, "NUMEROALBO");
  }
  // Read outside the condition because the second policy below needs to know whether a first one
  // was written.
  const QString insurer = Text(P, "ASSICURAZIONEPRESSO");
  if (!insurer.isEmpty()) {
    rest += Gendered(P, ", assicurato", ", assicurata") + QStringLiteral(" con la compagnia ") + insurer +
            QStringLiteral(", polizza n. ") + Text(P, "ASSICURAZIONENUMERO") +
            QStringLiteral(", con scadenza in data ") + Text(P, "ASSICURAZIONEDATA");
  }
  if (const QString sbInsurer = Text(P, "ASSICURAZIONESBPRESSO"); !sbInsurer.isEmpty()) {
    // After a first policy the text goes on with " e assicurato per le finalità"; without one it
    // starts a new clause with ", assicurato".
    rest += (insurer.isEmpty() ? QStringLiteral(",") : QStringLiteral(" e")) +
            Gendered(P, " assicurato", " assicurata") +
            QStringLiteral(" per le finalità di cui al comma 14 del dell'art. 119 del D.L. 34/2020 con la compagnia ") +
            sbInsurer + QStringLiteral(", polizza n. ") + Text(P, "ASSICURAZIONESBNUMERO") +
            QStringLiteral(", con scadenza in data ") + Text(P, "ASSICURAZIONESBDATA");
  }
  if (!Bold) return (name.trimmed() + rest);
  // The same layout as Compose, with the name trimmed before the bold codes are put around it,
  // since a trim afterwards could not reach inside them.
  return (QStringLiteral("\\b ") + RtfEscape(name.trimmed()) + QStringLiteral("\\b0") + RtfEscape(rest));
}

QString DescribeCadastralUnits(corvane::TDataSet& Units, bool AsList) {
  if (Units.IsEmpty()) return {};
  // Callers may be in the middle of their own loop over this table, so the record they are on must
  // survive the walk below.
  PositionGuard guard(Units);
  // A single unit reads as one phrase, "censito al foglio 12, particella 345"; several units, or a
  // request for a list, take the joined form.
  if (Units.RecordCount() == 1 && !AsList) {
    Units.First();
    return QStringLiteral("censito al") + CadastralPiece(Units);
  }
  QStringList pieces;
  for (Units.First(); !Units.Eof(); Units.Next()) pieces << CadastralPiece(Units);
  return JoinUnitPieces(pieces, AsList);
}

QString DescribeUnitsWithBeneficiaries(corvane::TDataSet& Units, corvane::TDataSet& Subjects, bool AsList) {
  if (Units.IsEmpty()) return {};
  PositionGuard guard(Units);
  // Reads the unit that is current at the moment of the call, so it must be called once for each
  // row, after the table has moved there.
  const auto beneficiaries = [&] {
    const QString ids = Text(Units, "IDSOGGETTIBENEFICIARI");
    if (ids.isEmpty()) return QString();
    return QStringLiteral("; codice fiscale dei soggetti beneficiari delle detrazioni fiscali: ") +
           BeneficiaryTaxCodes(Subjects, ids);
  };
  if (Units.RecordCount() == 1 && !AsList) {
    Units.First();
    // The piece opens the text here, so its leading space is cut off.
    return CadastralPiece(Units).mid(1) + beneficiaries();
  }
  QStringList pieces;
  for (Units.First(); !Units.Eof(); Units.Next()) {
    pieces << CadastralPiece(Units) + JoinPositive("; quota millesimale involucro: ", Units, "MILLESIMI") +
                  JoinPositive("; quota millesimale impianti: ", Units, "MILLESIMIIMPIANTI") + beneficiaries();
  }
  return JoinUnitPieces(pieces, AsList);
}

QString DescribeBeneficiaryUnits(corvane::TDataSet& Units, const QString& SubjectId, bool AsList) {
  // The same results that JoinUnitPieces gives for no pieces, so an empty table and a subject
  // without units read alike.
  if (Units.IsEmpty()) return AsList ? QString() : QStringLiteral("così censito:");
  PositionGuard guard(Units);
  QStringList pieces;
  for (Units.First(); !Units.Eof(); Units.Next()) {
    for (const Beneficiary& entry : BeneficiaryEntries(Text(Units, "IDSOGGETTIBENEFICIARI"))) {
      // Keys are compared as text, so SubjectId must be written exactly as in the list: "7" does
      // not match "07". The break keeps a unit from appearing twice when its list repeats the
      // subject.
      if (entry.Key == SubjectId) {
        pieces << CadastralPiece(Units);
        break;
      }
    }
  }
  return JoinUnitPieces(pieces, AsList);
}

void DescribeCadastralKeys(corvane::TDataSet& Units, QString& Fogli, QString& Mappali, QString& Subs) {
  QStringList sheets, parcels, subs;
  // Keeps the first occurrence, so sheets and parcels come out in table order. The linear search
  // means the cost grows with the number of distinct values.
  const auto addDistinct = [](QStringList& List, const QString& Value) {
    if (!List.contains(Value)) List << Value;
  };
  // The guard lives only in this block: the table is back on its record before the texts are put
  // together.
  if (!Units.IsEmpty()) {
    PositionGuard guard(Units);
    for (Units.First(); !Units.Eof(); Units.Next()) {
      addDistinct(sheets, Text(Units, "FOGLIO"));
      addDistinct(parcels, Text(Units, "MAPPALE"));
      addDistinct(subs, Text(Units, "SUB"));
    }
  }
  Fogli = sheets.join(u',');
  Mappali = parcels.join(u',');
  // Numbers padded to five characters sort as numbers among the texts.
  const auto isNumber = [](const QString& Value) {
    bool ok = false;
    Value.toLongLong(&ok);
    return ok;
  };
  for (QString& sub : subs)
    if (isNumber(sub)) sub = sub.rightJustified(5, u'0');
  std::sort(subs.begin(), subs.end());
  const auto plain = [&](const QString& Value) {
    // Undoes the padding: "00003" is written as "3", and a sub that is not a number stays as it
    // is.
    return isNumber(Value) ? QString::number(Value.toLongLong()) : Value;
  };
  // More than five subs without a gap are shortened to a range: 1 to 6 gives 6 - 1 + 1 = 6, equal
  // to the count, and is written "1-6". Five subs are still listed one by one. An empty sub sorts
  // first and is not a number, so it also leads to the list form.
  if (subs.size() > 5 && isNumber(subs.first()) && isNumber(subs.last()) &&
      subs.last().toLongLong() - subs.first().toLongLong() + 1 == subs.size()) {
    Subs = plain(subs.first()) + u'-' + plain(subs.last());
    return;
  }
  QStringList written;
  for (const QString& sub : subs)
    if (!sub.isEmpty()) written << plain(sub);
  Subs = written.join(u',');
}

QString BeneficiaryTaxCodes(corvane::TDataSet& Subjects, const QString& Ids) {
  QString result;
  for (const Beneficiary& entry : BeneficiaryEntries(Ids)) {
    bool found = false;
    const QString code = SubjectField(Subjects, entry.Key, "CODFIS", found).trimmed();
    // Keys without a subject, such as those of deleted rows, are passed over without leaving a
    // separator.
    if (!found) continue;
    if (!result.isEmpty()) result += QStringLiteral(" - ");
    result += code;
  }
  return result;
}

QString DescribeBeneficiariesWithQuotas(corvane::TDataSet& Subjects, const QString& Ids, bool WithQuota,
                                        bool OnePerLine) {
  QString result;
  for (const Beneficiary& entry : BeneficiaryEntries(Ids)) {
    // Tested right after the first lookup; the later calls set it again for the same key, and
    // their result is not needed.
    bool found = false;
    const QString surname = SubjectField(Subjects, entry.Key, "COGNOME-RAGSOC", found);
    if (!found) continue;
    if (!result.isEmpty()) result += OnePerLine ? kCrLf : QStringLiteral(" - ");
    result += (surname + u' ' + SubjectField(Subjects, entry.Key, "NOME", found)).trimmed();
    const QString code = SubjectField(Subjects, entry.Key, "CODFIS", found).trimmed();
    if (!code.isEmpty()) result += QStringLiteral(" (") + code + u')';
    // A subject with the quota 50 ends in ": 50%"; the quota is copied as text, without checking
    // that it is a number.
    if (WithQuota && !entry.Quota.isEmpty()) result += QStringLiteral(": ") + entry.Quota + u'%';
  }
  return result;
}

QString DescribeGraffati(const QString& Text) {
  QStringList items;
  // Each line holds sheet, parcel and sub separated by tabs.
  for (const QString& line : Text.split(kCrLf)) {
    const QStringList columns = line.split(u'\t');
    // A line with fewer than three columns reads the missing ones as empty instead of going out of
    // bounds.
    const auto column = [&](int Index) { return Index < columns.size() ? columns[Index] : QString(); };
    const QString sheet = column(0), parcel = column(1), sub = column(2);
    if (sheet.isEmpty() && parcel.isEmpty() && sub.isEmpty()) continue;
    QString item;
    if (!sheet.isEmpty()) {
      // Columns 5, 12 and 3 give "foglio 5/12 sub. 3".
      item = QStringLiteral("foglio ") + sheet + (parcel.isEmpty() ? QString() : u'/' + parcel + u' ');
    } else if (!parcel.isEmpty()) {
      item = u' ' + parcel + u' ';
    }
    if (!sub.isEmpty()) item += QStringLiteral("sub. ") + sub + u' ';
    items << item.trimmed();
  }
  if (items.isEmpty()) return {};
  if (items.size() == 1) return (QStringLiteral("graffata alla particella ") + items.first()).trimmed();
  // The last item is taken out so that it can follow " e ": three items read "A, B e C".
  const QString last = items.takeLast();
  return (QStringLiteral("graffata alle particelle ") + items.join(QStringLiteral(", ")) + QStringLiteral(" e ") + last)
      .trimmed();
}

QString DescribeOrgChartMember(corvane::TDataSet& Table, const QString& Qualifica, bool& IsRedactor, bool Padded) {
  // Set before any return, so the caller never sees the flag of an earlier call.
  IsRedactor = false;
  if (Table.IsEmpty()) return {};
  // The current record is kept when it already has the role, which lets a caller choose among
  // several members with the same one. Otherwise the first match from the top is taken and the
  // table stays there; with no match it is left at the end.
  if (Text(Table, "QUALIFICA").compare(Qualifica, Qt::CaseInsensitive) != 0) {
    bool found = false;
    for (Table.First(); !Table.Eof(); Table.Next()) {
      if (Text(Table, "QUALIFICA").compare(Qualifica, Qt::CaseInsensitive) == 0) {
        found = true;
        break;
      }
    }
    if (!found) return {};
  }
  corvane::TField* redactor = Table.FindField("TECNICOREDATTORE");
  IsRedactor = redactor != nullptr && !redactor->IsNull() && redactor->AsBoolean();
  // The form for printed blanks: every label is written, and the width given with each field is
  // handed to TextOrPad for its filler.
  if (Padded) {
    const auto pad = [&](const char* Field, int Width) { return TextOrPad(Text(Table, Field), Width); };
    corvane::TField* birth = Table.FindField("DDINAS");
    // A missing birth date is passed as 0, which gives the blank date placeholder.
    const QString birthDate = DateTextOrBlank(birth == nullptr || birth->IsNull() ? 0 : birth->AsDateTime());
    return pad("NOMINATIVO", 15) + QStringLiteral(", nato/a a ") + pad("LDINAS", 15) + QStringLiteral(", (prov. ") +
           pad("PDINAS", 4) + QStringLiteral(") il ") + birthDate + QStringLiteral(", codice fiscale ") +
           pad("CODFIS", 15) + QStringLiteral(", residente a ") + pad("LDIRES", 15) + QStringLiteral(", CAP ") +
           pad("CAPDIRES", 7) + QStringLiteral(", (prov. ") + pad("PDIRES", 4) + QStringLiteral("), in ") +
           pad("IDIRES", 15) + QStringLiteral(" n. ") + pad("NCIVICODIRES", 15) +
           QStringLiteral(", con studio sito a ") + pad("LSEDELEG", 15) + QStringLiteral(", CAP ") +
           pad("CAPSEDELEG", 7) + QStringLiteral(", (prov. ") + pad("PSEDELEG", 4) + QStringLiteral("), in ") +
           pad("ISEDELEG", 15) + QStringLiteral(" n. ") + pad("NCIVICOSEDELEG", 15) +
           QStringLiteral(", iscritto all'") + pad("ALBO", 15) + QStringLiteral(" con il numero ") +
           pad("NUMEROALBO", 15);
  }
  QString text = (Text(Table, "TITOLOPROFESSIONALE") + u' ' + Text(Table, "NOMINATIVO")).trimmed();
  if (const QString town = Text(Table, "LSEDELEG"); !town.isEmpty()) {
    text += QStringLiteral(", con studio in ") + LowerCaseAccents(town) + QStringLiteral(" (") +
            Text(Table, "PSEDELEG") + u')';
    if (const QString street = Text(Table, "ISEDELEG"); !street.isEmpty())
      text += QStringLiteral(", ") + street + u' ' + Text(Table, "NCIVICOSEDELEG");
  }
  return text + IfSet(", tel. ", Text(Table, "TELEFONO")) + IfSet(", e-mail ", Text(Table, "EMAIL")) +
         IfSet(", partita IVA ", Text(Table, "PIVA")) + IfSet(", codice fiscale ", Text(Table, "CODFIS"));
}

void ApplyTextCaseTags(IRichText& Document) {
  enum Transform { kFirstUpper, kUpper, kLower, kUpperSpaced };
  // The bracket is part of each tag, so "TuttoMaiuscolo[" does not match inside
  // "TuttoMaiuscoloSpaziato[".
  const std::pair<const char*, Transform> tags[] = {{"PrimaLetteraMaiuscola[", kFirstUpper},
                                                    {"TuttoMaiuscolo[", kUpper},
                                                    {"TuttoMinuscolo[", kLower},
                                                    {"TuttoMaiuscoloSpaziato[", kUpperSpaced}};
  for (const auto& [tagText, transform] : tags) {
    const QString tag = QString::fromLatin1(tagText);
    // The text is read again on every turn because each replacement shifts the positions after it.
    // The loop ends since every turn removes a tag and its bracket.
    for (;;) {
      const QString text = Document.Text();
      const qsizetype start = text.indexOf(tag);
      if (start < 0) break;
      // The first closing bracket ends the tag, so the tagged text cannot itself contain one.
      const qsizetype close = text.indexOf(u']', start + tag.size());
      if (close < 0) break;  // nothing closes this tag: leave it as it is
      const QString inner = text.mid(start + tag.size(), close - start - tag.size());
      QString replacement;
      switch (transform) {
        case kFirstUpper:
          // Only the first character changes, and the others keep their case. Empty brackets are
          // simply removed.
          replacement = CaseAZ(inner.left(1), true) + inner.mid(1);
          break;
        case kUpper:
          replacement = CaseAZ(inner, true);
          break;
        case kLower:
          replacement = CaseAZ(inner, false);
          break;
        case kUpperSpaced:
          // Each character other than a space is followed by one: "via roma" becomes "V I A  R O M
          // A", where the wider gap still separates the words.
          for (const QChar c : CaseAZ(inner, true)) replacement += c == u' ' ? QString(c) : QString(c) + u' ';
          replacement = replacement.trimmed();
          break;
      }
      // The selection runs from the tag's first letter through the closing bracket: for
      // "TuttoMaiuscolo[abc]" that is 15 + 3 + 1 = 19 characters. Offsets in Text() serve as
      // selection positions, so an IRichText must count both in the same way.
      Document.SetSelection(int(start), int(close - start + 1));
      Document.ReplaceSelection(replacement);
    }
  }
}

QString ReplacePlaceholderIfSet(const QString& Text, const QString& Placeholder, const QString& Value,
                                const QString& Prefix) {
  // An empty value leaves the placeholder standing in the text, without the prefix, so a later
  // step can still find it. Otherwise every occurrence is replaced.
  if (Value.isEmpty()) return Text;
  QString result = Text;
  return result.replace(Placeholder, Prefix + Value);
}

}  // namespace arv
