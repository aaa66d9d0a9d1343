// The survey PDF reader's second layout: the choice of layout, the unit
// rules over label and value runs, merged parcels, the three "(CF" forms of
// the holders, the split of a holder's name and the holders' completion.
#include "app/imports/survey_second_layout.h"

#include <gtest/gtest.h>

#include "app/imports/survey_pdf_text.h"
#include "app/store/fiscal_code.h"
#include "survey_fixture.h"

namespace arv {
namespace {

// A second-layout survey: the practice number line, then Body.
SurveyPdfBuilder SecondLayout() {
  // The choice of layout looks only at the first lines, so the practice number has to come before
  // any body. The lines a test adds afterwards matter too, since a marker on the last line doesn't
  // count.
  SurveyPdfBuilder pdf;
  pdf.Heading(QStringLiteral("Servizi Catastali")).Pair(QStringLiteral("Numero pratica:"), QStringLiteral("T123456"));
  return pdf;
}

// "IMMOBILE DI CATASTO FABBRICATI" with its municipality and identification.
void BuildingUnit(SurveyPdfBuilder& Pdf, const QString& Municipality, const QString& Sheet, const QString& Parcel,
                  const QString& Sub) {
  // Each call writes "n. 1" again, and the units must still come out as separate ones: the heading
  // starts a unit, whatever its number.
  Pdf.Heading(QStringLiteral("Immobile di Catasto Fabbricati - n. 1"));
  Pdf.Heading(QStringLiteral("Dati identificativi"));
  Pdf.Pair(QStringLiteral("Comune di"), Municipality);
  Pdf.Pair(QStringLiteral("Foglio"), Sheet).Pair(QStringLiteral("Particella"), Parcel);
  Pdf.Pair(QStringLiteral("Subalterno"), Sub);
}

// A MarkerAt of -1 matches no index and so gives lines without the marker.
QStringList Lines(int Count, int MarkerAt) {
  QStringList lines;
  for (int i = 0; i < Count; ++i)
    lines << QStringLiteral("40.00,%1.00,0,0,\"Helvetica\",\"%2\"")
                 .arg(40 + 12 * i)
                 .arg(i == MarkerAt ? QStringLiteral("Numero pratica: T1") : QStringLiteral("riga"));
  return lines;
}

TEST(SurveyLayoutTest, ThePracticeNumberAmongTheFirstLinesChoosesTheSecondLayout) {
  const struct {
    int Count, MarkerAt;
    bool Second;
  } cases[] = {{20, 7, true}, {20, 10, true}, {20, 14, false}, {20, 11, false}, {6, 5, false}, {7, 5, true}, {0, -1, false}};
  // Index 10 still counts and 11 does not. The marker also needs a line after it: at index 5 it is
  // missed among 6 lines and found among 7.
  for (const auto& c : cases)
    EXPECT_EQ(IsSecondSurveyLayout(Lines(c.Count, c.MarkerAt)), c.Second) << c.Count << " lines, at " << c.MarkerAt;
  // The bullet and the outer spaces go, and inner runs of spaces shrink to one.
  EXPECT_EQ(SurveyBareText(QStringLiteral("40.00,1.00,0,0,\"Helvetica\",\"  •  VIA   ROMA    5 \"")),
            QStringLiteral("VIA ROMA 5"));
  // A line that has only its two positions carries no text and gives an empty string.
  EXPECT_EQ(SurveyBareText(QStringLiteral("40.00,1.00")), QString());
}

TEST(SurveyHolderNameTest, SplitsWhereTheCodesLettersMatch) {
  const struct {
    const char* Name;
    const char* Code;
    const char* Surname;
    const char* First;
  } cases[] = {
      {"", "", "", ""},
      {"ROSSI", "RSSXXX", "ROSSI", ""},
      {"ROSSI MARIO", "RSSMRA", "ROSSI", "MARIO"},
      {"DELLA VALLE ANNA MARIA", "DLLNMR80A41G702X", "DELLA VALLE", "ANNA MARIA"},
      {"DELLA VALLE ANNA MARIA", "ZZZZZZ80A41G702X", "DELLA", "VALLE ANNA MARIA"},
      {"DE LA CRUZ Y PAZ JUAN", "DLCJNU", "DE LA CRUZ Y PAZ", "JUAN"},
  };
  for (const auto& c : cases) {
    // Each split point is tried against both halves of the code. For DLLNMR, "DELLA" alone already
    // gives DLL, but the rest, "VALLE ANNA MARIA", gives VLN; only "ANNA MARIA" gives NMR, so the
    // surname is "DELLA VALLE". When no split matches, as with ZZZZZZ, the first word is the
    // surname.
    const auto [surname, first] = SplitHolderName(QString::fromLatin1(c.Name), QString::fromLatin1(c.Code));
    EXPECT_EQ(surname, QString::fromLatin1(c.Surname)) << c.Name;
    EXPECT_EQ(first, QString::fromLatin1(c.First)) << c.Name;
  }
  // A short surname takes its consonants, then its vowels, then X: FO becomes FOX. A first name
  // with four or more consonants uses the first, third and fourth: G, N, C, R, L gives GCR.
  EXPECT_EQ(FiscalCodeLetters(QStringLiteral("FO"), QStringLiteral("GIAN CARLO")), QStringLiteral("FOXGCR"));
}

using SecondLayoutTest = SurveyTest;

TEST_F(SecondLayoutTest, MunicipalityValuesAsATable) {
  const struct {
    const char* Value;
    const char* Next;  // the line after the value
    const char* Row;   // COMUNE|CODICE|PROVINCIA|SEZIONE
  } cases[] = {
      {"PISA (G702) (PI)", "", "PISA|G702|PI|"},
      {"ROMA (H501C) (RM)", "", "ROMA|H501C|RM|C"},
      {"PISA", "(G702) (PI)", "PISA|G702|PI|"},
      {"PISA", "", "PISA|||"},
  };
  for (const auto& c : cases) {
    SurveyPdfBuilder pdf = SecondLayout();
    pdf.Heading(QStringLiteral("Immobile di Catasto Fabbricati - n. 1")).Heading(QStringLiteral("Dati identificativi"));
    pdf.Pair(QStringLiteral("Comune di"), QString::fromLatin1(c.Value));
    // The codes may stand on the line after the municipality, so that line is either "(G702) (PI)"
    // or blank. With a blank one the name is kept and code and province stay empty.
    pdf.Heading(QString::fromLatin1(c.Next));
    pdf.Pair(QStringLiteral("Foglio"), QStringLiteral("12"));
    SurveyImportLogic& logic = Read(pdf.Pages());
    // A fifth character in the code is the section: H501C splits into H501 and C. Comparing with a
    // list of one row also checks that each document gives a single unit.
    EXPECT_EQ(Rows(logic.Units(), {"COMUNE", "CODICE", "PROVINCIA", "SEZIONE"}), QStringList{QString::fromLatin1(c.Row)})
        << c.Value;
  }
}

TEST_F(SecondLayoutTest, SizesIncomesAndTotals) {
  SurveyPdfBuilder pdf = SecondLayout();
  BuildingUnit(pdf, QStringLiteral("PISA (G702) (PI)"), QStringLiteral("12"), QStringLiteral("345"), QStringLiteral("3"));
  pdf.Pair(QStringLiteral("Categoria"), QStringLiteral("A/2")).Pair(QStringLiteral("Classe"), QStringLiteral("3"));
  // The size is split into number and unit, and the decimal point becomes a comma: "4.5 vani"
  // gives "4,5" and "vani".
  pdf.Pair(QStringLiteral("Consistenza"), QStringLiteral("4.5 vani"));
  // Only the euro amount is stored; the lire figure on the same line must not disturb it.
  pdf.Pair(QStringLiteral("Rendita:"), QStringLiteral("Euro 845,20 Lire 1.636.548"));
  pdf.Pair(QStringLiteral("Indirizzo"), QStringLiteral("Via Roma n. 5 piano 1"));
  BuildingUnit(pdf, QStringLiteral("PISA (G702) (PI)"), QStringLiteral("12"), QStringLiteral("346"), QStringLiteral("1"));
  // The exponent is a run of its own after "85 m", so the reader has to put the two together to
  // get m². The 3 further down gives m³ in the same way.
  pdf.Pair(QStringLiteral("Consistenza"), QStringLiteral("85 m"), QStringLiteral("2"));
  BuildingUnit(pdf, QStringLiteral("PISA (G702) (PI)"), QStringLiteral("12"), QStringLiteral("347"), QStringLiteral("1"));
  pdf.Pair(QStringLiteral("Consistenza"), QStringLiteral("300 m"), QStringLiteral("3"));
  pdf.Heading(QStringLiteral("Totale generale"));
  pdf.Pair(QStringLiteral("Consistenza"), QStringLiteral("9 vani"));
  // The total's income must not land on the last unit read, whose RENDITA stays empty.
  pdf.Pair(QStringLiteral("Rendita:"), QStringLiteral("Euro 9.999,00"));
  pdf.Heading(QStringLiteral("Rendita:"));  // a label on the last line reads nothing
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_TRUE(result_);
  // The rows are joined into one std::string so that gtest prints a mismatch as readable text.
  EXPECT_EQ(Rows(logic.Units(), {"CATASTO", "FOGLIO", "MAPPALE", "SUB", "CATEGORIA", "CLASSE", "CONSISTENZA",
                                 "UNITAMISURA", "RENDITA", "UBICAZIONE", "DIRITTO", "IMPORT"})
                .join(u'\n')
                .toStdString(),
            (QStringList{"CF|12|345|3|A/2|3|4,5|vani|845.2|VIA ROMA N. 5 PIANO 1|PIENA PROPRIETA'|True",
                         QString::fromUtf8("CF|12|346|1|||85|m²|||PIENA PROPRIETA'|True"),
                         // after the totals heading the size is written without its unit
                         QString::fromUtf8("CF|12|347|1|||9 VANI|m³|||PIENA PROPRIETA'|True")})
                .join(u'\n')
                .toStdString());
}

TEST_F(SecondLayoutTest, MergedParcelsAndDividedParcels) {
  SurveyPdfBuilder pdf = SecondLayout();
  BuildingUnit(pdf, QStringLiteral("PISA (G702) (PI)"), QStringLiteral("12"), QStringLiteral("345"), QStringLiteral("3"));
  // A second identification inside the same building unit is a merged parcel: it gets its own row
  // with GRAFFATO 1 and the note, and takes the municipality from the unit.
  pdf.Pair(QStringLiteral("Foglio"), QStringLiteral("12")).Pair(QStringLiteral("Particella"), QStringLiteral("350"));
  pdf.Pair(QStringLiteral("Subalterno"), QStringLiteral("1"));
  pdf.Pair(QStringLiteral("Foglio"), QStringLiteral("12")).Pair(QStringLiteral("Particella"), QStringLiteral("345"));
  pdf.Pair(QStringLiteral("Subalterno"), QStringLiteral("3"));  // the unit's own identification: no row
  pdf.Heading(QStringLiteral("Immobile di Catasto Terreni - n. 2")).Heading(QStringLiteral("Dati identificativi"));
  pdf.Pair(QStringLiteral("Comune di"), QStringLiteral("LUCCA (E715) (LU)"));
  pdf.Pair(QStringLiteral("Foglio"), QStringLiteral("5")).Pair(QStringLiteral("Particella"), QStringLiteral("118"));
  // In the land register a further parcel is a row of its own, with GRAFFATO 0 and no note. The
  // income that follows still goes to the first parcel, 118.
  pdf.Pair(QStringLiteral("Foglio"), QStringLiteral("5")).Pair(QStringLiteral("Particella"), QStringLiteral("119"));
  pdf.Pair(QStringLiteral("Dominicale"), QStringLiteral("Euro 12,50"));
  pdf.Pair(QStringLiteral("Particella divisa in"), QStringLiteral("2"));
  // the portion blocks: one value line per portion, read past
  pdf.Heading(QStringLiteral("Porzione")).Heading(QStringLiteral("AA")).Heading(QStringLiteral("AB"));
  pdf.Heading(QStringLiteral("Classe")).Heading(QStringLiteral("1")).Heading(QStringLiteral("2"));
  // The portions' incomes add up to the 12,50 already read. RENDITA must stay 12.5: taking the
  // first portion would give 5, and adding both would give 25. CLASSE stays empty for the same
  // reason.
  pdf.Heading(QStringLiteral("Dominicale")).Heading(QStringLiteral("Euro 5,00")).Heading(QStringLiteral("Euro 7,50"));
  SurveyImportLogic& logic = Read(pdf.Pages());
  EXPECT_EQ(Rows(logic.Units(), {"CATASTO", "COMUNE", "FOGLIO", "MAPPALE", "SUB", "GRAFFATO", "OSSERVAZIONI", "CLASSE",
                                 "RENDITA"}),
            (QStringList{"CF|PISA|12|345|3||||", "CF|PISA|12|350|1|1|Graffato al precedente progressivo||",
                         "CT|LUCCA|5|118|||||12.5", "CT|LUCCA|5|119||0|||"}));
  // Four rows make three units: the merged building parcel is not counted, while the second land
  // parcel is.
  EXPECT_EQ(Messages().value(0), QString::fromUtf8("Operazione terminata. Sono state importate 3 unità immobiliari."));
}

TEST_F(SecondLayoutTest, HoldersInTheThreeCodeFormsAndTheirCompletion) {
  SurveyPdfBuilder pdf = SecondLayout();
  BuildingUnit(pdf, QStringLiteral("PISA (G702) (PI)"), QStringLiteral("12"), QStringLiteral("345"), QStringLiteral("3"));
  pdf.Heading(QStringLiteral("Intestazione attuale dell'immobile"));
  // "(CF:" with the code on the same line; the name two lines before
  pdf.Heading(QStringLiteral("ROSSI MARIO")).Heading(QStringLiteral("Diritto di proprieta'"));
  pdf.Heading(QStringLiteral("(CF: RSSMRA70A01G702X)"));
  // "(CF:" alone, the code on the next line
  pdf.Heading(QStringLiteral("BIANCHI ANNA")).Heading(QStringLiteral("Proprieta' 1/2"));
  pdf.Heading(QStringLiteral("(CF:")).Heading(QStringLiteral("BNCNNA72B42G702Y)"));
  // a line starting "(CF " under the numbered name line
  pdf.Heading(QStringLiteral("1. EDILIZIA TOSCANA SRL")).Heading(QStringLiteral("(CF 01234567890)"));
  // "(CF " after the name on one line
  pdf.Heading(QStringLiteral("2. DELLA VALLE ANNA MARIA (CF DLLNMR80A41G702X)"));
  pdf.Heading(QStringLiteral("3. ROSSI MARIO (CF RSSMRA70A01G702X)"));  // repeated: one row
  pdf.Heading(QStringLiteral("4. VERDI LUCA (CF VRDLCU99Z99G7A2X)"));  // undecodable: kept
  SurveyImportLogic& logic = Read(pdf.Pages());
  ASSERT_NE(logic.Holders(), nullptr);
  // Sex and birth date come from the code: 80A41 is a woman born on 41 - 40 = 1 January 1980, and
  // 70A01 is a man born on 1 January 1970. The code that can't be decoded still counts as a
  // natural person. Rows are ordered by surname.
  EXPECT_EQ(Rows(*logic.Holders(), {"COGNOME", "NOME", "CODICEFISCALE", "NATURA", "SESSO", "DDINAS", "IMPORT"}),
            (QStringList{"BIANCHI|ANNA|BNCNNA72B42G702Y|PERSONA FISICA|FEMMINILE|02/02/1972|True",
                         "DELLA VALLE|ANNA MARIA|DLLNMR80A41G702X|PERSONA FISICA|FEMMINILE|01/01/1980|True",
                         "EDILIZIA TOSCANA SRL||01234567890|PERSONA GIURIDICA|||True",
                         "ROSSI|MARIO|RSSMRA70A01G702X|PERSONA FISICA|MASCHILE|01/01/1970|True",
                         "VERDI|LUCA|VRDLCU99Z99G7A2X|PERSONA FISICA|||True"}));
  // Six codes were read, but the repeated one adds no holder, which leaves 5.
  EXPECT_EQ(Messages().value(0),
            QString::fromUtf8("Operazione terminata. E' stata importata un'unità immobiliare e 5 soggetti."));
}

// The same through a real PDF: the run lines of the second layout come
// from the extraction as the parser needs them.
TEST_F(SecondLayoutTest, ARealSecondLayoutPdf) {
  SurveyPdfBuilder pdf = SecondLayout();
  // The accented capital checks that the name survives the PDF's text encoding and still separates
  // from its two codes.
  BuildingUnit(pdf, QStringLiteral("FORLÌ (D704) (FC)"), QStringLiteral("12"), QStringLiteral("345"), QStringLiteral("3"));
  pdf.Pair(QStringLiteral("Rendita:"), QStringLiteral("Euro 1.234,56 Lire 2.390.000"));
  const QString path = Context.TempPath + QStringLiteral("/visura2.pdf");
  ASSERT_TRUE(pdf.Save(path));
  // The pages come from the saved file through SurveyPdfText, where the other tests hand over the
  // builder's own Pages().
  SurveyImportLogic& logic = Read(SurveyPdfText(path));
  EXPECT_EQ(Rows(logic.Units(), {"COMUNE", "CODICE", "PROVINCIA", "FOGLIO", "MAPPALE", "SUB", "RENDITA"}),
            (QStringList{QString::fromUtf8("FORLÌ|D704|FC|12|345|3|1234.56")}));
}

}  // namespace
}  // namespace arv
