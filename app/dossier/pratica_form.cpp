/*
 * Assembles one dossier's window from the layout tables and joins its parts through callbacks. The
 * constructor builds the menus, the navigation bar and the pages first, because controls are later
 * found by object name; command handlers and navigation are attached afterwards. A click in the
 * bar enters logic_, whose Navigate hook leads to NavigateTo and on to NavigationLogic. The grids
 * read through the table models listed in models_, which get their datasets in
 * InizializzaDocumento and must let go of them before the document is torn down. Closing passes
 * through closeEvent, where logic_ may refuse, and then the destructor.
 */
#include "app/dossier/pratica_form.h"

#include <QAbstractProxyModel>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QAbstractButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/dossier/building_pages.h"
#include "app/dossier/checklist_page_binding.h"
#include "app/dossier/checklist_holder.h"
#include "app/dossier/cilas_page_widgets.h"
#include "app/dossier/import_commands_form.h"
#include "app/dossier/import_commands_logic.h"
#include "app/dossier/get_percentuale_form.h"
#include "app/dossier/imputazione_spese_form.h"
#include "app/dossier/stage_amounts_logic.h"
#include "app/dossier/faq_sheets_logic.h"
#include "app/dossier/faq_sheets_menu.h"
#include "app/dossier/ncd_import_logic.h"
#include "app/dossier/economic_hint_popup.h"
#include "app/dossier/economic_pages.h"
#include "app/dossier/field_buttons_logic.h"
#include "app/dossier/grid_display_binding.h"
#include "app/dossier/navigation_host.h"
#include "app/dossier/navigation_logic.h"
#include "app/dossier/picture_dialogs.h"
#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form_layout.h"
#include "app/dossier/pratica_record_commands.h"
#include "app/dossier/print_commands_form.h"
#include "app/dossier/print_commands_logic.h"
#include "app/store/document_services.h"
#include "app/store/dossier_services.h"
#include "app/store/message_boxes.h"
#include "app/store/record_helpers.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/document_services_maker.h"
#include "app/ui/dossier_importers.h"
#include "app/ui/field_value_model.h"
#include "app/ui/grid_export.h"
#include "app/ui/grid_helpers.h"
#include "app/ui/interventions_wizard_runner.h"
#include "app/ui/nav_bar.h"
#include "app/ui/other_interventions.h"
#include "app/ui/property_grid.h"
#include "app/ui/skin.h"
#include "app/ui/vertical_grid.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// Null for Other, which has no link in the bar; SetNavItemCaption then changes nothing.
const char* NavItemName(SalNavItem Item) {
  switch (Item) {
    case SalNavItem::dxNavBar1ItemSAL1: return "dxNavBar1ItemSAL1";
    case SalNavItem::dxNavBar1ItemSAL2: return "dxNavBar1ItemSAL2";
    case SalNavItem::dxNavBar1ItemSALF: return "dxNavBar1ItemSALF";
    case SalNavItem::Other: break;
  }
  return nullptr;
}

// For component names, which are plain ASCII. Captions go through fromUtf8 instead: read as
// Latin-1, an accented letter would turn into two characters.
QString Latin(const char* Text) { return QString::fromLatin1(Text); }

}  // namespace

