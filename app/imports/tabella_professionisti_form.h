// TTabellaProfessionistiForm: the register of professionals ("Tabella
// professionisti"), a thin widget layer over ProfessionalsRegisterLogic: a
// grid of the professionals ("Descrizione") beside a detail panel of three
// tabs bound to the register's fields, the popup "Appendi", "Elimina" and
// "Importa da KEVO Studio Tecnico ..." for editing, and the buttons "OK"
// (picking only) and "Chiudi" / "Annulla".
//
// ShowProfessionalsRegister is the opener the program gives the frame and
// the dossier windows (app/ui/professionals_register.h).
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "app/imports/professionals_register_logic.h"

class QMenu;
class QPushButton;
class QTabWidget;
class QTableView;

namespace corvane {
class TDataSource;
}

namespace arv {

class EventHandlerHost;

class TTabellaProfessionistiForm : public QDialog {
  Q_OBJECT

 public:
  // Opens the register (FormShow); its errors pass on. REQUIRES: the
  // arguments outlive the window.
  TTabellaProfessionistiForm(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target,
                             QWidget* Parent = nullptr);
  ~TTabellaProfessionistiForm() override;

  ProfessionalsRegisterLogic& Logic() { return *logic_; }
  QTableView* Grid() const { return grid_; }
  QTabWidget* Detail() const { return detail_; }
  QMenu* Popup() const { return popup_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* CloseButton() const { return close_; }

 protected:
  void done(int Result) override;

 private:
  QWidget* BuildPersonal();
  QWidget* BuildProfessional();
  QWidget* BuildContacts();
  void UpdateDetail();
  void Pick();
  void HideOtherColumns();
  void Guarded(const std::function<void()>& Run);

  AppContext& context_;
  IAppServices& services_;
  std::unique_ptr<ProfessionalsRegisterLogic> logic_;
  std::unique_ptr<corvane::TDataSource> source_;
  EventHandlerHost* host_ = nullptr;
  QTableView* grid_ = nullptr;
  QTabWidget* detail_ = nullptr;
  QMenu* popup_ = nullptr;
  QPushButton* ok_ = nullptr;
  QPushButton* close_ = nullptr;
};

// Shows the register modally (editing without Target, else picking into
// Target) and frees it when it closes. Errors of its opening pass on.
void ShowProfessionalsRegister(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target,
                               QWidget* Parent);

}  // namespace arv
