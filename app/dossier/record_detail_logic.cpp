/*
 * Supplies the field lists of the two record editors and ends the edit on their table. The dialog
 * reads a list once to build its rows, in list order, and its buttons call back here to post or
 * cancel. No state is kept beyond the table and the mode, so the dataset's own state decides
 * whether there is anything to finish.
 */
#include "app/dossier/record_detail_logic.h"

#include "app/store/record_helpers.h"
#include "engine/dataset/dataset.h"

namespace arv {

std::vector<DetailField> IdentityDocumentLogic::Fields() const {
  // The mode picks which columns of the same table are edited: four plain ones, or five with the
  // CCF suffix, the fifth being an expiry date.
  if (documentMode_)
    return {{"Tipo documento:", "TIPODOC", DetailKind::Choice},
            {"Numero:", "NUMDOC", DetailKind::Text},
            {"Rilasciato da:", "AUTDOC", DetailKind::Text},
            {"Data di rilascio:", "DATADOC", DetailKind::Date}};
  return {{"Tipo documento:", "TIPODOCCCF", DetailKind::Choice},
          {"Numero:", "NUMDOCCCF", DetailKind::Text},
          {"Rilasciato da:", "AUTDOCCCF", DetailKind::Text},
          {"Data di rilascio:", "DATADOCCCF", DetailKind::Date},
          {"Data di scadenza:", "DATASCADENZACCF", DetailKind::Date}};
}

void IdentityDocumentLogic::Chiudi() { PostIfEditing(&table_); }

const std::vector<DetailField>& OrgChartMemberLogic::Fields() {
  // Built on the first call and shared afterwards, so the returned reference stays valid. A null
  // caption puts the field on the previous row. The fourth value becomes the editor's hint
  // command; the field names inside it must match columns of this list.
  static const std::vector<DetailField> fields = {
      {"Qualifica:", "QUALIFICA", DetailKind::Text},
      {"Titolo professionale:", "TITOLOPROFESSIONALE", DetailKind::Text},
      {"Nominativo:", "NOMINATIVO", DetailKind::Text},
      {"Luogo di nascita:", "LDINAS", DetailKind::Town, "TROVAPROVINCIA;LDINAS;PDINAS"},
      {nullptr, "PDINAS", DetailKind::Text},
      {"Data di nascita:", "DDINAS", DetailKind::Date},
      {"Codice fiscale:", "CODFIS", DetailKind::Text},
      {"Luogo di residenza:", "LDIRES", DetailKind::Town, "TROVAPROVINCIA;LDIRES;PDIRES"},
      {nullptr, "PDIRES", DetailKind::Text, "TROVACAP;LDIRES;CAPDIRES"},
      {"C.A.P.:", "CAPDIRES", DetailKind::Text},
      {"Indirizzo di residenza:", "IDIRES", DetailKind::Text},
      {"Num. civico:", "NCIVICODIRES", DetailKind::Text},
      {"Sede studio:", "LSEDELEG", DetailKind::Town, "TROVAPROVINCIA;LSEDELEG;PSEDELEG"},
      {nullptr, "PSEDELEG", DetailKind::Text, "TROVACAP;LSEDELEG;CAPSEDELEG"},
      {nullptr, "CAPSEDELEG", DetailKind::Text},
      {"Indirizzo:", "ISEDELEG", DetailKind::Text},
      {nullptr, "NCIVICOSEDELEG", DetailKind::Text},
      {"Recapito telefonico:", "TELEFONO", DetailKind::Text},
      {"Indirizzo e-mail:", "EMAIL", DetailKind::Text},
      {"Tipologia:", "ALBO", DetailKind::Text},
      {"Numero:", "NUMEROALBO", DetailKind::Text},
      {"Data:", "DATAALBO", DetailKind::Date},
      {"Note:", "NOTE", DetailKind::Memo},
  };
  return fields;
}

void OrgChartMemberLogic::Ok() { PostIfEditing(&table_); }

void OrgChartMemberLogic::Annulla() {
  // Cancel runs only while a change is pending, so a repeated call, or one after a successful
  // post, does nothing.
  if (table_.State() == corvane::dsEdit || table_.State() == corvane::dsInsert) table_.Cancel();
}

}  // namespace arv