// The order of the steps matters. Pages exist before the parts that search the window for
// controls; records_ comes before checkList_ and building_, which take its Logic(); commands_
// comes before WireCommands and the CILAS installation; WireNavigation is last because it asks
// cilas_ for its work and hooks into commands_.
TPraticaForm::TPraticaForm(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QWidget* Parent)
    : QMdiSubWindow(Parent),
      PraticaWindowDisplay(*this, host_),
      context_(Context),
      services_(Services),
      host_(Context, Services),
      logic_(Context, Services, Events, *this, *this, *this) {
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName(logic_.ComponentName());
  setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
  setFont(QFont(QStringLiteral("DejaVu Sans"), 9));

  popupOperazioni_ = new QMenu(this);
  popupOperazioni_->setObjectName(Latin(kPopupMenuOperazioni));
  // commands_ is still null here. That does no harm because the lambda reads it when the menu
  // opens, which cannot happen before the constructor has returned to the event loop.
  connect(popupOperazioni_, &QMenu::aboutToShow, this, [this] { PopupMenuOPERAZIONIPopup(); });
  popupPdfViewer_ = new QMenu(this);
  popupPdfViewer_->setObjectName(Latin(kPopupMenuPdfViewer));
  for (const char* caption : {"Apri documento ...", "Emetti S.A.L.", "Elimina S.A.L."})
    popupPdfViewer_->addAction(QString::fromUtf8(caption))->setEnabled(false);

  // The splitter is a child of the window from the start, so findChild on the window reaches the
  // pages even before setWidget.
  auto* content = new QSplitter(Qt::Horizontal, this);
  content->setChildrenCollapsible(false);
  navBar_ = new NavBar(Latin(kNavigationBar), content);
  BuildNavBar();
  pages_ = new QStackedWidget(content);
  pages_->setObjectName(Latin(kPageControlMain));
  BuildPages();
  content->addWidget(navBar_);
  content->addWidget(pages_);
  // Extra width goes to the pages; the bar starts at its minimum hint and the user can drag the
  // border, but not collapse either side.
  content->setStretchFactor(1, 1);
  content->setSizes({navBar_->minimumSizeHint().width(), 800});
  setWidget(content);
  records_ = new PraticaRecordCommands(*this, Context, logic_.Document(), Services);
  records_->EditIntervention = [this](int64_t Id, int64_t UnitId) {
    return OpenOtherIntervention(context_, services_, *this, Id, UnitId, nullptr, this);
  };
  checkList_ = new CheckListPageBinding(*this, logic_.Document(), Services, records_->Logic());
  building_ = std::make_unique<BuildingPages>(*this, logic_.Document(), services_, *this,
                                              [this](const QString& Name) { return logic_.DataSource(Name); },
                                              &records_->Logic());
  commands_ = new PraticaCommands(*this, *popupOperazioni_, *popupPdfViewer_, logic_.Document());
  WireCommands();
  cilas_ = std::make_unique<CilasPageWidgets>(*this, logic_.Document(), Context, Services, *popupOperazioni_);
  cilas_->Install(*commands_);
  faq_ = std::make_unique<FaqSheetsLogic>(services_, FaqWebHost());
  popupFaq_ = InstallFaqMenu(*this, *faq_);
  // The economic pages register their own models in models_ through this callback, so BindModels,
  // ApriTutto and UnbindModels treat them like the models made by ModelOf.
  economic_ = new EconomicPages(
      *this, [this](const QString& Name) { return logic_.DataSource(Name); },
      [this](DatasetTableModel* Model, const QString& Source) { models_.push_back({Model, Source}); });
  // The display switch is passed as a function, not a value: SetUnitColumnsDisplay may change it
  // at a later time and the rules must see the new state.
  InstallGridDisplayRules(*this, logic_.Document(), [this] { return unitColumnsDisplay_; });
  economicHint_ = new EconomicHintPopup(*this, services_);
  WireFieldButtons();
  WireNavigation();
}

// Builds the navigation and fills the host's hooks with work done by the window's other parts. The
// hooks look up their targets when called, so they need those parts alive for as long as links can
// be clicked.
void TPraticaForm::WireNavigation() {
  PraticaDocument& doc = logic_.Document();
  navigationHost_ = std::make_unique<NavigationHost>(*this, doc, *this, Display(), logic_.Events());
  // The logic gets the addresses of the document's two table names, not copies, so both sides work
  // on the same current check list and CILAS table.
  navigation_ = std::make_unique<NavigationLogic>(services_, *navigationHost_, &doc.cCheckListTableName,
                                                  &doc.cCILASTableName);
  NavigationHost::Handlers& on = navigationHost_->On;
  // Runs the handler of the wizard action under the link's name, so the link and the action share
  // the one handler set in WireInterventionsWizard.
  on.InterventionsWizard = [this](const QString& Sender) {
    PraticaActionList& actions = commands_->Actions();
    actions.RunHandler(actions.At(actions.IndexOf(QStringLiteral("ActionWizardInterventi"))).Handler,
                       CommandSender{Sender});
  };
  on.SalPage = [this](const QString& Sender) {
    commands_->Actions().RunHandler(QStringLiteral("ActionStampaSAL1SUPERBONUSExecute"), CommandSender{Sender});
  };
  on.SubjectAfterScroll = [this] { building_->Logic().CorvaneTableAfterScroll(logic_.Document().CorvaneTableSOGGETTI); };
  on.SetTabSheetDatiEnergetici = [this] { building_->Logic().SetTabSheetDatiEnergetici(); };
  on.FillChecklistHolder = [this](const QString& Table) { arv::FillChecklistHolder(logic_.Document(), Table); };
  // The table name passed in is ignored here and in the load hook below: the document itself is
  // handed over.
  on.SaveCheckListGrid = [this](const QString&) { logic_.Document().DossierServices().SalvaCheckList(logic_.Document()); };
  on.LoadCheckListGrid = [this](const QString&) { logic_.Document().DossierServices().CaricaCheckList(logic_.Document()); };
  // Without a work object for the CILAS page its three hooks stay unset.
  if (cilas_->Work() != nullptr) {
    on.SaveCilasGrid = [this] { cilas_->Save(); };
    on.FillCilasFromDossier = [this](bool Force) { cilas_->Fill(Force); };
    on.LoadCilasGrid = [this](const QString&, int Tab) { cilas_->Load(Tab); };
  }
  logic_.Navigate = [this](const QString& Link) { NavigateTo(Link); };
  // The stage the operations menu offers to copy is the one on show.
  commands_->EconomicStageField = [this] { return navigation_->BoundStagePrefix() + QStringLiteral("IMPONIBILE"); };
  connect(navBar_, &NavBar::GroupExpanded, this, [this](const QString& Group) { navigation_->SalGroupExpanded(Group); });
}

