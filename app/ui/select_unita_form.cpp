/*
 * Shows a modal dialog in which the user ticks property units in a grid, with menu commands to
 * tick all, untick all or copy a selection. The units stay in the dataset held by logic_; model_
 * presents them to the grid, and datiSource_ ties the optional check box to a second dataset. Menu
 * commands and closing reach logic_ through Guarded, so their errors are handled in one place.
 * SelectUnitaEntry runs the dialog and answers from the ticks, not from the way it was closed.
 */
#include "app/ui/select_unita_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/ui/check_columns_model.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "app/ui/grid_delegates.h"
#include "app/ui/grid_helpers.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

// Fixed keys for the two columns whose field names come from logic_. Code that needs their
// position asks the model by key, so it does not depend on the field names or the column order.
constexpr const char* kCheck = "CHECK";
constexpr const char* kKw = "KW";

}  // namespace

TSelectUnitaForm::TSelectUnitaForm(AppContext& Context, IAppServices& Services, SelectUnitaLogic& Logic,
                                   QWidget* Parent)
    : QDialog(Parent),
      services_(Services),
      logic_(Logic),
      model_(std::make_unique<CheckColumnsModel>()),
      datiSource_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("SelectUnitaForm"));
  setWindowTitle(QString::fromUtf8(kSelectUnitaCaption));
  auto* layout = new QVBoxLayout(this);

  title_ = new QPlainTextEdit(logic_.Title(), this);
  title_->setObjectName(QStringLiteral("cxMemoTITOLO"));
  title_->setReadOnly(true);
  title_->setMaximumHeight(64);
  title_->setVisible(logic_.TitleVisible());
  layout->addWidget(title_);

  // The grid group's header with its button, which opens the popup.
  auto* header = new QHBoxLayout();
  header->addWidget(new QLabel(QStringLiteral("Unità immobiliari"), this), 1);
  headerButton_ = new QToolButton(this);
  headerButton_->setObjectName(QStringLiteral("arvButtonSELEZIONE"));
  headerButton_->setText(QStringLiteral("..."));
  header->addWidget(headerButton_);
  layout->addLayout(header);

  model_->SetColumns({{QString::fromLatin1(kCheck), logic_.cCampoCheck(), QStringLiteral("Sel.")},
                      {QStringLiteral("DESCRIZIONE"), QStringLiteral("DESCRIZIONE"), QStringLiteral("Descrizione")},
                      {QStringLiteral("FOGLIO"), QStringLiteral("FOGLIO"), QStringLiteral("Foglio")},
                      {QStringLiteral("MAPPALE"), QStringLiteral("MAPPALE"), QStringLiteral("Mappale")},
                      {QStringLiteral("SUB"), QStringLiteral("SUB"), QStringLiteral("Sub")},
                      {QString::fromLatin1(kKw), logic_.CampoKw(), QStringLiteral("kW")}});
  model_->SetCheckColumns({QString::fromLatin1(kCheck)});
  model_->SetDataSet(&logic_.Units());
  grid_ = NewDataGrid(this);
  grid_->setObjectName(QStringLiteral("cxGridUNITADBTableView1"));
  grid_->setModel(model_.get());
  BindCurrentRow(*model_, *grid_->selectionModel());
  // A view does not take ownership of its delegates; the grid is passed as parent so that they are
  // deleted with it.
  grid_->setItemDelegateForColumn(CheckColumn(), new CheckCellDelegate(grid_));
  for (const char* column : {"DESCRIZIONE", "FOGLIO", "MAPPALE", "SUB"})
    grid_->setItemDelegateForColumn(model_->ColumnOf(QLatin1String(column)), new ReadOnlyCellDelegate(grid_));
  grid_->setItemDelegateForColumn(KwColumn(), new DecimalSpinDelegate(2, 0, 999999.99, grid_));
  // The column is hidden, not left out, so the column positions stay the same with or without it.
  grid_->setColumnHidden(KwColumn(), !logic_.KwVisible());
  grid_->horizontalHeader()->setSectionResizeMode(model_->ColumnOf(QStringLiteral("DESCRIZIONE")),
                                                  QHeaderView::Stretch);
  grid_->setColumnWidth(CheckColumn(), 44);
  // Without this policy the grid does not emit customContextMenuRequested, and a right click would
  // not open the popup.
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(grid_, 1);

  fvLimit_ = new QCheckBox(QString::fromUtf8(kFvLimiteSpesaRidottoCaption), this);
  fvLimit_->setObjectName(QStringLiteral("cxDBCheckBoxFVLIMITESPESARIDOTTO"));
  // Without a Dati dataset the box has nothing to bind to and stays hidden, whatever logic_ says.
  fvLimit_->setVisible(logic_.FvLimitVisible() && logic_.Dati() != nullptr);
  if (logic_.Dati() != nullptr) {
    datiSource_->SetDataSet(logic_.Dati());
    FieldBinder binder(*datiSource_);
    binder.BindCheck(fvLimit_, "FVLIMITESPESARIDOTTO");
  }
  layout->addWidget(fvLimit_);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupMenuSELEZIONE"));
  QAction* all = popup_->addAction(QStringLiteral("Seleziona tutto"));
  all->setObjectName(QStringLiteral("MenuItemSELEZIONATUTTO"));
  QAction* none = popup_->addAction(QStringLiteral("Deseleziona tutto"));
  none->setObjectName(QStringLiteral("MenuItemDESELEZIONATUTTO"));
  copyMenu_ = popup_->addMenu(QString::fromUtf8(kCopiaSelezioneCaption));
  copyMenu_->setObjectName(QStringLiteral("MenuItemCOPIADA"));
  connect(all, &QAction::triggered, this, [this] { Guarded([this] { logic_.SelectAll(true); }); });
  connect(none, &QAction::triggered, this, [this] { Guarded([this] { logic_.SelectAll(false); }); });
  // The copy entries are rebuilt each time the popup opens, so they follow the current state of
  // logic_.
  connect(popup_, &QMenu::aboutToShow, this, [this] { PopupMenuSELEZIONEPopup(); });
  // A scroll area reports this position in viewport coordinates. Mapping it from the grid itself
  // would shift the menu by the height of the header.
  connect(grid_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { popup_->popup(grid_->viewport()->mapToGlobal(At)); });
  // The point (0, height) is the button's lower left corner, so the menu drops down below it.
  connect(headerButton_, &QToolButton::clicked, this,
          [this] { popup_->popup(headerButton_->mapToGlobal(QPoint(0, headerButton_->height()))); });
  PopupMenuSELEZIONEPopup();

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  close_ = new QPushButton(QStringLiteral("Chiudi"), this);
  close_->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  buttons->addWidget(close_);
  layout->addLayout(buttons);
  connect(close_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });

  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(640, 420);
}

