// The survey PDF reader's first layout: run lines from real PDFs of our own,
// normalised positions, the building and land registers, holders.
#include "app/imports/survey_pdf_reader.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <clocale>

#include "app/imports/survey_pdf_text.h"
#include "survey_fixture.h"

namespace arv {
namespace {

// Field counts from 1, and QList::value gives an empty string when the line has fewer pieces.
// Quotes mean nothing to the split, so a comma inside the quoted text starts a new piece.
QString Piece(const QString& Line, int Field) { return Line.split(u',').value(Field - 1); }

TEST(SurveyPdfTextTest, RunsComeBackWithTheirPositionAndText) {
  QTemporaryDir dir;
  SurveyPdfBuilder pdf;
  // The x values also check the formatting: 114.5 must come back as "114.50" and 162 as "162.00".
  // The accents and the comma in the address test the encoding and the quoting of the text.
  pdf.Run(114.5, QStringLiteral("Città")).Run(162, QStringLiteral("perché")).Run(204.25, QStringLiteral("VIA ROMA, 5"));
  const QString path = dir.filePath(QStringLiteral("visura.pdf"));
  ASSERT_TRUE(pdf.Save(path));
  const QStringList lines = NormaliseSurveyLines(SurveyPdfText(path));
  ASSERT_EQ(lines.size(), 3) << lines.join(u'\n').toStdString();
  const struct {
    const char* X;
    const char* Text;
  } expected[] = {{"114.50", "Città"}, {"162.00", "perché"}, {"204.25", "VIA ROMA, 5"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Piece(lines[i], 1), QString::fromLatin1(expected[i].X));
    // The vertical position is compared with the first line's rather than with a fixed number, so
    // the builder may place the row anywhere.
    EXPECT_EQ(Piece(lines[i], 2), Piece(lines[0], 2)) << "one row";
    // Taking everything after the fifth comma compares a text with commas of its own whole, quotes
    // included; Piece would cut it.
    EXPECT_EQ(lines[i].section(u',', 5).section(u',', 0, -1), u'"' + QString::fromUtf8(expected[i].Text) + u'"');
  }
  // The comma of the address survives as pieces 6 and 7.
  EXPECT_EQ(Piece(lines[2], 6), QStringLiteral("\"VIA ROMA"));
  EXPECT_EQ(Piece(lines[2], 7), QStringLiteral(" 5\""));
  // Rows from the top, left to right, whatever the order they were written in.
  SurveyPdfBuilder rows;
  // "destra" is written first although it stands at x 300, so a reader that kept the writing order
  // would give it before "sinistra" at x 40.
  rows.Run(300, QStringLiteral("destra")).Run(40, QStringLiteral("sinistra")).Row().Run(40, QStringLiteral("sotto"));
  ASSERT_TRUE(rows.Save(path));
  QStringList texts;
  for (const QString& line : NormaliseSurveyLines(SurveyPdfText(path))) texts << SurveyLastField(line);
  EXPECT_EQ(texts, (QStringList{"sinistra", "destra", "sotto"}));
}

TEST(SurveyPdfTextTest, FilesThatAreNoReadablePdfGiveNoPage) {
  QTemporaryDir dir;
  SurveyPdfBuilder pdf;
  pdf.Heading(QStringLiteral("Catasto Fabbricati"));
  const QByteArray bytes = pdf.Pdf();
  // The file's destructor closes it when the lambda returns, so the bytes are on disk before
  // SurveyPdfText opens the path. The check is an EXPECT because a gtest ASSERT can't stand in a
  // function that returns a value.
  const auto write = [&](const char* Name, const QByteArray& Data) {
    QFile f(dir.filePath(QString::fromLatin1(Name)));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
    return f.fileName();
  };
  const QString whole = write("whole.pdf", bytes);
  // The undamaged file must give its one page first; otherwise the empty results below would prove
  // nothing about the damage.
  ASSERT_EQ(SurveyPdfText(whole).size(), 1);
  // Joining the pages accepts two outcomes for the truncated file: no page at all, or pages
  // without text.
  EXPECT_TRUE(SurveyPdfText(write("cut.pdf", bytes.left(bytes.size() / 3))).join(QString()).isEmpty());
  EXPECT_TRUE(SurveyPdfText(write("text.pdf", "Questa non e' una visura\n")).isEmpty());
  EXPECT_TRUE(SurveyPdfText(dir.filePath(QStringLiteral("missing.pdf"))).isEmpty());
  const QString locked = dir.filePath(QStringLiteral("locked.pdf"));
  // execute waits for the tool and returns its exit code, or a negative value when it can't be
  // started. A machine without qpdf therefore fails here instead of passing the next check on a
  // file that was never made.
  ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("utente"),
                                                       QStringLiteral("titolare"), QStringLiteral("256"),
                                                       QStringLiteral("--"), whole, locked}),
            0);
  EXPECT_TRUE(SurveyPdfText(locked).isEmpty());
}