// Success is judged by the page on show, not by the absence of an error. If the link's page is
// current afterwards, the link becomes the accepted one, even when LinkClick raised something
// after switching. Otherwise, including for a link without a page, the bar's mark returns to the
// last accepted link.
void TPraticaForm::NavigateTo(const QString& Link) {
  try {
    navigation_->LinkClick(Link);
  } catch (const std::exception& error) {
    ShowError(services_, QString::fromUtf8(error.what()));
  }
  const char* page = PageOfLink(Link.toLatin1().constData());
  if (page != nullptr && CurrentPage() == Latin(page))
    acceptedLink_ = Link;
  else
    navBar_->SelectLink(acceptedLink_);
}

// Fills the action handlers and creates the print, import and stage-amount logic. Handlers that
// use navigation_ are set here although it is created later; they read it when they run, after the
// constructor has finished.
void TPraticaForm::WireCommands() {
  commands_->ReportError = [this](const std::exception& Error) { ShowError(services_, QString::fromUtf8(Error.what())); };
  PraticaActionList& actions = commands_->Actions();
  for (const char* name : {"ActionImportazioneKEVO", "ActionImportazioneTecnicoKEVO", "ActionImportazioneOrgKEVO",
                           "ActionImportazioneOrgKEVOFULL"}) {
    // Command codes count from 1, list positions from 0: an action at position 4 has code 5 and is
    // fetched again with At(4). The lambda captures the code by value, as the loop variable is
    // gone when it runs.
    const int code = actions.IndexOf(Latin(name)) + 1;
    actions.SetHandler(actions.At(code - 1).Handler, [this, code](const CommandSender&) { logic_.TrayHelperCommand(code); });
  }
  // The group whose header button was pressed names the grid; the action
  // itself exports nothing.
  actions.SetHandler(QStringLiteral("ActionEsportaGridXLSExecute"), [this](const CommandSender& Sender) {
    const char* grid = ExportedGridOf(Sender.Name);
    if (grid == nullptr) return;
    // The view is looked up at each export, by name, and nothing happens if the window has no such
    // grid.
    if (auto* view = findChild<QTableView*>(Latin(grid))) ExportGridToXls(services_, *view, context_.TempPath);
  });
  // "Carica un diverso modello di check list ...": the chooser over the
  // check list on show.
  actions.SetHandler(QStringLiteral("ActionCARICACHLExecute"),
                     [this](const CommandSender&) { ChooseChecklistModel(false); });
  records_->Install(*commands_);
  checkList_->Install(*commands_);
  // prints_ works on a reference to *documents_, and imports_ on the raw pointer from importers_.
  // The service members are declared before their users in the class, so they are destroyed after
  // them; keep that order.
  documents_ = MakeDocumentServices(context_, services_, this);
  prints_ = std::make_unique<PrintCommandsLogic>(logic_.Document(), services_, *documents_);
  prints_->LoadDocumentRegister = [this] { records_->Logic().LoadDocumentRegister(); };
  prints_->CurrentPage = [this] { return CurrentPage(); };
  prints_->ShowPage = [this](const QString& Page) { ShowPage(Page); };
  prints_->FillChecklistHolder = [this](const QString& Table) { arv::FillChecklistHolder(logic_.Document(), Table); };
  WirePrintCommands(*commands_, *prints_, *this, [this] { return CurrentPage(); });
  importers_ = MakeDossierImporters(context_, services_, this);
  imports_ = std::make_unique<ImportCommandsLogic>(context_, services_, *this, importers_.get());
  WireImportCommands(*commands_, *imports_, *this, context_, services_);
  WireStageAmounts();
  WireInterventionsWizard();
}

