// TCalcolaCompensiForm: "Calcola compensi professionali standard secondo
// linee guida RPT", a thin widget layer over CalcolaCompensiLogic: the
// inputs and totals of COMPENSI (each edit posted at once), the rows of
// COMPENSIRIGHE in a grid, "Calcola" and "Chiudi". The enabling rules
// follow every change of COMPENSI.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <QHash>
#include <memory>

#include "app/shell/fee_calculator_logic.h"

class QComboBox;
class QLabel;
class QTableView;

namespace corvane {
class TDataSource;
}

namespace arv {

class DatasetTableModel;
class EventHandlerHost;
class PostingBinder;

inline constexpr const char* kFeeCalculatorNote =
    "Questa funzionalità calcola i corrispettivi per gli interventi Ecobonus e Sismabonus secondo le[B] linee "
    "guida RPT[/B] (Rete Professioni Tecniche). Le fasi prestazionali, i parametri ed il grado di complessità sono "
    "fissi. \r\n\r\nNel caso si voglia procedere con un calcolo personalizzato è possibile utilizzare il nostro "
    "software [B]KEVO Parcelle LT [/B]o il modulo parcellazione di [B]KEVO Studio Tecnico[/B]";

class TCalcolaCompensiForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive the window. Engine errors of the
  // opening pass on.
  TCalcolaCompensiForm(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                       IDossierWindow* Window, QWidget* Parent = nullptr);
  ~TCalcolaCompensiForm() override;

  CalcolaCompensiLogic& Logic() { return *logic_; }
  // The editor of a COMPENSI field, by field name.
  QWidget* Editor(const QString& FieldName) const { return editors_.value(FieldName); }
  QTableView* Grid() const { return grid_; }
  // Applies the enabling rules to the editors.
  void ApplyEnabled();

 protected:
  void done(int Result) override;

 private:
  void Guarded(const std::function<void()>& Run);

  IAppServices& services_;
  std::unique_ptr<CalcolaCompensiLogic> logic_;
  std::unique_ptr<corvane::TDataSource> compensi_;
  std::unique_ptr<DatasetTableModel> rows_;
  PostingBinder* binder_ = nullptr;
  QHash<QString, QWidget*> editors_;
  QComboBox* tipologia_ = nullptr;
  QTableView* grid_ = nullptr;
};

}  // namespace arv
