// OpenProfessionalsRegister: how the frame and the dossier window open the
// register of professionals, whose window lives in a layer beside theirs.
// The program sets the opener once at start-up; until then the register is
// not available and opening it does nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <functional>

class QWidget;

namespace corvane {
class TDataSet;
}

namespace arv {

class AppContext;
class IAppServices;

// Shows the register modally: for editing when Target is null, else as a
// picker that copies the chosen professional into Target (a dossier's
// PROFESSIONISTA, or its ORGANIGRAMMA: a table with QUALIFICA).
using ProfessionalsRegisterOpener =
    std::function<void(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target, QWidget* Parent)>;

// An empty opener makes the register unavailable again.
void SetProfessionalsRegisterOpener(ProfessionalsRegisterOpener Opener);
bool ProfessionalsRegisterAvailable();
// False (nothing shown) when no opener is set.
bool OpenProfessionalsRegister(AppContext& Context, IAppServices& Services, corvane::TDataSet* Target,
                               QWidget* Parent);

}  // namespace arv
