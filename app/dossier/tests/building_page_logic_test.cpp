// BuildingPageLogic over a dossier made from the built seed, without
// widgets: the page rules of the building type, the seismic and type-4
// captions, the type combo's items, the energy page's groups, the technical
// writer, the subject and document moves and the "Altro" item.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>
#include <stdexcept>

#include "app/dossier/attachment_lister.h"
#include "app/dossier/building_page_logic.h"
#include "app/store/pratica_document.h"
#include "app/testing/recording_pratica_window.h"
#include "dossier_window_fixture.h"

namespace arv {
namespace {

using P = PageProperty;

// The settings applied, in order, with scripted tabs and page.
class RecordingPageView : public IBuildingPageView {
 public:
  void ApplyPageSetting(const PageSetting& Setting) override {
    Applied.push_back(Setting);
    // A tab the logic sets is written back to Tabs, so a later CurrentTab call answers with the
    // moved tab, as a real tab control would.
    if (Setting.Property == P::CurrentTab) Tabs[Setting.Object] = Setting.Value.toInt();
  }
  // A group no test has scripted answers 0, the default QHash::value returns for a missing key.
  int CurrentTab(const QString& Group) const override { return Tabs.value(Group); }
  QString CurrentPage() const override { return Page; }

  // Kept in the order of arrival. A test that counts the settings of one call must clear it first.
  std::vector<PageSetting> Applied;
  QHash<QString, int> Tabs;
  // The page rules of the scroll handler depend on this name, so a test sets it before it calls
  // CorvaneTableAfterScroll.
  QString Page = QStringLiteral("cxTabSheetDATI");
};

// Every test that needs a document calls Open itself, because rows added with Append have to be in
// the folder before the document reads it.
class BuildingPageLogicTest : public DossierWindowTest {
 protected:
  // A document initialised on Folder, and the logic over it.
  void Open(const QString& Folder) {
    doc = std::make_unique<PraticaDocument>(window);
    doc->cArchivioPath = Folder;
    doc->FormShow();
    doc->ImportiChangeRunner = nullptr;
    doc->InizializzaDocumento(Context, &object, QStringLiteral("PraticaForm"), QStringLiteral("Pratica"));
    // The logic works on the document through a reference, so it is made last here and has to go
    // first when the two are taken down.
    logic = std::make_unique<BuildingPageLogic>(*doc, Services, view, lister);
  }
  // Undoes Open in reverse: logic, document, then the base fixture. The null check covers a test
  // that has already closed its document, as the energy page test does after each case.
  void TearDown() override {
    logic.reset();
    if (doc) doc->FormDestroy(Context.TempPath);
    doc.reset();
    DossierWindowTest::TearDown();
  }
  // Edits and posts the current DATI row, so that the rules, which read the type and the seismic
  // flag from the table, find the new value there.
  void SetDati(const char* Field, const corvane::TVariant& Value) {
    doc->CorvaneTableDATI->Edit();
    doc->CorvaneTableDATI->FieldByName(Field)->SetAsVariant(Value);
    doc->CorvaneTableDATI->Post();
  }
  // An object the logic has no setting for gives an invalid QVariant, which would convert to
  // false. The validity check keeps a misspelt name from passing an EXPECT_FALSE.
  bool Flag(const char* Object, PageProperty Property) const {
    const QVariant value = logic->Value(QString::fromLatin1(Object), Property);
    EXPECT_TRUE(value.isValid()) << Object;
    return value.toBool();
  }
  // No validity check is needed here: an unknown name gives an empty string, and the texts
  // compared with it are not empty.
  QString Caption(const char* Object) const { return logic->Value(QString::fromLatin1(Object), P::Caption).toString(); }

