// The navigation bar of the real dossier window over its host, offscreen:
// the checks, the economic summary and allocation pages bound per stage
// (grid columns, the sixteen DATI editors, captions, progress item), the
// stage read back for the operations menu, the mode label, the wizard
// path, the check-list question, the accounting documents of a S.A.L., the
// energy page's town copy, the frame-height rule and the accordion. With
// ARV_GRAB_DIR set the test writes pictures of the two pages there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

#include "app/dossier/navigation_host.h"
#include "app/dossier/navigation_logic.h"
#include "app/dossier/pratica_actions.h"
#include "app/dossier/pratica_commands.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/field_binder.h"
#include "app/ui/nav_bar.h"
#include "engine/dataset/corvane_table.h"
#include "open_window_fixture.h"

namespace arv {
namespace {

using Row = std::map<std::string, std::string>;

// Object names of the grid views. The same name finds both the table widget, through Child, and
// its model, through GridModel, so the two can be compared column by column.
constexpr const char* kQeView = "cxGridINTERVENTI_QESALDBTableView1";
constexpr const char* kQeUnitView = "cxGridINTERVENTI_QESALUNITADBTableView1";
constexpr const char* kUnitsView = "cxGridUNITA_RIPARTIZIONEDBTableView1";
constexpr const char* kDetailView = "cxGridDETTAGLIOUNITADBTableView1";

// Sets fields of the first record of the table Name of Folder.
void SetFirst(const QString& Folder, const std::string& Name, const Row& Values) {
  // A table object of its own, separate from the window's datasets and closed when it goes out of
  // scope.
  corvane::TCorvaneTable table(nullptr);
  table.SetDatabaseName(Folder.toStdString());
  table.SetTableName(Name);
  table.Open();
  table.First();
  // The record is changed in place, so the table must already hold one; nothing is appended. Post
  // has to follow, since the assigned values are only pending until then.
  table.Edit();
  for (const auto& [field, value] : Values) table.FieldByName(field)->SetAsString(value);
  table.Post();
}

// A condominium with two units (the first owned by a VAT-liable subject),
// a common and a private intervention with project and S.A.L. amounts.
class EconomicPagesTest : public OpenWindowTest {
 protected:
  void FillDossier(const QString& Folder) override {
    Append(Folder, "UNITA",
           {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}, {"MILLESIMI", "600"}, {"MILLESIMIIMPIANTI", "600"},
             {"SOGGETTOPASSIVOIVA", "True"}},
            {{"ORDINE", "2"}, {"DESCRIZIONE", "Alloggio B"}, {"MILLESIMI", "400"}, {"MILLESIMIIMPIANTI", "400"}}});
    // IDUNITA 0 makes the first work common and IDUNITA 1 makes the second private, so they land
    // in different grids. The amounts of a work differ from stage to stage, so a wrong binding
    // shows up as a wrong number. The private work has no S.A.L. 1 amount.
    Append(Folder, "INTERVENTI",
           {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ALTRO"}, {"CODICEINTERVENTOADE", "1"},
             {"GRUPPO", "Altri interventi"}, {"DESCRIZIONE", "Rifacimento facciata"},
             {"PREVENTIVOIMPONIBILE", "5000"}, {"SAL1IMPONIBILE", "1000"}, {"SAL2IMPONIBILE", "2500"}},
            {{"ORDINE", "2"}, {"IDUNITA", "1"}, {"CAMPO", "ALTRO"}, {"CODICEINTERVENTOADE", "1"},
             {"GRUPPO", "Altri interventi"}, {"DESCRIZIONE", "Infissi alloggio A"},
             {"PREVENTIVOIMPONIBILE", "800"}, {"SAL2IMPONIBILE", "200"}}});
    // Two stages of the same amount, 1234.5 and 99, so the editor's text reveals which stage it is
    // bound to.
    SetFirst(Folder, "DATI", {{"SAL2SPESEPROFESSIONALI", "1234.5"}, {"PREVENTIVOSPESEPROFESSIONALI", "99"}});
  }

  void Click(const char* Link) {
    QAbstractButton* button = form->dxNavBar1()->Link(QString::fromLatin1(Link));
    // A fatal assertion in a helper leaves only the helper: with a missing link the failure is
    // recorded and the calling test goes on.
    ASSERT_NE(button, nullptr) << Link;
    button->click();
  }
  DatasetTableModel* Model(const char* View) const { return form->GridModel(QString::fromLatin1(View)); }
  // The dataset field behind a grid column, which is what a stage link changes; an empty string
  // means the column is unbound.
  QString Bound(const char* View, const char* Column) const {
    return Model(View)->ColumnFieldName(QString::fromLatin1(Column));
  }
  bool Hidden(const char* View, const char* Column) const {
    // The model supplies the column's index and the widget supplies its visibility, so this relies
    // on both numbering the columns alike.
    return Child<QTableView>(View)->isColumnHidden(Model(View)->ColumnOf(QString::fromLatin1(Column)));
  }
  QString Header(const char* View, const char* Column) const {
    return Model(View)->headerData(Model(View)->ColumnOf(QString::fromLatin1(Column)), Qt::Horizontal).toString();
  }
  QString Title(const char* Group) const {
    // Returns at the first match. A missing group gives an empty title and a failed comparison
    // instead of a null dereference.
    for (auto* box : form->findChildren<QGroupBox*>(QString::fromLatin1(Group))) return box->title();
    return QString();
  }
  // isHidden reports whether the widget itself was hidden. isVisible would be false for everything
  // while the window is not yet on screen, and most checks run before show().
  bool Shown(const char* Name) const { return !Child(Name)->isHidden(); }
  QString Stage() const { return form->Navigation().BoundStagePrefix(); }
};

