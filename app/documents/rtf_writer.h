// WriteRtf: the RTF form of an RtfDocument, in the subset ReadRtf reads
// (see rtf_reader.h). Text is escaped: "\", "{" and "}" become control
// symbols, characters above 127 become \'hh in Windows-1252 or \uN with a
// "?" fallback, other control characters are dropped, so no text can end a
// group or start a control word. Pure function, any thread.
#pragma once

#include <QByteArray>

#include "app/documents/rtf_document.h"

namespace arv {

QByteArray WriteRtf(const RtfDocument& Doc);

// Text escaped for RTF as above (a run's text, a font name).
QByteArray EscapeRtfText(const QString& Text);

}  // namespace arv
