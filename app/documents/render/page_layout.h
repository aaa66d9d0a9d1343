// Page layout of an RtfDocument: the document broken into pages, each page
// a list of what is drawn on it, in twips from the paper's top-left corner.
//
// Sections follow in order, each from a new page with its own paper and
// margins. Paragraphs are broken into lines by QTextLayout with their runs'
// fonts (font_map.h); a paragraph's lines flow across pages. A table is laid
// out row by row: a row never splits and moves whole to the next page; its
// height is the tallest cell's content, at least the row's minimum height;
// cells keep their widths, so a table wider than the text width runs into
// the right margin. Pictures take their goal size, on the line that holds
// them. A page break starts a new page. An empty document gives one blank
// page. Only a row taller than a whole page goes on over the next pages,
// each cell's lines from where the page ended, so that no text is cut.
//
// Font sizes are set in pixels of one twip each, so the layout is the same
// on any paint device that draws twips (QPdfWriter at 1,440 dpi).
//
// Needs a QGuiApplication (fonts); the user-interface thread.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <memory>
#include <vector>

#include "app/documents/rtf_document.h"

class QPainter;
class QTextLayout;

namespace arv {

// Lines [First, First + Count) of a laid-out paragraph, moved by Offset.
struct PageText {
  std::shared_ptr<const QTextLayout> Layout;
  int First = 0, Count = 0;
  QPointF Offset;
};

struct PageFill {
  QRectF Rect;
  QColor Color;
};

struct PagePicture {
  QRectF Rect;
  QByteArray Data;  // PNG or JPEG bytes; empty: an empty box
};

struct LaidPage {
  PageSetup Page;
  std::vector<PageFill> Fills;  // cell shading, under the text
  std::vector<PageText> Texts;
  std::vector<PagePicture> Pictures;
  std::vector<PageFill> Borders;  // over the text
};

struct DocumentLayout {
  std::vector<LaidPage> Pages;
  // The page (index into Pages) of the first line of each paragraph, in the
  // order of RtfDocument::Paragraphs().
  std::vector<int> ParagraphPage;
};

DocumentLayout LayoutDocument(const RtfDocument& Doc);

// Draws Page with Painter on a device whose units are twips and whose
// origin is the paper's top-left corner.
void PaintPage(QPainter& Painter, const LaidPage& Page);

}  // namespace arv
