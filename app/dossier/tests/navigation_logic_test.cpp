// NavigationLogic over a recording host: the two checks on every link, the
// S.A.L. accordion, the economic and allocation preparations per stage, the
// stage read back from the binding, the mode label, the check-list
// questions (a refused one keeps the list's name), the accounting page,
// the energy page's town copy and the height rule of the information groups.
#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include "app/dossier/navigation_logic.h"
#include "app/testing/fake_app_services.h"

namespace arv {
namespace {

class RecordingHost : public INavigationHost {
 public:
  // Every setting is counted, but only column bindings are kept, because they alone are asked back
  // through ColumnField. Tests read captions and visibility from the logic's own state, not from
  // here.
  void ApplyNavSetting(const NavSetting& Setting) override {
    Applied++;
    if (Setting.Property == NavProperty::Field) Fields[Setting.Object] = Setting.Value.toString();
  }
  QString ColumnField(const QString& Column) const override { return Fields.value(Column); }
  QString CurrentPage() const override { return Page; }
  // Page moves together with the log entry, so CurrentPage answers with the new page for the rest
  // of the same click.
  void ShowPage(const QString& Value) override {
    Page = Value;
    Log << "ShowPage " + Value;
  }
  void Focus(const QString& Control) override { Log << "Focus " + Control; }
  void SetDropTarget(const QString& Grid) override { DropTarget = Grid; }
  void ExpandGrid(const QString& View) override { Log << "Expand " + View; }
  void SelectFocusedRowOnly(const QString& View) override { Log << "FocusedRowOnly " + View; }
  QVariant DatiValue(const QString& Field) const override { return Dati.value(Field); }
  // The flag is raised on every write, even of an equal value, so a test that lowers it first can
  // tell that nothing was written at all.
  void SetDatiValue(const QString& Field, const QVariant& Value) override {
    Dati[Field] = Value;
    DatiEditing = true;
  }
  int UnitCount() const override { return Units; }
  bool HasInterventions() const override { return Interventions; }
  bool HasSismabonusIntervention() const override { return Sisma; }
  bool HasFacadeIntervention() const override { return Facade; }
  bool HasVatLiableUnitOwner() const override { return VatOwner; }
  // Logged whether or not anything is being edited, since this host keeps no edit state for the
  // units.
  void PostUnitsIfEditing() override { Log << "PostUnita"; }
  void CalcolaTotaliInterventi(int Stage) override { Log << QStringLiteral("Totali %1").arg(Stage); }
  void CalcolaRipartizioneSpese(int Stage) override { Log << QStringLiteral("Ripartizione %1").arg(Stage); }
  int FrameHeight() const override { return Height; }
  void RunInterventionsWizard(const QString& Sender) override { Log << "Wizard " + Sender; }
  void SalPage(const QString& Sender) override { Log << "SalPage " + Sender; }
  void SaveCheckListGrid(const QString& Table) override { Log << "SaveCheckList " + Table; }
  void FillChecklistHolder(const QString& Table) override { Log << "FillChecklistHolder " + Table; }
  void LoadCheckListGrid(const QString& Table) override { Log << "LoadCheckList " + Table; }
  void SaveCilasGrid() override { Log << "SaveCilas"; }
  // The bool goes through arg as a number, so an unforced fill reads "FillCilas 0" in the log.
  void FillCilasFromDossier(bool Force) override { Log << QStringLiteral("FillCilas %1").arg(Force); }
  int CilasTab() const override { return CilasTabShown; }
  void LoadCilasGrid(const QString& Table, int Tab) override { Log << QStringLiteral("LoadCilas %1 %2").arg(Table).arg(Tab); }
  void SubjectAfterScroll() override { Log << "SubjectAfterScroll"; }
  void LoadDocumentRegister() override { Log << "LoadDocumentRegister"; }
  void SetTabSheetDatiEnergetici() override { Log << "SetTabSheetDatiEnergetici"; }
  void SetDocContabileRange(int Sal) override { Log << QStringLiteral("RangeDocContabile %1").arg(Sal); }
  // Fixed at false, which is why the COMMITTENTI link is expected to hide the subject's detail
  // group.
  bool HasCurrentSubject() const override { return false; }
  bool HasCurrentDocContabile() const override { return true; }

