/*
 * Carries one file from RTF to an editable text and back. FormShow reads the file into base_,
 * fills text_ from it and puts the cursor on the new text; the editing methods then work through
 * that cursor, and Save builds a document from text_ and base_ together and writes it. FormShow
 * therefore has to run before anything is edited or saved.
 */
#include "app/documents/editor/base_text_editor_logic.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

#include "app/documents/editor/text_document_bridge.h"
#include "app/documents/rtf_reader.h"
#include "app/documents/rtf_writer.h"
#include "app/store/message_boxes.h"
#include "app/ui/spell_checker.h"

namespace arv {

// cursor_ can take text_ here because text_ is declared before it. Nothing is read from disk until
// FormShow.
BaseTextEditorLogic::BaseTextEditorLogic(IAppServices& Services, QString FileName, QString SystemPath,
                                         QString CommonPath, QString DictionarySearch)
    : cFileName(std::move(FileName)),
      services_(Services),
      systemPath_(std::move(SystemPath)),
      commonPath_(std::move(CommonPath)),
      dictionarySearch_(std::move(DictionarySearch)),
      cursor_(&text_) {}

// Defined here, where SpellChecker is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
BaseTextEditorLogic::~BaseTextEditorLogic() = default;

void BaseTextEditorLogic::FormShow() {
  QFile file(cFileName);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("Impossibile leggere il file " + cFileName.toStdString());
  base_ = ReadRtf(file.readAll());
  ToTextDocument(base_, text_);
  cursor_ = QTextCursor(&text_);
  variables_ = VariableMenuEntries(nullptr, systemPath_.toStdString(), QString::fromLatin1(kBaseTextVariablesKind));
  // A checker from an earlier show is kept. One whose dictionary is not present is dropped, so a
  // null checker_ is the single sign for "no spelling".
  if (!checker_) {
    const QString folder = SpellChecker::DictionaryFolder(commonPath_, dictionarySearch_);
    if (!folder.isEmpty()) checker_ = std::make_unique<SpellChecker>(folder);
    if (checker_ && !checker_->Present()) checker_.reset();
  }
}

void BaseTextEditorLogic::FormClose() { variables_.clear(); }

void BaseTextEditorLogic::SetSelection(int Start, int Length) {
  // The first move drops any old selection and sets the anchor. Start 3 with Length 4 then leaves
  // the anchor at 3 and the caret at 7.
  cursor_.setPosition(Start);
  if (Length > 0) cursor_.setPosition(Start + Length, QTextCursor::KeepAnchor);
}

void BaseTextEditorLogic::ToggleFontStyle(int Style, bool WasDown) {
  cursor_.mergeCharFormat(FontStyleChange(Style, !WasDown));
}

// Only the alignment is set in f, so merging leaves the paragraphs' other settings as they are.
void BaseTextEditorLogic::SetAlignment(int Align) {
  QTextBlockFormat f;
  f.setAlignment(AlignmentChange(Align));
  cursor_.mergeBlockFormat(f);
}

void BaseTextEditorLogic::SetSelectionColor(int WindowsColor) { cursor_.mergeCharFormat(ColorChange(WindowsColor)); }

void BaseTextEditorLogic::PasteAsText(const QString& Text) {
  // charFormat describes the character before the cursor. For a selection from 5 to 9 the helper
  // cursor moves to 6 and so reads the character at 5. This happens before insertText, which
  // deletes the selection.
  QTextCharFormat format = cursor_.charFormat();
  if (cursor_.hasSelection()) {
    QTextCursor first(cursor_);
    first.setPosition(cursor_.selectionStart());
    first.movePosition(QTextCursor::NextCharacter);
    format = first.charFormat();
  }
  cursor_.insertText(Text, format);
}

void BaseTextEditorLogic::InsertVariable(const QString& Name) { cursor_.insertText(Name); }

bool BaseTextEditorLogic::WordAccepted(const QString& Word) const { return !checker_ || checker_->WordAccepted(Word); }

RtfDocument BaseTextEditorLogic::EditedDocument() const { return FromTextDocument(text_, base_); }

bool BaseTextEditorLogic::Save() {
  const QByteArray rtf = WriteRtf(EditedDocument());
  QSaveFile file(cFileName);
  // The tests run in order, so commit replaces the old file only after every byte was accepted.
  if (!file.open(QIODevice::WriteOnly) || file.write(rtf) != rtf.size() || !file.commit()) {
    ShowError(services_, QStringLiteral("Impossibile scrivere il file ") + cFileName);
    return false;
  }
  // Reached only on success; after a failed write the text still counts as modified.
  text_.setModified(false);
  return true;
}

void BaseTextEditorLogic::ChiudiClick() {
  if (AskYesNo(services_, QString::fromUtf8(kSaveChangesQuestion), MsgDlgBtn::Yes)) Save();
}

void BaseTextEditorLogic::CloseBoxClick() {
  if (Modified()) ChiudiClick();
}

}  // namespace arv
