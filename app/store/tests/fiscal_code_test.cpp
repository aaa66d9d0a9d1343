/*
 * Checks the Italian fiscal code in both directions: reading birth date, sex and town out of a
 * code, and building a code from a person's data. The fixture supplies a fake clock, which settles
 * the century of two-digit years, and a small in-memory table of municipalities that both
 * directions search. The component tests fill in the person, call Calcola and read the result, or
 * set a code and call Verifica. Further tests call the letter-group, folding, date, town and
 * control-character functions alone. HandControlCharacter computes the last letter a second way,
 * so the people table compares two separate calculations.
 */
#include "app/store/fiscal_code.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/testing/fake_app_services.h"
#include "engine/dataset/dataset_errors.h"
#include "engine/dataset/tests/memory_dataset.h"

namespace arv {
namespace {

using corvane::TVariant;

// GoogleTest builds a new fixture for each test, so a test that closes the table, moves its cursor
// or collects dialogs does not affect the next one.
class FiscalCodeTest : public testing::Test {
 protected:
  void SetUp() override {
    // The decoder takes the century from this clock, so the expected dates hold only for 2030:
    // year 29 decodes as 2029 and year 30 as 1930.
    services.SetNow(QDateTime(QDate(2030, 6, 15), QTime(9, 0)));
    comuni.AddColumn("CODICE", corvane::ftString, 4);
    comuni.AddColumn("COMUNE", corvane::ftString, 60);
    comuni.AddColumn("PROVINCIA", corvane::ftString, 2);
    comuni.Open();
    comuni.AppendRecord({TVariant("H501"), TVariant("ROMA"), TVariant("RM")});
    comuni.AppendRecord({TVariant("F205"), TVariant("MILANO"), TVariant("MI")});
    // The null province is there for the test that expects an empty text from it rather than the
    // caller's old value.
    comuni.AppendRecord({TVariant("Z999"), TVariant("SENZA PROVINCIA"), TVariant::Null()});
    comuni.AppendRecord({TVariant("Z112"), TVariant("GERMANIA"), TVariant("EE")});
    // Puts the cursor on H501. The first decoding test relies on this when it checks that the
    // search for F205 left the current record alone.
    comuni.First();
  }

  // The outputs start with marker values that differ from the expected results, so a test can tell
  // an output the decoder left alone from one it set, even one set to empty.
  struct Decoded {
    QString Town = QStringLiteral("prima");
    QString Province = QStringLiteral("PP");
    QString Sex = QStringLiteral("?");
    TDateTime BirthDate = -7;
  };

  // Passes the table while it may be open or closed, and lets a conversion error through. After an
  // error the caller gets no Decoded back, so the error tests call the decoder themselves.
  Decoded Decode(const char* Code) {
    Decoded d;
    DecodeFiscalCodeBirth(services, &comuni, QString::fromLatin1(Code), d.Town, d.Province, d.Sex, d.BirthDate);
    return d;
  }

  // Dates are compared as day/month/year text, which keeps the expected values readable and
  // independent of the number behind TDateTime.
  static QString DateText(TDateTime Date) { return ItalianFormat::FormatDate(Date); }

  // Sets the person's properties (UTF-8 texts) on Cf, with Comuni as its
  // municipalities.
  void SetPerson(TCodiceFiscale& Cf, corvane::TDataSet* Comuni, const char* Cognome, const char* Nome,
                 const char* Sesso, const char* Data, const char* Luogo) {
    // The component holds a plain pointer to the table. The fixture member outlives the component,
    // which is local to the test body.
    Cf.DataSetCOMUNI = Comuni;
    Cf.Cognome = QString::fromUtf8(Cognome);
    Cf.Nome = QString::fromUtf8(Nome);
    Cf.Sesso = QString::fromUtf8(Sesso);
    // The birth date goes through a setter because it is checked and rewritten there, and a bad
    // one opens a dialog. The other properties are plain fields and take the text as it is.
    Cf.SetDatadiNascita(QString::fromUtf8(Data));
    Cf.LuogodiNascita = QString::fromUtf8(Luogo);
  }

