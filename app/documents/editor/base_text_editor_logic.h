// BaseTextEditorLogic: the state and rules of the base-text editor
// (TModificaTestiBaseForm) over one base-text file: the text being edited
// (a QTextDocument made from the file's document model, see
// text_document_bridge.h) and a cursor, the format bar's changes, undo and
// redo, plain paste, the placeholder menu's entries (VARIABILI of TIPO "11"
// and "10") and insertion, Italian spelling with the elision rule, saving as
// RTF and the questions on closing.
//
// Closing by "Chiudi" asks "Salvare le modifiche?" and saves on Yes; closing
// by the window's close box asks the same only when the text changed.
//
// Dialogs go through the IAppServices. Threads: the user-interface thread.
#pragma once

#include <QString>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>
#include <vector>

#include "app/documents/editor/format_bar.h"
#include "app/documents/rtf_document.h"
#include "app/store/app_services.h"
#include "app/store/variables_menu.h"

namespace corvane {
class TCorvaneSession;
}

namespace arv {

class SpellChecker;

inline constexpr const char* kBaseTextEditorCaption = "Modifica testi base";
inline constexpr const char* kSaveChangesQuestion = "Salvare le modifiche?";
// The placeholder kind of base texts.
inline constexpr const char* kBaseTextVariablesKind = "10";

class BaseTextEditorLogic : public IBaseTextEditor {
 public:
  // CommonPath and DictionarySearch: where the Italian dictionary is looked
  // for (SpellChecker::DictionaryFolder). REQUIRES: Services outlives the
  // logic.
  BaseTextEditorLogic(IAppServices& Services, QString FileName, QString SystemPath, QString CommonPath,
                      QString DictionarySearch);
  ~BaseTextEditorLogic() override;

  const QString cFileName;

  // Loads the file (raises ERtfError for bad RTF and std::runtime_error
  // naming a file that cannot be read), reads the placeholder entries and
  // loads the dictionary when there is one.
  void FormShow();
  // Frees the placeholder entries; the dictionary stays for the next show.
  void FormClose();

  QTextDocument& Document() { return text_; }
  QTextCursor& Cursor() { return cursor_; }
  void SetCursor(const QTextCursor& Cursor) { cursor_ = Cursor; }
  // Selects [Start, Start + Length) (Length 0: the caret at Start).
  void SetSelection(int Start, int Length);

  FormatBarState BarState() const { return SelectionStyles(cursor_); }
  // A style button clicked; WasDown: whether it showed down before.
  void ToggleFontStyle(int Style, bool WasDown);
  void SetAlignment(int Align);
  void SetSelectionColor(int WindowsColor);
  void Undo() { text_.undo(&cursor_); }
  void Redo() { text_.redo(&cursor_); }
  // Inserts Text at the caret (replacing the selection) in the caret's
  // format, whatever format the clipboard had.
  void PasteAsText(const QString& Text);

  const std::vector<VariableMenuEntry>& Variables() const { return variables_; }
  void InsertVariableKind01(const QString& Name) override { InsertVariable(Name); }
  void InsertVariable(const QString& Name) override;

  // The checker in use; null without a dictionary.
  const SpellChecker* Checker() const { return checker_.get(); }
  // A word is accepted by the dictionary or, with an apostrophe (' or ’),
  // when its two parts are; every word is accepted without a dictionary.
  bool WordAccepted(const QString& Word) const;

  // The edited text as a document (what "Salva" writes).
  RtfDocument EditedDocument() const;
  // "Salva": writes the file as RTF (through a temporary file, so a failed
  // write leaves the old file); false when it could not, shown.
  bool Save();
  bool Modified() const { return text_.isModified(); }
  // "Chiudi": asks and saves on Yes. The window closes either way.
  void ChiudiClick();
  // The window's close box: asks only when the text changed, saves on Yes.
  // The window closes either way.
  void CloseBoxClick();

 private:
  IAppServices& services_;
  QString systemPath_, commonPath_, dictionarySearch_;
  RtfDocument base_;
  QTextDocument text_;
  QTextCursor cursor_;
  std::vector<VariableMenuEntry> variables_;
  std::unique_ptr<SpellChecker> checker_;
};

}  // namespace arv
