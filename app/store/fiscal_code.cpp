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
  for (int i = 1; kMonthLetters[i]; ++i)
    if (Letter == QChar(kMonthLetters[i])) return i + 1;
  return 1;
}

bool IsVowel(QChar c) { return c == u'A' || c == u'E' || c == u'I' || c == u'O' || c == u'U'; }

// Three letters of a surname or name: consonants, then vowels, then "X";
// a name (NameRule) with four or more consonants takes the 1st, 3rd and
// 4th. Empty when it has fewer than two letters A to Z.
QString NameGroup(const QString& Text, bool NameRule) {
  QString consonants, vowels;
  for (QChar c : Text) {
    if (c < u'A' || c > u'Z') continue;
    (IsVowel(c) ? vowels : consonants) += c;
  }
  if (consonants.size() + vowels.size() < 2) return {};
  if (NameRule && consonants.size() >= 4) return QString(consonants[0]) + consonants[2] + consonants[3];
  return (consonants + vowels + QStringLiteral("XXX")).left(3);
}

QString TrimLeft(const QString& Text) {
  int i = 0;
  while (i < Text.size() && Text[i] == u' ') ++i;
  return Text.mid(i);
}

// The cadastral code of Town in Comuni, located without regard to case;
// empty when none.
QString CadastralCode(corvane::TDataSet* Comuni, const QString& Town) {
  if (Comuni == nullptr || !Comuni->Active() || Town.isEmpty()) return {};
  Comuni->First();
  const std::string town = Town.toStdString();
  bool found = false;
  if (auto* engine = dynamic_cast<corvane::TCorvaneDataSet*>(Comuni)) {
    found = engine->Locate("COMUNE", corvane::TVariant(town), corvane::TLocateOptions{corvane::loCaseInsensitive});
  } else {
    corvane::TField* name = Comuni->FieldByName("COMUNE");
    while (!Comuni->Eof() && !found) {
      found = QString::fromStdString(name->AsString()).compare(Town, Qt::CaseInsensitive) == 0;
      if (!found) Comuni->Next();
    }
  }
  return found ? QString::fromStdString(Comuni->FieldByName("CODICE")->AsString()) : QString();
}

// Odd positions of the control-character rule, for 0-9 and A-Z alike.
constexpr int kOddValues[26] = {1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};

QString TextOf(const corvane::TVariant& Value) {
  return Value.IsNull() ? QString() : QString::fromStdString(Value.AsString());
}

}  // namespace

void DecodeFiscalCodeBirth(IAppServices& Services, corvane::TDataSet* Comuni, const QString& FiscalCode, QString& Town,
                           QString& Province, QString& Sex, TDateTime& BirthDate) {
  if (FiscalCode.size() < 15)
    throw corvane::EConvertError(QString::fromLatin1(SInvalidFiscalCode).arg(FiscalCode).toStdString());
  const int yy = StrToInt(FiscalCode.mid(6, 2));
  const int currentYear = Services.Now().date().year();
  const int year = 2000 + yy < currentYear ? 2000 + yy : 1900 + yy;
  const int month = MonthOfLetter(FiscalCode[8]);
  const int dd = StrToInt(FiscalCode.mid(9, 2));
  const bool woman = dd > 40;
  TDateTime date;
  if (!ItalianFormat::TryEncodeDate(year, month, woman ? dd - 40 : dd, date))
    throw corvane::EConvertError(SDateEncodeError);

  BirthDate = date;
  Sex = woman ? QStringLiteral("2") : QStringLiteral("1");
  if (Comuni == nullptr || !Comuni->Active()) return;
  const std::vector<corvane::TVariant> place{corvane::TVariant(FiscalCode.mid(11, 4).toStdString())};
  const corvane::TVariant town = Comuni->Lookup("CODICE", place, "COMUNE");
  if (town.IsNull()) return;
  Town = TextOf(town);
  Province = TextOf(Comuni->Lookup("CODICE", place, "PROVINCIA"));
}

void TCodiceFiscale::SetDatadiNascita(const QString& Value) {
  if (Value == datadiNascita_) return;
  datadiNascita_.clear();
  if (Value.isEmpty()) return;
  const QStringList parts = Value.trimmed().split(u'/');
  bool ok = parts.size() == 3 && parts[2].size() == 4;
  int numbers[3] = {};
  for (int i = 0; ok && i < 3; ++i) {
    ok = !parts[i].isEmpty() && parts[i].size() <= 4;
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
  const QString surname = TrimLeft(UpperCaseAZ(Cognome));
  const QString name = TrimLeft(UpperCaseAZ(Nome));
  const QString town = TrimLeft(LuogodiNascita);
  bool missing = false;
  const auto part = [&missing](const QString& Value, int Blanks) {
    if (!Value.isEmpty()) return Value;
    missing = true;
    return QString(Blanks, u' ');
  };

  CodiceComune = CadastralCode(DataSetCOMUNI, town);
  if (CodiceComune.isEmpty()) CodiceComune = QString(4, u' ');
  if (CodiceComune.trimmed().isEmpty()) missing = true;

  QString year, month, day;
  int y = 0, m = 0, d = 0;
  TDateTime date;
  const QStringList parts = datadiNascita_.split(u'/');
  if (parts.size() == 3 && ItalianFormat::TryEncodeDate(parts[2].toInt(), parts[1].toInt(), parts[0].toInt(), date) &&
      ItalianFormat::TryDecodeDate(date, y, m, d)) {
    year = QStringLiteral("%1").arg(y % 100, 2, 10, QChar(u'0'));
    month = QChar(kMonthLetters[m - 1]);
    const QString sex = UpperCaseAZ(Sesso);
    if (sex == QStringLiteral("FEMMINILE")) d += 40;
    if (sex == QStringLiteral("FEMMINILE") || sex == QStringLiteral("MASCHILE"))
      day = QStringLiteral("%1").arg(d, 2, 10, QChar(u'0'));
  }

  QString code = part(NameGroup(surname, false), 3) + part(NameGroup(name, true), 3) + part(year, 2) + part(month, 1) +
                 part(day, 2) + CodiceComune;
  if (missing) {
    code += u' ';
  } else {
    code = TrimLeft(code);
    code += ControlCharacter(code);
  }
  CodiceFiscale = code;
  return code;
}

void TCodiceFiscale::Verifica() {
  Valido = CodiceFiscale.size() >= 16 && CodiceFiscale[15] == ControlCharacter(CodiceFiscale);
}

QChar TCodiceFiscale::ControlCharacter(const QString& Code) {
  int sum = 0;
  for (int i = 0; i < 15 && i < Code.size(); ++i) {
    const QChar c = Code[i];
    int index = -1;
    if (c >= u'0' && c <= u'9') index = c.unicode() - u'0';
    if (c >= u'A' && c <= u'Z') index = c.unicode() - u'A';
    if (index < 0) continue;
    sum += i % 2 == 0 ? kOddValues[index] : index;
  }
  return QChar(char16_t(u'A' + sum % 26));
}

}  // namespace arv
