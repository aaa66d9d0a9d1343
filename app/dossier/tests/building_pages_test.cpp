// The building pages of TPraticaForm through their widgets, offscreen: the
// type combo reshaping the pages, the seismic flag's captions and
// regeneration, the S.A.L. progress on the real bar and link, the subject
// detail, the document kind and the energy page. With ARV_GRAB_DIR set the
// test writes pictures of the data page there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <stdexcept>

#include "app/dossier/building_pages.h"
#include "app/dossier/pratica_form.h"
#include "app/store/dossier_services.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/nav_bar.h"
#include "dossier_window_fixture.h"

namespace arv {
namespace {

// Counts the regenerations; raises when told to.
class ThrowingServices : public DossierServicesStandIn {
 public:
  void RegenerateInterventions(PraticaDocument& Doc) override {
    // The base class counts first, so a call that then raises is still included in Regenerations.
    DossierServicesStandIn::RegenerateInterventions(Doc);
    if (Fail) throw std::runtime_error("Rigenerazione degli interventi non riuscita");
  }
  bool Fail = false;
};

// Open returns a form that no test deletes. It is made inside the area, which is dropped in
// TearDown ahead of the base fixture, while Context, Services and Frame are still there.
class BuildingPagesTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    area = std::make_unique<QMdiArea>();
    area->resize(1280, 860);
    area->show();
  }
  void TearDown() override {
    area.reset();
    DossierWindowTest::TearDown();
  }
  TPraticaForm& Open(const QString& Folder) {
    auto* form = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, *area));
    // Folder, file name and caption are set before InizializzaDocumento. The runner is cleared
    // after it, so that initialising the form cannot bring it back.
    form->Document().cArchivioPath = Folder;
    form->Document().cNomeFilePraticaKQ = QStringLiteral("/pratiche/Condominio Aurora.KQ7");
    form->SetCaption(QStringLiteral("Condominio Aurora"));
    form->InizializzaDocumento();
    form->Document().ImportiChangeRunner = nullptr;
    return *form;
  }
  template <class W = QWidget>
  static W* Child(TPraticaForm& Form, const char* Name) {
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // The name is printed, as the failure would otherwise not say which widget was looked for.
    W* widget = Form.findChild<W*>(QString::fromLatin1(Name));
    EXPECT_NE(widget, nullptr) << Name;
    return widget;
  }
  static bool ColumnHidden(TPraticaForm& Form, const char* View, const char* Field) {
    auto* view = Child<QTableView>(Form, View);
    // The column is found through its field name in the grid's model, so the tests do not depend
    // on the order of the columns.
    return view->isColumnHidden(Form.GridModel(QString::fromLatin1(View))->ColumnOf(QString::fromLatin1(Field)));
  }
  static QString Header(TPraticaForm& Form, const char* View, const char* Field) {
    DatasetTableModel* model = Form.GridModel(QString::fromLatin1(View));
    // Read from the model, which works also for grids on pages that are not showing.
    return model->headerData(model->ColumnOf(QString::fromLatin1(Field)), Qt::Horizontal).toString();
  }
  static void ChooseType(TPraticaForm& Form, int Type) {
    auto* combo = Child<QComboBox>(Form, "cxDBImageComboBoxTIPOLOGIA");
    // The index is looked up from the value, since the list is ordered 1, 4, 2, 3: type 4 is at
    // index 1. Qt signals a change just when the index differs, so choosing the current type again
    // does nothing.
    combo->setCurrentIndex(combo->findData(Type));
  }
  void Grab(QWidget& Widget, const QString& Name) {
    // Without the variable no picture is taken. The folder must already exist, as saving does not
    // create it, and a picture that could not be saved does not fail the test.
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + Name + QStringLiteral(".png"));
  }
  // Other kinds of dialog are left out, so a test can end by checking that no error was shown even
  // if something was asked on the way.
  QStringList Errors() const {
    QStringList out;
    for (const FakeCall& call : Services.Dialogs())
      if (call.Type == MsgDlgType::Error) out << call.Text;
    return out;
  }
  std::unique_ptr<QMdiArea> area;
};

