// PropertyGridModel: the rows of a vertical property grid as a tree model,
// QtCore only, so that logic classes and their tests build and read a grid
// without widgets. Column 0 is a row's caption, column 1 its value.
//
// A row is a category row (a caption that groups the rows under it, no
// value) or an editor row (a caption and a value edited with the row's
// editor kind). Every row has a unique name, by which callers find it,
// attach children to it, move it among its siblings and remove it.
//
// Values: Null is an invalid QVariant. Text and memo rows hold a QString,
// number rows a double, date rows a QDate, check groups a states text with
// one character per box, "1" ticked ("10": the first box ticked). The
// display text (Qt::DisplayRole of column 1) is the Italian form: a number
// as "1.234,50", a date as "04/03/2021".
//
// An edit of a value through setData (the grid's editors, or a test) is
// posted at once: a check group's new states first pass OnCheckGroupChange,
// which may change them, then the value is stored and OnValuePosted runs.
// SetValue stores a value without either hook.
//
// Threads: the user-interface thread.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace arv {

enum class GridEditorKind { Default, Memo, Text, Date, Float, CheckGroup };

struct GridRowEditor {
  GridEditorKind Kind = GridEditorKind::Default;
  int MaxLength = 0;       // Text: at most this many characters (0: no limit)
  bool UpperCase = false;  // Text: input becomes upper case
  int PopupWidth = 400;    // Memo: width of the pop-up
  QStringList CheckCaptions;  // CheckGroup: one caption per box
  bool ReadOnly = false;      // the value cannot be edited
  bool ReadOnlyStyle = false; // drawn in the read-only style (info-tip background)
  int Tag = 0;

  static GridRowEditor OfKind(GridEditorKind Kind) {
    GridRowEditor e;
    e.Kind = Kind;
    return e;
  }
};

class PropertyGridModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  // Column 1, kEditorKindRole: the editor kind as an int.
  static constexpr int kEditorKindRole = Qt::UserRole + 1;
  // Qt::SizeHintRole gives QSize(-1, height) once a height is set.

  explicit PropertyGridModel(QObject* Parent = nullptr);
  ~PropertyGridModel() override;

  // Add a row under the row named Parent (empty: at the top), last among
  // its siblings. False, adding nothing, when Name is taken or Parent is
  // named but missing.
  bool AddCategoryRow(const QString& Name, const QString& Caption, const QString& Parent = {});
  bool AddEditorRow(const QString& Name, const QString& Caption, const QVariant& Value, const GridRowEditor& Editor,
                    const QString& Parent = {});
  void Clear();
  // Between BeginUpdate and EndUpdate (they nest) the model announces no
  // row of its own: EndUpdate resets the views once for the whole change.
  void BeginUpdate();
  void EndUpdate();

  bool HasRow(const QString& Name) const;
  bool IsCategoryRow(const QString& Name) const;
  // Every row's name, parents before children, siblings in order.
  QStringList RowNames() const;
  QString ParentName(const QString& Name) const;
  QStringList ChildNames(const QString& Name) const;
  // Position among the row's siblings; -1 when there is no such row.
  int RowIndex(const QString& Name) const;
  // Moves the row among its siblings to Index (clamped).
  void MoveRow(const QString& Name, int Index);
  // Removes the row and the rows under it.
  void RemoveRow(const QString& Name);

  QString Caption(const QString& Name) const;
  void SetCaption(const QString& Name, const QString& Caption);
  QVariant Value(const QString& Name) const;
  void SetValue(const QString& Name, const QVariant& Value);
  // The value as text: the display text, except a number, written with ","
  // and without thousands separators; empty for Null.
  QString ValueText(const QString& Name) const;
  QString DisplayText(const QString& Name) const;
  const GridRowEditor& Editor(const QString& Name) const;
  void SetRowHeight(const QString& Name, int Height);
  int RowHeight(const QString& Name) const;  // -1: not set

  // Read-only mode: no value can be edited.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool Value);

  QModelIndex IndexOf(const QString& Name, int Column = 0) const;
  QString NameOf(const QModelIndex& Index) const;

  std::function<QString(const QString& Name, const QString& States)> OnCheckGroupChange;
  std::function<void(const QString& Name)> OnValuePosted;

  // QAbstractItemModel
  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;

  // The display text of Value for an editor of Kind.
  static QString FormatValue(const QVariant& Value, GridEditorKind Kind);

 private:
  struct Row;
  Row* Find(const QString& Name) const;
  Row* RowOf(const QModelIndex& Index) const;
  QModelIndex IndexOfRow(const Row* R, int Column) const;
  bool Add(std::unique_ptr<Row> R, const QString& Parent);
  std::vector<std::unique_ptr<Row>>& Siblings(const Row* R);
  void Forget(Row* R);

  std::vector<std::unique_ptr<Row>> top_;
  QHash<QString, Row*> byName_;
  bool readOnly_ = false;
  int updating_ = 0;
};

}  // namespace arv
