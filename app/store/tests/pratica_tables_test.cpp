// InizializzaDocumento, ApriTutto and ChiudiTutto of PraticaDocument over
// dossiers made by CreateDossierDatabase from the built seed: the session,
// the tables and their views, the display rules, the hooked events, the
// saved positions, the files left free for the packer, two windows at once,
// the cover-panel timer and the clean-up after a failed initialisation.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/store/app_context.h"
#include "child_lock.h"
#include "app/store/dossier_creation.h"
#include "app/store/dossier_packer.h"
#include "app/store/dossier_services.h"
#include "app/store/field_display_texts.h"
#include "app/store/pratica_document.h"
#include "app/store/pratica_tables.h"
#include "app/store/record_helpers.h"
#include "app/store/schema_upgrade.h"
#include "app/testing/fake_app_services.h"
#include "app/testing/recording_pratica_window.h"
#include "default_session_table.h"
#include "engine/dataset/corvane_session.h"
#include "engine/dataset/corvane_table.h"
#include "engine/storage/error_catalogue.h"
#include "engine/storage/tests/raised_code.h"
#include "engine/storage/tests/test_folder.h"
#include "engine_fixture.h"
#include "upgraded_dossier.h"

namespace arv {
namespace {

namespace fs = std::filesystem;
using corvane::TCorvaneTable;

using Row = std::map<std::string, std::string>;

// The stand-in services, logging the savers' calls.
class LoggingServices : public DossierServicesStandIn {
 public:
  void SalvaCheckList(PraticaDocument& Doc) override {
    Log.push_back("SalvaCheckList");
    DossierServicesStandIn::SalvaCheckList(Doc);
  }
  void SalvaCILAS(PraticaDocument& Doc) override {
    Log.push_back("SalvaCILAS");
    DossierServicesStandIn::SalvaCILAS(Doc);
  }
  std::vector<std::string> Log;
};

// The path of the file Name of Folder, whatever the case of its name.
QString TableFile(const std::string& Folder, const QString& Name) {
  const QDir dir(QString::fromStdString(Folder));
  for (const QString& entry : dir.entryList(QDir::Files))
    if (entry.compare(Name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
  // A function that returns a value cannot use ASSERT, so a missing file is reported here and the
  // caller goes on with an empty path.
  ADD_FAILURE() << "no " << Name.toStdString();
  return {};
}

// The table files (.DAT, .IDX, .BLB) of Folder that a child process cannot
// take exclusively, neither by flock nor by a write lock over every byte.
std::vector<std::string> HeldTableFiles(const std::string& Folder) {
  // The names are gathered first and then probed one by one. The probe runs in a child process
  // because record locks taken with fcntl do not conflict within the process that owns them, so a
  // file still held here would seem free.
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(Folder)) {
    std::string ext = e.path().extension().string();
    // toupper is undefined for most negative values, hence the cast; upper case lets .dat count as
    // .DAT.
    for (char& c : ext) c = char(toupper(static_cast<unsigned char>(c)));
    if (ext == ".DAT" || ext == ".IDX" || ext == ".BLB") files.push_back(e.path().string());
  }
  std::vector<std::string> held;
  for (const std::string& path : files)
    if (!ChildLocksExclusively(path)) held.push_back(fs::path(path).filename().string());
  // Without a floor an empty or wrong folder would pass as one where nothing is held.
  EXPECT_GE(files.size(), 30u) << "the dossier's table files";
  return held;
}

// Gives each test a private system folder copied from the seed and a temporary folder of its own.
// Dossiers are filled through the default session first and then opened in windows with their own
// sessions, so what a window shows has come from the files.
class PraticaTablesTest : public corvane::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    fs::create_directories(System());
    fs::create_directories(Temp());
    fs::copy(ARV_SEED_DIR, System(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    Context.TempPath = QString::fromStdString(Temp());
    Context.SystemPath = QString::fromStdString(System());
  }
  void TearDown() override {
    // The documents hold the engine's sessions: freed before the engine.
    for (auto& w : Windows) w->Doc.reset();
    // Goes second: the recorders and owner objects have to outlive the documents that were given
    // them.
    Windows.clear();
    EngineTest::TearDown();
  }

  std::string System() const { return Root / "system"; }
  std::string Temp() const { return Root / "temp"; }
  // A new dossier in TempPath/<n>. Upgraded: a copy of one made and
  // upgraded once per run, so that InizializzaDocumento's upgrade finds
  // nothing to do.
  std::string NewDossier(int Number = 1, bool Upgraded = true) {
    // The number is the folder's name, so a test that needs several dossiers at once must pass
    // different ones.
    const std::string folder = Temp() + "/" + std::to_string(Number);
    if (!Upgraded) {
      fs::create_directories(folder);
      CreateDossierDatabase(folder, System(), Temp());
      return folder;
    }
    CopyUpgradedDossier(folder, System(), Temp());
    return folder;
  }

  // Appends Rows to the dossier table Name through the default session.
  static void Append(const std::string& Folder, const std::string& Name, const std::vector<Row>& Rows) {
    // The table belongs to this call, so it is gone again when a window opens the dossier later.
    auto table = OpenInDefaultSession(Folder, Name);
    for (const Row& row : Rows) {
      table->Append();
      // An empty Row sets no field and still posts a record, which is how ORGANIGRAMMA gets its
      // rows.
      for (const auto& [field, value] : row) table->FieldByName(field)->SetAsString(value);
      table->Post();
    }
  }
  static void SetDati(const std::string& Folder, const Row& Values) {
    auto table = OpenInDefaultSession(Folder, "DATI");
    table->First();
    table->Edit();
    for (const auto& [field, value] : Values) table->FieldByName(field)->SetAsString(value);
    table->Post();
  }
  // Three units, two common-part and two unit interventions (one of each
  // with amounts, no VAT rate), three subjects, two detail rows, two
  // accounting documents, two rows of the organisation chart.
  static void FillDossier(const std::string& Folder) {
    Append(Folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}},
                             {{"ORDINE", "2"}, {"DESCRIZIONE", "Alloggio B"}},
                             {{"ORDINE", "3"}, {"DESCRIZIONE", "Box"}}});
    Append(Folder, "SOGGETTI", {{{"COGNOME-RAGSOC", "Bianchi"}}, {{"COGNOME-RAGSOC", "Rossi"}}, {{"COGNOME-RAGSOC", "Verdi"}}});
    // Only the first two rows carry amounts, which gives the stage totals the tests expect: 1000 +
    // 400 = 1400 for the estimate, 500 + 100 = 600 for SAL1, 800 for SAL2 and 1000 for the final
    // stage. IDUNITA 0 puts a row in the common-part view, other values in the units view, two
    // rows each.
    Append(Folder, "INTERVENTI", {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"DESCRIZIONE", "Cappotto"},
                                   {"CAMPO", "ECOBONUS1"}, {"PREVENTIVOIMPONIBILE", "1000"}, {"SAL1IMPONIBILE", "500"},
                                   {"SAL2IMPONIBILE", "800"}, {"SALFINALEIMPONIBILE", "1000"}},
                                  {{"ORDINE", "2"}, {"IDUNITA", "1"}, {"DESCRIZIONE", "Infissi A"},
                                   {"CAMPO", "TRAINATI2"}, {"PREVENTIVOIMPONIBILE", "400"}, {"SAL1IMPONIBILE", "100"}},
                                  {{"ORDINE", "3"}, {"IDUNITA", "0"}, {"DESCRIZIONE", "Copertura"}},
                                  {{"ORDINE", "4"}, {"IDUNITA", "2"}, {"DESCRIZIONE", "Infissi B"}}});
    Append(Folder, "DETTAGLIOUNITA", {{{"IDUNITA", "1"}, {"CAMPO", "X"}}, {{"IDUNITA", "2"}, {"CAMPO", "Y"}}});
    Append(Folder, "DOCCONTABILE", {{{"IDSAL", "1"}, {"NUMERO", "F1"}}, {{"IDSAL", "1"}, {"NUMERO", "F2"}}});
    // At least two rows in each table filled here let the tests tell a restored last record from a
    // reset to the first.
    Append(Folder, "ORGANIGRAMMA", {{}, {}});
  }

  // Doc is declared after Recorder and Object, so it is destroyed before what it was given.
  struct Window {
    RecordingPraticaWindow Recorder;
    QObject Object;
    std::unique_ptr<PraticaDocument> Doc;
    std::vector<int> Stages;  // the stages an amount change ran, in order
  };
  // A window on Folder, shown and initialised as PraticaForm<Number>.
  Window& Open(const std::string& Folder, int Number = 1, bool Initialise = true) {
    // The order counts. The folder path is set before the initialisation that opens its tables,
    // and FormShow comes before it because it creates the bookmark slots. The window joins Windows
    // first, so TearDown still releases it if the initialisation raises.
    auto window = std::make_unique<Window>();
    window->Doc = std::make_unique<PraticaDocument>(window->Recorder);
    PraticaDocument& doc = *window->Doc;
    doc.cArchivioPath = QString::fromStdString(Folder);
    doc.FormShow();
    // The move leaves window null, but doc stays valid because the object itself does not move.
    Windows.push_back(std::move(window));
    if (Initialise)
      doc.InizializzaDocumento(Context, &Windows.back()->Object, QStringLiteral("PraticaForm%1").arg(Number),
                               QStringLiteral("Pratica %1").arg(Number));
    return *Windows.back();
  }

  // A reference cast: it throws bad_cast if the context has another kind of window list.
  QStringList WindowCaptions() const { return dynamic_cast<RecordingWindowList&>(*Context.WindowList()).Captions(); }

  // IDUNICO, or the record number in a table without one.
  static int Id(corvane::TDataSet& Table) {
    const corvane::TField* id = Table.FindField("IDUNICO");
    return id != nullptr ? id->AsInteger() : Table.RecNo();
  }
  static int FirstId(corvane::TDataSet& Table) {
    // The bookmark puts the cursor back, so Id(table) can be compared with FirstId(table) in
    // whichever order the two are evaluated.
    const corvane::TBookmark here = Table.Bookmark();
    Table.First();
    const int id = Id(Table);
    Table.GotoBookmark(here);
    return id;
  }
  static std::vector<int> Column(corvane::TDataSet& Table, const std::string& Field) {
    std::vector<int> values;
    // Leaves the table on its first record, not where it stood, so positions have to be checked
    // before a call.
    for (Table.First(); !Table.Eof(); Table.Next()) values.push_back(Table.FieldByName(Field)->AsInteger());
    Table.First();
    return values;
  }

  corvane::TTestFolder Root;
  AppContext Context;
  FakeAppServices Services;
  std::vector<std::unique_ptr<Window>> Windows;
};