  FakeAppServices services;
  corvane::TMemoryDataSet comuni;
};

// Traces one code through each part: 29 is 2029 under the fixture's clock, T is December, day 71
// is 31 + 40 and so a woman, F205 is Milano. The final X takes no part: by the tables further
// down, the first 15 characters sum to 95, which would give R, and the code still decodes.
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
  // "1" for a man, "2" for a woman. It comes from the day digits alone: A01 gives day 1 and "1",
  // while A45 gives 45 - 40 = 5 and "2".
  const char* Sex;
};

// Joins the fixture with a parameter, so the test body can use both Decode and GetParam.
class FiscalCodeBirths : public FiscalCodeTest, public testing::WithParamInterface<BirthCase> {};

// Together with the December case above, the rows cover the twelve month letters. The last row
// shows that Z, which is not one of them, is read as January instead of raising an error.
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

// Q999 is in no record, so the town and province passed in stay as they were. The lookup failing
// does not stop the rest: the sex is still read from day 71.
TEST_F(FiscalCodeTest, AnUnknownPlaceKeepsTownAndProvince) {
  const Decoded d = Decode("BNCLRA29T71Q999X");
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Province, QStringLiteral("PP"));
  EXPECT_EQ(d.Sex, QStringLiteral("2"));
}

// Here the record is found, so its null province replaces "PP" with an empty text. This differs
// from an unknown place, where "PP" would remain.
TEST_F(FiscalCodeTest, APlaceWithoutProvinceGivesAnEmptyProvince) {
  const Decoded d = Decode("BNCLRA29T71Z999X");
  EXPECT_EQ(d.Town, QStringLiteral("SENZA PROVINCIA"));
  EXPECT_EQ(d.Province, QString());
}

TEST_F(FiscalCodeTest, WithoutMunicipalitiesOnlyTheBirthIsDecoded) {
  // A closed table is treated as no table: the place lookup is skipped without an error, and the
  // birth data is still decoded.
  comuni.Close();
  const Decoded d = Decode("BNCLRA29T71F205X");
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Sex, QStringLiteral("2"));
  // A null table pointer must behave the same way. Decode always passes the fixture's table, so
  // the function is called directly here.
  Decoded n;
  DecodeFiscalCodeBirth(services, nullptr, QStringLiteral("BNCLRA29T71F205X"), n.Town, n.Province, n.Sex,
                        n.BirthDate);
  EXPECT_EQ(DateText(n.BirthDate), QStringLiteral("31/12/2029"));
}

struct BadCase {
  const char* Code;
  // Compared in full with the exception's text, so a change of wording or of the quoted part
  // breaks the test.
  const char* Message;
};

class FiscalCodeErrors : public FiscalCodeTest, public testing::WithParamInterface<BadCase> {};

// The three outputs checked at the end must still hold their markers, so a caller that catches the
// error keeps the values it had before the call.
TEST_P(FiscalCodeErrors, RaiseTheConversionErrorAndLeaveTheOutputs) {
  // Declared outside the try block so that the outputs can still be inspected after the exception.
  Decoded d;
  try {
    DecodeFiscalCodeBirth(services, &comuni, QString::fromLatin1(GetParam().Code), d.Town, d.Province, d.Sex,
                          d.BirthDate);
    // FAIL returns from the test at once, so the checks after the handler run only when the
    // expected error was raised.
    FAIL() << "no error for " << GetParam().Code;
  } catch (const corvane::EConvertError& e) {
    EXPECT_STREQ(e.what(), GetParam().Message);
  }
  EXPECT_EQ(d.Town, QStringLiteral("prima"));
  EXPECT_EQ(d.Sex, QStringLiteral("?"));
  EXPECT_EQ(d.BirthDate, -7);
}

