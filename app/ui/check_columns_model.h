// CheckColumnsModel: a DatasetTableModel whose chosen columns over boolean
// fields are tick columns: they show the field through Qt::CheckStateRole
// (no text), are user-checkable rather than text-editable, and a change of
// the check state is written to the record and posted like any cell edit
// (CheckCellDelegate in grid_delegates.h draws and toggles them).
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

  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  QStringList checkKeys_;
  bool writing_ = false;  // a tick being written: the cell counts as editable
};

}  // namespace arv