// "Aggiorna elenco tipologie interventi Superbonus ...": the units posted
// first; after "Fine" the unit and intervention views read the new rows and
// the estimate is computed again.
void TPraticaForm::WireInterventionsWizard() {
  // A false result from the wizard ends the handler with no refresh and no calculation. Closed
  // tables are skipped, since refreshing is meant for the ones already showing rows, and the
  // refresh comes before the calculation so that the totals are taken over the new rows.
  commands_->Actions().SetHandler(QStringLiteral("ActionWizardInterventiExecute"), [this](const CommandSender&) {
    PraticaDocument& doc = logic_.Document();
    PostIfEditing(doc.CorvaneTableUNITA);
    if (!ShowInterventionsWizard(context_, services_, doc, this)) return;
    for (corvane::TCorvaneTable* table : {doc.CorvaneTableUNITA, doc.CorvaneTableUNITAFORLOOKUP,
                                          doc.CorvaneTableINTERVENTI, doc.CorvaneTableINTERVENTIUNITA})
      if (table != nullptr && table->Active()) table->Refresh();
    doc.CalcolaTotaliInterventi(1, false, false);
  });
}

// Take amounts and zero amounts on the economic summary page, for the stage
// the navigation has bound there; on the check-list page the take-from
// commands fill the check list's answers.
void TPraticaForm::WireStageAmounts() {
  // Both handlers below decide by the page on show at the moment of the command, not at wiring
  // time. On a page they don't know they do nothing; zeroing has no check-list variant.
  stageAmounts_ = std::make_unique<StageAmountsLogic>(logic_.Document(), services_);
  stageAmounts_->AskPercentage = [this](const QString& Words) { return AskPercentage(Words, this); };
  // Captured by value in the handlers, because this local function object ends with the method
  // while the handlers live on.
  const auto onEconomicPage = [this] { return CurrentPage() == QStringLiteral("cxTabSheetQUADROECONOMICOSAL"); };
  PraticaActionList& actions = commands_->Actions();
  actions.SetHandler(QStringLiteral("ActionCopiaDaProgettoExecute"), [this, onEconomicPage](const CommandSender& Sender) {
    if (onEconomicPage())
      stageAmounts_->CopyAmounts(Sender.Name, navigation_->BoundStage());
    else if (CurrentPage() == QStringLiteral("cxTabSheetCHECKLIST"))
      stageAmounts_->CopyToCheckList(Sender.Name);
  });
  actions.SetHandler(QStringLiteral("ActionAzzeraImportiExecute"), [this, onEconomicPage](const CommandSender&) {
    if (onEconomicPage()) stageAmounts_->ZeroAmounts(navigation_->BoundStage());
  });
  // "Modalità di ripartizione delle spese": the imputation of the stage on
  // show, then that stage recomputed and the mode caption shown again.
  if (auto* button = findChild<QPushButton*>(QStringLiteral("cxButtonRIPARTIZIONESPESEPERCENTUALE")))
    connect(button, &QPushButton::clicked, this, [this] {
      // Read once, before the dialog opens, so the imputation and the recalculation work on the
      // same stage. The recalculation follows however the dialog was closed, unless it raised an
      // error.
      const int stage = navigation_->BoundStage();
      try {
        ShowExpenseImputation(context_, services_, logic_.Document(), stage, this);
        logic_.Document().CalcolaTotaliInterventi(stage, false, false);
      } catch (const std::exception& error) {
        ShowError(services_, QString::fromUtf8(error.what()));
      }
      // Outside the try block, so the caption is brought up to date after a failure too.
      navigation_->ShowExpenseMode();
    });
}

void TPraticaForm::RebuildCheckListGrid(corvane::TDataSet& Table) { checkList_->Rebuild(Table); }

void TPraticaForm::WriteCheckListGrid(corvane::TDataSet& Table) { checkList_->Write(Table); }

void TPraticaForm::Trafficator(int nAction, const QString& cFileName) { commands_->Trafficator(nAction, cFileName); }