// The first two rows have a letter among the year or day digits. The next ones have digits that
// form no date: B30 is 30 February, B70 is the same day after subtracting 40, B00 is day 0 and B72
// is 32 February. The last three are too short to be read, and the message quotes the whole code
// instead of the bad part.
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
  // Day/month/year. One-digit days and months are accepted, as in 1/1/1980, because the setter
  // pads them.
  const char* Data;
  const char* Luogo;
  // Sixteen characters in every row. A part that could not be worked out is held by blanks, so the
  // parts after it keep their positions.
  const char* Code;
};

class FiscalCodeCalculation : public FiscalCodeTest, public testing::WithParamInterface<CalcCase> {};

// Calcola both returns the code and stores it in CodiceFiscale, and the two must agree.
TEST_P(FiscalCodeCalculation, ComputesTheCodeOfThePerson) {
  const CalcCase& c = GetParam();
  TCodiceFiscale cf(services);
  SetPerson(cf, &comuni, c.Cognome, c.Nome, c.Sesso, c.Data, c.Luogo);
  EXPECT_EQ(cf.Calcola(), QString::fromUtf8(c.Code));
  EXPECT_EQ(cf.CodiceFiscale, QString::fromUtf8(c.Code));
  // Holds for the incomplete rows too: Calcola shows a missing part only as blanks in the code and
  // does not open a dialog.
  EXPECT_TRUE(services.Dialogs().empty());
}

// The first row in steps: BIANCHI gives B, N, C; LAURA gives L, R and then the vowel A; 1990 gives
// 90; March is C; day 5 for a woman is 45; Milano is F205. The last row shows that a surname of
// one letter is missing, not padded to BXX.
INSTANTIATE_TEST_SUITE_P(
    Table, FiscalCodeCalculation,
    testing::Values(
        CalcCase{"BIANCHI", "LAURA", "FEMMINILE", "05/03/1990", "MILANO", "BNCLRA90C45F205Z"},
        CalcCase{"Rossi", "Mario", "Maschile", "1/1/1980", "roma", "RSSMRA80A01H501U"},
        CalcCase{"  ROSSI", "MARIO", "MASCHILE", "09/08/1980", "ROMA", "RSSMRA80M09H501G"},
        // A short surname is padded with X; a name of four or more consonants
        // keeps the 1st, 3rd and 4th.
        CalcCase{"Fo", "Gianfranco", "MASCHILE", "10/12/1985", "ROMA", "FOXGFR85T10H501S"},
        // Apostrophes and blanks are ignored, accented letters folded.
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
  // Four blanks rather than an empty text, the width of a town code, so that the whole code keeps
  // its length.
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("    "));
  cf.LuogodiNascita = QStringLiteral("Milano");
  // The same component is used again: Calcola works from the properties as they are now, and the
  // blanks of the previous run are replaced.
  cf.Calcola();
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("F205"));
  // Unlike DecodeFiscalCodeBirth, Calcola leaves the table on the record it found.
  EXPECT_EQ(comuni.FieldByName("CODICE")->AsString(), "F205");
  // Without a table the town counts as unknown, and the F205 from the previous run must not
  // survive.
  cf.DataSetCOMUNI = nullptr;
  cf.Calcola();
  EXPECT_EQ(cf.CodiceComune, QStringLiteral("    "));
}

TEST_F(FiscalCodeTest, AnUnreadableBirthDateIsReportedAndCleared) {
  struct Case {
    const char* Text;
    const char* Stored;  // nullptr: "Data non valida" and empty
  };
  // The accepted text is stored with two-digit day and month. The refused ones are a day February
  // does not have, a year-first order and a day that is not a number. The last row is an empty
  // text, which clears the date without a message and so has "" and not nullptr.
  const Case cases[] = {{"5/3/1990", "05/03/1990"}, {"31/02/1990", nullptr}, {"1990-03-05", nullptr},
                        {"xx/03/1990", nullptr}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // The fake services are shared by the whole loop, so dialogs of the previous case have to be
    // dropped before counting.
    services.ClearCalls();
    TCodiceFiscale cf(services);
    // Starts from a valid date so that clearing can be seen. On a new component the date would be
    // empty already.
    cf.SetDatadiNascita(QStringLiteral("01/01/2000"));
    cf.SetDatadiNascita(QString::fromLatin1(c.Text));
    EXPECT_EQ(cf.DatadiNascita(), QString::fromLatin1(c.Stored ? c.Stored : ""));
    const auto dialogs = services.Dialogs();
    if (c.Stored != nullptr) {
      EXPECT_TRUE(dialogs.empty());
      continue;
    }
    // Stops here if the count is wrong, because the next lines read dialogs[0].
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Text, QStringLiteral("Data non valida"));
    EXPECT_EQ(dialogs[0].Type, MsgDlgType::Error);
  }
}

