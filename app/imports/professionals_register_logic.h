// ProfessionalsRegisterLogic: the register of professionals
// (TTabellaProfessionistiForm) without its widgets. It opens the system
// table PROFESSIONISTI in SystemPath for editing, or as a picker that
// copies the chosen professional into a dossier's PROFESSIONISTA or into
// its organisation chart ORGANIGRAMMA (told apart by the chart's QUALIFICA
// field). While the logic exists the frame's companion answers reach its
// ImportProfessionalsFromTrayXml through the context's tray-helper
// requests; the destructor lets go of that.
//
// The grid's model shows one column, "Descrizione" ("COGNOME-RAGSOC NOME",
// the surname alone while the name is empty).
//
// Threads: the user-interface thread.
#pragma once

#include <QItemSelectionModel>
#include <QString>
#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/ui/dataset_table_model.h"

namespace corvane {
class TCorvaneTable;
}

namespace arv {

inline constexpr const char* kNewProfessional = "Nuovo soggetto";
inline constexpr const char* kDeleteProfessionalQuestion = "Eliminare soggetto selezionato?";
inline constexpr const char* kOverwriteTechnicianQuestion =
    "Sovrascrivere i dati del tecnico con il professionista selezionato?";

// The register's grid: the column of COGNOME-RAGSOC, headed "Descrizione",
// shows the surname and the name joined by a space; every other column is
// one the grid hides.
class ProfessionalsGridModel : public DatasetTableModel {
  Q_OBJECT

 public:
  explicit ProfessionalsGridModel(corvane::TDataSet* DataSet = nullptr, QObject* Parent = nullptr)
      : DatasetTableModel(DataSet, Parent) {}
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
  // The column the grid shows; -1 while the table is closed.
  int DescriptionColumn() const { return ColumnOf(QStringLiteral("COGNOME-RAGSOC")); }
};

class ProfessionalsRegisterLogic {
 public:
  // Target: the dossier table to fill, or null for editing. REQUIRES: the
  // arguments outlive the logic.
  ProfessionalsRegisterLogic(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target);
  ~ProfessionalsRegisterLogic();
  ProfessionalsRegisterLogic(const ProfessionalsRegisterLogic&) = delete;
  ProfessionalsRegisterLogic& operator=(const ProfessionalsRegisterLogic&) = delete;

  // Opens PROFESSIONISTI in SystemPath with the two insurance ceilings in
  // the currency form (empty when zero), goes to its first record and
  // makes the register reachable for the companion's answers. Errors of
  // the open pass on.
  void FormShow();
  // Editing only: posts a pending edit of the register.
  void FormClose();

  bool Picking() const { return target_ != nullptr; }
  bool PickingIntoChart() const;
  // The caption of the close button: "Annulla" when picking, else "Chiudi".
  QString CloseCaption() const;
  // The detail panel: never while picking; for editing while the register
  // has records.
  bool DetailVisible() const;
  // Called after each post or delete of the register (the form shows or
  // hides the detail panel).
  std::function<void()> RecordsChanged;

  corvane::TCorvaneTable& Professionisti() { return *table_; }
  ProfessionalsGridModel& Model() { return *model_; }
  QItemSelectionModel& Selection() { return *selection_; }

  // "Appendi": appends "Nuovo soggetto" with CALCCODICE true, posts it and
  // selects only its row.
  void MenuItemAPPENDIClick();
  // "Elimina": deletes the selected rows, after "Eliminare soggetto
  // selezionato?" when one row is selected; true when deleted.
  bool MenuItemELIMINAClick();
  // "Importa da KEVO Studio Tecnico ...": asks the companion's tray helper
  // for an export by the protocol detected; true when the request went.
  bool ImportadaROZUDavodiTecnico1Click();
  // "OK" or a double click while picking: copies the current professional
  // into the target (asking first when the target has a record). True when
  // the register is to close: after a copy and after a failed one (the
  // error passes on and the target's pending edit is cancelled); false
  // after No. A register without records copies nothing and closes.
  bool cxButtonOKClick();
  // Appends the professionals of the companion's export file
  // (TempPath/ROZUDAVODI.XML) to the register; nothing without the file.
  // Errors of the file pass on with the register unchanged.
  void ImportProfessionalsFromTrayXml();

 private:
  void ShowCeilingsAsCurrency();

  AppContext& context_;
  IAppServices& services_;
  corvane::TDataSet* target_;
  std::unique_ptr<corvane::TCorvaneTable> table_;
  std::unique_ptr<ProfessionalsGridModel> model_;
  std::unique_ptr<QItemSelectionModel> selection_;
  bool reachable_ = false;
};

}  // namespace arv
