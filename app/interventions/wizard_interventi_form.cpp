/*
 * Builds the wizard's dialog in code and keeps it in step with InterventionsWizard, which holds
 * the state and takes the decisions. Check boxes and size editors are bound to the DATI record
 * through one FieldBinder, while buttons, links and list commands call the logic inside Guarded.
 * After a navigation step, a choice of units or a list command, UpdateWidgets reads the logic
 * again and sets page, texts, visibility and enabled states from it. The pages are therefore built
 * once, in the constructor, and are never rebuilt. RunInterventionsWizard ties logic and dialog
 * together for one modal run.
 */
#include "app/interventions/wizard_interventi_form.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "app/interventions/intervention_choices.h"
#include "app/store/message_boxes.h"
#include "app/store/pratica_document.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/field.h"

namespace arv::interventions {

namespace {

// The length is passed on because a string_view need not end with a null character.
QString Q(std::string_view Text) { return QString::fromUtf8(Text.data(), static_cast<int>(Text.size())); }
QString Latin(const std::string& Name) { return QString::fromLatin1(Name.c_str()); }

constexpr const char* kListCommands[] = {"Appendi", "Elimina", "Duplica", "Visualizza dettaglio ..."};
// These are positions in kListCommands and in ListPage::Actions, so the three must keep the same
// order.
constexpr int kAppend = 0, kDelete = 1, kDuplicate = 2, kDetail = 3;

// Push buttons inside a QDialog are auto-default unless told otherwise, and Enter would then click
// one. Both flags are cleared here so that the four buttons behave alike.
QPushButton* WizardButton(const QString& Caption, const char* Name, QWidget* Parent) {
  auto* button = new QPushButton(Caption, Parent);
  button->setObjectName(QString::fromLatin1(Name));
  // Enter moves between controls; no button is pressed by it.
  button->setAutoDefault(false);
  button->setDefault(false);
  button->setMinimumWidth(90);
  return button;
}

}  // namespace

// The widgets of one measure: its check box, caption and links; N is the
// driven measure's number (0 for the first page's).
struct TWizardInterventiForm::MeasureRow {
  // UpdateWidgets skips rows with 0, so the measures of the first page are never disabled by it.
  int N = 0;
  QCheckBox* Check = nullptr;
  QLabel* Caption = nullptr;
  // Stays null when the measure has neither a reference nor agency codes; users of the row must
  // test it.
  QLabel* Links = nullptr;
  QWidget* Extra = nullptr;  // the units editor with its button
};

// One list of other bonuses. The common list fills Grid and leaves Tree null, the units list does
// the reverse; Actions is indexed by the command constants.
struct TWizardInterventiForm::ListPage {
  std::array<QAction*, 4> Actions{};
  QTableView* Grid = nullptr;
  QTreeWidget* Tree = nullptr;
};

// The context, services, document and logic are kept by reference and must outlive the dialog. The
// binder is created before the body runs because the page builders bind their editors through it,
// and UpdateWidgets comes last because it touches widgets of all the pages.
TWizardInterventiForm::TWizardInterventiForm(AppContext& Context, IAppServices& Services, PraticaDocument& Doc,
                                             InterventionsWizard& Logic, QWidget* Parent)
    : QDialog(Parent),
      context_(Context),
      services_(Services),
      doc_(Doc),
      logic_(Logic),
      binder_(std::make_unique<FieldBinder>(*Doc.DataSourceDATI)) {
  setObjectName(QStringLiteral("WizardInterventiForm"));
  setWindowTitle(QString::fromUtf8(kWizardCaption));
  setFixedSize(kWizardWidth, kWizardHeight);
  // An error raised while a bound editor works on its field is shown in a message box.
  binder_->SetErrorSink([this](const std::exception& Error) { ShowError(services_, QString::fromUtf8(Error.what())); });

  auto* layout = new QVBoxLayout(this);
  auto* header = new QFrame(this);
  header->setObjectName(QStringLiteral("dxLayoutGroupHEADER"));
  header->setFrameShape(QFrame::StyledPanel);
  header->setAutoFillBackground(true);
  header->setBackgroundRole(QPalette::Base);
  auto* headerLayout = new QVBoxLayout(header);
  title_ = new QLabel(header);
  title_->setObjectName(QStringLiteral("cxLabelTITOLO"));
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title_->setFont(bold);
  description_ = new QLabel(header);
  description_->setObjectName(QStringLiteral("cxLabelDESCRIZIONE"));
  description_->setWordWrap(true);
  // Two lines for every page's description, so that the pages do not move.
  description_->setMinimumHeight(2 * description_->fontMetrics().lineSpacing());
  description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  headerLayout->addWidget(title_);
  headerLayout->addWidget(description_);
  layout->addWidget(header);

  pages_ = new QStackedWidget(this);
  pages_->setObjectName(QStringLiteral("cxPageControlWIZARD"));
  // The order of these five calls must match the values of WizardPage, since UpdateWidgets casts
  // the page to the index in this stack.
  pages_->addWidget(BuildFirstPage());
  pages_->addWidget(BuildDrivenPage(true));
  pages_->addWidget(BuildDrivenPage(false));
  pages_->addWidget(BuildListPage(WizardPage::AltriComuni));
  pages_->addWidget(BuildListPage(WizardPage::AltriUnita));
  layout->addWidget(pages_, 1);

  auto* buttons = new QHBoxLayout;
  // The ampersand marks the Alt shortcut. Avanti uses V because Annulla already takes A.
  back_ = WizardButton(QStringLiteral("&Indietro"), "cxButtonINDIETRO", this);
  next_ = WizardButton(QStringLiteral("A&vanti"), "cxButtonAVANTI", this);
  finish_ = WizardButton(QStringLiteral("&Fine"), "cxButtonFINE", this);
  cancel_ = WizardButton(QStringLiteral("&Annulla"), "cxButtonANNULLA", this);
  buttons->addStretch(1);
  for (QPushButton* button : {back_, next_, finish_}) buttons->addWidget(button);
  buttons->addSpacing(16);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // UpdateWidgets stands outside the guarded call, so the widgets are set from the logic's state
  // whether or not the step moved. Avanti with nothing ticked, for example, simply shows the first
  // page again.
  connect(back_, &QPushButton::clicked, this, [this] {
    Guarded([this] { logic_.Back(); });
    UpdateWidgets();
  });
  connect(next_, &QPushButton::clicked, this, [this] {
    Guarded([this] { logic_.Next(); });
    UpdateWidgets();
  });
  connect(finish_, &QPushButton::clicked, this, [this] {
    // Starts false, so the dialog is accepted only when Finish has answered true. A refusal or an
    // exception leaves it open on the current page.
    bool done = false;
    Guarded([&] { done = logic_.Finish(); });
    if (done) accept();
    else UpdateWidgets();
  });
  connect(cancel_, &QPushButton::clicked, this, &TWizardInterventiForm::reject);

  // Created after the pages and buttons, when the form is complete. The form is its parent and
  // deletes it.
  auto* host = new EventHandlerHost(context_, services_, this);
  host->HookSharedProcedures(this);
  UpdateWidgets();
}

// Defined here because the unique_ptr members need the full definitions of MeasureRow and ListPage
// to delete them, and those exist only in this source file.
TWizardInterventiForm::~TWizardInterventiForm() = default;

void TWizardInterventiForm::Guarded(const std::function<void()>& Run) { RunShowingError(services_, Run); }

// QDialog routes Esc and the window's close button here as well as Annulla, so any of them makes
// the logic undo the choices before the dialog closes. Fine goes through accept() and does not
// pass here.
void TWizardInterventiForm::reject() {
  Guarded([this] { logic_.Cancel(); });
  QDialog::reject();
}

// Makes one label with up to two links. The address is a two-character prefix and the catalogue
// key: r:TRAINATI6 opens the reference text of TRAINATI6 and c:TRAINATI6 its agency codes. The
// visible texts are escaped because the label is rich text.
QLabel* TWizardInterventiForm::LinksLabel(QWidget* Parent, const QString& Reference, const std::string& Key,
                                          const QString& AgencyCodes) {
  auto* links = new QLabel(Parent);
  links->setObjectName(QStringLiteral("cxLabelLINK") + Latin(Key));
  links->setTextFormat(Qt::RichText);
  QStringList parts;
  if (!Reference.isEmpty())
    parts << QStringLiteral("<a href=\"r:%1\">%2</a>").arg(Latin(Key), Reference.toHtmlEscaped());
  if (!AgencyCodes.isEmpty())
    parts << QStringLiteral("<a href=\"c:%1\">%2</a>").arg(Latin(Key), AgencyCodes.toHtmlEscaped());
  links->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;")));
  // The key is read from the clicked link and not captured. This lets UpdateWidgets put another
  // key into the text of the ECOBONUS2 label while this connection goes on working.
  connect(links, &QLabel::linkActivated, this, [this](const QString& Link) {
    const std::string key = Link.mid(2).toStdString();
    Guarded([&] {
      if (Link.startsWith(QLatin1String("r:"))) logic_.ReferenceLink(key);
      else logic_.CodeLink(key);
    });
  });
  return links;
}

// Creates the widgets but does not place them; the caller does that with PlaceRow. Campo is the
// DATI column of the check box, while Key is what the links look up, and the two can differ. The
// returned pointer belongs to rows_ and stays valid as the vector grows, since the vector holds
// pointers to the rows.
TWizardInterventiForm::MeasureRow* TWizardInterventiForm::AddMeasure(QWidget* Parent, const std::string& Campo,
                                                                     const QString& Caption,
                                                                     const QString& Reference,
                                                                     const std::string& Key,
                                                                     const QString& AgencyCodes) {
  auto row = std::make_unique<MeasureRow>();
  row->Check = new QCheckBox(Parent);
  row->Check->setObjectName(QStringLiteral("cxDBCheckBox") + Latin(Campo));
  binder_->BindCheck(row->Check, Campo);
  row->Caption = new QLabel(Caption, Parent);
  row->Caption->setWordWrap(true);
  row->Caption->setBuddy(row->Check);
  if (!Reference.isEmpty() || !AgencyCodes.isEmpty()) row->Links = LinksLabel(Parent, Reference, Key, AgencyCodes);
  rows_.push_back(std::move(row));
  return rows_.back().get();
}

// The object name comes from the field alone, so a second editor on the same field must be renamed
// by its caller.
QLineEdit* TWizardInterventiForm::SizeEditor(QWidget* Parent, const std::string& Field) {
  auto* editor = new QLineEdit(Parent);
  editor->setObjectName(QStringLiteral("cxDBTextEdit") + Latin(Field));
  editor->setFixedWidth(80);
  editor->setAlignment(Qt::AlignRight);
  binder_->BindText(editor, Field);
  return editor;
}

namespace {

// A measure's row in a grid: check box, caption over links, extras.
void PlaceRow(QGridLayout& Grid, int Row, QCheckBox* Check, QLabel* Caption, QLabel* Links, QWidget* Extra) {
  Grid.addWidget(Check, Row, 0, Qt::AlignTop);
  auto* text = new QVBoxLayout;
  text->setSpacing(1);
  text->addWidget(Caption);
  if (Links != nullptr) text->addWidget(Links);
  Grid.addLayout(text, Row, 1);
  if (Extra != nullptr) Grid.addWidget(Extra, Row, 2, Qt::AlignTop);
}

// Moves existing widgets into one box, so that hiding or disabling the box acts on all of them.
// The stretch at the end keeps them to the left.
QWidget* Inline(QWidget* Parent, std::initializer_list<QWidget*> Widgets) {
  auto* box = new QWidget(Parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : Widgets) {
    widget->setParent(box);
    layout->addWidget(widget);
  }
  layout->addStretch(1);
  return box;
}

}  // namespace

// The page is created without a parent; the stacked widget takes it over when it is added.
QWidget* TWizardInterventiForm::BuildFirstPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetTRAINANTI"));
  auto* layout = new QVBoxLayout(page);
  const auto group = [&](const QString& Caption, const char* Name) {
    auto* box = new QGroupBox(Caption, page);
    box->setObjectName(QString::fromLatin1(Name));
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(10);
    layout->addWidget(box);
    return std::make_pair(box, grid);
  };
  auto [eco, ecoGrid] = group(QStringLiteral("Ecobonus"), "cxGroupBoxECOBONUS");
  for (int n = 1; n <= 2; ++n) {
    const InterventionChoice& c = DrivingChoice(n);
    // The key and reference of ECOBONUS2 depend on the kind of building, so they come from the
    // logic and not from the constant table. The label is remembered because UpdateWidgets writes
    // it again.
    const std::string key = n == 2 ? logic_.Ecobonus2Key() : std::string(c.Campo);
    const QString reference = n == 2 ? logic_.Ecobonus2Reference() : Q(c.Reference);
    MeasureRow* row = AddMeasure(eco, std::string(c.Campo), Q(c.Caption), reference, key, Q(c.AgencyCodes));
    if (n == 2) ecobonus2Links_ = row->Links;
    PlaceRow(*ecoGrid, n - 1, row->Check, row->Caption, row->Links, nullptr);
  }
  auto [seismic, seismicGrid] = group(QStringLiteral("Sismabonus"), "cxGroupBoxSISMABONUS");
  const InterventionChoice& s = DrivingChoice(3);
  MeasureRow* row = AddMeasure(seismic, std::string(s.Campo), Q(s.Caption), Q(s.Reference), std::string(s.Campo),
                               Q(s.AgencyCodes));
  PlaceRow(*seismicGrid, 0, row->Check, row->Caption, row->Links, nullptr);
  // Caption and editor share one container so that UpdateWidgets can hide both with a single call
  // when the dossier has several units.
  otherUnits_ = new QWidget(seismic);
  auto* otherLayout = new QHBoxLayout(otherUnits_);
  otherLayout->setContentsMargins(0, 0, 0, 0);
  auto* otherCaption = new QLabel(QStringLiteral("Numero altre u.i. per calcolo massimale (ad esempio nel caso di "
                                                 "accorpamento di più unità a seguito di demolizione e "
                                                 "ricostruzione):"),
                                  otherUnits_);
  otherCaption->setWordWrap(true);
  QLineEdit* otherEditor = SizeEditor(otherUnits_, "NUMALTREUISISMABONUS");
  otherEditor->setToolTip(QStringLiteral("Specificare eventuali unità immobiliari aggiuntive su cui calcolare il "
                                         "limite di spesa (ad esempio nel caso di accorpamento di più unità)"));
  otherLayout->addWidget(otherCaption, 1);
  otherLayout->addWidget(otherEditor);
  seismicGrid->addWidget(otherUnits_, 1, 1, 1, 2);
  auto [other, otherGrid] = group(QStringLiteral("Altri bonus"), "cxGroupBoxALTRIBONUS");
  // With no reference and no codes AddMeasure creates no link label, so null is passed for it
  // below.
  row = AddMeasure(other, std::string(kAltriBonusField), Q(kAltriBonusCaption), {}, {}, {});
  PlaceRow(*otherGrid, 0, row->Check, row->Caption, nullptr, nullptr);
  layout->addStretch(1);
  return page;
}

