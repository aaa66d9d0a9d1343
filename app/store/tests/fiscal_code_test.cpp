#include "app/store/fiscal_code.h"

#include <gtest/gtest.h>

#include "app/testing/fake_app_services.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

class FiscalCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    services.SetNow(QDateTime(QDate(2030, 6, 15), QTime(9, 0)));
    comuni.AddColumn("CODICE", corvane::ftString, 4);
    comuni.AddColumn("COMUNE", corvane::ftString, 60);
    comuni.AddColumn("PROVINCIA", corvane::ftString, 2);
    comuni.Open();
    comuni.AppendRecord({TVariant("H501"), TVariant("ROMA"), TVariant("RM")});
    comuni.AppendRecord({TVariant("F205"), TVariant("MILANO"), TVariant("MI")});
    comuni.AppendRecord({TVariant("Z999"), TVariant("SENZA PROVINCIA"), TVariant::Null()});
    comuni.First();
  }

  struct Decoded {
    QString Town = QStringLiteral("prima");
    QString Province = QStringLiteral("PP");
    QString Sex = QStringLiteral("?");
    TDateTime BirthDate = -7;
  };

  Decoded Decode(const char* Code) {
    Decoded d;
    DecodeFiscalCodeBirth(services, &comuni, QString::fromLatin1(Code), d.Town, d.Province, d.Sex, d.BirthDate);
    return d;
  }

  static QString DateText(TDateTime Date) { return ItalianFormat::FormatDate(Date); }

  FakeAppServices services;
  corvane::TMemoryDataSet comuni;
};

TEST_F(FiscalCodeTest, DecodesAWomansBirthAndPlace) {
  const Decoded d = Decode("BNCLRA29T71F205X");
  EXPECT_EQ(DateText(d.BirthDate), QStringLiteral("31/12/2029"));
  EXPECT_EQ(d.Sex, QStringLiteral("2"));
  EXPECT_EQ(d.Town, QStringLiteral("MILANO"));
  EXPECT_EQ(d.Province, QStringLiteral("MI"));
  EXPECT_EQ(comuni.FieldByName("CODICE")->AsString(), "H501");  // the municipalities kept their record
}

struct BirthCase {
  const char* Code;
  const char* Date;
  const char* Sex;
};

class FiscalCodeBirths : public FiscalCodeTest, public testing::WithParamInterface<BirthCase> {};

TEST_P(FiscalCodeBirths, ReadsYearMonthAndDay) {
  const Decoded d = Decode(GetParam().Code);
  EXPECT_EQ(DateText(d.BirthDate), QString::fromLatin1(GetParam().Date));
  EXPECT_EQ(d.Sex, QString::fromLatin1(GetParam().Sex));
}

// The clock says 2030: year 29 is this century, year 30 the last.
INSTANTIATE_TEST_SUITE_P(Table, FiscalCodeBirths,
                         testing::Values(BirthCase{"RSSMRA30A01H501U", "01/01/1930", "1"},
                                         BirthCase{"RSSMRA29B28H501U", "28/02/2029", "1"},
                                         BirthCase{"RSSMRA05A45H501U", "05/01/2005", "2"},
                                         BirthCase{"RSSMRA99C31H501U", "31/03/1999", "1"},
                                         BirthCase{"RSSMRA80H41H501U", "01/06/1980", "2"},
                                         BirthCase{"RSSMRA80D10H501U", "10/04/1980", "1"},
                                         BirthCase{"RSSMRA80E10H501U", "10/05/1980", "1"},
                                         BirthCase{"RSSMRA80L10H501U", "10/07/1980", "1"},
                                         BirthCase{"RSSMRA80M10H501U", "10/08/1980", "1"},
                                         BirthCase{"RSSMRA80P10H501U", "10/09/1980", "1"},
                                         BirthCase{"RSSMRA80R10H501U", "10/10/1980", "1"},
                                         BirthCase{"RSSMRA80S10H501U", "10/11/1980", "1"},
                                         BirthCase{"RSSMRA80Z10H501U", "10/01/1980", "1"}));

TEST_F(FiscalCodeTest, AnUnknownPlaceKeepsTownAndProvince) {
  const Decoded d = Decode("BNCLRA29T71Q999X");
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Province, QStringLiteral("PP"));
  EXPECT_EQ(d.Sex, QStringLiteral("2"));
}