TEST_F(PraticaTablesTest, ANewDossierOpensEveryTableOnItsFirstRecordInTheWindowsOwnSession) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;

  EXPECT_EQ(doc.CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm1");
  EXPECT_EQ(doc.CorvaneSessionPRATICA->PrivateDir(), Temp());
  EXPECT_TRUE(doc.CorvaneSessionPRATICA->Active());
  EXPECT_EQ(WindowCaptions(), QStringList{QStringLiteral("Pratica 1")});
  for (const DossierTableSpec& spec : DossierTableSpecs()) {
    // Component is a pointer to member, so one loop reaches each listed table of this document.
    TCorvaneTable& table = *(doc.*spec.Component);
    SCOPED_TRACE(spec.Table);
    ASSERT_TRUE(table.Active());
    EXPECT_EQ(table.SessionName(), "Session_PraticaForm1");
    EXPECT_EQ(table.DatabaseName(), folder);
    EXPECT_EQ(table.TableName(), spec.Table);
    // An assertion, because an empty table has no record whose id could be compared.
    ASSERT_FALSE(table.IsEmpty());
    EXPECT_EQ(Id(table), FirstId(table));
  }
  // These two open only once their table names are set, which this test does not do.
  EXPECT_FALSE(doc.CorvaneTableCHECKLIST->Active());
  EXPECT_FALSE(doc.CorvaneTableCILAS->Active());
  // The two views of INTERVENTI: common parts only, units only.
  EXPECT_EQ(Column(*doc.CorvaneTableINTERVENTI, "IDUNITA"), (std::vector<int>{0, 0}));
  EXPECT_EQ(Column(*doc.CorvaneTableINTERVENTIUNITA, "IDUNITA"), (std::vector<int>{1, 2}));
  // The totals of the four stages, then the progress of the three S.A.L.
  // items and the group of the final stage, which has a total.
  struct {
    const char* Field;
    double Total;
  } const totals[] = {{"PREVENTIVOTOTALEINTERVENTI", 1400},
                      {"SAL1TOTALEINTERVENTI", 600},
                      {"SAL2TOTALEINTERVENTI", 800},
                      {"SALFINALETOTALEINTERVENTI", 1000}};
  for (const auto& t : totals) EXPECT_DOUBLE_EQ(doc.CorvaneTableDATI->FieldByName(t.Field)->AsFloat(), t.Total) << t.Field;
  EXPECT_EQ(w.Recorder.Captions.size(), 3);
  EXPECT_EQ(w.Recorder.ExpandedNavGroups, QStringList{QString::fromLatin1(kNavGroupSalFinale)});
  // The shared procedures are hooked before the window receives anything else.
  EXPECT_EQ(w.Recorder.Log.first(), QStringLiteral("HookSharedProcedures"));
  EXPECT_TRUE(w.Recorder.Log.contains(QStringLiteral("SelectFirstPages")));
  EXPECT_TRUE(w.Recorder.UnitColumnsDisplay);
  EXPECT_EQ(w.Recorder.GroupVisible.value(QString::fromLatin1(kGroupDettaglioUnita)), true);
  EXPECT_EQ(w.Recorder.GroupVisible.value(QString::fromLatin1(kGroupDettaglioSoggetti)), true);
  EXPECT_TRUE(w.Recorder.ExpandedGridViews.contains(QStringLiteral("cxGridDETTAGLIOUNITADBTableView1")));
  EXPECT_TRUE(w.Recorder.ExpandedGridViews.contains(QStringLiteral("cxGridINTERVENTI_QESALUNITADBTableView1")));
  EXPECT_TRUE(w.Recorder.FocusedRowViews.contains(QStringLiteral("cxGridUNITADBTableView1")));
  EXPECT_TRUE(w.Recorder.FocusedRowViews.contains(QStringLiteral("cxGridINTERVENTIDBTableView1")));
}

