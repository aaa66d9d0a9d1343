// The PDF work of the attachments dossier: copying an attachment with the
// box "ALLEGATO" + paragraph id drawn over its pages, and the chapter page
// drawn over the frontispiece's first page. The drawing is a page of its own
// (QPdfWriter) placed on the target page as a form XObject, so that rotated
// pages and offset boxes carry it upright in their visual corner.
//
// Threads: any (no shared state); QFont needs a QGuiApplication.
#pragma once

#include <QString>

namespace arv {

// Where the stamp goes, from the 5 characters at position 12 of the file
// name: "[AD]-", "[AS]-", "[BS]-" compared without case; any other bottom
// right.
enum class StampCorner { TopRight, TopLeft, BottomLeft, BottomRight };
StampCorner StampCornerOf(const QString& FileName);

struct StampOptions {
  bool Stamp = true;      // draw the box
  bool EveryPage = false; // every page (with " - Pag. n"), else page 1 only
};

// Writes Source to Target with the stamp of ParagraphId on the pages
// Options selects; without Stamp the pages are copied unchanged. False,
// with nothing left at Target, when Source is not a readable PDF, is
// encrypted, or Target cannot be written.
bool StampAttachmentFile(const QString& Source, const QString& Target, const QString& ParagraphId,
                         const StampOptions& Options);

// Writes Frontispiece to Target with its first page set to A4 and carrying
// Title (25 pt, centred in the box at 15, 130 mm, 180 x 30) and Contents
// (12 pt, justified in the box at 15, 150 mm, 180 x 192) in FontName. False,
// with nothing left at Target, when Frontispiece cannot be read or Target
// not written.
bool WriteChapterPage(const QString& Frontispiece, const QString& Target, const QString& FontName,
                      const QString& Title, const QString& Contents);

}  // namespace arv