TEST_F(FiscalCodeTest, APlaceWithoutProvinceGivesAnEmptyProvince) {
  const Decoded d = Decode("BNCLRA29T71Z999X");
  EXPECT_EQ(d.Town, QStringLiteral("SENZA PROVINCIA"));
  EXPECT_EQ(d.Province, QString());
}

TEST_F(FiscalCodeTest, WithoutMunicipalitiesOnlyTheBirthIsDecoded) {
  comuni.Close();
  const Decoded d = Decode("BNCLRA29T71F205X");
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Sex, QStringLiteral("2"));
  Decoded n;
  DecodeFiscalCodeBirth(services, nullptr, QStringLiteral("BNCLRA29T71F205X"), n.Town, n.Province, n.Sex,
                        n.BirthDate);
  EXPECT_EQ(DateText(n.BirthDate), QStringLiteral("31/12/2029"));
}

struct BadCase {
  const char* Code;
  const char* Message;
};

class FiscalCodeErrors : public FiscalCodeTest, public testing::WithParamInterface<BadCase> {};

TEST_P(FiscalCodeErrors, RaiseTheConversionErrorAndLeaveTheOutputs) {
  Decoded d;
  try {
    DecodeFiscalCodeBirth(services, &comuni, QString::fromLatin1(GetParam().Code), d.Town, d.Province, d.Sex,
                          d.BirthDate);
    FAIL() << "no error for " << GetParam().Code;
  } catch (const corvane::EConvertError& e) {
    EXPECT_STREQ(e.what(), GetParam().Message);
  }
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Sex, QStringLiteral("?"));
  EXPECT_EQ(d.BirthDate, -7);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FiscalCodeErrors,
    testing::Values(BadCase{"BNCLRA9XC45F205Z", "'9X' is not a valid integer value"},
                    BadCase{"BNCLRA29BL1F205X", "'L1' is not a valid integer value"},
                    BadCase{"BNCLRA21B30F205X", "Invalid argument to date encode"},
                    BadCase{"BNCLRA21B70F205X", "Invalid argument to date encode"},
                    BadCase{"BNCLRA21B00F205X", "Invalid argument to date encode"},
                    BadCase{"RSSMRA99C40H501U", "Invalid argument to date encode"},
                    BadCase{"BNCLRA21B72F205X", "Invalid argument to date encode"},
                    BadCase{"BNCLRA29T7", "'BNCLRA29T7' is not a valid fiscal code"},
                    BadCase{"BNCLRA29T71F20", "'BNCLRA29T71F20' is not a valid fiscal code"},
                    BadCase{"", "'' is not a valid fiscal code"}));

// ---- the calculator

struct CalcCase {
  const char* Cognome;
  const char* Nome;
  const char* Sesso;
  const char* Data;
  const char* Luogo;
  const char* Code;
};

class FiscalCodeCalculation : public FiscalCodeTest, public testing::WithParamInterface<CalcCase> {};

