// TPraticaForm through its widgets, offscreen, in an MDI area: the
// component names, the navigation bar's groups and links in order, the
// fourteen pages with their grids bound to the window's data sources and
// their context menus, the S.A.L. group the totals choose, the restored
// bounds, and closing through the close button. With ARV_GRAB_DIR set the
// test also writes pictures of some pages there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QAbstractButton>

#include "app/dossier/pratica_form.h"
#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/nav_bar.h"
#include "default_session_table.h"
#include "dossier_window_fixture.h"
#include "engine/storage/engine_error.h"
#include "model_texts.h"
#include "pdf_fixtures.h"

namespace arv {
namespace {

// Tests the real window inside an MDI area. Open makes and initialises one; the area is its
// parent, so windows a test leaves open end with the area.
class PraticaFormTest : public DossierWindowTest {
 protected:
  void SetUp() override {
    DossierWindowTest::SetUp();
    // Made after the base class has set up and released before it tears down, because a window
    // uses Context, Services and Frame until its very end.
    area = std::make_unique<QMdiArea>();
    area->resize(1100, 720);
    area->show();
  }
  void TearDown() override {
    area.reset();
    DossierWindowTest::TearDown();
  }
  // A window made as the program makes it, on Folder, initialised.
  TPraticaForm& Open(const QString& Folder, const QString& Path = QStringLiteral("/pratiche/Condominio Aurora.KQ7")) {
    auto* form = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, *area));
    // The folder, file name and caption must be in place before InizializzaDocumento. If that call
    // throws, no window is returned, so a test that expects a failure repeats these steps itself.
    form->Document().cArchivioPath = Folder;
    form->Document().cNomeFilePraticaKQ = Path;
    form->SetCaption(QFileInfo(Path).completeBaseName());
    form->InizializzaDocumento();
    return *form;
  }
  void Grab(QWidget& Widget, const QString& Name) {
    // With the variable unset or empty nothing is written. With it set to /tmp/shots, the name
    // dossier-general gives /tmp/shots/dossier-general.png; the folder has to exist, since saving
    // does not create it.
    const QString folder = qEnvironmentVariable("ARV_GRAB_DIR");
    if (!folder.isEmpty()) Widget.grab().save(folder + u'/' + Name + QStringLiteral(".png"));
  }
  std::unique_ptr<QMdiArea> area;
};

