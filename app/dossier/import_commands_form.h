// WireImportCommands: the import commands of a dossier window
// (ImportCommandsLogic) on its action list and widgets. It fills the
// logic's seams from the window (the data page's layout, the economic
// summary's stage, the page on show, the register of professionals as a
// picker) and the handler seam of every command the logic can run; the
// others stay empty, so that their actions stay disabled.
//
// Threads: the user-interface thread.
#pragma once

namespace arv {

class AppContext;
class IAppServices;
class ImportCommandsLogic;
class PraticaCommands;
class TPraticaForm;

// REQUIRES: the arguments outlive the window's commands.
void WireImportCommands(PraticaCommands& Commands, ImportCommandsLogic& Logic, TPraticaForm& Window,
                        AppContext& Context, IAppServices& Services);

}  // namespace arv