  QString Page = QStringLiteral("cxTabSheetDATI");
  QString DropTarget;
  // Type 1 with one unit, the defaults here and in Units, passes both checks made on a link, so a
  // test that sets neither gets straight to the link's own work.
  QHash<QString, QVariant> Dati{{QStringLiteral("TIPOLOGIA"), 1}};
  bool DatiEditing = false;
  int Units = 1;
  // With interventions present the economic pages skip the wizard. With no Sismabonus or facade
  // intervention those two check lists ask their question first, so a test that opens them must
  // queue an answer or raise the flag.
  bool Interventions = true, Sisma = false, Facade = false, VatOwner = false;
  int Height = 1000;
  int CilasTabShown = 0;
  int Applied = 0;
  // Empty at first, so ColumnField gives an empty string until a link binds the column.
  QHash<QString, QString> Fields;  // the bindings applied
  QStringList Log;
};

class NavigationLogicTest : public ::testing::Test {
 protected:
  // Reads the logic's recorded state, not the host's copy. An object without a binding gives an
  // empty string, which the stage 1 check on PERCLAVORI relies on.
  QString Field(const QString& Object) const { return Logic.Value(Object, NavProperty::Field).toString(); }
  // Handed back as a QVariant rather than a bool, so a property that was never set does not turn
  // into false on the way.
  QVariant Visible(const QString& Object) const { return Logic.Value(Object, NavProperty::Visible); }
  QString Caption(const QString& Object) const { return Logic.Value(Object, NavProperty::Caption).toString(); }

  // Members are built in the order of declaration and Logic is constructed from the other two, so
  // Services and Host must stay above it.
  FakeAppServices Services;
  RecordingHost Host;
  NavigationLogic Logic{Services, Host};
};

// The refusal test covers just the links named here, so a new link has to be added by hand to be
// checked.
constexpr const char* kAllLinks[] = {
    "dxNavBar1ItemDATIGENERALI", "dxNavBar1ItemTECNICO", "dxNavBar1ItemCOMMITTENTI", "dxNavBar1ItemORGANIGRAMMA",
    "dxNavBar1ItemCHECKLISTECO", "dxNavBar1ItemCHECKLISTSISMA", "dxNavBar1ItemCHECKLISTFACCIATE",
    "dxNavBar1ItemCILAS", "dxNavBar1ItemINTERVENTI", "dxNavBar1ItemMASSIMALI", "dxNavBar1ItemQUADROECONOMICO",
    "dxNavBar1ItemSAL1", "dxNavBar1ItemSAL2", "dxNavBar1ItemSALF", "dxNavBar1ItemRIPARTIZIONESPESECM",
    "dxNavBar1ItemRIPARTIZIONESPESESAL1", "dxNavBar1ItemRIPARTIZIONESPESESAL2",
    "dxNavBar1ItemRIPARTIZIONESPESESALF", "dxNavBar1ItemSALSB1", "dxNavBar1ItemSALSB2",
    "dxNavBar1ItemSALSBFINALE", "dxNavBar1ItemDATIENERGETICI", "dxNavBar1ItemDOCUMENTAZIONE",
    "dxNavBar1ItemDOCUMENTAZIONECONTABILE1", "dxNavBar1ItemDOCUMENTAZIONECONTABILE2",
    "dxNavBar1ItemDOCUMENTAZIONECONTABILEF"};

// The parameter is the TIPOLOGIA value; the test runs once for type 2 and once for type 3.
class SingleUnitTest : public NavigationLogicTest, public ::testing::WithParamInterface<int> {};

TEST_P(SingleUnitTest, TwoUnitsRefuseEveryLink) {
  Host.Dati[QStringLiteral("TIPOLOGIA")] = GetParam();
  Host.Units = 2;
  for (const char* link : kAllLinks) {
    // Dialogs and log are emptied on each turn, so the count of one dialog below belongs to this
    // link alone and not to the ones before it.
    Services.ClearCalls();
    Host.Log.clear();
    Logic.LinkClick(QString::fromLatin1(link));
    ASSERT_EQ(Services.Dialogs().size(), 1u) << link;
    EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kSingleUnitMessage) + ".") << link;
    EXPECT_TRUE(Host.Log.isEmpty()) << link << ": " << Host.Log.join(", ").toStdString();
    EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDATI")) << link;
  }
  // Applied is not reset inside the loop, so a single zero here shows that no link of the list
  // changed a setting before it was refused.
  EXPECT_EQ(Host.Applied, 0);
}

INSTANTIATE_TEST_SUITE_P(Types, SingleUnitTest, ::testing::Values(2, 3));

