// DatasetTableModel: a QAbstractTableModel over a dataset of the dataset
// layer, for the grids of the program. One row per record, in the dataset's
// order (a filtered dataset shows only the records it accepts); one column
// per visible field, headed by its display label; a closed dataset shows
// no rows and no columns. The display role is the
// field's display text (its OnGetText decides), the edit role its text; an
// edit goes to the record, is put in edit state, set through the field's
// text and posted.
//
// The model hears the dataset through a data link: opening, closing, changes
// and layout changes reload the rows, a scroll only moves CurrentRow, a
// change of the record being edited refreshes its row. Reloading walks the
// dataset with its controls disabled and returns to the record it was on;
// it waits while the dataset is editing (the edited row then shows the
// fields' live values, an inserted record a last extra row; a model given a
// dataset in edit shows the edited record alone until the edit ends).
//
// Threads: the user-interface thread, which owns the dataset.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset.h"

namespace arv {

class DatasetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DatasetTableModel(corvane::TDataSet* DataSet = nullptr, QObject* Parent = nullptr);
  ~DatasetTableModel() override;

  corvane::TDataSet* DataSet() const { return source_->DataSet(); }
  void SetDataSet(corvane::TDataSet* DataSet);

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

  // The edit-role text of a cell, without a QVariant (for scans of every
  // row); empty outside the rows and columns.
  const QString& EditText(int RowIndex, int Column) const;
  // The field shown in Column; nullptr outside the columns.
  corvane::TField* FieldAt(int Column) const;
  int ColumnOf(const QString& FieldName) const;
  // The header of the column of FieldName reads Caption instead of the
  // field's display label, also after the dataset is opened again; an
  // empty Caption gives the label back.
  void SetCaption(const QString& FieldName, const QString& Caption);
  // The row of the dataset's current record; -1 when none.
  int CurrentRow() const { return currentRow_; }
  corvane::TBookmark BookmarkAt(int Row) const;
  int RowOf(const corvane::TBookmark& Bookmark) const;
  // Makes the record of Row current (posting a pending edit first).
  // REQUIRES: 0 <= Row < rowCount() and Row is not the inserted row.
  void GoToRow(int Row);
  // Runs Move, which only changes the dataset's current record (a locate,
  // a bookmark jump), after posting a pending edit: the rows are not read
  // again, the current row follows. Errors of Move pass on.
  void MoveCurrent(const std::function<void()>& Move);
  // Reads the dataset again: a reset when records came or went, else
  // dataChanged for the rows whose texts changed.
  void Reload();

  // The message of the last edit that failed (empty after one that worked).
  const QString& LastError() const { return lastError_; }

 signals:
  void CurrentRowChanged(int Row);
  // An edit through setData failed; the record was put back as it was.
  void EditFailed(const QString& Message);

 private:
  class Link;
  struct Row {
    corvane::TBookmark Bookmark;
    QStringList Display, Edit;
  };

  struct Snapshot {
    std::vector<corvane::TField*> Fields;
    std::vector<Row> Rows;
    std::unordered_map<std::string, int> RowOf;
    Row Live;
    bool Inserted = false;
    int Current = -1;
  };

  Snapshot Read();
  std::vector<corvane::TField*> VisibleFields() const;
  Row ReadCurrent() const;
  Row ReadCurrent(const std::vector<corvane::TField*>& Fields) const;
  void OnDataSetChanged();
  void OnScrolled();
  void OnRecordChanged();
  void OnStateChanged();
  int ComputeCurrentRow() const;
  void UpdateCurrentRow();
  bool Editing() const;

  std::unique_ptr<corvane::TDataSource> source_;
  std::unique_ptr<Link> link_;
  std::vector<corvane::TField*> fields_;
  std::vector<Row> rows_;
  std::unordered_map<std::string, int> rowOfBookmark_;
  Row live_;  // the record being edited or inserted
  int currentRow_ = -1;
  bool insertedRow_ = false;
  bool reloading_ = false;
  bool moving_ = false;
  QString lastError_;
  std::unordered_map<std::string, QString> captions_;
};

// Keeps a view's current index and the dataset's current record together:
// choosing a row in Selection moves the dataset, a scroll of the dataset
// moves the current index (without changing the selection).
void BindCurrentRow(DatasetTableModel& Model, QItemSelectionModel& Selection);

}  // namespace arv