TEST_F(BuildingPagesTest, TheTypeComboReshapesTheDataAndInterventionPages) {
  const QString folder = NewDossier();
  // The two shares, 600 and 400, add up to the 1.000 that the footer shows below.
  Append(folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}, {"MILLESIMI", "600"}},
                           {{"ORDINE", "2"}, {"DESCRIZIONE", "Alloggio B"}, {"MILLESIMI", "400"}}});
  TPraticaForm& form = Open(folder);
  auto* combo = Child<QComboBox>(form, "cxDBImageComboBoxTIPOLOGIA");
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items.size(), 4);
  EXPECT_EQ(items[2], QStringLiteral("Edificio unifamiliare "));
  // A new dossier is a condominium.
  EXPECT_EQ(combo->currentData().toInt(), 1);
  EXPECT_TRUE(Child(form, "dxLayoutControlDATIGroupCONDOMINIO")->isEnabled());
  // isHidden asks whether the widget itself was hidden. isVisible would be false as well for a
  // widget on a page that is not the current one, and would tell nothing about the rules.
  EXPECT_FALSE(Child(form, "dxLayoutGroupGRIDINTERVENTI_UNITA")->isHidden());
  EXPECT_FALSE(ColumnHidden(form, "cxGridUNITADBTableView1", "MILLESIMI"));
  EXPECT_FALSE(ColumnHidden(form, "cxGridUNITADBTableView1", "SOGGETTOPASSIVOIVA"));
  auto* footer = Child<QLabel>(form, "cxGridUNITADBTableView1Footer");
  EXPECT_FALSE(footer->isHidden());
  // The point is the Italian thousands separator. Just the start is compared, because the footer
  // goes on with other text.
  EXPECT_TRUE(footer->text().startsWith(QStringLiteral("Millesimi involucro: 1.000"))) << footer->text().toStdString();
  // The units list shows its own columns, not every field of UNITA.
  DatasetTableModel* units = form.GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_NE(units, nullptr);
  QStringList headers;
  for (int column = 0; column < units->columnCount(); ++column)
    headers << units->headerData(column, Qt::Horizontal).toString();
  EXPECT_EQ(headers, QStringList({"#", "Descrizione", "Categoria", "Foglio", "Mappale", "Sub.", "Millesimi involucro",
                                  "Millesimi impianti", QStringLiteral("Unità riscaldata"), "Soggetto passivo IVA",
                                  "Soggetti beneficiari"}));
  // Row 1 is the second unit, counting from 0.
  EXPECT_EQ(units->index(1, units->ColumnOf(QStringLiteral("DESCRIZIONE"))).data().toString(),
            QStringLiteral("Alloggio B"));
  Grab(form, QStringLiteral("dati-condominio"));

  ChooseType(form, 2);
  // The combo writes its value into the table through the data binding, and the page rules follow
  // from there.
  EXPECT_EQ(form.Document().CorvaneTableDATI->FieldByName("TIPOLOGIA")->AsInteger(), 2);
  // These cover the three intervention areas, two items of the data page and the units footer. The
  // condominium group is different: it stays in place and is disabled.
  for (const char* hidden : {"dxLayoutGroupGRIDINTERVENTI_UNITA", "dxLayoutSplitterItemINTERVENTI",
                             "dxLayoutGroupGRIDINTERVENTI_MAXUNITA", "dxLayoutGroupGRIDINTERVENTI_CMUNITA",
                             "dxLayoutControlDATIItemMILLESIMI", "dxLayoutControlDATIItemSOGGETTOPASSIVOIVA",
                             "cxGridUNITADBTableView1Footer"})
    EXPECT_TRUE(Child(form, hidden)->isHidden()) << hidden;
  EXPECT_FALSE(Child(form, "dxLayoutControlDATIGroupCONDOMINIO")->isEnabled());
  for (const char* field : {"MILLESIMI", "MILLESIMIIMPIANTI", "SOGGETTOPASSIVOIVA"})
    EXPECT_TRUE(ColumnHidden(form, "cxGridUNITADBTableView1", field)) << field;
  // The hidden columns stay hidden when the grid reads its rows again.
  form.ChiudiTutto();
  form.ApriTutto();
  EXPECT_TRUE(ColumnHidden(form, "cxGridUNITADBTableView1", "MILLESIMI"));
  // The counterpart of the line above: a column that the rules do not touch must not be hidden by
  // the reopening.
  EXPECT_FALSE(ColumnHidden(form, "cxGridUNITADBTableView1", "DESCRIZIONE"));
  Grab(form, QStringLiteral("dati-unifamiliare"));

  // Coming from type 2, this has to bring back the thousandths with their other names, while the
  // VAT column, meant for a condominium, remains hidden.
  ChooseType(form, 4);
  EXPECT_FALSE(ColumnHidden(form, "cxGridUNITADBTableView1", "MILLESIMI"));
  EXPECT_TRUE(ColumnHidden(form, "cxGridUNITADBTableView1", "SOGGETTOPASSIVOIVA"));
  EXPECT_EQ(Header(form, "cxGridUNITADBTableView1", "MILLESIMI"), QStringLiteral("Fatt. ripart. involucro"));
  EXPECT_EQ(Header(form, "cxGridUNITA_RIPARTIZIONEDBTableView1", "MILLESIMIIMPIANTI"),
            QStringLiteral("Fatt. ripart. impianti"));
  // In a layout item the caption is a label of its own named arvCaption, a child of the item's
  // widget.
  EXPECT_EQ(Child(form, "dxLayoutControlDATIItemMILLESIMI")->findChild<QLabel*>(QStringLiteral("arvCaption"))->text(),
            QStringLiteral("Fattore di ripartizione involucro:"));
  EXPECT_TRUE(form.Document().lPraticaModificata);
  EXPECT_EQ(Errors(), QStringList());
}

