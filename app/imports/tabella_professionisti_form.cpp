/*
 * Builds and runs the modal register of professionals: a grid of records beside a three-tab
 * detail, used either for editing or for picking. ProfessionalsRegisterLogic owns the records, the
 * grid's model and the selection, and the form connects widgets to it. source_ links the
 * register's dataset to the editors, which DetailBuilder creates and FieldBinder binds. The logic
 * reports changes through RecordsChanged, and user commands reach it through Guarded. Construction
 * and teardown depend on order, because the widgets use objects that the logic owns.
 */
#include "app/imports/tabella_professionisti_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <initializer_list>

#include "app/store/message_boxes.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// The empty first entry lets the user set the field back to no value.
const QStringList kSexes = {QString(), QStringLiteral("FEMMINILE"), QStringLiteral("MASCHILE")};
const QStringList kDocuments = {QStringLiteral("Carta d'identità"), QStringLiteral("Passaporto"),
                                QStringLiteral("Patente auto")};
const QStringList kTitles = {QStringLiteral("Agente Immobiliare"), QStringLiteral("Architetto"),
                             QStringLiteral("Dottore Agronomo"),   QStringLiteral("Geometra"),
                             QStringLiteral("Ingegnere"),          QStringLiteral("Perito Agrario"),
                             QStringLiteral("Perito Edile"),       QStringLiteral("Perito Industriale")};
// Suggested rolls; the field takes any text.
const QStringList kRolls = {
    QStringLiteral("Ordine degli Ingegneri della Provincia di "),
    QStringLiteral("Ordine degli Architetti, Pianificatori, Paesaggisti e Conservatori della Provincia di "),
    QStringLiteral("Collegio dei Geometri e Geometri Laureati della Provincia di "),
    QStringLiteral("Collegio dei Periti Industriali e dei Periti Industriali Laureati della Provincia di "),
    QStringLiteral("Collegio dei Periti Agrari e dei Periti Agrari Laureati della Provincia di "),
    QStringLiteral("Ordine dei Dottori Agronomi e dei Dottori Forestali della Provincia di "),
    QStringLiteral("Collegio degli Agrotecnici e degli Agrotecnici Laureati della Provincia di ")};

// Builds the bound editors of one detail tab, a row of a form layout at a
// time; every editor is named after its field.
class DetailBuilder {
 public:
  DetailBuilder(QWidget* Page, FieldBinder& Binder, corvane::TDataSet* Towns)
      : page_(Page), binder_(Binder), towns_(Towns) {}

