// CheckColumnsModel: a DatasetTableModel that names some of its tick
// columns (boolean fields, see DatasetTableModel) as the grid's check
// columns, which CheckCellDelegate in grid_delegates.h draws and toggles.
//
// Threads: the user-interface thread, which owns the dataset.
#pragma once

#include <QStringList>

#include "app/ui/dataset_table_model.h"

namespace arv {

class CheckColumnsModel : public DatasetTableModel {
  Q_OBJECT

 public:
  explicit CheckColumnsModel(corvane::TDataSet* DataSet = nullptr, QObject* Parent = nullptr)
      : DatasetTableModel(DataSet, Parent) {}

  // The columns (by key, case-insensitive) shown as tick columns.
  void SetCheckColumns(const QStringList& Keys);
  bool IsCheckColumn(int Column) const;

 private:
  QStringList checkKeys_;
};

}  // namespace arv
