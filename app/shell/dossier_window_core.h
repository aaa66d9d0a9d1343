// DossierWindowCore: what a dossier window does without its widgets, shared
// by the stand-in window of the frame and the windows of tests: the
// document (PraticaDocument), the table lifecycle of the tables the
// stand-in shows (session, schema upgrade, opening and closing DATI and
// UNITA with their saved positions), the close question and the end of the
// window (window list, session, working folder, the frame's count).
//
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <QString>

#include "app/shell/dossier_window.h"
#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/pratica_document.h"

namespace arv {

class DossierWindowCore {
 public:
  // Announces Self to Events (WindowCreated). REQUIRES: every argument
  // outlives the core; Self owns it and calls Destroy before it dies.
  DossierWindowCore(AppContext& Context, IAppServices& Services, FrameWindowEvents& Events, IPraticaWindow& Window,
                    IDossierWindow& Self);
  ~DossierWindowCore();
  DossierWindowCore(const DossierWindowCore&) = delete;
  DossierWindowCore& operator=(const DossierWindowCore&) = delete;

  PraticaDocument& Document() { return document_; }
  // "PraticaForm" + a number unique in the process.
  const QString& ComponentName() const { return componentName_; }

  // Adds the window to the window list with Caption, opens the session,
  // upgrades the tables and opens them.
  void InizializzaDocumento(const QString& Caption);
  // Opens DATI and UNITA (each back on its saved record), hooks the
  // modified flag to their posts and deletes.
  void ApriTutto();
  // Posts pending edits, keeps UNITA's position, closes every table.
  void ChiudiTutto();
  // The close question: true when the window may close; Yes saves it
  // through the frame first. A failed save is shown through the frame and
  // the window stays.
  bool MayClose();
  // The end of the window: out of the window list, tables and session
  // closed, working folder deleted, the frame told. Runs once.
  void Destroy();

 private:
  AppContext& context_;
  IAppServices& services_;
  FrameWindowEvents& events_;
  IDossierWindow& self_;
  PraticaDocument document_;
  QString componentName_;
  bool destroyed_ = false;
};

}  // namespace arv