TEST_F(EconomicPagesTest, TheSal2LinkBindsTheSummaryToItsStage) {
  // Until a link binds them, the page shows the project.
  EXPECT_EQ(Stage(), QStringLiteral("PREVENTIVO"));
  // The commands' state names the full field, stage prefix plus IMPONIBILE, and must agree with
  // the stage the navigation reports.
  EXPECT_EQ(form->Commands().CurrentState().EconomicField, QStringLiteral("PREVENTIVOIMPONIBILE"));
  Click("dxNavBar1ItemSAL2");
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetQUADROECONOMICOSAL"));
  // Both grids have these seven columns, and a single link has to rebind them all: IVA, for
  // instance, becomes SAL2IVA in each.
  for (const char* view : {kQeView, kQeUnitView}) {
    for (const char* column : {"IMPONIBILE", "ALIQUOTAIVA", "IVA", "IMPORTOTOTALE", "IMPORTOAMMESSO",
                               "IMPORTONONAMMESSO", "DETRAZIONEAMMESSA"})
      EXPECT_EQ(Bound(view, column), QStringLiteral("SAL2") + column) << view << column;
    EXPECT_EQ(Header(view, "IMPONIBILE"), QStringLiteral("Importo lavori S.A.L. 2")) << view;
  }
  EXPECT_EQ(Bound(kQeUnitView, "PERCLAVORI"), QStringLiteral("SAL2PERCLAVORI"));
  EXPECT_FALSE(Hidden(kQeUnitView, "PERCLAVORI"));
  // The grids show the stage's amounts.
  DatasetTableModel* common = Model(kQeView);
  // The common work alone belongs in this grid and the private one in the next, so each has one
  // row: 2500 and 200 are their SAL2IMPONIBILE values.
  ASSERT_EQ(common->rowCount(), 1);
  EXPECT_EQ(common->EditText(0, common->ColumnOf(QStringLiteral("IMPONIBILE"))).toDouble(), 2500);
  DatasetTableModel* units = Model(kQeUnitView);
  ASSERT_EQ(units->rowCount(), 1);
  EXPECT_EQ(units->EditText(0, units->ColumnOf(QStringLiteral("IMPONIBILE"))).toDouble(), 200);
  // The sixteen editors show the stage's fields of DATI.
  for (const char* suffix : EconomicEditSuffixes()) {
    auto* edit = form->findChild<QLineEdit*>(EconomicEditName(QString::fromLatin1(suffix)));
    ASSERT_NE(edit, nullptr) << suffix;
    // Fatal, because the next line dereferences the binding.
    ASSERT_NE(FieldBinding::Of(edit), nullptr) << suffix;
    EXPECT_EQ(FieldBinding::Of(edit)->FieldName(), std::string("SAL2") + suffix);
  }
  // The 1234.5 stored in SAL2SPESEPROFESSIONALI, shown as currency with Italian separators.
  EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("cxDBCurrencyEditSPESEPROFESSIONALI"))->text(),
            QStringLiteral("€ 1.234,50"));
  EXPECT_EQ(Title("dxLayoutControlINTERVENTI_QESALGroupGRID"), QStringLiteral("Quadro economico S.A.L. n. 2"));
  EXPECT_TRUE(Shown("dxLayoutItemPROGRESSBAR_SAL"));
  EXPECT_FALSE(Shown("dxLayoutLabeledItemQE"));
  EXPECT_TRUE(Shown("dxLayoutLabeledItemSAL"));
  EXPECT_EQ(Stage(), QStringLiteral("SAL2"));
  EXPECT_EQ(form->Commands().CurrentState().EconomicField, QStringLiteral("SAL2IMPONIBILE"));
  form->show();
  Grab(*form, QStringLiteral("quadro-economico-sal2"));

  // Going back to the project on the same window checks that what the S.A.L. link switched on is
  // switched off again.
  Click("dxNavBar1ItemQUADROECONOMICO");
  // The percentage of works done has no project counterpart here, so the column loses its field
  // and is hidden.
  EXPECT_EQ(Bound(kQeUnitView, "PERCLAVORI"), QString());
  EXPECT_TRUE(Hidden(kQeUnitView, "PERCLAVORI"));
  EXPECT_FALSE(Shown("dxLayoutItemPROGRESSBAR_SAL"));
  EXPECT_TRUE(Shown("dxLayoutLabeledItemQE"));
  EXPECT_EQ(Header(kQeView, "IMPONIBILE"), QStringLiteral("Preventivo lavori impresa"));
  EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("cxDBCurrencyEditSPESEPROFESSIONALI"))->text(),
            QStringLiteral("€ 99,00"));
  // The model pointer taken before the second click still serves: the link rebinds the columns of
  // the existing model. 5000 is the common work's PREVENTIVOIMPONIBILE.
  EXPECT_EQ(common->EditText(0, common->ColumnOf(QStringLiteral("IMPONIBILE"))).toDouble(), 5000);
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(EconomicPagesTest, TheStageIsReadBackFromTheTaxableColumn) {
  // The cases run one after another on one window. The last link opens the S.A.L. 1 allocation,
  // and yet the stage expected is SALFINALE, as after the case before it: an allocation link does
  // not make SAL1 the stage of the summary.
  const std::pair<const char*, const char*> cases[] = {{"dxNavBar1ItemQUADROECONOMICO", "PREVENTIVO"},
                                                       {"dxNavBar1ItemSAL1", "SAL1"},
                                                       {"dxNavBar1ItemSAL2", "SAL2"},
                                                       {"dxNavBar1ItemSALF", "SALFINALE"},
                                                       {"dxNavBar1ItemRIPARTIZIONESPESESAL1", "SALFINALE"}};
  for (const auto& [link, prefix] : cases) {
    Click(link);
    EXPECT_EQ(Stage(), QString::fromLatin1(prefix)) << link;
    // The stage is derived from this column's field, so the field is checked beside it: SAL1 goes
    // with SAL1IMPONIBILE.
    EXPECT_EQ(form->NavigationSide().ColumnField(QString::fromLatin1(kStageColumn)),
              QString::fromLatin1(prefix) + QStringLiteral("IMPONIBILE"))
        << link;
  }
  // A binding of another kind counts as the final stage.
  Model(kQeView)->BindColumn(QStringLiteral("IMPONIBILE"), QStringLiteral("SAL1IVA"));
  // SAL1IVA starts with a stage prefix but is not a taxable amount, so the prefix alone does not
  // make the stage SAL1.
  EXPECT_EQ(Stage(), QStringLiteral("SALFINALE"));
}

