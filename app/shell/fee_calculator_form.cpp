/*
 * Lays out the fee calculator dialog and ties its widgets to the two tables that
 * CalcolaCompensiLogic opens. Text boxes and check boxes go through the binder to COMPENSI, while
 * the building type combo is written and read back by hand. A change in COMPENSI comes back
 * through the data source to ApplyEnabled, which refreshes the enabled state and the combo. The
 * logic must have opened its tables before anything is bound, and the destructor undoes the links
 * in a fixed order.
 */
#include "app/shell/fee_calculator_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/shell/frame_tools.h"
#include "app/shell/posting_binder.h"
#include "app/shell/show_errors.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/event_handler_host.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// One captioned text box. Field is at once the COMPENSI column, the widget's object name and its
// key for Editor(), so renaming it affects all three.
struct FeeInput {
  const char* Caption;
  const char* Field;
  bool ReadOnly;  // computed by "Calcola"
};
constexpr FeeInput kCostInputs[] = {{"COSTO DI COSTRUZIONE:", "COSTOCOSTRUZIONE", false},
                                    {"INCIDENZA IMPIANTI TERMICI:", "INCIDENZAIMP", false},
                                    {"INCIDENZA OPERE STRUTTURALI:", "INCIDENZASTR", false}};
constexpr FeeInput kExistingInputs[] = {{"OPERE STRUTTURALI:", "ESISTENTESTRU", true},
                                        {"OPERE IMPIANTISTICHE:", "ESISTENTEIMPIANTOT", true},
                                        {"OPERE EDILI:", "ESISTENTEEDILI", true}};
constexpr FeeInput kNewInputs[] = {{"IMPIANTI ELETTRICI:", "NUOVEIMPIANTOE", false},
                                   {"IMPIANTI TERMICI:", "NUOVEIMPIANTOT", false},
                                   {"OPERE EDILI:", "NUOVEEDILI", false},
                                   {"OPERE STRUTTURALI:", "NUOVESTRU", false}};
constexpr FeeInput kTotalInputs[] = {{"ALIQUOTA SPESE:", "SPESEPERC", false},
                                     {"TOTALE PRESTAZIONI:", "TOTALEPRESTAZIONI", true},
                                     {"ALIQUOTA CASSA DI PREVIDENZA:", "CASSAPREVIDENZAPERC", false},
                                     {"CASSA DI PREVIDENZA:", "CASSAPREVIDENZAIMPORTO", true},
                                     {"TOTALE:", "TOTALE", true}};
// Grid column widths in pixels, by field name. A name the model does not have is skipped.
constexpr std::pair<const char*, int> kRowColumnWidths[] = {{"SIGLA", 50}, {"DESCRIZIONE", 250}, {"V", 80},
                                                           {"P", 62},     {"G", 44},            {"Q", 48},
                                                           {"CP", 76},    {"S", 70},            {"CPS", 80}};
// The columns of the rows' grid that stay hidden.
constexpr const char* kHiddenRowFields[] = {"ORDINE", "IDUNICO", "TIPO", "CALCOLO"};

// Turns the note's own [B] marks and line breaks into HTML. Escaping comes first; done last, it
// would also escape the tags inserted here and show them as text.
QString NoteHtml() {
  QString note = QString::fromUtf8(kFeeCalculatorNote).toHtmlEscaped();
  note.replace(QStringLiteral("[B]"), QStringLiteral("<b>")).replace(QStringLiteral("[/B]"), QStringLiteral("</b>"));
  note.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  return note;
}

}  // namespace

