/*
 * Writes a report's title paragraph in a larger bold underlined font and then restores the normal
 * text settings.
 */
#include "app/documents/reports/report_title.h"

#include "app/documents/ter_toolkit.h"

namespace arv {

void WriteTitleBlock(TerControl& Ter, const QString& FontName, int FontSize, const QString& Title, int LineBreaks) {
  SetTerStyle(Ter, kTerStyleBold, true);
  SetTerStyle(Ter, kTerStyleUnderline, true);
  SetTerFontAndSize(Ter, FontName, FontSize + 7);
  int paragraph = CurrentParagraphId(Ter);
  WriteTerParagraph(Ter, paragraph, Title, 1, 0);
  SetTerFontAndSize(Ter, FontName, FontSize);
  SetTerStyle(Ter, kTerStyleBold, false);
  SetTerStyle(Ter, kTerStyleUnderline, false);
  // The paragraph is asked for again, because the breaks belong after the title just written.
  InsertLineBreaks(Ter, CurrentParagraphId(Ter), LineBreaks);
}

}  // namespace arv