TEST_F(PraticaTablesTest, TheTablesAreUpgradedBeforeTheyOpen) {
  const std::string folder = NewDossier(1, false);
  // Without its three files the table can open only if the upgrade has created it again first,
  // with the IMPORTO column checked below.
  for (const char* ext : {".DAT", ".IDX", ".BLB"})
    ASSERT_TRUE(QFile::remove(TableFile(folder, QStringLiteral("DOCCONTABILE") + QLatin1String(ext))));
  Window& w = Open(folder);
  EXPECT_TRUE(w.Doc->CorvaneTableDOCCONTABILE->Active());
  EXPECT_TRUE(w.Doc->CorvaneTableDOCCONTABILE->FindField("IMPORTO") != nullptr);
}

// The S.A.L. 2 and final taxable amounts of the one intervention, which
// become the stage totals.
struct GroupCase {
  int Final;
  int Sal2;
  const char* Group;
};

class ExpandedGroup : public PraticaTablesTest, public testing::WithParamInterface<GroupCase> {};

TEST_P(ExpandedGroup, FollowsTheLastStageWithATotal) {
  const std::string folder = NewDossier();
  Append(folder, "INTERVENTI",
         {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ECOBONUS1"}, {"PREVENTIVOIMPONIBILE", "1000"},
           {"SAL2IMPONIBILE", std::to_string(GetParam().Sal2)}, {"SALFINALEIMPONIBILE", std::to_string(GetParam().Final)}}});
  Window& w = Open(folder);
  // Shows that the amount has become the general total, so the group is chosen from computed
  // totals and not from the raw row.
  EXPECT_DOUBLE_EQ(w.Doc->CorvaneTableDATI->FieldByName("SAL2TOTALEGENERALE")->AsFloat(), GetParam().Sal2);
  EXPECT_EQ(w.Recorder.ExpandedNavGroups, QStringList{QString::fromLatin1(GetParam().Group)});
}

// The first number is the final stage, the second SAL2. Only totals above zero count and the later
// stage wins whatever its size: (100, 250) opens the final group, (-5, 3) falls back to SAL2 and
// (-5, 0) to SAL1.
INSTANTIATE_TEST_SUITE_P(Totals, ExpandedGroup,
                         testing::Values(GroupCase{0, 0, kNavGroupSal1}, GroupCase{1, 0, kNavGroupSalFinale},
                                         GroupCase{0, 250, kNavGroupSal2}, GroupCase{100, 250, kNavGroupSalFinale},
                                         GroupCase{-5, 0, kNavGroupSal1}, GroupCase{-5, 3, kNavGroupSal2}));

struct DisplayCase {
  const char* Table;
  const char* Field;
  FieldDisplay Display;
};

class DisplayRulesTest : public PraticaTablesTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayRulesTest, GiveTheFieldItsDisplayText) {
  const DisplayCase& c = GetParam();
  // Checks the rule on its own before the full path through a dossier, so a failure tells a wrong
  // rule from a handler that was not attached.
  EXPECT_EQ(DisplayOfField(c.Table, c.Field), c.Display);
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  TCorvaneTable* table = nullptr;
  for (const DossierTableSpec& spec : DossierTableSpecs())
    if (table == nullptr && spec.Table == std::string(c.Table)) table = (*w.Doc).*spec.Component;
  ASSERT_NE(table, nullptr);
  corvane::TField* field = table->FieldByName(c.Field);
  w.Doc->ImportiChangeRunner = nullptr;  // the amount engine is not under test here
  table->Edit();
  // The assignment fires the change handler at once, so the runner has to be off before this line.
  field->SetAsFloat(1234.5);
  table->Post();
  // Every display shows the Italian number; the currency puts its sign
  // before it, the percentage "%" after it.
  const std::string text = field->DisplayText(), number = FormatItalianNumber(1234.5, 2);
  const std::string currency = kCurrencyText;
  EXPECT_NE(text.find(number), std::string::npos) << text;
  // rfind with position 0 tests the start only. Comparing it with the expected kind works both
  // ways: a field that is not a currency must not begin with the sign.
  EXPECT_EQ(text.rfind(currency, 0) == 0, c.Display == FieldDisplay::Currency) << text;
  EXPECT_EQ(!text.empty() && text.back() == '%', c.Display == FieldDisplay::Percent) << text;
  // The two checks above look for known signs only; a plain number must have nothing else around
  // it either.
  if (c.Display == FieldDisplay::Number) EXPECT_EQ(text, number);
}