void TPraticaForm::PopupMenuOPERAZIONIPopup() { commands_->PopupMenuOPERAZIONIPopup(); }

// Ticks the current stamp position in the item's submenu; without the item or without a submenu
// there is nothing to tick.
void TPraticaForm::MenuItemALLINEAMENTOALLEGATOClick() {
  if (QAction* positions = MenuItemALLINEAMENTOALLEGATO(); positions && positions->menu())
    records_->TickStampPosition(*positions->menu());
}

QAction* TPraticaForm::MenuItemALLINEAMENTOALLEGATO() { return commands_->MenuItem(Latin(kMenuItemAllineamentoAllegato)); }

bool TPraticaForm::RunMenuItem(QAction* Item, const QString& Sender) { return commands_->RunMenuItem(Item, Sender); }

// Teardown has a fixed order. The models are QObject children of the window and are deleted after
// its data members, logic_ included, so they must drop their datasets in the body. The CILAS part
// goes before the widgets, the widgets before building_, and logic_ last, when the members are
// destroyed.
TPraticaForm::~TPraticaForm() {
  // The pages go before the lists would follow them.
  disconnect(pages_, nullptr, records_, nullptr);
  // After an ordinary close, closeEvent has already called FormDestroy and this is a second call;
  // a window deleted without being closed gets its first one here.
  logic_.FormDestroy();
  UnbindModels();
  cilas_.reset();
  // The bound editors leave their data sources while these still exist.
  delete widget();
  building_.reset();
}

// Groups and links appear in the order of the layout table. Unused link slots have a null name and
// are skipped.
void TPraticaForm::BuildNavBar() {
  QStringList accordion;
  for (const NavGroupSpec& spec : NavGroupSpecs()) {
    NavBarGroup* group = navBar_->AddGroup(Latin(spec.Name), QString::fromUtf8(spec.Caption), spec.Expanded);
    for (const NavLinkSpec& link : spec.Links)
      if (link.Name != nullptr) group->AddLink(Latin(link.Name), QString::fromUtf8(link.Caption));
  }
  navBar_->SetAccordion({Latin(kNavGroupSal1), Latin(kNavGroupSal2), Latin(kNavGroupSalFinale)});
  connect(navBar_, &NavBar::LinkClicked, this, [this](const QString& Link) { logic_.LinkClick(Link); });
}

// Turns each page specification into a stacked page: heading, controls in table order, then one
// row of buttons at the bottom.
void TPraticaForm::BuildPages() {
  for (const PageSpec& spec : PageSpecs()) {
    auto* page = new QWidget(pages_);
    page->setObjectName(Latin(spec.Name));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* layout = new QWidget(page);
    layout->setObjectName(Latin(spec.Layout));
    auto* controls = new QVBoxLayout(layout);
    auto* heading = new QLabel(QString::fromUtf8(spec.Heading), layout);
    QFont bold = heading->font();
    bold.setBold(true);
    // With the window's 9 point font the heading gets 11 points.
    bold.setPointSize(bold.pointSize() + 2);
    heading->setFont(bold);
    controls->addWidget(heading);
    QHBoxLayout* buttons = nullptr;
    for (const ControlSpec& control : spec.Controls) {
      if (control.Name == nullptr) continue;
      QWidget* parent = layout;
      // The container is searched among the controls built so far, so the layout table has to list
      // it before its children.
      if (control.Parent != nullptr) parent = layout->findChild<QWidget*>(Latin(control.Parent));
      QWidget* widget = BuildControl(control, parent);
      if (control.Kind == ControlKind::Button || control.Kind == ControlKind::TrackBar) {
        // Buttons and track bars of a page share one row under its grids.
        if (buttons == nullptr) buttons = new QHBoxLayout();
        // The row decides where a button ends up, whatever parent its specification names: adding
        // the row to the page layout moves its widgets to the layout control.
        buttons->addWidget(widget);
      } else if (parent != layout) {
        // Relies on the container having a layout, such as the one BuildControl gives a
        // DetailGroup. A control of a kind without one can't serve as a parent here.
        parent->layout()->addWidget(widget);
      } else {
        // Controls that show lists or documents get stretch 1 and divide the spare height; the
        // rest, such as memos and progress bars, keep their own height.
        controls->addWidget(widget, control.Kind == ControlKind::Grid || control.Kind == ControlKind::FieldList ||
                                            control.Kind == ControlKind::VerticalGrid ||
                                            control.Kind == ControlKind::PropertyGrid ||
                                            control.Kind == ControlKind::PdfViewer
                                        ? 1
                                        : 0);
      }
    }
    if (buttons != nullptr) {
      buttons->addStretch(1);
      controls->addLayout(buttons);
    }
    pageLayout->addWidget(layout);
    pages_->addWidget(page);
  }
}