// The other side of the limit: type 2 is refused with two units but passes with one, without a
// dialog.
TEST_F(NavigationLogicTest, OneUnitOfASingleFamilyBuildingPasses) {
  Host.Dati[QStringLiteral("TIPOLOGIA")] = 2;
  Host.Units = 1;
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemTECNICO"));
  EXPECT_TRUE(Services.Dialogs().empty());
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetTECNICO"));
}

// One link and what it should do in a building that has no units. Page is read only when
// NeedsUnits is false, so the refused links leave it null.
struct UnitsCase {
  const char* Link;
  bool NeedsUnits;
  const char* Page;  // the page it shows when it passes
};

constexpr UnitsCase kUnitsCases[] = {
    {"dxNavBar1ItemDATIGENERALI", false, "cxTabSheetDATI"},
    {"dxNavBar1ItemTECNICO", false, "cxTabSheetTECNICO"},
    {"dxNavBar1ItemDOCUMENTAZIONE", false, "cxTabSheetALLEGATI"},
    {"dxNavBar1ItemORGANIGRAMMA", false, "cxTabSheetORGANIGRAMMA"},
    {"dxNavBar1ItemINTERVENTI", true, nullptr},
    {"dxNavBar1ItemMASSIMALI", true, nullptr},
    {"dxNavBar1ItemQUADROECONOMICO", true, nullptr},
    {"dxNavBar1ItemSALF", true, nullptr},
    {"dxNavBar1ItemRIPARTIZIONESPESESAL2", true, nullptr},
    {"dxNavBar1ItemDATIENERGETICI", true, nullptr},
    {"dxNavBar1ItemDOCUMENTAZIONECONTABILE1", true, nullptr},
};

class UnitsCheckTest : public NavigationLogicTest, public ::testing::WithParamInterface<UnitsCase> {};

TEST_P(UnitsCheckTest, BuildingOfTypeFourWithoutUnits) {
  const UnitsCase& c = GetParam();
  Host.Dati[QStringLiteral("TIPOLOGIA")] = 4;
  Host.Units = 0;
  // The start page is neither the default one nor the target of a listed link. DATIGENERALI, which
  // leads to the default page, therefore has to move to pass, and a refused link has to leave this
  // page alone.
  Host.Page = QStringLiteral("cxTabSheetSOGGETTI");
  Logic.LinkClick(QString::fromLatin1(c.Link));
  if (c.NeedsUnits) {
    ASSERT_EQ(Services.Dialogs().size(), 1u);
    EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kUnitsMissingMessage) + ".");
    EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetSOGGETTI"));
    // Only the totals are ruled out here. Unlike the two-unit refusal, this test does not ask for
    // an empty log.
    EXPECT_FALSE(Host.Log.join(",").contains("Totali")) << Host.Log.join(", ").toStdString();
  } else {
    EXPECT_TRUE(Services.Dialogs().empty());
    EXPECT_EQ(Host.Page, QString::fromLatin1(c.Page));
  }
}

INSTANTIATE_TEST_SUITE_P(Links, UnitsCheckTest, ::testing::ValuesIn(kUnitsCases));

// Calls the check directly, without a link. Types 2 and 3 pass with zero units; the others are
// tried with zero and then with one, so the unit count alone decides the second result.
TEST_F(NavigationLogicTest, UnitsCheckPassesForOtherTypes) {
  for (const QVariant& type : {QVariant(2), QVariant(3)}) {
    Host.Dati[QStringLiteral("TIPOLOGIA")] = type;
    Host.Units = 0;
    EXPECT_TRUE(Logic.CheckUnitsPresent());
  }
  // Only types 2 and 3 pass without units; a dossier without a type needs them too.
  for (const QVariant& type : {QVariant(1), QVariant(4), QVariant()}) {
    Host.Dati[QStringLiteral("TIPOLOGIA")] = type;
    Host.Units = 0;
    EXPECT_FALSE(Logic.CheckUnitsPresent());
    Host.Units = 1;
    EXPECT_TRUE(Logic.CheckUnitsPresent());
  }
  // One message for each of the three types tried with zero units. The calls that passed must not
  // have added any.
  ASSERT_EQ(Services.Dialogs().size(), 3u);
  for (const auto& dialog : Services.Dialogs()) EXPECT_EQ(dialog.Text, QString::fromUtf8(kUnitsMissingMessage) + ".");
}

