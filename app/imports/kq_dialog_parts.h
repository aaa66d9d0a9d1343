// The widgets that the dialogs of the imports from sibling documents share:
// a group of labelled choice lists, the OK / "Annulla" row, and the modal
// run that hands an error of the import (the dialog closes on it) back to
// the caller.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QStringList>
#include <exception>
#include <functional>

#include "app/imports/kq_import_common.h"

class QBoxLayout;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QPushButton;

namespace arv {

// A group box named Name with Title and a form layout, added to Layout.
QFormLayout* AddChoiceGroup(QBoxLayout& Layout, const QString& Title, QWidget* Parent);
// A combo box named Name with Items, labelled Caption in Group, on item
// Selected.
QComboBox* AddChoice(QFormLayout& Group, const char* Name, const QString& Caption, const QStringList& Items,
                     int Selected = 1);
CopyChoice ChoiceOf(const QComboBox& Combo);
// The two choices of the sibling documents' dialogs: "Soggetti
// beneficiari:" in group "Dati generali" and "Identificazione immobile:"
// (its overwrite item with the trailing space) in group "Dati immobile".
void AddSubjectAndBuildingChoices(QBoxLayout& Layout, QWidget* Parent, QComboBox*& Soggetti, QComboBox*& Immobili);

// A dialog of these imports: the button row, and OK running the import.
class KqImportDialog : public QDialog {
  Q_OBJECT

 public:
  KqImportDialog(AppContext& Context, IAppServices& Services, QWidget* Parent);

  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }

  // Modal run; an error the import raised passes on after the dialog closed.
  int RunModal();

 protected:
  // Adds the buttons under Layout, hooks the shared editing procedures
  // (Enter moves to the next control) on the controls but the buttons when
  // shown, and makes OK run Import: whatever it ends with, the dialog
  // closes (accepted after a success).
  void Finish(QBoxLayout& Layout, std::function<void()> Import);
  void showEvent(QShowEvent* Event) override;

 private:
  AppContext& context_;
  IAppServices& services_;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
  std::exception_ptr error_;
  bool hooked_ = false;
};

}  // namespace arv