TEST_F(EconomicPagesTest, TheModeLabelFollowsTheAllocationMode) {
  // Mode 7 must give the same text as mode 1, while 0 and 2 each have their own.
  const std::pair<int, const char*> cases[] = {
      {1, "Modalità attualmente selezionata: proporzionale agli importi degli interventi"},
      {7, "Modalità attualmente selezionata: proporzionale agli importi degli interventi"},
      {0, "Modalità attualmente selezionata: ripartizione manuale per ciascun intervento"},
      {2, "Modalità attualmente selezionata: per categorie di opere e proporzionale"},
  };
  // The window's own dataset, unlike the separate table SetFirst opens, so the window works on the
  // record edited here.
  corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
  for (const auto& [mode, text] : cases) {
    dati.Edit();
    dati.FieldByName("MODALITARIPARTIZIONESPESE")->SetAsInteger(mode);
    // Posted before the click, so the label read afterwards is tested against a stored mode.
    dati.Post();
    Click("dxNavBar1ItemQUADROECONOMICO");
    EXPECT_EQ(Child<QLabel>("dxLayoutLabeledItemRIPARTIZIONE")->text(), QString::fromUtf8(text)) << mode;
  }
}

TEST_F(EconomicPagesTest, TheSal1AllocationShowsTheStagesColumnsAndRows) {
  Click("dxNavBar1ItemRIPARTIZIONESPESESAL1");
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetRIPARTIZIONESPESE"));
  for (const char* column : {"IMPONIBILE", "IVA", "IMPORTOTOTALE", "IMPORTOAMMESSO", "IMPORTONONAMMESSO",
                             "DETRAZIONEAMMESSA", "DIFF", "PERCLAVORI", "IVADETRAIBILE"}) {
    EXPECT_EQ(Bound(kUnitsView, column), QStringLiteral("SAL1") + column) << column;
    EXPECT_FALSE(Hidden(kUnitsView, column)) << column;
  }
  // The project total stands beside the stage's amounts for comparison; the project's own
  // allocation, further down, hides it together with the difference and the percentage.
  EXPECT_FALSE(Hidden(kUnitsView, "PREVENTIVOIMPORTOTOT"));
  for (const char* column : {"DIFF", "PERCLAVORI", "IVADETRAIBILE"}) EXPECT_FALSE(Hidden(kDetailView, column));
  EXPECT_EQ(Title("dxLayoutGroupGRIDUNITA_RIPARTIZIONE"), QStringLiteral("Ripartizione spese S.A.L. n. 1"));
  // The detail holds the allocation of stage 2: the S.A.L. 1 amount of the
  // common work, not the project's.
  DatasetTableModel* detail = Model(kDetailView);
  const int description = detail->ColumnOf(QStringLiteral("DESCRIZIONE"));
  const int amount = detail->ColumnOf(QStringLiteral("IMPONIBILE"));
  // Adding up every row of the facade work makes the check independent of how the amount is split
  // among the rows. The total must be its SAL1IMPONIBILE of 1000; an allocation of the project
  // would give 5000.
  double allocated = 0;
  for (int row = 0; row < detail->rowCount(); ++row)
    if (detail->EditText(row, description) == QStringLiteral("Rifacimento facciata"))
      allocated += detail->EditText(row, amount).toDouble();
  EXPECT_DOUBLE_EQ(allocated, 1000);
  form->show();
  Grab(*form, QStringLiteral("ripartizione-sal1"));

  // The same grid is bound back to the project, where the columns that have a meaning for a S.A.L.
  // alone must disappear.
  Click("dxNavBar1ItemRIPARTIZIONESPESECM");
  for (const char* column : {"PREVENTIVOIMPORTOTOT", "DIFF", "PERCLAVORI"})
    EXPECT_TRUE(Hidden(kUnitsView, column)) << column;
  EXPECT_EQ(Bound(kUnitsView, "IMPONIBILE"), QStringLiteral("PREVENTIVOIMPONIBILE"));
  EXPECT_EQ(Title("dxLayoutGroupGRIDUNITA_RIPARTIZIONE"), QStringLiteral("Ripartizione spese di progetto"));
  EXPECT_EQ(Messages(), QStringList());
}