// Several pairs differ by a few letters and yet in display: ALTRESPESEIVA is a percentage and
// ALTRESPESEIVAIMPORTO a currency, TOTALEINTERVENTIIVATO a currency and TOTALEALTRIINTERVENTIIVATO
// a plain number. A rule made too broad would break one of a pair.
INSTANTIATE_TEST_SUITE_P(
    Fields, DisplayRulesTest,
    testing::Values(DisplayCase{"DATI", "SAL2TOTALEALTRIINTERVENTIIVATO", FieldDisplay::Number},
                    DisplayCase{"DATI", "SAL2TOTALEINTERVENTIIVATO", FieldDisplay::Currency},
                    DisplayCase{"DATI", "SAL1ALTRESPESEIVA", FieldDisplay::Percent},
                    DisplayCase{"DATI", "SAL1ALTRESPESEIVAIMPORTO", FieldDisplay::Currency},
                    DisplayCase{"DATI", "PREVENTIVOSPESEPROFESSIONALIIVA", FieldDisplay::Percent},
                    DisplayCase{"DATI", "SALFINALETOTALEGENERALE", FieldDisplay::Currency},
                    DisplayCase{"UNITA", "SAL1PERCLAVORI", FieldDisplay::Percent},
                    DisplayCase{"UNITA", "MILLESIMI", FieldDisplay::Number},
                    DisplayCase{"UNITA", "SAL1IMPORTOTOTALE", FieldDisplay::Currency},
                    DisplayCase{"INTERVENTI", "PREVENTIVOALIQUOTAIVA", FieldDisplay::Percent},
                    DisplayCase{"INTERVENTI", "SAL2PERCLAVORI", FieldDisplay::Percent},
                    DisplayCase{"INTERVENTI", "SPESAAMMISSIBILEMAX", FieldDisplay::Currency},
                    DisplayCase{"DETTAGLIOUNITA", "PERCLAVORI", FieldDisplay::Percent},
                    DisplayCase{"DETTAGLIOUNITA", "IMPONIBILE", FieldDisplay::Currency},
                    DisplayCase{"DOCCONTABILE", "IMPORTO", FieldDisplay::Currency}),
    [](const testing::TestParamInfo<DisplayCase>& info) {
      // Test names may hold only letters, digits and underscores, so a field such as
      // COGNOME-RAGSOC could not be used here unchanged.
      return std::string(info.param.Table) + "_" + info.param.Field;
    });

TEST_F(PraticaTablesTest, EveryRuleTableEndsWithARuleForEveryName) {
  std::map<std::string, bool> closed;
  for (const DisplayRule& rule : DisplayRules()) {
    EXPECT_FALSE(closed[rule.Table]) << rule.Table << " has a rule after its catch-all";
    if (rule.Test == NameTest::Any) closed[rule.Table] = true;
  }
  for (const DossierTableSpec& spec : DossierTableSpecs()) EXPECT_TRUE(closed[spec.Table]) << spec.Table;
}

TEST_F(PraticaTablesTest, MemoFieldsShowOneLineWhereTheTableSaysSo) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  struct {
    TCorvaneTable* Table;
    const char* Field;
    bool OneLine;
  } const cases[] = {{w.Doc->CorvaneTableDATI, "OGGETTO", true},
                     {w.Doc->CorvaneTableUNITA, "GRAFFATI", true},
                     {w.Doc->CorvaneTableINTERVENTI, "TESTO", true},
                     {w.Doc->CorvaneTableDOCCONTABILE, "NOTE", true},
                     {w.Doc->CorvaneTableSOGGETTI, "LEGALI", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    c.Table->Edit();
    c.Table->FieldByName(c.Field)->SetAsString("prima riga\r\nseconda");
    c.Table->Post();
    // The line break is removed, not replaced by a space, so prima riga and seconda run together;
    // LEGALI keeps its break.
    EXPECT_EQ(c.Table->FieldByName(c.Field)->DisplayText(), c.OneLine ? "prima rigaseconda" : "prima riga\r\nseconda");
  }
}

struct EditCase {
  const char* Page;  // the field of the economic grid's taxable column
  const char* Table;
  const char* Field;
  std::vector<int> Stages;
};

class AmountEdits : public PraticaTablesTest, public testing::WithParamInterface<EditCase> {};

TEST_P(AmountEdits, RecomputeTheStagesOfTheShownPage) {
  const EditCase& c = GetParam();
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  // Set by hand in place of a page change, since it is this field name that tells the document
  // which page is shown.
  doc.QesalImponibileFieldName = QString::fromLatin1(c.Page);
  doc.ImportiChangeRunner = [&w](int nTipo) { w.Stages.push_back(nTipo); };
  // The initialisation may leave DATI in edit. That edit is posted before the flag is cleared,
  // because a post sets the flag again.
  PostIfEditing(doc.CorvaneTableDATI);
  doc.lPraticaModificata = false;
  TCorvaneTable& table = std::string(c.Table) == "DATI" ? *doc.CorvaneTableDATI : *doc.CorvaneTableINTERVENTI;
  table.Edit();
  table.FieldByName(c.Field)->SetAsFloat(150);
  // The stages run on the assignment itself, while the dossier counts as changed only after the
  // post, so both are checked between the two.
  EXPECT_EQ(w.Stages, c.Stages);
  EXPECT_FALSE(doc.lPraticaModificata);
  table.Post();
  EXPECT_TRUE(doc.lPraticaModificata);
}

// With SAL1 shown, an edit of SAL2 runs 2 and 3: the shown stage and the edited one. A PREVENTIVO
// page or field runs all four.
INSTANTIATE_TEST_SUITE_P(Pages, AmountEdits,
                         testing::Values(EditCase{"SAL2IMPONIBILE", "DATI", "SAL2ALTRESPESE", {3}},
                                         EditCase{"PREVENTIVOIMPONIBILE", "DATI", "SAL2ALTRESPESE", {1, 2, 3, 4}},
                                         EditCase{"SALFINALEIMPONIBILE", "DATI", "PREVENTIVOVISTOCONFORMITAIVA", {1, 2, 3, 4}},
                                         EditCase{"SAL1IMPONIBILE", "DATI", "SAL2VISTOCONFORMITA", {2, 3}},
                                         EditCase{"SAL1IMPONIBILE", "INTERVENTI", "SAL1IMPONIBILE", {2}},
                                         EditCase{"PREVENTIVOIMPONIBILE", "INTERVENTI", "SALFINALEIVA", {1, 2, 3, 4}}));

