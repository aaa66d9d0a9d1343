/*
 * Shows a dossier's DATI and UNITA tables in two tabs and leaves the document's lifecycle to
 * core_. The grid models start without a dataset and receive the document's tables in
 * InizializzaDocumento. Before core_.Destroy, each path that ends the window detaches the models,
 * so that they do not keep pointers to tables being torn down.
 */
#include "app/shell/stand_in_dossier_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>

#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "app/ui/field_value_model.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

StandInDossierWindow::StandInDossierWindow(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events,
                                           QWidget* Parent)
    : QMdiSubWindow(Parent),
      PraticaWindowDisplay(*this, host_),
      host_(Context, Services),
      core_(Context, Services, Events, *this, *this) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowIcon(style()->standardIcon(QStyle::SP_FileIcon));
  setObjectName(core_.ComponentName());
  tabs_ = new QTabWidget(this);

  datiModel_ = new DatasetTableModel(nullptr, this);
  // Turns the table around, so that fields become rows while datiModel_ remains the source.
  auto* transposed = new FieldValueModel(this);
  transposed->setSourceModel(datiModel_);
  datiView_ = NewDataGrid(tabs_);
  datiView_->setModel(transposed);
  datiView_->horizontalHeader()->setStretchLastSection(true);
  // The longest field names would take the whole window.
  datiView_->verticalHeader()->setMaximumWidth(280);
  datiView_->verticalHeader()->setTextElideMode(Qt::ElideRight);
  // ActivePageName returns these object names, so changing one changes what its callers receive.
  datiView_->setObjectName(QStringLiteral("cxTabSheetDATI"));
  tabs_->addTab(datiView_, QStringLiteral("Dati generali"));

  unitaModel_ = new DatasetTableModel(nullptr, this);
  unitaView_ = NewDataGrid(tabs_);
  unitaView_->setModel(unitaModel_);
  unitaView_->setObjectName(QStringLiteral("cxTabSheetUNITA"));
  tabs_->addTab(unitaView_, QStringLiteral("Unità immobiliari"));
  setWidget(tabs_);
  for (auto* model : {datiModel_, unitaModel_})
    connect(model, &DatasetTableModel::EditFailed, this,
            [&Services](const QString& Message) { ShowError(Services, Message); });
  resize(720, 480);
}

// Also runs after closeEvent or Discard has done the same steps, so core_.Destroy must accept a
// repeated call.
StandInDossierWindow::~StandInDossierWindow() {
  datiModel_->SetDataSet(nullptr);
  unitaModel_->SetDataSet(nullptr);
  core_.Destroy();
}

// The window title is passed on to the core, so it has to be set before this call.
void StandInDossierWindow::InizializzaDocumento() {
  core_.InizializzaDocumento(windowTitle());
  datiModel_->SetDataSet(Document().CorvaneTableDATI);
  unitaModel_->SetDataSet(Document().CorvaneTableUNITA);
}

void StandInDossierWindow::ApriTutto() {
  core_.ApriTutto();
  // The tables were reopened, so both grids read their content again.
  datiModel_->Reload();
  unitaModel_->Reload();
}

void StandInDossierWindow::ChiudiTutto() { core_.ChiudiTutto(); }

// Filling a dossier from a companion's data file is not built yet.
void StandInDossierWindow::CaricaDatiFromNCD(const QString&) {}

void StandInDossierWindow::Discard() {
  // Set before close(), so that closeEvent skips MayClose and the teardown already done here.
  discarded_ = true;
  datiModel_->SetDataSet(nullptr);
  unitaModel_->SetDataSet(nullptr);
  core_.Destroy();
  close();
}

QString StandInDossierWindow::ActivePageName() const {
  return tabs_->currentWidget() ? tabs_->currentWidget()->objectName() : QString();
}

void StandInDossierWindow::closeEvent(QCloseEvent* Event) {
  if (!discarded_) {
    // A refusal ignores the event and leaves the window, its models and the document as they were.
    if (!core_.MayClose()) {
      Event->ignore();
      return;
    }
    datiModel_->SetDataSet(nullptr);
    unitaModel_->SetDataSet(nullptr);
    core_.Destroy();
  }
  QMdiSubWindow::closeEvent(Event);
}

}  // namespace arv
