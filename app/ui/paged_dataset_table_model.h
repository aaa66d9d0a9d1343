// PagedDatasetTableModel: DatasetTableModel's sibling for tables of any
// size. It knows the record count and reads records only when a view asks
// for them, a page of consecutive records at a time (by record number
// through the dataset), keeping a few recent pages; it never walks the
// whole dataset. One column per visible field, headed by its display
// label; display role the field's display text, edit role its text. An edit
// goes to the record by number, is set through the field's text and posted;
// a failed one is cancelled and reported.
//
// Opening, closing, changes and layout changes of the dataset forget the
// pages and count again. It browses and edits existing records only.
//
// Threads: the user-interface thread, which owns the dataset.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <list>
#include <memory>
#include <vector>

#include "engine/dataset/data_source.h"
#include "engine/dataset/dataset.h"

namespace arv {

class PagedDatasetTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Records read together, and pages kept.
  static constexpr int kPageSize = 64;
  static constexpr int kPagesKept = 16;

  explicit PagedDatasetTableModel(corvane::TDataSet* DataSet = nullptr, QObject* Parent = nullptr);
  ~PagedDatasetTableModel() override;

  corvane::TDataSet* DataSet() const { return source_->DataSet(); }
  void SetDataSet(corvane::TDataSet* DataSet);

  int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& Index, int Role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

  corvane::TField* FieldAt(int Column) const;
  // Forgets the pages and counts the records again.
  void Reload();
  // How many records were read from the dataset since the last Reload.
  long long RecordsRead() const { return recordsRead_; }
  const QString& LastError() const { return lastError_; }

 signals:
  void EditFailed(const QString& Message);

 private:
  class Link;
  struct Page {
    int First = 0;  // row of its first record
    std::vector<QStringList> Display, Edit;
  };

  const Page* PageOf(int Row) const;
  Page ReadPage(int First) const;
  // Makes record Row current (in browse state).
  void MoveTo(int Row) const;
  void OnDataSetChanged();

  std::unique_ptr<corvane::TDataSource> source_;
  std::unique_ptr<Link> link_;
  std::vector<corvane::TField*> fields_;
  int rows_ = 0;
  mutable std::list<Page> pages_;  // most recently used first
  mutable long long recordsRead_ = 0;
  mutable bool reading_ = false;
  QString lastError_;
};

}  // namespace arv
