/*
 * Puts a tree, bound detail editors and buttons around the catalogue logic. The tree holds copies
 * of the rows, while the editors work on the open table itself; the focused key in the logic links
 * the two. Selecting a tree row focuses its record, a posted edit is written back into the tree's
 * texts, and adding, deleting or moving rebuilds the tree. The table must be open before the
 * editors are bound, and is released only after they are gone. Two functions at the end run the
 * dialog modally, one to choose a bonus and one to browse.
 */
#include "app/interventions/selezione_altri_interventi_form.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/store/message_boxes.h"
#include "app/store/program_info.h"
#include "app/ui/event_handler_host.h"
#include "app/ui/field_binder.h"
#include "engine/dataset/corvane_table.h"
#include "engine/dataset/data_source.h"

namespace arv::interventions {

namespace {

// Only the item in column 0 carries the row's id, so lookups have to go through that column.
constexpr int kIdRole = Qt::UserRole + 1;

QList<QStandardItem*> NodeRow(const CatalogNode& Node) {
  auto* description = new QStandardItem(Node.Descrizione);
  description->setData(qlonglong(Node.Id), kIdRole);
  auto* cap = new QStandardItem(Node.SpesaText);
  auto* percent = new QStandardItem(Node.PercText);
  for (QStandardItem* amount : {cap, percent}) amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QList<QStandardItem*> row = {description, cap, percent};
  for (QStandardItem* item : row) {
    item->setEditable(false);
    if (Node.Level == 0) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
    }
  }
  return row;
}

// The item of row Id under Parent (depth first); nullptr when none.
QStandardItem* FindNode(QStandardItem* Parent, int64_t Id) {
  // child(r) is the item in column 0, which holds both the id and the child rows.
  for (int r = 0; r < Parent->rowCount(); ++r) {
    QStandardItem* child = Parent->child(r);
    if (child->data(kIdRole).toLongLong() == Id) return child;
    if (QStandardItem* found = FindNode(child, Id)) return found;
  }
  return nullptr;
}

}  // namespace

