// TComponiTestiBaseForm: the base-text composition dialog, a thin widget over
// ComposeBaseTextLogic: "Data stampa:", the subject group with its check
// list, "Stampa" and "Annulla". ComposeBaseText shows it modally for one
// base text of a dossier window.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/documents/basetexts/compose_base_text_logic.h"

class QDateEdit;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace arv {

class TComponiTestiBaseForm : public QDialog {
  Q_OBJECT
 public:
  // Runs the logic's FormShow (engine errors pass on). REQUIRES: Logic
  // outlives the form.
  explicit TComponiTestiBaseForm(ComposeBaseTextLogic& Logic, QWidget* Parent = nullptr);

  ComposeBaseTextLogic& Logic() { return logic_; }
  QDateEdit* cxDateEditDATASTAMPA() const { return date_; }
  QGroupBox* SubjectGroup() const { return group_; }
  QListWidget* cxCheckListBoxSOGGETTI() const { return list_; }
  QPushButton* cxButtonSTAMPA() const { return stampa_; }
  QPushButton* cxButtonANNULLA() const { return annulla_; }

  // "Stampa": the logic's Print with the date shown; closes when done.
  void cxButtonSTAMPAClick();

 private:
  void cxCheckListBoxSOGGETTIClickCheck(QListWidgetItem* Item);
  void ShowChecks();

  ComposeBaseTextLogic& logic_;
  QDateEdit* date_ = nullptr;
  QGroupBox* group_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* stampa_ = nullptr;
  QPushButton* annulla_ = nullptr;
  bool filling_ = false;
};

// Composes the base text FileName for Window's dossier through the dialog,
// shown modally; the output path, empty when nothing was written.
QString ComposeBaseText(IAppServices& Services, PraticaDocument& Window, const QString& SystemPath,
                        const QString& FileName, QWidget* Parent = nullptr);

}  // namespace arv