TEST(SurveyLineTest, PositionWindowsCompareTheLeadingCharacters) {
  // N is how many leading characters are read as the position: 6 fits three digits before the
  // point, 5 fits two. Both limits belong to the window, so 122.00 is in and 122.01 is out. A line
  // that doesn't start with a number is out, even when the window starts at 0.
  const struct {
    const char* Line;
    double Lower, Upper;
    int N;
    bool In;
  } cases[] = {
      {"114.50,10.00,\"x\"", 114, 122, 6, true},
      {"122.00,10.00,\"x\"", 114, 122, 6, true},
      {"122.01,10.00,\"x\"", 114, 122, 6, false},
      {"162.75,10.00,\"x\"", 162, 172, 3, true},   // only 162 counts
      {"59.50,10.00,\"x\"", 59.5, 71.5, 5, true},
      {"70.00,10.00,\"x\"", 59.5, 71.5, 6, false},  // the comma joins in
      {"", 0, 500, 6, false},
      {"abc", 0, 500, 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SurveyLineIn(QString::fromLatin1(c.Line), c.Lower, c.Upper, c.N), c.In) << c.Line;
  // The last comma counts even inside the quotes. The closing quote is removed but the space after
  // the comma stays, hence " 5".
  EXPECT_EQ(SurveyLastField(QStringLiteral("1.00,2.00,0,0,\"Helvetica\",\"VIA ROMA, 5\"")), QStringLiteral(" 5"));
  EXPECT_EQ(SurveyLastField(QStringLiteral(",,,")), QString());
}

TEST(SurveyLineTest, AmountsReadTheSameInEveryLocale) {
  const char* saved = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the string this pointer refers to, so the name is copied
  // before the loop changes the locale.
  const std::string keep = saved ? saved : "C";
  for (const char* locale : {"C", "it_IT.UTF-8"}) {
    std::setlocale(LC_ALL, locale);
    // The C library's locale and Qt's default are separate settings, so both are switched.
    // setlocale changes nothing when the system lacks the Italian locale, while the Qt default
    // applies in any case.
    QLocale::setDefault(QLocale(QString::fromLatin1(locale).startsWith(u'i') ? QLocale::Italian : QLocale::C));
    double v = 0;
    // The dot groups thousands and the comma starts the decimals, so "2.071,35" must give 2071.35
    // and not 2.071.
    EXPECT_TRUE(SurveyAmount(QStringLiteral("502.00,1.00,0,0,\"H\",\"Euro 2.071,35\""), v)) << locale;
    EXPECT_DOUBLE_EQ(v, 2071.35) << locale;
    EXPECT_TRUE(SurveyAmount(QStringLiteral("\"Euro 1.234,56\""), v));
    EXPECT_DOUBLE_EQ(v, 1234.56);
    // Text after "Euro" that is no number and an amount in another currency both return false; v
    // is not looked at afterwards.
    EXPECT_FALSE(SurveyAmount(QStringLiteral("\"Euro n.d.\""), v));
    EXPECT_FALSE(SurveyAmount(QStringLiteral("\"Lire 1.000\""), v));
  }
  // Both settings are process-wide, so without this the tests that run later would inherit the
  // Italian ones.
  std::setlocale(LC_ALL, keep.c_str());
  QLocale::setDefault(QLocale::c());
}

using SurveyReaderTest = SurveyTest;

TEST_F(SurveyReaderTest, BuildingUnitsNumberedMergedAndSecondParcels) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "12", "345", "3", "1", "A/2", "3", "5,5 vani", "Euro 2.071,35", "VIA ROMA, 5 piano: 1;"});
  pdf.Building({"2", "", "12", "346", "", "", "C/6", "U", "18 m²", "Euro 90,00", "VIA ROMA n. 7;"});
  pdf.Building({"3", "", "13", "50", "", "", "A/3", "2", "4 vani", "Euro 400,00", ""});
  pdf.Run(164, QStringLiteral("51"));  // a second plain parcel under sheet 13
  pdf.Row().Run(164, QStringLiteral("45/2"));  // ignored
  pdf.Row();
  pdf.Building({"", "", "13", "52", "", "", "", "", "", "", ""});  // no row number above: merged
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_TRUE(result_);
  // A merged parcel gets the next PROG and keeps the municipality and sheet, but has no category,
  // size or income: parcels 51 and 52 become rows 4 and 5 after unit 3. Amounts lose their
  // trailing zeros, "Euro 90,00" being 90, and addresses their final semicolon.
  EXPECT_EQ(Rows(logic.Units(), {"PROG", "CATASTO", "COMUNE", "FOGLIO", "MAPPALE", "SUB", "CATEGORIA", "CLASSE",
                                 "CONSISTENZA", "RENDITA", "GRAFFATO", "OSSERVAZIONI", "UBICAZIONE"}),
            (QStringList{
                "1|CF|PISA|12|345|3|A/2|3|5,5 vani|2071.35|0||VIA ROMA, 5 piano: 1",
                QString::fromUtf8("2|CF|PISA|12|346||C/6|U|18 m²|90|0||VIA ROMA n. 7"),
                "3|CF|PISA|13|50||A/3|2|4 vani|400|0||",
                "4|CF|PISA|13|51||||||1|Graffato al precedente progressivo|",
                "5|CF|PISA|13|52||||||1|Graffato al precedente progressivo|",
            }));
  EXPECT_EQ(Value(logic.Units(), "DIRITTO"), QStringLiteral("PIENA PROPRIETA'"));
  EXPECT_EQ(Value(logic.Units(), "IMPORT"), QStringLiteral("True"));
  // The summary counts units, not rows: five rows were read, but the two merged parcels are left
  // out.
  EXPECT_EQ(Messages(), (QStringList{QString::fromUtf8("Operazione terminata. Sono state importate 3 unità immobiliari.")}));
}

