// The ".VUDA" reader over lines written at the record layouts' byte
// positions: subjects and properties, the subject rule, dates, incomes,
// sizes, short lines and values that do not convert.
#include "app/imports/vuda_text_reader.h"

#include <gtest/gtest.h>

#include "engine/dataset/dataset_errors.h"
#include "engine/storage/date_time.h"
#include "vuda_fixture.h"

namespace arv {
namespace {

using namespace testing_vuda;
namespace s = testing_vuda::subject;
namespace p = testing_vuda::property;

using VudaTextReaderTest = VudaTablesTest;

// A subject line with the given type and status, the rest filled.
VudaLine Subject(const QString& Surname, const QString& Type = "1", const QString& Status = "0") {
  // Type "1" with status "0" is kept unchanged, so by default each line gives one row. Birth date,
  // sex and fiscal code are not put here; tests that need them add them.
  VudaLine line("04");
  line.Put(s::Type, Type).Put(s::Surname, Surname).Put(s::Name, "MARIO").Put(s::Status, Status);
  return line;
}

TEST_F(VudaTextReaderTest, SubjectFieldsAreCutAtTheirBytesThenDecodedAndTrimmed) {
  VudaLine first = HeirLine();
  // Puts stray bytes outside the fields read, and a subject number. The expected ids 1, 2, 3
  // against the numbers 0007, 0001 and ABCD show that the number is neither used nor converted.
  first.PutBytes({3, 4}, "ZZZZ").PutBytes(s::Number, "0007").PutBytes({12, 1}, "#").Put(s::Status, "1");
  // Positions count from 1, so the sixth letter of NICOLÒ is at index Position + 4. Ò must take
  // the single byte 0xD2; as two UTF-8 bytes it would push the later fields out of place.
  ASSERT_EQ(static_cast<unsigned char>(first.Bytes().at(s::Name.Position + 4)), 0xD2);
  VudaLine second = Subject("ROSSI");
  second.PutBytes(s::Number, "0001").Put(s::Sex, "2");
  VudaLine third = Subject("VERDI");
  // An unknown sex code is no error: "9" gives an empty SESSO.
  third.PutBytes(s::Number, "ABCD").Put(s::Sex, "9");
  ReadVudaText(VudaFileBytes({first, second, third}), *subjects, *properties);

  EXPECT_EQ(Rows(*subjects, {"IDUNICO", "COGNOME-RAGSOC", "SESSO"}),
            (QStringList{"1|D'ANDREA|MASCHILE", "2|ROSSI|FEMMINILE", "3|VERDI|"}));
  // DDINAS is read below from the current row, so the cursor has to stand on the heir.
  subjects->First();
  EXPECT_EQ(Rows(*subjects, {"TIPOSOGGETTO", "NOME", "LDINAS", "PDINAS", "CALCCODICE", "CODFIS", "LDIRES", "PDIRES",
                             "IDIRES", "NCIVICODIRES", "CAPDIRES", "IMPORT"})
                .first(),
            QString::fromUtf8("1|NICOLÒ|FORLÌ|FC|1|DNDNCL48S07D704X|CESENA|FC|VIA EMILIA|12/B|47521|True"));
  corvane::TDateTime birth = 0;
  // The expected date is built from numbers, so the check does not depend on how dates are shown
  // as text.
  ASSERT_TRUE(corvane::TryEncodeDate(1948, 11, 7, birth));
  EXPECT_EQ(subjects->FieldByName("DDINAS")->AsDateTime(), birth);
  EXPECT_TRUE(properties->IsEmpty());
}

// Stored has a meaning only where Kept is true.
struct SubjectRuleCase {
  const char* Type;
  const char* Status;
  bool Kept;
  const char* Stored;
};

class VudaSubjectRuleTest : public VudaTablesTest, public ::testing::WithParamInterface<SubjectRuleCase> {};

TEST_P(VudaSubjectRuleTest, TypeAndStatusGiveTheStoredTypeOrNoRow) {
  const SubjectRuleCase& c = GetParam();
  // The rule is tried by itself and then through a whole read, so a reader that bypassed it would
  // be noticed.
  const std::optional<QString> rule = VudaSubjectType(c.Type, c.Status);
  ASSERT_EQ(rule.has_value(), c.Kept);
  ReadVudaText(VudaFileBytes({Subject("UNO", c.Type, c.Status)}), *subjects, *properties);
  ASSERT_EQ(subjects->RecordCount(), c.Kept ? 1 : 0);
  // A dropped subject has no stored type, and dereferencing the empty optional below would be
  // undefined.
  if (!c.Kept) return;
  EXPECT_EQ(*rule, QString::fromLatin1(c.Stored));
  EXPECT_EQ(Value(*subjects, "TIPOSOGGETTO"), QString::fromLatin1(c.Stored));
}

// Status "2" drops the subject whatever its type. Type "2" keeps its code only with status "1";
// with "0" or a blank the row stays but its type is emptied. Types "1" and "3" are stored as read.
INSTANTIATE_TEST_SUITE_P(Cases, VudaSubjectRuleTest,
                         ::testing::Values(SubjectRuleCase{"1", "0", true, "1"}, SubjectRuleCase{"3", "1", true, "3"},
                                           SubjectRuleCase{"2", "1", true, "2"}, SubjectRuleCase{"2", "0", true, ""},
                                           SubjectRuleCase{"2", "", true, ""}, SubjectRuleCase{"1", "2", false, ""},
                                           SubjectRuleCase{"2", "2", false, ""}, SubjectRuleCase{"3", "2", false, ""}));

TEST_F(VudaTextReaderTest, IdsFollowTheReadingOrderOfTheRowsKept) {
  // A gets id 1 with an emptied type, B is dropped and uses up no id, C gets 2 and D gets 3.
  // Sorting by type first then puts D before C.
  ReadVudaText(VudaFileBytes({Subject("A", "2", "0"), Subject("B", "1", "2"), Subject("C", "3"), Subject("D", "1")}),
               *subjects, *properties);
  // The table is ordered by TIPOSOGGETTO;IDUNICO.
  EXPECT_EQ(Rows(*subjects, {"TIPOSOGGETTO", "IDUNICO", "COGNOME-RAGSOC"}),
            (QStringList{"|1|A", "1|3|D", "3|2|C"}));
}

TEST_F(VudaTextReaderTest, BlankBirthDateGivesNoDateAndAnImpossibleOneStopsTheRead) {
  VudaLine blank = Subject("SENZA");
  VudaLine wrong = Subject("ERRATA");
  wrong.Put(s::BirthDate, "31021950");
  VudaLine after = Subject("DOPO");
  try {
    // The faulty line stands between two good ones, to show what happens to the rows on either
    // side of it.
    ReadVudaText(VudaFileBytes({blank, wrong, after}), *subjects, *properties);
    ADD_FAILURE() << "31/02/1950 was accepted";
  } catch (const corvane::EConvertError& e) {
    EXPECT_STREQ(e.what(), "'31/02/1950' is not a valid date");
  }
  // The row being filled when the date failed must not stay pending, so the table has to be back
  // in browse state.
  EXPECT_EQ(subjects->State(), corvane::dsBrowse);
  // The row before the error remains and the one after is never reached: the read stops there,
  // without undoing earlier rows or skipping the bad line.
  EXPECT_EQ(Rows(*subjects, {"COGNOME-RAGSOC"}), QStringList{"SENZA"});
  EXPECT_TRUE(subjects->FieldByName("DDINAS")->IsNull());
}

struct BadValueCase {
  const char* Kind;
  VudaSlot Slot;
  const char* Text;
  const char* Message;
};

class VudaBadValueTest : public VudaTablesTest, public ::testing::WithParamInterface<BadValueCase> {};

TEST_P(VudaBadValueTest, AFlagOrNoteNumberThatIsNoNumberRaisesTheFieldsError) {
  const BadValueCase& c = GetParam();
  // Everything else on the line is blank, so the value under test is the one thing that can fail.
  VudaLine line(c.Kind);
  line.Put(c.Slot, c.Text);
  try {
    ReadVudaText(VudaFileBytes({line}), *subjects, *properties);
    ADD_FAILURE() << c.Text << " was accepted";
  } catch (const corvane::EConvertError& e) {
    EXPECT_STREQ(e.what(), c.Message);
  }
  // The failing line must leave no partly filled row in either table.
  EXPECT_TRUE(subjects->IsEmpty());
  EXPECT_TRUE(properties->IsEmpty());
}

// "1A2" is refused whole rather than read as 1. The date text is cut into day, month and year and
// joined with slashes before conversion, hence '07/11/AB48' in the message.
INSTANTIATE_TEST_SUITE_P(Cases, VudaBadValueTest,
                         ::testing::Values(BadValueCase{"04", s::CalcCode, "X", "'X' is not a valid integer value"},
                                           BadValueCase{"05", p::Note, "1A2", "'1A2' is not a valid integer value"},
                                           BadValueCase{"04", s::BirthDate, "0711AB48",
                                                        "'07/11/AB48' is not a valid date"}));

struct IncomeCase {
  const char* Field;
  int64_t Cents;
};

// Needs no memory tables, as the conversion works on the text alone.
class VudaIncomeTest : public ::testing::TestWithParam<IncomeCase> {};

TEST_P(VudaIncomeTest, ElevenCharactersGiveHundredthsWithTheSignOfTheirMinus) {
  EXPECT_EQ(VudaIncomeCents(GetParam().Field), GetParam().Cents) << GetParam().Field;
}

// A minus counts wherever it stands: "00000-12345" gives -12345, and "-0000000040" keeps its sign
// though the whole part is zero. Leading blanks are accepted, but a blank between digits, letters
// or an empty text give 0 without an error. Eleven nines do not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(Cases, VudaIncomeTest,
                         ::testing::Values(IncomeCase{"00000098705", 98705}, IncomeCase{"-0000001225", -1225},
                                           IncomeCase{"-0000000040", -40}, IncomeCase{"ABCDEFGHIJK", 0},
                                           IncomeCase{"00000123456", 123456}, IncomeCase{"00000-12345", -12345},
                                           IncomeCase{"      98705", 98705}, IncomeCase{"           ", 0},
                                           IncomeCase{"", 0}, IncomeCase{"000 0098705", 0},
                                           IncomeCase{"99999999999", 99999999999}));

TEST_F(VudaTextReaderTest, PropertyFieldsIncomeAndNoteLandUnticked) {
  VudaLine line("05");
  line.PutBytes({3, 10}, "XXXXXXXXXX")
      .Put(p::Municipality, QString::fromUtf8("SANT'AGATA SUL SANTERNO"))
      .Put(p::Province, "RA")
      .Put(p::Register, "CF")
      .Put(p::Section, "A")
      .Put(p::Zone, "2")
      .Put(p::Sheet, "12")
      .Put(p::Parcel, "345")
      .Put(p::Sub, "3")
      .Put(p::Location, QString::fromUtf8("VIA ROMA 5 PIANO 1°"))
      .Put(p::Class, "2")
      .Put(p::Category, "A/3")
      .Put(p::Rooms, "6")
      .Put(p::Income, "00000098705")
      .Put(p::Note, "7");
  ReadVudaText(VudaFileBytes({line}), *subjects, *properties);
  EXPECT_TRUE(subjects->IsEmpty());
  EXPECT_EQ(Rows(*properties, {"COMUNE", "PROVINCIA", "CATASTO", "SEZIONE", "ZONA", "FOGLIO", "MAPPALE", "SUB",
                               "UBICAZIONE", "CLASSE", "CATEGORIA", "CONSISTENZA", "IDNOTA", "IMPORT"}),
            QStringList{QString::fromUtf8("SANT'AGATA SUL SANTERNO|RA|CF|A|2|12|345|3|VIA ROMA 5 PIANO 1°|2|A/3|vani "
                                          "6|7|False")});
  // Scaled counts ten-thousandths: 98705 hundredths are 987,05, stored as 9870500.
  EXPECT_EQ(properties->FieldByName("RENDITA")->AsCurrency().Scaled, 9870500);
}

struct SizeCase {
  const char* Rooms;
  const char* SquareMetres;
  const char* CubicMetres;
  const char* Hectares;
  const char* Stored;
};

class VudaSizeTest : public VudaTablesTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(VudaSizeTest, TheFirstSizeFilledInGivesTheTextCutToNineCharacters) {
  const SizeCase& c = GetParam();
  VudaLine line("05");
  // An empty text leaves its slot blank, which is how a case makes the reader pass on to the next
  // size.
  line.Put(p::Rooms, c.Rooms).Put(p::SquareMetres, c.SquareMetres).Put(p::CubicMetres, c.CubicMetres);
  line.Put(p::Hectares, c.Hectares);
  ReadVudaText(VudaFileBytes({line}), *subjects, *properties);
  EXPECT_EQ(Value(*properties, "CONSISTENZA"), QString::fromUtf8(c.Stored));
}

// Rooms win over square metres, then come cubic metres and hectares. "1,2034 ha" is exactly nine
// characters and fits; "123,45678" already fills all nine, so its unit is cut off.
INSTANTIATE_TEST_SUITE_P(Cases, VudaSizeTest,
                         ::testing::Values(SizeCase{"5,5", "98", "", "", "vani 5,5"},
                                           SizeCase{"", "98", "310", "", "98 m²"},
                                           SizeCase{"", "", "310", "", "310 m³"},
                                           SizeCase{"", "", "", "1,2034", "1,2034 ha"},
                                           SizeCase{"", "", "", "123,45678", "123,45678"},
                                           SizeCase{"", "", "", "", ""}));

TEST_F(VudaTextReaderTest, ALineEndingBeforeAFieldGivesItEmpty) {
  VudaLine subject = Subject("BIANCHI");
  // Cut comes last, so values that were really written get removed. Two bytes of the name survive,
  // which gives "MA" from MARIO.
  subject.Put(s::BirthDate, "07111948").Put(s::FiscalCode, "BNCMRA48S07D704X").Cut(s::Name.Position + 1);
  VudaLine property("05");
  // Leaves "0000" of the income, which reads as 0, and nothing of the note. A missing note is
  // empty and not a conversion error, unlike "1A2".
  property.Put(p::Municipality, "RAVENNA").Put(p::Income, "00000098705").Put(p::Note, "3").Cut(p::Income.Position + 3);
  ReadVudaText(VudaFileBytes({subject, property}), *subjects, *properties);
  // The subject's status lies past the end: the type stays as read.
  EXPECT_EQ(Rows(*subjects, {"TIPOSOGGETTO", "COGNOME-RAGSOC", "NOME", "CODFIS", "LDIRES"}),
            QStringList{"1|BIANCHI|MA||"});
  EXPECT_TRUE(subjects->FieldByName("DDINAS")->IsNull());
  EXPECT_EQ(Rows(*properties, {"COMUNE", "IDNOTA", "CONSISTENZA"}), QStringList{"RAVENNA||"});
  EXPECT_EQ(properties->FieldByName("RENDITA")->AsCurrency().Scaled, 0);
}

TEST_F(VudaTextReaderTest, OtherRecordsBlankLinesAndLoneLineFeedsAreIgnored) {
  VudaLine header("01");
  header.Put({13, 10}, "TESTATA");
  // The last of these lines is one character long, too short to hold a record code.
  QByteArray bytes = VudaFileBytes({header, Subject("ROSSI"), VudaLine("06"), VudaLine("4", 1)});
  bytes += "\n\n";
  // Ends in a bare line feed and follows empty lines. Finding IMOLA shows that the empty lines do
  // not end the read and that this ending is enough to close a record.
  bytes += VudaLine("05").Put(p::Municipality, "IMOLA").Bytes() + "\n";
  ReadVudaText(bytes, *subjects, *properties);
  EXPECT_EQ(Rows(*subjects, {"COGNOME-RAGSOC"}), QStringList{"ROSSI"});
  EXPECT_EQ(Rows(*properties, {"COMUNE"}), QStringList{"IMOLA"});
}

}  // namespace
}  // namespace arv
