// FieldValueModel: a one-record table (DATI, PROFESSIONISTA) turned on its
// side for a grid: a row per field, headed by the field's label, and the
// one column "Valore". The source is a DatasetTableModel or any model with
// one row.
//
// Threads: the user-interface thread.
#pragma once

#include <QTransposeProxyModel>

namespace arv {

class FieldValueModel : public QTransposeProxyModel {
 public:
  using QTransposeProxyModel::QTransposeProxyModel;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole) return QStringLiteral("Valore");
    return QTransposeProxyModel::headerData(Section, Orientation, Role);
  }
};

}  // namespace arv