TEST_F(PraticaTablesTest, AnExpenseEditThroughTheWindowRecomputesTheStageTotals) {
  // The interventions' totals are 1400, 600, 800 and 1000 without VAT; an
  // expense of 150 without VAT adds to its stage's general total only.
  struct {
    const char* Page;
    const char* Field;
    // General totals expected after the edit. The first case gives 800 + 150 = 950 for SAL2; the
    // second gives 1400 + 150 = 1550 for the estimate, while 950 remains because the record still
    // holds the first edit.
    double Preventivo, Sal2;
  } const cases[] = {{"SAL2IMPONIBILE", "SAL2ALTRESPESE", 1400, 950},
                     {"PREVENTIVOIMPONIBILE", "PREVENTIVOALTRESPESE", 1550, 950}};
  const std::string folder = NewDossier();
  FillDossier(folder);
  // The runner put in place by the initialisation is kept here, unlike in AmountEdits, so the
  // totals are really computed.
  Window& w = Open(folder);
  TCorvaneTable& dati = *w.Doc->CorvaneTableDATI;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    w.Doc->QesalImponibileFieldName = QString::fromLatin1(c.Page);
    // The second case finds the record already in edit; nothing is posted between the cases.
    if (dati.State() == corvane::dsBrowse) dati.Edit();
    dati.FieldByName(c.Field)->SetAsFloat(150);
    EXPECT_DOUBLE_EQ(dati.FieldByName("PREVENTIVOTOTALEGENERALE")->AsFloat(), c.Preventivo);
    EXPECT_DOUBLE_EQ(dati.FieldByName("SAL2TOTALEGENERALE")->AsFloat(), c.Sal2);
  }
}

TEST_F(PraticaTablesTest, TheWindowsHandlersFollowTheTablesEvents) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  // The recorder writes component names in its log, so the three tables are named before the
  // scrolls.
  doc.CorvaneTableSOGGETTI->SetName("CorvaneTableSOGGETTI");
  doc.CorvaneTableDOCCONTABILE->SetName("CorvaneTableDOCCONTABILE");
  doc.CorvaneTableUNITA->SetName("CorvaneTableUNITA");
  w.Recorder.Log.clear();
  doc.CorvaneTableSOGGETTI->Next();
  doc.CorvaneTableDOCCONTABILE->Next();
  // Moves as well but must leave no AfterScroll line, which the exact list below proves.
  doc.CorvaneTableUNITA->Next();
  EXPECT_EQ(w.Recorder.Log.filter(QStringLiteral("AfterScroll")),
            (QStringList{QStringLiteral("AfterScroll CorvaneTableSOGGETTI"),
                         QStringLiteral("AfterScroll CorvaneTableDOCCONTABILE")}));

  doc.CorvaneTableORGANIGRAMMA->Edit();
  doc.CorvaneTableORGANIGRAMMA->FieldByName("TECNICOREDATTORE")->SetAsVariant(corvane::TVariant(true));
  EXPECT_TRUE(w.Recorder.Log.contains(QStringLiteral("FieldTECNICOREDATTOREChange")));
  doc.CorvaneTableORGANIGRAMMA->Cancel();

  // The identity-document text of the subject's card.
  TCorvaneTable& soggetti = *doc.CorvaneTableSOGGETTI;
  soggetti.Edit();
  soggetti.FieldByName("TIPODOCCCF")->SetAsString("patente");
  soggetti.FieldByName("NUMDOCCCF")->SetAsString("AB123");
  std::string expected;
  // The handler is called directly on the same record to get the expected text, so the test shows
  // that the field is wired to it, not how the sentence is built.
  CorvaneTableSOGGETTITIPODOCCFGetText(soggetti.FieldByName("TIPODOCCCF"), expected, true);
  EXPECT_EQ(soggetti.FieldByName("TIPODOCCCF")->DisplayText(), expected);
  // Without this, two empty texts would pass as equal.
  EXPECT_NE(expected.find(" n. AB123"), std::string::npos) << expected;
  soggetti.Cancel();
}