TEST_F(FiscalCodeTest, TheSameDateTextIsNotReadAgain) {
  TCodiceFiscale cf(services);
  EXPECT_EQ(cf.DatadiNascita(), QString());
  // The date is empty on a new component, so this sets the value it already has, and no dialog may
  // follow.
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
  // The first code is right because its 15 characters sum to 103 and 103 mod 26 = 25, which is Z;
  // ending it in A is therefore wrong. A code of 15 characters and an empty one are invalid, not
  // errors.
  const Case cases[] = {{"BNCLRA90C45F205Z", true}, {"BNCLRA90C45F205A", false}, {"RSSMRA80A01H501U", true},
                        {"RSSMRA80A01H501", false}, {"", false}};
  TCodiceFiscale cf(services);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    cf.CodiceFiscale = QString::fromLatin1(c.Code);
    // Valido starts as the opposite of the expected answer, so Verifica has to write it in each
    // case, whether the code is good or bad.
    cf.Valido = !c.Valid;
    cf.Verifica();
    EXPECT_EQ(cf.Valido, c.Valid);
  }
}

// ---- the parts, each on its own, against the published rule worked by hand

struct GroupCase {
  const char* Text;
  // True for given names, where four or more consonants keep the 1st, 3rd and 4th; false for
  // surnames, which take the first three.
  bool NameRule;
  const char* Group;  // "": missing
};

// Uses no fixture, since the function needs only a text and a flag.
class FiscalCodeGroups : public testing::TestWithParam<GroupCase> {};

// Fewer than two letters give an empty group, which Calcola later shows as three blanks. Digits,
// blanks and apostrophes are not counted, so "'7 B" has one letter and is missing, while "IÀ" has
// two and becomes IAX.
TEST_P(FiscalCodeGroups, TakeConsonantsThenVowelsThenX) {
  EXPECT_EQ(FiscalCodeGroup(QString::fromUtf8(GetParam().Text), GetParam().NameRule),
            QString::fromUtf8(GetParam().Group));
}

// ALESSANDRO appears under both rules: its consonants are L, S, S, N, D, R, so a name gives LSN
// and a surname LSS. ANNA MARIA counts consonants across the blank: N, N, M, R give NMR.
INSTANTIATE_TEST_SUITE_P(
    Table, FiscalCodeGroups,
    testing::Values(GroupCase{"BO", false, "BOX"}, GroupCase{"FO", false, "FOX"},
                    GroupCase{"D'AMICO", false, "DMC"}, GroupCase{"  ROSSI", false, "RSS"},
                    GroupCase{"DE LUCA", false, "DLC"}, GroupCase{"B", false, ""}, GroupCase{"", false, ""},
                    GroupCase{"'7 B", false, ""}, GroupCase{"Ù", false, ""}, GroupCase{"Müller", false, "MLL"},
                    // Names: four or more consonants keep the 1st, 3rd and 4th.
                    GroupCase{"ALESSANDRO", true, "LSN"}, GroupCase{"GIANFRANCO", true, "GFR"},
                    GroupCase{"ALESSANDRO", false, "LSS"}, GroupCase{"LUCA", true, "LCU"},
                    GroupCase{"MARIO", true, "MRA"}, GroupCase{"ANNA MARIA", true, "NMR"},
                    GroupCase{"ZOÈ", true, "ZOE"}, GroupCase{"zoè", true, "ZOE"}, GroupCase{"GIÒ", true, "GIO"},
                    GroupCase{"ÉVA", true, "VEA"}, GroupCase{"IÀ", true, "IAX"}, GroupCase{"A", true, ""}));

