// The bridge between the document model (RtfDocument) and QTextDocument,
// through which the base-text editor edits a file: ToTextDocument shows a
// document for editing, FromTextDocument gives the edited text back as a
// document, so that what the editor saves reads back in the model.
//
// What the editor cannot show keeps its value through format properties:
// font and colour indices, paragraph indents and spacing, the section of
// every paragraph and table (with the sections' page set-up), cell widths,
// borders, shading and vertical alignment, row heights, symbols of symbol
// fonts and the bytes of pictures. Page breaks are paragraphs of their own,
// drawn as a rule. The empty paragraphs a text document needs around a table
// that the model does not have are dropped again while they stay empty.
//
// Pure functions over their arguments; the user-interface thread (QtGui).
#pragma once

#include <QColor>

#include "app/documents/rtf_document.h"

class QTextDocument;

namespace arv {

// Replaces Target's content by Doc.
void ToTextDocument(const RtfDocument& Doc, QTextDocument& Target);

// The document of Source; Base (the document it was made from) gives the
// font and colour tables and the sections' page set-up.
RtfDocument FromTextDocument(const QTextDocument& Source, const RtfDocument& Base);

// Windows colour values (red in the low byte) and Qt colours.
QColor ColorFromWindows(int Value);
int WindowsFromColor(const QColor& Colour);

}  // namespace arv
