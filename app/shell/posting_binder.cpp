/*
 * Saves a record step by step while its dialog is being filled in. The Bind methods let binder_
 * make the binding and hook this object to the editor. Leaving an editor then leads through
 * eventFilter, and toggling a check box through its signal, to Post.
 */
#include "app/shell/posting_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QFocusEvent>

#include "app/shell/show_errors.h"
#include "app/store/record_helpers.h"

namespace arv {

void EditOneRecord(corvane::TDataSet& Table) {
  if (Table.State() == corvane::dsEdit || Table.State() == corvane::dsInsert) return;
  if (Table.IsEmpty())
    Table.Append();
  else
    Table.Edit();
}

PostingBinder::PostingBinder(corvane::TDataSource& Source, IAppServices& Services, QObject* Parent)
    : QObject(Parent), source_(Source), services_(Services), binder_(Source) {}

// Filters run last-installed first: watching before the binding exists puts
// the post after the binding's and the host's own exit.
void PostingBinder::Watch(QWidget* Editor) { Editor->installEventFilter(this); }

FieldBinding* PostingBinder::BindText(QLineEdit* Editor, const std::string& FieldName) {
  Watch(Editor);
  return binder_.BindText(Editor, FieldName);
}

FieldBinding* PostingBinder::BindLookupCombo(QComboBox* Editor, const std::string& FieldName,
                                             corvane::TDataSet& List, const std::string& ListField) {
  Watch(Editor);
  return binder_.BindLookupCombo(Editor, FieldName, List, ListField);
}

FieldBinding* PostingBinder::BindNumber(QDoubleSpinBox* Editor, const std::string& FieldName) {
  Watch(Editor);
  return binder_.BindNumber(Editor, FieldName);
}

FieldBinding* PostingBinder::BindCheck(QCheckBox* Editor, const std::string& FieldName) {
  FieldBinding* binding = binder_.BindCheck(Editor, FieldName);
  // Slots run in the order of connection, so connecting after BindCheck lets anything the binding
  // itself tied to the signal run before the post.
  connect(Editor, &QCheckBox::toggled, this, [this] { Post(); });
  return binding;
}

FieldBinding* PostingBinder::BindMemo(QPlainTextEdit* Editor, const std::string& FieldName) {
  Watch(Editor);
  return binder_.BindMemo(Editor, FieldName);
}

void PostingBinder::Post() {
  RunShowingErrors(services_, [this] { PostIfEditing(source_.DataSet()); });
}

bool PostingBinder::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(Event)->reason();
    // Opening a popup or switching to another window takes the focus although the user has not
    // left the editor, so neither commits nor posts.
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
      if (FieldBinding* binding = FieldBinding::Of(qobject_cast<QWidget*>(Watched))) {
        try {
          // The commit comes before Post, so that the record is posted with the value just typed.
          binding->Commit();
        } catch (const std::exception&) {
          return false;  // the host shows the conversion error; nothing to post
        }
      }
      Post();
    }
  }
  // False lets the editor handle its own loss of focus.
  return false;
}

}  // namespace arv