TCalcolaCompensiForm::TCalcolaCompensiForm(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                                           IDossierWindow* Window, QWidget* Parent)
    : QDialog(Parent),
      services_(Services),
      logic_(std::make_unique<CalcolaCompensiLogic>(Context, Services, Documents, Window)),
      compensi_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("CalcolaCompensiForm"));
  setWindowTitle(QStringLiteral("Calcola compensi professionali standard secondo linee guida RPT"));
  // Creates and opens the tables. Compensi() and Righe() dereference pointers that are null until
  // this has run, so it precedes every use of them below.
  logic_->FormShow();
  compensi_->SetDataSet(&logic_->Compensi());
  binder_ = new PostingBinder(*compensi_, Services, this);

  // Adds one bound, right-aligned box per list entry. List is a template parameter because the
  // input arrays differ in length and therefore in type.
  const auto inputs = [this](QFormLayout* Form, const auto& List) {
    for (const FeeInput& input : List) {
      auto* edit = new QLineEdit;
      edit->setObjectName(QLatin1String(input.Field));
      edit->setAlignment(Qt::AlignRight);
      edit->setReadOnly(input.ReadOnly);
      binder_->BindText(edit, input.Field);
      editors_.insert(QLatin1String(input.Field), edit);
      Form->addRow(QString::fromUtf8(input.Caption), edit);
    }
  };
  auto* left = new QVBoxLayout;
  auto* flags = new QFormLayout;
  for (const auto& [field, caption] : {std::pair{"SISMABONUS", "Calcola compensi per SISMABONUS"},
                                       std::pair{"ECOBONUS", "Calcola compensi per ECOBONUS"}}) {
    auto* check = new QCheckBox(QString::fromLatin1(caption));
    check->setObjectName(QLatin1String(field));
    binder_->BindCheck(check, field);
    editors_.insert(QLatin1String(field), check);
    flags->addRow(check);
  }
  // Not bound through the binder: the item data carries the TIPOLOGIA code, SetTipologia stores it
  // and ApplyEnabled shows the stored value again.
  tipologia_ = new QComboBox;
  tipologia_->setObjectName(QStringLiteral("TIPOLOGIA"));
  tipologia_->addItem(QStringLiteral("Condominio"), kTipologiaCondominio);
  tipologia_->addItem(QStringLiteral("Edificio unifamiliare "), kTipologiaUnifamiliare);
  editors_.insert(QStringLiteral("TIPOLOGIA"), tipologia_);
  flags->addRow(QStringLiteral("Tipologia:"), tipologia_);
  auto* units = new QLineEdit;
  units->setObjectName(QStringLiteral("NUMEROUNITA"));
  units->setMaximumWidth(80);
  binder_->BindText(units, "NUMEROUNITA");
  editors_.insert(QStringLiteral("NUMEROUNITA"), units);
  flags->addRow(QStringLiteral("Numero di unità immobiliari:"), units);
  left->addLayout(flags);
  auto* cost = new QFormLayout;
  inputs(cost, kCostInputs);
  left->addLayout(cost);
  // The number picks the array, since arrays of three and four inputs have different types and
  // cannot share one list of pairs.
  for (const auto& [caption, list] : {std::pair{"Calcolo valore dell'esistente", 0}, std::pair{"Nuove opere", 1}}) {
    auto* group = new QGroupBox(QString::fromUtf8(caption));
    auto* form = new QFormLayout(group);
    if (list == 0) inputs(form, kExistingInputs);
    else inputs(form, kNewInputs);
    left->addWidget(group);
  }
  auto* totals = new QFormLayout;
  inputs(totals, kTotalInputs);
  left->addLayout(totals);
  left->addStretch(1);

  rows_ = std::make_unique<DatasetTableModel>(&logic_->Righe());
  grid_ = new QTableView;
  grid_->setObjectName(QStringLiteral("cxGridCOMPENSIRIGHEDBTableView1"));
  grid_->setModel(rows_.get());
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->verticalHeader()->hide();
  // Columns exist only once the model is set, so hiding and sizing come after setModel. ColumnOf
  // gives a negative index for a missing field, which is passed over.
  for (const char* name : kHiddenRowFields)
    if (const int c = rows_->ColumnOf(QLatin1String(name)); c >= 0) grid_->setColumnHidden(c, true);
  for (const auto& [name, width] : kRowColumnWidths)
    if (const int c = rows_->ColumnOf(QLatin1String(name)); c >= 0) grid_->setColumnWidth(c, width);
  grid_->horizontalHeader()->setStretchLastSection(true);

  // A click on the note opens the maker's page of the fee software.
  const QString url = QStringLiteral("https://") + WebHost() + QStringLiteral("/kevo_parcelle_lt/");
  // The whole note is a single link. Both arguments are filled in by one arg call, so a percent
  // sign in the address or the note is not taken for a placeholder.
  auto* note = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:inherit; text-decoration:none\">%2</a>")
                              .arg(url.toHtmlEscaped(), NoteHtml()));
  note->setObjectName(QStringLiteral("cxLabelNOTA"));
  note->setWordWrap(true);
  note->setTextFormat(Qt::RichText);
  // With external links off, QLabel emits linkActivated instead of opening the page itself, and
  // the click goes through services_ with its errors handled.
  note->setOpenExternalLinks(false);
  connect(note, &QLabel::linkActivated, this,
          [this](const QString& Link) { Guarded([&] { services_.OpenUrl(Link); }); });
  auto* right = new QVBoxLayout;
  right->addWidget(grid_, 1);
  right->addWidget(note);

  auto* buttons = new QDialogButtonBox;
  QPushButton* calcola = buttons->addButton(QStringLiteral("Calcola"), QDialogButtonBox::ActionRole);
  calcola->setObjectName(QStringLiteral("btnCalcola"));
  connect(calcola, &QPushButton::clicked, this, [this] {
    // Taking the focus away ends editing in the current box, so a value still being typed can
    // reach COMPENSI before the calculation reads it.
    if (QWidget* focus = focusWidget()) focus->clearFocus();
    Guarded([this] { logic_->btnCalcolaClick(); });
  });
  QPushButton* chiudi = buttons->addButton(QStringLiteral("Chiudi"), QDialogButtonBox::RejectRole);
  chiudi->setObjectName(QStringLiteral("btnChiudi"));
  connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addLayout(right, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addWidget(buttons);

  // The activated signal comes only from a user's choice. ApplyEnabled's setCurrentIndex does not
  // raise it, so showing the stored type does not write it again.
  connect(tipologia_, &QComboBox::activated, this, [this](int Index) {
    Guarded([&] { logic_->SetTipologia(tipologia_->itemData(Index).toInt()); });
  });
  // Connected only after the tables were opened and the editors built, hence the explicit first
  // call below.
  compensi_->OnDataChange = [this](corvane::TDataSource*, corvane::TField*) { ApplyEnabled(); };
  ApplyEnabled();
  auto* host = new EventHandlerHost(Context, Services, this);
  host->HookSharedProcedures(this);
  resize(1180, 680);
}

