/*
 * Builds a modal dialog from a list of field descriptions and ties every editor to one data source
 * over the caller's table. The constructor attaches the table, creates the editors row by row,
 * then the buttons, and hooks the shared procedures last, when all controls exist. A button click
 * commits the bindings, runs the caller's action and accepts the dialog. The two entry functions
 * pair the dialog with a logic object that posts or cancels the record.
 */
#include "app/dossier/record_detail_form.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dossier/nullable_date_edit.h"
#include "app/store/app_context.h"
#include "app/ui/field_binder.h"
#include "engine/dataset/data_source.h"

namespace arv {

namespace {

QString EditorName(const char* Field) { return QStringLiteral("cxDBEdit") + QLatin1String(Field); }

}  // namespace

TRecordDetailForm::TRecordDetailForm(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table,
                                     const QString& Caption, const std::vector<DetailField>& Fields,
                                     std::vector<Button> Buttons, QWidget* Parent)
    : QDialog(Parent),
      host_(Context, Services, this),
      source_(std::make_unique<corvane::TDataSource>(nullptr)),
      buttons_(std::move(Buttons)) {
  setWindowTitle(Caption);
  source_->SetDataSet(&Table);
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout();
  layout->addLayout(form);
  QHBoxLayout* row = nullptr;
  for (const DetailField& field : Fields) {
    QWidget* editor = BuildEditor(Context, field);
    // A field with a caption opens a row and one without joins the row before it; a leading field
    // without caption still gets a row, with an empty label. In the row LSEDELEG, PSEDELEG,
    // CAPSEDELEG the stretches are 3, 1 and 1, so the town takes about three fifths of the width.
    if (field.Caption != nullptr || row == nullptr) {
      row = new QHBoxLayout();
      form->addRow(QString::fromUtf8(field.Caption ? field.Caption : ""), row);
    }
    row->addWidget(editor, field.Kind == DetailKind::Town || field.Caption != nullptr ? 3 : 1);
  }
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  for (const Button& button : buttons_) {
    auto* push = new QPushButton(QString::fromUtf8(button.Caption), this);
    push->setObjectName(QLatin1String(button.Name));
    // The captured reference points into the member buttons_, not the moved-from parameter, so
    // buttons_ must not change once the connections exist. Every button ends in accept(), a
    // cancelling one too.
    connect(push, &QPushButton::clicked, this, [this, &button] {
      // Editors write their pending values first.
      for (FieldBinding* binding : findChildren<FieldBinding*>()) binding->Commit();
      if (button.Click) button.Click();
      accept();
    });
    buttons->addWidget(push);
  }
  layout->addLayout(buttons);
  host_.HookSharedProcedures(this);
}

// Members are destroyed before the QDialog base deletes its child objects, so without this loop
// the bindings would outlive source_.
TRecordDetailForm::~TRecordDetailForm() {
  // The bindings go before the data source they follow.
  for (FieldBinding* binding : findChildren<FieldBinding*>()) delete binding;
}

QWidget* TRecordDetailForm::BuildEditor(AppContext& Context, const DetailField& Field) {
  FieldBinder binder(*source_);
  QWidget* editor = nullptr;
  switch (Field.Kind) {
    case DetailKind::Town:
      // Without the lookup table a town falls back to a plain text editor on the same field.
      if (Context.CorvaneTableCOMUNIFORLOOKUP != nullptr) {
        auto* combo = new QComboBox(this);
        combo->setEditable(true);
        binder.BindLookupCombo(combo, Field.Field, *Context.CorvaneTableCOMUNIFORLOOKUP, "COMUNE");
        editor = combo;
        break;
      }
      [[fallthrough]];
    case DetailKind::Text: {
      auto* edit = new QLineEdit(this);
      binder.BindText(edit, Field.Field);
      editor = edit;
      break;
    }
    case DetailKind::Choice: {
      auto* combo = new QComboBox(this);
      combo->setEditable(true);
      for (const char* item : kIdentityDocumentKinds) combo->addItem(QString::fromUtf8(item));
      QLineEdit* line = combo->lineEdit();
      binder.BindText(line, Field.Field);
      // A chosen item counts as typed.
      connect(combo, &QComboBox::textActivated, line, [line](const QString& Text) { emit line->textEdited(Text); });
      // The inner line gets its own name, such as cxDBEditTIPODOCText, so that a search for
      // cxDBEditTIPODOC finds the combo.
      line->setObjectName(EditorName(Field.Field) + QStringLiteral("Text"));
      editor = combo;
      break;
    }
    case DetailKind::Date: {
      auto* date = new NullableDateEdit(this);
      binder.BindDate(date, Field.Field);
      editor = date;
      break;
    }
    case DetailKind::Memo: {
      auto* memo = new QPlainTextEdit(this);
      memo->setMaximumHeight(70);
      binder.BindMemo(memo, Field.Field);
      editor = memo;
      break;
    }
  }
  editor->setObjectName(EditorName(Field.Field));
  if (Field.Hint != nullptr) FieldBinder::SetHintCommand(editor, QLatin1String(Field.Hint));
  return editor;
}

QWidget* TRecordDetailForm::Editor(const char* Field) const { return findChild<QWidget*>(EditorName(Field)); }

void EditIdentityDocument(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table, bool DocumentMode,
                          QWidget* Parent) {
  // Declared before the form because the button's lambda holds a reference to it.
  IdentityDocumentLogic logic(Table, DocumentMode);
  TRecordDetailForm form(Context, Services, Table, logic.Caption(), logic.Fields(),
                         {{"cxButtonCHIUDI", "Chiudi", [&logic] { logic.Chiudi(); }}}, Parent);
  form.exec();
  // Also reached after Escape or the window's close button, so leaving the dialog that way posts a
  // pending edit instead of dropping it.
  logic.Chiudi();
}

void EditOrgChartMember(AppContext& Context, IAppServices& Services, corvane::TDataSet& Table, QWidget* Parent) {
  OrgChartMemberLogic logic(Table);
  TRecordDetailForm form(Context, Services, Table, logic.Caption(), OrgChartMemberLogic::Fields(),
                         {{"cxButtonOK", "OK", [&logic] { logic.Ok(); }},
                          {"cxButtonANNULLA", "Annulla", [&logic] { logic.Annulla(); }}},
                         Parent);
  // Both buttons accept, so this branch covers only Escape and the window's close button; Annulla
  // has already cancelled in its own click.
  if (form.exec() != QDialog::Accepted) logic.Annulla();
}

}  // namespace arv
