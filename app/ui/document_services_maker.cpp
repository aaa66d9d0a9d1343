#include "app/ui/document_services_maker.h"

#include "app/store/document_services.h"

namespace arv {

namespace {

DocumentServicesMaker& Maker() {
  static DocumentServicesMaker maker;
  return maker;
}

}  // namespace

void SetDocumentServicesMaker(DocumentServicesMaker Maker_) { Maker() = std::move(Maker_); }

bool DocumentServicesMakerSet() { return static_cast<bool>(Maker()); }

std::unique_ptr<IDocumentServices> MakeDocumentServices(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  if (Maker()) return Maker()(Context, Services, Parent);
  return std::make_unique<DocumentServicesStandIn>(Services);
}

}  // namespace arv
