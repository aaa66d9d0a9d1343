// MakeDocumentServices: how the frame and the dossier windows get the
// document subsystem's services (the print form, Sismabonus forms, base
// texts), which live in a layer beside theirs. The program sets the maker
// once at start-up; until then, and in tests that set none, the services
// are a DocumentServicesStandIn.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace arv {

class AppContext;
class IAppServices;
class IDocumentServices;

// Parent: the window the services' dialogs belong to.
using DocumentServicesMaker =
    std::function<std::unique_ptr<IDocumentServices>(AppContext& Context, IAppServices& Services, QWidget* Parent)>;

// An empty maker brings the stand-in back.
void SetDocumentServicesMaker(DocumentServicesMaker Maker);
bool DocumentServicesMakerSet();
// REQUIRES: Context and Services outlive what is made.
std::unique_ptr<IDocumentServices> MakeDocumentServices(AppContext& Context, IAppServices& Services, QWidget* Parent);

}  // namespace arv