TEST_F(PraticaTablesTest, ASeismicZoneChangeRegeneratesTheInterventions) {
  const std::string folder = NewDossier();
  // One intervention is needed, since a dossier without any does not regenerate.
  Append(folder, "INTERVENTI", {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ECOBONUS1"}}});
  Window& w = Open(folder);
  LoggingServices services;
  w.Doc->SetDossierServices(&services);
  w.Doc->CorvaneTableDATI->Edit();
  // The handler runs on the assignment, so the count rises although nothing is posted.
  w.Doc->CorvaneTableDATI->FieldByName("ZONASISMICA")->SetAsVariant(corvane::TVariant(true));
  EXPECT_EQ(services.Regenerations, 1);
  w.Doc->CorvaneTableDATI->FieldByName("OGGETTO")->SetAsString("Lavori");
  // The building type only reshapes the pages.
  w.Doc->CorvaneTableDATI->FieldByName("TIPOLOGIA")->SetAsInteger(2);
  EXPECT_EQ(services.Regenerations, 1);
  // services is a local, and the document would otherwise keep a pointer to it until TearDown.
  w.Doc->SetDossierServices(nullptr);
  EXPECT_EQ(&w.Doc->DossierServices() == &services, false);
}

// The regeneration runs only over interventions; its handlers are detached
// while it runs and attached again also when it raises.
class RegeneratingServices : public DossierServicesStandIn {
 public:
  void RegenerateInterventions(PraticaDocument& Doc) override {
    ++Regenerations;
    // Counts handlers still attached at this moment; the expected sum is zero, because writes made
    // by the regeneration could otherwise start recalculations in the middle of it.
    for (corvane::TField* field : Watched(Doc)) AttachedDuringRun += field->OnChange ? 1 : 0;
    // A regeneration that adds a row: the refreshed cursors show it.
    auto table = OpenInDefaultSession(Doc.cArchivioPath.toStdString(), "INTERVENTI");
    // Written through the default session, so the window sees the row only after its cursors are
    // refreshed. IDUNITA 3 places it in the units view.
    table->Append();
    table->FieldByName("IDUNITA")->SetAsInteger(3);
    table->FieldByName("CAMPO")->SetAsString("TRAINATI1");
    table->Post();
    // Raised after the row is stored: the table has it, but the units cursor of a failed run still
    // counts 0.
    if (Fail) throw std::runtime_error("Rigenerazione non riuscita");
  }
  // ZONASISMICA and the nine expense fields of each stage.
  static std::vector<corvane::TField*> Watched(PraticaDocument& Doc) {
    // One field plus 4 stages times 3 groups times 3 suffixes, 1 + 36 = 37, the number the test
    // asserts.
    std::vector<corvane::TField*> fields{Doc.CorvaneTableDATI->FieldByName("ZONASISMICA")};
    for (const char* p : {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"})
      for (const char* group : {"SPESEPROFESSIONALI", "VISTOCONFORMITA", "ALTRESPESE"})
        for (const char* suffix : {"", "IVA", "IVAIMPORTO"})
          fields.push_back(Doc.CorvaneTableDATI->FieldByName(std::string(p) + group + suffix));
    return fields;
  }
  bool Fail = false;
  int AttachedDuringRun = 0;
};

TEST_F(PraticaTablesTest, TheSeismicRegenerationDetachesItsHandlersOnEveryPath) {
  struct Case {
    bool WithInterventions;
    bool Fail;
    int Regenerations;
  };
  // No interventions means no run; otherwise one run, which succeeds or raises.
  const Case cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 1}};
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.WithInterventions << c.Fail);
    // Earlier windows stay open until TearDown, so each case takes a new folder, and a new form
    // name for its session.
    const std::string folder = NewDossier(++number);
    if (c.WithInterventions) Append(folder, "INTERVENTI", {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ECOBONUS1"}}});
    Window& w = Open(folder, number);
    RegeneratingServices services;
    services.Fail = c.Fail;
    w.Doc->SetDossierServices(&services);
    w.Doc->CorvaneTableDATI->Edit();
    corvane::TField* seismic = w.Doc->CorvaneTableDATI->FieldByName("ZONASISMICA");
    if (c.Fail)
      EXPECT_THROW(seismic->SetAsBoolean(true), std::runtime_error);
    else
      seismic->SetAsBoolean(true);
    EXPECT_EQ(services.Regenerations, c.Regenerations);
    EXPECT_EQ(services.AttachedDuringRun, 0);
    const std::vector<corvane::TField*> watched = RegeneratingServices::Watched(*w.Doc);
    ASSERT_EQ(watched.size(), 37u);
    // Holds in all three cases, also when the run raised or never started.
    for (corvane::TField* field : watched) EXPECT_TRUE(field->OnChange) << field->FieldName();
    // A completed regeneration shows its rows in the units cursor.
    EXPECT_EQ(w.Doc->CorvaneTableINTERVENTIUNITA->RecordCount(), c.WithInterventions && !c.Fail ? 1 : 0);
    // The handlers attached again are the real ones.
    std::vector<int> ran;
    w.Doc->ImportiChangeRunner = [&ran](int nTipo) { ran.push_back(nTipo); };
    w.Doc->QesalImponibileFieldName = QStringLiteral("SAL1IMPONIBILE");
    w.Doc->CorvaneTableDATI->FieldByName("SAL1ALTRESPESE")->SetAsFloat(10);
    EXPECT_EQ(ran, std::vector<int>{2});
    // Removed before ran goes out of scope, since the lambda refers to it.
    w.Doc->ImportiChangeRunner = nullptr;
    w.Doc->CorvaneTableDATI->Cancel();
    // services ends with this round, while the document lives on in Windows.
    w.Doc->SetDossierServices(nullptr);
  }
}

TEST_F(PraticaTablesTest, ClosingAndOpeningAgainKeepsTheRecordsShown) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  std::map<TCorvaneTable*, int> shown;
  for (const DossierTableSpec& spec : DossierTableSpecs()) {
    TCorvaneTable& table = *(doc.*spec.Component);
    // Leaves each table on its last record, so that a restored position differs from the first
    // record.
    table.Last();
    shown[&table] = Id(table);
    // Slot 0 marks the tables whose position is not kept; they may have a single record and are
    // expected on the first one after opening.
    ASSERT_TRUE(spec.Slot == 0 || shown[&table] != FirstId(table)) << spec.Table;
  }
  // The second round starts from restored positions, which shows that a restored position can be
  // saved again.
  for (int round = 0; round < 2; ++round) {
    doc.ChiudiTutto();
    EXPECT_FALSE(w.Recorder.UnitColumnsDisplay);
    doc.ApriTutto();
    for (const DossierTableSpec& spec : DossierTableSpecs()) {
      TCorvaneTable& table = *(doc.*spec.Component);
      EXPECT_EQ(Id(table), spec.Slot == 0 ? FirstId(table) : shown[&table]) << spec.Table << " round " << round;
    }
  }
  // Closing must not lose the filters that make two views of one table.
  EXPECT_TRUE(doc.CorvaneTableINTERVENTI->Filtered());
  EXPECT_EQ(Column(*doc.CorvaneTableINTERVENTIUNITA, "IDUNITA"), (std::vector<int>{1, 2}));
}

TEST_F(PraticaTablesTest, ARecordDeletedWhileClosedPutsItsTableOnTheFirstRecord) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  doc.CorvaneTableSOGGETTI->Last();
  doc.CorvaneTableDOCCONTABILE->Last();
  const int kept = Id(*doc.CorvaneTableDOCCONTABILE);
  // Read while the table is still open and on the record; afterwards only the saved bookmark knows
  // it.
  const int deleted = Id(*doc.CorvaneTableSOGGETTI);
  doc.ChiudiTutto();
  {
    auto soggetti = OpenInDefaultSession(folder, "SOGGETTI");
    for (soggetti->First(); Id(*soggetti) != deleted; soggetti->Next()) {
    }
    // The saved bookmark now points to a record that no longer exists, so the restore has to fall
    // back.
    soggetti->Delete();
  }
  doc.ApriTutto();
  EXPECT_EQ(doc.CorvaneTableSOGGETTI->RecordCount(), 2);
  EXPECT_EQ(Id(*doc.CorvaneTableSOGGETTI), FirstId(*doc.CorvaneTableSOGGETTI));
  // A failed restore of one table must not stop the others from finding their place.
  EXPECT_EQ(Id(*doc.CorvaneTableDOCCONTABILE), kept);
}

