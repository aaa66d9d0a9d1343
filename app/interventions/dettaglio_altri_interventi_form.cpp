/*
 * Shows one intervention row in a modal dialog and leaves its rules to OtherInterventionDetail.
 * The constructor opens the row first; only when it is there does it connect the data source,
 * build the editors bound to it and hide the ones the row does not use. The logic calls back
 * through two functions set here when it needs a further selection window. OK closes the dialog
 * only once the logic has posted; other closings run through done(), which cancels the edit.
 * Teardown order matters, because the editors hang on a data source whose data set the logic owns.
 */
#include "app/interventions/dettaglio_altri_interventi_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/interventions/selezione_altri_interventi_form.h"
#include "app/store/message_boxes.h"
#include "app/ui/dossier_window.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "app/ui/select_unita_form.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv::interventions {

namespace {

std::vector<ListComboItem> ComboItems(const std::vector<DetailItem>& Items) {
  std::vector<ListComboItem> items;
  for (const DetailItem& item : Items) items.push_back({QVariant(qlonglong(item.Value)), item.Text});
  return items;
}

// Adding a widget to the layout makes the new container its parent, so the container is what a
// form row holds, hides and deletes. The zero margins keep it level with editors placed directly
// in the form.
QWidget* Row(QWidget* Parent, std::initializer_list<QWidget*> Widgets) {
  auto* row = new QWidget(Parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* widget : Widgets) layout->addWidget(widget);
  return row;
}

}  // namespace

TDettaglioAltriInterventiForm::TDettaglioAltriInterventiForm(AppContext& Context, IAppServices& Services,
                                                             PraticaDocument& Doc, int64_t RowKey, int64_t UnitKey,
                                                             corvane::TCorvaneTable* ListTable, QWidget* Parent)
    : QDialog(Parent),
      services_(Services),
      logic_(std::make_unique<OtherInterventionDetail>(Doc, Services, RowKey, UnitKey, ListTable)),
      source_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("DettaglioAltriInterventiForm"));
  shown_ = logic_->FormShow();
  setWindowTitle(logic_->Caption());
  // Both callbacks hold Context and Services by reference and call them long after the constructor
  // has returned, so the two must outlive the dialog.
  logic_->PickUnits = [this, &Context, &Services](corvane::TDataSet& Units, const QString& CheckField) {
    return SelectUnitaEntry(Context, Services, Units, QString(), CheckField, QString(), nullptr, this);
  };
  logic_->ChooseBonus = [this, &Context, &Services](OtherBonusChoice& Choice) {
    return SelectOtherIntervention(Context, Services, Choice, this);
  };
  // Without a row the editor pointers stay null, so a caller must ask Shown() before using them or
  // running the dialog.
  if (!shown_) return;
  source_->SetDataSet(&logic_->DataSet());
  BuildEditors();
  ShowRows();
  // The host gets the dialog after BuildEditors, when the named widgets already exist.
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  // The height is taken after ShowRows, so hidden rows leave no gap.
  resize(640, sizeHint().height());
}

// Runs before the members and the QDialog base are destroyed. Left to the base, the child widgets
// would be deleted only after source_ and logic_, to which they are bound.
TDettaglioAltriInterventiForm::~TDettaglioAltriInterventiForm() {
  delete host_;
  // The editors let go of the data set before it goes.
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
  // Only direct children were listed above because nested widgets die with their parent; a deep
  // list would hold pointers already deleted.
  source_->SetDataSet(nullptr);
}

