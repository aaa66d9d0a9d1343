// The report routines of the print form, registered by document kind: the
// issue that builds a report registers its routine for its codes, and the
// dispatcher calls the routine of the kind it builds. A kind without a
// routine composes nothing. The placeholder resolver that the frontispiece
// fill uses is reached the same way; until one is set the text stays as it
// is.
//
// Threads: the user-interface thread; routines are registered at start-up.
#pragma once

#include <QString>
#include <functional>

#include "app/documents/print/print_kinds.h"

namespace arv {

class PraticaDocument;
class PrintFormLogic;

// Composes the kind into the form's Toc1, reading its options from the
// form's GESTIONESTAMPE row; may set the form's cPathFileOutput.
using ReportRoutine = std::function<void(PrintFormLogic& Form, const ReportArgs& Args)>;

// Registers Routine for Code (replacing one there); an empty Routine
// removes it.
void RegisterReportRoutine(int Code, ReportRoutine Routine);
// The routine of Code; empty when none is registered.
ReportRoutine FindReportRoutine(int Code);

// The Sismabonus form routines by form type (1 to 4), run by
// PrintSismabonusForm on a print form that is not shown; the same rules.
void RegisterSismabonusRoutine(int Type, ReportRoutine Routine);
ReportRoutine FindSismabonusRoutine(int Type);

// The value of a placeholder text for a dossier (the base-text resolver,
// without a dialog: no subject checked, no print date).
class IPlaceholderResolver {
 public:
  virtual ~IPlaceholderResolver() = default;
  virtual QString ResolvePlaceholder(PraticaDocument& Window, const QString& Text) = 0;
};

// The resolver in use; until SetPlaceholderResolver, one that answers the
// text unchanged. REQUIRES: a resolver set outlives its use (null: back to
// the unchanged one).
IPlaceholderResolver& PlaceholderResolver();
void SetPlaceholderResolver(IPlaceholderResolver* Resolver);

}  // namespace arv
