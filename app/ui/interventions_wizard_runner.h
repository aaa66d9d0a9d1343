// The interventions wizard as a dossier window reaches it: the wizard lives
// in a layer beside the window's (app/interventions), so the program sets
// the runner once at start-up. Until a runner is set there is none and the
// command does nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

class QWidget;

namespace arv {

class AppContext;
class IAppServices;
class PraticaDocument;

// Shows the wizard modally over Parent; true only after its "Fine".
using InterventionsWizardRunner =
    std::function<bool(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, QWidget* Parent)>;

// An empty runner leaves the windows without a wizard again.
void SetInterventionsWizardRunner(InterventionsWizardRunner Runner);
// False, showing nothing, while no runner is set.
bool ShowInterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, QWidget* Parent);

}  // namespace arv