TEST_F(BuildingPagesTest, TickingTheSeismicFlagChangesTheCapsCaptions) {
  TPraticaForm& form = Open(NewDossier());
  // A local object, while the form lives until TearDown. It has to be detached at the end of the
  // test, or the document would keep a pointer to an object that is gone.
  ThrowingServices services;
  form.Document().SetDossierServices(&services);
  // setChecked emits the toggle as a click would, so the whole way from the check box through the
  // DATI field to the captions is run.
  Child<QCheckBox>(form, "cxDBCheckBoxZONASISMICA")->setChecked(true);
  // No interventions: only the captions.
  EXPECT_EQ(services.Regenerations, 0);
  EXPECT_TRUE(Child<QGroupBox>(form, "dxLayoutGroupGRIDINTERVENTI_MAX")->title().endsWith(QStringLiteral("D.L. 34/2020)]")));
  EXPECT_TRUE(Child<QGroupBox>(form, "dxLayoutGroupGRIDINTERVENTI_MAXUNITA")->title().endsWith(QStringLiteral("D.L. 34/2020)]")));
  // The logic calls this column ColumnTOTSPESA; in the grid's model it is found by its field,
  // SPESAAMMISSIBILEMAX.
  EXPECT_EQ(Header(form, "cxGridINTERVENTI_MAXDBTableView1", "SPESAAMMISSIBILEMAX"), QStringLiteral("Spesa massima ammissibile *"));
  Child<QCheckBox>(form, "cxDBCheckBoxZONASISMICA")->setChecked(false);
  // The star is checked on one grid and its removal on the other, so both grids of the caps are
  // covered between the two lines.
  EXPECT_EQ(Header(form, "cxGridINTERVENTI_MAXUNITADBTableView1", "SPESAAMMISSIBILEMAX"), QStringLiteral("Spesa massima ammissibile"));
  form.Document().SetDossierServices(nullptr);
}

