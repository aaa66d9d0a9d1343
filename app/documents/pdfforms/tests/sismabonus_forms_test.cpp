/*
 * Checks the forms printed for a dossier, from the register and province read out of the albo text
 * to the finished PDF. The fixture points the context at a system and a temp folder, registers the
 * form routines and fills DATI and PROFESSIONISTA; a test then adds its own UNITA rows and calls
 * Print, which runs PrintSismabonusForm. Where field values matter, the template is first filled
 * with marker texts, so that a field left alone can be told from one that was written. The outcome
 * is judged by the returned path, the files in the work folder, the opened paths and the messages
 * shown.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <map>

#include "app/documents/pdfforms/pdf_form_file.h"
#include "app/documents/pdfforms/sismabonus_forms.h"
#include "app/documents/print/print_form.h"
#include "app/documents/print/report_routines.h"
#include "app/store/app_context.h"
#include "app/store/italian_format.h"
#include "base_text_fixture.h"
#include "file_size_limit.h"
#include "pdf_form_probe.h"
#include "poppler_pages.h"

namespace arv {
namespace {

using testing_forms::ProbeForm;
using testing_forms::QpdfJson;

// ---- the register and its province

struct RegisterCase {
  const char* Albo;
  const char* Register;
  // Empty when the text names no province, and also when nothing follows the phrase.
  const char* Province;
};

class RegisterTest : public ::testing::TestWithParam<RegisterCase> {};

// Case does not matter to either function, and the province comes back without the spaces around
// it: " Monza e Brianza " gives "Monza e Brianza" from an all lower-case text.
TEST_P(RegisterTest, RegisterAndProvinceFromTheAlboText) {
  const RegisterCase& c = GetParam();
  EXPECT_EQ(ProfessionalRegister(QString::fromUtf8(c.Albo)), QString::fromUtf8(c.Register));
  EXPECT_EQ(RegisterProvince(QString::fromUtf8(c.Albo)), QString::fromUtf8(c.Province));
}

INSTANTIATE_TEST_SUITE_P(
    Albo, RegisterTest,
    ::testing::Values(
        RegisterCase{"Collegio dei Geometri e Geometri Laureati della Provincia di Bergamo", "dei Geometri", "Bergamo"},
        RegisterCase{"Ordine degli Architetti e degli Ingegneri", "degli Ingegneri", ""},
        RegisterCase{"Albo dei Dottori Agronomi e degli Architetti", "dei Dottori Agronomi", ""},
        RegisterCase{"Ordine degli Ingegneri della Provincia di Roma", "degli Ingegneri", "Roma"},
        // The later test wins whatever the order in the text.
        RegisterCase{"Ordine degli Ingegneri e Collegio dei Periti", "degli Ingegneri", ""},
        RegisterCase{"collegio dei periti industriali della provincia di  Monza e Brianza ", "dei Periti",
                     "Monza e Brianza"},
        RegisterCase{"Camera di commercio", "", ""}, RegisterCase{"", "", ""},
        // The phrase at the very end: nothing after it.
        RegisterCase{"Ordine degli Architetti PROVINCIA DI", "degli Architetti", ""}));

// ---- the forms filled for a dossier

// Field values of a form.
using Fields = std::map<QString, QString>;

// The fixture adds no units and no birth date, so each test starts from a dossier without them and
// sets what it needs.
class SismabonusFormTest : public BaseTextTest {
 protected:
  // The base runs first because the folders and the dossier tables used below come from it.
  // Without the registration Print would find no routine and return an empty path.
  void SetUp() override {
    BaseTextTest::SetUp();
    Context.SystemPath = QString::fromStdString(System());
    Context.TempPath = QString::fromStdString(Temp());
    RegisterSismabonusForms();
    SetDati({{"COMUNE", "Bergamo"}, {"PROVINCIA", "BG"}, {"INDIRIZZO", "Via Tasso"}, {"NCIVICO", "4"},
             {"PREZZARIO", "Prezzario regionale 2024"}});
    SetProfessional({{"COGNOME-RAGSOC", "Verdi"}, {"NOME", "Anna"}, {"LDINAS", "Cantù"}, {"PDINAS", "CO"},
                     {"LDIRES", "Bergamo"}, {"PDIRES", "BG"}, {"IDIRES", "Via Roma"}, {"NCIVICODIRES", "7"},
                     {"CODFIS", "VRDNNA75C44B639X"},
                     {"ALBO", "Ordine degli Ingegneri della Provincia di Bergamo"}, {"NUMEROALBO", "1234"}});
  }
  // The registered routines are not part of the fixture and would outlive it, so empty ones
  // replace them. PrintSismabonusForm treats an empty routine as nothing to print.
  void TearDown() override {
    for (int type = 1; type <= 4; ++type) RegisterSismabonusRoutine(type, {});
    BaseTextTest::TearDown();
  }

  // A failed ASSERT_TRUE leaves only this helper, before the row is edited; the calling test goes
  // on.
  void SetBirthDate(int Year, int Month, int Day) {
    corvane::TCorvaneTable& p = *Doc->CorvaneTablePROFESSIONISTA;
    TDateTime date = 0;
    ASSERT_TRUE(ItalianFormat::TryEncodeDate(Year, Month, Day, date));
    p.Edit();
    p.FieldByName("DDINAS")->SetAsDateTime(date);
    p.Post();
  }
  // Adds one UNITA row per pair. The parcel is 345 in every row, so however many units are added
  // the forms should show it once.
  void AddUnits(const std::vector<std::pair<const char*, const char*>>& SheetAndSubs) {
    for (const auto& [sheet, sub] : SheetAndSubs)
      Put(*Doc->CorvaneTableUNITA, {{"FOGLIO", sheet}, {"MAPPALE", "345"}, {"SUB", sub}}, true);
  }
  // Gives every field of the system folder's form Type the value
  // "modello " + its title.
  std::vector<QString> PresetTemplate(int Type) {
    // Rewrites the template in place, so it has to run before Print. The names are collected
    // before the file is loaded for editing and are returned so that the caller can check each
    // field. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    const QString path = SismabonusTemplatePath(Context.SystemPath, Type);
    std::vector<QString> names;
    for (const auto& field : ProbeForm(path).Fields) names.push_back(field.Name);
    PdfFormFile pdf;
    EXPECT_TRUE(pdf.Load(path));
    for (const QString& name : names) pdf.SetFieldText(name, QStringLiteral("modello ") + name);
    EXPECT_TRUE(pdf.Save(path));
    return names;
  }
  // Returns the path of the written file, or an empty string when nothing was printed.
  QString Print(int Type) { return PrintSismabonusForm(Context, Services, *Doc, Type); }

  AppContext Context;
};

// Expected lists just the fields the program writes. A template field missing from it must keep
// its marker text.
struct FormCase {
  int Type;
  const char* File;
  Fields Expected;
};

// The values found under the same field names in all four forms. The albo "Ordine degli Ingegneri
// della Provincia di Bergamo" supplies both "degli Ingegneri" and "Bergamo". This map must stay
// above kFormCases, whose initialisation reads it through With.
const Fields kCommon = {{"CAMPO19", "VRDNNA75C44B639X"}, {"CAMPO20", "degli Ingegneri"}, {"CAMPO21", "Bergamo"},
                        {"CAMPO22", "1234"}};

// Map insert skips keys already present, so a value in Own would win over the common one.
Fields With(Fields Own) {
  Own.insert(kCommon.begin(), kCommon.end());
  return Own;
}

// The same datum sits under different names from form to form: the town is CAMPO2 in types 1, 3
// and 4 but CAMPO3 in type 2. One day appears in two shapes, 2024.11.05 in the file name and
// 05/11/2024 in the field.
const FormCase kFormCases[] = {
    {1, "2024.11.05.Asseverazione Sismabonus.PDF",
     With({{"CAMPO2", "Bergamo (BG)"}, {"CAMPO3", "Via Tasso 4"}, {"CAMPO5", "12,13"}, {"CAMPO6", "345"},
           {"CAMPO7", "11-16"}, {"CAMPO29", "Prezzario regionale 2024"}, {"CAMPO13", "Verdi Anna"},
           {"CAMPO14", "Cantù (CO)"}, {"CAMPO15", "04/03/1975"}, {"CAMPO16", "Bergamo (BG)"},
           {"CAMPO17", "Via Roma"}, {"CAMPO18", "7"}, {"CAMPO76", "05/11/2024"}})},
    {2, "2024.11.05.SAL Sismabonus.PDF",
     With({{"CAMPO3", "Bergamo (BG)"}, {"CAMPO4", "Via Tasso 4"}, {"CAMPO6", "12,13"}, {"CAMPO7", "345"},
           {"CAMPO8", "11-16"}, {"CAMPO32", "Prezzario regionale 2024"}, {"CAMPO34", "Bergamo"},
           {"CAMPO18", "Verdi Anna"}, {"CAMPO35", "05/11/2024"}})},
    {3, "2024.11.05.Attestazione DL Sismabonus.PDF",
     With({{"CAMPO2", "Bergamo (BG)"}, {"CAMPO3", "Via Tasso 4"}, {"CAMPO4", "12,13"}, {"CAMPO5", "345"},
           {"CAMPO6", "11-16"}, {"CAMPO33", "Bergamo"}, {"CAMPO18", "Verdi Anna"}, {"CAMPO34", "05/11/2024"}})},
    {4, "2024.11.05.Attestazione collaudatore Sismabonus.PDF",
     With({{"CAMPO2", "Bergamo (BG)"}, {"CAMPO3", "Via Tasso 4"}, {"CAMPO4", "12,13"}, {"CAMPO5", "345"},
           {"CAMPO6", "11-16"}, {"CAMPO28", "Bergamo"}, {"CAMPO18", "Verdi Anna"}, {"CAMPO29", "05/11/2024"}})},
};

class SismabonusFormCaseTest : public SismabonusFormTest, public ::testing::WithParamInterface<FormCase> {};

// Compares every field of the template, written or not, so a value put in the wrong field fails
// the test as surely as a missing one.
TEST_P(SismabonusFormCaseTest, FillsExactlyTheFieldsOfItsColumn) {
  const FormCase& c = GetParam();
  SetBirthDate(1975, 3, 4);
  // Sheet 12 comes back after 13, so "12,13" also proves that repeats are dropped when they are
  // not adjacent. The six consecutive subs 11 to 16 shorten to "11-16".
  AddUnits({{"12", "11"}, {"12", "12"}, {"13", "13"}, {"12", "14"}, {"12", "15"}, {"12", "16"}});
  const std::vector<QString> names = PresetTemplate(c.Type);
  ASSERT_FALSE(names.empty());
  const QString path = Print(c.Type);
  ASSERT_EQ(path, WorkFile(QString::fromUtf8(c.File)));
  EXPECT_EQ(Opened(), QStringList{path});
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join(u'|').toStdString();

  const testing_forms::ProbedForm form = ProbeForm(path);
  ASSERT_TRUE(form.Read);
  EXPECT_TRUE(form.NeedAppearances);
  const testing_forms::JsonForm json = QpdfJson(path);
  ASSERT_TRUE(json.Read);
  EXPECT_TRUE(json.NeedAppearances);
  for (const QString& name : names) {
    const auto expected = c.Expected.find(name);
    const QString value =
        expected == c.Expected.end() ? QStringLiteral("modello ") + name : expected->second;
    EXPECT_EQ(form.Value(name), value) << name.toStdString();
    // A name absent from the JSON counts as an empty value, which gives a readable mismatch where
    // at() would throw.
    EXPECT_EQ(json.Values.count(name) ? json.Values.at(name) : QString(), value) << name.toStdString();
  }
  // The loop above visits only names the template has. This one catches an expected name that the
  // template lacks.
  for (const auto& [name, value] : c.Expected)
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "the form lacks " << name.toStdString();
  // The page boxes stay the template's (A4 landscape).
  const auto template_pages = testing_poppler::ReadPages(SismabonusTemplatePath(Context.SystemPath, c.Type));
  const auto pages = testing_poppler::ReadPages(path);
  ASSERT_EQ(pages.size(), template_pages.size());
  // Sides are in points, with a tolerance of 1 for rounding.
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_NEAR(pages[i].Width, 842, 1);
    EXPECT_NEAR(pages[i].Height, 595, 1);
  }
  // Only the written fields must carry an appearance; the others may do without.
  for (const auto& field : form.Fields)
    if (c.Expected.count(field.Name)) {
      EXPECT_TRUE(field.HasAppearance) << field.Name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Types, SismabonusFormCaseTest, ::testing::ValuesIn(kFormCases),
                         [](const ::testing::TestParamInfo<FormCase>& Info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // suffix is built from the number, as in "Type1".
                           return "Type" + std::to_string(Info.param.Type);
                         });

// DDINAS is never set here, so CAMPO15 keeps its marker, while CAMPO14, the birthplace, is still
// written. A missing date must not stop the rest of the form.
TEST_F(SismabonusFormTest, AnUnsetBirthDateKeepsTheTemplatesValue) {
  PresetTemplate(1);
  const QString path = Print(1);
  ASSERT_FALSE(path.isEmpty());
  const testing_forms::ProbedForm form = ProbeForm(path);
  EXPECT_EQ(form.Value(QStringLiteral("CAMPO15")), QStringLiteral("modello CAMPO15"));
  EXPECT_EQ(form.Value(QStringLiteral("CAMPO14")), QStringLiteral("Cantù (CO)"));
}

struct SubsCase {
  std::vector<const char*> Subs;
  const char* Sheets;
  const char* Parcels;
  const char* Expected;
};

class SubalternsTest : public SismabonusFormTest, public ::testing::WithParamInterface<SubsCase> {};

// Calls SismabonusFieldValues directly, with no PDF involved. The units are read through a second
// table opened on the dossier's session after the rows have been added.
TEST_P(SubalternsTest, CadastralKeysOfTheUnits) {
  for (const char* sub : GetParam().Subs) AddUnits({{"12", sub}});
  corvane::TCorvaneTable units(nullptr);
  OpenDossierTable(units, Doc->CorvaneSessionPRATICA, Work(), "UNITA", "", false);
  Fields values;
  for (const auto& [field, value] : SismabonusFieldValues(1, *Doc->CorvaneTableDATI, *Doc->CorvaneTablePROFESSIONISTA,
                                                          units, QDate(2024, 11, 5)))
    values[field] = value;
  EXPECT_EQ(values.at(QStringLiteral("CAMPO5")), QString::fromLatin1(GetParam().Sheets));
  EXPECT_EQ(values.at(QStringLiteral("CAMPO6")), QString::fromLatin1(GetParam().Parcels));
  EXPECT_EQ(values.at(QStringLiteral("CAMPO7")), QString::fromLatin1(GetParam().Expected));
  // With no birth date the key is left out altogether instead of being given an empty value; that
  // is what lets the template's own text survive.
  EXPECT_EQ(values.count(QStringLiteral("CAMPO15")), 0u);
}

// Runs of six and eight consecutive subs become a range, while five are still listed one by one. A
// gap (1,2,4) or a sub with a letter (4A) also gives a list. With no units the three keys are
// present but empty.
INSTANTIATE_TEST_SUITE_P(
    Units, SubalternsTest,
    ::testing::Values(SubsCase{{"11", "12", "13", "14", "15", "16"}, "12", "345", "11-16"},
                      SubsCase{{"1", "2", "3", "4", "5"}, "12", "345", "1,2,3,4,5"},
                      SubsCase{{"1", "2", "3", "4", "5", "6", "7", "8"}, "12", "345", "1-8"},
                      SubsCase{{"1", "2", "4"}, "12", "345", "1,2,4"},
                      SubsCase{{"2", "3", "4A"}, "12", "345", "2,3,4A"},
                      SubsCase{{}, "", "", ""}));

// Prints type 1, then 3, then 1 again. The third print reuses the first path, so two files remain
// although three were opened.
TEST_F(SismabonusFormTest, EachFormHasItsOwnNameAndReplacesOnlyItsSameDayCopy) {
  const QString first = Print(1);
  ASSERT_EQ(first, WorkFile(QStringLiteral("2024.11.05.Asseverazione Sismabonus.PDF")));
  const QString works = Print(3);
  EXPECT_EQ(works, WorkFile(QStringLiteral("2024.11.05.Attestazione DL Sismabonus.PDF")));
  EXPECT_TRUE(QFileInfo::exists(first));
  EXPECT_EQ(Print(1), first);
  EXPECT_EQ(WorkFiles(QStringLiteral("*.PDF")),
            (QStringList{QStringLiteral("2024.11.05.Asseverazione Sismabonus.PDF"),
                         QStringLiteral("2024.11.05.Attestazione DL Sismabonus.PDF")}));
  EXPECT_EQ(Opened(), (QStringList{first, works, first}));
}

// Each failure must return an empty path, name the template in a message and leave the work folder
// without a PDF.
TEST_F(SismabonusFormTest, AMissingOrBrokenTemplateWritesAndOpensNothing) {
  const QString sal = SismabonusTemplatePath(Context.SystemPath, 2);
  ASSERT_TRUE(QFile::remove(sal));
  EXPECT_EQ(Print(2), QString());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Impossibile aprire il modello PDF ") + sal + u'.'});
  EXPECT_TRUE(WorkFiles(QStringLiteral("*.PDF")).isEmpty());
  EXPECT_TRUE(Opened().isEmpty());

  const QString annex = SismabonusTemplatePath(Context.SystemPath, 1);
  QFile broken(annex);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The file exists and starts like a PDF, so this reaches the failure of reading it and not that
  // of finding it.
  broken.write("%PDF-1.4\nnot a form\n");
  broken.close();
  EXPECT_EQ(Print(1), QString());
  // The message of the first failure is still in the list, hence last().
  EXPECT_EQ(Messages().last(), QStringLiteral("Impossibile aprire il modello PDF ") + annex + u'.');
  EXPECT_TRUE(WorkFiles(QStringLiteral("*.PDF")).isEmpty());
  EXPECT_TRUE(Opened().isEmpty());
}

// The first print succeeds and supplies both the path and a realistic size for the limit.
TEST_F(SismabonusFormTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
  const QString old = Print(2);
  ASSERT_FALSE(old.isEmpty());
  const QByteArray before = [&] {
    QFile file(old);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  QString path;
  {
    // A quarter of the known size makes the write fail part way through. The limit is confined to
    // this block so that the checks below run without it.
    testing_forms::FileSizeLimit limit(before.size() / 4);
    path = Print(2);
  }
  EXPECT_EQ(path, QString());
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_EQ(Messages().front(), QStringLiteral("Impossibile scrivere il file ") + old + u'.');
  EXPECT_EQ(Opened(), QStringList{old});
  // The trailing star also matches names that continue after .PDF, so a partial file left beside
  // the old one would be noticed.
  EXPECT_EQ(WorkFiles(QStringLiteral("*.PDF*")), QStringList{QFileInfo(old).fileName()});
}

// PrintSismabonusForm rejects types outside 1 to 4 before looking for a routine, so there is no
// message either.
TEST_F(SismabonusFormTest, OtherTypesDoNothing) {
  for (int type : {0, 5, -1}) EXPECT_EQ(Print(type), QString());
  EXPECT_TRUE(WorkFiles(QStringLiteral("*.PDF")).isEmpty());
  EXPECT_TRUE(Messages().isEmpty());
}

}  // namespace
}  // namespace arv