  // Width 0 leaves the editor unbounded, which Row reads as permission to grow when the editor
  // comes first. A null Hint attaches no command.
  QLineEdit* Text(const char* Field, int Width = 0, const char* Hint = nullptr) {
    auto* edit = new QLineEdit(page_);
    Name(edit, Field);
    if (Width > 0) edit->setMaximumWidth(Width);
    binder_.BindText(edit, Field);
    if (Hint != nullptr) FieldBinder::SetHintCommand(edit, QString::fromLatin1(Hint));
    return edit;
  }
  // A town picked from the municipalities (free text without them).
  QComboBox* Town(const char* Field, const char* Hint) {
    auto* combo = new QComboBox(page_);
    Name(combo, Field);
    combo->setMinimumWidth(220);
    if (towns_ != nullptr) {
      binder_.BindLookupCombo(combo, Field, *towns_, "COMUNE");
      // Created after the binding so that it completes over the model the combo has by then. The
      // combo is its parent and deletes it.
      auto* completer = new QCompleter(combo->model(), combo);
      completer->setCaseSensitivity(Qt::CaseInsensitive);
      completer->setCompletionMode(QCompleter::PopupCompletion);
      combo->setCompleter(completer);
    } else {
      combo->setEditable(true);
    }
    FieldBinder::SetHintCommand(combo, QString::fromLatin1(Hint));
    return combo;
  }
  // A text with a list of choices.
  QComboBox* Choice(const char* Field, const QStringList& Items, int Width = 0) {
    auto* combo = new QComboBox(page_);
    Name(combo, Field);
    if (Width > 0) combo->setMaximumWidth(Width);
    // Binds first against the closed table with no lookup field, then adds the fixed items by
    // hand.
    FieldBinding* binding = binder_.BindLookupCombo(combo, Field, noList_, "");
    {
      // Adding items to an empty combo selects the first one and signals a change. Blocked, that
      // change cannot reach the binding as if the user had made the choice.
      const QSignalBlocker quiet(combo);
      combo->addItems(Items);
    }
    // addItems has left the first item current, so the record's own value must be shown again.
    // Without this, a record with no document type would appear as "Carta d'identità".
    binding->Refresh();
    return combo;
  }
  // The width limit also tells Row not to stretch a date that comes first, so "Nato il:" ends in
  // free room.
  QDateEdit* Date(const char* Field) {
    auto* edit = new QDateEdit(page_);
    Name(edit, Field);
    edit->setCalendarPopup(true);
    edit->setMaximumWidth(130);
    binder_.BindDate(edit, Field);
    return edit;
  }
  QCheckBox* Check(const char* Field, const QString& Caption, const QString& Tip) {
    auto* box = new QCheckBox(Caption, page_);
    Name(box, Field);
    box->setToolTip(Tip);
    binder_.BindCheck(box, Field);
    return box;
  }
  QLabel* Label(const char* Caption) { return new QLabel(QString::fromUtf8(Caption), page_); }
  // One row of Form: the caption, then the widgets side by side; the first
  // takes the room left unless its width is bounded, else the row ends in
  // free room.
  static void Row(QFormLayout* Form, const char* Caption, std::initializer_list<QWidget*> Widgets) {
    auto* row = new QHBoxLayout;
    // A widget with no maximum width reports QWIDGETSIZE_MAX. The "Cognome:" editor therefore
    // grows, while "Telefono:", limited to 200, is followed by a stretch. The size test comes
    // first so that an empty list is not dereferenced.
    const bool grows = Widgets.size() > 0 && (*Widgets.begin())->maximumWidth() == QWIDGETSIZE_MAX;
    bool first = true;
    for (QWidget* w : Widgets) {
      row->addWidget(w, first && grows ? 1 : 0);
      first = false;
    }
    if (!grows) row->addStretch(1);
    Form->addRow(QString::fromUtf8(Caption), row);
  }

 private:
  // The hint commands name fields by these same strings, for example LDIRES in
  // "TROVACAP;LDIRES;CAPDIRES".
  static void Name(QWidget* Editor, const char* Field) { Editor->setObjectName(QString::fromLatin1(Field)); }

  QWidget* page_;
  // Held by reference, so the binder must outlive the builder; each Build method declares it
  // first.
  FieldBinder& binder_;
  // May be null, as in BuildContacts, which has no town editor.
  corvane::TDataSet* towns_;
  // A closed table: a choice list comes from its items, not from a table.
  corvane::TCorvaneTable noList_{nullptr};
};

// With a parent, the form becomes that widget's layout. With null it has no owner until the caller
// adds it to another layout.
QFormLayout* NewForm(QWidget* Parent) {
  auto* form = new QFormLayout(Parent);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return form;
}

// The layout positions the box and the caller fills it, normally by passing the result to NewForm.
QGroupBox* NewGroup(const char* Caption, QWidget* Page, QVBoxLayout* Into) {
  auto* group = new QGroupBox(QString::fromUtf8(Caption), Page);
  Into->addWidget(group);
  return group;
}

}  // namespace

