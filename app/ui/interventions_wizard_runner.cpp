/*
 * Keeps a single replaceable wizard function and forwards each request to it, returning its
 * answer.
 */
#include "app/ui/interventions_wizard_runner.h"

namespace arv {

namespace {

InterventionsWizardRunner& Runner() {
  static InterventionsWizardRunner runner;
  return runner;
}

}  // namespace

void SetInterventionsWizardRunner(InterventionsWizardRunner Value) { Runner() = std::move(Value); }

bool ShowInterventionsWizard(AppContext& Context, IAppServices& Services, PraticaDocument& Doc, QWidget* Parent) {
  // Calling an empty std::function would throw, hence the test.
  if (!Runner()) return false;
  return Runner()(Context, Services, Doc, Parent);
}

}  // namespace arv
