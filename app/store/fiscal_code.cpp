/*
 * Reads birth date, sex and town out of an Italian fiscal code, and builds a code from a person's
 * data. TCodiceFiscale.Calcola joins the pieces made by the free functions, each of which gives an
 * empty text when its input is unusable, and stores the result in CodiceFiscale; Verifica then
 * tests whatever that field holds. The town steps need an open table of towns, and building a code
 * moves that table's current row.
 */
#include "app/store/fiscal_code.h"

#include "app/store/italian_texts.h"
#include "app/store/number_texts.h"
#include "engine/dataset/corvane_dataset.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {

namespace {

// January to December.
constexpr char16_t kMonthLetters[] = u"ABCDEHLMPRST";

// An unknown letter counts as January.
int MonthOfLetter(QChar Letter) {
  // Starts at 1 because "A" gives the same result as the fallback; "T", at index 11, gives 12.
  for (int i = 1; kMonthLetters[i]; ++i)
    if (Letter == QChar(kMonthLetters[i])) return i + 1;
  return 1;
}

bool IsVowel(QChar c) { return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U'; }

QString TrimLeft(const QString& Text) {
  int i = 0;
  while (i < Text.size() && Text[i] == u' ') ++i;
  return Text.mid(i);
}

// Odd positions of the control-character rule, for 0-9 and A-Z alike.
constexpr int kOddValues[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

QString TextOf(const corvane::TVariant& Value) {
  return Value.IsNull() ? QString() : QString::fromStdString(Value.AsString());
}

}  // namespace

void DecodeFiscalCodeBirth(IAppServices& Services, corvane::TDataSet* Comuni, const QString& FiscalCode, QString& Town,
                           QString& Province, QString& Sex, TDateTime& BirthDate) {
  // The town code ends at index 14, so 15 characters suffice; the control character is not read
  // here.
  if (FiscalCode.size() < 15)
    throw corvane::EConvertError(QString::fromLatin1(SInvalidFiscalCode).arg(FiscalCode).toStdString());
  const int yy = StrToInt(FiscalCode.mid(6, 2));
  const int currentYear = Services.Now().date().year();
  // Two digits below the current year's belong to this century: in 2024, "23" gives 2023 and "24"
  // gives 1924.
  const int year = 2000 + yy < currentYear ? 2000 + yy : 1900 + yy;
  const int month = MonthOfLetter(FiscalCode[8]);
  const int dd = StrToInt(FiscalCode.mid(9, 2));
  // A woman's day is stored with 40 added: 55 means the 15th.
  const bool woman = dd > 40;
  TDateTime date;
  if (!ItalianFormat::TryEncodeDate(year, month, woman ? dd - 40 : dd, date))
    throw corvane::EConvertError(SDateEncodeError);

  // Results are assigned after the last throw, so a refused code leaves the caller's variables
  // unchanged. Town and Province also keep their values when the table is closed or lacks the
  // code.
  BirthDate = date;
  Sex = woman ? QStringLiteral("2") : QStringLiteral("1");
  if (Comuni == nullptr || !Comuni->Active()) return;
  const std::vector<corvane::TVariant> place{corvane::TVariant(FiscalCode.mid(11, 4).toStdString())};
  const corvane::TVariant town = Comuni->Lookup("CODICE", place, "COMUNE");
  if (town.IsNull()) return;
  Town = TextOf(town);
  Province = TextOf(Comuni->Lookup("CODICE", place, "PROVINCIA"));
}

QString FoldAccentedLetters(const QString& Text) {
  QString folded;
  folded.reserve(Text.size());
  for (QChar c : Text) {
    QChar plain = c;
    while (plain.unicode() >= 0x80 && plain.decompositionTag() == QChar::Canonical) {
      const QString parts = plain.decomposition();
      if (parts.isEmpty()) break;
      plain = parts[0];
    }
    // The base replaces the character if it is a plain letter: "è" becomes "e", while "≠", whose
    // base is "=", stays as it is.
    folded += plain.unicode() < 0x80 && plain.isLetter() ? plain : c;
  }
  return folded;
}

QString FiscalCodeGroup(const QString& Text, bool NameRule) {
  QString consonants, vowels;
  for (QChar c : UpperCaseAZ(FoldAccentedLetters(Text))) {
    if (c < u'A' || c > u'Z') continue;
    (IsVowel(c) ? vowels : consonants) += c;
  }
  // A single letter is too little for a group; the empty result makes Calcola treat the name as
  // missing.
  if (consonants.size() + vowels.size() < 2) return {};
  // With four or more consonants a first name uses the first, third and fourth: "Roberto" has R,
  // B, R, T and gives "RRT".
  if (NameRule && consonants.size() >= 4) return QString(consonants[0]) + consonants[2] + consonants[3];
  // Vowels follow the consonants and "X" fills the rest: "Fo" gives "FOX".
  return (consonants + vowels + QStringLiteral("XXX")).left(3);
}

QString FiscalCodeLetters(const QString& Surname, const QString& Name) {
  return FiscalCodeGroup(Surname, false) + FiscalCodeGroup(Name, true);
}

FiscalCodeDate FiscalCodeDatePart(const QString& DateText, const QString& Sex) {
  const QStringList parts = DateText.split(u'/');
  TDateTime date;
  int y = 0, m = 0, d = 0;
  if (parts.size() != 3 || !ItalianFormat::TryEncodeDate(parts[2].toInt(), parts[1].toInt(), parts[0].toInt(), date) ||
      !ItalianFormat::TryDecodeDate(date, y, m, d))
    return {};
  FiscalCodeDate part;
  part.Year = QStringLiteral("%1").arg(y % 100, 2, 10, QChar(u'0'));
  part.Month = QChar(kMonthLetters[m - 1]);
  const QString sex = UpperCaseAZ(Sex);
  if (sex == QStringLiteral("FEMMINILE")) d += 40;
  // Day stays empty for any other sex text, so Calcola leaves the code incomplete. A woman born on
  // the 5th gets "45".
  if (sex == QStringLiteral("FEMMINILE") || sex == QStringLiteral("MASCHILE"))
    part.Day = QStringLiteral("%1").arg(d, 2, 10, QChar(u'0'));
  return part;
}

QString FiscalCodeTownCode(corvane::TDataSet* Comuni, const QString& Town) {
  if (Comuni == nullptr || !Comuni->Active()) return {};
  // The table moves to its first row even when Town is empty.
  Comuni->First();
  if (Town.isEmpty()) return {};
  bool found = false;
  if (auto* engine = dynamic_cast<corvane::TCorvaneDataSet*>(Comuni)) {
    found = engine->Locate("COMUNE", corvane::TVariant(Town.toStdString()),
                           corvane::TLocateOptions{corvane::loCaseInsensitive});
  } else {
    corvane::TField* name = Comuni->FieldByName("COMUNE");
    while (!Comuni->Eof() && !found) {
      found = QString::fromStdString(name->AsString()).compare(Town, Qt::CaseInsensitive) == 0;
      // Next is skipped on a match so that CODICE below is read from the matching row.
      if (!found) Comuni->Next();
    }
  }
  if (!found) return {};
  const QString code = QString::fromStdString(Comuni->FieldByName("CODICE")->AsString());
  return code.trimmed().isEmpty() ? QString() : code;
}

QChar FiscalCodeControlCharacter(const QString& Code) {
  int sum = 0;
  for (int i = 0; i < 15 && i < Code.size(); ++i) {
    const QChar c = Code[i];
    int index = -1;
    if (c >= u'0' && c <= u'9') index = c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z') index = c.unicode() - u'A';
    if (index < 0) continue;
    // i counts from 0, so an even i is an odd position of the rule: "B" adds 0 at i = 0 but 1 at i
    // = 1. Characters skipped above add nothing yet still use up a position.
    sum += i % 2 == 0 ? kOddValues[index] : index;
  }
  return QChar(char16_t(u'A' + sum % 26));
}

void TCodiceFiscale::SetDatadiNascita(const QString& Value) {
  if (Value == datadiNascita_) return;
  // Cleared before the checks, so a refused date leaves the field empty rather than holding the
  // previous one.
  datadiNascita_.clear();
  if (Value.isEmpty()) return;
  const QStringList parts = Value.trimmed().split(u'/');
  bool ok = parts.size() == 3 && parts[2].size() == 4;
  int numbers[3] = {};
  for (int i = 0; ok && i < 3; ++i) {
    ok = !parts[i].isEmpty() && parts[i].size() <= 4;
    // isDigit also accepts digits of other scripts; the second test limits them to 0-9.
    for (QChar c : parts[i]) ok = ok && c.isDigit() && c.unicode() < 128;
    if (ok) numbers[i] = parts[i].toInt();
  }
  TDateTime date;
  if (!ok || !ItalianFormat::TryEncodeDate(numbers[2], numbers[1], numbers[0], date)) {
    services_.MessageDialog(QString::fromLatin1(SDataNonValida), MsgDlgType::Error, MsgDlgButton::Ok, MsgDlgBtn::Ok);
    return;
  }
  datadiNascita_ = ItalianFormat::FormatDate(date);
}

QString TCodiceFiscale::Calcola() {
  bool missing = false;
  // Blanks in place of an empty piece keep the later pieces in their columns.
  const auto part = [&missing](const QString& Value, int Blanks) {
    if (!Value.isEmpty()) return Value;
    missing = true;
    return QString(Blanks, u' ');
  };

  CodiceComune = part(FiscalCodeTownCode(DataSetCOMUNI, TrimLeft(LuogodiNascita)), 4);
  const FiscalCodeDate date = FiscalCodeDatePart(datadiNascita_, Sesso);
  QString code = part(FiscalCodeGroup(TrimLeft(Cognome), false), 3) + part(FiscalCodeGroup(TrimLeft(Nome), true), 3) +
                 part(date.Year, 2) + part(date.Month, 1) + part(date.Day, 2) + CodiceComune;
  // The pieces fill 15 characters; an incomplete code gets a blank as the 16th, since a control
  // character would make it look finished.
  if (missing) {
    code += u' ';
  } else {
    code = TrimLeft(code);
    code += FiscalCodeControlCharacter(code);
  }
  CodiceFiscale = code;
  return code;
}

void TCodiceFiscale::Verifica() {
  // The size test comes first so that index 15 exists. The name, date and town are not compared
  // with the code.
  Valido = CodiceFiscale.size() >= 16 && CodiceFiscale[15] == FiscalCodeControlCharacter(CodiceFiscale);
}

}  // namespace arv