// Opening one S.A.L. group closes the other two. The logic writes only to those others: after the
// final group opens, its own Expanded value is still unset, hence the isValid check.
TEST_F(NavigationLogicTest, SalGroupsAreAnAccordion) {
  Logic.SalGroupExpanded(QStringLiteral("dxNavBar1GroupDATIECONOMICISALF"));
  EXPECT_EQ(Logic.Value(kSalGroups[0], NavProperty::Expanded), QVariant(false));
  EXPECT_EQ(Logic.Value(kSalGroups[1], NavProperty::Expanded), QVariant(false));
  EXPECT_FALSE(Logic.Value(kSalGroups[2], NavProperty::Expanded).isValid());
  Logic.SalGroupExpanded(QStringLiteral("dxNavBar1GroupDATIECONOMICISAL1"));
  EXPECT_EQ(Logic.Value(kSalGroups[2], NavProperty::Expanded), QVariant(false));
  EXPECT_EQ(Logic.Value(kSalGroups[1], NavProperty::Expanded), QVariant(false));
  // The whole state is compared, so a group outside the S.A.L. set may not change any setting, not
  // only the Expanded ones.
  const auto before = Logic.State();
  Logic.SalGroupExpanded(QStringLiteral("dxNavBar1GroupDETTAGLI"));
  EXPECT_EQ(Logic.State(), before);
}

// What a link should produce for its stage. Prefix starts the names of the bound fields, and Stage
// is the number passed to the calculations: 1 is the project estimate, higher numbers are the
// S.A.L. stages.
struct StageCase {
  const char* Link;
  const char* Prefix;
  int Stage;
  const char* AmountCaption;
  const char* GroupCaption;
};

// The stage number runs one ahead of the S.A.L. number because the estimate takes 1. The SAL2
// link, for example, binds SAL2IMPONIBILE and calculates with stage 3.
constexpr StageCase kStageCases[] = {
    {"dxNavBar1ItemQUADROECONOMICO", "PREVENTIVO", 1, "Preventivo lavori impresa", "Quadro economico di progetto"},
    {"dxNavBar1ItemSAL1", "SAL1", 2, "Importo lavori S.A.L. 1", "Quadro economico S.A.L. n. 1"},
    {"dxNavBar1ItemSAL2", "SAL2", 3, "Importo lavori S.A.L. 2", "Quadro economico S.A.L. n. 2"},
    {"dxNavBar1ItemSALF", "SALFINALE", 4, "Importo lavori S.A.L. finale", "Quadro economico S.A.L. finale"},
};

class EconomicStageTest : public NavigationLogicTest, public ::testing::WithParamInterface<StageCase> {};

TEST_P(EconomicStageTest, RebindsThePageToTheStage) {
  const StageCase& c = GetParam();
  const QString prefix = QString::fromLatin1(c.Prefix);
  const bool sal = c.Stage > 1;
  Logic.LinkClick(QString::fromLatin1(c.Link));
  for (const char* view : {"cxGridINTERVENTI_QESALDBTableView1", "cxGridINTERVENTI_QESALUNITADBTableView1"}) {
    for (const char* field : {"IMPONIBILE", "ALIQUOTAIVA", "IVA", "IMPORTOTOTALE", "IMPORTOAMMESSO",
                              "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"})
      EXPECT_EQ(Field(QString::fromLatin1(view) + "Column" + field), prefix + field) << view << field;
    EXPECT_EQ(Caption(QString::fromLatin1(view) + "ColumnIMPONIBILE"), QString::fromUtf8(c.AmountCaption));
  }
  // The estimate has no work percentage, so at stage 1 this column must have no field, while SAL1
  // binds it to SAL1PERCLAVORI.
  EXPECT_EQ(Field("cxGridINTERVENTI_QESALUNITADBTableView1ColumnPERCLAVORI"),
            sal ? prefix + "PERCLAVORI" : QString());
  // The loop below takes its names from the code under test. Fixing the length first keeps a
  // shortened or empty list from passing unnoticed.
  ASSERT_EQ(EconomicEditSuffixes().size(), 16u);
  for (const char* suffix : EconomicEditSuffixes())
    EXPECT_EQ(Field(EconomicEditName(QString::fromLatin1(suffix))), prefix + suffix);
  EXPECT_EQ(Field(EconomicEditName("TOTALEGENERALE")), prefix + "TOTALEGENERALE");
  EXPECT_EQ(Caption("dxLayoutControlINTERVENTI_QESALGroupGRID"), QString::fromUtf8(c.GroupCaption));
  EXPECT_EQ(Visible("dxLayoutItemPROGRESSBAR_SAL"), QVariant(sal));
  EXPECT_EQ(Visible("dxLayoutLabeledItemQE"), QVariant(!sal));
  EXPECT_EQ(Visible("dxLayoutLabeledItemSAL"), QVariant(sal));
  // Comparing the filtered log with a one-element list demands that the totals run exactly once,
  // and for this stage.
  EXPECT_EQ(Host.Log.filter("Totali"), QStringList{QStringLiteral("Totali %1").arg(c.Stage)});
  // Posting the units has to come before everything else in the log, ahead of the totals and the
  // page change.
  EXPECT_EQ(Host.Log.first(), QStringLiteral("PostUnita"));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  // This is a round trip through the host: the click binds the column, RecordingHost stores the
  // field, and the logic reads it back. SAL1IMPONIBILE gives the prefix SAL1 and then stage 2.
  EXPECT_EQ(Logic.BoundStagePrefix(), prefix);
  EXPECT_EQ(Logic.BoundStage(), c.Stage);
}

