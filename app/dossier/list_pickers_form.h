// TStringListSelectionForm and TStringListMultiSelectionForm: the thin
// dialogs over the list pickers' logic, and their entries SelectFromList
// and SelectManyFromList.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/list_pickers_logic.h"

class QListWidget;
class QPushButton;

namespace arv {

class TStringListSelectionForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TStringListSelectionForm(StringListSelectionLogic& Logic, const QString& Caption, QWidget* Parent = nullptr);
  QListWidget* cxListBox1() const { return list_; }
  QPushButton* cxButtonOK() const { return ok_; }
  QPushButton* cxButtonANNULLA() const { return cancel_; }

 private:
  StringListSelectionLogic& logic_;
  QListWidget* list_;
  QPushButton *ok_, *cancel_;
};

class TStringListMultiSelectionForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TStringListMultiSelectionForm(StringListMultiSelectionLogic& Logic, const QString& Caption, QWidget* Parent = nullptr);
  QListWidget* cxCheckListBox1() const { return list_; }
  QPushButton* cxButtonOK() const { return ok_; }
  QPushButton* cxButtonANNULLA() const { return cancel_; }

 private:
  StringListMultiSelectionLogic& logic_;
  QListWidget* list_;
  QPushButton *ok_, *cancel_;
};

// The chosen index of Items, -1 when cancelled.
int SelectFromList(const QStringList& Items, const QString& Caption, QWidget* Parent = nullptr);
// Values: "key=text" lines, replaced by the result; true when confirmed.
bool SelectManyFromList(QStringList& Values, bool ResultTag, const QString& Caption, QWidget* Parent = nullptr);

}  // namespace arv