TTabellaProfessionistiForm::TTabellaProfessionistiForm(AppContext& Context, IAppServices& Services,
                                                       corvane::TDataSet* Target, QWidget* Parent)
    : QDialog(Parent),
      context_(Context),
      services_(Services),
      logic_(std::make_unique<ProfessionalsRegisterLogic>(Context, Services, Target)),
      source_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("TabellaProfessionistiForm"));
  setWindowTitle(QStringLiteral("Tabella professionisti"));
  // Runs before the form takes the dataset, the model or the picking state from the logic.
  logic_->FormShow();
  source_->SetDataSet(&logic_->Professionisti());

  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridPROFESSIONISTIDBTableView1"));
  grid_->setModel(&logic_->Model());
  // Must follow setModel, which installs a selection model of its own; Qt also refuses a selection
  // model that belongs to another model. Sharing the logic's object lets its commands see which
  // rows are selected.
  grid_->setSelectionModel(&logic_->Selection());
  // Records are changed in the detail editors, so the grid itself is read-only.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setMinimumWidth(260);
  HideOtherColumns();
  // A reset makes the header set up its columns again, so the hiding is repeated each time.
  connect(&logic_->Model(), &QAbstractItemModel::modelReset, this, [this] { HideOtherColumns(); });
  // A double click acts as OK while picking and does nothing in the editing mode.
  connect(grid_, &QAbstractItemView::doubleClicked, this, [this] {
    if (logic_->Picking()) Pick();
  });

  detail_ = new QTabWidget(this);
  detail_->setObjectName(QStringLiteral("cxPageControlDETTAGLIO"));
  // The pages are created without a parent; addTab takes them over, so deleting detail_ deletes
  // the editors too.
  detail_->addTab(BuildPersonal(), QStringLiteral("Dati anagrafici"));
  detail_->addTab(BuildProfessional(), QStringLiteral("Dati professionista"));
  detail_->addTab(BuildContacts(), QStringLiteral("Contatti e recapiti"));

  // The popup, for editing only.
  if (!logic_->Picking()) {
    popup_ = new QMenu(grid_);
    popup_->setObjectName(QStringLiteral("PopupMenuPROFESSIONISTI"));
    // Adds one menu command. Run is copied into the connection because the parameter is gone once
    // this lambda returns, long before the user clicks. Guarded turns an exception from the
    // command into a message.
    const auto item = [this](const char* Name, const char* Caption, std::function<void()> Run) {
      QAction* action = popup_->addAction(QString::fromUtf8(Caption));
      action->setObjectName(QLatin1String(Name));
      connect(action, &QAction::triggered, this, [this, Run] { Guarded(Run); });
    };
    item("MenuItemAPPENDI", "Appendi", [this] { logic_->MenuItemAPPENDIClick(); });
    item("MenuItemELIMINA", "Elimina", [this] { logic_->MenuItemELIMINAClick(); });
    popup_->addSeparator();
    item("ImportadaROZUDavodiTecnico1", "Importa da KEVO Studio Tecnico ...",
         [this] { logic_->ImportadaROZUDavodiTecnico1Click(); });
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the position is relative to the viewport. Mapping it from the grid
    // itself would shift the menu by the height of the column header.
    connect(grid_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { popup_->popup(grid_->viewport()->mapToGlobal(At)); });
  }

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  // Editing has nothing to confirm, so that mode leaves just the close button, whose caption comes
  // from the logic.
  ok_->setVisible(logic_->Picking());
  connect(ok_, &QPushButton::clicked, this, [this] { Pick(); });
  close_ = new QPushButton(logic_->CloseCaption(), this);
  close_->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(close_);

  auto* panes = new QHBoxLayout;
  // While picking, the grid shares the width with the detail, or takes it all if the detail is
  // hidden. When editing it has stretch 0 and the detail gets the spare width.
  panes->addWidget(grid_, logic_->Picking() ? 1 : 0);
  panes->addWidget(detail_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(panes, 1);
  layout->addLayout(buttons);
  // Connected once the detail exists. The direct call that follows sets the starting state, since
  // no earlier change was reported to the form.
  logic_->RecordsChanged = [this] { UpdateDetail(); };
  UpdateDetail();

  // Comes last among the widgets, so the editors already have their names, bindings and hint
  // commands when the host hooks the form.
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(logic_->Picking() ? 420 : 920, 600);
}

// Left to Qt, the child widgets would be deleted in the base class destructor, after the members
// logic_ and source_ are gone. They are deleted by hand here while the dataset, model and
// selection they use still exist.
TTabellaProfessionistiForm::~TTabellaProfessionistiForm() {
  // The host and the bindings go before the register they show.
  logic_->RecordsChanged = nullptr;
  delete host_;
  // Detaches the editors from the dataset before they are destroyed, so that they go without a
  // current record behind them.
  source_->SetDataSet(nullptr);
  delete detail_;
  detail_ = nullptr;
  // The popup menu is a child of the grid and is deleted with it.
  delete grid_;
  grid_ = nullptr;
}