// Builds either the common page or the unit page from the same twelve numbers. Both give their
// rows the same N, so one DrivenMeasureState from the logic governs the measure on both pages.
// They differ in the editors beside the caption: the common page has sizes and the number of
// charging points, the unit page has sizes and the choice of units.
QWidget* TWizardInterventiForm::BuildDrivenPage(bool Common) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(Common ? QStringLiteral("cxTabSheetTRAINATICOMUNI") : QStringLiteral("cxTabSheetTRAINATI"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* page = new QWidget(scroll);
  auto* grid = new QGridLayout(page);
  grid->setColumnStretch(1, 1);
  grid->setVerticalSpacing(8);
  grid->setHorizontalSpacing(10);
  int line = 0;
  for (int n = 1; n <= 12; ++n) {
    const InterventionChoice& c = Common ? DrivenCommonChoice(n) : DrivenUnitChoice(n);
    // A number without a check box of its own takes no grid line, which is why line is counted
    // apart from n.
    if (!c.HasCheckBox) continue;
    // The check box is bound to the page's own column, but the links use the unit form of the code
    // on both pages. The common row of measure 9 writes its common column and looks up its texts
    // under TRAINATI9.
    MeasureRow* row = AddMeasure(page, std::string(c.Campo), Q(c.Caption), Q(c.Reference),
                                 std::string(DrivenUnitChoice(n).Campo), Q(c.AgencyCodes));
    row->N = n;
    QList<QWidget*> extras;
    if (n == 6) {
      // The information button sits in a column of its own, beside the editors.
      auto* info = new QToolButton(page);
      info->setObjectName(Common ? QStringLiteral("cxButtonINFOCOMUNI6") : QStringLiteral("cxButtonINFO6"));
      info->setText(QStringLiteral("?"));
      info->setToolTip(QStringLiteral("Informazioni"));
      connect(info, &QToolButton::clicked, this, [this] { Guarded([this] { logic_.ShadingInfo(); }); });
      grid->addWidget(info, line, 3, Qt::AlignTop);
    }
    if (Common) {
      if (n == 9 || n == 10) {
        QLineEdit* editor = SizeEditor(page, n == 9 ? "FOTOVOLTAICOKW" : "ACCUMULOKW");
        // The unit page has an editor on the same field. The suffix keeps the two object names
        // apart for findChild.
        editor->setObjectName(editor->objectName() + QStringLiteral("COMUNI"));
        extras << editor << new QLabel(n == 9 ? QStringLiteral("kW") : QStringLiteral("kWh"), page);
      } else if (n == 11) {
        extras << new QLabel(QStringLiteral("Numero colonnine:"), page) << SizeEditor(page, "NUMCOLONNINE");
      }
    } else {
      if (n == 9 || n == 10) {
        QLineEdit* editor = SizeEditor(page, n == 9 ? "FOTOVOLTAICOKW" : "ACCUMULOKW");
        auto* unit = new QLabel(n == 9 ? QStringLiteral("kW") : QStringLiteral("kWh"), page);
        // The size widgets are collected one by one because their visibility follows a rule of its
        // own: a single dwelling shows them and hides the units editor, and a building does the
        // opposite.
        sizeWidgets_.push_back(editor);
        sizeWidgets_.push_back(unit);
        extras << editor << unit;
        if (n == 9) {
          auto* reduced = new QCheckBox(QStringLiteral("Limite spesa ridotto (Interventi art. 3 c. 1, lett. d) e) "
                                                       "f) DPR 380/2001)"),
                                        page);
          reduced->setObjectName(QStringLiteral("cxDBCheckBoxFVLIMITESPESARIDOTTO"));
          binder_->BindCheck(reduced, "FVLIMITESPESARIDOTTO");
          sizeWidgets_.push_back(reduced);
          // The check box takes the grid line below the measure, under its caption. The count at
          // the end of the loop moves on by two for this row, or the next measure would land on
          // top of it.
          grid->addWidget(reduced, line + 1, 1);
        }
      }
      // Measure 8 has no choice of units, so its place in unitEditors_ is not filled here.
      // UpdateWidgets tests the pointers before using them.
      if (n != 8) {
        auto* caption = new QLabel(QStringLiteral("Unità interessate:"), page);
        auto* units = new QLineEdit(page);
        units->setObjectName(QStringLiteral("cxButtonEdit") + Latin(std::string(c.Campo)));
        units->setReadOnly(true);
        units->setMinimumWidth(260);
        auto* choose = new QToolButton(page);
        choose->setObjectName(QStringLiteral("cxButtonEditButton") + Latin(std::string(c.Campo)));
        choose->setText(QStringLiteral("..."));
        // n is captured by value because the loop is long over when the button is clicked. The
        // editor is read-only and gets its text in UpdateWidgets from what the logic holds after
        // the choice.
        connect(choose, &QToolButton::clicked, this, [this, n] {
          Guarded([this, n] { logic_.ChooseUnits(n); });
          UpdateWidgets();
        });
        unitEditors_[n - 1] = units;
        // Only the units box goes into Extra, so UpdateWidgets can hide it without touching the
        // size editors in the same row.
        row->Extra = Inline(page, {caption, units, choose});
        extras << row->Extra;
      }
    }
    // PlaceRow takes one widget. No extras gives null and a single one is used as it is, while
    // several are wrapped in a box: on the unit page measure 9 has the editor, the kW label and
    // the units box.
    QWidget* extra = extras.isEmpty() ? nullptr : extras.size() == 1 ? extras.front() : nullptr;
    if (extras.size() > 1) {
      extra = new QWidget(page);
      auto* box = new QHBoxLayout(extra);
      box->setContentsMargins(0, 0, 0, 0);
      for (QWidget* widget : extras) {
        widget->setParent(extra);
        box->addWidget(widget);
      }
      box->addStretch(1);
    }
    PlaceRow(*grid, line, row->Check, row->Caption, row->Links, extra);
    line += n == 9 && !Common ? 2 : 1;
  }
  // The empty last row takes up the spare height, so the measures stay together at the top.
  grid->setRowStretch(line, 1);
  // Qt wants the layout to be in place before the widget is handed to the scroll area.
  scroll->setWidget(page);
  return scroll;
}

// Builds the toolbar and the view of one list. The common list is a flat table over a dataset
// model, whereas the units list is a tree grouped by unit, filled by hand in FillUnitsTree.
QWidget* TWizardInterventiForm::BuildListPage(WizardPage Page) {
  const bool common = Page == WizardPage::AltriComuni;
  auto* page = new QWidget;
  page->setObjectName(common ? QStringLiteral("cxTabSheetALTRICOMUNI") : QStringLiteral("cxTabSheetALTRIUNITA"));
  auto* layout = new QVBoxLayout(page);
  auto* tools = new QToolBar(page);
  tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto list = std::make_unique<ListPage>();
  QWidget* view = nullptr;
  if (common) {
    list->Grid = new QTableView(page);
    list->Grid->setObjectName(QStringLiteral("cxGridALTRIINTERVENTIDBTableView1"));
    // The model starts without a dataset; UpdateWidgets attaches the logic's list to it.
    commonModel_ = new DatasetTableModel(nullptr, list->Grid);
    commonModel_->SetColumns({{QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"),
                               QStringLiteral("Descrizione")}});
    list->Grid->setModel(commonModel_);
    list->Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    list->Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->Grid->horizontalHeader()->setStretchLastSection(true);
    list->Grid->verticalHeader()->hide();
    // Must follow setModel, which gives the grid a new selection model.
    BindCurrentRow(*commonModel_, *list->Grid->selectionModel());
    connect(list->Grid, &QTableView::doubleClicked, this, [this] { ListCommand(WizardPage::AltriComuni, kDetail); });
    view = list->Grid;
  } else {
    list->Tree = new QTreeWidget(page);
    list->Tree->setObjectName(QStringLiteral("cxGridALTRIINTERVENTI_UNITADBTableView1"));
    list->Tree->setHeaderLabels({QStringLiteral("Descrizione")});
    connect(list->Tree, &QTreeWidget::itemSelectionChanged, this, [this] { FollowUnitsTree(); });
    connect(list->Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) {
      // A group heading has no parent and stands for no row, so a double click on it opens
      // nothing.
      if (Item != nullptr && Item->parent() != nullptr) ListCommand(WizardPage::AltriUnita, kDetail);
    });
    view = list->Tree;
  }
  // The same QAction objects serve the toolbar and the context menu, so enabling or disabling one
  // changes both places.
  view->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (int command = 0; command < 4; ++command) {
    QAction* action = tools->addAction(QString::fromUtf8(kListCommands[command]));
    // The first digit is the list and the second the command: Action13 is the detail of the common
    // list, Action20 appends on the units list.
    action->setObjectName(QStringLiteral("Action%1%2").arg(common ? 1 : 2).arg(command));
    connect(action, &QAction::triggered, this, [this, Page, command] { ListCommand(Page, command); });
    view->addAction(action);
    list->Actions[command] = action;
  }
  layout->addWidget(tools);
  layout->addWidget(view, 1);
  lists_[common ? 0 : 1] = std::move(list);
  return page;
}