TEST_F(SurveyReaderTest, MunicipalityAndSectionHeadings) {
  const struct {
    const char* Heading;   // after "Immobili siti nel Comune di "
    const char* Register;  // the register heading line
    const char* Comune;
    const char* Section;
  } cases[] = {
      {"PISA (Codice G702)", "Catasto Fabbricati", "PISA", ""},
      {"SANT`ANNA SEZIONE DI BORGO (Codice X123)", "Catasto Fabbricati", "SANT'ANNA", "B"},
      {"LUCCA SEZIONE DI SAN CONCORDIO (Codice)", "Catasto Fabbricati (CODICE L219B)", "LUCCA", "B"},
      {"LUCCA SEZIONE DI SAN CONCORDIO (Codice)", "Catasto Fabbricati (CODICE", "LUCCA", ""},
      {"SENZA PARENTESI", "Catasto Fabbricati", "", ""},
  };
  for (const auto& c : cases) {
    SurveyPdfBuilder pdf;
    pdf.Municipality(QString::fromLatin1(c.Heading)).Heading(QString::fromLatin1(c.Register));
    pdf.Building({"1", "", "7", "8", "", "", "A/4", "1", "", "", ""});
    SurveyImportLogic& logic = Read(pdf.Pages());
    // A heading without a parenthesis gives no municipality, yet the unit must still be read. The
    // backtick in the second case has to come back as an apostrophe.
    ASSERT_EQ(logic.Units().RecordCount(), 1) << c.Heading;
    EXPECT_EQ(Value(logic.Units(), "COMUNE"), QString::fromLatin1(c.Comune)) << c.Heading;
    // "SEZIONE DI BORGO" has no code letter: the section stays empty there
    // unless a "(CODICE ...)" line gives it.
    const QString section = Value(logic.Units(), "SEZIONE");
    // In "L219B" the first four characters are the municipality's code and the fifth is the
    // section letter. The case with "(CODICE" cut short has no letter to give.
    if (QByteArray(c.Register).contains("L219B"))
      EXPECT_EQ(section, QStringLiteral("B")) << c.Heading;
    else
      EXPECT_EQ(section, QString()) << c.Heading;
  }
}

TEST_F(SurveyReaderTest, SectionRunBeforeTheSheetWins) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "A", "7", "8", "", "", "A/4", "1", "", "", ""});
  // A longer word in the section's place is not a section, even though it starts with the same
  // letter as the valid "A" above. The sheet after it must still be read.
  pdf.Building({"2", "ANNOTAZIONE", "9", "10", "", "", "A/4", "1", "", "", ""});
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_EQ(Rows(logic.Units(), {"FOGLIO", "SEZIONE"}), (QStringList{"7|A", "9|"}));
}

