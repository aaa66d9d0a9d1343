/*
 * Builds the long-text dialog and passes its events to the logic, which decides what is shown,
 * when OK is enabled and what the result is. Each text change goes to the logic and the button
 * state is read back. EditLongText owns both logic and form for one modal run and returns the
 * logic's cResult.
 */
#include "app/dossier/zel_editor_form.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace arv {

TZelEditorForm::TZelEditorForm(ZelEditorLogic& Logic, const QString& DictionaryFolder, const LongTextLayout& Layout,
                               QWidget* Parent)
    : QDialog(Parent), logic_(Logic) {
  setObjectName(QStringLiteral("ZelEditorForm"));
  // Width and height fall back separately: a layout of 800 by 0 opens at 800 by 380.
  resize(Layout.Width > 0 ? Layout.Width : 560, Layout.Height > 0 ? Layout.Height : 380);
  if (Layout.DialogBorder) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // This freezes the size set by resize above, so it has to follow it.
    setFixedSize(size());
  }
  auto* layout = new QVBoxLayout(this);
  editor_ = new QPlainTextEdit(this);
  editor_->setObjectName(QStringLiteral("cxRichEditDESCRIZIONE"));
  if (Layout.FontSize > 0) {
    QFont font = editor_->font();
    font.setPointSize(Layout.FontSize);
    editor_->setFont(font);
  }
  layout->addWidget(editor_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = new QPushButton(QStringLiteral("&OK"), this);
  ok_->setObjectName(QStringLiteral("cxButtonOK"));
  cancel_ = new QPushButton(QStringLiteral("Annulla"), this);
  cancel_->setObjectName(QStringLiteral("cxButtonANNULLA"));
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);

  // FormShow resets the logic before its state is read. The textChanged handler is connected
  // further down, so filling the editor here does not count as a change by the user.
  logic_.FormShow();
  setWindowTitle(logic_.Caption());
  editor_->setPlainText(logic_.cTesto);
  editor_->setReadOnly(logic_.ReadOnly());
  ok_->setVisible(logic_.OkVisible());
  ok_->setEnabled(logic_.OkEnabled());
  checker_ = std::make_unique<SpellChecker>(DictionaryFolder);
  if (checker_->Present()) highlighter_ = new SpellHighlighter(*checker_, editor_->document());

  connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
    logic_.TextChanged(editor_->toPlainText());
    ok_->setEnabled(logic_.OkEnabled());
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (logic_.Ok(editor_->toPlainText())) accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    logic_.Annulla();
    reject();
  });
}

// The highlighter goes before the checker it asks.
TZelEditorForm::~TZelEditorForm() { delete highlighter_; }

// Closing by Esc or the title bar does not pass through the Annulla button's handler, so any
// outcome but Accepted resets the result to Text here.
QString EditLongText(const QString& Title, const QString& Text, bool Editable, const LongTextLayout& Layout,
                     const QString& CommonPath, QWidget* Parent) {
  ZelEditorLogic logic(Title, Text, Editable);
  TZelEditorForm form(logic, SpellChecker::DictionaryFolder(CommonPath), Layout, Parent);
  if (form.exec() != QDialog::Accepted) logic.Annulla();
  return logic.cResult;
}

}  // namespace arv