// Returns a page without a parent; the tab widget becomes its owner. The town combos use the
// shared municipalities table from the context.
QWidget* TTabellaProfessionistiForm::BuildPersonal() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetANAGRAFICI"));
  FieldBinder binder(*source_);
  DetailBuilder b(page, binder, context_.CorvaneTableCOMUNIFORLOOKUP);
  QFormLayout* form = NewForm(page);
  DetailBuilder::Row(form, "Cognome:", {b.Text("COGNOME-RAGSOC")});
  DetailBuilder::Row(form, "Nome:", {b.Text("NOME")});
  DetailBuilder::Row(form, "Nato a:",
                     {b.Town("LDINAS", "TROVAPROVINCIA;LDINAS;PDINAS"), b.Label("Prov.:"), b.Text("PDINAS", 40)});
  DetailBuilder::Row(form, "Nato il:", {b.Date("DDINAS"), b.Label("Sesso:"), b.Choice("SESSO", kSexes, 130)});
  // The command string repeats the names of fields edited in this tab, from COGNOME-RAGSOC to
  // CALCCODICE. Renaming one of them means changing it here as well as in its editor.
  DetailBuilder::Row(form, "Codice fiscale:",
                     {b.Text("CODFIS", 0, "CALCOLACF;COGNOME-RAGSOC;NOME;LDINAS;SESSO;DDINAS;CODFIS;CALCCODICE"),
                      b.Check("CALCCODICE", QStringLiteral("Automatico"),
                              QStringLiteral("Calcolo codice fiscale in automatico"))});
  DetailBuilder::Row(form, "Residente a:",
                     {b.Town("LDIRES", "TROVAPROVINCIA;LDIRES;PDIRES"), b.Label("Prov.:"), b.Text("PDIRES", 40),
                      b.Label("C.A.P.:"), b.Text("CAPDIRES", 64, "TROVACAP;LDIRES;CAPDIRES")});
  DetailBuilder::Row(form, "Indirizzo:", {b.Text("IDIRES"), b.Label("Num. civico:"), b.Text("NCIVICODIRES", 70)});
  DetailBuilder::Row(form, "Documento:", {b.Choice("TIPODOC", kDocuments), b.Label("Numero:"), b.Text("NUMDOC", 140)});
  DetailBuilder::Row(form, "Rilasciato da:", {b.Text("AUTDOC"), b.Label("il:"), b.Date("DATADOC")});
  return page;
}

QWidget* TTabellaProfessionistiForm::BuildProfessional() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetPROFESSIONISTA"));
  FieldBinder binder(*source_);
  DetailBuilder b(page, binder, context_.CorvaneTableCOMUNIFORLOOKUP);
  auto* column = new QVBoxLayout(page);
  // Made without a parent because column is already the page's layout, and a widget can have just
  // one. addLayout then gives the form its owner.
  QFormLayout* form = NewForm(nullptr);
  column->addLayout(form);
  DetailBuilder::Row(form, "Titolo professionale:",
                     {b.Choice("TITOLOPROFESSIONALE", kTitles), b.Label("Partita IVA:"),
                      b.Text("PIVA", 130, "VERIFICAPIVA;PIVA")});
  QFormLayout* office = NewForm(NewGroup("Sede studio", page, column));
  DetailBuilder::Row(office, "Comune:",
                     {b.Town("LSEDELEG", "TROVAPROVINCIA;LSEDELEG;PSEDELEG"), b.Label("Prov.:"), b.Text("PSEDELEG", 40),
                      b.Label("C.A.P.:"), b.Text("CAPSEDELEG", 64, "TROVACAP;LSEDELEG;CAPSEDELEG")});
  DetailBuilder::Row(office, "Indirizzo:",
                     {b.Text("ISEDELEG"), b.Label("Num. civico:"), b.Text("NCIVICOSEDELEG", 70)});
  QFormLayout* roll = NewForm(NewGroup("Iscrizione all'albo", page, column));
  // The suggestions end in "di " so that the user can pick one and type the province after it.
  DetailBuilder::Row(roll, "Albo:", {b.Choice("ALBO", kRolls)});
  DetailBuilder::Row(roll, "Numero:", {b.Text("NUMEROALBO", 120), b.Label("Data:"), b.Date("DATAALBO")});
  QFormLayout* insurance = NewForm(NewGroup("Assicurazione professionale", page, column));
  DetailBuilder::Row(insurance, "Compagnia:", {b.Text("ASSICURAZIONEPRESSO")});
  DetailBuilder::Row(insurance, "Polizza n.:",
                     {b.Text("ASSICURAZIONENUMERO"), b.Label("Data:"), b.Date("ASSICURAZIONEDATA"),
                      b.Label("Massimale:"), b.Text("ASSICURAZIONEMASSIMALE", 140)});
  // Repeats the rows of the group above on a separate set of ASSICURAZIONESB fields, so the two
  // policies are stored independently, and adds who authorised the insurer.
  QFormLayout* superbonus = NewForm(NewGroup("Assicurazione Superbonus", page, column));
  DetailBuilder::Row(superbonus, "Compagnia:", {b.Text("ASSICURAZIONESBPRESSO")});
  DetailBuilder::Row(superbonus, "Polizza n.:",
                     {b.Text("ASSICURAZIONESBNUMERO"), b.Label("Data:"), b.Date("ASSICURAZIONESBDATA"),
                      b.Label("Massimale:"), b.Text("ASSICURAZIONESBMASSIMALE", 140)});
  DetailBuilder::Row(superbonus, "Autorizzata da:", {b.Text("ASSICURAZIONESBAUTORIZZATADA")});
  column->addStretch(1);
  return page;
}