TEST_F(SurveyReaderTest, AddressPiecesLabelsAndVariations) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "1", "1", "", "", "A/2", "1", "", "", "VIA ROMA;"});
  // A second run in the address column continues the address: the pieces are joined with a space
  // and lose their semicolons, giving "VIA ROMA piano T".
  pdf.Run(562, QStringLiteral("piano T;")).Row();
  pdf.Building({"2", "", "2", "2", "", "", "A/2", "1", "", "", ""});
  // With nothing in the address column, the address comes from the line after the label, although
  // that line stands at x 300.
  pdf.Run(32, QStringLiteral("INDIRIZZO")).Row().Run(300, QStringLiteral("VIA DEL CORSO 3")).Row();
  // A variation note is no address, and the run that follows it is not taken as one either, so the
  // unit's address stays empty.
  pdf.Building({"3", "", "3", "3", "", "", "A/2", "1", "", "", "VARIAZIONE del 01/01/2000;"});
  pdf.Run(562, QStringLiteral("VIA NUOVA;")).Row();
  pdf.Building({"4", "", "4", "4", "", "", "A/2", "1", "", "", "Data: 01/02/2003;"});
  pdf.Run(32, QStringLiteral("INDIRIZZO")).Row();  // the label on the last line reads nothing
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_EQ(Rows(logic.Units(), {"FOGLIO", "UBICAZIONE"}),
            (QStringList{"1|VIA ROMA piano T", "2|VIA DEL CORSO 3", "3|", "4|"}));
}

// The last building unit's lines end where the land register begins: its
// parcels' figures are not the unit's.
TEST_F(SurveyReaderTest, TheOtherRegistersHeadingEndsAUnit) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "12", "345", "", "", "A/2", "3", "", "", ""});
  pdf.Heading(QStringLiteral("Catasto Terreni"));
  pdf.Land({"5", "118", "", "", "SEMINATIVO", "1", "", "", "Euro 10,50", ""});
  pdf.Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"2", "", "13", "7", "", "", "C/2", "1", "", "", ""});
  SurveyImportLogic& logic = Read(pdf.Pages());
  // The first unit's empty RENDITA is the point: the 10.5 read after it belongs to the parcel. The
  // land row's "1" is hectares, hence 001.00.00.
  EXPECT_EQ(Rows(logic.Units(), {"CATASTO", "FOGLIO", "MAPPALE", "CONSISTENZA", "RENDITA"}),
            (QStringList{"CF|12|345||", "CT|5|118|001.00.00|10.5", "CF|13|7||"}));
}

TEST_F(SurveyReaderTest, LandParcelsSumSurfacesAndIncomes) {
  // The seed's SEZCT with a row of the test's own: one section of PISA.
  {
    auto sezct = std::make_unique<corvane::TCorvaneTable>(nullptr);
    sezct->SetDatabaseName(System());
    sezct->SetTableName("SEZCT");
    sezct->Open();
    sezct->Append();
    // The name joins the municipality and the section, so the heading "PISA SEZIONE DI BORGO"
    // finds this row and takes its SIGLA, Q.
    sezct->FieldByName("NOME")->SetAsString("PISA BORGO");
    sezct->FieldByName("SIGLA")->SetAsString("Q");
    sezct->Post();
  }
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA SEZIONE DI BORGO (Codice G702)")).Heading(QStringLiteral("Catasto Terreni"));
  pdf.Land({"5", "118", "", "AA", "SEMINATIVO", "3", "7", "", "Euro 10,50", "Euro 3,20"});
  // A line without sheet and parcel continues the parcel above, and its figures are added: 3
  // hectares, 7 ares and 41 centiares give 003.07.41, 10.50 + 1000.25 gives 1010.75 and 3.20 +
  // 0.80 gives 4.
  pdf.Land({"", "", "", "", "", "", "", "41", "Euro 1.000,25", "Euro 0,80"});
  // A further portion of the same parcel makes no new row; its quality and letters go to
  // UBICAZIONE2 and PORZIONE2.
  pdf.Land({"", "", "", "AB", "VIGNETO", "", "", "", "", ""});
  // A parcel without figures keeps an empty size but gets 0 for both incomes.
  pdf.Land({"6", "119", "2", "", "BOSCO", "", "", "", "", ""});
  pdf.Land({"7", "120/3", "", "", "PASCOLO", "1", "2", "3", "", ""});
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_EQ(Rows(logic.Units(), {"CATASTO", "SEZIONE", "FOGLIO", "MAPPALE", "SUB", "CONSISTENZA", "RENDITA", "RAL",
                                 "UBICAZIONE", "PORZIONE", "UBICAZIONE2", "PORZIONE2", "GRAFFATO"}),
            (QStringList{
                "CT|Q|5|118||003.07.41|1010.75|4|SEMINATIVO|AA|VIGNETO|AB|0",
                "CT|Q|6|119|2||0|0|BOSCO||||0",
                "CT|Q|7|120/3||001.02.03|0|0|PASCOLO||||0",
            }));
}

