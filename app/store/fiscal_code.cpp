#include "app/store/fiscal_code.h"

#include "app/store/number_texts.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/dataset_errors.h"

namespace arv {

namespace {

int MonthOfLetter(QChar Letter) {
  static constexpr char16_t kLetters[] = u"BCDEHLMPRST";
  for (int i = 0; kLetters[i]; ++i)
    if (Letter == QChar(kLetters[i])) return i + 2;
  return 1;
}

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

}  // namespace arv