// A table with a detail group, and the other one, whose group stays shown.
struct EmptiedCase {
  // A pointer to member, so the case can be built before any document exists.
  TCorvaneTable* PraticaDocument::*Component;
  const char* Table;
  int Slot;
  const char* Group;
  const char* OtherGroup;
};

class EmptiedTable : public PraticaTablesTest, public testing::WithParamInterface<EmptiedCase> {};

TEST_P(EmptiedTable, HidesItsDetailGroupAndRestoresNothing) {
  const EmptiedCase& c = GetParam();
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  TCorvaneTable& table = *(doc.*c.Component);
  // Puts a position in the slot that is worth restoring; ChiudiTutto saves it.
  table.Last();
  doc.ChiudiTutto();
  // A copy, to compare with the slot after the tables open again: it is neither used nor
  // overwritten when the table is empty.
  const corvane::TBookmark saved = doc.aTbPos[c.Slot];
  ASSERT_FALSE(saved.empty());
  {
    auto other = OpenInDefaultSession(folder, c.Table);
    while (!other->IsEmpty()) other->Delete();
  }
  doc.ApriTutto();
  EXPECT_TRUE(table.IsEmpty());
  // The group was shown by the first opening, so false here is a change and not the value of a
  // missing entry.
  EXPECT_EQ(w.Recorder.GroupVisible.value(QString::fromLatin1(c.Group)), false);
  EXPECT_EQ(doc.aTbPos[c.Slot], saved) << "the slot of an empty table is not used";
  EXPECT_EQ(w.Recorder.GroupVisible.value(QString::fromLatin1(c.OtherGroup)), true);
}

INSTANTIATE_TEST_SUITE_P(Tables, EmptiedTable,
                         testing::Values(EmptiedCase{&PraticaDocument::CorvaneTableUNITA, "UNITA", 1,
                                                     kGroupDettaglioUnita, kGroupDettaglioSoggetti},
                                         EmptiedCase{&PraticaDocument::CorvaneTableSOGGETTI, "SOGGETTI", 2,
                                                     kGroupDettaglioSoggetti, kGroupDettaglioUnita}),
                         [](const testing::TestParamInfo<EmptiedCase>& info) { return std::string(info.param.Table); });

TEST_F(PraticaTablesTest, ClosingStoresPendingEditsAndLeavesEveryTableFileFreeForThePacker) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  Window& w = Open(folder);
  PraticaDocument& doc = *w.Doc;
  LoggingServices services;
  doc.SetDossierServices(&services);
  // The names take effect at the next opening, hence the close and open that follow.
  doc.cCheckListTableName = QStringLiteral("ECOBONUS");
  doc.cCILASTableName = QStringLiteral("SISMABONUS");
  w.Recorder.CilasPage = 2;
  doc.ChiudiTutto();
  doc.ApriTutto();
  EXPECT_TRUE(doc.CorvaneTableCHECKLIST->Active());
  EXPECT_TRUE(doc.CorvaneTableCILAS->Active());
  EXPECT_EQ(doc.CorvaneTableCHECKLIST->TableName(), "ECOBONUS");
  // The grids get the rows of their tables in the primary index's order.
  const auto orders = [&folder](const char* Table) {
    // Joins the ORDINE values with spaces, the form in which the recorder logs the grid rows.
    auto table = OpenInDefaultSession(folder, Table);
    QStringList values;
    for (table->First(); !table->Eof(); table->Next()) values << QString::fromStdString(table->FieldByName("ORDINE")->AsString());
    return values.join(u' ');
  };
  // Guards the next check, which two empty lists would also satisfy.
  ASSERT_FALSE(orders("ECOBONUS").isEmpty());
  EXPECT_EQ(w.Recorder.Log.filter(QStringLiteral("CheckListGrid")), QStringList{QStringLiteral("CheckListGrid ") + orders("ECOBONUS")});
  EXPECT_EQ(w.Recorder.Log.filter(QStringLiteral("CILASGrid")), QStringList{QStringLiteral("CILASGrid 2 ") + orders("SISMABONUS")});

  // Left unposted, so ChiudiTutto has to store it.
  doc.CorvaneTableSOGGETTI->Edit();
  doc.CorvaneTableSOGGETTI->FieldByName("NOME")->SetAsString("Mario");
  const int edited = Id(*doc.CorvaneTableSOGGETTI);
  // The first ChiudiTutto above may have called the savers too; only the next one counts.
  services.Log.clear();
  doc.ChiudiTutto();
  EXPECT_EQ(services.Log, (std::vector<std::string>{"SalvaCheckList", "SalvaCILAS"}));
  // Walks the components rather than the specs, so CHECKLIST and CILAS are included.
  for (int i = 0; i < doc.Components().ComponentCount(); ++i)
    if (auto* table = dynamic_cast<TCorvaneTable*>(doc.Components().Components(i)))
      EXPECT_FALSE(table->Active()) << table->TableName();
  EXPECT_EQ(HeldTableFiles(folder), std::vector<std::string>{});
  {
    auto soggetti = OpenInDefaultSession(folder, "SOGGETTI");
    bool found = false;
    for (soggetti->First(); !soggetti->Eof(); soggetti->Next())
      if (Id(*soggetti) == edited) found = soggetti->FieldByName("NOME")->AsString() == "Mario";
    EXPECT_TRUE(found);
  }

  const QString archive = QString::fromStdString(Root / "Casa.KQ7");
  // Old content that a successful save has to clear.
  Context.cFilesInUso = QStringLiteral("- vecchio\r\n");
  SaveDossierFile(Context, Services, QString::fromStdString(folder), archive);
  EXPECT_EQ(Context.cFilesInUso, QString());
  QString unpacked;
  OpenDossierFile(Context, Services, archive, false, unpacked, nullptr);
  QStringList expected = QDir(QString::fromStdString(folder)).entryList(QDir::Files);
  // Lock files do not go into the archive. Both lists come from entryList in the same order, so
  // they can be compared directly.
  expected.removeIf([](const QString& n) { return n.endsWith(QLatin1String(".LCK"), Qt::CaseInsensitive); });
  EXPECT_EQ(QDir(unpacked).entryList(QDir::Files), expected);

  doc.ApriTutto();
  // The tables open again after packing, on the record edited before the close.
  EXPECT_EQ(Id(*doc.CorvaneTableSOGGETTI), edited);
}