// Members such as model_ and datiSource_ are destroyed before QDialog deletes its child widgets.
// The grid and the check box use them, so they are deleted here by hand while both still exist.
// The dataset is detached first, as it belongs to the caller and outlives the form.
TSelectUnitaForm::~TSelectUnitaForm() {
  delete host_;
  datiSource_->SetDataSet(nullptr);
  delete grid_;
  grid_ = nullptr;
  delete fvLimit_;
  fvLimit_ = nullptr;
}

int TSelectUnitaForm::CheckColumn() const { return model_->ColumnOf(QString::fromLatin1(kCheck)); }

int TSelectUnitaForm::KwColumn() const { return model_->ColumnOf(QString::fromLatin1(kKw)); }

void TSelectUnitaForm::PopupMenuSELEZIONEPopup() {
  // Also deletes the old actions, which the menu owns, and their connections with them, so
  // reopening the popup does not pile up handlers.
  copyMenu_->clear();
  for (const CopyMenuItem& item : logic_.CopyMenu()) {
    QAction* action = copyMenu_->addAction(item.Caption);
    action->setData(item.Tag);
    // The tag is captured by value, because item is gone by the time the user triggers the action.
    const int n = item.Tag;
    connect(action, &QAction::triggered, this, [this, n] { Guarded([this, n] { logic_.CopyFrom(n); }); });
  }
  // An empty submenu would be a dead entry, so the entry disappears when there is nothing to copy
  // from.
  copyMenu_->menuAction()->setVisible(!copyMenu_->isEmpty());
}

// QDialog's accept and reject both end here, so Esc and the window's close button post the units
// just as "Chiudi" does; none of them discards the changes.
void TSelectUnitaForm::done(int Result) {
  // A pending cell edit reaches the record before the units are posted.
  if (grid_ != nullptr) CommitGridEditor(*grid_);
  // Starts as false, so an exception inside Guarded keeps the dialog open, as does a refusal by
  // logic_.
  bool close = false;
  Guarded([this, &close] { close = logic_.Close(); });
  if (close) QDialog::done(Result);
}

void TSelectUnitaForm::Guarded(const std::function<void()>& Run) { RunShowingError(services_, Run); }

bool SelectUnitaEntry(AppContext& Context, IAppServices& Services, corvane::TDataSet& Units, const QString& Title,
                      const QString& CampoCheck, const QString& CampoKw, corvane::TDataSet* Dati, QWidget* Parent) {
  SelectUnitaLogic logic(Services, Units, Title, CampoCheck, CampoKw, Dati);
  {
    // The form holds a reference to logic, so the inner block destroys it first; the ticks are
    // read once the form has let go of the dataset.
    TSelectUnitaForm form(Context, Services, logic, Parent);
    form.exec();
  }
  return logic.AnyTicked();
}

}  // namespace arv
