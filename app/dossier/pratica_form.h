// TPraticaForm: the window of one open dossier, a child of the frame's MDI
// area shown maximised, over PraticaFormLogic. On the left the navigation
// bar dxNavBar1 (the eight groups and their links), on the right the page
// control cxPageControlMAIN (a QStackedWidget without tabs) with the
// fourteen pages; every component carries its component name as object
// name. The grids are QTableViews over DatasetTableModel on the window's
// named data sources, bound once the document is initialised; the grid
// views of the tables open PopupMenuOPERAZIONI as context menu, except the
// allocation views and the energy units view.
//
// The window keeps no state of the dossier of its own: its fields are the
// document's (Document()):
//   cCartellaLavoro    cArchivioPath         the working folder
//   cFileDocumento     cNomeFilePraticaKQ    the dossier file
//   lModificato        lPraticaModificata    unsaved changes
//   cTabellaCheckList  cCheckListTableName   the check list on show
//   cTabellaCILAS      cCILASTableName       the CILAS table on show
//   aSegnalibri        aTbPos                the saved table positions
//
// The navigation bar's links run NavigationLogic over a NavigationHost of
// this window; the economic summary and allocation pages (EconomicPages)
// have grid models of their own, rebound per stage by those links.
//
// Built here: the pages with their grids and named controls, the picture
// dialogs (a PDF page or picture, a DXF drawing) for picture fields, the display
// state the logic sets (S.A.L. progress, link captions, detail groups,
// groups expanded, focused rows), the check-list page over the program's
// page logic (checklist_page_binding.h), the close question and the end of
// the window. The detail layouts of the pages, the action list behind
// Trafficator, the items of the operations menu, the CILAS grid, the
// pickers and the scanner come with their own issues: until then those
// calls show nothing and choose nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QMdiSubWindow>
#include <memory>
#include <vector>

#include "app/dossier/pratica_form_logic.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/pratica_window_display.h"

class QMenu;
class QProgressBar;
class QStackedWidget;
class QTableView;

namespace arv {

class BuildingPages;
class CheckListPageBinding;
class CilasPageWidgets;
class DatasetTableModel;
class FaqSheetsLogic;
class EconomicPages;
class EconomicHintPopup;
class FieldButtonsLogic;
class NavigationHost;
class NavigationLogic;
class IDocumentServices;
class IDossierImporters;
class ImportCommandsLogic;
class StageAmountsLogic;
class NavBar;
class PrintCommandsLogic;
class PraticaCommands;
class PraticaRecordCommands;
struct ControlSpec;

class TPraticaForm : public QMdiSubWindow, public IDossierWindow, public IPraticaView, private PraticaWindowDisplay {
  Q_OBJECT

 public:
  // Announces itself to Events; MakePraticaForm adds it to its area.
  // REQUIRES: the arguments outlive the window.
  TPraticaForm(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QWidget* Parent);
  ~TPraticaForm() override;

  PraticaFormLogic& Logic() { return logic_; }
  NavBar* dxNavBar1() const { return navBar_; }
  QStackedWidget* cxPageControlMAIN() const { return pages_; }
  // The model of the grid View (under its proxy for a field list); nullptr
  // for a view without one.
  DatasetTableModel* GridModel(const QString& View) const;
  // The display side the logic and the shared code call (the document's
  // window).
  IPraticaWindow& Display() { return *this; }
  // What SetUnitColumnsDisplay set last: the IDUNITA columns of the
  // interventions grids show the unit's description.
  bool UnitColumnsDisplay() const { return unitColumnsDisplay_; }
  // The building pages' layouts and their reactions (building_pages.h).
  BuildingPages& Building() { return *building_; }

  // ---- IDossierWindow
  QObject* Object() override { return this; }
  PraticaDocument& Document() override { return logic_.Document(); }
  QString Caption() const override { return windowTitle(); }
  void SetCaption(const QString& Value) override { setWindowTitle(Value); }
  void InizializzaDocumento() override;
  void ApriTutto() override;
  void ChiudiTutto() override;
  void CaricaDatiFromNCD(const QString& cFileNCD) override;
  void SetEnabled(bool Enabled) override { setEnabled(Enabled); }
  bool RequestClose() override { return close(); }
  void Discard() override;
  IPraticaWindow* Pratica() override { return this; }
  QString ActivePageName() const override { return CurrentPage(); }
  QMenu* PopupMenuOPERAZIONI() override { return popupOperazioni_; }
  QMenu* PopupMenuPDFVIEWER() override { return popupPdfViewer_; }
  QAction* MenuItemALLINEAMENTOALLEGATO() override;
  bool RunMenuItem(QAction* Item, const QString& Sender) override;
  // ActionList1, the operations menu's items and the grid groups' buttons.
  PraticaCommands& Commands() { return *commands_; }
  void SetTemplateMenusRebuild(RebuildTemplateMenus Rebuild) override { rebuildTemplateMenus_ = std::move(Rebuild); }
  // The print actions and the S.A.L. page, over the program's document
  // services (MakeDocumentServices).
  PrintCommandsLogic& Prints() { return *prints_; }
  // The import commands, over the program's importers
  // (MakeDossierImporters).
  ImportCommandsLogic& Imports() { return *imports_; }
  // The record-editing commands and the attachment lists.
  PraticaRecordCommands& Records() { return *records_; }
  // The check-list page (checklist_page_binding.h).
  CheckListPageBinding& CheckList() { return *checkList_; }
  // The FAQ drop-down of cxButtonHELPQE (faq_sheets_menu.h).
  QMenu* PopupMenuFAQ() const { return popupFaq_; }
  // The navigation bar's links (navigation_logic.h) over the window
  // (navigation_host.h); the economic and allocation pages they bind.
  NavigationLogic& Navigation() { return *navigation_; }
  NavigationHost& NavigationSide() { return *navigationHost_; }
  // The CILAS page (cilas_page_widgets.h).
  CilasPageWidgets& Cilas() { return *cilas_; }
  // The field buttons and their dialogs (field_buttons_logic.h).
  FieldButtonsLogic& FieldButtons() { return *fieldButtons_; }
  // The hint of the economic grids (economic_hint_popup.h).
  EconomicHintPopup& EconomicHint() { return *economicHint_; }

