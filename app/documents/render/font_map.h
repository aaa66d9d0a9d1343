// The fonts that pages are drawn with: a document's font names (which the
// RTF keeps as written) map by family name to fonts installed here, and the
// glyph codes of a symbol font map to Unicode characters drawn from DejaVu
// Sans. Pure functions, any thread.
#pragma once

#include <QString>

namespace arv {

// The installed family that stands in for Family (case-insensitive);
// DejaVu Sans for any family not in the table.
QString SubstituteFontFamily(const QString& Family);

// The family that symbol characters are drawn with.
inline constexpr const char* kSymbolFamily = "DejaVu Sans";

// The character that draws glyph Code (0 to 255) of a symbol font; the
// check boxes of Wingdings are "☑" (0xFE) and "☐" (0xA8).
QString SymbolCharacter(int Code);

}  // namespace arv
