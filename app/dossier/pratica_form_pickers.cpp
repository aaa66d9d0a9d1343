// The dossier window's suppliers table.
#include "app/dossier/pratica_form.h"
#include "app/dossier/tabella_fornitori_form.h"

namespace arv {

QString TPraticaForm::ShowSuppliersTable(bool Select) {
  return arv::ShowSuppliersTable(context_, services_, Select, this);
}

}  // namespace arv
