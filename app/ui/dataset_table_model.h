// DatasetTableModel: a QAbstractTableModel over a dataset of the dataset
// layer, for the grids of the program. One row per record, in the dataset's
// order (a filtered dataset shows only the records it accepts); one column
// per visible field, headed by its display label, unless the model is given
// columns of its own (SetColumns): then each column has a name and shows the
// field it is bound to, which BindColumn changes (a grid shared by the
// stages of a dossier shows the fields of the stage on show). A closed
// dataset shows no rows and no columns. The display role is the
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
// A column over a boolean field without a text rule is a tick column: it
// shows the field through Qt::CheckStateRole (no display text), is
// user-checkable instead of text-editable, and a change of its state is
// written and posted like any cell edit. Number columns align right.
//
// A grid may install display rules, which the model calls while the dataset
// is on the row's record (so they may read any field of it): a text rule
// per column key for the display role, a style rule for bold and read-only
// cells, and a row-number column showing the 1-based position in the
// model's order (also of a filtered dataset).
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
  // A column of its own: Name identifies it ("IMPONIBILE"), FieldName is
  // the field it shows (empty or not in the dataset: none, its cells are
  // empty and not editable), Caption its header (empty: the field's display
  // label, or the name when unbound).
  struct GridColumn {
    QString Name;
    QString FieldName;
    QString Caption;
  };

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
  // Whether Column shows a boolean field as a tick (no text rule on it).
  bool IsTickColumn(int Column) const;
  // The field shown in Column; nullptr outside the columns and for an
  // unbound column.
  corvane::TField* FieldAt(int Column) const;
  // The column whose key is Key (case-insensitive); -1 for none.
  int ColumnOf(const QString& Key) const;
  // What names a column: its own name, or its field's name when the model
  // shows the visible fields. Empty outside the columns.
  QString ColumnKey(int Column) const;
  // The header of the column of Key reads Caption instead of the column's
  // own caption or field's display label, also after the dataset is opened
  // again; an empty Caption gives those back.
  void SetCaption(const QString& Key, const QString& Caption);

  // Shows Columns in their order instead of the visible fields; an empty
  // list gives the visible fields back. The rows are read again.
  void SetColumns(std::vector<GridColumn> Columns);
  // Binds the own column Column to FieldName (empty: to no field) and reads
  // the rows again; an unknown column changes nothing. While the dataset is
  // being edited the rows follow when the edit ends.
  void BindColumn(const QString& Column, const QString& FieldName);
  // The field name the own column Column is bound to; empty for none and
  // for an unknown column.
  QString ColumnFieldName(const QString& Column) const;
  // The row of the dataset's current record; -1 when none.
  int CurrentRow() const { return currentRow_; }
  corvane::TBookmark BookmarkAt(int Row) const;
  int RowOf(const corvane::TBookmark& Bookmark) const;
  // Makes the record of Row current (posting a pending edit first); does
  // nothing while the row of an ended insert is being removed.
  // REQUIRES: 0 <= Row < rowCount() and Row is not the inserted row.
  void GoToRow(int Row);
  // Runs Move, which only changes the dataset's current record (a locate,
  // a bookmark jump), after posting a pending edit: the rows are not read
  // again, the current row follows. Errors of Move pass on.
  void MoveCurrent(const std::function<void()>& Move);
  // Reads the dataset again: a reset when records came or went, else
  // dataChanged for the rows whose texts changed.
  void Reload();

  // ---- display rules
  // The display text of the column of Key: Rule gets the dataset on the
  // row's record and the field's display text. A null Rule removes it.
  using CellTextRule = std::function<QString(corvane::TDataSet& Record, const QString& Display)>;
  void SetCellText(const QString& Key, CellTextRule Rule);
  // The style of each cell of a row, asked with the dataset on the row's
  // record and the column's key. A bold cell shows in a bold font; a
  // read-only cell is not editable and shows greyed.
  struct CellStyle {
    bool Bold = false;
    bool ReadOnly = false;
    bool operator==(const CellStyle&) const = default;
  };
  using CellStyleRule = std::function<CellStyle(corvane::TDataSet& Record, const QString& Key)>;
  void SetCellStyle(CellStyleRule Rule);
  // The column of Key shows the row's 1-based position. A model showing the
  // visible fields gets a first unbound column of that key, headed "#".
  void SetRowNumberColumn(const QString& Key);
  // Runs before the rows are walked (a rule's look-up table may refresh).
  void SetBeforeRead(std::function<void()> Prepare);
  // Bold and read-only of a cell as the style rule gave them.
  CellStyle StyleAt(int RowIndex, int Column) const;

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
    std::vector<CellStyle> Style;  // empty: no style rule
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
  const Row* RowAt(int RowIndex) const;
  QString KeyOf(const std::vector<corvane::TField*>& Fields, int Column) const;
  bool IsRowNumberColumn(int Column) const;
  bool LeadingRowNumber() const { return columns_.empty() && !rowNumberKey_.isEmpty(); }
  void UpdateCurrentRow();
  bool Editing() const;
  bool WriteText(const QModelIndex& Index, const QString& Text);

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
  bool settling_ = false;  // the inserted row is being removed
  QString lastError_;
  std::unordered_map<std::string, QString> captions_;  // by upper-case key
  std::vector<GridColumn> columns_;                     // own columns; empty: the visible fields
  std::unordered_map<std::string, CellTextRule> textRules_;  // by upper-case key
  CellStyleRule styleRule_;
  QString rowNumberKey_;
  std::function<void()> beforeRead_;
};

// Keeps a view's current index and the dataset's current record together:
// choosing a row in Selection moves the dataset, a scroll of the dataset
// moves the current index (without changing the selection).
void BindCurrentRow(DatasetTableModel& Model, QItemSelectionModel& Selection);

}  // namespace arv
