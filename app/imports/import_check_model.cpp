/*
 * Presents the IMPORT column of a dataset grid as check boxes and writes each tick straight to its
 * record.
 */
#include "app/imports/import_check_model.h"

#include "app/ui/dataset_table_model.h"
#include "engine/dataset/dataset.h"
#include "engine/dataset/field.h"

namespace arv {

ImportCheckModel::ImportCheckModel(DatasetTableModel& Source, QObject* Parent)
    : QIdentityProxyModel(Parent), source_(Source) {
  setSourceModel(&Source);
}

// The field's text decides the tick: "True" in any letter case is checked, anything else, empty
// included, is unchecked. Display and edit text are blanked so that no word stands beside the box.
QVariant ImportCheckModel::data(const QModelIndex& Index, int Role) const {
  if (IsImport(Index)) {
    if (Role == Qt::CheckStateRole) {
      const QString text = QIdentityProxyModel::data(Index, Qt::EditRole).toString();
      return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ? Qt::Checked : Qt::Unchecked;
    }
    if (Role == Qt::DisplayRole || Role == Qt::EditRole) return {};
  }
  return QIdentityProxyModel::data(Index, Role);
}

bool ImportCheckModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (!IsImport(Index) || Role != Qt::CheckStateRole) return false;
  corvane::TDataSet* ds = source_.DataSet();
  // Edit works on the dataset's current record, so the clicked row must become current first; it
  // remains so afterwards.
  source_.GoToRow(Index.row());
  ds->Edit();
  ds->FieldByName("IMPORT")->SetAsBoolean(Value.toInt() == Qt::Checked);
  ds->Post();
  emit dataChanged(Index, Index, {Qt::CheckStateRole});
  return true;
}

// ItemIsEditable is left out, so no text editor opens even on IMPORT.
Qt::ItemFlags ImportCheckModel::flags(const QModelIndex& Index) const {
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (IsImport(Index)) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool ImportCheckModel::IsImport(const QModelIndex& Index) const {
  return Index.isValid() && source_.ColumnKey(Index.column()) == QLatin1String("IMPORT");
}

}  // namespace arv