  // ---- IPraticaView
  void SetRestoredBounds(const QRect& Bounds) override;
  void ApplySkin() override;
  void ShowFirstPages() override;
  void ShowPage(const QString& Page) override;
  QString CurrentPage() const override;
  void Refresh() override { repaint(); }

 protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

 private:
  // ---- IPraticaWindow: the window's own operations; those of later
  // issues do nothing yet. The numbered commands run ActionList1 (see
  // PraticaCommands); a code outside it raises EDossierCommand.
  void Trafficator(int nAction, const QString& cFileName) override;
  void PopupMenuOPERAZIONIPopup() override;
  void MenuItemALLINEAMENTOALLEGATOClick() override;
  // The base-text and check-list chooser (pratica_form_choosers.cpp).
  QString ChooseBaseText() override;
  QString ChooseChecklistModel(bool New) override;
  // The suppliers table (pratica_form_pickers.cpp).
  QString ShowSuppliersTable(bool Select) override;
  bool ExtractPdfImage(corvane::TField* Field, const QString& FileName) override;
  bool ImportCadDrawing(corvane::TField* Field, const QString& FileName) override;
  void OnTwainAcquire(const QByteArray&) override {}
  void cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() override;
  void CorvaneTableAfterScroll(corvane::TDataSet* DataSet) override;
  void FieldTECNICOREDATTOREChange(corvane::TField* Sender) override;
  void RebuildCheckListGrid(corvane::TDataSet& Table) override;
  void WriteCheckListGrid(corvane::TDataSet& Table) override;
  void RebuildCILASGrid(corvane::TDataSet& Table, int PageIndex) override;
  void StoreCILASGrid() override;
  void SetSalProgress(double Position, const QString& Text) override;
  void SetNavItemCaption(SalNavItem Item, const QString& Caption) override;
  void SetUnitColumnsDisplay(bool On) override { unitColumnsDisplay_ = On; }

  struct BoundModel {
    DatasetTableModel* Model;
    QString DataSource;
  };

  void BuildNavBar();
  void BuildPages();
  QWidget* BuildControl(const ControlSpec& Spec, QWidget* Parent);
  // The model of the data source DataSource, made on first use with Create.
  DatasetTableModel* ModelOf(const QString& DataSource, bool Create);
  void BindModels();
  void UnbindModels();
  void FormShowOnce();
  // Fills the handler seams whose work exists: the companion's requests
  // and the grid export.
  void WireCommands();
  void WireStageAmounts();
  void WireInterventionsWizard();
  // The field buttons over their dialogs (pratica_form_buttons.cpp).
  void WireFieldButtons();
  // The navigation over its host, with the work of the window's other parts.
  void WireNavigation();
  // A link click; what it raises is shown. A refused link does not stay
  // marked in the bar.
  void NavigateTo(const QString& Link);

  AppContext& context_;
  IAppServices& services_;
  EventHandlerHost host_;
  PraticaFormLogic logic_;
  NavBar* navBar_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QProgressBar* progressSal_ = nullptr;
  QMenu* popupOperazioni_ = nullptr;
  QMenu* popupPdfViewer_ = nullptr;
  PraticaCommands* commands_ = nullptr;
  PraticaRecordCommands* records_ = nullptr;
  CheckListPageBinding* checkList_ = nullptr;
  std::unique_ptr<IDocumentServices> documents_;
  std::unique_ptr<PrintCommandsLogic> prints_;
  std::unique_ptr<IDossierImporters> importers_;
  std::unique_ptr<ImportCommandsLogic> imports_;
  std::unique_ptr<StageAmountsLogic> stageAmounts_;
  std::vector<BoundModel> models_;  // one per data source
  std::vector<QTableView*> views_;   // the grids over them
  bool shown_ = false;
  bool unitColumnsDisplay_ = false;
  std::unique_ptr<BuildingPages> building_;
  RebuildTemplateMenus rebuildTemplateMenus_;
  std::unique_ptr<FaqSheetsLogic> faq_;
  QMenu* popupFaq_ = nullptr;
  EconomicPages* economic_ = nullptr;
  EconomicHintPopup* economicHint_ = nullptr;
  std::unique_ptr<FieldButtonsLogic> fieldButtons_;
  std::unique_ptr<NavigationHost> navigationHost_;
  std::unique_ptr<NavigationLogic> navigation_;
  QString acceptedLink_;  // the link of the page on show
  std::unique_ptr<CilasPageWidgets> cilas_;
};

// The program's dossier window: a TPraticaForm added to Area, created
// (FormCreate: its restored bounds, the skin) and shown maximised.
IDossierWindow* MakePraticaForm(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QMdiArea& Area);

}  // namespace arv
