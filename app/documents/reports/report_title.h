// The title block several reports open with: Title as a centred paragraph
// in bold underline at FONTSIZE + 7, the font back to its size, the styles
// off, then LineBreaks line breaks.
//
// Threads: the user-interface thread.
#pragma once

#include <QString>

namespace arv {

class TerControl;

void WriteTitleBlock(TerControl& Ter, const QString& FontName, int FontSize, const QString& Title, int LineBreaks);

}  // namespace arv
