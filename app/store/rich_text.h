// IRichText: the rich-text document seam through which the document-text
// helpers and the base-text composition edit a document without knowing the
// control behind it: its plain text, a selection, replacing the selection
// with text in the format of its first character, and inserting the whole of
// another document at the selection.
//
// Positions count the characters of Text(): every paragraph ends with one
// "\n", a line break is "\v", a tab "\t", and a picture or a symbol is one
// character. Threads: the user-interface thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace arv {

// The message of a failed InsertRichText.
inline constexpr const char* kRichTextInsertError = "Errore nell'inserimento del testo RTF.";

class IRichText {
 public:
  virtual ~IRichText() = default;

  // The document's characters, as described above.
  virtual QString Text() const = 0;

  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  // Clamps the range to the document; Length 0 puts the caret at Start.
  virtual void SetSelection(int Start, int Length) = 0;

  // Replaces the selection with Text in the format of the selection's first
  // character (of the character before the caret when nothing is selected);
  // CR LF starts a new paragraph in the same format. The caret ends after
  // the inserted text, with nothing selected.
  virtual void ReplaceSelection(const QString& Text) = 0;

  // The whole document as RTF.
  virtual QByteArray RichText() const = 0;

  // Inserts the whole rich text of Source at the selection, replacing it.
  // Throws std::runtime_error(kRichTextInsertError) when Source's rich text
  // cannot be read; the document is then unchanged.
  virtual void InsertRichText(const IRichText& Source) = 0;
};

}  // namespace arv
