// The frame's tool windows of the "Strumenti" menu, each shown modally and
// freed: the general settings, the municipalities table and the fee
// calculator; and FrameDocumentServices, the document services of the
// frame until the document subsystem replaces them: it records like
// DocumentServicesStandIn and shows a picture in a plain modal window.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/document_services.h"

class QWidget;

namespace arv {

class IDossierWindow;

class FrameDocumentServices : public DocumentServicesStandIn {
 public:
  FrameDocumentServices(IAppServices& Services, QWidget* Parent) : DocumentServicesStandIn(Services), parent_(Parent) {}
  // Records the picture, then shows it in a modal window.
  void ShowPicture(const QByteArray& Picture) override;

 private:
  QWidget* parent_;
};

// Window: the active dossier window, or nullptr. DataPathChanged runs when
// the dialog changed DataPath. Engine errors pass on.
void ShowSettings(AppContext& Context, IAppServices& Services, IDocumentServices& Documents, IDossierWindow* Window,
                  QWidget* Parent, const std::function<void(const QString&)>& DataPathChanged);
void ShowComuniTable(AppContext& Context, IAppServices& Services, QWidget* Parent);
void ShowFeeCalculator(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                       IDossierWindow* Window, QWidget* Parent);

}  // namespace arv
