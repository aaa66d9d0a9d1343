// OpenSuppliersTable: how the frame opens the suppliers table, whose window
// lives in a layer beside its own. The program sets the opener once at
// start-up; until then the table is not available and opening it does
// nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace arv {

class AppContext;
class IAppServices;

// Shows the suppliers table modally; with Select it answers the chosen
// supplier ("INTESTAZIONE\tPIVA"), else or when nothing was chosen "".
using SuppliersTableOpener =
    std::function<QString(AppContext& Context, IAppServices& Services, bool Select, QWidget* Parent)>;

// An empty opener makes the table unavailable again.
void SetSuppliersTableOpener(SuppliersTableOpener Opener);
bool SuppliersTableAvailable();
// "" (nothing shown) when no opener is set.
QString OpenSuppliersTable(AppContext& Context, IAppServices& Services, bool Select, QWidget* Parent);

}  // namespace arv