TEST_F(BuildingPagesTest, ARegenerationThatRaisesIsShownAndLeavesTheHandlers) {
  const QString folder = NewDossier();
  // A single intervention is enough for the seismic flag to start a regeneration; the test above,
  // with none, expects no call.
  Append(folder, "INTERVENTI", {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"CAMPO", "ECOBONUS1"}}});
  TPraticaForm& form = Open(folder);
  ThrowingServices services;
  services.Fail = true;
  form.Document().SetDossierServices(&services);
  // The regeneration raises inside the signal of the check box. The exception has to be caught
  // before it gets back into Qt and shown as a dialog.
  Child<QCheckBox>(form, "cxDBCheckBoxZONASISMICA")->setChecked(true);
  EXPECT_EQ(services.Regenerations, 1);
  EXPECT_EQ(Errors(), QStringList({"Rigenerazione degli interventi non riuscita."}));
  corvane::TDataSet& dati = *form.Document().CorvaneTableDATI;
  // The fields' change handlers must still be set after the failure, or later changes to them
  // would go unnoticed.
  EXPECT_TRUE(dati.FieldByName("ZONASISMICA")->OnChange);
  // Four phases by three amounts, twelve fields in all, with names such as SAL1SPESEPROFESSIONALI.
  for (const char* p : {"PREVENTIVO", "SAL1", "SAL2", "SALFINALE"})
    for (const char* f : {"SPESEPROFESSIONALI", "VISTOCONFORMITAIVA", "ALTRESPESEIVAIMPORTO"})
      EXPECT_TRUE(dati.FieldByName(std::string(p) + f)->OnChange) << p << f;
  // The flag is unticked: it regenerates again.
  services.Fail = false;
  Child<QCheckBox>(form, "cxDBCheckBoxZONASISMICA")->setChecked(false);
  // A second count proves that the flag's handler still works after the failure, and not just that
  // one is assigned.
  EXPECT_EQ(services.Regenerations, 2);
  form.Document().SetDossierServices(nullptr);
}

TEST_F(BuildingPagesTest, TheSalProgressShowsOnTheBarAndTheLink) {
  TPraticaForm& form = Open(NewDossier());
  PraticaDocument& doc = form.Document();
  auto* bar = Child<QProgressBar>(form, "cxProgressBarSAL");
  QAbstractButton* link = form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemSAL1"));
  // Writes several amounts in one edit and one post, so that the progress is computed from a
  // complete row.
  const auto set = [&doc](std::initializer_list<std::pair<const char*, double>> Values) {
    doc.CorvaneTableDATI->Edit();
    for (const auto& [field, value] : Values) doc.CorvaneTableDATI->FieldByName(field)->SetAsFloat(value);
    doc.CorvaneTableDATI->Post();
  };
  set({{"PREVENTIVOIMPONIBILELAVORITRAINANTI", 30000}, {"PREVENTIVOIMPONIBILELAVORITRAINATIPC", 6000},
       {"PREVENTIVOIMPONIBILELAVORITRAINATIPP_DONE_SAL1", 4000}, {"SAL1IMPONIBILELAVORITRAINANTI", 10000},
       {"SAL1IMPONIBILELAVORITRAINATIPC", 2000}, {"SAL1IMPONIBILELAVORITRAINATIPP_DONE", 1000}});
  // The estimate is 30000 + 6000 + 4000 = 40000 and the works done are 10000 + 2000 + 1000 =
  // 13000, which gives 32.5%.
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL1, false);
  // The bar counts hundredths of a percent, so 32.5% is 3250 and a full bar is 10000.
  EXPECT_EQ(bar->value(), 3250);
  EXPECT_EQ(bar->format(), QStringLiteral("32,50%"));
  EXPECT_EQ(link->text(), QStringLiteral("Quadro economico (32,50%)"));
  // The amount engine's own run keeps the caption.
  link->setText(QStringLiteral("Quadro economico"));
  // With true the bar is still updated but the link's text is not. The caption was reset to the
  // bare words above so that a change would show.
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL1, true);
  EXPECT_EQ(bar->format(), QStringLiteral("32,50%"));
  EXPECT_EQ(link->text(), QStringLiteral("Quadro economico"));
  // Works far beyond the estimate: a full bar, the share with its separators.
  set({{"SAL1IMPONIBILELAVORITRAINANTI", 500000}});
  // Just one amount changed: 500000 + 2000 + 1000 = 503000 over 40000 is 1257.5%. The bar stops at
  // its maximum, while the two texts give the real share.
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL1, false);
  EXPECT_EQ(bar->value(), 10000);
  EXPECT_EQ(bar->format(), QStringLiteral("1.257,50%"));
  EXPECT_EQ(link->text(), QStringLiteral("Quadro economico (1.257,50%)"));
  set({{"SAL1IMPONIBILELAVORITRAINANTI", 0}, {"SAL1IMPONIBILELAVORITRAINATIPC", 0},
       {"SAL1IMPONIBILELAVORITRAINATIPP_DONE", 0}});
  // An old share is put in the caption to show that it is removed when no works are done, and not
  // replaced with (0,00%).
  link->setText(QStringLiteral("Quadro economico (1,00%)"));
  doc.UpdateSalProgress(SalNavItem::dxNavBar1ItemSAL1, false);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(bar->format(), QStringLiteral("0,00%"));
  EXPECT_EQ(link->text(), QStringLiteral("Quadro economico"));
}