TEST_F(EconomicPagesTest, TheInformationGroupsNeedAFrameTallerThan768) {
  // The two heights straddle the limit: 768 still hides the groups, 769 shows them.
  for (const auto& [height, shown] : {std::pair{768, false}, std::pair{769, true}}) {
    Frame.Height = height;
    // The link is clicked again after each change of height, so that the page is set up under the
    // new value.
    Click("dxNavBar1ItemSAL1");
    EXPECT_EQ(Shown("dxLayoutGroupINFOQESAL"), shown) << height;
    EXPECT_EQ(Shown("dxLayoutGroupTOPSALQE"), shown) << height;
  }
  // From here on the window is only enlarged for its picture; no check follows.
  area->resize(1280, 900);
  form->show();
  Grab(*form, QStringLiteral("quadro-economico-sal1-alto"));
}

TEST_F(EconomicPagesTest, ExpandingASalGroupCollapsesTheOtherTwo) {
  NavBar& bar = *form->dxNavBar1();
  // Three expansions in a row with no collapse in between: any group found closed afterwards was
  // closed by the expansion of another.
  bar.Group(QString::fromLatin1(kSalGroups[0]))->SetExpanded(true);
  bar.Group(QString::fromLatin1(kSalGroups[1]))->SetExpanded(true);
  bar.Group(QString::fromLatin1(kSalGroups[2]))->SetExpanded(true);
  EXPECT_FALSE(bar.Group(QString::fromLatin1(kSalGroups[0]))->Expanded());
  EXPECT_FALSE(bar.Group(QString::fromLatin1(kSalGroups[1]))->Expanded());
  // Goes back to the first group, which shows that the rule holds in both directions and that the
  // group just expanded stays open.
  bar.Group(QString::fromLatin1(kSalGroups[0]))->SetExpanded(true);
  EXPECT_FALSE(bar.Group(QString::fromLatin1(kSalGroups[2]))->Expanded());
  EXPECT_TRUE(bar.Group(QString::fromLatin1(kSalGroups[0]))->Expanded());
}

