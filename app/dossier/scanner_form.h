// TScannerForm: the device chooser of the scanner buttons ("Scansione
// documenti"): the sources in cxComboBoxSOURCE, the first selected;
// "OK" answers the selected index, "Annulla" -1.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;

namespace arv {

class TScannerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TScannerForm(const QStringList& Sources, QWidget* Parent = nullptr);
  // The selected index after OK, -1 after Annulla or closing.
  int ChosenIndex() const;

 private:
  QComboBox* source_;
};

// Shows the chooser modally over Parent.
int ChooseScannerSource(QWidget* Parent, const QStringList& Sources);

}  // namespace arv
