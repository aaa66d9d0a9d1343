// ZelEditorLogic: the state and rules of the long-text editor
// TZelEditorForm: a memo field's plain text under its title, "&OK" shown
// only when the text may be edited and enabled only while it differs from
// the text passed in; "Annulla" answers the text passed in. The form
// checks Italian spelling as the user types when the dictionary is present
// (app/ui/spell_checker.h).
//
// EditLongText is the entry the dossier window and the dialogs call.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

class QWidget;

namespace arv {

class ZelEditorLogic {
 public:
  ZelEditorLogic(const QString& Titolo, const QString& Testo, bool Editabile);

  // Caption, text and editability on show; cResult starts as the text.
  void FormShow();
  const QString& Caption() const { return cTitolo; }
  bool OkVisible() const { return lEditabile; }
  bool ReadOnly() const { return !lEditabile; }
  // The editor's text changed to Text.
  void TextChanged(const QString& Text);
  bool OkEnabled() const { return lEditabile && okEnabled_; }
  // "&OK" with the editor's Text; false (nothing taken) while disabled.
  bool Ok(const QString& Text);
  void Annulla() { cResult = cTesto; }

  const QString cTitolo, cTesto;
  const bool lEditabile;
  QString cResult;

 private:
  bool okEnabled_ = false;
};

// How the editor is shown: sizes and the font size apply when above 0;
// DialogBorder gives it a fixed dialog border.
struct LongTextLayout {
  int FontSize = 0, Width = 0, Height = 0;
  bool DialogBorder = false;
};

// Shows the editor modally over Parent, spelling checked with the
// dictionary of CommonPath or of the system (SpellChecker); answers the
// edited text, or Text when cancelled.
QString EditLongText(const QString& Title, const QString& Text, bool Editable, const LongTextLayout& Layout,
                     const QString& CommonPath, QWidget* Parent = nullptr);

}  // namespace arv