TEST_F(BuildingPagesTest, TheSubjectsNatureChoosesItsDetailPage) {
  const QString folder = NewDossier();
  Append(folder, "SOGGETTI", {{{"COGNOME-RAGSOC", "Alfa S.r.l."}, {"NATURA", "PERSONA GIURIDICA"}},
                              {{"COGNOME-RAGSOC", "Conti"}, {"NATURA", "PERSONA FISICA"}}});
  // Alfa is subject 1.
  const QString delega = folder + QStringLiteral("/$SOG$00001-delega.PDF");
  QFile file(delega);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // An empty file will do, since the list is about names and paths and not contents.
  file.close();
  TPraticaForm& form = Open(folder);
  // The subjects page has to be the current one before the moves below, because the scroll handler
  // ignores the subjects table on any other page.
  QTest::mouseClick(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemCOMMITTENTI")), Qt::LeftButton);
  auto* pages = Child<QStackedWidget>(form, "cxPageControlDETTAGLIOSOGGETTO");
  corvane::TCorvaneTable& subjects = *form.Document().CorvaneTableSOGGETTI;
  // No handler is called here: moving the cursor is enough, which shows that the window connects
  // the table's scroll to the logic.
  ASSERT_TRUE(subjects.Locate("COGNOME-RAGSOC", corvane::TVariant(std::string("Alfa S.r.l.")), {}));
  EXPECT_EQ(pages->currentIndex(), 1);
  // The subject's own files are listed: shown name, then the full path.
  auto* list = Child<QTableView>(form, "cxGridSOGALLEGATITableView1");
  // An ASSERT, as the cells read next exist just when there is a row.
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("delega.PDF"));
  EXPECT_EQ(list->model()->index(0, 1).data().toString(), delega);
  ASSERT_TRUE(subjects.Locate("COGNOME-RAGSOC", corvane::TVariant(std::string("Conti")), {}));
  EXPECT_EQ(pages->currentIndex(), 0);
  // Conti has no file of its own, so the list must be emptied and not keep Alfa's entry.
  EXPECT_EQ(list->model()->rowCount(), 0);
  // The nature combo turns the subject into a company.
  auto* natura = Child<QComboBox>(form, "cxDBComboBoxNATURA");
  EXPECT_EQ(natura->currentText(), QStringLiteral("PERSONA FISICA"));
  // This leaves the subject in edit with the new nature; it is posted before the deletions that
  // follow.
  natura->setCurrentIndex(natura->findText(QStringLiteral("PERSONA GIURIDICA")));
  EXPECT_EQ(pages->currentIndex(), 1);
  Grab(form, QStringLiteral("soggetti"));
  // Deleting every subject hides the detail group.
  subjects.Post();
  while (!subjects.IsEmpty()) subjects.Delete();
  // With no subject left there is nothing to detail, so the whole group goes and not just its
  // pages.
  EXPECT_TRUE(Child(form, "dxLayoutControlSOGGETTIGroupDETTAGLIO")->isHidden());
  EXPECT_EQ(Errors(), QStringList());
}

TEST_F(BuildingPagesTest, TheDocumentKindEnablesTheOtherText) {
  const QString folder = NewDossier();
  Append(folder, "DOCCONTABILE", {{{"IDSAL", "1"}, {"NUMERO", "F1"}, {"TIPO", "2"}}});
  TPraticaForm& form = Open(folder);
  auto* tipo = Child<QComboBox>(form, "cxDBImageComboBoxTIPO");
  QWidget* altro = Child(form, "dxLayoutItemALTRO");
  EXPECT_EQ(tipo->currentData().toInt(), 2);
  // Already right after opening, with no change in the combo: the kind loaded from the row sets
  // the state.
  EXPECT_FALSE(altro->isEnabled());
  tipo->setCurrentIndex(tipo->findData(5));
  EXPECT_TRUE(altro->isEnabled());
  // The choice is in the record although nothing has been posted; the edit is then cancelled, as
  // the test does not need it saved.
  EXPECT_EQ(form.Document().CorvaneTableDOCCONTABILE->FieldByName("TIPO")->AsInteger(), 5);
  form.Document().CorvaneTableDOCCONTABILE->Cancel();
}

