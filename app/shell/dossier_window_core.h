// DossierWindowCore: what a dossier window does without its widgets, shared
// by the stand-in window of the frame and the windows of tests: the
// document (PraticaDocument) with its table lifecycle, the close question
// and the end of the window (window list, session, working folder, the
// frame's count).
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

  // The window's FormShow (saved-position slots, the cover-panel timer),
  // then the document's InizializzaDocumento under the window's component
  // name: window list, session, upgrades, tables, first totals. A failure
  // leaves nothing open and passes on.
  void InizializzaDocumento(const QString& Caption);
  void ApriTutto();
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
