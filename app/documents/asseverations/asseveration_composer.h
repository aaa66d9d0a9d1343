// The sworn statement that accompanies a S.A.L. (document kinds 12, 13 and
// 10): the general opening part, one part per unit with interventions (the
// common rows for a single-unit building) and the general closing part,
// each loaded from its RTF template of the system folder's ASSEVERAZIONI,
// filled with the dossier's data, saved into the temporary folder and
// finally concatenated into the print form's Toc1, whose earlier content
// (a frontispiece) and page set-up give way to the templates'.
//
// Threads: the user-interface thread, while the print form is modal.
#pragma once

#include <QString>
#include <functional>

namespace arv {

class PrintFormLogic;
class TerControl;

// The template of Annex (1 final S.A.L., 2 S.A.L. 1 and 2) and Part (1
// opening, 2 unit, 3 closing) in SystemPath.
QString AsseverationTemplatePath(const QString& SystemPath, int Annex, int Part);

// Replaces Ter's document by the RTF file. Raises std::runtime_error naming
// the file when it is missing, unreadable or not RTF; the document is then
// kept.
void LoadRtfFileIntoControl(TerControl& Ter, const QString& Path);

// Folder/Base.Extension, or the first of "Base (1).Extension", "Base (2)..."
// that does not exist.
QString FreeFileName(const QString& Folder, const QString& Base, const QString& Extension);

// Composes the sworn statement of S.A.L. SalNumber (1, 2 or 3) into
// Form.Toc1. A missing template or a part that cannot be saved raises
// std::runtime_error naming the file; engine errors pass on. On every path
// the run's temporary files are deleted and its private tables closed.
// REQUIRES: Form was shown; the dossier window's DATI and PROFESSIONISTA
// stand on their rows and its UNITA and SOGGETTI are open.
void ComposeAsseveration(PrintFormLogic& Form, int SalNumber);

// Called with each part's file once it is saved (tests stop a run there).
using AsseverationPartSaved = std::function<void(const QString& File)>;
void SetAsseverationPartSaved(AsseverationPartSaved Hook);

// Registers the buildings draft (kind 4) and the sworn statements (kinds
// 12, 13 and 10).
void RegisterAsseverationReports();

}  // namespace arv