TEST_F(EconomicPagesTest, AccountingDocumentsOfASal) {
  // Two of the four documents share IDSAL 2, so the filter is seen to keep several rows and to
  // drop those of the stages on either side.
  Append(form->Document().cArchivioPath, "DOCCONTABILE",
         {{{"IDSAL", "1"}, {"NUMERO", "F1"}}, {{"IDSAL", "2"}, {"NUMERO", "F2"}}, {{"IDSAL", "2"}, {"NUMERO", "F3"}},
          {{"IDSAL", "3"}, {"NUMERO", "F4"}}});
  // The records were added through the folder after the window had opened, so its dataset must be
  // read again before the grid can show them.
  form->Document().CorvaneTableDOCCONTABILE->Refresh();
  Click("dxNavBar1ItemDOCUMENTAZIONECONTABILE2");
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetDOCCONTABILE"));
  // The grid's tag holds the number of the S.A.L. on show and must change together with the rows.
  EXPECT_EQ(form->NavigationSide().GridTag(QStringLiteral("cxGridDOCCONTABILE")), QVariant(2));
  DatasetTableModel* documents = form->GridModel(QStringLiteral("cxGridDOCCONTABILEDBTableView1"));
  const int number = documents->ColumnOf(QStringLiteral("NUMERO"));
  QStringList shown;
  for (int row = 0; row < documents->rowCount(); ++row) shown << documents->EditText(row, number);
  EXPECT_EQ(shown, (QStringList{"F2", "F3"}));
  EXPECT_EQ(form->NavigationSide().DropTarget(), QStringLiteral("cxGridDOCALLEGATI"));
  Click("dxNavBar1ItemDOCUMENTAZIONECONTABILEF");
  // The final stage is stored as IDSAL 3, so just F4 remains; the model fetched before the click
  // reflects the new filter.
  EXPECT_EQ(documents->rowCount(), 1);
  EXPECT_EQ(form->NavigationSide().GridTag(QStringLiteral("cxGridDOCCONTABILE")), QVariant(3));
}