TEST_P(EconomicStageTest, AllocationBindsTheUnitsGridToTheStage) {
  const StageCase& c = GetParam();
  const QString prefix = QString::fromLatin1(c.Prefix);
  const bool sal = c.Stage > 1;
  Host.VatOwner = true;
  QString link = QString::fromLatin1(c.Link);
  // The first 13 characters are "dxNavBar1Item", so "dxNavBar1ItemSAL2" leaves "SAL2" and becomes
  // "dxNavBar1ItemRIPARTIZIONESPESESAL2". The prefix would not serve, as the final link ends in
  // SALF and not SALFINALE. The estimate's link ends in CM and is written out.
  link = c.Stage == 1 ? QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESECM")
                      : QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESE") + link.mid(13);
  Logic.LinkClick(link);
  const QString units = QStringLiteral("cxGridUNITA_RIPARTIZIONEDBTableView1Column");
  const QString detail = QStringLiteral("cxGridDETTAGLIOUNITADBTableView1Column");
  for (const char* field : {"IMPONIBILE", "IVA", "IMPORTOTOTALE", "IMPORTOAMMESSO", "IMPORTONONAMMESSO",
                            "DETRAZIONEAMMESSA"})
    EXPECT_EQ(Field(units + field), prefix + field);
  // These columns compare a S.A.L. with the estimate, so they show only from stage 2 on. Their
  // bindings are checked below only for the stages that show them.
  for (const QString& column : {units + "PREVENTIVOIMPORTOTOT", units + "DIFF", units + "PERCLAVORI",
                                detail + "DIFF", detail + "PERCLAVORI"})
    EXPECT_EQ(Visible(column), QVariant(sal)) << column.toStdString();
  if (sal) {
    EXPECT_EQ(Field(units + "DIFF"), prefix + "DIFF");
    EXPECT_EQ(Field(units + "PERCLAVORI"), prefix + "PERCLAVORI");
  }
  EXPECT_EQ(Visible(units + "IVADETRAIBILE"), QVariant(true));
  EXPECT_EQ(Visible(detail + "IVADETRAIBILE"), QVariant(true));
  EXPECT_EQ(Field(units + "IVADETRAIBILE"), prefix + "IVADETRAIBILE");
  // The expected caption is made from the economic one by swapping its opening words: "Quadro
  // economico S.A.L. n. 1" becomes "Ripartizione spese S.A.L. n. 1".
  EXPECT_EQ(Caption("dxLayoutGroupGRIDUNITA_RIPARTIZIONE"),
            QString::fromUtf8(c.GroupCaption).replace("Quadro economico", "Ripartizione spese"));
  // Keeps only the two calculations, in the order they ran. The allocation must follow the totals
  // of the same stage, and neither may run twice.
  const QStringList work = Host.Log.filter(QRegularExpression("^(Totali|Ripartizione)"));
  EXPECT_EQ(work, (QStringList{QStringLiteral("Totali %1").arg(c.Stage), QStringLiteral("Ripartizione %1").arg(c.Stage)}));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetRIPARTIZIONESPESE"));
  EXPECT_TRUE(Host.Log.contains("Focus cxGridUNITA_RIPARTIZIONE"));
}

INSTANTIATE_TEST_SUITE_P(Stages, EconomicStageTest, ::testing::ValuesIn(kStageCases));

TEST_F(NavigationLogicTest, AllocationWithoutVatOwnerHidesTheDeductibleColumns) {
  Host.VatOwner = false;
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESESAL1"));
  EXPECT_EQ(Visible("cxGridUNITA_RIPARTIZIONEDBTableView1ColumnIVADETRAIBILE"), QVariant(false));
  EXPECT_EQ(Visible("cxGridDETTAGLIOUNITADBTableView1ColumnIVADETRAIBILE"), QVariant(false));
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESECM"));
  EXPECT_EQ(Visible("cxGridUNITA_RIPARTIZIONEDBTableView1ColumnDIFF"), QVariant(false));
}

