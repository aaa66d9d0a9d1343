/*
 * Keeps two replaceable functions, one for the catalogue and one for the detail dialog, and
 * forwards each call to the one set, so that callers need not depend on the code that builds the
 * windows.
 */
#include "app/ui/other_interventions.h"

#include <utility>

namespace arv {

namespace {

// A local static is constructed on first use, so a setter works even when called during static
// initialization.
OtherInterventionsTableOpener& TableOpener() {
  static OtherInterventionsTableOpener opener;
  return opener;
}

OtherInterventionEditor& Editor() {
  static OtherInterventionEditor editor;
  return editor;
}

}  // namespace

void SetOtherInterventionsTableOpener(OtherInterventionsTableOpener Opener) { TableOpener() = std::move(Opener); }

bool OtherInterventionsTableAvailable() { return static_cast<bool>(TableOpener()); }

void OpenOtherInterventionsTable(AppContext& Context, IAppServices& Services, QWidget* Parent) {
  // Copies: a function may be replaced while its window is open.
  const OtherInterventionsTableOpener opener = TableOpener();
  if (opener) opener(Context, Services, Parent);
}

void SetOtherInterventionEditor(OtherInterventionEditor Editor_) { Editor() = std::move(Editor_); }

bool OpenOtherIntervention(AppContext& Context, IAppServices& Services, IDossierWindow& Window, int64_t RowKey,
                           int64_t UnitKey, corvane::TCorvaneTable* ListTable, QWidget* Parent) {
  const OtherInterventionEditor editor = Editor();
  // An empty editor ends the test before the call, which gives false.
  return editor && editor(Context, Services, Window, RowKey, UnitKey, ListTable, Parent);
}

}  // namespace arv