TEST_P(FiscalCodeCalculation, ComputesTheCodeOfThePerson) {
  const CalcCase& c = GetParam();
  TCodiceFiscale cf(services);
  cf.DataSetCOMUNI = &comuni;
  cf.Cognome = QString::fromUtf8(c.Cognome);
  cf.Nome = QString::fromUtf8(c.Nome);
  cf.Sesso = QString::fromUtf8(c.Sesso);
  cf.SetDatadiNascita(QString::fromUtf8(c.Data));
  cf.LuogodiNascita = QString::fromUtf8(c.Luogo);
  EXPECT_EQ(cf.Calcola(), QString::fromUtf8(c.Code));
  EXPECT_EQ(cf.CodiceFiscale, QString::fromUtf8(c.Code));
  EXPECT_TRUE(services.Dialogs().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, FiscalCodeCalculation,
    testing::Values(
        CalcCase{"BIANCHI", "LAURA", "FEMMINILE", "05/03/1990", "MILANO", "BNCLRA90C45F205Z"},
        CalcCase{"Rossi", "Mario", "Maschile", "1/1/1980", "roma", "RSSMRA80A01H501U"},
        CalcCase{"  ROSSI", "MARIO", "MASCHILE", "09/08/1980", "ROMA", "RSSMRA80M09H501G"},
        // A short surname is padded with X; a name of four or more consonants
        // keeps the 1st, 3rd and 4th.
        CalcCase{"Fo", "Gianfranco", "MASCHILE", "10/12/1985", "ROMA", "FOXGFR85T10H501S"},
        // Apostrophes, blanks and accented letters are ignored.
        CalcCase{"D'Alò", "Anna Maria", "FEMMINILE", "05/03/1990", "MILANO", "DLANMR90C45F205D"},
        // Missing parts: blanks in their place and instead of the control character.
        CalcCase{"BIANCHI", "LAURA", "FEMMINILE", "05/03/1990", "ATLANTIDE", "BNCLRA90C45     "},
        CalcCase{"BIANCHI", "LAURA", "", "05/03/1990", "MILANO", "BNCLRA90C  F205 "},
        CalcCase{"BIANCHI", "LAURA", "FEMMINILE", "", "MILANO", "BNCLRA     F205 "},
        CalcCase{"B", "LAURA", "FEMMINILE", "05/03/1990", "MILANO", "   LRA90C45F205 "}));

TEST_F(FiscalCodeTest, AnUnknownTownLeavesFourBlanksAsItsCode) {
  TCodiceFiscale cf(services);
  cf.DataSetCOMUNI = &comuni;
  cf.LuogodiNascita = QStringLiteral("ATLANTIDE");
  cf.Calcola();
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("    "));
  cf.LuogodiNascita = QStringLiteral("Milano");
  cf.Calcola();
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("F205"));
  EXPECT_EQ(comuni.FieldByName("CODICE")->AsString(), "F205");
  cf.DataSetCOMUNI = nullptr;
  cf.Calcola();
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("    "));
}

TEST_F(FiscalCodeTest, AnUnreadableBirthDateIsReportedAndCleared) {
  struct Case {
    const char* Text;
    const char* Stored;  // nullptr: "Data non valida" and empty
  };
  const Case cases[] = {{"5/3/1990", "05/03/1990"}, {"31/02/1990", nullptr}, {"1990-03-05", nullptr},
                        {"xx/03/1990", nullptr}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    services.ClearCalls();
    TCodiceFiscale cf(services);
    cf.SetDatadiNascita(QStringLiteral("01/01/2000"));
    cf.SetDatadiNascita(QString::fromLatin1(c.Text));
    EXPECT_EQ(cf.DatadiNascita(), QString::fromLatin1(c.Stored ? c.Stored : ""));
    const auto dialogs = services.Dialogs();
    if (c.Stored != nullptr) {
      EXPECT_TRUE(dialogs.empty());
      continue;
    }
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, QStringLiteral("Data non valida"));
    EXPECT_EQ(dialogs[0].Type, MsgDlgType::Error);
  }
}

TEST_F(FiscalCodeTest, TheSameDateTextIsNotReadAgain) {
  TCodiceFiscale cf(services);
  EXPECT_EQ(cf.DatadiNascita(), QString());
  cf.SetDatadiNascita(QString());
  cf.SetDatadiNascita(QStringLiteral("05/03/1990"));
  cf.SetDatadiNascita(QStringLiteral("05/03/1990"));
  EXPECT_TRUE(services.Dialogs().empty());
  EXPECT_EQ(cf.Sesso, QStringLiteral("Femminile"));
  EXPECT_EQ(TCodiceFiscale::Versione(), QStringLiteral("1.08a"));
}

TEST_F(FiscalCodeTest, VerificaChecksTheControlCharacter) {
  struct Case {
    const char* Code;
    bool Valid;
  };
  const Case cases[] = {{"BNCLRA90C45F205Z", true}, {"BNCLRA90C45F205A", false}, {"RSSMRA80A01H501U", true},
                        {"RSSMRA80A01H501", false}, {"", false}};
  TCodiceFiscale cf(services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    cf.CodiceFiscale = QString::fromLatin1(c.Code);
    cf.Valido = !c.Valid;
    cf.Verifica();
    EXPECT_EQ(cf.Valido, c.Valid);
  }
}

}  // namespace
}  // namespace arv
