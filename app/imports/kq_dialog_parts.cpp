/*
 * Builds the choice lists and button row of the import dialogs and runs them modally. A derived
 * dialog adds its groups to a layout and passes it to Finish with the import to run. OK runs that
 * import inside the click handler; an exception is parked in error_ and the dialog rejected, and
 * RunModal raises it again after exec has returned, so it does not travel through Qt's event loop.
 */
#include "app/imports/kq_dialog_parts.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>

#include "app/ui/event_handler_host.h"

namespace arv {

QFormLayout* AddChoiceGroup(QBoxLayout& Layout, const QString& Title, QWidget* Parent) {
  auto* group = new QGroupBox(Title, Parent);
  auto* form = new QFormLayout(group);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  Layout.addWidget(group);
  return form;
}

QComboBox* AddChoice(QFormLayout& Group, const char* Name, const QString& Caption, const QStringList& Items,
                     int Selected) {
  // The form was created on its group box, so parentWidget is that box, which becomes the owner of
  // the combo.
  auto* combo = new QComboBox(Group.parentWidget());
  combo->setObjectName(QLatin1String(Name));
  combo->addItems(Items);
  combo->setCurrentIndex(Selected);
  combo->setMinimumWidth(220);
  Group.addRow(Caption, combo);
  return combo;
}

// A combo with no current item answers -1, which is read as 0, Skip. The cast relies on the items
// standing in the order of CopyChoice.
CopyChoice ChoiceOf(const QComboBox& Combo) { return static_cast<CopyChoice>(std::max(0, Combo.currentIndex())); }

void AddSubjectAndBuildingChoices(QBoxLayout& Layout, QWidget* Parent, QComboBox*& Soggetti, QComboBox*& Immobili) {
  QFormLayout* general = AddChoiceGroup(Layout, QStringLiteral("Dati generali"), Parent);
  Soggetti = AddChoice(*general, "cxComboBoxSOGGETTI", QStringLiteral("Soggetti beneficiari:"), CopyChoiceItems(false));
  QFormLayout* building = AddChoiceGroup(Layout, QStringLiteral("Dati immobile"), Parent);
  Immobili =
      AddChoice(*building, "cxComboBoxIMMOBILI", QStringLiteral("Identificazione immobile:"), CopyChoiceItems(true));
}

KqImportDialog::KqImportDialog(AppContext& Context, IAppServices& Services, QWidget* Parent)
    : QDialog(Parent), context_(Context), services_(Services) {}

void KqImportDialog::Finish(QBoxLayout& Layout, std::function<void()> Import) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  row->addWidget(ok_);
  row->addWidget(cancel_);
  Layout.addLayout(row);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  // The handler owns the moved Import, so whatever that captures must live as long as the dialog.
  connect(ok_, &QPushButton::clicked, this, [this, Import = std::move(Import)] {
    try {
      Import();
      accept();
    } catch (...) {
      error_ = std::current_exception();
      reject();
    }
  });
}

void KqImportDialog::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A dialog can be shown more than once; a second hook would install another host on the same
  // controls.
  if (hooked_) return;
  hooked_ = true;
  auto* host = new EventHandlerHost(context_, services_, this);
  host->HookSharedProcedures(this);
  // Enter on a button presses it rather than moving on.
  for (QPushButton* button : findChildren<QPushButton*>()) button->removeEventFilter(host);
}

int KqImportDialog::RunModal() {
  const int result = exec();
  // The exchange empties error_ before raising, so a later run does not report the old error
  // again.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  return result;
}

}  // namespace arv
