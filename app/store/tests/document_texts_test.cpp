/*
 * Checks the phrases that fill generated documents: subjects, professionals, cadastral units,
 * beneficiaries and members of the organisation chart, as plain text or as RTF pieces. The fixture
 * sets up the tables, its helpers add one row and leave it current, and the functions under test
 * describe the current row or walk the table. Because of that cursor, the order of adding, moving
 * and describing matters. The last tests need no tables and work on strings or on a RunDocument.
 */
#include "app/store/document_texts.h"

#include <gtest/gtest.h>

#include "app/store/date_texts.h"
#include "app/store/italian_format.h"
#include "app/store/number_texts.h"
#include "app/store/run_document.h"
#include "stage_totals_fixture.h"

// Texts print as UTF-8 in failure messages.
inline void PrintTo(const QString& Text, std::ostream* Out) { *Out << '"' << Text.toStdString() << '"'; }

namespace arv {
namespace {

// Zero is returned after a failed encoding, with the test already marked as failed.
corvane::TDateTime Date(int Year, int Month, int Day) {
  corvane::TDateTime date = 0;
  EXPECT_TRUE(ItalianFormat::TryEncodeDate(Year, Month, Day, date));
  return date;
}

// SOGGETTI and PROFESSIONISTA of the dossier beside the fixture's UNITA.
class DocumentTextsTest : public StageTotalsTest {
 protected:
  // The register PROFESSIONISTI has to exist before CreateProfessionistaTable runs, even though it
  // holds no rows.
  void SetUp() override {
    StageTotalsTest::SetUp();
    CreateSoggettiTable(Folder.Path(), *Session, nullptr);
    Run("CREATE TABLE PROFESSIONISTI (NOME VARCHAR(20))");  // an empty register: the defaults
    CreateProfessionistaTable(Folder.Path(), *Session, Folder.Path());
    Subjects = &Opened("SOGGETTI", "CodIndex");
    Professional = &Opened("PROFESSIONISTA");
    // SetProfessional edits the current row, so the table is placed on its first one here.
    Professional->First();
  }

  // A subject with the columns given; its IDUNICO.
  int64_t AddSubject(const ColumnValues& Values) {
    // After Post the new subject stays current, which is why tests can describe it straight away
    // without locating it.
    Subjects->Append();
    Write(*Subjects, Values);
    Subjects->Post();
    return Subjects->FieldByName("IDUNICO")->AsLargeInt();
  }
  int64_t AddCompany() {
    return AddSubject({{"NATURA", std::string("SOCIETA")},
                       {"COGNOME-RAGSOC", std::string("EDILNORD SRL")},
                       {"LSEDELEG", std::string("BERGAMO")},
                       {"PSEDELEG", std::string("BG")},
                       {"ISEDELEG", std::string("Via Roma")},
                       {"NCIVICOSEDELEG", std::string("5")},
                       {"TRIBUNALE", std::string("Bergamo")},
                       {"REGIMP", std::string("123")},
                       {"CODFIS", std::string("01234567890")},
                       {"PIVA", std::string("01234567890")}});
  }
  // A complete person as a base for variants. Tests add further pairs at the end of the list, and
  // a later value for the same column replaces the earlier one as the pairs are written in order.
  ColumnValues Laura() {
    return {{"NATURA", std::string("PERSONA FISICA")},
            {"COGNOME-RAGSOC", std::string("BIANCHI")},
            {"NOME", std::string("LAURA")},
            {"SESSO", std::string("FEMMINILE")},
            {"LDINAS", std::string("MILANO")},
            {"PDINAS", std::string("MI")},
            {"DDINAS", corvane::TVariant::FromDateTime(Date(1990, 3, 5))},
            {"LDIRES", std::string("BERGAMO")},
            {"PDIRES", std::string("BG")},
            {"IDIRES", std::string("Via Tasso")},
            {"NCIVICODIRES", std::string("3")},
            {"NAZIONEDIRES", std::string("Italia")},
            {"CODFIS", std::string("BNCLRA90C45F205Z")}};
  }
  // Edits the row that AddUnit has just made, so it relies on that row still being current.
  int64_t AddUnitAt(const char* Foglio, const char* Mappale, const char* Sub, const char* Beneficiaries = "") {
    corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
    const int64_t id = AddUnit(0, 0, false);
    units.Edit();
    const std::pair<const char*, const char*> values[] = {
        {"FOGLIO", Foglio}, {"MAPPALE", Mappale}, {"SUB", Sub}, {"IDSOGGETTIBENEFICIARI", Beneficiaries}};
    // Empty arguments are skipped, leaving the field as AddUnit left it instead of storing an
    // empty string.
    for (const auto& [field, value] : values)
      if (*value) units.FieldByName(field)->SetAsString(value);
    units.Post();
    return id;
  }
  // Changes only the columns given; the others keep their values from earlier calls, which the
  // test of the professional uses.
  void SetProfessional(const ColumnValues& Values) {
    Professional->Edit();
    Write(*Professional, Values);
    Professional->Post();
  }