TEST_F(PraticaTablesTest, TwoWindowsHaveTheirOwnSessionsAndPositions) {
  const std::string first = NewDossier(1), second = NewDossier(2);
  FillDossier(first);
  // The rows are the same in both dossiers, so the ids differ below only because one window has
  // moved.
  FillDossier(second);
  Window& a = Open(first, 1);
  Window& b = Open(second, 2);
  EXPECT_EQ(b.Doc->CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm2");
  EXPECT_NE(a.Doc->CorvaneSessionPRATICA->SessionName(), b.Doc->CorvaneSessionPRATICA->SessionName());
  EXPECT_EQ(WindowCaptions(), (QStringList{QStringLiteral("Pratica 1"), QStringLiteral("Pratica 2")}));
  a.Doc->CorvaneTableUNITA->Last();
  const int bUnit = Id(*b.Doc->CorvaneTableUNITA);
  EXPECT_EQ(bUnit, FirstId(*b.Doc->CorvaneTableUNITA));
  EXPECT_NE(Id(*a.Doc->CorvaneTableUNITA), bUnit);

  a.Doc->ChiudiTutto();
  // The first dossier lies inside Temp, so its folder goes with its window; the second window must
  // not notice.
  a.Doc->FormDestroy(QString::fromStdString(Temp()));
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(WindowCaptions(), QStringList{QStringLiteral("Pratica 2")});
  for (const DossierTableSpec& spec : DossierTableSpecs()) EXPECT_TRUE((b.Doc.get()->*spec.Component)->Active()) << spec.Table;
  EXPECT_EQ(Id(*b.Doc->CorvaneTableUNITA), bUnit);
  b.Doc->CorvaneTableUNITA->Next();
  EXPECT_NE(Id(*b.Doc->CorvaneTableUNITA), bUnit);
}

TEST_F(PraticaTablesTest, TheFirstTimerTickHidesTheCoverPanelAndStopsTheTimer) {
  const std::string folder = NewDossier();
  Context.CoverPanel()->SetVisible(true);
  Window& w = Open(folder);
  QTimer& timer = w.Doc->TimerNASCONDI();
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 100);
  auto& panel = dynamic_cast<RecordingCoverPanel&>(*Context.CoverPanel());
  // The tick needs the event loop, which this test runs only below.
  EXPECT_TRUE(panel.Visible);
  // Ten seconds for a tick due after 100 ms, so a slow machine passes and a dead timer cannot hang
  // the test.
  const QDeadlineTimer deadline(10000);
  while (timer.isActive() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_FALSE(timer.isActive());
  EXPECT_FALSE(panel.Visible);
  EXPECT_EQ(panel.Shown, 1);
}

// What breaks an initialisation, and the engine error that reaches the
// caller. Break may answer a table it keeps open during the initialisation.
struct FailureCase {
  const char* Name;
  std::function<std::unique_ptr<TCorvaneTable>(const std::string& Folder)> Break;
  int Code;
};

class FailedInitialisation : public PraticaTablesTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedInitialisation, ReleasesEverythingAndRaisesAgain) {
  const std::string folder = NewDossier();
  FillDossier(folder);
  // Left uninitialised, because the call that fails has to be made inside the try block, after the
  // damage.
  Window& w = Open(folder, 1, false);
  std::unique_ptr<TCorvaneTable> holder = GetParam().Break(folder);
  // Stays -1 when nothing is raised or when the exception is not an engine error, so either shows
  // as a wrong code.
  int code = -1;
  std::string message;
  try {
    w.Doc->InizializzaDocumento(Context, &w.Object, QStringLiteral("PraticaForm1"), QStringLiteral("Pratica 1"));
  } catch (const corvane::ECorvaneEngineError& e) {
    code = e.ErrorCode;
    message = e.what();
  } catch (const std::exception& e) {
    // Kept only for the message printed with a wrong code.
    message = e.what();
  }
  // The table it holds would itself count as a held file, so it is released before the checks.
  holder.reset();
  EXPECT_EQ(code, GetParam().Code) << message;
  EXPECT_FALSE(w.Doc->CorvaneSessionPRATICA->Active());
  EXPECT_TRUE(WindowCaptions().isEmpty());
  for (int i = 0; i < w.Doc->Components().ComponentCount(); ++i)
    if (auto* table = dynamic_cast<TCorvaneTable*>(w.Doc->Components().Components(i)))
      EXPECT_FALSE(table->Active()) << table->TableName();
  // The files are free even though no ChiudiTutto was called here: the failed initialisation
  // cleans up itself.
  EXPECT_EQ(HeldTableFiles(folder), std::vector<std::string>{});
  // The frame destroys the window and its working folder.
  w.Doc->FormDestroy(QString::fromStdString(Temp()));
  EXPECT_FALSE(fs::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailedInitialisation,
    testing::Values(
        FailureCase{"ImpossibleRecordLength",
                    [](const std::string& Folder) {
                      // The file closes at the end of the lambda, so the damage is on disk before
                      // the initialisation reads it.
                      QFile dat(TableFile(Folder, QStringLiteral("DATI.DAT")));
                      EXPECT_TRUE(dat.open(QIODevice::ReadWrite));
                      EXPECT_TRUE(dat.seek(45));  // the record length, 16 bits little-endian
                      EXPECT_EQ(dat.write(QByteArray(2, '\0')), 2);
                      return std::unique_ptr<TCorvaneTable>();
                    },
                    corvane::CORVANE_HEADERCORRUPT},
        FailureCase{"ALockedIntervention",
                    [](const std::string& Folder) {
                      // Another session keeps an intervention locked.
                      auto other = OpenInDefaultSession(Folder, "INTERVENTI");
                      other->First();
                      // The edit takes the record lock, and returning the table keeps it until the
                      // test resets the holder.
                      other->Edit();
                      return other;
                    },
                    corvane::CORVANE_RECLOCKFAILED}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace arv
