// The frame's tool windows of the "Strumenti" menu, each shown modally and
// freed: the general settings, the municipalities table and the fee
// calculator; and FrameDocumentServices, the document services of the
// frame: it hands every call to the document subsystem's services
// (MakeDocumentServices) and, without them, shows a picture in a plain modal
// window.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>

#include "app/store/app_context.h"
#include "app/store/app_services.h"
#include "app/store/document_services.h"

class QWidget;

namespace arv {

class IDossierWindow;

class FrameDocumentServices : public DocumentServicesStandIn {
 public:
  // Inner: where the calls go; null: the stand-in's own recording.
  FrameDocumentServices(IAppServices& Services, QWidget* Parent, std::unique_ptr<IDocumentServices> Inner = nullptr);
  ~FrameDocumentServices() override;
  // Without Inner: records the picture, then shows it in a modal window.
  void ShowPicture(const QByteArray& Picture) override;
  void EditBaseText(const QString& FileName) override;
  void PrintFeesReport(PraticaDocument* Window, bool Ecobonus, bool Sismabonus, QString& FileName,
                       int Units) override;
  void ShowPrintForm(PraticaDocument& Window, SalEmission Kind) override;
  QString ShowPrintForm(PraticaDocument& Window, int nIDStampa) override;
  QString PrintSismabonusForm(PraticaDocument& Window, int Type) override;
  void ComposeBaseText(PraticaDocument& Window, const QString& BaseText) override;

 private:
  QWidget* parent_;
  std::unique_ptr<IDocumentServices> inner_;
};

// Window: the active dossier window, or nullptr. DataPathChanged runs when
// the dialog changed DataPath. Engine errors pass on.
void ShowSettings(AppContext& Context, IAppServices& Services, IDocumentServices& Documents, IDossierWindow* Window,
                  QWidget* Parent, const std::function<void(const QString&)>& DataPathChanged);
void ShowComuniTable(AppContext& Context, IAppServices& Services, QWidget* Parent);
void ShowFeeCalculator(AppContext& Context, IAppServices& Services, IDocumentServices& Documents,
                       IDossierWindow* Window, QWidget* Parent);

}  // namespace arv
