// PraticaFormLogic: the rules of a dossier window from its creation to its
// end, without widgets: its unique component name, the document that holds
// the dossier's state and tables (PraticaDocument), the window's data
// sources, the link-to-page choice of the navigation bar, the close
// question and the end of the window. The window (TPraticaForm) forwards its
// events here; it gives the logic its IPraticaView and, as the document's
// display, its IPraticaWindow.
//
// Closing: every pending edit is posted (a failure keeps the window open
// and shows the engine's error); an unchanged dossier closes at once;
// otherwise "Salvare le modifiche a <name>?" (Yes, No, Cancel; default
// Yes). Yes saves through the frame: the window closes only when the save
// stored every file; a save that threw or left files out keeps the window
// and the modified flag (the error or the list shown by the frame).
// The end (FormDestroy): with the flag still set the same question with OK
// and Cancel (default Cancel), OK saving through the frame (Save as for a
// new dossier); then the window-list entry goes, the tables and the
// session close and the working folder is deleted, unless that save did not
// store everything: then the folder stays and its path is shown.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "app/dossier/pratica_view.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/pratica_document.h"
#include "app/ui/dossier_window.h"

namespace corvane {
class TDataSource;
}

namespace arv {

enum class CloseAction { Free, None };

inline constexpr const char* kFolderKept = "La cartella di lavoro non è stata eliminata: ";

class PraticaFormLogic {
 public:
  // Takes the lowest free component name and announces Self to Events
  // (WindowCreated). REQUIRES: every argument outlives the logic; Self owns
  // it and runs FormDestroy or Discard before it dies.
  PraticaFormLogic(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, IPraticaView& View,
                   IPraticaWindow& Display, IDossierWindow& Self);
  ~PraticaFormLogic();
  PraticaFormLogic(const PraticaFormLogic&) = delete;
  PraticaFormLogic& operator=(const PraticaFormLogic&) = delete;

  // "PraticaForm", else "PraticaForm_2", "PraticaForm_3", ...: unique among
  // the windows alive in the process.
  const QString& ComponentName() const { return componentName_; }
  PraticaDocument& Document() { return document_; }
  // The data source Name of DataSourceSpecs() or DataSourceCOMUNIFORLOOKUP;
  // nullptr for another name.
  corvane::TDataSource* DataSource(const QString& Name) const;

  // Restored bounds 620 x 380 at 10,10 and the skin.
  void FormCreate();
  // The first pages, the saved-position slots and the cover-panel timer.
  void FormShow();
  // Points DataSourceCOMUNIFORLOOKUP at the frame's look-up of towns, then
  // the document's initialisation under the component name (which raises
  // what fails after closing what it opened), then stores the first totals
  // in DATI without marking the dossier modified.
  void InizializzaDocumento(const QString& Caption);
  // The page of Link (a dxNavBar1Item* name); an unknown link changes
  // nothing. With Navigate set, Navigate does the click instead.
  void LinkClick(const QString& Link);
  std::function<void(const QString& Link)> Navigate;
  FrameWindowEvents& Events() { return events_; }
  // Commands 14, 15, 29 and 80: asks the companion's tray helper for data
  // through the frame's Context.TrayHelperRequests, after posting every
  // table and showing the receiving page. True when the request was sent;
  // other codes, or a frame without the helper's services, do nothing.
  bool TrayHelperCommand(int Code);

  CloseAction FormClose();
  // Runs once; also after Discard it does nothing.
  void FormDestroy();
  // The end of a window whose initialisation failed: no question, the
  // folder deleted.
  void Discard();
  bool Destroyed() const { return destroyed_; }

 private:
  // Saves through the frame; true when every file was stored. Otherwise the
  // flag stays set and what the save raised is shown.
  bool SaveThroughFrame(bool SaveAs);
  void End(bool KeepFolder);

  AppContext& context_;
  IAppServices& services_;
  FrameWindowEvents& events_;
  IPraticaView& view_;
  IDossierWindow& self_;
  PraticaDocument document_;
  QString componentName_;
  std::vector<std::pair<QString, corvane::TDataSource*>> dataSources_;
  bool destroyed_ = false;
};

}  // namespace arv