TEST_F(SurveyReaderTest, PerPropertyOnlyTheFirstRowKeepsTheAddress) {
  SurveyPdfBuilder pdf;
  pdf.Heading(QStringLiteral("Visura per immobile")).Municipality(QStringLiteral("PISA (Codice G702)"));
  pdf.Heading(QStringLiteral("Catasto Fabbricati"));
  // The address the pass ends with is the property's; it goes to the first row.
  pdf.Building({"1", "", "12", "345", "1", "", "A/2", "3", "", "", ""});
  pdf.Building({"", "", "12", "346", "", "", "", "", "", "", ""});
  pdf.Building({"", "", "12", "347", "", "", "", "", "", "", ""});
  // The address stands on the last merged parcel, yet it must end up on 345, the first row, and
  // nowhere else.
  pdf.Building({"", "", "12", "348", "", "", "", "", "", "", "VIA ROMA 1;"});
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_EQ(Rows(logic.Units(), {"MAPPALE", "GRAFFATO", "UBICAZIONE"}),
            (QStringList{"345|0|VIA ROMA 1", "346|1|", "347|1|", "348|1|"}));
}

TEST_F(SurveyReaderTest, HoldersFromBirthSentences) {
  SurveyPdfBuilder pdf;
  pdf.Municipality(QStringLiteral("PISA (Codice G702)")).Heading(QStringLiteral("Catasto Fabbricati"));
  pdf.Building({"1", "", "12", "345", "", "", "A/2", "3", "", "", ""});
  // The code gives sex and birth date: in 60C52 the year is 1960, C is March, and a day above 40
  // marks a woman, 52 - 40 = 12. The same sentence repeated below must not add a second holder.
  pdf.Holder(QStringLiteral("BIANCHI VERDI Anna Maria nata a LUCCA il 12/03/1960"), QStringLiteral("BNCVRD60C52E715X"));
  pdf.Holder(QStringLiteral("BIANCHI VERDI Anna Maria nata a LUCCA il 12/03/1960"), QStringLiteral("BNCVRD60C52E715X"));
  pdf.Holder(QStringLiteral("ROSSI Mario nato a PISA; C.F. RSSMRA"), QString());  // no holder
  // The holder is kept without a code. The sentence states a birth date, but DDINAS stays empty
  // because it is filled from the code.
  pdf.Holder(QStringLiteral("NERI Luca nato a PISA il 01/01/1970"), QString());
  pdf.Holder(QStringLiteral("NERI Paolo nato a PISA il 02/02/1972"), QStringLiteral("codice assente"));
  pdf.Holder(QStringLiteral("GIALLI Ugo nato a PISA"), QStringLiteral("GLLGUO99Z99G7A2X"));  // undecodable
  SurveyImportLogic& logic = Read(pdf.Pages());
  ASSERT_NE(logic.Holders(), nullptr);
  // Holders come back in order of surname and name, not in the order of the document. The code
  // that can't be decoded is kept, with sex and date left blank.
  EXPECT_EQ(Rows(*logic.Holders(), {"COGNOME", "NOME", "CODICEFISCALE", "SESSO", "DDINAS"}),
            (QStringList{"BIANCHI VERDI|ANNA MARIA|BNCVRD60C52E715X|FEMMINILE|12/03/1960",
                         "GIALLI|UGO|GLLGUO99Z99G7A2X||", "NERI|LUCA|||", "NERI|PAOLO|||"}));
  EXPECT_EQ(Messages().value(0),
            QString::fromUtf8("Operazione terminata. E' stata importata un'unità immobiliare e 4 soggetti."));
}

}  // namespace
}  // namespace arv
