// The state of a dossier window's table lifecycle that PraticaDocument
// keeps out of its header: the cover-panel timer, the context the window
// was initialised with, its window-list entry, and the check-list and
// CILAS services.
//
// Threads: the user-interface thread.
#pragma once

#include <QTimer>

#include "app/store/dossier_services.h"

namespace arv {

class AppContext;
class PraticaDocument;

struct PraticaLifecycle {
  explicit PraticaLifecycle(PraticaDocument& Doc);

  QTimer TimerNASCONDI;
  // Set by InizializzaDocumento: the context and the window's entry in its
  // window list.
  AppContext* Context = nullptr;
  QObject* WindowObject = nullptr;
  DossierServicesStandIn StandIn;
  IDossierServices* Services = &StandIn;
};

}  // namespace arv
