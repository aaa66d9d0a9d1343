/*
 * Checks the text that takes the place of $NAME$ placeholders when a base text is filled in from a
 * dossier. The subject tests write people through the fixture, open a base text by file name,
 * check some of the subjects and compare the resolved text. Open comes before the checks because
 * the list of subjects belongs to the logic it returns. The professional's descriptions are tested
 * straight on the PROFESSIONISTA table, and the last tests cover resolving without the dialog.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "app/documents/basetexts/professional_texts.h"
#include "app/documents/print/report_routines.h"
#include "app/store/document_texts.h"
#include "base_text_fixture.h"

namespace arv {
namespace {

const QString kAttestation = QStringLiteral("Attestazione di affidamento dell'incarico.rtf");

struct Subject {
  const char* Surname;
  const char* Nature;
  const char* Sex;
};

struct WordsCase {
  const char* Label;
  std::vector<Subject> Checked;
  const char* Sottoscritto;
  const char* DalSottoscritto;
  const char* Intestatario;
  const char* Beneficiario;
  const char* Informato;
};

class WholeTextWordsTest : public BaseTextTest, public testing::WithParamInterface<WordsCase> {};

// Gender and number must come from the checked subjects alone. Bianchi is a man in every case, so
// OneWoman would turn into a masculine plural and None into a masculine singular if an unchecked
// subject were counted.
TEST_P(WholeTextWordsTest, FollowTheCheckedSubjects) {
  const WordsCase& c = GetParam();
  AddPerson("Bianchi", "Carlo", "MASCHILE");  // never checked
  for (const Subject& s : c.Checked)
    AddSubject({{"COGNOME-RAGSOC", s.Surname}, {"NATURA", s.Nature}, {"SESSO", s.Sex}});
  ComposeBaseTextLogic& logic = Open(kAttestation);
  // Items are told apart by text, not by position, so the order in which the logic lists them does
  // not matter.
  for (SubjectItem& item : logic.Subjects) item.Checked = item.Text != QLatin1String("Bianchi Carlo");
  const std::pair<const char*, const char*> expected[] = {{"$ILSOTTOSCRITTO$", c.Sottoscritto},
                                                          {"$DALSOTTOSCRITTO$", c.DalSottoscritto},
                                                          {"$INTESTA-IMMOBILE$", c.Intestatario},
                                                          {"$BENEFICIARIO$", c.Beneficiario},
                                                          {"$INFORMATO$", c.Informato}};
  for (const auto& [placeholder, word] : expected)
    EXPECT_EQ(logic.ResolvePlaceholderText(QString::fromLatin1(placeholder)).toStdString(), word) << placeholder;
}

// A company with an empty SESSO takes the feminine forms, and a man and a woman together the
// masculine plural. With nobody checked each placeholder comes back unchanged. The labels end up
// in the test names, so they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Subjects, WholeTextWordsTest,
    testing::Values(
        WordsCase{"OneMan", {{"Rossi", "PERSONA FISICA", "MASCHILE"}}, "il sottoscritto", "dal sottoscritto",
                  "quale intestatario", "beneficiario", "informato"},
        WordsCase{"OneWoman", {{"Neri", "PERSONA FISICA", "FEMMINILE"}}, "la sottoscritta", "dalla sottoscritta",
                  "quale intestataria", "beneficiaria", "informata"},
        WordsCase{"CompanyWithoutSex", {{"Edil Srl", "PERSONA GIURIDICA", ""}}, "la sottoscritta", "dalla sottoscritta",
                  "quale intestataria", "beneficiaria", "informata"},
        WordsCase{"Two",
                  {{"Rossi", "PERSONA FISICA", "MASCHILE"}, {"Neri", "PERSONA FISICA", "FEMMINILE"}},
                  "i sottoscritti", "dai sottoscritti", "quali intestatari", "beneficiari", "informati"},
        WordsCase{"None", {}, "$ILSOTTOSCRITTO$", "$DALSOTTOSCRITTO$", "$INTESTA-IMMOBILE$", "$BENEFICIARIO$",
                  "$INFORMATO$"}),
    [](const testing::TestParamInfo<WordsCase>& info) { return std::string(info.param.Label); });

// The file opened decides the form: a dashed description for the certificate request, a line per
// checked subject for the attestation, identity document and no dash for the proxy, no replacement
// in a PDF.
TEST_F(BaseTextTest, SubjectDescriptionByFileAndChecks) {
  AddPerson("Rossi", "Mario", "MASCHILE", {{"SCIVILE", "CONIUGATO/A COMUNIONE BENI"}, {"CODFIS", "RSSMRA70A01A794X"}});
  AddPerson("Verdi", "Lucia", "FEMMINILE", {{"SCIVILE", "CELIBE/NUBILE"}, {"TIPODOCCCF", "carta d'identità"},
                                            {"NUMDOCCCF", "AB123"}});
  corvane::TCorvaneTable& s = *Doc->CorvaneTableSOGGETTI;
  const QString placeholder = QStringLiteral("$DATI-SOGGETTO$");

  ComposeBaseTextLogic& one = Open(QStringLiteral("Richiesta certificato di destinazione urbanistica.rtf"));
  Check({true, false});
  const QString single = one.ResolvePlaceholderText(placeholder);
  // DescribeSubject gets only the table and flags, so the table has to stand on the subject to be
  // described. The resolved text was taken before this move and does not depend on it.
  ASSERT_TRUE(one.LocateSubject(one.Subjects[0].Tag));
  EXPECT_EQ(single, QStringLiteral("- ") + DescribeSubject(s, false, false, true, false, false));
  // The comparison above would also pass if both sides were wrong in the same way; this one fixes
  // the words, in the masculine for Rossi.
  EXPECT_TRUE(single.contains(QLatin1String("coniugato in regime di comunione dei beni"))) << single.toStdString();

  ComposeBaseTextLogic& two = Open(kAttestation);
  Check({true, true});
  const QStringList lines = two.ResolvePlaceholderText(placeholder).split(QStringLiteral("\r\n"));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(QLatin1String("- Rossi Mario"))) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith(QLatin1String("- Verdi Lucia"))) << lines[1].toStdString();
  EXPECT_EQ(lines[1], lines[1].trimmed());

  ComposeBaseTextLogic& proxy = Open(QStringLiteral("Delega per l'accesso agli atti urbanistici.rtf"));
  Check({false, true});
  const QString delegated = proxy.ResolvePlaceholderText(placeholder);
  ASSERT_TRUE(proxy.LocateSubject(proxy.Subjects[1].Tag));
  EXPECT_EQ(delegated, DescribeSubject(s, false, false, false, false, true));
  EXPECT_FALSE(delegated.startsWith(QLatin1String("- ")));
  EXPECT_FALSE(delegated.contains(QLatin1String("nubile"))) << delegated.toStdString();
  EXPECT_TRUE(delegated.contains(QLatin1String("AB123"))) << delegated.toStdString();

  ComposeBaseTextLogic& pdf = Open(WriteBaseText(QStringLiteral("Modulo.pdf"), "%PDF-1.4"));
  Check({true, false});
  EXPECT_EQ(pdf.ResolvePlaceholderText(placeholder), placeholder);
}

struct ProfessionalCase {
  const char* Label;
  FieldValues Fields;
  bool ShortForm;
  const char* Expected;
};

class ProfessionalTextTest : public BaseTextTest, public testing::WithParamInterface<ProfessionalCase> {};

TEST_P(ProfessionalTextTest, Describes) {
  // Blanks what may already stand on the record, so that no clause from it, such as a telephone
  // number, slips into the result. It has to be written before the case's own fields, which would
  // otherwise be wiped.
  FieldValues clear{{"ALBO", ""}, {"NUMEROALBO", ""}, {"LSEDELEG", ""}, {"PSEDELEG", ""}, {"ISEDELEG", ""},
                    {"NCIVICOSEDELEG", ""}, {"TELEFONO", ""}, {"FAX", ""}, {"EMAIL", ""}, {"PIVA", ""},
                    {"CODFIS", ""}};
  SetProfessional(clear);
  SetProfessional(GetParam().Fields);
  EXPECT_EQ(DescribeProfessionalForText(*Doc->CorvaneTablePROFESSIONISTA, GetParam().ShortForm).toStdString(),
            GetParam().Expected);
}

// The short form puts an article before Architetto and Geometra but not before Tecnico, and drops
// the register even when ALBO is filled, as for Surveyor. In the long form empty fields leave no
// clause, and a tax code of 16 characters is split 3, 3, 5 and 5: VRDGPP75L12F205X gives VRD GPP
// 75L12 F205X. The 15 characters in Agent stay in one piece, and the agent's register comes last.
INSTANTIATE_TEST_SUITE_P(
    Titles, ProfessionalTextTest,
    testing::Values(
        ProfessionalCase{"Architect",
                         {{"TITOLOPROFESSIONALE", "Architetto"}, {"NOME", "Anna"}, {"COGNOME-RAGSOC", "Neri"}},
                         true, "L'Architetto Anna Neri"},
        ProfessionalCase{"Surveyor",
                         {{"TITOLOPROFESSIONALE", "Geometra"}, {"NOME", "Luca"}, {"COGNOME-RAGSOC", "Bassi"},
                          {"ALBO", "Albo dei Geometri"}, {"NUMEROALBO", "12"}},
                         true, "Il Geometra Luca Bassi"},
        ProfessionalCase{"OtherTitle",
                         {{"TITOLOPROFESSIONALE", "Tecnico"}, {"NOME", "Ugo"}, {"COGNOME-RAGSOC", "Sala"}}, true,
                         "Tecnico Ugo Sala"},
        ProfessionalCase{"LongForm",
                         {{"TITOLOPROFESSIONALE", "Ingegnere"}, {"NOME", "Giuseppe"}, {"COGNOME-RAGSOC", "Verdi"},
                          {"ALBO", "Ordine degli Ingegneri di Bergamo"}, {"NUMEROALBO", "345"},
                          {"LSEDELEG", "SAN PELLEGRINO TERME"}, {"PSEDELEG", "BG"}, {"ISEDELEG", "Via Roma"},
                          {"NCIVICOSEDELEG", "3"}, {"TELEFONO", "0345 1"}, {"EMAIL", "gv@studio.example"},
                          {"CODFIS", "VRDGPP75L12F205X"}},
                         false,
                         "Ingegnere Giuseppe Verdi, iscritto all'Ordine degli Ingegneri di Bergamo al numero 345, "
                         "con studio in San Pellegrino Terme (BG), Via Roma 3, tel. 0345 1, e-mail gv@studio.example, "
                         "codice fiscale VRD GPP 75L12 F205X"},
        ProfessionalCase{"Agent",
                         {{"TITOLOPROFESSIONALE", "Agente Immobiliare"}, {"NOME", "Rita"}, {"COGNOME-RAGSOC", "Pini"},
                          {"ALBO", "sezione agenti della Camera di Commercio"}, {"NUMEROALBO", "7"},
                          {"FAX", "035 2"}, {"PIVA", "01234567890"}, {"CODFIS", "01234567890ABCD"}},
                         false,
                         "Agente Immobiliare Rita Pini, fax 035 2, partita IVA 01234567890, codice fiscale "
                         "01234567890ABCD, iscritto nella sezione agenti della Camera di Commercio al n. 7"}),
    [](const testing::TestParamInfo<ProfessionalCase>& info) { return std::string(info.param.Label); });

// SESSO gives nata and iscritta instead of the masculine forms. Unlike the long form above, the
// surname comes first, the tax code is not split and the office address carries its CAP.
TEST_F(BaseTextTest, AsseverationDescriptionOfAWoman) {
  SetProfessional({{"SESSO", "FEMMINILE"}, {"COGNOME-RAGSOC", "Neri"}, {"NOME", "Anna"}, {"LDINAS", "BERGAMO"},
                   {"PDINAS", "BG"}, {"DDINAS", "12/07/1975"}, {"CODFIS", "NRENNA75L52A794X"}, {"LDIRES", ""},
                   {"LSEDELEG", "BERGAMO"}, {"CAPSEDELEG", "24121"}, {"PSEDELEG", "BG"}, {"ISEDELEG", "Via Tasso"},
                   {"NCIVICOSEDELEG", "4"}, {"ALBO", "Ordine degli Architetti di Bergamo"}, {"NUMEROALBO", "99"}});
  const QString text = DescribeProfessionalForAsseveration(*Doc->CorvaneTablePROFESSIONISTA);
  EXPECT_EQ(text.toStdString(),
            "Neri Anna nata a Bergamo (prov. BG) il 12/07/1975, codice fiscale NRENNA75L52A794X, con studio sito a "
            "Bergamo, CAP 24121, (prov. BG), in Via Tasso n. 4, iscritta all'Ordine degli Architetti di Bergamo con "
            "il numero 99");
}

// $NUMERO-UNITA$ replaces the whole text around it, so the label and the full stop vanish and just
// 3 is left, while $COMUNE-IMMOBILE$ is replaced in place and keeps the words before it.
TEST_F(BaseTextTest, DossierValues) {
  SetDati({{"TIPOLOGIA", "1"}, {"COMUNE", "SAN PELLEGRINO TERME"}});
  for (int i = 0; i < 3; ++i) Put(*Doc->CorvaneTableUNITA, {{"DESCRIZIONE", "Unità " + std::to_string(i + 1)}}, true);
  ComposeBaseTextLogic& logic = Open(kAttestation);
  logic.PrintDate = QDate(2025, 3, 1);
  EXPECT_EQ(logic.ResolvePlaceholderText(QStringLiteral("Unità: $NUMERO-UNITA$.")), QStringLiteral("3"));
  // The test sets no date for this one: the result is then an empty date mask, not an empty
  // string, and its blanks are part of the expected value.
  EXPECT_EQ(logic.ResolvePlaceholderText(QStringLiteral("$DATASAL2$")), QStringLiteral("  /  /   "));
  EXPECT_TRUE(logic.ResolvePlaceholderText(QStringLiteral("$DATASTAMPA$")).startsWith(QString::fromUtf8("1°")));
  EXPECT_EQ(logic.ResolvePlaceholderText(QStringLiteral("Comune di $COMUNE-IMMOBILE$")),
            QStringLiteral("Comune di San Pellegrino Terme"));
  EXPECT_EQ(logic.ResolvePlaceholderText(QStringLiteral("Placeholder $SCONOSCIUTO$")),
            QStringLiteral("Placeholder $SCONOSCIUTO$"));
  // The same logic is used again without reopening, so TIPOLOGIA is read at each call. With 2 the
  // whole text goes, although the three units are still in the table.
  SetDati({{"TIPOLOGIA", "2"}});
  EXPECT_EQ(logic.ResolvePlaceholderText(QStringLiteral("Unità: $NUMERO-UNITA$.")), QString());
}

TEST_F(BaseTextTest, WithoutTheDialogSubjectAndDateWordsStay) {
  SetDati({{"OGGETTO", "Cappotto termico"}});
  AddPerson("Rossi", "Mario", "MASCHILE");
  const QString system = QString::fromStdString(System());
  // The free function gets neither checked subjects nor a print date, so these two placeholders
  // stay even though a subject exists, while $OGGETTO$ is answered from DATI.
  EXPECT_EQ(ResolvePlaceholder(Services, *Doc, system, QStringLiteral("$ILSOTTOSCRITTO$")),
            QStringLiteral("$ILSOTTOSCRITTO$"));
  EXPECT_EQ(ResolvePlaceholder(Services, *Doc, system, QStringLiteral("Il $DATASTAMPA$")),
            QStringLiteral("Il $DATASTAMPA$"));
  EXPECT_EQ(ResolvePlaceholder(Services, *Doc, system, QStringLiteral("Lavori: $OGGETTO$")),
            QStringLiteral("Lavori: Cappotto termico"));
  // The print layer's seam answers through the installed resolver.
  InstallBaseTextResolver(Services, [system] { return system; });
  EXPECT_EQ(PlaceholderResolver().ResolvePlaceholder(*Doc, QStringLiteral("$OGGETTO$")),
            QStringLiteral("Cappotto termico"));
  // The resolver is shared beyond this test, so it is taken out again here. The EXPECT above does
  // not leave the test when it fails, so this line is reached in that case too.
  SetPlaceholderResolver(nullptr);
}

// The check runs one way: a name the resolver knows must have a row in VARIABILI with a
// description, but a row that no resolver name matches does not fail the test.
TEST_F(BaseTextTest, EveryPlaceholderHasADescribedRow) {
  corvane::TCorvaneTable variables(nullptr);
  variables.SetDatabaseName(System());
  variables.SetTableName("VARIABILI");
  variables.Open();
  QStringList described;
  for (variables.First(); !variables.Eof(); variables.Next())
    if (!variables.FieldByName("SEPARATOR")->AsBoolean() && !variables.FieldByName("DESCRIZIONE")->AsString().empty())
      described << QString::fromStdString(variables.FieldByName("NOME")->AsString());
  for (const QString& name : BaseTextPlaceholderNames()) EXPECT_TRUE(described.contains(name)) << name.toStdString();
}

}  // namespace
}  // namespace arv
