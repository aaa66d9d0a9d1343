/*
 * Keeps the result equal to the text passed in until Ok accepts a different one; Ok repeats the
 * comparison itself, so it needs no earlier TextChanged.
 */
#include "app/dossier/zel_editor_logic.h"

namespace arv {

ZelEditorLogic::ZelEditorLogic(const QString& Titolo, const QString& Testo, bool Editabile)
    : cTitolo(Titolo), cTesto(Testo), lEditabile(Editabile), cResult(Testo) {}

void ZelEditorLogic::FormShow() {
  cResult = cTesto;
  okEnabled_ = false;
}

void ZelEditorLogic::TextChanged(const QString& Text) { okEnabled_ = Text != cTesto; }

bool ZelEditorLogic::Ok(const QString& Text) {
  TextChanged(Text);
  if (!OkEnabled()) return false;
  cResult = Text;
  return true;
}

}  // namespace arv
