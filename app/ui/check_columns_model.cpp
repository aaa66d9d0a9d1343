/*
 * Keeps a list of column keys and tells whether a column is both listed and a tick column.
 */
#include "app/ui/check_columns_model.h"


namespace arv {

void CheckColumnsModel::SetCheckColumns(const QStringList& Keys) {
  checkKeys_ = Keys;
  // An empty model has no valid corner indexes to signal.
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool CheckColumnsModel::IsCheckColumn(int Column) const {
  const QString key = ColumnKey(Column);
  return !key.isEmpty() && checkKeys_.contains(key, Qt::CaseInsensitive) && IsTickColumn(Column);
}

}  // namespace arv
