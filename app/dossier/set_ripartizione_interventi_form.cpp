/*
 * Builds the dialog where the user spreads one item over the interventions by percentage, and runs
 * it on behalf of AskInterventionAllocation. The rows live in the table of AllocationLogic; the
 * grid edits them through a dataset model, and OK closes the dialog only if the logic accepts. The
 * logic is created first and destroyed last, and its result is read after the form has gone.
 */
#include "app/dossier/set_ripartizione_interventi_form.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/store/app_context.h"
#include "app/store/field_display_texts.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// The share with 2 decimals and "%"; its own text while edited.
void ShareGetText(corvane::TField* Sender, std::string& Text, bool DisplayText) {
  // A null share shows as an empty cell; without this exit it would still get the percent sign.
  if (Sender->IsNull()) {
    Text.clear();
    return;
  }
  FormatNumberGetText(Sender, Text, DisplayText);
  // Added to the displayed text only, so that the editor holds a number without the sign.
  if (DisplayText) Text += " %";
}

}  // namespace

TSetRipartizioneInterventiForm::TSetRipartizioneInterventiForm(AppContext& Context, IAppServices& Services,
                                                               AllocationLogic& Logic, const QString* Description,
                                                               QWidget* Parent)
    : QDialog(Parent), host_(Context, Services, this), logic_(Logic) {
  setObjectName(QStringLiteral("SetRipartizioneInterventiForm"));
  setWindowTitle(QStringLiteral("Ripartizione interventi"));
  resize(640, 380);
  auto* layout = new QVBoxLayout(this);
  description_ = new QGroupBox(QStringLiteral("Descrizione voce"), this);
  description_->setObjectName(QStringLiteral("dxLayoutGroupDESCRIZIONE"));
  auto* descriptionLayout = new QVBoxLayout(description_);
  auto* text = new QLabel(Description != nullptr ? *Description : QString(), description_);
  text->setWordWrap(true);
  descriptionLayout->addWidget(text);
  // A null pointer hides the whole box, while a pointer to an empty string still shows it.
  description_->setVisible(Description != nullptr);
  layout->addWidget(description_);

  auto* group = new QGroupBox(QStringLiteral("Indicare la percentuale di incidenza sugli interventi"), this);
  group->setObjectName(QStringLiteral("dxLayoutGroupGRID"));
  auto* groupLayout = new QVBoxLayout(group);
  corvane::TCorvaneTable& table = logic_.Table();
  // Code and description are locked in the table itself, which leaves the share as the column to
  // fill in.
  for (const char* f : {"SIGLA", "DESCRIZIONE"}) table.FieldByName(f)->SetReadOnly(true);
  table.FieldByName("PERCENTUALE")->OnGetText = ShareGetText;
  grid_ = NewDataGrid(group);
  grid_->setObjectName(QStringLiteral("cxGridCATDETFISDBTableView1"));
  model_ = new DatasetTableModel(&table, this);
  model_->SetColumns({{QStringLiteral("SIGLA"), QStringLiteral("SIGLA"), QStringLiteral("Codice intervento")},
                      {QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"), QStringLiteral("Tipologia intervento")},
                      {QStringLiteral("PERCENTUALE"), QStringLiteral("PERCENTUALE"), QStringLiteral("Percentuale")}});
  grid_->setModel(model_);
  // Must follow setModel, because the view gets a new selection model with it; binding earlier
  // would attach to the one replaced.
  BindCurrentRow(*model_, *grid_->selectionModel());
  // Section 1 is DESCRIZIONE, the second column set above; it takes the spare width. Reordering
  // the columns means changing this index.
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  groupLayout->addWidget(grid_);
  layout->addWidget(group, 1);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cxButtonOK = new QPushButton(QStringLiteral("OK"), this);
  cxButtonOK->setObjectName(QStringLiteral("cxButtonOK"));
  cxButtonANNULLA = new QPushButton(QStringLiteral("Annulla"), this);
  cxButtonANNULLA->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(cxButtonOK);
  buttons->addWidget(cxButtonANNULLA);
  layout->addLayout(buttons);
  connect(cxButtonOK, &QPushButton::clicked, this, [this] {
    // A false answer keeps the dialog open with the entries as they are.
    if (logic_.Ok()) accept();
  });
  connect(cxButtonANNULLA, &QPushButton::clicked, this, &QDialog::reject);
  // Called last, when all the child widgets of the dialog exist.
  host_.HookSharedProcedures(this);
}

bool AskInterventionAllocation(AppContext& Context, IAppServices& Services, QString& Allocation,
                               const QString* Description, const QString& Filter, QWidget* Parent) {
  // Starts from the caller's current allocation, which is replaced only after the dialog has
  // closed.
  AllocationLogic logic(Services, Context.SystemPath, Allocation, Filter);
  {
    // The inner block destroys the form, and with it the grid and model on the logic's table,
    // while the logic is still alive.
    TSetRipartizioneInterventiForm form(Context, Services, logic, Description, Parent);
    form.exec();
  }
  // Assigned after a cancel as well as after OK; the return value is what tells the caller whether
  // the user confirmed.
  Allocation = logic.cRipartizione;
  return logic.lResult;
}

}  // namespace arv
