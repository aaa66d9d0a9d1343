// ImportCheckModel: the ticked grid of the import dialogs. A proxy over a
// DatasetTableModel whose IMPORT column shows as a check box, the grid's
// only editable cell: a click posts the record at once. Every other cell is
// read-only.
//
// Threads: the user-interface thread.
#pragma once

#include <QIdentityProxyModel>

namespace arv {

class DatasetTableModel;

class ImportCheckModel : public QIdentityProxyModel {
 public:
  // REQUIRES: Source outlives the proxy.
  ImportCheckModel(DatasetTableModel& Source, QObject* Parent);

  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

 private:
  bool IsImport(const QModelIndex& Index) const;
  DatasetTableModel& source_;
};

}  // namespace arv