// Rebuilds the tree from the units list on each update, so appended, changed and deleted rows
// appear without any tracking. A missing or closed list leaves it empty.
void TWizardInterventiForm::FillUnitsTree() {
  QTreeWidget* tree = lists_[1]->Tree;
  // Clearing the tree and setting its current item would otherwise fire itemSelectionChanged, and
  // FollowUnitsTree would move the table while it is being read.
  const QSignalBlocker blocker(tree);
  tree->clear();
  corvane::TCorvaneTable* units = logic_.UnitsList();
  if (units == nullptr || !units->Active()) return;
  // The map orders the groups by unit id, while the rows within a group keep the table's order.
  std::map<int64_t, std::vector<std::pair<int64_t, QString>>> groups;
  for (units->First(); !units->Eof(); units->Next())
    groups[units->FieldByName("IDUNITA")->AsLargeInt()].emplace_back(
        units->FieldByName("IDUNICO")->AsLargeInt(), QString::fromStdString(units->FieldByName("DESCRIZIONE")->AsString()));
  // The scan leaves the table at its end, so it is put back on a row. That row can differ from the
  // one selected in the tree: with rows for units 7 and 3 in that order, the table stands on unit
  // 7 and the tree selects the row of unit 3. ListCommand settles the difference before it acts.
  units->First();
  for (const auto& [unit, rows] : groups) {
    auto* group = new QTreeWidgetItem(tree, {logic_.UnitGroupText(unit)});
    QFont font = group->font(0);
    font.setBold(true);
    group->setFont(0, font);
    for (const auto& [id, description] : rows) {
      auto* item = new QTreeWidgetItem(group, {description});
      // The row's IDUNICO travels with the item, and FollowUnitsTree finds the table row by it.
      item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(id));
    }
  }
  tree->expandAll();
  if (tree->topLevelItemCount() > 0 && tree->topLevelItem(0)->childCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
}