// Compares the bar with a full table of groups, captions and links, then expands one group and
// clicks one link. Expansion is checked by position, where 3, 4 and 5 are the three S.A.L. groups.
TEST_F(PraticaFormTest, TheNavigationBarHasTheEightGroupsAndTheirLinksInOrder) {
  TPraticaForm& form = Open(NewDossier());
  const struct {
    const char* Group;
    const char* Caption;
    QStringList Links;
  } expected[] = {
      {"dxNavBar1GroupDETTAGLI", "Dati generali",
       {"Identificazione immobile", "Tecnico redattore", "Soggetti beneficiari", "Organigramma"}},
      {"dxNavBar1GroupCHECKLIST", "Check List e CILA Superbonus",
       {"Compilazione check list Ecobonus", "Compilazione check list Sismabonus",
        "Compilazione check list Bonus facciate", "Compilazione CILA Superbonus"}},
      {"dxNavBar1GroupDATIECONOMICICM", "Dati economici di progetto",
       {"Tipologie di intervento", "Massimali di spesa", "Quadro economico", "Ripartizione spese"}},
      {"dxNavBar1GroupDATIECONOMICISAL1", "Dati economici S.A.L. numero 1",
       {"Quadro economico", "Ripartizione spese", "S.A.L. Superbonus", "Documentazione contabile"}},
      {"dxNavBar1GroupDATIECONOMICISAL2", "Dati economici S.A.L. numero 2",
       {"Quadro economico", "Ripartizione spese", "S.A.L. Superbonus", "Documentazione contabile"}},
      {"dxNavBar1GroupDATIECONOMICISALF", "Dati economici S.A.L. finale",
       {"Quadro economico", "Ripartizione spese", "S.A.L. Superbonus", "Documentazione contabile"}},
      {"dxNavBar1GroupDATIENERGETICI", "Dati energetici", {"Dati energetici"}},
      {"dxNavBar1GroupREGDOC", "Gestione documenti", {"Registro documenti"}},
  };
  const QList<NavBarGroup*> groups = form.dxNavBar1()->Groups();
  // Stops the test on a different count, since the loop uses the same index for expected, which
  // has eight rows.
  ASSERT_EQ(groups.size(), 8);
  for (int i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i]->objectName(), QString::fromLatin1(expected[i].Group));
    EXPECT_EQ(groups[i]->Caption(), QString::fromUtf8(expected[i].Caption));
    QStringList links;
    for (const QAbstractButton* link : groups[i]->Links()) links << link->text();
    EXPECT_EQ(links, expected[i].Links) << expected[i].Group;
  }
  // The three S.A.L. groups have links with the same captions, so a link is told apart by its
  // object name. Its parent is a container inside the group, which is why the group is found two
  // levels up.
  EXPECT_EQ(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemDOCUMENTAZIONECONTABILEF"))->parentWidget()->parentWidget(),
            form.dxNavBar1()->Group(QStringLiteral("dxNavBar1GroupDATIECONOMICISALF")));
  // The first link is chosen; a new dossier without totals expands S.A.L. 1.
  EXPECT_EQ(form.dxNavBar1()->SelectedLink(), QStringLiteral("dxNavBar1ItemDATIGENERALI"));
  EXPECT_TRUE(groups[3]->Expanded());
  EXPECT_FALSE(groups[4]->Expanded());
  EXPECT_FALSE(groups[5]->Expanded());

  // The S.A.L. groups are an accordion; a link shows its page.
  groups[4]->SetExpanded(true);
  EXPECT_FALSE(groups[3]->Expanded());
  EXPECT_FALSE(groups[5]->Expanded());
  // The first group stays expanded: opening a S.A.L. group closes the other two of its kind and
  // leaves the rest of the bar alone.
  EXPECT_TRUE(groups[0]->Expanded());
  QTest::mouseClick(form.dxNavBar1()->Link(QStringLiteral("dxNavBar1ItemCOMMITTENTI")), Qt::LeftButton);
  EXPECT_EQ(form.ActivePageName(), QStringLiteral("cxTabSheetSOGGETTI"));
  EXPECT_EQ(form.dxNavBar1()->SelectedLink(), QStringLiteral("dxNavBar1ItemCOMMITTENTI"));
}