// Folding keeps the case and leaves the other characters alone, including the apostrophe and ß.
// Skipping what is not a letter is left to the group function.
TEST(FiscalCodeFolding, AccentedLettersBecomeTheirPlainLetterInEitherCase) {
  struct Case {
    const char* Text;
    const char* Folded;
  };
  const Case cases[] = {{"ÀÈÉÌÒÙ", "AEEIOU"}, {"àèéìòù", "aeeiou"}, {"D'Alò", "D'Alo"}, {"ÜÇÑ", "UCN"},
                        {"ß €1", "ß €1"}, {"", ""}};
  for (const Case& c : cases)
    EXPECT_EQ(FoldAccentedLetters(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Folded)) << c.Text;
}

TEST(FiscalCodeDates, YearMonthLetterAndDayPlusFortyForWomen) {
  struct Case {
    const char* Date;
    const char* Sex;
    const char* Year;
    const char* Month;
    // Two digits, with 40 added for a woman: 5 becomes 45 and 31 becomes 71. It needs a known sex,
    // so "ALTRO" or an empty sex leaves the day missing while year and month are still given.
    const char* Day;  // "": missing
  };
  // The rows cover the twelve month letters, and the sex is matched without regard to case. Only
  // the last two digits of the year are kept, so 1899 and 1999 both give 99.
  const Case cases[] = {
      {"28/10/2001", "FEMMINILE", "01", "R", "68"}, {"28/10/2001", "Maschile", "01", "R", "28"},
      {"05/03/1990", "femminile", "90", "C", "45"}, {"09/08/1980", "MASCHILE", "80", "M", "09"},
      {"28/10/2001", "ALTRO", "01", "R", ""},       {"28/10/2001", "", "01", "R", ""},
      {"", "MASCHILE", "", "", ""},                 {"01/01/2000", "MASCHILE", "00", "A", "01"},
      {"31/01/1999", "FEMMINILE", "99", "A", "71"}, {"01/02/1999", "MASCHILE", "99", "B", "01"},
      {"01/04/1999", "MASCHILE", "99", "D", "01"},  {"01/05/1999", "MASCHILE", "99", "E", "01"},
      {"01/06/1999", "MASCHILE", "99", "H", "01"},  {"01/07/1999", "MASCHILE", "99", "L", "01"},
      {"01/09/1999", "MASCHILE", "99", "P", "01"},  {"01/11/1999", "MASCHILE", "99", "S", "01"},
      {"01/12/1899", "MASCHILE", "99", "T", "01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Date) + " " + c.Sex);
    const FiscalCodeDate part = FiscalCodeDatePart(QString::fromLatin1(c.Date), QString::fromLatin1(c.Sex));
    EXPECT_EQ(part.Year, QString::fromLatin1(c.Year));
    EXPECT_EQ(part.Month, QString::fromLatin1(c.Month));
    EXPECT_EQ(part.Day, QString::fromLatin1(c.Day));
  }
}

TEST_F(FiscalCodeTest, TheTownIsLocatedWithoutCaseFromTheFirstRecord) {
  struct Case {
    const char* Town;
    const char* Code;  // "": none
  };
  // The name has to match in full: MIL does not find MILANO. An unknown or empty town gives an
  // empty code, which Calcola turns into four blanks.
  const Case cases[] = {{"ROMA", "H501"}, {"roma", "H501"}, {"Germania", "Z112"}, {"MILANO", "F205"},
                        {"ATLANTIDE", ""}, {"MIL", ""}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Town);
    // Starts from the last record. ROMA is the first one, so a search going forward from the
    // current record would miss it.
    comuni.Last();
    EXPECT_EQ(FiscalCodeTownCode(&comuni, QString::fromLatin1(c.Town)), QString::fromLatin1(c.Code));
  }
  comuni.Last();
  FiscalCodeTownCode(&comuni, QString());
  // Even an empty town moves the table, here from the last record to the first. A caller that
  // needs its position has to save it.
  EXPECT_EQ(comuni.FieldByName("CODICE")->AsString(), "H501");
  // No table and a closed table both give an empty code instead of an error.
  EXPECT_EQ(FiscalCodeTownCode(nullptr, QStringLiteral("ROMA")), QString());
  comuni.Close();
  EXPECT_EQ(FiscalCodeTownCode(&comuni, QStringLiteral("ROMA")), QString());
}