// The window routes the member's flag to the logic: the grid shows the
// member with the professional's name, posted.
TEST_F(BuildingPagesTest, ATechnicalWriterMemberTakesTheProfessionalsName) {
  TPraticaForm& form = Open(NewDossier());
  PraticaDocument& doc = form.Document();
  doc.CorvaneTablePROFESSIONISTA->Edit();
  doc.CorvaneTablePROFESSIONISTA->FieldByName("COGNOME-RAGSOC")->SetAsString("Bianchi");
  doc.CorvaneTablePROFESSIONISTA->FieldByName("NOME")->SetAsString("Anna");
  // Posted before the flag is set, because the member's name is copied from this row.
  doc.CorvaneTablePROFESSIONISTA->Post();
  corvane::TCorvaneTable& members = *doc.CorvaneTableORGANIGRAMMA;
  members.First();
  members.Edit();
  // Assigning the field is all the test does. The copy and the post that the checks below find
  // were started by the field's change.
  members.FieldByName("TECNICOREDATTORE")->SetAsBoolean(true);
  EXPECT_EQ(members.State(), corvane::dsBrowse);
  DatasetTableModel* grid = form.GridModel(QStringLiteral("cxGridORGANIGRAMMADBCardView1"));
  // The grid's row 0 is the member that First selected. Reading it from the model shows that the
  // grid has followed the change.
  EXPECT_EQ(grid->index(0, grid->ColumnOf(QStringLiteral("NOMINATIVO"))).data().toString(), QStringLiteral("Bianchi Anna"));
  EXPECT_FALSE(members.ControlsDisabled());
}

TEST_F(BuildingPagesTest, ASingleUnitEnergyPageHidesTheUnitsTab) {
  TPraticaForm& form = Open(NewDossier());
  ChooseType(form, 3);
  auto* detail = Child<QTabWidget>(form, "dxLayoutGroupPC_DETTAGLIOCONDOMINIO");
  // Tab 1 is one that type 3 hides, so opening the energy page has to leave it and go back to tab
  // 0.
  detail->setCurrentIndex(1);
  QTest::mouseClick(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemDATIENERGETICI")), Qt::LeftButton);
  EXPECT_EQ(form.ActivePageName(), QStringLiteral("cxTabSheetDATIENERGETICI"));
  auto* building = Child<QTabWidget>(form, "dxLayoutGroupPC");
  EXPECT_FALSE(building->isTabVisible(1));
  // With the units tab gone one tab would be left, so the strip is hidden as well.
  EXPECT_TRUE(building->tabBar()->isHidden());
  EXPECT_EQ(building->currentIndex(), 0);
  // A single unit has the driven tab, 2, and not the common one, 1. With several units it is the
  // other way round.
  EXPECT_TRUE(detail->isTabVisible(2));
  EXPECT_FALSE(detail->isTabVisible(1));
  EXPECT_EQ(detail->currentIndex(), 0);
  Grab(form, QStringLiteral("dati-energetici"));
  // A condominium (which needs a unit to open the page) shows the units tab
  // and its strip again.
  QTest::mouseClick(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemDATIGENERALI")), Qt::LeftButton);
  ChooseType(form, 1);
  // The unit is posted before the click, or the page would not open for a condominium and the
  // checks below would see the old tabs.
  PostAUnit(form.Document());
  QTest::mouseClick(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemDATIENERGETICI")), Qt::LeftButton);
  EXPECT_TRUE(building->isTabVisible(1));
  EXPECT_FALSE(building->tabBar()->isHidden());
  EXPECT_EQ(Errors(), QStringList());
}

}  // namespace
}  // namespace arv
