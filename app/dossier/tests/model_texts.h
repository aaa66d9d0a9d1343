// The display texts of one column of a grid's model, row by row.
#pragma once

#include <QStringList>

#include "app/ui/dataset_table_model.h"

namespace arv {

inline QStringList Texts(const DatasetTableModel& Model, const QString& Field) {
  QStringList out;
  const int column = Model.ColumnOf(Field);
  for (int row = 0; row < Model.rowCount(); ++row) out << Model.data(Model.index(row, column)).toString();
  return out;
}

}  // namespace arv