// Creates the widget for one specification and gives it its object name, by which other code finds
// it. The caller places it in a layout.
QWidget* TPraticaForm::BuildControl(const ControlSpec& Spec, QWidget* Parent) {
  QWidget* widget = nullptr;
  switch (Spec.Kind) {
    case ControlKind::Grid:
    case ControlKind::FieldList: {
      QTableView* view = NewDataGrid(Parent);
      // The grids of one data source share its model; a grid without one
      // gets its model with its content's issue.
      DatasetTableModel* model = Spec.DataSource != nullptr ? ModelOf(Latin(Spec.DataSource), true) : nullptr;
      if (model != nullptr && Spec.Kind == ControlKind::FieldList) {
        // A field list shows the shared model through a proxy owned by the view, so grids and
        // field lists of one data source follow the same dataset. GridModel undoes this step when
        // asked for the real model.
        auto* transposed = new FieldValueModel(view);
        transposed->setSourceModel(model);
        view->setModel(transposed);
        view->horizontalHeader()->setStretchLastSection(true);
        view->verticalHeader()->setMaximumWidth(280);
        view->verticalHeader()->setTextElideMode(Qt::ElideRight);
      } else if (model != nullptr) {
        view->setModel(model);
        // Must follow setModel, which gives the view a new selection model; binding earlier would
        // tie the current row to the discarded one.
        BindCurrentRow(*model, *view->selectionModel());
        // The first rows a grid shows fit its columns again (it was fitted
        // to its captions while empty); later a user's widths stay.
        connect(model, &QAbstractItemModel::modelReset, view, [view, model] {
          // A reset without rows doesn't use up the single fitting: if the first reset brings 0
          // rows and the second 12, the columns are fitted at the second and left alone from then
          // on.
          if (view->property("arvFittedToRows").toBool() || model->rowCount() == 0) return;
          FitGridColumns(view);
          view->setProperty("arvFittedToRows", true);
        });
      }
      // Grids without a model stay out of views_, since BindModels would have no columns to fit
      // for them.
      if (model != nullptr) views_.push_back(view);
      if (Spec.OperationsMenu) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& At) {
          // For a scrolling view the reported point is relative to the viewport; mapping it from
          // the view itself would shift the menu by the size of the headers.
          popupOperazioni_->popup(view->viewport()->mapToGlobal(At));
        });
      }
      widget = view;
      break;
    }
    case ControlKind::DetailGroup: {
      widget = new QWidget(Parent);
      auto* layout = new QVBoxLayout(widget);
      layout->setContentsMargins(0, 0, 0, 0);
      break;
    }
    case ControlKind::PageControl: {
      auto* stack = new QStackedWidget(Parent);
      stack->addWidget(new QWidget(stack));  // natural person
      stack->addWidget(new QWidget(stack));  // company
      widget = stack;
      break;
    }
    case ControlKind::TabGroup:
      // The tabs come with the page's content; an empty group stays hidden.
      widget = new QTabWidget(Parent);
      widget->hide();
      break;
    case ControlKind::VerticalGrid: widget = new VerticalGridView(Parent); break;
    case ControlKind::PropertyGrid: {
      auto* grid = new PropertyGrid(Parent);
      grid->SetHeaderWidth(360);
      // Property grids open the operations menu regardless of the OperationsMenu flag, which is
      // consulted for table views and field lists.
      grid->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(grid, &QWidget::customContextMenuRequested, this,
              [this, grid](const QPoint& At) { popupOperazioni_->popup(grid->viewport()->mapToGlobal(At)); });
      widget = grid;
      break;
    }
    case ControlKind::Button: {
      // Without their commands yet: disabled, and those without a caption
      // of their own (their glyphs come with their commands) hidden.
      auto* button = new QPushButton(Parent);
      button->setEnabled(false);
      if (Spec.Caption != nullptr)
        button->setText(QString::fromUtf8(Spec.Caption));
      else
        button->hide();
      widget = button;
      break;
    }
    case ControlKind::TrackBar: {
      // The zoom of the attachment pictures, which come with their issue.
      auto* slider = new QSlider(Qt::Horizontal, Parent);
      slider->setMaximumWidth(160);
      slider->hide();
      widget = slider;
      break;
    }
    case ControlKind::ProgressBar:
      // SetSalProgress uses this one pointer without a check, so the layout tables must contain a
      // progress bar; with a second one, the later would take over the updates.
      progressSal_ = new QProgressBar(Parent);
      // Hundredths of a percent.
      progressSal_->setRange(0, 10000);
      progressSal_->setValue(0);
      progressSal_->setFormat(QStringLiteral("0,00%"));
      widget = progressSal_;
      break;
    case ControlKind::Memo: {
      auto* memo = new QPlainTextEdit(Parent);
      memo->setReadOnly(true);
      memo->setMaximumHeight(80);
      widget = memo;
      break;
    }
    case ControlKind::PdfViewer: {
      auto* viewer = new QScrollArea(Parent);
      viewer->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(viewer, &QWidget::customContextMenuRequested, this,
              [this, viewer](const QPoint& At) { popupPdfViewer_->popup(viewer->mapToGlobal(At)); });
      widget = viewer;
      break;
    }
  }
  // The switch has no default branch: a new control kind needs its own case, or widget is still
  // null here.
  widget->setObjectName(Latin(Spec.Name));
  return widget;
}

