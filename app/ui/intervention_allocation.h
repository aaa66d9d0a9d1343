// The allocation dialog of a bill item (which share of its amount goes to
// which deduction category) as the layers beside the dossier window reach
// it: the program installs the dossier window's dialog once at start-up;
// until then asking answers false and changes nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace arv {

class AppContext;
class IAppServices;

// Allocation: the allocation text, rewritten on OK (true). Description
// null: none shown. Filter: the categories of CATDETFIS offered.
using InterventionAllocationAsker =
    std::function<bool(AppContext& Context, IAppServices& Services, QString& Allocation, const QString* Description,
                       const QString& Filter, QWidget* Parent)>;

// An empty asker removes it again.
void SetInterventionAllocationAsker(InterventionAllocationAsker Asker);
bool InterventionAllocationAskerSet();
// The installed dialog; false with Allocation untouched when none is set.
bool AskAllocationOfItems(AppContext& Context, IAppServices& Services, QString& Allocation,
                          const QString* Description, const QString& Filter, QWidget* Parent);

}  // namespace arv