// Moves the table's cursor to the row selected in the tree. With no selection, or with a group
// heading selected, the cursor stays where it was.
void TWizardInterventiForm::FollowUnitsTree() {
  corvane::TCorvaneTable* units = logic_.UnitsList();
  QTreeWidgetItem* item = lists_[1]->Tree->currentItem();
  if (units == nullptr || item == nullptr || item->parent() == nullptr) return;
  Guarded([&] {
    units->Locate("IDUNICO", corvane::TVariant(static_cast<int64_t>(item->data(0, Qt::UserRole).toLongLong())), {});
  });
}

void TWizardInterventiForm::ListCommand(WizardPage Page, int Command) {
  // The logic works on the current row of the table, and FillUnitsTree may have left that apart
  // from the selected item. Without this step, Elimina could act on a different row from the one
  // highlighted.
  if (Page == WizardPage::AltriUnita) FollowUnitsTree();
  Guarded([&] {
    switch (Command) {
      case kAppend: logic_.Append(Page); break;
      case kDelete: logic_.Delete(Page); break;
      case kDuplicate: logic_.Duplicate(Page); break;
      // The detail command falls here, from the toolbar, the menu and the double clicks alike.
      default: logic_.ShowDetail(Page); break;
    }
  });
  UpdateWidgets();
}