  RecordingPraticaWindow window;
  QObject object;
  RecordingPageView view;
  RecordingAttachmentLister lister;
  std::unique_ptr<PraticaDocument> doc;
  std::unique_ptr<BuildingPageLogic> logic;
};

TEST_F(BuildingPageLogicTest, ThePageRulesFollowTheBuildingType) {
  Open(NewDossier());
  // Shown (or enabled, top-aligned) for a multi-unit building and for a
  // condominium only.
  const std::pair<const char*, PageProperty> multi[] = {
      {"dxLayoutSplitterItemINTERVENTI", P::Visible},
      {"dxLayoutGroupGRIDINTERVENTI_UNITA", P::Visible},
      {"dxLayoutSplitterItemINTERVENTI_MAX", P::Visible},
      {"dxLayoutGroupGRIDINTERVENTI_MAXUNITA", P::Visible},
      {"dxLayoutSplitterItemINTERVENTI_CM", P::Visible},
      {"dxLayoutGroupGRIDINTERVENTI_CMUNITA", P::Visible},
      {"cxGridUNITADBTableView1ColumnMILLESIMI", P::Visible},
      {"cxGridUNITADBTableView1ColumnMILLESIMIIMPIANTI", P::Visible},
      {"dxLayoutControlDATIItemMILLESIMI", P::Visible},
      {"dxLayoutControlDATIItemMILLESIMIIMPIANTI", P::Visible},
      {"dxLayoutControlDATIItemRISCALDATA", P::Visible},
      {"cxGridUNITADBTableView1", P::Footer},
      {"dxLayoutGroupGRIDINTERVENTI", P::AlignTop},
      {"dxLayoutGroupGRIDINTERVENTI_MAX", P::AlignTop},
  };
  // Kept apart from the first table because type 4 separates the two: it has several units but is
  // no condominium.
  const std::pair<const char*, PageProperty> condominium[] = {
      {"dxLayoutControlDATIGroupCONDOMINIO", P::Enabled},
      {"cxGridUNITADBTableView1ColumnSOGGETTOPASSIVOIVA", P::Visible},
      {"dxLayoutControlDATIItemSOGGETTOPASSIVOIVA", P::Visible},
  };
  struct Case {
    QVariant Type;
    bool Multi, Condominium;
  };
  // Type 1 turns on both tables, type 4 the first alone, types 2 and 3 neither. The invalid
  // QVariant stands for a type that is not set, and it counts as a single unit.
  const Case cases[] = {{1, true, true}, {4, true, false}, {2, false, false}, {3, false, false}, {QVariant(), false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type.toString().toStdString());
    // Cleared for each case, so that the count at the end of the loop covers one ApplyPageRules
    // call.
    view.Applied.clear();
    logic->ApplyPageRules(c.Type);
    for (const auto& [object, property] : multi) EXPECT_EQ(Flag(object, property), c.Multi) << object;
    for (const auto& [object, property] : condominium) EXPECT_EQ(Flag(object, property), c.Condominium) << object;
    // The view got every setting of the state, by name.
    for (const PageSetting& applied : view.Applied)
      EXPECT_EQ(logic->Value(applied.Object, applied.Property), applied.Value) << applied.Object.toStdString();
    // 14 settings for several units, 3 for a condominium, then 4 and 6 more, 27 in all. The last
    // two numbers match the four captions of the seismic test and the six of the type-four test. A
    // new rule in ApplyPageRules changes this sum.
    EXPECT_EQ(view.Applied.size(), std::size(multi) + std::size(condominium) + 4 + 6);
  }
  // Without an argument the rules read DATI.TIPOLOGIA (1 in a new dossier).
  SetDati("TIPOLOGIA", corvane::TVariant(int32_t(3)));
  logic->ApplyPageRules();
  EXPECT_FALSE(Flag("dxLayoutGroupGRIDINTERVENTI_UNITA", P::Visible));
}

TEST_F(BuildingPageLogicTest, TypeFourCallsTheThousandthsAllocationFactors) {
  Open(NewDossier());
  struct Case {
    int Type;
    const char* Grid;
    const char* GridPlants;
    const char* Item;
    const char* ItemPlants;
  };
  // Type 4 comes first on purpose of the check: the cases for 1 and 2 then show that the ordinary
  // captions are put back, not merely left alone.
  const Case cases[] = {
      {4, "Fatt. ripart. involucro", "Fatt. ripart. impianti", "Fattore di ripartizione involucro:",
       "Fattore di ripartizione impianti:"},
      {1, "Millesimi involucro", "Millesimi impianti", "Millesimi involucro:", "Millesimi impianti:"},
      {2, "Millesimi involucro", "Millesimi impianti", "Millesimi involucro:", "Millesimi impianti:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    logic->ApplyPageRules(c.Type);
    // Both the units grid and the allocation grid carry the two columns, which makes four
    // captions; the two items of the data page below bring them to six.
    for (const char* view : {"cxGridUNITADBTableView1", "cxGridUNITA_RIPARTIZIONEDBTableView1"}) {
      // The joined std::string is a temporary that lives to the end of the full expression, so its
      // c_str() stays valid while Caption runs.
      EXPECT_EQ(Caption((std::string(view) + "ColumnMILLESIMI").c_str()), QString::fromUtf8(c.Grid));
      EXPECT_EQ(Caption((std::string(view) + "ColumnMILLESIMIIMPIANTI").c_str()), QString::fromUtf8(c.GridPlants));
    }
    EXPECT_EQ(Caption("dxLayoutControlDATIItemMILLESIMI"), QString::fromUtf8(c.Item));
    EXPECT_EQ(Caption("dxLayoutControlDATIItemMILLESIMIIMPIANTI"), QString::fromUtf8(c.ItemPlants));
  }
}

TEST_F(BuildingPageLogicTest, TheSeismicFlagMarksTheFourCaptionsOfTheCaps) {
  Open(NewDossier());
  // The leading blank belongs to the note, since it is appended straight to the group's title.
  const QString note = QString::fromUtf8(
      " [*Massimali aumentati del 50% per immobili danneggiati da evento sismico (art. 119, c. 4ter, D.L. "
      "34/2020)]");
  // True runs before false, so the second round proves that the star and the note are removed
  // again from captions that had them.
  for (bool seismic : {true, false}) {
    SCOPED_TRACE(seismic);
    // The flag has to be posted before ApplyPageRules, which takes no seismic argument and reads
    // it from DATI.
    SetDati("ZONASISMICA", corvane::TVariant(seismic));
    logic->ApplyPageRules();
    // Column captions get just the star; the two group captions below get the whole note, which
    // says what the star means.
    const QString star = seismic ? QStringLiteral(" *") : QString();
    EXPECT_EQ(Caption("cxGridINTERVENTI_MAXDBTableView1ColumnTOTSPESA"), QStringLiteral("Spesa massima ammissibile") + star);
    EXPECT_EQ(Caption("cxGridINTERVENTI_MAXUNITADBTableView1ColumnTOTSPESA"),
              QStringLiteral("Spesa massima ammissibile") + star);
    EXPECT_EQ(Caption("dxLayoutGroupGRIDINTERVENTI_MAX"),
              QString::fromUtf8("Interventi trainanti e interventi trainati sulle parti comuni dell'edificio") +
                  (seismic ? note : QString()));
    EXPECT_EQ(Caption("dxLayoutGroupGRIDINTERVENTI_MAXUNITA"),
              QString::fromUtf8("Interventi sulle parti private delle singole unità immobiliari") +
                  (seismic ? note : QString()));
  }
}

// A plain TEST, as the item lists come from free functions and need neither a dossier nor a
// document.
TEST(BuildingPageCombos, TheTypeAndKindItemsKeepTheirOrderAndTexts) {
  QStringList types;
  std::vector<int> values;
  for (const ComboItem& item : TipologiaItems()) {
    values.push_back(item.Value);
    types << QString::fromUtf8(item.Text);
  }
  // The order shown is not the numeric one: index 1 holds value 4 and index 2 holds value 2. Code
  // that selects a type must look up the value and not use it as an index.
  EXPECT_EQ(values, (std::vector<int>{1, 4, 2, 3}));
  // The texts are compared exactly, including the blank that ends "Edificio unifamiliare ".
  EXPECT_EQ(types, QStringList({QString::fromUtf8("Condominio"),
                                QString::fromUtf8("Edificio composto da 2 a 4 unità distintamente accatastate, "
                                                  "posseduto da unico proprietario o in comproprietà"),
                                QStringLiteral("Edificio unifamiliare "),
                                QString::fromUtf8("Unità situata all'interno di edifici plurifamiliari funzionalmente "
                                                  "indipendente con uno o più accessi autonomi")}));
  QStringList kinds;
  // Value and text are joined into one string, such as "5 Altro", so that a single comparison
  // checks the order, the numbers and the words.
  for (const ComboItem& item : TipoDocContabileItems()) kinds << QString::number(item.Value) + u' ' + QString::fromUtf8(item.Text);
  EXPECT_EQ(kinds, QStringList({"1 Fattura", "2 Bonifico", "3 Computo metrico", "4 Consuntivo", "5 Altro"}));
}

// The energy page: the tabs follow the type, the groups the codes present.
TEST_F(BuildingPageLogicTest, TheEnergyPageFollowsTheTypeAndTheInterventions) {
  struct Case {
    int Type;
    // Written as CAMPO values of INTERVENTI rows, all with IDUNITA 0.
    std::vector<const char*> Codes;
    int DetailTab;  // of dxLayoutGroupPC_DETTAGLIOCONDOMINIO before
    int DetailTabAfter;
    bool Ecobonus1, Ecobonus2, Common, Driven;
  };
  // Tab 1 is the common driven group, shown for several units; tab 2 is the driven group, shown
  // for a single one. A start on a hidden tab goes back to 0: type 2 from tab 1, type 1 from tab
  // 2. Type 3 may stay on 2 and type 4 on 1. ECOBONUS10 must not count as ECOBONUS1, and
  // TRAINATICOMUNI4 enables the common and the driven groups, while TRAINATI2 enables the driven
  // ones alone.
  const Case cases[] = {
      {2, {"TRAINATICOMUNI4"}, 1, 0, false, false, true, true},
      {3, {"ECOBONUS1", "TRAINATI2"}, 2, 2, true, false, false, true},
      {1, {"ECOBONUS10", "ECOBONUS2"}, 2, 0, false, true, false, false},
      {4, {}, 1, 1, false, false, false, false},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Type);
    const QString folder = NewDossier(++number);
    std::vector<std::map<std::string, std::string>> rows;
    for (const char* code : c.Codes) rows.push_back({{"IDUNITA", "0"}, {"CAMPO", code}});
    // The rows go into the folder before Open, so the document loads them with the rest of the
    // dossier.
    Append(folder, "INTERVENTI", rows);
    Open(folder);
    SetDati("TIPOLOGIA", corvane::TVariant(int32_t(c.Type)));
    // The view is shared by all cases and remembers the tab of the previous one, so the starting
    // tab is scripted again each time.
    view.Tabs[QStringLiteral("dxLayoutGroupPC_DETTAGLIOCONDOMINIO")] = c.DetailTab;
    // An interventions edit in progress is posted first.
    doc->CorvaneTableINTERVENTI->Append();
    // The appended row is left unposted; the dsBrowse check after the call shows that
    // SetTabSheetDatiEnergetici posted it.
    doc->CorvaneTableINTERVENTI->FieldByName("IDUNITA")->SetAsInteger(0);
    logic->SetTabSheetDatiEnergetici();
    EXPECT_EQ(doc->CorvaneTableINTERVENTI->State(), corvane::dsBrowse);
    const bool multi = c.Type == 1 || c.Type == 4;
    EXPECT_EQ(Flag("dxLayoutGroupPC_UNITA", P::Visible), multi);
    EXPECT_EQ(Flag("dxLayoutGroupPC", P::TabStrip), multi);
    // A tab is forced on the outer group just for a single unit, whose units tab is hidden. With
    // several units there must be no such setting, so the user's tab is kept. The logic is new in
    // each case, so no value can linger from the one before.
    EXPECT_EQ(logic->Value(QStringLiteral("dxLayoutGroupPC"), P::CurrentTab).isValid(), !multi);
    EXPECT_EQ(Flag("dxLayoutGroupTRAINATICOMUNI", P::Visible), multi);
    EXPECT_EQ(Flag("dxLayoutGroupTRAINATI", P::Visible), !multi);
    // Asked of the view and not of the logic, because the view still answers with the scripted tab
    // when no move was applied.
    EXPECT_EQ(view.CurrentTab(QStringLiteral("dxLayoutGroupPC_DETTAGLIOCONDOMINIO")), c.DetailTabAfter);
    EXPECT_EQ(Flag("dxLayoutGroupTRAINANTIECOBONUS1", P::Enabled), c.Ecobonus1);
    EXPECT_EQ(Flag("dxLayoutGroupTRAINANTIECOBONUS2", P::Enabled), c.Ecobonus2);
    for (const char* group : {"dxLayoutGroupTRAINATICOMUNI_1", "dxLayoutGroupTRAINATICOMUNI_2"})
      EXPECT_EQ(Flag(group, P::Enabled), c.Common) << group;
    for (const char* group : {"dxLayoutGroupTRAINATI_1", "dxLayoutGroupTRAINATI_2"})
      EXPECT_EQ(Flag(group, P::Enabled), c.Driven) << group;
    // Closes by hand what Open made, in the order TearDown uses, so that the next turn's Open does
    // not replace a document that was not destroyed through FormDestroy.
    logic.reset();
    doc->FormDestroy(Context.TempPath);
    doc.reset();
  }
}

// One logic object goes from type 2 to type 4 here, so the strip has to be switched on explicitly;
// a rule that could just hide it would fail.
TEST_F(BuildingPageLogicTest, TheUnitsTabStripComesBackWithTheUnitsTab) {
  Open(NewDossier());
  SetDati("TIPOLOGIA", corvane::TVariant(int32_t(2)));
  logic->SetTabSheetDatiEnergetici();
  EXPECT_FALSE(Flag("dxLayoutGroupPC", P::TabStrip));
  SetDati("TIPOLOGIA", corvane::TVariant(int32_t(4)));
  logic->SetTabSheetDatiEnergetici();
  EXPECT_TRUE(Flag("dxLayoutGroupPC_UNITA", P::Visible));
  EXPECT_TRUE(Flag("dxLayoutGroupPC", P::TabStrip));
}

class TechnicalWriterTest : public BuildingPageLogicTest {
 protected:
  void SetUp() override {
    BuildingPageLogicTest::SetUp();
    Open(NewDossier());
    // The professional is the source of the copy and is posted before any test sets the member's
    // flag.
    corvane::TDataSet& professional = *doc->CorvaneTablePROFESSIONISTA;
    professional.Edit();
    professional.FieldByName("COGNOME-RAGSOC")->SetAsString("Rossi");
    professional.FieldByName("NOME")->SetAsString("Mario");
    professional.FieldByName("CODFIS")->SetAsString("RSSMRA70A01H501U");
    professional.FieldByName("TITOLOPROFESSIONALE")->SetAsString("Ing.");
    professional.Post();
    member = doc->CorvaneTableORGANIGRAMMA;
    member->First();
    member->Edit();
    // A placeholder that shows whether the name was overwritten or left as it was.
    member->FieldByName("NOMINATIVO")->SetAsString("da scegliere");
    member->Post();
    qualifica = Text("QUALIFICA");
    // An empty qualification would make the later check that it is unchanged prove nothing, so
    // setup stops here.
    ASSERT_FALSE(qualifica.empty());
  }
  // Ticks or unticks the member's flag and runs the handler.
  void SetWriter(bool Value) {
    // The row is put in edit state and not posted here, so any return to dsBrowse is the handler's
    // work. The handler is called directly; its wiring to the field is tested with the real window
    // in building_pages_test.cpp.
    member->Edit();
    corvane::TField* flag = member->FieldByName("TECNICOREDATTORE");
    flag->SetAsBoolean(Value);
    logic->FieldTECNICOREDATTOREChange(flag);
  }
  std::string Text(const char* Field) const { return member->FieldByName(Field)->AsString(); }
  // Points at a table of doc, so it is good just as long as the document is open.
  corvane::TCorvaneTable* member = nullptr;
  std::string qualifica;
};

TEST_F(TechnicalWriterTest, TheWriterTakesTheProfessionalsDataAndIsPosted) {
  SetWriter(true);
  EXPECT_EQ(member->State(), corvane::dsBrowse);
  // Surname or company name first, a blank, then the first name: "Rossi" and "Mario" give "Rossi
  // Mario".
  EXPECT_EQ(Text("NOMINATIVO"), "Rossi Mario");
  EXPECT_EQ(Text("CODFIS"), "RSSMRA70A01H501U");
  EXPECT_EQ(Text("TITOLOPROFESSIONALE"), "Ing.");
  // The qualification is the member's own and is not taken from the professional.
  EXPECT_EQ(Text("QUALIFICA"), qualifica);
  EXPECT_FALSE(member->ControlsDisabled());
  EXPECT_TRUE(doc->lPraticaModificata);
}

TEST_F(TechnicalWriterTest, ClearingTheFlagCopiesNothing) {
  SetWriter(false);
  // With the flag off the handler neither copies nor posts, so the edit SetWriter began is still
  // open and is cancelled below.
  EXPECT_EQ(member->State(), corvane::dsEdit);
  EXPECT_EQ(Text("NOMINATIVO"), "da scegliere");
  EXPECT_EQ(Text("CODFIS"), "");
  member->Cancel();
}

TEST_F(TechnicalWriterTest, AFailedPostEnablesTheControlsAgain) {
  // Makes the post fail after the handler has started its work. The error must reach the caller,
  // and the controls must still come back on.
  member->BeforePost = [](corvane::TDataSet*) { throw std::runtime_error("Registrazione rifiutata"); };
  EXPECT_THROW(SetWriter(true), std::runtime_error);
  EXPECT_FALSE(member->ControlsDisabled());
  // The hook goes first, then the edit that the failed post left open is dropped, so the teardown
  // meets a table at rest.
  member->BeforePost = nullptr;
  member->Cancel();
}

TEST_F(BuildingPageLogicTest, AMoveInSubjectsOrDocumentsShowsItsDetailAndAttachments) {
  const QString folder = NewDossier();
  // Beta has the nature in lower case: the comparison respects case, so it gets page 0 like a
  // natural person, while Alfa gets page 1.
  Append(folder, "SOGGETTI", {{{"COGNOME-RAGSOC", "Alfa S.r.l."}, {"NATURA", "PERSONA GIURIDICA"}},
                              {{"COGNOME-RAGSOC", "Beta"}, {"NATURA", "persona giuridica"}},
                              {{"COGNOME-RAGSOC", "Conti"}, {"NATURA", "PERSONA FISICA"}}});
  Append(folder, "DOCCONTABILE", {{{"IDSAL", "1"}, {"NUMERO", "F1"}}});
  Open(folder);
  corvane::TCorvaneTable& subjects = *doc->CorvaneTableSOGGETTI;
  const auto id = [](corvane::TDataSet& Table) { return QString::number(Table.FieldByName("IDUNICO")->AsInteger()); };
  struct Case {
    const char* Name;
    int Page;
  };
  view.Page = QStringLiteral("cxTabSheetSOGGETTI");
  for (const Case& c : {Case{"Alfa S.r.l.", 1}, Case{"Beta", 0}, Case{"Conti", 0}}) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(subjects.Locate("COGNOME-RAGSOC", corvane::TVariant(std::string(c.Name)), {}));
    // Cleared after Locate, so that just the direct call below is counted, whatever the move
    // itself did.
    lister.Calls.clear();
    logic->CorvaneTableAfterScroll(&subjects);
    EXPECT_EQ(logic->Value(QStringLiteral("cxPageControlDETTAGLIOSOGGETTO"), P::CurrentTab), QVariant(c.Page));
    // The lister records the view's name, the IDUNICO of the current row and the tag of the file
    // names, separated by blanks.
    EXPECT_EQ(lister.Calls, QStringList({"cxGridSOGALLEGATITableView1 " + id(subjects) + " $SOG$"}));
  }
  // The nature combo runs the same branch.
  lister.Calls.clear();
  // The page is still the subjects' one and Conti is still current, so the handler lists the
  // attachments once more.
  logic->cxDBComboBoxNATURAPropertiesEditValueChanged();
  EXPECT_EQ(lister.Calls.size(), 1);
  // Another page, another table, a closed table: nothing.
  lister.Calls.clear();
  view.Page = QStringLiteral("cxTabSheetDATI");
  logic->CorvaneTableAfterScroll(&subjects);
  logic->CorvaneTableAfterScroll(doc->CorvaneTableDOCCONTABILE);
  logic->CorvaneTableAfterScroll(doc->CorvaneTableUNITA);
  EXPECT_EQ(lister.Calls, QStringList());
  // The same table that was ignored a moment ago now gets its list, because its own page is the
  // current one.
  view.Page = QStringLiteral("cxTabSheetDOCCONTABILE");
  logic->CorvaneTableAfterScroll(doc->CorvaneTableDOCCONTABILE);
  EXPECT_EQ(lister.Calls, QStringList({"cxGridDOCALLEGATITableView1 " + id(*doc->CorvaneTableDOCCONTABILE) + " $DOC$"}));
  doc->CorvaneTableDOCCONTABILE->Close();
  logic->CorvaneTableAfterScroll(doc->CorvaneTableDOCCONTABILE);
  // The list was not cleared since the call above, so a size of 1 means that the closed table
  // added nothing.
  EXPECT_EQ(lister.Calls.size(), 1);
}

TEST_F(BuildingPageLogicTest, OnlyKindFiveEnablesTheOtherText) {
  Open(NewDossier());
  // 5 comes first, so the next case shows the item being disabled again. An invalid QVariant, a
  // kind not chosen, disables it too.
  const std::pair<QVariant, bool> cases[] = {{5, true}, {2, false}, {QVariant(), false}, {1, false}};
  for (const auto& [kind, enabled] : cases) {
    logic->cxDBImageComboBoxTIPOPropertiesEditValueChanged(kind);
    EXPECT_EQ(Flag("dxLayoutItemALTRO", P::Enabled), enabled) << kind.toString().toStdString();
  }
}

TEST_F(BuildingPageLogicTest, AGuardedHandlersErrorIsShown) {
  Open(NewDossier());
  // Guarded catches the exception and turns it into an error dialog, so nothing escapes to the
  // test. The dialog text ends with a full stop that the exception's text does not have.
  logic->Guarded([] { throw std::runtime_error("Campo non trovato"); });
  // Stops the test before the element access below if no dialog was recorded.
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text, QStringLiteral("Campo non trovato."));
  EXPECT_EQ(Services.Dialogs()[0].Type, MsgDlgType::Error);
}

}  // namespace
}  // namespace arv
