// The full CILAS fill over a dossier made by the program's builders and the
// shipped models.
#include <gtest/gtest.h>

#include <filesystem>

#include "cilas_fixture.h"
#include "engine/dataset/corvane_engine.h"

namespace arv::interventions {
namespace {

// Seeds a dossier through the fixture's helpers, runs the full fill and compares the stored
// answers with values written by hand. The rows must be in place before Fill, which works on what
// it finds when called. Answers then reads a table back by field name, with "-" for Null: copy 0
// is the main form, and a higher number is an IDMODELLO of the annex table. Later tests turn to
// what happens on a refused or failed refill, and the last one checks the beneficiary key parser
// with no dossier at all.
class CilasFill : public CilasTest {
 protected:
  // Writes the building's own data and leaves the chart alone, so that each caller decides whether
  // there is an administrator. SetDati edits just the fields named here; the rest of the DATI row
  // keeps its values.
  void Condominium() {
    SetDati({{"TIPOLOGIA", int32_t(1)},
             {"COMUNE", std::string("Como")},
             {"PROVINCIA", std::string("CO")},
             {"INDIRIZZO", std::string("Via Milano")},
             {"NCIVICO", std::string("12")},
             {"CAP", std::string("22100")},
             {"CONDOMINIODENOMINAZIONE", std::string("Condominio Le Betulle")},
             {"CONDOMINIOCODFIS", std::string("95012340134")}});
  }
};

TEST_F(CilasFill, ACondominiumWithAnAdministratorHasHimAsHolder) {
  Condominium();
  // The blanks around the name are deliberate: TESTO_6 is expected as "Rossi Mario", so the fill
  // has to trim it. The role must come out in TESTO_20 with the case used here.
  AddMember("Amministratore di condominio", "  Rossi Mario ",
            {{"CODFIS", std::string("RSSMRA60A01C933X")},
             {"LDINAS", std::string("Como")},
             {"PDINAS", std::string("CO")},
             {"PDIRES", std::string("EE")},
             {"TELEFONO", std::string("347 1234567")}});
  ASSERT_TRUE(Fill());
  const auto main = Answers();
  // INDIRIZZO and NCIVICO are used twice: apart in TESTO_67 and TESTO_68, and joined by one space
  // in TESTO_28 as "Via Milano 12". The member's PDIRES of "EE" does not keep TESTO_14 from being
  // "ITALIA".
  const std::map<std::string, std::string> expected = {
      {"TESTO_1", "Como"},   {"TESTO_67", "Via Milano"},          {"TESTO_68", "12"},
      {"TESTO_72", "22100"}, {"CHECK_73", "10"},                  {"TESTO_6", "Rossi Mario"},
      {"TESTO_7", "RSSMRA60A01C933X"}, {"TESTO_8", "Como"},       {"TESTO_10", "ITALIA"},
      {"TESTO_19", "347 1234567"},     {"TESTO_20", "Amministratore di condominio"},
      {"TESTO_14", "ITALIA"},          {"TESTO_21", "Condominio Le Betulle"},
      {"TESTO_22", "95012340134"},     {"TESTO_23", "Como"},        {"TESTO_24", "CO"},
      {"TESTO_28", "Via Milano 12"},   {"TESTO_30", "22100"}};
  // at() throws on a name the table lacks, so a renamed form field fails the test instead of
  // passing unnoticed.
  for (const auto& [field, value] : expected) EXPECT_EQ(main.at(field), value) << field;
  // A fresh fill: the other answers of the model stay empty.
  EXPECT_EQ(main.at("TESTO_75"), "-");
  // Copies has one entry per IDMODELLO, so its size counts copies and not rows.
  EXPECT_EQ(Copies().size(), 1u) << "copy 1 of the model only";
}

TEST_F(CilasFill, ACondominiumWithoutAnAdministratorHasNoHolder) {
  // The fixture's SetUp has emptied the chart, so this call alone gives a condominium without an
  // administrator.
  Condominium();
  ASSERT_TRUE(Fill());
  const auto main = Answers();
  // Null is what is asked for here: an empty string would come back from Answers as "" and fail.
  EXPECT_EQ(main.at("TESTO_6"), "-");
  EXPECT_EQ(main.at("TESTO_20"), "-");
  EXPECT_EQ(main.at("TESTO_14"), "-");
  // The building's block must not depend on a holder being found.
  EXPECT_EQ(main.at("TESTO_21"), "Condominio Le Betulle");
  EXPECT_EQ(main.at("TESTO_28"), "Via Milano 12");
  EXPECT_EQ(main.at("CHECK_73"), "10");
}

TEST_F(CilasFill, AUnitWithTwoOwnersHasTheSecondInCopyOne) {
  SetDati({{"TIPOLOGIA", int32_t(3)}});
  // In the main form these three values go to TESTO_75, TESTO_76 and TESTO_77, which stay Null for
  // the condominium above.
  AddUnit({{"FOGLIO", std::string("7")}, {"MAPPALE", std::string("123")}, {"SUB", std::string("4")}});
  // SOGGETTI is ordered by name: "Bianchi" comes first.
  AddSubject({{"COGNOME-RAGSOC", std::string("Bianchi")},
              {"NOME", std::string("Anna")},
              {"NATURA", std::string("PERSONA FISICA")},
              {"CODFIS", std::string("BNCNNA70A41F205Z")},
              {"NAZIONEDIRES", std::string("italiana")},
              {"TELEFONO", std::string("031 552211")}});
  // With no NOME the company's name is COGNOME-RAGSOC alone, and with no CODFIS its PIVA is what
  // reaches TESTO_5.
  AddSubject({{"COGNOME-RAGSOC", std::string("Edil Lario S.r.l.")},
              {"NATURA", std::string("PERSONA GIURIDICA")},
              {"PIVA", std::string("01234567890")}});
  ASSERT_TRUE(Fill());
  const auto main = Answers();
  EXPECT_EQ(main.at("TESTO_6"), "Bianchi Anna");
  EXPECT_EQ(main.at("TESTO_7"), "BNCNNA70A41F205Z");
  EXPECT_EQ(main.at("TESTO_10"), "ITALIA") << "the holder's birth country also without a province";
  // NAZIONEDIRES says "italiana", a nationality, and the fill turns it into the country "ITALIA".
  EXPECT_EQ(main.at("TESTO_14"), "ITALIA");
  EXPECT_EQ(main.at("TESTO_19"), "031 552211");
  EXPECT_EQ(main.at("TESTO_20"), "-");
  EXPECT_EQ((std::vector<std::string>{main.at("TESTO_75"), main.at("TESTO_76"), main.at("TESTO_77")}),
            (std::vector<std::string>{"7", "123", "4"}));
  const auto copy = Answers(1);
  // The box follows TIPOLOGIA and not the subject's NATURA: 3 ticks CHECK_195, while 2 ticks
  // CHECK_194 in the next test. A ticked box is stored as "10" and the other one stays Null.
  EXPECT_EQ(copy.at("CHECK_195"), "10");
  EXPECT_EQ(copy.at("CHECK_194"), "-");
  EXPECT_EQ(copy.at("TESTO_3"), "Legale rappresentante");
  EXPECT_EQ(copy.at("TESTO_4"), "Edil Lario S.r.l.");
  EXPECT_EQ(copy.at("TESTO_5"), "01234567890");
  // A company goes to TESTO_3, TESTO_4 and TESTO_5; TESTO_1 is where a natural person's name would
  // be.
  EXPECT_EQ(copy.at("TESTO_1"), "-");
  // The first owner is in the main form, so two owners need one copy and three need two.
  EXPECT_EQ(Copies().size(), 1u);
}

TEST_F(CilasFill, ASingleFamilyBuildingTicksItsOwnerKindAndWritesNaturalPersons) {
  // With three owners in name order, Alfa becomes the holder, Beta goes to copy 1 and Gamma to
  // copy 2.
  SetDati({{"TIPOLOGIA", int32_t(2)}});
  for (const char* surname : {"Alfa", "Beta", "Gamma"})
    AddSubject({{"COGNOME-RAGSOC", std::string(surname)},
                {"NOME", std::string("Luca")},
                {"NATURA", std::string("PERSONA FISICA")},
                {"LDINAS", std::string("Francia")},
                {"PDINAS", std::string("EE")},
                {"DDINAS", corvane::TVariant(std::string("04/03/1971"))}});
  ASSERT_TRUE(Fill());
  EXPECT_EQ(Answer("TESTO_6"), "Alfa Luca");
  EXPECT_EQ(Answer("TESTO_8"), "-") << "born abroad: no town";
  // With "EE" in PDINAS the birthplace is taken as a country: LDINAS moves here and TESTO_8 is
  // left Null.
  EXPECT_EQ(Answer("TESTO_10"), "Francia");
  for (int copy : {1, 2}) {
    const auto answers = Answers(copy);
    EXPECT_EQ(answers.at("CHECK_194"), "10") << copy;
    EXPECT_EQ(answers.at("TESTO_1"), copy == 1 ? "Beta Luca" : "Gamma Luca");
    EXPECT_EQ(answers.at("TESTO_8"), "Francia");
    EXPECT_EQ(answers.at("TESTO_12"), "-") << "no nationality: no country of residence";
    EXPECT_EQ(answers.at("TESTO_9"), "04/03/1971") << "the birth date as the date editor reads it";
  }
}

TEST_F(CilasFill, BeneficiariesProfessionalsAndCompaniesFillTheCopies) {
  SetDati({{"TIPOLOGIA", int32_t(1)}});
  std::vector<int64_t> subjects;
  // The digit is made by adding i to '0', which holds for one digit only, so nine subjects are the
  // limit of this loop.
  for (int i = 1; i <= 9; ++i)
    subjects.push_back(AddSubject({{"COGNOME-RAGSOC", std::string("Soggetto ") + char('0' + i)},
                                   {"CODFIS", std::string("CF") + char('0' + i)}}));
  // The beneficiary lists below spell these keys out as text, so the test stops here if the table
  // numbers its rows differently.
  ASSERT_EQ(subjects[4], 5);
  ASSERT_EQ(subjects[8], 9);
  // The list gives subjects 5 and 9: "5<50>" counts up to the "<", and "x" is no number and is
  // dropped. Each of the two gets a copy.
  const int64_t driven = AddUnit({{"FOGLIO", std::string("3")},
                                  {"MAPPALE", std::string("45")},
                                  {"SUB", std::string("6")},
                                  {"IDSOGGETTIBENEFICIARI", std::string("5<50>;x;9")}});
  // The beneficiaries of the common works must not take copies: subjects 1 and 2 would otherwise
  // raise the count or displace 5 and 9.
  const int64_t common = AddUnit({{"IDSOGGETTIBENEFICIARI", std::string("1;2")}});
  AddIntervention("TRAINATI3", driven);
  AddIntervention("TRAINATICOMUNI2", common);
  // ALBO is one text but fills two fields: "Ordine degli Ingegneri" in TESTO_37 and "Bergamo" in
  // TESTO_38.
  AddMember("PROGETTISTA ARCHITETTONICO", "Verdi Paolo",
            {{"ALBO", std::string("Ordine degli Ingegneri della Provincia di Bergamo")},
             {"NUMEROALBO", std::string("1234")},
             {"PSEDELEG", std::string("BG")},
             {"TELEFONO", std::string("035 123456")}});
  AddMember("DIRETTORE LAVORI ARCHITETTONICO", "Verdi Paolo");
  AddMember("IMPRESA", "Costruzioni Alfa", {{"TELEFONO", std::string("347 999")}, {"PSEDELEG", std::string("EE")}});
  AddMember("IMPRESA", "Costruzioni Beta");
  // A company without a name must not count, or a third copy would be needed.
  AddMember("IMPRESA", "");
  ASSERT_TRUE(Fill());

  // Beneficiaries and companies share the copies: two of each fit in two, the first pair in copy 1
  // and the second in copy 2.
  EXPECT_EQ(Copies().size(), 2u);
  const auto first = Answers(1), second = Answers(2);
  EXPECT_EQ(first.at("CHECK_196"), "10");
  EXPECT_EQ(first.at("TESTO_200"), "Soggetto 5");
  EXPECT_EQ(first.at("TESTO_201"), "CF5");
  EXPECT_EQ((std::vector<std::string>{first.at("TESTO_197"), first.at("TESTO_198"), first.at("TESTO_199")}),
            (std::vector<std::string>{"3", "45", "6"}));
  EXPECT_EQ(second.at("TESTO_200"), "Soggetto 9");
  // The designer who directs the works too: the box, no director block.
  EXPECT_EQ(first.at("TESTO_19"), "Verdi Paolo");
  EXPECT_EQ(first.at("CHECK_18"), "10");
  EXPECT_EQ(first.at("TESTO_44"), "-");
  EXPECT_EQ(first.at("TESTO_37"), "Ordine degli Ingegneri");
  EXPECT_EQ(first.at("TESTO_38"), "Bergamo");
  EXPECT_EQ(first.at("TESTO_39"), "1234");
  EXPECT_EQ(first.at("TESTO_33"), "ITALIA");
  // The number is sorted by its kind: "035 123456" goes to TESTO_40 and leaves TESTO_41 Null.
  EXPECT_EQ(first.at("TESTO_40"), "035 123456");
  EXPECT_EQ(first.at("TESTO_41"), "-");
  EXPECT_EQ(first.at("TESTO_159"), "Costruzioni Alfa");
  EXPECT_EQ(first.at("TESTO_177"), "347 999");
  EXPECT_EQ(first.at("TESTO_166"), "-") << "a seat abroad: no country in the full fill";
  EXPECT_EQ(second.at("TESTO_159"), "Costruzioni Beta");
  // The designer is written once, in copy 1; the second copy exists for the other beneficiary and
  // company.
  EXPECT_EQ(second.at("TESTO_19"), "-");
  // The main form's designer register.
  EXPECT_EQ(Answer("TESTO_101"), "Verdi Paolo");
  EXPECT_EQ(Answer("TESTO_102"), "Ordine degli Ingegneri");
  EXPECT_EQ(Answer("TESTO_103"), "Bergamo");
  EXPECT_EQ(Answer("TESTO_104"), "1234");
}

TEST_F(CilasFill, TheStructuralDirectorIsSkippedWhenHeIsTheLastDesigner) {
  SetDati({{"TIPOLOGIA", int32_t(4)}});
  AddMember("PROGETTISTA STRUTTURALE", "Neri Ugo");
  AddMember("DIRETTORE LAVORI STRUTTURALE", "Neri Ugo");
  AddMember("DIRETTORE LAVORI ARCHITETTONICO", "Gialli Ada");
  ASSERT_TRUE(Fill());
  const auto copy = Answers(1);
  EXPECT_EQ(copy.at("TESTO_70"), "Neri Ugo");
  EXPECT_EQ(copy.at("CHECK_69"), "10");
  // Neri is both designer and director, so CHECK_69 replaces his director's block. Gialli Ada
  // matches no designer and keeps hers in TESTO_44.
  EXPECT_EQ(copy.at("TESTO_95"), "-");
  EXPECT_EQ(copy.at("TESTO_44"), "Gialli Ada");
  EXPECT_EQ(Answer("TESTO_101"), "Neri Ugo") << "the structural designer's register without an architectural one";
}

TEST_F(CilasFill, WithoutForceAnExistingFillIsKept) {
  SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Lecco")}});
  ASSERT_TRUE(Fill());
  // A different town tells the old answers from new ones: "Lecco" must stay after the refusal and
  // "Varese" appear after the forced fill.
  SetDati({{"COMUNE", std::string("Varese")}});
  // False reports that nothing was written because answers exist; it is not raised as an error.
  EXPECT_FALSE(Fill(false));
  EXPECT_EQ(Answer("TESTO_1"), "Lecco");
  EXPECT_FALSE(Doc->CorvaneTableCILAS->Active());
  EXPECT_TRUE(Fill(true));
  EXPECT_EQ(Answer("TESTO_1"), "Varese");
}

TEST_F(CilasFill, AMissingModelRaisesAndLeavesBothTablesAsTheyWere) {
  SetDati({{"TIPOLOGIA", int32_t(1)}, {"COMUNE", std::string("Lecco")}});
  ASSERT_TRUE(Fill());
  const auto main = FilesOf("CILASMODELLO"), annex = FilesOf("CILASSOGGETTI");
  // Two empty snapshots would compare equal at the end and prove nothing.
  ASSERT_FALSE(main.empty());
  ASSERT_FALSE(annex.empty());
  // rfind from position 0 is a prefix test, so the annex model goes with whatever extensions it
  // has while the main form's model stays. The fill therefore fails with half of its models still
  // there.
  for (const auto& entry : std::filesystem::directory_iterator(System() + "/CILAS"))
    if (entry.path().filename().string().rfind("SOGGETTI.", 0) == 0) std::filesystem::remove(entry.path());
  // Had the main table been refilled before the failure, this new town would show up in its bytes.
  SetDati({{"COMUNE", std::string("Varese")}});
  // A try block is used and not EXPECT_THROW because the error's code is checked too.
  try {
    Fill(true);
    FAIL() << "the fill went on without its model";
  } catch (const corvane::ECorvaneEngineError& error) {
    EXPECT_EQ(error.ErrorCode, 11010);
  }
  EXPECT_FALSE(Doc->CorvaneTableCILAS->Active());
  // Comparing bytes is stricter than comparing answers: a table rewritten with equal values could
  // still differ here.
  EXPECT_EQ(FilesOf("CILASMODELLO"), main);
  EXPECT_EQ(FilesOf("CILASSOGGETTI"), annex);
  EXPECT_EQ(Answer("TESTO_1"), "Lecco");
}

TEST(CilasBeneficiaryKeys, TakeTheNumbersBeforeTheirNames) {
  // In "3<Rossi>;;0;-4;7" the 3 is read before its name, the empty part is skipped, 0 and -4 are
  // dropped as not positive, and 7 is kept. "1.5" is dropped whole, not cut to 1. The order of the
  // list is kept.
  const struct {
    const char* Text;
    std::vector<int64_t> Keys;
  } cases[] = {{"5<50>;x;9", {5, 9}}, {"", {}}, {"12", {12}}, {"3<Rossi>;;0;-4;7", {3, 7}}, {"1.5;2", {2}}};
  for (const auto& c : cases) EXPECT_EQ(CilasBeneficiaryKeys(QString::fromUtf8(c.Text)), c.Keys) << c.Text;
}

}  // namespace
}  // namespace arv::interventions
