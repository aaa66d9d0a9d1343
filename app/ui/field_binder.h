// FieldBinder: ties the editors of a form to the fields of the dataset of
// one data source, as data-aware controls: a text editor (QLineEdit), a
// look-up combo box (an editable QComboBox listing a field of another
// dataset), a date editor (QDateEdit), a number editor (QDoubleSpinBox), a
// check box, a memo (QPlainTextEdit) and a list combo box (a fixed list of
// items, each with the value it stores: an integer or a text). An editor
// shows the field of the current record and follows scrolls and changes; a
// change by the user puts the dataset into edit, and the value goes to the
// field when the editor is left, when Commit is called or when the dataset
// posts; a check box and a list combo box write it at once, and an error of
// that write (a field's change handler that raised) goes to the binder's
// error sink. Number
// fields are shown and read in the Italian form ("1234,5").
//
// Each tie is a FieldBinding, a child object of its editor, found with
// FieldBinding::Of; it ends with the editor. An editor may carry a hint
// command in its dynamic property "arvHint" (SetHintCommand), which the
// EventHandlerHost runs when the editor is left; it is never a tooltip.
//
// Threads: the user-interface thread, which owns the datasets.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>
#include <string>

#include "engine/dataset/data_source.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace arv {

inline constexpr const char* kHintProperty = "arvHint";

enum class EditorKind { Text, LookupCombo, Date, Number, Check, Memo, ListCombo };

// An item of a list combo box: the value stored (an int or a QString) and
// the text shown.
struct ListComboItem {
  QVariant Value;
  QString Text;
};

// Where the errors of an editor that writes at once go.
using EditorErrorSink = std::function<void(const std::exception&)>;

class FieldBinding : public QObject {
  Q_OBJECT

 public:
  ~FieldBinding() override;

  // The binding of Editor; nullptr for an unbound widget.
  static FieldBinding* Of(const QWidget* Editor);

  QWidget* Editor() const { return editor_; }
  EditorKind Kind() const { return kind_; }
  const std::string& FieldName() const { return fieldName_; }
  corvane::TDataSet* DataSet() const;
  // nullptr while the dataset is closed or lacks the field.
  corvane::TField* Field() const;
  bool Modified() const { return modified_; }

  // Writes a value the user changed into the field (the dataset is put
  // into edit first). Conversion errors of the field pass on; the editor
  // then keeps the text.
  void Commit();
  // Shows the field's value again; a pending change is dropped.
  void Refresh();
  // Ties the editor to the field FieldName of the same dataset instead: a
  // pending change goes to the old field first (its conversion errors pass
  // on, and the editor stays on the old field), then the editor shows the
  // new one.
  void SetFieldName(const std::string& FieldName);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  friend class FieldBinder;
  class Link;
  // REQUIRES: Editor is of the class that Kind names (FieldBinder's Bind*).
  FieldBinding(QWidget* Editor, EditorKind Kind, corvane::TDataSource* Source, const std::string& FieldName,
               EditorErrorSink Sink = nullptr);
  void UserChanged();
  // A check box or list combo box: the user's change goes to the field at
  // once; what that raises goes to the sink.
  void CommitNow();
  // False while the editor is being destroyed (no longer of its class).
  bool EditorIntact() const;
  void Write();
  QString FieldText(bool Editing) const;

  QWidget* editor_;
  EditorKind kind_;
  std::string fieldName_;
  std::unique_ptr<Link> link_;
  EditorErrorSink sink_;
  bool modified_ = false;
  bool showing_ = false;
};

class FieldBinder {
 public:
  // REQUIRES: Source outlives the editors it binds.
  explicit FieldBinder(corvane::TDataSource& Source) : source_(Source) {}

  FieldBinding* BindText(QLineEdit* Editor, const std::string& FieldName);
  // The list holds ListField of every record of List (read once, in its
  // order; List keeps its position).
  FieldBinding* BindLookupCombo(QComboBox* Editor, const std::string& FieldName, corvane::TDataSet& List,
                                const std::string& ListField);
  FieldBinding* BindDate(QDateEdit* Editor, const std::string& FieldName);
  FieldBinding* BindNumber(QDoubleSpinBox* Editor, const std::string& FieldName);
  FieldBinding* BindCheck(QCheckBox* Editor, const std::string& FieldName);
  FieldBinding* BindMemo(QPlainTextEdit* Editor, const std::string& FieldName);
  // Editor lists Items in order; the field shows as the item of its value
  // (none for Null or another value) and takes the chosen item's value.
  FieldBinding* BindListCombo(QComboBox* Editor, const std::string& FieldName, const std::vector<ListComboItem>& Items);

  // The errors of the editors bound afterwards that write at once (check
  // and list combo boxes). Without a sink they are logged as warnings.
  void SetErrorSink(EditorErrorSink Sink) { sink_ = std::move(Sink); }

  // Sets Editor's hint command (empty: none).
  static void SetHintCommand(QWidget* Editor, const QString& Command);
  static QString HintCommand(const QWidget* Editor);

 private:
  corvane::TDataSource& source_;
  EditorErrorSink sink_;
};

}  // namespace arv