QWidget* TTabellaProfessionistiForm::BuildContacts() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("cxTabSheetCONTATTI"));
  FieldBinder binder(*source_);
  // No town is edited on this tab, so the builder gets no municipalities.
  DetailBuilder b(page, binder, nullptr);
  QFormLayout* form = NewForm(page);
  DetailBuilder::Row(form, "Telefono:", {b.Text("TELEFONO", 200), b.Label("Fax:"), b.Text("FAX", 200)});
  DetailBuilder::Row(form, "E-mail:", {b.Text("EMAIL")});
  DetailBuilder::Row(form, "PEC:", {b.Text("PEC")});
  DetailBuilder::Row(form, "Sito web:", {b.Text("SITOWEB")});
  return page;
}

void TTabellaProfessionistiForm::UpdateDetail() {
  // detail_ is null once the destructor has deleted it, and a late call must then do nothing.
  if (detail_ != nullptr) detail_->setVisible(logic_->DetailVisible());
}

// Leaves visible just the column the model names as its description. The loop also sets that
// column to shown, so the result does not depend on what was hidden before.
void TTabellaProfessionistiForm::HideOtherColumns() {
  const int shown = logic_->Model().DescriptionColumn();
  for (int c = 0; c < logic_->Model().columnCount(); ++c) grid_->setColumnHidden(c, c != shown);
}

void TTabellaProfessionistiForm::Pick() {
  // The register closes after a copy, also after one that failed.
  bool close = true;
  // If the click throws, the assignment does not happen: Guarded shows the error, close is still
  // true and the dialog ends. A plain false from the logic keeps it open for another choice.
  Guarded([this, &close] { close = logic_->cxButtonOKClick(); });
  if (close) accept();
}

// Keeps exceptions from passing through Qt's event loop, which does not support them. It handles
// std::exception and its descendants, and reads the message as UTF-8.
void TTabellaProfessionistiForm::Guarded(const std::function<void()>& Run) {
  try {
    Run();
  } catch (const std::exception& e) {
    ShowError(services_, QString::fromUtf8(e.what()));
  }
}

// OK, the close button, Escape and the window's close box all end here through accept or reject,
// so FormClose is called from this one place. If it throws, the error is shown and the dialog
// still closes.
void TTabellaProfessionistiForm::done(int Result) {
  Guarded([this] { logic_->FormClose(); });
  QDialog::done(Result);
}

// Blocks until the dialog is closed and drops its result, so the caller cannot tell from this call
// whether a record was picked.
void ShowProfessionalsRegister(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target,
                               QWidget* Parent) {
  TTabellaProfessionistiForm form(Context, Services, Target, Parent);
  form.exec();
}

}  // namespace arv