// One model per data source: a second grid on the same source gets the existing model, so both
// show the same rows. A new model has no dataset until BindModels, and its failed edits are
// reported in a message box.
DatasetTableModel* TPraticaForm::ModelOf(const QString& DataSource, bool Create) {
  for (const BoundModel& bound : models_)
    if (bound.DataSource == DataSource) return bound.Model;
  if (!Create) return nullptr;
  auto* model = new DatasetTableModel(nullptr, this);
  connect(model, &DatasetTableModel::EditFailed, this, [this](const QString& Message) { ShowError(services_, Message); });
  models_.push_back({model, DataSource});
  return model;
}

// A view without a model ends in the last cast, which turns null into null, so callers check a
// single result for both missing view and missing model.
DatasetTableModel* TPraticaForm::GridModel(const QString& View) const {
  auto* view = findChild<QTableView*>(View);
  if (view == nullptr) return nullptr;
  if (auto* proxy = qobject_cast<QAbstractProxyModel*>(view->model()))
    return qobject_cast<DatasetTableModel*>(proxy->sourceModel());
  return qobject_cast<DatasetTableModel*>(view->model());
}

// Attaches the datasets once the document is initialised. A model whose source name is unknown to
// logic_ is passed over and keeps what it had.
void TPraticaForm::BindModels() {
  for (const BoundModel& bound : models_)
    if (corvane::TDataSource* source = logic_.DataSource(bound.DataSource)) bound.Model->SetDataSet(source->DataSet());
  // Columns as wide as their captions and first rows.
  for (QTableView* view : views_) FitGridColumns(view);
}

// Runs more than once on the way out, from closeEvent or Discard and again from the destructor, so
// detaching a model already detached has to remain possible.
void TPraticaForm::UnbindModels() {
  for (const BoundModel& bound : models_) bound.Model->SetDataSet(nullptr);
}

// Reached from showEvent and from InizializzaDocumento, whichever comes first. The flag is set
// before FormShow runs, so a show event raised during that call doesn't start it again.
void TPraticaForm::FormShowOnce() {
  if (shown_) return;
  shown_ = true;
  logic_.FormShow();
}

void TPraticaForm::showEvent(QShowEvent* Event) {
  QMdiSubWindow::showEvent(Event);
  FormShowOnce();
}

// FormShow has to precede the initialisation even if the window was never shown, and binding comes
// last because the datasets are taken from the sources as the initialisation leaves them.
void TPraticaForm::InizializzaDocumento() {
  FormShowOnce();
  logic_.InizializzaDocumento(windowTitle());
  BindModels();
}

// The models are told to read again because the tables were reopened beneath them.
void TPraticaForm::ApriTutto() {
  logic_.Document().ApriTutto();
  for (const BoundModel& bound : models_) bound.Model->Reload();
}

void TPraticaForm::ChiudiTutto() { logic_.Document().ChiudiTutto(); }

void TPraticaForm::CaricaDatiFromNCD(const QString& cFileNCD) {
  NcdImport(context_, services_, logic_.Document()).CaricaDatiFromNCD(cFileNCD);
}