TEST_F(EconomicPagesTest, TheEnergyPageTakesTheTownOnlyWhenItHasNone) {
  corvane::TCorvaneTable& dati = *form->Document().CorvaneTableDATI;
  dati.Edit();
  // The energy page's own town is left empty while its province is already VT. Town and province
  // are thus judged separately: Ardena is copied, AR is not.
  dati.FieldByName("COMUNE")->SetAsString("Ardena");
  dati.FieldByName("PROVINCIA")->SetAsString("AR");
  dati.FieldByName("RELAZIONELXPROVINCIA")->SetAsString("VT");
  dati.Post();
  Click("dxNavBar1ItemDATIENERGETICI");
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetDATIENERGETICI"));
  EXPECT_EQ(dati.FieldByName("RELAZIONELXCOMUNE")->AsString(), "Ardena");
  EXPECT_EQ(dati.FieldByName("RELAZIONELXPROVINCIA")->AsString(), "VT");
  // The copy is left unposted in the open record, so the test posts it before starting an edit of
  // its own.
  EXPECT_EQ(dati.State(), corvane::dsEdit);
  dati.Post();
  dati.Edit();
  dati.FieldByName("COMUNE")->SetAsString("Borgo");
  dati.Post();
  Click("dxNavBar1ItemDATIENERGETICI");
  // The town filled by the first visit now counts as present, so the later change to Borgo does
  // not reach it.
  EXPECT_EQ(dati.FieldByName("RELAZIONELXCOMUNE")->AsString(), "Ardena");
}

TEST_F(EconomicPagesTest, ARefusedSismabonusQuestionKeepsThePageAndTheList) {
  PraticaDocument& doc = form->Document();
  Click("dxNavBar1ItemCHECKLISTECO");
  ASSERT_EQ(doc.cCheckListTableName, QStringLiteral("ECOBONUS"));
  // Moves off the check-list page, so that staying put after a refusal can be told from being on
  // the check list already.
  Click("dxNavBar1ItemTECNICO");
  Services.ClearCalls();
  // Answers are queued before the click, because the question is asked and answered while the
  // click is being handled.
  Services.QueueAnswer(ModalResult::No);
  Click("dxNavBar1ItemCHECKLISTSISMA");
  ASSERT_EQ(Messages(), QStringList{QString::fromUtf8(kNoSismabonusQuestion)});
  EXPECT_EQ(Services.Dialogs()[0].DefaultButton, MsgDlgBtn::No);
  // A refusal must leave both the list name and the page as they were; switching either before
  // asking would fail here.
  EXPECT_EQ(doc.cCheckListTableName, QStringLiteral("ECOBONUS"));
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetTECNICO"));

  // The count is taken beforehand and compared after the switch, so entries left by earlier links
  // do not matter.
  const qsizetype before = form->NavigationSide().Pending().size();
  Services.QueueAnswer(ModalResult::Yes);
  Click("dxNavBar1ItemCHECKLISTSISMA");
  EXPECT_EQ(doc.cCheckListTableName, QStringLiteral("SISMABONUS"));
  // The window saves the list on show and loads the new one itself.
  EXPECT_EQ(form->NavigationSide().Pending().size(), before);
  EXPECT_TRUE(doc.CorvaneTableCHECKLIST->Active());
  EXPECT_EQ(doc.CorvaneTableCHECKLIST->TableName(), "SISMABONUS");
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetCHECKLIST"));
  EXPECT_EQ(form->NavigationSide().DropTarget(), QStringLiteral("cxGridCHLALLEGATI"));
}

TEST_F(EconomicPagesTest, CompanionCommandsNavigateThroughTheLinks) {
  // Calls the logic by link name without touching the bar's button; the page and the drop target
  // must follow just as they do after a click.
  form->Logic().LinkClick(QStringLiteral("dxNavBar1ItemCOMMITTENTI"));
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetSOGGETTI"));
  EXPECT_EQ(form->NavigationSide().DropTarget(), QStringLiteral("cxGridSOGALLEGATI"));
}

