#include "app/shell/stand_in_dossier_window.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTransposeProxyModel>

#include "app/store/message_boxes.h"
#include "app/ui/dataset_table_model.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// A cell is edited by a double click, F2 or typing; the edit is posted to
// the record when the cell is left.
QTableView* EditableView(QWidget* Parent) {
  auto* view = new QTableView(Parent);
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  return view;
}

// The one record of DATI turned on its side: a row per field, headed by the
// field's label, and the one column of values.
class FieldValueModel : public QTransposeProxyModel {
 public:
  using QTransposeProxyModel::QTransposeProxyModel;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole) return QStringLiteral("Valore");
    return QTransposeProxyModel::headerData(Section, Orientation, Role);
  }
};

}  // namespace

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
  auto* transposed = new FieldValueModel(this);
  transposed->setSourceModel(datiModel_);
  datiView_ = EditableView(tabs_);
  datiView_->setModel(transposed);
  datiView_->horizontalHeader()->setStretchLastSection(true);
  // The longest field names would take the whole window.
  datiView_->verticalHeader()->setMaximumWidth(280);
  datiView_->verticalHeader()->setTextElideMode(Qt::ElideRight);
  tabs_->addTab(datiView_, QStringLiteral("Dati generali"));

  unitaModel_ = new DatasetTableModel(nullptr, this);
  unitaView_ = EditableView(tabs_);
  unitaView_->setModel(unitaModel_);
  tabs_->addTab(unitaView_, QStringLiteral("Unità immobiliari"));
  setWidget(tabs_);
  for (auto* model : {datiModel_, unitaModel_})
    connect(model, &DatasetTableModel::EditFailed, this,
            [&Services](const QString& Message) { ShowError(Services, Message); });
  resize(720, 480);
}

StandInDossierWindow::~StandInDossierWindow() {
  datiModel_->SetDataSet(nullptr);
  unitaModel_->SetDataSet(nullptr);
  core_.Destroy();
}

void StandInDossierWindow::InizializzaDocumento() {
  core_.InizializzaDocumento(windowTitle());
  datiModel_->SetDataSet(Document().CorvaneTableDATI);
  unitaModel_->SetDataSet(Document().CorvaneTableUNITA);
}

void StandInDossierWindow::ApriTutto() {
  core_.ApriTutto();
  datiModel_->Reload();
  unitaModel_->Reload();
}

void StandInDossierWindow::ChiudiTutto() { core_.ChiudiTutto(); }

// Filling a dossier from a companion's data file is not built yet.
void StandInDossierWindow::CaricaDatiFromNCD(const QString&) {}

void StandInDossierWindow::Discard() {
  discarded_ = true;
  datiModel_->SetDataSet(nullptr);
  unitaModel_->SetDataSet(nullptr);
  core_.Destroy();
  close();
}

void StandInDossierWindow::closeEvent(QCloseEvent* Event) {
  if (!discarded_) {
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
