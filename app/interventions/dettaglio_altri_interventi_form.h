// TDettaglioAltriInterventiForm: the detail of one intervention row, a thin
// dialog over OtherInterventionDetail: a form of the unit fields ("Unità
// immobiliare:" or "Unità immobiliari:" with its chooser button),
// "Descrizione:" (a drop-down with free text, read-only for a Superbonus
// row), "Tipologia intervento:", the cap with "Spesa interamente non
// ammissibile", the percentage, "Tabella di ripartizione:", "Selezione
// avanzata", the note on the sismabonus cap, "OK" and "Annulla". Every way
// of closing other than OK cancels the row's pending edit.
//
// EditOtherIntervention (other_intervention_detail.h) opens it modally.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/interventions/other_intervention_detail.h"
#include "app/store/app_context.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvane {
class TDataSource;
}

namespace arv {
class EventHandlerHost;
}

namespace arv::interventions {

class TDettaglioAltriInterventiForm : public QDialog {
  Q_OBJECT

 public:
  // Opens the row (FormShow); its errors pass on. Shown() is false when
  // the row is not there. REQUIRES: the arguments outlive the window.
  TDettaglioAltriInterventiForm(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, int64_t RowKey,
                                int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent = nullptr);
  ~TDettaglioAltriInterventiForm() override;

  OtherInterventionDetail& Logic() { return *logic_; }
  bool Shown() const { return shown_; }
  QComboBox* UnitCombo() const { return unit_; }
  QLineEdit* UnitsEditor() const { return units_; }
  QToolButton* UnitsButton() const { return unitsButton_; }
  QComboBox* DescriptionCombo() const { return description_; }
  QLineEdit* DescriptionText() const { return descriptionText_; }
  QComboBox* CodeCombo() const { return code_; }
  QLineEdit* CapEditor() const { return cap_; }
  QCheckBox* NonAdmissibleBox() const { return nonAdmissible_; }
  QLineEdit* PercentEditor() const { return percent_; }
  QComboBox* AllocationCombo() const { return allocation_; }
  QPushButton* AdvancedButton() const { return advanced_; }
  QLabel* Note() const { return note_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  // Whether the form row of Field (an editor above) is shown.
  bool RowShown(QWidget* Field) const;

 public slots:
  void done(int Result) override;

 private:
  void BuildEditors();
  void ShowRows();
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  std::unique_ptr<OtherInterventionDetail> logic_;
  std::unique_ptr<corvane::TDataSource> source_;
  EventHandlerHost* host_ = nullptr;
  bool shown_ = false;
  QFormLayout* form_ = nullptr;
  QComboBox *unit_ = nullptr, *description_ = nullptr, *code_ = nullptr, *allocation_ = nullptr;
  QFrame* separator_ = nullptr;
  QWidget *unitsRow_ = nullptr, *descriptionRow_ = nullptr, *capRow_ = nullptr;
  QLineEdit *units_ = nullptr, *descriptionText_ = nullptr, *cap_ = nullptr, *percent_ = nullptr;
  QToolButton* unitsButton_ = nullptr;
  QCheckBox* nonAdmissible_ = nullptr;
  QPushButton *advanced_ = nullptr, *ok_ = nullptr, *cancel_ = nullptr;
  QLabel* note_ = nullptr;
};

}  // namespace arv::interventions