TEST_F(NavigationLogicTest, BoundStagePrefixFallsBackToTheFinalStage) {
  // Nothing is bound yet, so the host answers with an empty field name and the final stage is
  // taken.
  EXPECT_EQ(Logic.BoundStagePrefix(), QStringLiteral("SALFINALE"));
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemSAL1"));
  EXPECT_EQ(Logic.BoundStagePrefix(), QStringLiteral("SAL1"));
  // The allocation page does not move the summary's binding.
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESESAL2"));
  EXPECT_EQ(Logic.BoundStagePrefix(), QStringLiteral("SAL1"));
  // The binding is read from the host, compared whole.
  const QString column = QString::fromLatin1(kStageColumn);
  // Near misses written straight into the host: a longer name, the wrong case, a valid prefix on
  // another column, and no field. None may count as a stage, so each falls back to SALFINALE and
  // 4.
  for (const char* field : {"SAL1IMPONIBILEX", "sal1imponibile", "SAL2ALIQUOTAIVA", ""}) {
    Host.Fields[column] = QString::fromLatin1(field);
    EXPECT_EQ(Logic.BoundStagePrefix(), QStringLiteral("SALFINALE")) << field;
    EXPECT_EQ(Logic.BoundStage(), 4) << field;
  }
  Host.Fields[column] = QStringLiteral("PREVENTIVOIMPONIBILE");
  EXPECT_EQ(Logic.BoundStage(), 1);
}

// A second logic that keeps its two table names in strings owned by the caller. A refused question
// must leave the caller's string alone, and an accepted one must change it.
TEST_F(NavigationLogicTest, TableNamesLiveWhereTheOwnerKeepsThem) {
  QString checkList = QStringLiteral("ECOBONUS"), cilas;
  NavigationLogic logic(Services, Host, &checkList, &cilas);
  Services.QueueAnswer(ModalResult::No);
  logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTSISMA"));
  EXPECT_EQ(checkList, QStringLiteral("ECOBONUS"));
  Services.QueueAnswer(ModalResult::Yes);
  logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTFACCIATE"));
  EXPECT_EQ(checkList, QStringLiteral("BONUSFACCIATE"));
  // Compares addresses, so the accessor has to return the caller's own string and not a copy of
  // it.
  EXPECT_EQ(&logic.cCheckListTableName(), &checkList);
  logic.LinkClick(QStringLiteral("dxNavBar1ItemCILAS"));
  EXPECT_EQ(cilas, QStringLiteral("CILASMODELLO"));
}

struct ModeCase {
  QVariant Mode;
  const char* Text;  // nullptr: unchanged
};

TEST_F(NavigationLogicTest, ModeLabelFollowsTheAllocationMode) {
  // Known and unknown modes alternate, so each unknown one has a text to keep. The empty value
  // comes after mode 1 on purpose of the check: read as the number 0, it would switch the label to
  // the manual text.
  const ModeCase cases[] = {
      {0, "Modalità attualmente selezionata: ripartizione manuale per ciascun intervento"},
      {7, nullptr},
      {1, "Modalità attualmente selezionata: proporzionale agli importi degli interventi"},
      {QVariant(), nullptr},
      {2, "Modalità attualmente selezionata: per categorie di opere e proporzionale"},
      {-1, nullptr},
  };
  QString previous;
  for (const ModeCase& c : cases) {
    Host.Dati[QStringLiteral("MODALITARIPARTIZIONESPESE")] = c.Mode;
    Logic.LinkClick(QStringLiteral("dxNavBar1ItemQUADROECONOMICO"));
    const QString shown = Caption("dxLayoutLabeledItemRIPARTIZIONE");
    EXPECT_EQ(shown, c.Text ? QString::fromUtf8(c.Text) : previous) << c.Mode.toString().toStdString();
    previous = shown;
  }
}

