/*
 * Holds the one installed allocation dialog and passes requests on to it, so the callers need not
 * know its class.
 */
#include "app/ui/intervention_allocation.h"

namespace arv {

namespace {

InterventionAllocationAsker& Installed() {
  // Created on first use, so installing works even during static initialization elsewhere.
  static InterventionAllocationAsker asker;
  return asker;
}

}  // namespace

void SetInterventionAllocationAsker(InterventionAllocationAsker Asker) { Installed() = std::move(Asker); }

bool InterventionAllocationAskerSet() { return static_cast<bool>(Installed()); }

bool AskAllocationOfItems(AppContext& Context, IAppServices& Services, QString& Allocation,
                          const QString* Description, const QString& Filter, QWidget* Parent) {
  if (!Installed()) return false;
  return Installed()(Context, Services, Allocation, Description, Filter, Parent);
}

}  // namespace arv
