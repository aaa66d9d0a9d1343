#include "app/ui/check_columns_model.h"


namespace arv {

void CheckColumnsModel::SetCheckColumns(const QStringList& Keys) {
  checkKeys_ = Keys;
  if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool CheckColumnsModel::IsCheckColumn(int Column) const {
  const QString key = ColumnKey(Column);
  return !key.isEmpty() && checkKeys_.contains(key, Qt::CaseInsensitive) && FieldAt(Column) != nullptr &&
         FieldAt(Column)->DataType() == corvane::ftBoolean;
}

QVariant CheckColumnsModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid() || !IsCheckColumn(Index.column())) return DatasetTableModel::data(Index, Role);
  if (Role == Qt::CheckStateRole) {
    const QString text = EditText(Index.row(), Index.column());
    return text.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 ? Qt::Checked : Qt::Unchecked;
  }
  if (Role == Qt::DisplayRole || Role == Qt::EditRole) return {};
  return DatasetTableModel::data(Index, Role);
}

bool CheckColumnsModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  if (!Index.isValid() || !IsCheckColumn(Index.column())) return DatasetTableModel::setData(Index, Value, Role);
  if (Role != Qt::CheckStateRole) return false;
  const bool checked = Value.toInt() == Qt::Checked;
  // The base writes a text edit; it accepts only editable cells.
  struct Editable {
    bool& Flag;
    explicit Editable(bool& F) : Flag(F) { Flag = true; }
    ~Editable() { Flag = false; }
  };
  Editable editable(writing_);
  return DatasetTableModel::setData(Index, checked ? QStringLiteral("True") : QStringLiteral("False"), Qt::EditRole);
}

Qt::ItemFlags CheckColumnsModel::flags(const QModelIndex& Index) const {
  Qt::ItemFlags f = DatasetTableModel::flags(Index);
  if (!Index.isValid() || !IsCheckColumn(Index.column())) return f;
  const bool editable = f.testFlag(Qt::ItemIsEditable);
  if (writing_) return f;
  f &= ~Qt::ItemIsEditable;
  if (editable) f |= Qt::ItemIsUserCheckable;
  return f;
}

}  // namespace arv
