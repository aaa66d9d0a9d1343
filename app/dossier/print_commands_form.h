// The widget side of the print commands: fills the print handler seams of
// a dossier window's action list from PrintCommandsLogic, and shows the
// S.A.L. page's state: the stage's PDF rendered page by page in the viewer
// dxPDFViewer1 (a scroll area), cxButtonAPRISAL, cxButtonEMETTISAL,
// cxButtonELIMINASAL and the viewer menu's items enabled as the state says.
//
// On the S.A.L. page ActionAppendi emits and ActionElimina deletes the
// S.A.L.; on the other pages they run what filled their seams before.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>
#include <functional>

class QScrollArea;
class QWidget;

namespace arv {

class NavBar;
class PraticaCommands;
class PrintCommandsLogic;

// REQUIRES: Window holds the S.A.L. page's controls; all outlive the
// bindings. CurrentPage answers the page on show.
void WirePrintCommands(PraticaCommands& Commands, PrintCommandsLogic& Logic, QWidget& Window,
                       const std::function<QString()>& CurrentPage);

// Shows the pages of the PDF File in Viewer, one under the other, scaled to
// the viewer's width; an empty or unreadable file leaves it empty.
void ShowPdfPages(QScrollArea& Viewer, const QString& File);
// The pages Viewer shows now.
int ShownPdfPages(const QScrollArea& Viewer);

}  // namespace arv