// Goes from the page order to the grids and then to the other controls. A control moved to another
// page or given another name fails here, which matters because the rest of the program finds them
// by name.
TEST_F(PraticaFormTest, TheFourteenPagesHoldTheirGridsOnTheNamedDataSources) {
  TPraticaForm& form = Open(NewDossier());
  PraticaDocument& doc = form.Document();
  QStringList pages;
  for (int i = 0; i < form.cxPageControlMAIN()->count(); ++i) pages << form.cxPageControlMAIN()->widget(i)->objectName();
  EXPECT_EQ(pages, QStringList({"cxTabSheetDATI", "cxTabSheetTECNICO", "cxTabSheetSOGGETTI", "cxTabSheetORGANIGRAMMA",
                                "cxTabSheetCHECKLIST", "cxTabSheetINTERVENTI", "cxTabSheetMASSIMALI",
                                "cxTabSheetQUADROECONOMICOSAL", "cxTabSheetRIPARTIZIONESPESE",
                                "cxTabSheetDATIENERGETICI", "cxTabSheetALLEGATI", "cxTabSheetDOCCONTABILE",
                                "cxTabSheetSALSUPERBONUS", "cxTabSheetCILAS"}));
  EXPECT_EQ(form.ActivePageName(), QStringLiteral("cxTabSheetDATI"));
  // Table is a pointer to a member of PraticaDocument, so a row can name a table before the
  // window's own document is applied to it with doc.*g.Table. Menu tells whether the grid has a
  // context menu of its own.
  const struct {
    const char* Page;
    const char* Layout;
    const char* View;
    corvane::TCorvaneTable* PraticaDocument::*Table;
    bool Menu;
  } grids[] = {
      {"cxTabSheetDATI", "dxLayoutControlDATI", "cxGridUNITADBTableView1", &PraticaDocument::CorvaneTableUNITA, true},
      {"cxTabSheetSOGGETTI", "dxLayoutControlSOGGETTI", "cxGridSOGGETTIDBTableView1",
       &PraticaDocument::CorvaneTableSOGGETTI, true},
      {"cxTabSheetORGANIGRAMMA", "dxLayoutControlORGANIGRAMMA", "cxGridORGANIGRAMMADBCardView1",
       &PraticaDocument::CorvaneTableORGANIGRAMMA, true},
      {"cxTabSheetINTERVENTI", "dxLayoutControlINTERVENTI", "cxGridINTERVENTIDBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTI, true},
      {"cxTabSheetINTERVENTI", "dxLayoutControlINTERVENTI", "cxGridINTERVENTI_UNITADBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTIUNITA, true},
      {"cxTabSheetMASSIMALI", "dxLayoutControlINTERVENTI_MAX", "cxGridINTERVENTI_MAXDBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTI, true},
      {"cxTabSheetMASSIMALI", "dxLayoutControlINTERVENTI_MAX", "cxGridINTERVENTI_MAXUNITADBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTIUNITA, true},
      {"cxTabSheetQUADROECONOMICOSAL", "dxLayoutControlINTERVENTI_QESAL", "cxGridINTERVENTI_QESALDBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTI, true},
      {"cxTabSheetQUADROECONOMICOSAL", "dxLayoutControlINTERVENTI_QESAL", "cxGridINTERVENTI_QESALUNITADBTableView1",
       &PraticaDocument::CorvaneTableINTERVENTIUNITA, true},
      {"cxTabSheetRIPARTIZIONESPESE", "dxLayoutControlRIPARTIZIONESPESE", "cxGridUNITA_RIPARTIZIONEDBTableView1",
       &PraticaDocument::CorvaneTableUNITA, false},
      {"cxTabSheetRIPARTIZIONESPESE", "dxLayoutControlRIPARTIZIONESPESE", "cxGridDETTAGLIOUNITADBTableView1",
       &PraticaDocument::CorvaneTableDETTAGLIOUNITA, false},
      {"cxTabSheetDATIENERGETICI", "dxLayoutControlDATIENERGETICI", "cxGridUNITA_DATIENERGETICIDBTableView1",
       &PraticaDocument::CorvaneTableUNITA, false},
      {"cxTabSheetDOCCONTABILE", "dxLayoutControlDOCCONTABILE", "cxGridDOCCONTABILEDBTableView1",
       &PraticaDocument::CorvaneTableDOCCONTABILE, true},
  };
  for (const auto& g : grids) {
    // The search goes down from the page to the layout to the view, so a grid with the right name
    // on the wrong page is not accepted.
    QWidget* page = form.cxPageControlMAIN()->findChild<QWidget*>(QString::fromLatin1(g.Page));
    ASSERT_NE(page, nullptr) << g.Page;
    QWidget* layout = page->findChild<QWidget*>(QString::fromLatin1(g.Layout));
    ASSERT_NE(layout, nullptr) << g.Layout;
    auto* view = layout->findChild<QTableView*>(QString::fromLatin1(g.View));
    ASSERT_NE(view, nullptr) << g.View;
    auto* model = qobject_cast<DatasetTableModel*>(view->model());
    ASSERT_NE(model, nullptr) << g.View;
    // The data set is compared by address. Several grids show the same table, for example the
    // units on the general, expense and energy pages, and all of them must follow the same record.
    EXPECT_EQ(model->DataSet(), doc.*g.Table) << g.View;
    EXPECT_EQ(model, form.GridModel(QString::fromLatin1(g.View)));
    // The context menu is on request in the grids marked true. The two grids on the expense page
    // and the one on the energy page have none.
    EXPECT_EQ(view->contextMenuPolicy() == Qt::CustomContextMenu, g.Menu) << g.View;
  }
  // The grids of one data source share its model, except the economic
  // pages', whose columns each stage binds anew; DATI and the professional
  // show as field lists.
  EXPECT_EQ(form.GridModel(QStringLiteral("cxGridINTERVENTIDBTableView1")),
            form.GridModel(QStringLiteral("cxGridINTERVENTI_MAXDBTableView1")));
  // A shared model would make the economic grid's change of columns appear in the interventions
  // grid as well.
  EXPECT_NE(form.GridModel(QStringLiteral("cxGridINTERVENTIDBTableView1")),
            form.GridModel(QStringLiteral("cxGridINTERVENTI_QESALDBTableView1")));
  EXPECT_EQ(form.GridModel(QStringLiteral("arvFieldListDATI"))->DataSet(), doc.CorvaneTableDATI);
  EXPECT_EQ(form.GridModel(QStringLiteral("arvFieldListPROFESSIONISTA"))->DataSet(), doc.CorvaneTablePROFESSIONISTA);
  // A field list turns the record on its side, one row for a field, so the single record of DATI
  // gives more than 50 rows.
  EXPECT_GT(form.findChild<QTableView*>(QStringLiteral("arvFieldListDATI"))->model()->rowCount(), 50);
  // The attachments view is not fed by a data set, so GridModel returns null for it. Callers have
  // to expect that.
  EXPECT_EQ(form.GridModel(QStringLiteral("cxGridSOGALLEGATITableView1")), nullptr);
  // The other named controls of the pages.
  for (const char* name :
       {"dxLayoutControlDATIGroupDETTAGLIO", "cxPageControlDETTAGLIOSOGGETTO", "cxGridSOGALLEGATITableView1",
        "cxButtonSOGRISORSE", "cxButtonSOGSCANNER", "cxTrackBarSOG", "cxVerticalGridCHECKLIST",
        "cxGridCHLALLEGATITableView1", "cxButtonRISORSE", "cxButtonSCANNER", "cxTrackBarALLEGATI",
        "cxMemoDESCRIZIONEVOCE", "cxButtonWIZARDINTERVENTI", "cxProgressBarSAL", "cxButtonIMPORTAPF5",
        "cxButtonRIPARTIZIONESPESEPERCENTUALE", "cxButtonHELPQE", "dxLayoutGroupPC",
        "dxLayoutGroupPC_DETTAGLIOCONDOMINIO", "cxButtonIMPORTAPGX", "cxGridREGISTRODOCUMENTITableView1",
        "cxButtonREGISTROSCANNER", "cxButtonREGISTRORISORSE", "cxTrackBarREGISTRO",
        "dxLayoutControlDOCCONTABILEGroupDETTAGLIO", "cxGridDOCALLEGATITableView1", "cxButtonDOCRISORSE",
        "cxButtonDOCSCANNER", "cxTrackBarDOC", "dxPDFViewer1", "cxButtonAPRISAL", "cxButtonEMETTISAL",
        "cxButtonELIMINASAL", "cxVerticalGridCILAS", "cxButtonAGGIORNADATICILAS", "dxLayoutGroupCILAS_PC"})
    EXPECT_EQ(form.findChildren<QWidget*>(QString::fromLatin1(name)).size(), 1) << name;
  // The operations menu must carry its object name as well as exist, since names are how the
  // window's parts are found.
  EXPECT_NE(form.PopupMenuOPERAZIONI(), nullptr);
  EXPECT_EQ(form.PopupMenuOPERAZIONI()->objectName(), QStringLiteral("PopupMenuOPERAZIONI"));
  QStringList pdfItems;
  for (const QAction* action : form.PopupMenuPDFVIEWER()->actions()) pdfItems << action->text();
  EXPECT_EQ(pdfItems, QStringList({"Apri documento ...", "Emetti S.A.L.", "Elimina S.A.L."}));
}

TEST_F(PraticaFormTest, ARowAppendedToATableAppearsInItsGrids) {
  const QString folder = NewDossier();
  // Written to the folder before the window opens it, so the first count comes from the files and
  // the second from a post made while the grid is showing.
  Append(folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
  TPraticaForm& form = Open(folder);
  DatasetTableModel* units = form.GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  ASSERT_EQ(units->rowCount(), 1);
  PostAUnit(form.Document(), "Box");
  EXPECT_EQ(units->rowCount(), 2);
  // The new unit comes first although it was added last, so a row's place in the grid is not the
  // order of entry. Look units up by content rather than by a fixed row.
  EXPECT_EQ(Texts(*units, QStringLiteral("DESCRIZIONE")), QStringList({"Box", "Alloggio A"}));
  // The expense page has its own view of the same table and must count the new row without being
  // told separately.
  EXPECT_EQ(form.GridModel(QStringLiteral("cxGridUNITA_RIPARTIZIONEDBTableView1"))->rowCount(), 2);
  EXPECT_TRUE(form.Document().lPraticaModificata);
  // The unit detail group shows once a unit exists.
  EXPECT_FALSE(form.findChild<QWidget*>(QStringLiteral("dxLayoutControlDATIGroupDETTAGLIO"))->isHidden());
  // Saved and reopened around a save, the grid shows the same rows.
  form.ChiudiTutto();
  EXPECT_EQ(units->rowCount(), 0);
  form.ApriTutto();
  EXPECT_EQ(units->rowCount(), 2);
}

// A picture field of the dossier takes the picture of a one-picture PDF
// through the window, without a dialog; a field of text takes nothing.
TEST_F(PraticaFormTest, APictureFieldTakesThePictureOfAOnePagePdf) {
  const QString folder = NewDossier();
  TPraticaForm& form = Open(folder);
  // A small picture of known bytes, 64 by 48, is wrapped in a PDF whose one page refers to image
  // 0. With a single picture to choose from, no dialog is needed.
  const testing::RawImage Scan = testing::JpegImage(64, 48);
  const QString File = folder + QStringLiteral("/scansione.pdf");
  ASSERT_TRUE(testing::WriteFile(File, testing::RawPdf({Scan}, {testing::RawPage{{0}, {}}})));
  corvane::TDataSet& Dati = *form.Document().CorvaneTableDATI;
  // The record is put into edit state by the test. The text field is tried first and refused, and
  // the picture then goes into the same record.
  Dati.Edit();
  EXPECT_FALSE(form.Display().ExtractPdfImage(Dati.FieldByName("COMUNE"), File));
  ASSERT_TRUE(form.Display().ExtractPdfImage(Dati.FieldByName("IMMAGINEFSPZ"), File)) << Messages().join(" / ").toStdString();
  // The store posts the record itself.
  EXPECT_EQ(Dati.State(), corvane::dsBrowse);
  corvane::TMemoryStream Stored;
  static_cast<corvane::TBlobField*>(Dati.FieldByName("IMMAGINEFSPZ"))->SaveToStream(Stored);
  // Compared byte for byte: the JPEG data is taken out of the PDF as it is, not decoded and
  // compressed again.
  EXPECT_EQ(QByteArray::fromStdString(Stored.Data()), Scan.Data);
  // Another user of the dossier reads the same picture from the files.
  auto Other = OpenInDefaultSession(folder.toStdString(), "DATI");
  corvane::TMemoryStream Read;
  static_cast<corvane::TBlobField*>(Other->FieldByName("IMMAGINEFSPZ"))->SaveToStream(Read);
  EXPECT_EQ(QByteArray::fromStdString(Read.Data()), Scan.Data);
}

// A user's edits in the grids go to the record and mark the dossier
// modified: a unit's description and a field of DATI in its field list.
TEST_F(PraticaFormTest, AnEditInAGridIsPostedAndMarksTheDossierModified) {
  const QString folder = NewDossier();
  Append(folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
  TPraticaForm& form = Open(folder);
  // Opening and initialising must not count as a change. Otherwise the flag checked after the edit
  // would have been set all along.
  ASSERT_FALSE(form.Document().lPraticaModificata);
  DatasetTableModel* units = form.GridModel(QStringLiteral("cxGridUNITADBTableView1"));
  // setData does what a user's edit in the cell does: it writes the field and posts the record,
  // without a separate call to Post.
  ASSERT_TRUE(units->setData(units->index(0, units->ColumnOf(QStringLiteral("DESCRIZIONE"))), QStringLiteral("Box")));
  EXPECT_EQ(form.Document().CorvaneTableUNITA->FieldByName("DESCRIZIONE")->AsString(), "Box");
  EXPECT_TRUE(form.Document().lPraticaModificata);

  // Cleared by hand so that the second edit has to set it again by itself.
  form.Document().lPraticaModificata = false;
  QAbstractItemModel* fields = form.findChild<QTableView*>(QStringLiteral("arvFieldListDATI"))->model();
  // The field list has the fields as rows, so a column number of the data set model serves as a
  // row number there: were COMUNE column 7, its value would be at row 7, column 0.
  const int comune = form.GridModel(QStringLiteral("arvFieldListDATI"))->ColumnOf(QStringLiteral("COMUNE"));
  ASSERT_GE(comune, 0);
  EXPECT_EQ(fields->headerData(comune, Qt::Vertical).toString(), QStringLiteral("COMUNE"));
  ASSERT_TRUE(fields->setData(fields->index(comune, 0), QStringLiteral("PARMA")));
  EXPECT_EQ(form.Document().CorvaneTableDATI->State(), corvane::dsBrowse);
  EXPECT_EQ(form.Document().CorvaneTableDATI->FieldByName("COMUNE")->AsString(), "PARMA");
  EXPECT_TRUE(form.Document().lPraticaModificata);
  // Neither edit may have raised a message: a rejected value or a failed post would show here.
  EXPECT_EQ(Messages(), QStringList());
}

// Opens two windows, checks what is their own and what is counted together, then closes one and
// looks at the other.
TEST_F(PraticaFormTest, TheWindowIsMaximisedWithItsRestoredBoundsAndItsOwnNames) {
  TPraticaForm& first = Open(NewDossier(1));
  EXPECT_TRUE(first.isMaximized());
  TPraticaForm& second = Open(NewDossier(2), QStringLiteral("/pratiche/Villa Rosa.KQ7"));
  EXPECT_TRUE(second.isMaximized());
  EXPECT_EQ(first.windowTitle(), QStringLiteral("Condominio Aurora"));
  EXPECT_EQ(first.font().family(), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(first.objectName(), QStringLiteral("PraticaForm"));
  EXPECT_EQ(second.objectName(), QStringLiteral("PraticaForm_2"));
  EXPECT_EQ(second.Document().CorvaneSessionPRATICA->SessionName(), "Session_PraticaForm_2");
  EXPECT_EQ(Context.nMdiChilds, 2);
  EXPECT_EQ(WindowCaptions(), QStringList({"Condominio Aurora", "Villa Rosa"}));
  // A maximised window hides its normal size. Leaving that state brings out the bounds restored at
  // creation, here position 10, 10 and size 620 by 380.
  second.showNormal();
  EXPECT_EQ(second.geometry(), QRect(10, 10, 620, 380));

  // Closing one leaves the other's tables open.
  EXPECT_TRUE(second.close());
  QTest::qWait(0);
  // Closing deletes the window later, through a posted event that ordinary event processing
  // outside a running loop can leave in the queue. Sending it explicitly makes the deletion happen
  // before the counts below are read.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(area->subWindowList().size(), 1);
  EXPECT_EQ(Context.nMdiChilds, 1);
  // The first window has its own session, so its table must survive the end of the second.
  EXPECT_TRUE(first.Document().CorvaneTableUNITA->Active());
  EXPECT_EQ(WindowCaptions(), QStringList({"Condominio Aurora"}));
}

// Stores one intervention with a budget of 1000 and amounts of 400 and 800 for the first two
// stages, then checks which group is open and which percentage its link shows.
TEST_F(PraticaFormTest, TheStageTotalsChooseTheExpandedSalGroupAndTheProgress) {
  const QString folder = NewDossier();
  Append(folder, "INTERVENTI",
         {{{"ORDINE", "1"}, {"IDUNITA", "0"}, {"DESCRIZIONE", "Cappotto"}, {"CAMPO", "ECOBONUS1"},
           {"PREVENTIVOIMPONIBILE", "1000"}, {"SAL1IMPONIBILE", "400"}, {"SAL2IMPONIBILE", "800"}}});
  // A condominium opens its interventions page once it has a unit.
  Append(folder, "UNITA", {{{"ORDINE", "1"}, {"DESCRIZIONE", "Alloggio A"}}});
  // Opened after both rows are on disk, because the totals that choose the group are worked out
  // when the window is initialised.
  TPraticaForm& form = Open(folder);
  NavBar& bar = *form.dxNavBar1();
  EXPECT_FALSE(bar.Group(QString::fromLatin1(kNavGroupSal1))->Expanded());
  EXPECT_TRUE(bar.Group(QString::fromLatin1(kNavGroupSal2))->Expanded());
  EXPECT_FALSE(bar.Group(QString::fromLatin1(kNavGroupSalFinale))->Expanded());
  // 800 of 1000 gives 80,00%, with a decimal comma. The second stage's amount stands by itself:
  // added to the first, it would be 1200 and 120,00%. The final stage has no amount, so its link
  // keeps the plain caption.
  EXPECT_EQ(bar.Link(QStringLiteral("dxNavBar1ItemSAL2"))->text(), QStringLiteral("Quadro economico (80,00%)"));
  EXPECT_EQ(bar.Link(QStringLiteral("dxNavBar1ItemSALF"))->text(), QStringLiteral("Quadro economico"));
  QTest::mouseClick(bar.Link(QStringLiteral("dxNavBar1ItemINTERVENTI")), Qt::LeftButton);
  EXPECT_EQ(form.ActivePageName(), QStringLiteral("cxTabSheetINTERVENTI"));
  // The row is seen through the page's own model, which proves that the page opened by the link
  // shows the stored intervention.
  EXPECT_EQ(form.GridModel(QStringLiteral("cxGridINTERVENTIDBTableView1"))->rowCount(), 1);
  Grab(form, QStringLiteral("dossier-interventions"));
  QTest::mouseClick(bar.Link(QStringLiteral("dxNavBar1ItemDATIGENERALI")), Qt::LeftButton);
  Grab(form, QStringLiteral("dossier-general"));
}

// Closes the same modified window twice, first answered with Cancel and then with No, to show that
// a refused close leaves everything ready for the next attempt.
TEST_F(PraticaFormTest, TheCloseButtonAsksAfterAPostAndCancelKeepsTheWindow) {
  TPraticaForm& form = Open(NewDossier());
  PostAUnit(form.Document());
  Services.QueueAnswer(ModalResult::Cancel);
  // close() returns false when the close is refused, and the window stays in the area with its
  // flag still set.
  EXPECT_FALSE(form.close());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("Salvare le modifiche a Condominio Aurora?")});
  EXPECT_EQ(area->subWindowList().size(), 1);
  EXPECT_TRUE(form.Document().lPraticaModificata);

  Services.QueueAnswer(ModalResult::No);
  // Read now, because the form is deleted a few lines on and its document cannot be asked for the
  // path afterwards.
  const QString folder = form.Document().cArchivioPath;
  EXPECT_TRUE(form.close());
  // The deletion is a posted event. Until it has been delivered, the window would still be counted
  // and its folder could still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(area->subWindowList().size(), 0);
  EXPECT_EQ(Context.nMdiChilds, 0);
  EXPECT_EQ(Frame.Destroyed.size(), 1u);
  // No drops the changes without a save, so the frame receives no request and the folder goes with
  // the window.
  EXPECT_EQ(Frame.Saves, QStringList());
  EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(PraticaFormTest, DestroyingAModifiedWindowAsksWithOkAndCancel) {
  TPraticaForm* form = &Open(NewDossier());
  PostAUnit(form->Document());
  const QString folder = form->Document().cArchivioPath;
  Services.QueueAnswer(ModalResult::Ok);
  Frame.Outcome = SaveOutcome::FilesInUse;
  // Deleted directly, without close(), so the question comes from the end of the window and is
  // answered with Ok instead of Yes. Qt takes a deleted child off its parent, so the area does not
  // delete it again.
  delete form;
  // The save ran but files were left out, hence the second message with the path of the folder,
  // which must still exist at the end of the test.
  EXPECT_EQ(Messages(), QStringList({QStringLiteral("Salvare le modifiche a Condominio Aurora?"),
                                     WithFinalPeriod(QString::fromUtf8(kFolderKept) + folder)}));
  EXPECT_EQ(Frame.Saves, QStringList{QStringLiteral("Salva")});
  EXPECT_EQ(Context.nMdiChilds, 0);
  EXPECT_EQ(WindowCaptions(), QStringList());
  EXPECT_TRUE(FolderKept(folder));
}

// The frame's way with a window whose initialisation failed: Discard.
TEST_F(PraticaFormTest, AWindowWhoseInitialisationFailedIsDiscardedWithItsFolder) {
  const QString folder = NewDossier();
  // QDir matches name filters without regard to case, so the file is found however its name is
  // written, and the name actually on disk is the one opened below.
  const QStringList data = QDir(folder).entryList({QStringLiteral("DATI.DAT")}, QDir::Files);
  ASSERT_EQ(data.size(), 1);
  QFile dat(folder + u'/' + data[0]);
  ASSERT_TRUE(dat.open(QIODevice::ReadWrite));
  ASSERT_TRUE(dat.seek(45));  // the record length: no table has one of 0
  // Overwrites two bytes with zero, which makes the table unreadable for the engine while the file
  // itself still exists and opens.
  ASSERT_EQ(dat.write(QByteArray(2, '\0')), 2);
  dat.close();

  // Made step by step instead of through Open, which would let the exception out before returning
  // the window that has to be discarded.
  auto* form = static_cast<TPraticaForm*>(MakePraticaForm(Context, Services, Frame, *area));
  form->Document().cArchivioPath = folder;
  form->Document().cNomeFilePraticaKQ = QStringLiteral("/pratiche/Guasto.KQ7");
  form->SetCaption(QStringLiteral("Guasto"));
  EXPECT_THROW(form->InizializzaDocumento(), corvane::ECorvaneEngineError);
  // A window whose initialisation failed must not appear in the list of open dossiers.
  EXPECT_EQ(WindowCaptions(), QStringList());
  // Discard is enough to end a half-initialised window: no question and no message, the frame told
  // once, and the damaged folder deleted. The window itself goes with the posted deletion sent on
  // the next line.
  form->Discard();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(area->subWindowList().size(), 0);
  EXPECT_EQ(Context.nMdiChilds, 0);
  EXPECT_EQ(Frame.Destroyed.size(), 1u);
  EXPECT_EQ(Messages(), QStringList());
  EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
}  // namespace arv