// The host's wizard only logs its call, so there are still no interventions when it returns and
// the page must not change. The wizard is given the name of the link that started it.
TEST_F(NavigationLogicTest, NoInterventionsRunsTheWizardAndStays) {
  Host.Interventions = false;
  for (const char* link : {"dxNavBar1ItemQUADROECONOMICO", "dxNavBar1ItemSAL2", "dxNavBar1ItemMASSIMALI"}) {
    Host.Log.clear();
    Logic.LinkClick(QString::fromLatin1(link));
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("Wizard ") + link)) << link;
    EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDATI")) << link;
  }
  Host.Log.clear();
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemRIPARTIZIONESPESECM"));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDATI"));
  // The interventions page shows after the wizard, whatever it did.
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemINTERVENTI"));
  EXPECT_TRUE(Host.Log.contains(QStringLiteral("Wizard dxNavBar1ItemINTERVENTI")));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetINTERVENTI"));
}

TEST_F(NavigationLogicTest, InterventionsExpandTheGridsInsteadOfTheWizard) {
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemSAL1"));
  EXPECT_TRUE(Host.Log.filter("Wizard").isEmpty());
  EXPECT_TRUE(Host.Log.contains("Expand cxGridINTERVENTI_QESALDBTableView1"));
  EXPECT_TRUE(Host.Log.contains("Expand cxGridINTERVENTI_QESALUNITADBTableView1"));
}

TEST_F(NavigationLogicTest, RefusedSismabonusQuestionKeepsTheListOnShow) {
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTECO"));
  ASSERT_EQ(Logic.cCheckListTableName(), QStringLiteral("ECOBONUS"));
  ASSERT_EQ(Host.Page, QStringLiteral("cxTabSheetCHECKLIST"));
  // Moves the host off the check list without going through the logic, so a page change by the
  // refused link would show.
  Host.Page = QStringLiteral("cxTabSheetDATI");
  Host.Log.clear();
  Services.QueueAnswer(ModalResult::No);
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTSISMA"));
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kNoSismabonusQuestion));
  EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  // The kept name matters for the next save: the accepted click below first saves the grid under
  // ECOBONUS. Had the refusal already changed the name, that save would go to SISMABONUS.
  EXPECT_EQ(Logic.cCheckListTableName(), QStringLiteral("ECOBONUS"));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDATI"));
  EXPECT_TRUE(Host.Log.isEmpty());
  EXPECT_EQ(Caption("dxLayoutControlCHECKLISTGroupGRID"), QStringLiteral("Compilazione check list Ecobonus"));

  Services.QueueAnswer(ModalResult::Yes);
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTSISMA"));
  EXPECT_EQ(Logic.cCheckListTableName(), QStringLiteral("SISMABONUS"));
  // The order is the point: the old list is saved before the new one is filled and loaded. Later
  // entries are left open.
  EXPECT_EQ(Host.Log.mid(0, 3), (QStringList{"SaveCheckList ECOBONUS", "FillChecklistHolder SISMABONUS",
                                             "LoadCheckList SISMABONUS"}));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetCHECKLIST"));
  EXPECT_EQ(Host.DropTarget, QStringLiteral("cxGridCHLALLEGATI"));
  EXPECT_EQ(Caption("dxLayoutControlCHECKLISTGroupGRID"), QStringLiteral("Compilazione check list Sismabonus"));
}

TEST_F(NavigationLogicTest, FacadeQuestionOnlyWithoutAFacadeIntervention) {
  Services.QueueAnswer(ModalResult::No);
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTFACCIATE"));
  ASSERT_EQ(Services.Dialogs().size(), 1u);
  EXPECT_EQ(Services.Dialogs()[0].Text, QString::fromUtf8(kNoFacadeQuestion));
  EXPECT_TRUE(Logic.cCheckListTableName().isEmpty());
  Services.ClearCalls();
  // With a facade intervention the link must go ahead without asking, so no answer is queued for
  // this click.
  Host.Facade = true;
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCHECKLISTFACCIATE"));
  EXPECT_TRUE(Services.Dialogs().empty());
  EXPECT_EQ(Logic.cCheckListTableName(), QStringLiteral("BONUSFACCIATE"));
}

// Here the final S.A.L. is number 3, unlike the economic pages, where it is stage 4. The links run
// in the order 2, final, 1, so each must replace the tag left by the one before.
TEST_F(NavigationLogicTest, AccountingDocumentsOfAStage) {
  const struct {
    const char* Link;
    int Sal;
  } cases[] = {{"dxNavBar1ItemDOCUMENTAZIONECONTABILE2", 2},
               {"dxNavBar1ItemDOCUMENTAZIONECONTABILEF", 3},
               {"dxNavBar1ItemDOCUMENTAZIONECONTABILE1", 1}};
  for (const auto& c : cases) {
    Host.Log.clear();
    Logic.LinkClick(QString::fromLatin1(c.Link));
    EXPECT_EQ(Logic.Value("cxGridDOCCONTABILE", NavProperty::Tag), QVariant(c.Sal));
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("RangeDocContabile %1").arg(c.Sal)));
    EXPECT_TRUE(Host.Log.contains(QStringLiteral("FocusedRowOnly cxGridDOCCONTABILEDBTableView1")));
    EXPECT_EQ(Host.DropTarget, QStringLiteral("cxGridDOCALLEGATI"));
    EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDOCCONTABILE"));
  }
}

