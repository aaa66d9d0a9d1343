/*
 * Tests how the floor plans delegation is composed: which data land in which of its 79 rows, and
 * what happens when the form is absent. A typical test adds a subject and units, runs Compose and
 * reads the rows back from the positions table with Strings; the first one also reads the PDF. The
 * row order is what they pin down: 0 to 27 hold the person, 28 to 47 the company, 48 to 52 the
 * professional, 53 to 77 five units of five rows, and 78 the place and date.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "app/documents/pdfforms/pdf_template_filler.h"
#include "app/store/app_context.h"
#include "base_text_fixture.h"
#include "pdf_form_probe.h"

namespace arv {
namespace {

class DelegationTest : public BaseTextTest {
 protected:
  // The professional's LSEDELEG is the town expected again in the last row, before the date.
  void SetUp() override {
    BaseTextTest::SetUp();
    Context.TestiPath = QString::fromStdString(System()) + QStringLiteral("/TESTI");
    Context.TempPath = QString::fromStdString(Temp());
    InstallPdfBaseTextFiller(Context);
    SetDati({{"COMUNE", "Cantù"}});
    SetProfessional({{"COGNOME-RAGSOC", "Verdi"}, {"NOME", "Anna"}, {"TIPODOC", "Carta d'identità"},
                     {"NUMDOC", "CA00011AA"}, {"DATADOC", "02/03/2021"}, {"AUTDOC", "Comune di Como"},
                     {"LSEDELEG", "Bergamo"}});
  }
  void TearDown() override {
    // The filler was installed with this fixture's Context, so it is cleared before that object
    // goes away with the test.
    SetDefaultPdfFiller({});
    BaseTextTest::TearDown();
  }
  // Unit i gets FOGLIO 10 + i, MAPPALE "2" followed by i, and SUB i, so unit 3 has 13, 23 and 3
  // and no two values of a unit are alike.
  void AddUnits(int Count) {
    for (int i = 1; i <= Count; ++i)
      Put(*Doc->CorvaneTableUNITA,
          {{"FOGLIO", std::to_string(10 + i)}, {"MAPPALE", "2" + std::to_string(i)}, {"SUB", std::to_string(i)}}, true);
  }
  // Composes the delegation for the single subject; the output.
  QString Compose() {
    ComposeBaseTextLogic& logic = Open(QString::fromLatin1(kFloorPlansProxy));
    EXPECT_EQ(logic.Subjects.size(), 1u);
    EXPECT_TRUE(logic.Print());
    return logic.cFileName;
  }
  QStringList Strings() {
    corvane::TCorvaneTable t(nullptr);
    t.SetDatabaseName(Context.TestiPath.toStdString());
    t.SetTableName(kFloorPlansPositionsTable);
    t.Open();
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) out << QString::fromStdString(t.FieldByName("STRINGA")->AsString());
    return out;
  }
  static QStringList Empty(int Count) {
    QStringList out;
    for (int i = 0; i < Count; ++i) out << QString();
    return out;
  }
  // mid past the end gives an empty string, so a short text is padded: 11 digits over 16 cells
  // give 11 filled cells and 5 empty ones.
  static QStringList Chars(const QString& Text, int Count) {
    QStringList out;
    for (int i = 0; i < Count; ++i) out << Text.mid(i, 1);
    return out;
  }

  AppContext Context;
};

TEST_F(DelegationTest, APersonFillsTheSeventyNineRowsInCapitals) {
  AddPerson("Rossi", "Mario", "MASCHILE",
            {{"LDINAS", "Cantù"}, {"DDINAS", "01/02/1960"}, {"LDIRES", "Bergamo"}, {"PDIRES", "BG"},
             {"IDIRES", "Via Roma"}, {"NCIVICODIRES", "3"}, {"CODFIS", "RSSMRA60B01B639K"},
             {"TELEFONO", "035 112233"}, {"EMAIL", "mario@rossi.example"}, {"TIPODOCCCF", "Patente"},
             {"NUMDOCCCF", "BG123"}, {"AUTDOCCCF", "Motorizzazione"}, {"DATADOCCCF", "10/01/2020"}});
  // Two units more than the form has room for: the expected rows hold units 1 to 5 and the total
  // stays 79.
  AddUnits(7);
  const QString path = Compose();
  EXPECT_EQ(path, QString::fromStdString(Temp()) + QStringLiteral("/TEMPPDF/DELEGA PLANIMETRIE_0.PDF"));
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(Opened(), QStringList{path});

  QStringList expected{QStringLiteral("ROSSI MARIO"), QStringLiteral("CANTÙ"), QStringLiteral("01/02/1960"),
                       QStringLiteral("BERGAMO"), QStringLiteral("BG"), QStringLiteral("VIA ROMA N. 3")};
  expected << Chars(QStringLiteral("RSSMRA60B01B639K"), 16);
  expected << QStringLiteral("035 112233") << QStringLiteral("MARIO@ROSSI.EXAMPLE") << QStringLiteral("PATENTE")
           << QStringLiteral("BG123") << QStringLiteral("MOTORIZZAZIONE") << QStringLiteral("10/01/2020");
  // The company block stays empty for a person: 4 rows of text and 16 of single characters. With
  // the 6 + 16 + 6 rows before it this makes 48.
  expected << Empty(20);
  ASSERT_EQ(expected.size(), 48);
  expected << QStringLiteral("VERDI ANNA") << QStringLiteral("CARTA D'IDENTITÀ") << QStringLiteral("CA00011AA")
           << QStringLiteral("02/03/2021") << QStringLiteral("COMUNE DI COMO");
  for (int unit = 1; unit <= 5; ++unit)
    expected << QStringLiteral("CANTÙ") << QString() << QString::number(10 + unit) << QStringLiteral("2%1").arg(unit)
             << QString::number(unit);
  expected << QStringLiteral("BERGAMO, 05/11/2024");
  ASSERT_EQ(expected.size(), 79);
  EXPECT_EQ(Strings(), expected);

  // The PDF must carry the same values as the table, in fields counted from 1 with the output
  // number 0 as suffix.
  const testing_forms::ProbedForm form = testing_forms::ProbeForm(path);
  ASSERT_EQ(form.Fields.size(), 79u);
  for (int i = 0; i < 79; ++i) {
    EXPECT_EQ(form.Fields[i].Name, QStringLiteral("CAMPO%1_0").arg(i + 1));
    EXPECT_EQ(form.Fields[i].Value, expected[i]) << i;
  }
  EXPECT_TRUE(form.NeedAppearances);
  EXPECT_EQ(form.Info.at(QStringLiteral("/Creator")), QStringLiteral("Arvenia Superbonus"));
}

// PIVA and CODFIS are both set and differ, so the 16 cells show that PIVA wins. Without a house
// number no "N." follows the street.
TEST_F(DelegationTest, ACompanyLeavesThePersonRowsEmpty) {
  AddSubject({{"COGNOME-RAGSOC", "Edil Cantù Srl"}, {"NATURA", "PERSONA GIURIDICA"}, {"LSEDELEG", "Milano"},
              {"ISEDELEG", "Via Dante"}, {"PIVA", "01234567890"}, {"CODFIS", "99999999999"}});
  AddUnits(1);
  ASSERT_FALSE(Compose().isEmpty());
  QStringList expected = Empty(28);
  expected << QStringLiteral("RAPPRESENTANTE LEGALE") << QStringLiteral("EDIL CANTÙ SRL") << QStringLiteral("MILANO")
           << QStringLiteral("VIA DANTE");
  expected << Chars(QStringLiteral("01234567890"), 16);
  const QStringList strings = Strings();
  ASSERT_EQ(strings.size(), 79);
  EXPECT_EQ(strings.mid(0, 48), expected);
  EXPECT_EQ(strings.mid(53, 5),
            (QStringList{QStringLiteral("CANTÙ"), QString(), QStringLiteral("11"), QStringLiteral("21"),
                         QStringLiteral("1")}));
  // One unit leaves the other four blocks of five rows empty; row 78, the place and date, lies
  // outside this range.
  EXPECT_EQ(strings.mid(58, 20), Empty(20));
}

TEST_F(DelegationTest, ACompanyWithoutVatNumberGivesItsTaxCode) {
  AddSubject({{"COGNOME-RAGSOC", "Condominio Aurora"}, {"NATURA", "PERSONA GIURIDICA"}, {"ISEDELEG", "Via Po"},
              {"NCIVICOSEDELEG", "9"}, {"CODFIS", "91234567890"}});
  ASSERT_FALSE(Compose().isEmpty());
  const QStringList strings = Strings();
  // Row 31 is the last of the company's four text rows (28 + 3), and its 16 single characters
  // start right after it.
  EXPECT_EQ(strings[31], QStringLiteral("VIA PO N. 9"));
  EXPECT_EQ(strings.mid(32, 16), Chars(QStringLiteral("91234567890"), 16));
}

TEST_F(DelegationTest, AMissingFormIsReportedAndNothingIsWritten) {
  AddPerson("Rossi", "Mario", "MASCHILE");
  const QString form = Context.TestiPath + u'/' + QString::fromLatin1(kFloorPlansProxy);
  ASSERT_TRUE(QFile::remove(form));
  ComposeBaseTextLogic& logic = Open(form);
  // Print returns true even when the form cannot be opened; the empty cFileName and the message
  // tell of the failure.
  EXPECT_TRUE(logic.Print());
  EXPECT_EQ(logic.cFileName, QString());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossibile aprire il modello PDF ") + form + u'.'});
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Temp()) + QStringLiteral("/TEMPPDF/DELEGA PLANIMETRIE_0.PDF")));
  EXPECT_TRUE(Opened().isEmpty());
}

}  // namespace
}  // namespace arv
