/*
 * Ties the import commands to one dossier window by filling the logic's callbacks with lambdas
 * over the window, then giving a handler to each action whose code is enabled. The lambdas keep
 * pointers and references, not copies.
 */
#include "app/dossier/import_commands_form.h"

#include <QAbstractItemView>
#include <QMimeData>
#include <QWidget>
#include <exception>

#include "app/dossier/dossier_drops.h"
#include "app/dossier/drop_target.h"
#include "app/dossier/import_commands_logic.h"
#include "app/dossier/navigation_logic.h"
#include "app/dossier/pratica_commands.h"
#include "app/dossier/pratica_form.h"
#include "app/store/message_boxes.h"
#include "app/ui/professionals_register.h"

namespace arv {

void WireImportCommands(PraticaCommands& Commands, ImportCommandsLogic& Logic, TPraticaForm& Window,
                        AppContext& Context, IAppServices& Services) {
  TPraticaForm* window = &Window;
  Logic.FreezeDataLayout = [window](bool Frozen) {
    // Looked up by name at each call; without that widget, freezing does nothing.
    if (auto* layout = window->findChild<QWidget*>(QStringLiteral("dxLayoutControlDATI")))
      layout->setUpdatesEnabled(!Frozen);
  };
  Logic.EconomicStage = [window] { return window->Navigation().BoundStage(); };
  Logic.CurrentPage = [window] { return window->CurrentPage(); };
  // Survey and condominium-table files dropped on the units grid.
  if (auto* units = window->findChild<QAbstractItemView*>(QStringLiteral("cxGridUNITADBTableView1")))
    DropTarget::Install(*units, HasDroppedUrls, [&Logic, &Services](const QMimeData& Data) {
      // An exception from the import ends here as a message and does not leave the drop callback.
      try {
        Logic.DropOnUnits(LocalDroppedFiles(Data));
      } catch (const std::exception& Error) {
        ShowError(Services, QString::fromUtf8(Error.what()));
      }
    });
  // Must precede the loop below: Enabled(25) answers true only once OpenRegister is set.
  if (ProfessionalsRegisterAvailable())
    Logic.OpenRegister = [window, &Context, &Services](corvane::TDataSet* Target) {
      OpenProfessionalsRegister(Context, Services, Target, window);
    };
  PraticaActionList& actions = Commands.Actions();
  for (int code : ImportCommandsLogic::Codes()) {
    if (!Logic.Enabled(code)) continue;
    ImportCommandsLogic* logic = &Logic;
    // Codes count from 1 and the action list from 0, so code 13 takes the action at index 12.
    actions.SetHandler(actions.At(code - 1).Handler, [logic, code](const CommandSender&) { logic->Run(code); });
  }
}

}  // namespace arv