// Copies the logic's state into the widgets and decides nothing itself. It can be called at any
// time once the constructor has built all the pages.
void TWizardInterventiForm::UpdateWidgets() {
  const WizardPage page = logic_.Current();
  pages_->setCurrentIndex(static_cast<int>(page));
  title_->setText(InterventionsWizard::PageTitle(page));
  description_->setText(logic_.PageDescription(page));
  back_->setEnabled(logic_.CanGoBack());
  next_->setEnabled(logic_.CanGoNext());
  for (const auto& row : rows_) {
    if (row->N == 0) continue;
    const DrivenMeasureState& state = logic_.Measure(row->N);
    // The casts give the list a single element type. Links can be null, as can Extra on the common
    // page and for measure 8.
    for (QWidget* widget : {static_cast<QWidget*>(row->Check), static_cast<QWidget*>(row->Caption),
                            static_cast<QWidget*>(row->Links), row->Extra})
      if (widget != nullptr) widget->setEnabled(state.Enabled);
    // Rich text keeps its link colour when disabled: the links go grey.
    if (row->Links != nullptr) {
      // The original text is stored once, the first time the row is updated, and the grey version
      // is derived from it each time. Starting from the label's current text would add another
      // style at every update and leave no way back to the normal colour.
      if (!row->Links->property("arvLinks").isValid()) row->Links->setProperty("arvLinks", row->Links->text());
      const QString links = row->Links->property("arvLinks").toString();
      row->Links->setText(state.Enabled ? links
                                        : QString(links).replace(QStringLiteral("<a "),
                                                                 QStringLiteral("<a style=\"color:#a0a0a0\" ")));
    }
    if (row->Extra != nullptr) row->Extra->setVisible(logic_.UnitEditorsVisible());
  }
  // The shading sheet's button follows its measure.
  for (const char* name : {"cxButtonINFOCOMUNI6", "cxButtonINFO6"})
    if (auto* info = findChild<QToolButton*>(QLatin1String(name))) info->setEnabled(logic_.Measure(6).Enabled);
  for (int n = 1; n <= 12; ++n)
    if (unitEditors_[n - 1] != nullptr) unitEditors_[n - 1]->setText(logic_.Measure(n).Units);
  for (QWidget* widget : sizeWidgets_) widget->setVisible(logic_.SizeEditorsVisible());
  // The number of additional units matters for a single dwelling only; a building has its own list
  // of units.
  otherUnits_->setVisible(!logic_.MultiUnit());
  // Writes key and reference again at each update because both come from the logic. The ECOBONUS2
  // row has N 0, so the greying above does not interfere with this text.
  if (ecobonus2Links_ != nullptr) {
    const InterventionChoice& c = DrivingChoice(2);
    // The three texts go into one arg() call, which replaces the markers in a single pass; a
    // percent sign and digit inside a reference would not be taken for a marker.
    ecobonus2Links_->setText(QStringLiteral("<a href=\"r:%1\">%2</a>&nbsp;&nbsp;&nbsp;&nbsp;<a href=\"c:%1\">%3</a>")
                                 .arg(Latin(logic_.Ecobonus2Key()), logic_.Ecobonus2Reference().toHtmlEscaped(),
                                      Q(c.AgencyCodes).toHtmlEscaped()));
  }
  // The list is attached again only when the logic has a different table object, so an ordinary
  // update leaves the grid's dataset alone.
  if (commonModel_->DataSet() != logic_.CommonList()) commonModel_->SetDataSet(logic_.CommonList());
  FillUnitsTree();
  for (int i = 0; i < 2; ++i) {
    const WizardPage listPage = i == 0 ? WizardPage::AltriComuni : WizardPage::AltriUnita;
    lists_[i]->Actions[kAppend]->setEnabled(logic_.CanAppend() && logic_.ListLoaded());
    const bool rows = logic_.CanEditRows(listPage);
    // Deleting needs just a row to work on. Duplicating and opening the detail also require that
    // the logic allows appending.
    lists_[i]->Actions[kDelete]->setEnabled(rows);
    lists_[i]->Actions[kDuplicate]->setEnabled(rows && logic_.CanAppend());
    lists_[i]->Actions[kDetail]->setEnabled(rows && logic_.CanAppend());
  }
}

// Runs the wizard once and answers whether it ended with Fine; the answer comes from the logic,
// not from the value of exec().
bool RunInterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, WizardDialogs Dialogs,
                            QWidget* Parent) {
  InterventionsWizard logic(Context, Services, Doc, std::move(Dialogs));
  // Comes before the form is created, whose constructor already asks the logic for the current
  // page, the lists and the ECOBONUS2 texts. The form is declared after the logic and is therefore
  // destroyed before it.
  logic.FormShow();
  TWizardInterventiForm form(Context, Services, Doc, logic, Parent);
  form.exec();
  return logic.Result();
}

}  // namespace arv::interventions
