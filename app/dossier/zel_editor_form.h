// TZelEditorForm: the thin dialog over ZelEditorLogic: the plain-text
// editor cxRichEditDESCRIZIONE with spelling marked as the user types
// (when a dictionary is present), "&OK" and "Annulla".
//
// Threads: the user-interface thread.
#pragma once

#include <QDialog>
#include <memory>

#include "app/ui/spell_checker.h"
#include "app/dossier/zel_editor_logic.h"

class QPlainTextEdit;
class QPushButton;

namespace arv {

class TZelEditorForm : public QDialog {
  Q_OBJECT

 public:
  // DictionaryFolder: SpellChecker::DictionaryFolder's answer (empty: no
  // checking). REQUIRES: Logic outlives the form.
  TZelEditorForm(ZelEditorLogic& Logic, const QString& DictionaryFolder, const LongTextLayout& Layout = {},
                 QWidget* Parent = nullptr);
  ~TZelEditorForm() override;

  QPlainTextEdit* cxRichEditDESCRIZIONE() const { return editor_; }
  QPushButton* cxButtonOK() const { return ok_; }
  QPushButton* cxButtonANNULLA() const { return cancel_; }
  // The checker's highlighter; nullptr without a dictionary.
  SpellHighlighter* Highlighter() const { return highlighter_; }

 private:
  ZelEditorLogic& logic_;
  std::unique_ptr<SpellChecker> checker_;
  SpellHighlighter* highlighter_ = nullptr;
  QPlainTextEdit* editor_;
  QPushButton *ok_, *cancel_;
};

}  // namespace arv