void TDettaglioAltriInterventiForm::BuildEditors() {
  FieldBinder binder(*source_);
  // Errors raised while a bound editor works are shown in a message instead of passing through
  // Qt's event handling.
  binder.SetErrorSink([this](const std::exception& Error) { ShowError(services_, QString::fromUtf8(Error.what())); });
  auto* layout = new QVBoxLayout(this);
  form_ = new QFormLayout();
  layout->addLayout(form_);

  unit_ = new QComboBox(this);
  unit_->setObjectName(QStringLiteral("IDUNITA"));
  binder.BindListCombo(unit_, "IDUNITA", ComboItems(logic_->UnitItems()));
  form_->addRow(QStringLiteral("Unità immobiliare:"), unit_);
  units_ = new QLineEdit(this);
  units_->setObjectName(QStringLiteral("cxButtonEditUNITA"));
  units_->setReadOnly(true);
  units_->setText(logic_->UnitsText);
  unitsButton_ = new QToolButton(this);
  unitsButton_->setObjectName(QStringLiteral("cxButtonUNITA"));
  unitsButton_->setText(QStringLiteral("..."));
  // The line is refreshed only when ChooseUnits reports a change; otherwise it keeps the text of
  // the current units.
  connect(unitsButton_, &QToolButton::clicked, this, [this] {
    Guarded([this] {
      if (logic_->ChooseUnits()) units_->setText(logic_->UnitsText);
    });
  });
  unitsRow_ = Row(this, {units_, unitsButton_});
  form_->addRow(QStringLiteral("Unità immobiliari:"), unitsRow_);
  separator_ = new QFrame(this);
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);
  form_->addRow(separator_);

  description_ = new QComboBox(this);
  description_->setObjectName(QStringLiteral("DESCRIZIONE"));
  description_->setEditable(true);
  // NoInsert keeps typed text out of the list, so free text ends up only in the field.
  description_->setInsertPolicy(QComboBox::NoInsert);
  description_->addItems(logic_->DescriptionItems());
  // A fixed minimum of 40 characters replaces sizing by the longest item, so a long description
  // cannot stretch the dialog.
  description_->setMinimumContentsLength(40);
  description_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  binder.BindText(description_->lineEdit(), "DESCRIZIONE");
  // textActivated fires when the user picks an item, not when the binding fills the editor, so
  // loading a row does not call SetDescription.
  connect(description_, &QComboBox::textActivated, this,
          [this](const QString& Text) { Guarded([&] { logic_->SetDescription(Text); }); });
  // A second editor on the same field, sharing one form row with the drop-down; ShowRows leaves
  // exactly one of the two visible.
  descriptionText_ = new QLineEdit(this);
  descriptionText_->setObjectName(QStringLiteral("DESCRIZIONESUPERBONUS"));
  descriptionText_->setReadOnly(true);
  binder.BindText(descriptionText_, "DESCRIZIONE");
  descriptionRow_ = Row(this, {description_, descriptionText_});
  form_->addRow(QStringLiteral("Descrizione:"), descriptionRow_);

  code_ = new QComboBox(this);
  code_->setObjectName(QStringLiteral("CODICEINTERVENTOADE"));
  binder.BindListCombo(code_, "CODICEINTERVENTOADE", ComboItems(AgencyCodeItems()));
  code_->setMinimumContentsLength(40);
  code_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  form_->addRow(QStringLiteral("Tipologia intervento:"), code_);

  cap_ = new QLineEdit(this);
  cap_->setObjectName(QStringLiteral("SPESAAMMISSIBILEMAX"));
  cap_->setMaximumWidth(160);
  binder.BindText(cap_, "SPESAAMMISSIBILEMAX");
  nonAdmissible_ = new QCheckBox(QStringLiteral("Spesa interamente non ammissibile"), this);
  nonAdmissible_->setObjectName(QStringLiteral("SPESANONAMMESSA"));
  binder.BindCheck(nonAdmissible_, "SPESANONAMMESSA");
  // toggled, unlike clicked, also fires when code changes the box, so the cap follows a value
  // loaded from the row as well as a click.
  connect(nonAdmissible_, &QCheckBox::toggled, this, [this](bool Ticked) { cap_->setEnabled(!Ticked); });
  capRow_ = Row(this, {cap_, nonAdmissible_});
  // The cast holds because Row builds a QHBoxLayout. The stretch takes the spare width and keeps
  // the box next to the cap.
  static_cast<QHBoxLayout*>(capRow_->layout())->addStretch(1);
  form_->addRow(QStringLiteral("Spesa ammissibile massima:"), capRow_);
  percent_ = new QLineEdit(this);
  percent_->setObjectName(QStringLiteral("PERCDETRAZIONE"));
  percent_->setMaximumWidth(100);
  binder.BindText(percent_, "PERCDETRAZIONE");
  form_->addRow(QStringLiteral("Percentuale di detrazione:"), percent_);
  allocation_ = new QComboBox(this);
  allocation_->setObjectName(QStringLiteral("TABELLARIPARTIZIONE"));
  binder.BindListCombo(allocation_, "TABELLARIPARTIZIONE", ComboItems(AllocationTableItems()));
  form_->addRow(QStringLiteral("Tabella di ripartizione:"), allocation_);

  advanced_ = new QPushButton(QStringLiteral("Selezione avanzata"), this);
  advanced_->setObjectName(QStringLiteral("cxButtonSELEZIONEAVANZATA"));
  connect(advanced_, &QPushButton::clicked, this, [this] { Guarded([this] { logic_->AdvancedSelection(); }); });
  note_ = new QLabel(this);
  note_->setObjectName(QStringLiteral("cxLabelNOTASISMABONUS"));
  note_->setTextFormat(Qt::RichText);
  note_->setWordWrap(true);
  note_->setText(BoldMarkupToHtml(QString::fromUtf8(kSismabonusNote)));
  layout->addWidget(note_);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  // There are three outcomes: posted closes with Accepted; a run that returns false leaves the
  // dialog open for correction; an error already shown closes through reject.
  connect(ok_, &QPushButton::clicked, this, [this] {
    bool posted = false;
    const bool ran = RunShowingError(services_, [&] { posted = logic_->Ok(); });
    // After an engine error the rows of this OK are undone: nothing to keep.
    if (posted)
      accept();
    else if (!ran)
      reject();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(advanced_);
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
}

// Hiding a whole form row takes its label along. The description row stays, since only the editor
// inside it changes. Editors wrapped by Row are hidden through their container.
void TDettaglioAltriInterventiForm::ShowRows() {
  const OtherInterventionDetail& logic = *logic_;
  form_->setRowVisible(unit_, logic.UnitChooserVisible());
  form_->setRowVisible(unitsRow_, logic.SeveralUnitsVisible());
  form_->setRowVisible(separator_, logic.SeparatorVisible());
  form_->setRowVisible(allocation_, logic.AllocationTableVisible());
  const bool other = logic.IsOtherBonus();
  description_->setVisible(other);
  descriptionText_->setVisible(!other);
  form_->setRowVisible(code_, other);
  form_->setRowVisible(percent_, other);
  advanced_->setVisible(other);
  note_->setVisible(logic.SismabonusNoteVisible());
  cap_->setEnabled(logic.CapEnabled());
}

bool TDettaglioAltriInterventiForm::RowShown(QWidget* Field) const {
  QFormLayout::ItemRole role;
  int row = -1;
  // row stays negative for a widget that is not itself an item of the form layout, and that counts
  // as not shown.
  form_->getWidgetPosition(Field, &row, &role);
  if (row < 0) return false;
  return form_->isRowVisible(row);
}

// Slots go through here because an exception must not leave a Qt slot. The result is dropped: the
// error has been shown and the dialog stays as it is.
void TDettaglioAltriInterventiForm::Guarded(const std::function<void()>& Run) { RunShowingError(services_, Run); }

// accept, reject, Esc and the window's close button all end here, so the cancel needs no other
// place. It is guarded so that a failing Cancel still lets the dialog close.
void TDettaglioAltriInterventiForm::done(int Result) {
  if (Result != QDialog::Accepted) Guarded([this] { logic_->Cancel(); });
  QDialog::done(Result);
}

bool EditOtherIntervention(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int64_t RowKey,
                           int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent) {
  std::unique_ptr<TDettaglioAltriInterventiForm> form;
  // The constructor opens the row and may throw; the error is then shown and form stays null,
  // hence the early return.
  if (!RunShowingError(Services, [&] {
        form = std::make_unique<TDettaglioAltriInterventiForm>(Context, Services, Window.Document(), RowKey, UnitKey,
                                                               ListTable, Parent);
      }))
    return false;
  if (!form->Shown()) return false;
  form->exec();
  // The answer is the logic's lResult, not the code from exec(), and is read while the form still
  // owns the logic.
  return form->Logic().lResult;
}

}  // namespace arv::interventions