// The published control-character rule, written out as its tables: the
// value of a character in an odd position (1st, 3rd, ... 15th) and in an
// even one; the letter is "A" plus the sum modulo 26.
int OddPositionValue(char c) {
  static const std::map<char, int> table = {
      {'0', 1},  {'1', 0},  {'2', 5},  {'3', 7},  {'4', 9},  {'5', 13}, {'6', 15}, {'7', 17}, {'8', 19},
      {'9', 21}, {'A', 1},  {'B', 0},  {'C', 5},  {'D', 7},  {'E', 9},  {'F', 13}, {'G', 15}, {'H', 17},
      {'I', 19}, {'J', 21}, {'K', 2},  {'L', 4},  {'M', 18}, {'N', 20}, {'O', 11}, {'P', 3},  {'Q', 6},
      {'R', 8},  {'S', 12}, {'T', 14}, {'U', 16}, {'V', 10}, {'W', 22}, {'X', 25}, {'Y', 24}, {'Z', 23}};
  // at() throws for a character outside the table, so this helper takes digits and capital letters
  // only.
  return table.at(c);
}
// A digit counts as itself and a letter as its place from A = 0 to Z = 25. Other characters are
// not checked for.
int EvenPositionValue(char c) { return c >= '0' && c <= '9' ? c - '0' : c - 'A'; }
// Needs at least 15 characters, since the loop indexes that many without looking at the length.
char HandControlCharacter(const std::string& First15) {
  int sum = 0;
  // The index starts at 0 while the rule counts positions from 1, so an even i is an odd position.
  for (size_t i = 0; i < 15; ++i) sum += i % 2 == 0 ? OddPositionValue(First15[i]) : EvenPositionValue(First15[i]);
  return char('A' + sum % 26);
}

TEST(FiscalCodeControl, FollowsThePublishedTables) {
  struct Case {
    const char* First15;
    char Control;
  };
  // Expected letters are written out here instead of taken from HandControlCharacter, which cannot
  // take the lower-case and punctuation rows: its table would throw on them.
  const Case cases[] = {
      // 8+18+12+12+8+0+19+0+18+0+21+7+13+0+0 = 136; 136 mod 26 = 6
      {"RSSMRA80M09H501", 'G'},
      // 10+17+7+6+4+8+1+1+8+6+19+5+5+0+13 = 110; 110 mod 26 = 6
      {"VRDGLI01R68F205", 'G'},
      // 18+11+4+7+20+18+17+5+1+0+0+25+0+1+5 = 132; 132 mod 26 = 2
      {"MLLHNS75A01Z112", 'C'},
      // 0+13+5+11+8+0+21+0+5+4+13+5+5+0+13 = 103; 103 mod 26 = 25
      {"BNCLRA90C45F205", 'Z'},
      // only the digits count: 19 (8, odd) + 21 (9, odd) + 13 (5, odd) = 53; 53 mod 26 = 1
      {"rssmra80m09h501", 'B'},
      // blanks and punctuation count 0: 19 + 21 + 13 = 53 again
      {"  -.'.80 09 5 1", 'B'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.First15);
    EXPECT_EQ(FiscalCodeControlCharacter(QString::fromLatin1(c.First15)), QChar(c.Control));
    // The code continues past the 15th: only the first 15 count.
    EXPECT_EQ(FiscalCodeControlCharacter(QString::fromLatin1(c.First15) + QStringLiteral("ZZZ")), QChar(c.Control));
  }
  // Ties the helper to a sum worked out above, because the people tests take their expected last
  // letter from it.
  EXPECT_EQ(HandControlCharacter("RSSMRA80M09H501"), 'G');
}