// Without interventions the economic links start the wizard from the link.
class NoInterventionsTest : public OpenWindowTest {
 protected:
  void FillDossier(const QString& Folder) override {
    // A unit but no intervention, so the links meet a dossier that lacks its works and not its
    // units.
    Append(Folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
  }
};

TEST_F(NoInterventionsTest, QuadroEconomicoRunsTheWizardAndStays) {
  QStringList senders;
  // The handler takes the place of the wizard and records who asked for it. It captures senders by
  // reference, so the list must live as long as clicks can reach the handler.
  form->Commands().Actions().SetHandler(QStringLiteral("ActionWizardInterventiExecute"),
                                        [&senders](const CommandSender& Sender) { senders << Sender.Name; });
  // Puts a known page on show first, so that the final check can prove the economic link did not
  // leave it.
  form->dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemTECNICO"))->click();
  form->dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemQUADROECONOMICO"))->click();
  EXPECT_EQ(senders, QStringList{"dxNavBar1ItemQUADROECONOMICO"});
  EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetTECNICO"));
}

// Message decides what is expected: with a text the link must be refused and Page is unused; with
// nullptr the link must open Page.
struct CheckCase {
  int Type;
  int Units;
  const char* Link;
  const char* Message;  // nullptr: the link's page shows
  const char* Page;
};

class BuildingChecksTest : public OpenWindowTest, public ::testing::WithParamInterface<CheckCase> {
 protected:
  void FillDossier(const QString& Folder) override {
    const CheckCase& c = GetParam();
    SetFirst(Folder, "DATI", {{"TIPOLOGIA", std::to_string(c.Type)}});
    // ORDINE counts from 1; with Units 0 nothing is appended and the dossier has no unit at all.
    for (int i = 0; i < c.Units; ++i) Append(Folder, "UNITA", {{{"ORDINE", std::to_string(i + 1)}}});
  }
};

TEST_P(BuildingChecksTest, RefusedLinksLeaveThePageOnShow) {
  const CheckCase& c = GetParam();
  // Starts from a page that is not the target of any case, so remaining there can only mean a
  // refusal.
  form->ShowPage(QStringLiteral("cxTabSheetORGANIGRAMMA"));
  // Drops the messages recorded so far, so that those compared below come from this click.
  Services.ClearCalls();
  form->dxNavBar1()->Link(QString::fromLatin1(c.Link))->click();
  if (c.Message == nullptr) {
    EXPECT_EQ(Messages(), QStringList());
    EXPECT_EQ(form->ActivePageName(), QString::fromLatin1(c.Page));
    EXPECT_EQ(form->dxNavBar1()->SelectedLink(), QString::fromLatin1(c.Link));
  } else {
    // The constants lack the final full stop, which the dialog's text has.
    EXPECT_EQ(Messages(), QStringList{QString::fromUtf8(c.Message) + u'.'});
    EXPECT_EQ(form->ActivePageName(), QStringLiteral("cxTabSheetORGANIGRAMMA"));
    EXPECT_EQ(form->dxNavBar1()->SelectedLink(), QString()) << "a refused link is not marked";
  }
}

// Types 2 and 3 refuse two units but accept one or none. Type 4 without units refuses the
// economic, allocation and accounting links, yet still opens the technical and documentation
// pages.
constexpr CheckCase kCheckCases[] = {
    {2, 2, "dxNavBar1ItemDATIGENERALI", kSingleUnitMessage, nullptr},
    {3, 2, "dxNavBar1ItemTECNICO", kSingleUnitMessage, nullptr},
    {4, 0, "dxNavBar1ItemQUADROECONOMICO", kUnitsMissingMessage, nullptr},
    {4, 0, "dxNavBar1ItemRIPARTIZIONESPESESAL2", kUnitsMissingMessage, nullptr},
    {4, 0, "dxNavBar1ItemDOCUMENTAZIONECONTABILE1", kUnitsMissingMessage, nullptr},
    {4, 0, "dxNavBar1ItemTECNICO", nullptr, "cxTabSheetTECNICO"},
    {4, 0, "dxNavBar1ItemDOCUMENTAZIONE", nullptr, "cxTabSheetALLEGATI"},
    {2, 1, "dxNavBar1ItemDATIGENERALI", nullptr, "cxTabSheetDATI"},
    {3, 0, "dxNavBar1ItemTECNICO", nullptr, "cxTabSheetTECNICO"},
};

// Each row runs as a test of its own, with a dossier filled from that row.
INSTANTIATE_TEST_SUITE_P(Links, BuildingChecksTest, ::testing::ValuesIn(kCheckCases));

}  // namespace
}  // namespace arv
