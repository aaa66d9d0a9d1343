// PostingBinder: a FieldBinder for the one-record dialogs whose edits post
// at once: an editor's value goes to the field when the editor is left (a
// check box when it is toggled) and the record is posted right after,
// after the event handler host's own exit procedure (commit and hint
// command). A failed post is shown as an error box and the record stays in
// edit.
//
// REQUIRES: bind the editors before EventHandlerHost::HookSharedProcedures
// runs on the window, so that the host's exit runs first.
// Threads: the user-interface thread.
#pragma once

#include <QObject>
#include <string>

#include "app/store/app_services.h"
#include "app/ui/field_binder.h"

namespace arv {

// Puts the one record of Table in edit (appending it when Table is empty);
// nothing when it is already in edit or insert.
void EditOneRecord(corvane::TDataSet& Table);

class PostingBinder : public QObject {
 public:
  // REQUIRES: Source and Services outlive the editors bound.
  PostingBinder(corvane::TDataSource& Source, IAppServices& Services, QObject* Parent = nullptr);

  FieldBinding* BindText(QLineEdit* Editor, const std::string& FieldName);
  FieldBinding* BindLookupCombo(QComboBox* Editor, const std::string& FieldName, corvane::TDataSet& List,
                                const std::string& ListField);
  FieldBinding* BindNumber(QDoubleSpinBox* Editor, const std::string& FieldName);
  FieldBinding* BindCheck(QCheckBox* Editor, const std::string& FieldName);
  FieldBinding* BindMemo(QPlainTextEdit* Editor, const std::string& FieldName);

  // Posts the source's dataset when it is editing.
  void Post();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Watch(QWidget* Editor);

  corvane::TDataSource& source_;
  IAppServices& services_;
  FieldBinder binder_;
};

}  // namespace arv
