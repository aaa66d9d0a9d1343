/*
 * Copies the model's subject rows into a dossier table under a given model number, unless rows for
 * it are already waiting to be filled in. The copies get identifiers of their own, so parent links
 * are translated from the model's numbers to the new ones as the rows are added.
 */
#include "app/store/cilas_subject_rows.h"

#include <vector>

#include "app/store/dossier_tables.h"
#include "app/store/record_helpers.h"
#include "engine/dataset/corvane_table.h"

namespace arv {

namespace {

// Without a field name, one row of the model is enough to refuse. With one, the first row of that
// name decides: an empty RISPOSTA refuses, a filled one allows another set. The scan moves Table's
// cursor.
bool ShouldAppend(corvane::TDataSet& Table, int64_t ModelId, const std::string& FieldName) {
  corvane::TField* model = Table.FieldByName("IDMODELLO");
  corvane::TField* name = FieldName.empty() ? nullptr : Table.FieldByName("NOMECAMPO");
  for (Table.First(); !Table.Eof(); Table.Next()) {
    if (model->IsNull() || model->AsLargeInt() != ModelId) continue;
    if (name == nullptr) return false;
    if (name->AsString() == FieldName) return !Table.FieldByName("RISPOSTA")->AsString().empty();
  }
  return true;
}

}  // namespace

bool AppendCilasSubjectRows(corvane::TDataSet& Table, int64_t ModelId, const QString& FieldName,
                            const std::string& SystemPath) {
  if (!ShouldAppend(Table, ModelId, FieldName.toStdString())) return true;
  corvane::TCorvaneTable model(nullptr);
  TableClosedAtEnd closer{model};
  OpenDossierTable(model, nullptr, SystemPath + "/CILAS", "SOGGETTI", "", false);
  std::vector<int64_t> oldIds, newIds;
  for (model.First(); !model.Eof(); model.Next()) {
    oldIds.push_back(model.FieldByName("IDUNICO")->AsLargeInt());
    CopyRecordFields(model, Table, true, false);
    Table.FieldByName("IDMODELLO")->SetAsLargeInt(ModelId);
    Table.Post();
    // Model rows 1 and 2, the second with PADRE 1, may become 57 and 58; row 58 then gets PADRE
    // 57. Only rows already copied are searched, so a parent must precede its children.
    const int64_t padre = model.FieldByName("PADRE")->AsLargeInt();
    if (padre > 0) {
      for (size_t k = 0; k < oldIds.size() && k < newIds.size(); ++k)
        if (oldIds[k] == padre) {
          Table.Edit();
          Table.FieldByName("PADRE")->SetAsLargeInt(newIds[k]);
          Table.Post();
          break;
        }
    }
    newIds.push_back(Table.FieldByName("IDUNICO")->AsLargeInt());
  }
  return true;
}

}  // namespace arv
