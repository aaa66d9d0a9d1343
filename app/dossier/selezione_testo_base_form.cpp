/*
 * Shows the names held by the chooser logic in a list and passes the user's clicks on to it. The
 * logic owns the names and the selected index: Refill copies them into the list, while Confirm and
 * the delete action copy the list's row back before they call the logic. ShowTemplateChooser ties
 * logic, form and input box together for one modal run.
 */
#include "app/dossier/selezione_testo_base_form.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

TSelezioneTestoBaseForm::TSelezioneTestoBaseForm(SelezioneTestoBaseLogic& Logic, QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("SelezioneTestoBaseForm"));
  resize(420, 360);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("cxListBox1"));
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("Conferma"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  ok_->setDefault(true);
  close_ = new QPushButton(QStringLiteral("Chiudi"), this);
  close_->setObjectName(QStringLiteral("cxButtonCHIUDI"));
  buttons->addWidget(ok_);
  buttons->addWidget(close_);
  layout->addLayout(buttons);

  if (logic_.HasContextMenu()) {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    QAction* elimina = popup_->addAction(QStringLiteral("Elimina"));
    elimina->setObjectName(QStringLiteral("Elimina1"));
    connect(elimina, &QAction::triggered, this, [this] {
      // The logic deletes the item at its own ItemIndex, so the clicked row has to reach it first;
      // Refill then shows the index it settled on.
      logic_.ItemIndex = list_->currentRow();
      logic_.Elimina();
      Refill();
    });
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { popup_->popup(list_->viewport()->mapToGlobal(At)); });
  } else {
    list_->setContextMenuPolicy(Qt::NoContextMenu);
  }
  connect(ok_, &QPushButton::clicked, this, &TSelezioneTestoBaseForm::Confirm);
  connect(list_, &QListWidget::itemDoubleClicked, this, &TSelezioneTestoBaseForm::Confirm);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);

  // FormShow reads the folder and must come before Refill, which has no names to show until then.
  logic_.FormShow();
  setWindowTitle(logic_.Caption());
  Refill();
}

void TSelezioneTestoBaseForm::Refill() {
  list_->clear();
  list_->addItems(logic_.Items());
  // Clearing the list loses its current row, so it is set again once the items are in; -1 selects
  // nothing.
  list_->setCurrentRow(logic_.ItemIndex);
}

void TSelezioneTestoBaseForm::Confirm() {
  logic_.ItemIndex = list_->currentRow();
  // When the logic answers false the dialog stays open for another try.
  if (logic_.Conferma()) accept();
}

QString ShowTemplateChooser(AppContext& Context, IAppServices& Services, TemplateChooserMode Mode,
                            PraticaDocument* Dossier, const RebuildTemplateMenus& Rebuild, QWidget* Parent) {
  SelezioneTestoBaseLogic logic(Context, Services, Mode, Dossier);
  logic.AggiungiMenu = Rebuild;
  TSelezioneTestoBaseForm form(logic, Parent);
  // Set before exec, because an unset InputQuery counts as cancelled. The logic is declared before
  // the form and so outlives it.
  logic.InputQuery = [&form](const QString& Title, const QString& Prompt, QString& Value) {
    bool ok = false;
    const QString text = QInputDialog::getText(&form, Title, Prompt, QLineEdit::Normal, Value, &ok);
    // A cancelled box leaves the caller's value unchanged.
    if (ok) Value = text;
    return ok;
  };
  form.exec();
  return logic.cResult;
}

}  // namespace arv
