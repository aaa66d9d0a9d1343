// TSelectBeneficiariForm: the beneficiary picker ("Seleziona beneficiari"),
// a thin dialog over SelectBeneficiariLogic: the grid of the subjects with
// the tick column and the share column (a spin box with the Italian
// separator), the note on equal shares, "OK" and "Annulla".
// SelectBeneficiariEntry opens it for the current unit of a dossier.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/dossier/select_beneficiari_logic.h"
#include "app/store/app_context.h"

class QPushButton;
class QTableView;

namespace arv {

class CheckColumnsModel;
class EventHandlerHost;
class PraticaDocument;

class TSelectBeneficiariForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: Logic outlives the form.
  TSelectBeneficiariForm(AppContext& Context, IAppServices& Services, SelectBeneficiariLogic& Logic,
                         QWidget* Parent = nullptr);
  ~TSelectBeneficiariForm() override;

  QTableView* Grid() const { return grid_; }
  CheckColumnsModel& Model() const { return *model_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CancelButton() const { return cancel_; }
  int CheckColumn() const;
  int ShareColumn() const;

 private:
  void Ok();

  IAppServices& services_;
  SelectBeneficiariLogic& logic_;
  std::unique_ptr<CheckColumnsModel> model_;
  EventHandlerHost* host_ = nullptr;
  QTableView* grid_ = nullptr;
  QPushButton *ok_ = nullptr, *cancel_ = nullptr;
};

// Shows the picker for the current record of Doc's UNITA; true when the
// user confirmed and the unit's fields were written (left in edit state).
// Errors of opening SOGGETTI pass on.
bool SelectBeneficiariEntry(AppContext& Context, IAppServices& Services, PraticaDocument& Doc,
                            QWidget* Parent = nullptr);

}  // namespace arv
