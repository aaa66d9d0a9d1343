// TSelezioneTestoBaseForm: the thin dialog over SelezioneTestoBaseLogic:
// the list cxListBox1 (a double click confirms), "Conferma" and "Chiudi",
// and outside the replace mode the context menu PopupMenu1 with "Elimina".
// ShowTemplateChooser is the TemplateChooser the program hands the frame
// and the dossier window uses: the modal form, with a standard input box.
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>

#include "app/dossier/selezione_testo_base_logic.h"

class QListWidget;
class QMenu;
class QPushButton;

namespace arv {

class TSelezioneTestoBaseForm : public QDialog {
  Q_OBJECT

 public:
  // Runs Logic.FormShow. REQUIRES: Logic outlives the form.
  explicit TSelezioneTestoBaseForm(SelezioneTestoBaseLogic& Logic, QWidget* Parent = nullptr);

  QListWidget* cxListBox1() const { return list_; }
  QMenu* PopupMenu1() const { return popup_; }

 private:
  void Refill();
  void Confirm();

  SelezioneTestoBaseLogic& logic_;
  QListWidget* list_;
  QPushButton *ok_, *close_;
  QMenu* popup_ = nullptr;
};

// The chooser shown modally over Parent (a TemplateChooser).
QString ShowTemplateChooser(AppContext& Context, IAppServices& Services, TemplateChooserMode Mode,
                            PraticaDocument* Dossier, const RebuildTemplateMenus& Rebuild, QWidget* Parent);

}  // namespace arv