  corvane::TCorvaneTable* Subjects = nullptr;
  corvane::TCorvaneTable* Professional = nullptr;
};

// The place is stored as BERGAMO and written "Bergamo", while the company name keeps its capitals.
// The bold form wraps only the name in \b and \b0; the clauses after it are the same.
TEST_F(DocumentTextsTest, CompanyPlainAndBold) {
  AddCompany();
  EXPECT_EQ(DescribeSubject(*Subjects, false, false, true, false, true),
            QStringLiteral(" EDILNORD SRL, con sede legale in Bergamo (BG), Via Roma n. 5, iscritta presso il Tribunale "
                           "di Bergamo, Reg. Imp. 123, codice fiscale 01234567890, partita IVA 01234567890"));
  const QString bold = DescribeSubject(*Subjects, true, false, true, false, true);
  EXPECT_TRUE(bold.startsWith(QStringLiteral("\\b EDILNORD SRL\\b0, con sede legale in Bergamo (BG)"))) << bold.toStdString();
}

// The 16 characters of the fiscal code are split 3, 3, 5 and 5. SESSO decides the ending of
// "nata", and date and place of birth share one clause.
TEST_F(DocumentTextsTest, PersonPlainWithGroupedFiscalCode) {
  AddSubject(Laura());
  EXPECT_EQ(DescribeSubject(*Subjects, false, false, true, false, true),
            QStringLiteral("BIANCHI LAURA, nata a Milano (MI) il giorno 5 marzo 1990, residente in Bergamo (BG), Via "
                           "Tasso n. 3, codice fiscale BNC LRA 90C45 F205Z"));
}

// The added pairs override Laura's: a null birth date drops "il giorno", and an empty LDIRES drops
// the whole residence clause although street and number are still filled. The code has 15
// characters here and stays in one piece.
TEST_F(DocumentTextsTest, PersonBirthAbroadAndUngroupedCode) {
  ColumnValues values = Laura();
  values.push_back({"LDINAS", std::string("PARIGI")});
  values.push_back({"PDINAS", std::string("EE")});
  values.push_back({"DDINAS", corvane::TVariant()});
  values.push_back({"LDIRES", std::string()});
  values.push_back({"CODFIS", std::string("BNCLRA90C45F205")});
  AddSubject(values);
  EXPECT_EQ(DescribeSubject(*Subjects, false, false, false, false, false),
            QStringLiteral("BIANCHI LAURA, nata in Parigi, codice fiscale BNCLRA90C45F205"));
  // The second flag adds the province code in brackets after a birthplace abroad; without it "EE"
  // is left out.
  EXPECT_EQ(DescribeSubject(*Subjects, false, true, false, false, false),
            QStringLiteral("BIANCHI LAURA, nata in Parigi (EE), codice fiscale BNCLRA90C45F205"));
}

// Each case changes a few columns of the same person and compares only what follows the fiscal
// code, so the common first part is not repeated.
TEST_F(DocumentTextsTest, PersonClauses) {
  struct Case {
    const char* Name;
    ColumnValues Values;
    bool CopyClause;
    const char* Tail;  // what follows the fiscal code
  };
  // Marital status follows SESSO, so VEDOVO/A gives "vedova" or "vedovo", and an unknown status
  // adds nothing. Citizenship appears only for a country that is filled and not Italia. Issuer and
  // dates of a document are left out when missing, and the copy clause takes the place of the
  // document details.
  const Case cases[] = {
      {"widow", {{"SCIVILE", std::string("VEDOVO/A")}}, false, ", vedova"},
      {"widower", {{"SCIVILE", std::string("VEDOVO/A")}, {"SESSO", std::string("MASCHILE")}}, false, ", vedovo"},
      {"unknown status", {{"SCIVILE", std::string("ALTRO")}}, false, ""},
      {"foreign", {{"NAZIONEDIRES", std::string("Francia")}}, false, ", di cittadinanza francia"},
      {"no nationality", {{"NAZIONEDIRES", std::string()}}, false, ""},
      {"passport",
       {{"TIPODOCCCF", std::string("Passaporto")},
        {"NUMDOCCCF", std::string("YA1234567")},
        {"AUTDOCCCF", std::string("Questura di Milano")},
        {"DATADOCCCF", corvane::TVariant::FromDateTime(Date(2020, 1, 10))},
        {"DATASCADENZACCF", corvane::TVariant::FromDateTime(Date(2030, 1, 9))}},
       false,
       ", passaporto n. YA1234567 rilasciato da Questura di Milano in data 10/01/2020 con scadenza il 09/01/2030"},
      {"identity card without issuer",
       {{"TIPODOCCCF", std::string("Carta d'identità")}, {"NUMDOCCCF", std::string("CA123")}},
       false,
       ", carta d'identità n. CA123"},
      {"copy clause instead of the document",
       {{"TIPODOCCCF", std::string("Passaporto")}, {"NUMDOCCCF", std::string("YA1234567")}},
       true,
       ", della quale si allega fotocopia semplice di un documento identificativo in corso di validità"},
      {"legal representative", {{"LEGALI", std::string("ROSSI MARIO")}}, false, ", rappresentata da ROSSI MARIO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ColumnValues values = Laura();
    // Appended after the base values so that a case can replace them, as the widower does with
    // SESSO.
    values.insert(values.end(), c.Values.begin(), c.Values.end());
    AddSubject(values);
    const QString text = DescribeSubject(*Subjects, false, false, true, c.CopyClause, true);
    const QString code = QStringLiteral("codice fiscale BNC LRA 90C45 F205Z");
    EXPECT_EQ(text.mid(text.indexOf(code) + code.size()), QString::fromUtf8(c.Tail));
    // The next case adds its own subject, so this one is removed while it is still current.
    Subjects->Delete();
  }
}

// Covers the separators: a semicolon after each subject but the last, or " e" before the last one
// when the final flag is set.
TEST_F(DocumentTextsTest, SubjectsListForms) {
  std::vector<int64_t> ids;
  for (const char* name : {"A", "B", "C"})
    ids.push_back(AddSubject({{"NATURA", std::string("PERSONA FISICA")}, {"COGNOME-RAGSOC", std::string(name)}}));
  // A range on the table does not hide subjects from the list.
  Subjects->SetRange({corvane::TVariant(ids[1])}, {corvane::TVariant(ids[1])});
  // Makes sure the range really hides two of the three subjects; otherwise the full list below
  // would prove nothing.
  ASSERT_EQ(Subjects->RecordCount(), 1);
  EXPECT_EQ(DescribeSubjectsList(*Subjects, false, false, false, true), QStringLiteral(" - A;\r\n - B e\r\n - C"));
  // C lies outside the range set above, so the call has lifted the range and left the table on the
  // last subject. Callers must not count on keeping their position.
  EXPECT_EQ(Subjects->FieldByName("COGNOME-RAGSOC")->AsString(), "C");
  EXPECT_EQ(DescribeSubjectsList(*Subjects, false, false, false, false), QStringLiteral(" - A;\r\n - B;\r\n - C"));
  // The rich form has the same separators, but \par and \pard take the place of the line break.
  EXPECT_EQ(DescribeSubjectsList(*Subjects, true, false, false, true),
            QStringLiteral("\\pard - \\b A\\b0;\\par\\pard - \\b B\\b0 e\\par\\pard - \\b C\\b0"));
  // Deletes down to one subject, whose list has no separator even with the final flag set.
  while (Subjects->RecordCount() > 1) {
    Subjects->Last();
    Subjects->Delete();
  }
  EXPECT_EQ(DescribeSubjectsList(*Subjects, false, false, false, true), QStringLiteral(" - A"));
}

// Braces and backslashes in a name would otherwise be read as RTF syntax. Letters beyond ASCII
// become a hexadecimal byte of Windows-1252: à is \'e0 and the euro sign \'80.
TEST_F(DocumentTextsTest, RichPiecesEscapeData) {
  AddSubject({{"NATURA", std::string("SOCIETA")}, {"COGNOME-RAGSOC", std::string("Studio {Alfa}\\Beta")},
              {"NOTE", std::string("città")}});
  EXPECT_EQ(DescribeSubject(*Subjects, true, false, false, false, false),
            QStringLiteral("\\b Studio \\{Alfa\\}\\\\Beta\\b0, citt\\'e0"));
  EXPECT_EQ(RtfEscape(QStringLiteral("€ ü")), QStringLiteral("\\'80 \\'fc"));
}

TEST_F(DocumentTextsTest, Professional) {
  SetProfessional({{"TITOLOPROFESSIONALE", std::string("Geom.")},
                   {"NOME", std::string("Marco")},
                   {"COGNOME-RAGSOC", std::string("Neri")},
                   {"ALBO", std::string("Albo dei Geometri di Bergamo")},
                   {"NUMEROALBO", std::string("1234")}});
  // The last flag ends the text after title and name, leaving out the register and insurance
  // clauses.
  EXPECT_EQ(DescribeProfessional(*Professional, false, true, true), QStringLiteral("Geom. Marco Neri"));
  EXPECT_EQ(DescribeProfessional(*Professional, false, true, false),
            QStringLiteral("Geom. Marco Neri, iscritto all'Albo dei Geometri di Bergamo al n. 1234"));
  // Name and register stay as set above. Only the title can account for the change from "all'Albo"
  // to "nella Albo", since the other new values concern insurance.
  SetProfessional({{"TITOLOPROFESSIONALE", std::string("Agente Immobiliare")},
                   {"ASSICURAZIONEPRESSO", std::string("Alfa")},
                   {"ASSICURAZIONENUMERO", std::string("P1")},
                   {"ASSICURAZIONESBPRESSO", std::string("Beta")},
                   {"ASSICURAZIONESBNUMERO", std::string("P2")}});
  const QString text = DescribeProfessional(*Professional, false, true, false);
  EXPECT_TRUE(text.contains(QStringLiteral(", iscritto nella Albo dei Geometri di Bergamo al n. 1234"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(", assicurato con la compagnia Alfa, polizza n. P1, con scadenza in data ")));
  // The second policy is joined with " e assicurato" because the first one is present.
  EXPECT_TRUE(text.contains(QStringLiteral(" e assicurato per le finalità di cui al comma 14"))) << text.toStdString();
  const QString bold = DescribeProfessional(*Professional, true, true, false);
  EXPECT_TRUE(bold.startsWith(QStringLiteral("\\b Agente Immobiliare Marco Neri\\b0, iscritto nella "))) << bold.toStdString();
  EXPECT_TRUE(bold.contains(QStringLiteral(" per le finalit\\'e0 di cui al comma 14"))) << bold.toStdString();
  // With the first policy's company emptied, the second becomes the opening insurance clause and
  // starts with a comma instead of " e".
  SetProfessional({{"ASSICURAZIONEPRESSO", std::string()}});
  EXPECT_TRUE(DescribeProfessional(*Professional, false, true, false)
                  .contains(QStringLiteral(", assicurato per le finalità di cui al comma 14")));
}

// One unit is introduced by "censito al", several by "così censito:", and the list form has no
// introduction. A unit without SUB ends at the parcel, and an empty table gives empty text.
TEST_F(DocumentTextsTest, CadastralUnits) {
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  EXPECT_EQ(DescribeCadastralUnits(units, false), QString());
  const int64_t first = AddUnitAt("3", "77", "2", "4;6");
  EXPECT_EQ(DescribeCadastralUnits(units, false), QStringLiteral("censito al foglio 3, particella 77, sub. 2"));
  AddUnitAt("3", "78", "");
  // Puts the table on the first unit so that the later check can show that walking the units
  // brings the cursor back.
  units.First();
  EXPECT_EQ(DescribeCadastralUnits(units, false),
            QStringLiteral("così censito: foglio 3, particella 77, sub. 2,  foglio 3, particella 78"));
  EXPECT_EQ(DescribeCadastralUnits(units, true),
            QStringLiteral("- foglio 3, particella 77, sub. 2\r\n- foglio 3, particella 78"));
  EXPECT_EQ(units.FieldByName("IDUNICO")->AsLargeInt(), first);
  // The first unit lists "4;6" and is found by 6. For 9 nothing matches: the running form still
  // returns its introduction, the list form returns nothing.
  EXPECT_EQ(DescribeBeneficiaryUnits(units, QStringLiteral("6"), true), QStringLiteral("- foglio 3, particella 77, sub. 2"));
  EXPECT_EQ(DescribeBeneficiaryUnits(units, QStringLiteral("9"), false), QStringLiteral("così censito:"));
  EXPECT_EQ(DescribeBeneficiaryUnits(units, QStringLiteral("9"), true), QString());
}

// Subordinates are sorted by number, so 10 follows 3, and empty ones are dropped. A run without
// gaps shrinks to a range from six values on: 1 to 6 gives "1-6", while 1 to 5 or a list with a
// gap stays written out.
TEST_F(DocumentTextsTest, CadastralKeys) {
  struct Case {
    std::vector<const char*> Subs;
    const char* Expected;
  };
  const Case cases[] = {
      {{"3", "4", "5", "6", "7", "8", "9"}, "3-9"},
      {{"1", "2", "3", "4", "5", "6"}, "1-6"},
      {{"1", "2", "3", "4", "5"}, "1,2,3,4,5"},
      {{"1", "2", "4", "5", "6", "7"}, "1,2,4,5,6,7"},
      {{"10", "2", "3"}, "2,3,10"},
      {{"2", "", "A"}, "2,A"},
  };
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expected);
    while (!units.IsEmpty()) units.Delete();
    // Parcels in order of first appearance, each once.
    QStringList parcels;
    for (const char* sub : c.Subs) {
      // Subordinates beginning with 1 go to parcel 10 and the others to 11, so some cases have two
      // parcels and others one.
      const char* parcel = sub[0] == '1' ? "10" : "11";
      AddUnitAt("4", parcel, sub);
      if (!parcels.contains(QLatin1String(parcel))) parcels << QLatin1String(parcel);
    }
    QString fogli, mappali, subs;
    DescribeCadastralKeys(units, fogli, mappali, subs);
    EXPECT_EQ(subs, QString::fromLatin1(c.Expected));
    EXPECT_EQ(fogli, QStringLiteral("4"));
    // Sheets and parcels are listed once each however many units share them; all units here lie on
    // sheet 4.
    EXPECT_EQ(mappali, parcels.join(u','));
  }
}

TEST_F(DocumentTextsTest, BeneficiaryLists) {
  const int64_t laura = AddSubject(Laura());
  const int64_t mario = AddSubject({{"NATURA", std::string("PERSONA FISICA")},
                                    {"COGNOME-RAGSOC", std::string("ROSSI")},
                                    {"NOME", std::string("MARIO")},
                                    {"CODFIS", std::string("RSSMRA85T10A562S")}});
  // The list has one subject with a quota in angle brackets, an empty entry, the key 999 that no
  // subject has, and one subject without a quota. The empty and unknown entries must vanish
  // without leaving a separator behind.
  const QString ids = QString::number(laura) + QStringLiteral("<60,5>;;999;") + QString::number(mario);
  EXPECT_EQ(BeneficiaryTaxCodes(*Subjects, ids), QStringLiteral("BNCLRA90C45F205Z - RSSMRA85T10A562S"));
  // The first flag adds the quota, and only for subjects that have one: Laura gets ": 60,5%",
  // Mario nothing. The second flag puts each subject on a line of its own.
  EXPECT_EQ(DescribeBeneficiariesWithQuotas(*Subjects, ids, true, false),
            QStringLiteral("BIANCHI LAURA (BNCLRA90C45F205Z): 60,5% - ROSSI MARIO (RSSMRA85T10A562S)"));
  EXPECT_EQ(DescribeBeneficiariesWithQuotas(*Subjects, ids, false, true),
            QStringLiteral("BIANCHI LAURA (BNCLRA90C45F205Z)\r\nROSSI MARIO (RSSMRA85T10A562S)"));
}

// The share and beneficiary clauses are optional per unit: the first unit gains the share after
// MILLESIMI is set, and the second, with no beneficiaries, ends at its parcel.
TEST_F(DocumentTextsTest, UnitsWithBeneficiaries) {
  const int64_t laura = AddSubject(Laura());
  corvane::TCorvaneTable& units = *Doc->CorvaneTableUNITA;
  AddUnitAt("3", "77", "2", std::to_string(laura).c_str());
  EXPECT_EQ(DescribeUnitsWithBeneficiaries(units, *Subjects, false),
            QStringLiteral("foglio 3, particella 77, sub. 2; codice fiscale dei soggetti beneficiari delle detrazioni "
                           "fiscali: BNCLRA90C45F205Z"));
  // Must come before the second unit is added, since that would make another row current. The
  // expected text below reads the number back from the table, so the test does not fix its format.
  units.Edit();
  units.FieldByName("MILLESIMI")->SetAsFloat(250);
  units.Post();
  AddUnitAt("3", "78", "");
  EXPECT_EQ(DescribeUnitsWithBeneficiaries(units, *Subjects, true),
            QStringLiteral("- foglio 3, particella 77, sub. 2; quota millesimale involucro: ") +
                QString::fromStdString(units.Lookup("MAPPALE", {corvane::TVariant(std::string("77"))}, "MILLESIMI")
                                           .AsString()) +
                QStringLiteral("; codice fiscale dei soggetti beneficiari delle detrazioni fiscali: BNCLRA90C45F205Z"
                               "\r\n- foglio 3, particella 78"));
}

TEST_F(DocumentTextsTest, OrgChartMember) {
  Run("CREATE TABLE ORGANIGRAMMA (QUALIFICA VARCHAR(40), NOMINATIVO VARCHAR(40), TITOLOPROFESSIONALE VARCHAR(20), "
      "LSEDELEG VARCHAR(40), PSEDELEG VARCHAR(4), ISEDELEG VARCHAR(40), NCIVICOSEDELEG VARCHAR(10), "
      "TELEFONO VARCHAR(20), EMAIL VARCHAR(40), DDINAS DATE, TECNICOREDATTORE BOOLEAN)");
  Run("INSERT INTO ORGANIGRAMMA (QUALIFICA, NOMINATIVO, TITOLOPROFESSIONALE, TECNICOREDATTORE) "
      "VALUES ('Impresa', 'Edil Srl', '', FALSE)");
  Run("INSERT INTO ORGANIGRAMMA (QUALIFICA, NOMINATIVO, TITOLOPROFESSIONALE, LSEDELEG, PSEDELEG, ISEDELEG, "
      "NCIVICOSEDELEG, TELEFONO, TECNICOREDATTORE) VALUES ('Direttore dei lavori', 'Paolo Sala', 'Ing.', 'BRESCIA', "
      "'BS', 'Via Dante', '4', '030 123456', TRUE)");
  corvane::TCorvaneTable& chart = Opened("ORGANIGRAMMA");
  chart.First();
  bool redactor = true;
  // The table stands on Impresa, yet the second row is described: the member is looked up by
  // QUALIFICA without regard to case. The redactor flag is an output taken from TECNICOREDATTORE.
  EXPECT_EQ(DescribeOrgChartMember(chart, QStringLiteral("DIRETTORE DEI LAVORI"), redactor, false),
            QStringLiteral("Ing. Paolo Sala, con studio in Brescia (BS), Via Dante 4, tel. 030 123456"));
  EXPECT_TRUE(redactor);
  EXPECT_EQ(DescribeOrgChartMember(chart, QStringLiteral("Collaudatore"), redactor, false), QString());
  // With no matching member the text is empty and the flag is set to false, not left at its old
  // value.
  EXPECT_FALSE(redactor);
  // Set to true again so that the false expected afterwards can only come from the call.
  redactor = true;
  // The last flag keeps clauses whose fields are empty and fills them with blanks, 15 wide for
  // most texts shown and 4 for the province, leaving room to write by hand.
  const QString padded = DescribeOrgChartMember(chart, QStringLiteral("impresa"), redactor, true);
  EXPECT_FALSE(redactor);
  EXPECT_TRUE(padded.startsWith(TextOrPad(QStringLiteral("Edil Srl"), 15) + QStringLiteral(", nato/a a ") +
                                QString(15, u' ') + QStringLiteral(", (prov. ") + QString(4, u' ') +
                                QStringLiteral(") il ") + DateTextOrBlank(0) + QStringLiteral(", codice fiscale ")))
      << padded.toStdString();
  EXPECT_TRUE(padded.endsWith(QStringLiteral(" con il numero ") + QString(15, u' ')));
}

// A line holds sheet, parcel and subordinate split by tabs. An empty sheet writes the parcel
// alone, so the third line of the first case ends as "e 12". One entry takes the singular "alla
// particella", and lines with nothing in them give no text at all.
TEST(DocumentTextsPlainTest, Graffati) {
  struct Case {
    const char* Text;
    const char* Expected;
  };
  const Case cases[] = {
      {"4\t10\t\r\n4\t11\t5\r\n\t12\t", "graffata alle particelle foglio 4/10, foglio 4/11 sub. 5 e 12"},
      {"4\t10", "graffata alla particella foglio 4/10"},
      {"1\t20\t\r\n1\t21\t2", "graffata alle particelle foglio 1/20 e foglio 1/21 sub. 2"},
      {"\t\t\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(DescribeGraffati(QString::fromLatin1(c.Text)), QString::fromLatin1(c.Expected));
  }
}

// The prefix goes before each inserted value. With an empty value the placeholders stay in the
// text and the prefix is not used.
TEST(DocumentTextsPlainTest, ReplacePlaceholderIfSet) {
  EXPECT_EQ(ReplacePlaceholderIfSet("$A$ e $A$", "$A$", "x", "- "), QStringLiteral("- x e - x"));
  EXPECT_EQ(ReplacePlaceholderIfSet("$A$ e $A$", "$A$", "", "- "), QStringLiteral("$A$ e $A$"));
}

// A tag is replaced by its bracketed text with the case changed, and the result keeps the format
// of the tag. The line break at the end of the expected texts closes the paragraph.
TEST(DocumentTextsPlainTest, CaseTagsKeepTheFormat) {
  const CharFormat plain{}, bold{true, false, false};
  RunDocument boldTag({{{"Il TuttoMaiuscolo[via roma] e ", plain}, {"PrimaLetteraMaiuscola[casa]", bold}}});
  ApplyTextCaseTags(boldTag);
  EXPECT_EQ(boldTag.Text(), QStringLiteral("Il VIA ROMA e Casa\n"));
  // Position 3 is the V of VIA, just after "Il ", and so falls inside the first replaced tag.
  EXPECT_FALSE(boldTag.FormatAt(3).Bold);
  EXPECT_TRUE(boldTag.FormatAt(int(boldTag.Text().indexOf(QStringLiteral("Casa")))).Bold);

  struct Case {
    const char* Text;
    const char* Expected;
  };
  // Spaced capitals put a blank between letters, and a blank in the source comes out as two. Lower
  // case leaves È as it is. A tag without a closing bracket stays untouched, and a bracket
  // standing before it does not count as its end.
  const Case cases[] = {
      {"TuttoMaiuscoloSpaziato[cf]", "C F\n"},
      {"TuttoMaiuscoloSpaziato[ab c]", "A B  C\n"},
      {"TuttoMinuscolo[ABC] TuttoMinuscolo[DÈ]", "abc dÈ\n"},
      {"] TuttoMinuscolo[ABC", "] TuttoMinuscolo[ABC\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    RunDocument d({{{QString::fromUtf8(c.Text), plain}}});
    ApplyTextCaseTags(d);
    EXPECT_EQ(d.Text(), QString::fromUtf8(c.Expected));
  }
}

}  // namespace
}  // namespace arv
