// TImpostazioniForm: the general-settings dialog, a thin widget layer over
// ImpostazioniLogic: the letterhead page, "Logo dello studio" and "Altre
// preferenze". The letterhead editors post each edit at once; leaving the
// town fills its province and postal code (hint commands TROVAPROVINCIA and
// TROVACAP); the town list completes from the frame's
// CorvaneTableCOMUNIFORLOOKUP. Closing the dialog runs the logic's closing.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/shell/settings_logic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTabWidget;

namespace corvane {
class TDataSource;
}

namespace arv {

class EventHandlerHost;
class PostingBinder;

class TImpostazioniForm : public QDialog {
  Q_OBJECT

 public:
  // REQUIRES: the arguments outlive the dialog. Engine errors of the
  // opening pass on.
  TImpostazioniForm(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                    IDossierWindow* Window, QWidget* Parent = nullptr);
  ~TImpostazioniForm() override;

  ImpostazioniLogic& Logic() { return *logic_; }
  QTabWidget* Pages() const { return pages_; }
  QLineEdit* FolderEdit() const { return folder_; }
  // Shows FIGURA again (after a change of the logo).
  void RefreshPicture();

 protected:
  void done(int Result) override;

 private:
  QWidget* BuildLetterhead();
  QWidget* BuildLogo();
  QWidget* BuildPreferences();
  void Guarded(const std::function<void()>& Run);

  AppContext& context_;
  IAppServices& services_;
  std::unique_ptr<ImpostazioniLogic> logic_;
  std::unique_ptr<corvane::TDataSource> intestazione_, impostazioni_;
  PostingBinder* intestazioneBinder_ = nullptr;
  PostingBinder* impostazioniBinder_ = nullptr;
  EventHandlerHost* host_ = nullptr;
  QTabWidget* pages_ = nullptr;
  QLineEdit* folder_ = nullptr;
  QLabel* picture_ = nullptr;
  bool closing_ = false;
};

}  // namespace arv