TCalcolaCompensiForm::~TCalcolaCompensiForm() {
  // As the settings dialog: the source lets go before the editors go.
  compensi_->OnDataChange = nullptr;
  // The binder was built on *compensi_, so it goes while that source still exists.
  delete binder_;
  compensi_->SetDataSet(nullptr);
  // Deleting a child takes it out of children(), so the loop runs over a copy. The widgets go now
  // because the grid uses rows_, a member that is destroyed before the base class would delete its
  // children.
  const QObjectList children = this->children();
  for (QObject* child : children)
    if (child->isWidgetType()) delete child;
  // Posts what is pending and closes the tables, once no editor or data source refers to them.
  logic_->FormClose();
}

// Runs on each data change and once at construction. Fields absent from the rules, such as
// COSTOCOSTRUZIONE or SPESEPERC, are left as they are.
void TCalcolaCompensiForm::ApplyEnabled() {
  const FeeInputsEnabled e = logic_->Enabled();
  const std::pair<const char*, bool> rules[] = {
      {"NUMEROUNITA", e.NumeroUnita},       {"INCIDENZAIMP", e.IncidenzaImp},       {"NUOVEEDILI", e.NuoveEdili},
      {"NUOVEIMPIANTOT", e.NuoveImpiantoT}, {"NUOVEIMPIANTOE", e.NuoveImpiantoE}, {"INCIDENZASTR", e.IncidenzaStr},
      {"NUOVESTRU", e.NuoveStru}};
  for (const auto& [field, enabled] : rules)
    if (QWidget* editor = Editor(QLatin1String(field))) editor->setEnabled(enabled);
  corvane::TCorvaneTable& c = logic_->Compensi();
  if (tipologia_ != nullptr && c.Active() && !c.IsEmpty()) {
    const corvane::TField* tipo = c.FieldByName("TIPOLOGIA");
    // A NULL type or a code not in the list gives index -1, an empty combo. A stored 2 selects the
    // second item, whose data is kTipologiaUnifamiliare.
    tipologia_->setCurrentIndex(tipo->IsNull() ? -1 : tipologia_->findData(tipo->AsInteger()));
  }
}

// Slots run their work through here because Qt does not support exceptions that leave a slot and
// cross its event loop.
void TCalcolaCompensiForm::Guarded(const std::function<void()>& Run) { RunShowingErrors(services_, Run); }

// Chiudi, Escape and the window's close button all arrive here through reject, so the box being
// edited loses focus and finishes its edit before the dialog ends.
void TCalcolaCompensiForm::done(int Result) {
  if (QWidget* focus = focusWidget()) focus->clearFocus();
  QDialog::done(Result);
}

}  // namespace arv