// ---- people of the test's choosing, worked out by hand

struct Person {
  const char* Cognome;
  const char* Nome;
  const char* Sesso;
  const char* Data;
  const char* Luogo;
  // Only 15 characters are given. The test adds the control character with HandControlCharacter.
  const char* First15;  // groups, year, month letter, day, town code
};

class FiscalCodePeople : public FiscalCodeTest, public testing::WithParamInterface<Person> {};

TEST_P(FiscalCodePeople, GetTheHandComputedCodeAndPassTheCheck) {
  const Person& p = GetParam();
  TCodiceFiscale cf(services);
  SetPerson(cf, &comuni, p.Cognome, p.Nome, p.Sesso, p.Data, p.Luogo);
  const std::string expected = std::string(p.First15) + HandControlCharacter(p.First15);
  EXPECT_EQ(cf.Calcola().toStdString(), expected);
  // The town code takes positions 12 to 15 of the code, which is offset 11 counted from 0.
  EXPECT_EQ(cf.CodiceComune.toStdString(), expected.substr(11, 4));

  // Calcola has already stored the code in CodiceFiscale, so Verifica can check it directly.
  // Valido is set to false first so that true must come from the check.
  cf.Valido = false;
  cf.Verifica();
  EXPECT_TRUE(cf.Valido);
  // Exactly one letter of the alphabet is right for given first 15 characters; the other 25 must
  // be refused.
  for (char wrong = 'A'; wrong <= 'Z'; ++wrong) {
    if (wrong == expected[15]) continue;
    cf.CodiceFiscale = QString::fromStdString(expected.substr(0, 15) + wrong);
    cf.Verifica();
    EXPECT_FALSE(cf.Valido) << wrong;
  }
  // An empty code and one without its control character are refused as well. Valido starts as true
  // so that false must come from Verifica.
  for (const QString& code : {QString(), QString::fromStdString(expected.substr(0, 15))}) {
    cf.CodiceFiscale = code;
    cf.Valido = true;
    cf.Verifica();
    EXPECT_FALSE(cf.Valido) << code.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FiscalCodePeople,
    testing::Values(
        // RSS (R, S, S), MRA (M, R + A), 1980, August M, day 09, Roma H501
        Person{"Rossi", "Mario", "MASCHILE", "09/08/1980", "ROMA", "RSSMRA80M09H501"},
        // VRD, GLI (G, L, then the first vowel I), 2001, October R, 28 + 40
        Person{"Verdi", "Giulia", "Femminile", "28/10/2001", "Milano", "VRDGLI01R68F205"},
        // Müller folds to MULLER: MLL; HNS; born abroad, the state's code Z112
        Person{"Müller", "Hans", "maschile", "1/1/1975", "GERMANIA", "MLLHNS75A01Z112"},
        // ALESSANDRO: consonants L S S N D R, the 1st, 3rd and 4th: LSN
        Person{"Bianchi", "Alessandro", "MASCHILE", "31/12/1999", "roma", "BNCLSN99T31H501"},
        // ZOÈ folds to ZOE: Z + O, E
        Person{"D'Amico", "Zoè", "FEMMINILE", "05/03/1990", "MILANO", "DMCZOE90C45F205"}));

TEST_F(FiscalCodeTest, ANewComponentHasTheInitialValues) {
  TCodiceFiscale cf(services);
  EXPECT_EQ(cf.Sesso, QStringLiteral("Femminile"));
  EXPECT_EQ(cf.Versione(), QStringLiteral("1.08a"));
  // A new component counts as valid until Verifica says otherwise, although its code is still
  // empty.
  EXPECT_TRUE(cf.Valido);
  EXPECT_EQ(cf.DataSetCOMUNI, nullptr);
  for (const QString* text : {&cf.Cognome, &cf.Nome, &cf.LuogodiNascita, &cf.CodiceFiscale, &cf.CodiceComune})
    EXPECT_TRUE(text->isEmpty());
  EXPECT_TRUE(cf.DatadiNascita().isEmpty());
  // The setter accepts a value but the version stays fixed.
  cf.SetVersione(QStringLiteral("2.00"));
  EXPECT_EQ(cf.Versione(), QStringLiteral("1.08a"));
  // The accessor returns a reference to the DataSetCOMUNI field, so assigning through it changes
  // the field itself.
  cf.ComuniDataSet() = &comuni;
  EXPECT_EQ(cf.DataSetCOMUNI, &comuni);
}

// A refused date opens one error dialog with only an Ok button and leaves the date empty.
TEST_F(FiscalCodeTest, TheBirthDateIsCheckedOnlyWhenItChanges) {
  TCodiceFiscale cf(services);
  cf.SetDatadiNascita(QStringLiteral("30/02/2001"));
  ASSERT_EQ(services.Dialogs().size(), 1u);
  EXPECT_EQ(services.Dialogs()[0].Text, QStringLiteral("Data non valida"));
  EXPECT_EQ(services.Dialogs()[0].Buttons, MsgDlgButtons(MsgDlgButton::Ok));
  EXPECT_TRUE(cf.DatadiNascita().isEmpty());

  services.ClearCalls();
  cf.SetDatadiNascita(QStringLiteral("1/3/2001"));
  EXPECT_EQ(cf.DatadiNascita(), QStringLiteral("01/03/2001"));
  // The stored text is already 01/03/2001 because the setter padded 1/3/2001. Setting it again
  // changes nothing and opens no dialog.
  cf.SetDatadiNascita(QStringLiteral("01/03/2001"));
  EXPECT_EQ(cf.DatadiNascita(), QStringLiteral("01/03/2001"));
  EXPECT_TRUE(services.Dialogs().empty());
}

TEST_F(FiscalCodeTest, MissingPartsLeaveBlanksAndNoControlCharacter) {
  struct Case {
    const char* Cognome;
    const char* Nome;
    const char* Sesso;
    const char* Data;
    const char* Luogo;
    bool WithComuni;
    const char* Code;
  };
  // Each of the first seven rows lacks one part. Only that part and the control character turn
  // blank, and the rest stays in place. The last row is complete: short names are filled up, and
  // the blanks before the town are ignored.
  const Case cases[] = {
      {"Verdi", "Giulia", "ALTRO", "28/10/2001", "MILANO", true, "VRDGLI01R  F205 "},
      {"Verdi", "Giulia", "FEMMINILE", "", "MILANO", true, "VRDGLI     F205 "},
      {"Verdi", "Giulia", "FEMMINILE", "28/10/2001", "ATLANTIDE", true, "VRDGLI01R68     "},
      {"Verdi", "Giulia", "FEMMINILE", "28/10/2001", "", true, "VRDGLI01R68     "},
      {"Verdi", "Giulia", "FEMMINILE", "28/10/2001", "MILANO", false, "VRDGLI01R68     "},
      {"V", "Giulia", "FEMMINILE", "28/10/2001", "MILANO", true, "   GLI01R68F205 "},
      {"Verdi", "G'", "FEMMINILE", "28/10/2001", "MILANO", true, "VRD   01R68F205 "},
      {"Bo", "Giò", "MASCHILE", "28/10/2001", "  milano", true, "BOXGIO01R28F205C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    // A new component for each row, so no date or code from the row before can fill a missing
    // part.
    TCodiceFiscale cf(services);
    SetPerson(cf, c.WithComuni ? &comuni : nullptr, c.Cognome, c.Nome, c.Sesso, c.Data, c.Luogo);
    EXPECT_EQ(cf.Calcola(), QString::fromLatin1(c.Code));
    EXPECT_EQ(cf.CodiceComune, QString::fromLatin1(c.Code).mid(11, 4));
  }
  // Confirms the only full code in the table: its first 15 characters sum to 132, and 132 mod 26 =
  // 2 gives C.
  EXPECT_EQ(HandControlCharacter("BOXGIO01R28F205"), 'C');
}

}  // namespace
}  // namespace arv