// The two fields are decided separately: the empty town takes "Ardena", while the province already
// holding "VT" is not overwritten with "AR".
TEST_F(NavigationLogicTest, EnergyPageCopiesTheTownOnlyWhenEmpty) {
  Host.Dati[QStringLiteral("COMUNE")] = QStringLiteral("Ardena");
  Host.Dati[QStringLiteral("PROVINCIA")] = QStringLiteral("AR");
  Host.Dati[QStringLiteral("RELAZIONELXPROVINCIA")] = QStringLiteral("VT");
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemDATIENERGETICI"));
  EXPECT_EQ(Host.Dati.value("RELAZIONELXCOMUNE"), QVariant(QStringLiteral("Ardena")));
  EXPECT_EQ(Host.Dati.value("RELAZIONELXPROVINCIA"), QVariant(QStringLiteral("VT")));
  EXPECT_TRUE(Host.DatiEditing);
  EXPECT_EQ(Host.Log.mid(0, 2), (QStringList{"Totali 1", "SetTabSheetDatiEnergetici"}));
  EXPECT_EQ(Host.Page, QStringLiteral("cxTabSheetDATIENERGETICI"));

  // Both fields are filled now, so a second visit must not write, even though COMUNE has changed;
  // the lowered flag would show any write.
  Host.DatiEditing = false;
  Host.Dati[QStringLiteral("COMUNE")] = QStringLiteral("Other");
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemDATIENERGETICI"));
  EXPECT_EQ(Host.Dati.value("RELAZIONELXCOMUNE"), QVariant(QStringLiteral("Ardena")));
  EXPECT_FALSE(Host.DatiEditing);
}

TEST_F(NavigationLogicTest, InformationGroupsNeedAFrameTallerThan768) {
  // 768 itself is still too low and 769 is enough. The last case, 600, comes after a shown one, so
  // the groups must be hidden again and not just left unset.
  for (const auto& [height, shown] : {std::pair{768, false}, std::pair{769, true}, std::pair{600, false}}) {
    Host.Height = height;
    Logic.LinkClick(QStringLiteral("dxNavBar1ItemSAL1"));
    EXPECT_EQ(Visible("dxLayoutGroupINFOQESAL"), QVariant(shown)) << height;
    EXPECT_EQ(Visible("dxLayoutGroupTOPSALQE"), QVariant(shown)) << height;
  }
}

TEST_F(NavigationLogicTest, OtherLinksReachTheirWork) {
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemSALSB2"));
  // The only entry in the log: for this link the page change is left to SalPage.
  EXPECT_EQ(Host.Log, QStringList{"SalPage dxNavBar1ItemSALSB2"});
  Host.Log.clear();
  // The tab on show picks the table: tab 2 loads CILASSOGGETTI, and tab 0, set further down, gives
  // CILASMODELLO. The grid is saved before it is filled and loaded again.
  Host.CilasTabShown = 2;
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCILAS"));
  EXPECT_EQ(Host.Log, (QStringList{"SaveCilas", "FillCilas 0", "LoadCilas CILASSOGGETTI 2",
                                   "ShowPage cxTabSheetCILAS"}));
  Host.CilasTabShown = 0;
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCILAS"));
  EXPECT_EQ(Logic.cTabellaCILAS(), QStringLiteral("CILASMODELLO"));
  Host.Log.clear();
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemCOMMITTENTI"));
  EXPECT_EQ(Host.DropTarget, QStringLiteral("cxGridSOGALLEGATI"));
  EXPECT_TRUE(Host.Log.contains(QStringLiteral("FocusedRowOnly cxGridSOGGETTIDBTableView1")));
  EXPECT_EQ(Visible("dxLayoutGroupDETTAGLIOSOGGETTO"), QVariant(false));
  Host.Log.clear();
  // A name the logic does not know passes the checks and then does nothing, without a page change
  // or a calculation.
  Logic.LinkClick(QStringLiteral("dxNavBar1ItemNONESISTE"));
  EXPECT_TRUE(Host.Log.isEmpty());
}

}  // namespace
}  // namespace arv