// Models are detached first, so no grid reads the document while logic_ discards it. The final
// close still passes through closeEvent, which puts the question to FormClose just while logic_
// isn't marked destroyed.
void TPraticaForm::Discard() {
  UnbindModels();
  logic_.Discard();
  close();
}

// cilas_ is null until late in the constructor and again during teardown; a call from the display
// side in those phases is dropped, here and in StoreCILASGrid.
void TPraticaForm::RebuildCILASGrid(corvane::TDataSet& Table, int PageIndex) {
  if (cilas_) cilas_->Rebuild(Table, PageIndex);
}

void TPraticaForm::StoreCILASGrid() {
  if (cilas_) cilas_->Save();
}

void TPraticaForm::SetRestoredBounds(const QRect& Bounds) { setGeometry(Bounds); }

// The arv:: prefix is needed: the bare name would find this member, which takes no argument.
void TPraticaForm::ApplySkin() { arv::ApplySkin(context_); }

void TPraticaForm::ShowFirstPages() {
  pages_->setCurrentIndex(0);
  if (auto* subjects = findChild<QStackedWidget*>(QStringLiteral("cxPageControlDETTAGLIOSOGGETTO")))
    subjects->setCurrentIndex(0);
}

// Searches the direct children of the stack, so a control inside a page can't be taken for a page.
// An unknown name leaves the page on show unchanged, which NavigateTo notices by comparing names.
void TPraticaForm::ShowPage(const QString& Page) {
  if (auto* page = pages_->findChild<QWidget*>(Page, Qt::FindDirectChildrenOnly)) pages_->setCurrentWidget(page);
}

QString TPraticaForm::CurrentPage() const {
  return pages_->currentWidget() != nullptr ? pages_->currentWidget()->objectName() : QString();
}

void TPraticaForm::SetSalProgress(double Position, const QString& Text) {
  // The position is a percentage, limited to 0 to 100 and scaled to the bar's hundredths: 37.5
  // becomes 3750 and 120 becomes 10000. The text is set separately, so it isn't limited.
  progressSal_->setValue(static_cast<int>(std::lround(std::clamp(Position, 0.0, 100.0) * 100)));
  progressSal_->setFormat(Text);
}

void TPraticaForm::SetNavItemCaption(SalNavItem Item, const QString& Caption) {
  if (const char* name = NavItemName(Item))
    if (QAbstractButton* link = navBar_->Link(Latin(name))) link->setText(Caption);
}

// A refusal from FormClose ignores the event and leaves the window and its bindings untouched.
// Otherwise the models are detached before FormDestroy. Accepting the event also leads to
// deletion, because of WA_DeleteOnClose. A window already marked destroyed closes without asking.
void TPraticaForm::closeEvent(QCloseEvent* Event) {
  if (!logic_.Destroyed()) {
    if (logic_.FormClose() == CloseAction::None) {
      Event->ignore();
      return;
    }
    UnbindModels();
    logic_.FormDestroy();
  }
  QMdiSubWindow::closeEvent(Event);
}

void TPraticaForm::cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged() {
  building_->cxDBImageComboBoxTIPOLOGIAPropertiesEditValueChanged();
}

void TPraticaForm::CorvaneTableAfterScroll(corvane::TDataSet* DataSet) {
  building_->Logic().CorvaneTableAfterScroll(DataSet);
}

void TPraticaForm::FieldTECNICOREDATTOREChange(corvane::TField* Sender) {
  building_->Logic().FieldTECNICOREDATTOREChange(Sender);
}

bool TPraticaForm::ExtractPdfImage(corvane::TField* Field, const QString& FileName) {
  return ExtractPdfImageInWindow(services_, this, Field, FileName);
}

bool TPraticaForm::ImportCadDrawing(corvane::TField* Field, const QString& FileName) {
  return ImportCadDrawingInWindow(services_, this, Field, FileName);
}

// The form is created without a parent and handed to the area, which becomes its parent; the
// returned pointer doesn't own it and ends with the closed window. FormCreate runs before the
// first show, because showing triggers FormShow through showEvent.
IDossierWindow* MakePraticaForm(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, QMdiArea& Area) {
  auto* form = new TPraticaForm(Context, Services, Events, nullptr);
  Area.addSubWindow(form);
  form->Logic().FormCreate();
  form->showMaximized();
  return form;
}

}  // namespace arv
