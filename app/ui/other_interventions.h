// The catalogue of other bonuses and the detail dialog of one intervention
// row, whose windows live in the interventions layer, beside the frame and
// the dossier window that open them. The program sets both once at
// start-up; until then the catalogue is not available and the detail
// answers "cancelled".
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>

class QWidget;

namespace corvane {
class TCorvaneTable;
}

namespace arv {

class AppContext;
class IAppServices;
class IDossierWindow;

// Shows the catalogue for browsing (the frame's "Altri interventi ...").
using OtherInterventionsTableOpener = std::function<void(AppContext& Context, IAppServices& Services, QWidget* Parent)>;
// Shows the detail of row RowKey (0: a new row) for unit UnitKey (0 the
// common parts, -1 several units to choose, above 0 one unit) of Window's
// dossier, on ListTable (null: the dossier's INTERVENTI); true on OK.
using OtherInterventionEditor =
    std::function<bool(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int64_t RowKey,
                       int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent)>;

// An empty function makes the window unavailable again.
void SetOtherInterventionsTableOpener(OtherInterventionsTableOpener Opener);
bool OtherInterventionsTableAvailable();
// Nothing when no opener is set.
void OpenOtherInterventionsTable(AppContext& Context, IAppServices& Services, QWidget* Parent);

void SetOtherInterventionEditor(OtherInterventionEditor Editor);
// False (nothing shown) when no editor is set.
bool OpenOtherIntervention(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int64_t RowKey,
                           int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent);

}  // namespace arv
