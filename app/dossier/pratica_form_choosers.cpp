// The dossier window's base-text and check-list model chooser.
#include "app/dossier/pratica_form.h"
#include "app/dossier/selezione_testo_base_form.h"

namespace arv {

// Both methods run the same template chooser over the open document and return its result string;
// the mode tells the cases apart.
QString TPraticaForm::ChooseBaseText() {
  return ShowTemplateChooser(context_, services_, TemplateChooserMode::NewBaseText, &Document(),
                             rebuildTemplateMenus_, this);
}

QString TPraticaForm::ChooseChecklistModel(bool New) {
  const QString result =
      ShowTemplateChooser(context_, services_, New ? TemplateChooserMode::NewCheckList : TemplateChooserMode::ReplaceCheckList,
                          &Document(), rebuildTemplateMenus_, this);
  // Other results leave the flag as it was, so an earlier change stays marked.
  if (result == QLatin1String(kPraticaModificata)) Document().lPraticaModificata = true;
  return result;
}

}  // namespace arv