TSelezioneAltriInterventiForm::TSelezioneAltriInterventiForm(AppContext& Context, IAppServices& Services,
                                                             OtherInterventionsCatalog::Mode Mode, bool DeveloperMode,
                                                             QWidget* Parent)
    : QDialog(Parent),
      services_(Services),
      logic_(std::make_unique<OtherInterventionsCatalog>(Context, Services, Mode, DeveloperMode)),
      source_(std::make_unique<corvane::TDataSource>(nullptr)) {
  setObjectName(QStringLiteral("SelezioneAltriInterventiForm"));
  // Opened first, because the data source and the editors below need the table. An error here
  // leaves the constructor and is shown by the function that opens the dialog.
  logic_->FormShow();
  setWindowTitle(logic_->Caption());
  source_->SetDataSet(&logic_->Table());
  // Wraps an action for a signal, so that an engine error raised in it is shown instead of passing
  // through Qt's event handling.
  const auto guarded = [this](std::function<void()> Run) { return [this, Run] { Guarded(Run); }; };

  toolBar_ = new QToolBar(this);
  toolBar_->setObjectName(QStringLiteral("dxBarEDITING"));
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  add_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_FileDialogNewFolder), QStringLiteral("Aggiungi"));
  add_->setObjectName(QStringLiteral("btnAGGIUNGI"));
  delete_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_TrashIcon), QStringLiteral("Elimina"));
  delete_->setObjectName(QStringLiteral("btnELIMINA"));
  up_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Sposta su"));
  up_->setObjectName(QStringLiteral("btnSU"));
  down_ = toolBar_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Sposta giù"));
  down_->setObjectName(QStringLiteral("btnGIU"));
  connect(add_, &QAction::triggered, this, guarded([this] {
            // 0 means that no row was focused and none was added, so the tree is still right.
            if (logic_->Add() != 0) Rebuild();
          }));
  connect(delete_, &QAction::triggered, this, guarded([this] {
            if (logic_->Delete()) Rebuild();
          }));
  connect(up_, &QAction::triggered, this, guarded([this] {
            logic_->Move(true);
            Rebuild();
          }));
  connect(down_, &QAction::triggered, this, guarded([this] {
            logic_->Move(false);
            Rebuild();
          }));

  model_ = new QStandardItemModel(this);
  model_->setHorizontalHeaderLabels(
      {QStringLiteral("Descrizione"), QStringLiteral("Spesa ammissibile massima"), QStringLiteral("Percentuale di detrazione")});
  tree_ = new QTreeView(this);
  tree_->setObjectName(QStringLiteral("cxDBTreeListALTRIINTERVENTI"));
  tree_->setProperty(kDataBoundProperty, true);
  tree_->setModel(model_);
  tree_->setUniformRowHeights(true);
  // A double click chooses a bonus type; on a group it does nothing.
  tree_->setExpandsOnDoubleClick(false);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tree_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& Current) {
    // Emptying and refilling the model also changes the current index; passing that on would move
    // the logic's focus to rows the user did not pick.
    if (rebuilding_) return;
    // The current cell may be in the cap or percentage column, whose items have no id, so the id
    // is read from column 0 of the same row.
    const QModelIndex first = Current.sibling(Current.row(), 0);
    Guarded([&] { logic_->Focus(first.isValid() ? first.data(kIdRole).toLongLong() : 0); });
    UpdateState();
  });
  connect(tree_, &QAbstractItemView::doubleClicked, this, [this] {
    bool chosen = false;
    // chosen stays false when an error is shown, so the dialog closes only after a completed
    // choice.
    Guarded([&] { chosen = logic_->DoubleClick(); });
    if (chosen) accept();
  });

  detail_ = new QGroupBox(QStringLiteral("Dettaglio intervento selezionato"), this);
  detail_->setObjectName(QStringLiteral("dxLayoutGroupDETTAGLIO"));
  auto* form = new QFormLayout(detail_);
  FieldBinder binder(*source_);
  description_ = new QLineEdit(detail_);
  description_->setObjectName(QStringLiteral("DESCRIZIONE"));
  binder.BindText(description_, "DESCRIZIONE");
  cap_ = new QLineEdit(detail_);
  cap_->setObjectName(QStringLiteral("SPESAAMMISSIBILEMAX"));
  cap_->setMaximumWidth(160);
  binder.BindText(cap_, "SPESAAMMISSIBILEMAX");
  percent_ = new QLineEdit(detail_);
  percent_->setObjectName(QStringLiteral("PERCDETRAZIONE"));
  percent_->setMaximumWidth(100);
  binder.BindText(percent_, "PERCDETRAZIONE");
  form->addRow(QStringLiteral("Descrizione:"), description_);
  form->addRow(QStringLiteral("Spesa ammissibile massima:"), cap_);
  form->addRow(QStringLiteral("Percentuale di detrazione:"), percent_);
  // An edit of the detail shows in the tree once posted.
  logic_->Table().AfterPost = [this](corvane::TDataSet*) {
    const CatalogNode node = logic_->CurrentNode();
    QStandardItem* item = FindNode(model_->invisibleRootItem(), node.Id);
    // A row just added is posted before the tree is rebuilt and has no item yet; the rebuild that
    // follows brings it in.
    if (item == nullptr) return;
    // QStandardItem answers a null parent for a top-level item, so a group's cells are reached
    // through the invisible root.
    QStandardItem* parent = item->parent() != nullptr ? item->parent() : model_->invisibleRootItem();
    const QStringList texts = {node.Descrizione, node.SpesaText, node.PercText};
    for (int column = 0; column < texts.size(); ++column) parent->child(item->row(), column)->setText(texts[column]);
  };

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  ok_->setDefault(true);
  ok_->setVisible(logic_->OkVisible());
  cancel_ = new QPushButton(logic_->CancelCaption(), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  connect(ok_, &QPushButton::clicked, this, [this] {
    bool chosen = false;
    Guarded([&] { chosen = logic_->Ok(); });
    if (chosen) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(toolBar_);
  layout->addWidget(tree_, 1);
  layout->addWidget(detail_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  // The toolbar and the editors are created in both modes and only hidden when editing is not
  // allowed, so the code that enables them needs no null checks.
  toolBar_->setVisible(logic_->Editable());
  detail_->setVisible(logic_->Editable());

  // Comes after all the widgets exist, because it ends by enabling or disabling them. Nothing is
  // focused yet, so the dialog opens without a current row and with OK disabled.
  Rebuild();
  host_ = new EventHandlerHost(Context, Services, this);
  host_->HookSharedProcedures(this);
  resize(1000, 600);
}

TSelezioneAltriInterventiForm::~TSelezioneAltriInterventiForm() {
  // The handler captures this dialog and uses its model, so it is removed before anything is taken
  // down.
  logic_->Table().AfterPost = nullptr;
  delete host_;
  source_->SetDataSet(nullptr);
  // Qt would delete the child widgets only in the base class destructor, after the members source_
  // and logic_ are gone. Deleting the group here removes the bound editors while their data source
  // still exists.
  delete detail_;
  detail_ = nullptr;
}

void TSelezioneAltriInterventiForm::Rebuild() {
  // Remembered by key, since the items that showed the selection are about to be deleted.
  const int64_t focused = logic_->FocusedId();
  rebuilding_ = true;
  model_->removeRows(0, model_->rowCount());
  for (const CatalogNode& group : logic_->Tree()) {
    QList<QStandardItem*> row = NodeRow(group);
    // Children hang on the group's column 0 item, where the view and FindNode look for them.
    for (const CatalogNode& child : group.Children) row.front()->appendRow(NodeRow(child));
    model_->appendRow(row);
  }
  tree_->expandAll();
  // Cleared before the focus is restored, so that selecting the row reaches the logic through the
  // ordinary selection handler.
  rebuilding_ = false;
  FocusNode(focused);
  // Repeated here because selecting a row that was found updates the buttons only through the
  // change signal.
  UpdateState();
}

void TSelezioneAltriInterventiForm::FocusNode(int64_t Id) {
  QStandardItem* item = Id != 0 ? FindNode(model_->invisibleRootItem(), Id) : nullptr;
  if (item == nullptr) {
    tree_->setCurrentIndex(QModelIndex());
    // Called directly, because clearing a current index that is already invalid emits no signal.
    // This is the path after a deletion, when the focused key is 0.
    Guarded([&] { logic_->Focus(0); });
    UpdateState();
    return;
  }
  tree_->setCurrentIndex(item->index());
  tree_->scrollTo(item->index());
}

// With a group focused only the description and "Aggiungi" stay enabled: a group can be renamed
// and given new types, but has no cap or percentage to edit and cannot be moved or deleted.
void TSelezioneAltriInterventiForm::UpdateState() {
  const bool type = logic_->TypeFocused();
  ok_->setEnabled(type);
  cap_->setEnabled(type);
  percent_->setEnabled(type);
  description_->setEnabled(logic_->FocusedId() != 0);
  delete_->setEnabled(type);
  up_->setEnabled(type);
  down_->setEnabled(type);
  add_->setEnabled(logic_->FocusedId() != 0);
}

void TSelezioneAltriInterventiForm::Guarded(const std::function<void()>& Run) { RunShowingError(services_, Run); }

// QDialog sends both accept and reject through here, so each way of closing posts a pending edit.
// An edit still open in the detail editors is therefore kept on "Chiudi" as well. lResult is reset
// on any result but Accepted, so an earlier OK cannot outlast a cancel.
void TSelezioneAltriInterventiForm::done(int Result) {
  if (Result != QDialog::Accepted) logic_->lResult = false;
  Guarded([this] { logic_->FormClose(); });
  QDialog::done(Result);
}

// Choice is written only after a confirmed OK; when the dialog is cancelled or cannot be opened,
// the caller's values stay as they were.
bool SelectOtherIntervention(AppContext& Context, IAppServices& Services, OtherBonusChoice& Choice, QWidget* Parent) {
  std::unique_ptr<TSelezioneAltriInterventiForm> form;
  // The form is built inside the guard because its constructor opens the table; after an error
  // there is no form to run.
  if (!RunShowingError(Services, [&] {
        form = std::make_unique<TSelezioneAltriInterventiForm>(Context, Services,
                                                               OtherInterventionsCatalog::Mode::Choose, false, Parent);
      }))
    return false;
  if (form->exec() != QDialog::Accepted || !form->Logic().lResult) return false;
  Choice = form->Logic().Result;
  return true;
}

// Editing depends on IsDeveloperMode() at the moment of opening; the logic keeps that answer for
// as long as the dialog lives.
void ShowOtherInterventionsTable(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  std::unique_ptr<TSelezioneAltriInterventiForm> form;
  if (!RunShowingError(Services, [&] {
        form = std::make_unique<TSelezioneAltriInterventiForm>(
            Context, Services, OtherInterventionsCatalog::Mode::Browse, IsDeveloperMode(), Parent);
      }))
    return;
  form->exec();
}

}  // namespace arv::interventions
