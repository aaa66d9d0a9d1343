// TGetPercentualeForm: "Richiesta dati", the percentage of works a stage
// copy takes, over PercentageQuestion and ClampPercentage. AskPercentage is
// its entry; StageAmountsLogic reaches it through its AskPercentage seam.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace arv {

class TGetPercentualeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TGetPercentualeForm(QWidget* Parent = nullptr);
  // The question with Words; nResult back to 0.
  void SetWords(const QString& Words);
  // 0 until "Si" is pressed, then the spin edit's value.
  double nResult = 0;
  QLabel* dxLayoutLabeledItemDOMANDA;
  QDoubleSpinBox* cxSpinEditPERC;
  QPushButton *cxButtonSI, *cxButtonNO;
};

// Shows the dialog modally, centred on Owner; the percentage confirmed, 0
// for "No".
double AskPercentage(const QString& Words, QWidget* Owner = nullptr);

}  // namespace arv
