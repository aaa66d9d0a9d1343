#include "app/documents/render/font_map.h"

#include <array>
#include <utility>

namespace arv {

namespace {

struct FamilySubstitution {
  const char* Family;
  const char* Installed;
};

constexpr std::array<FamilySubstitution, 9> kFamilies{{
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Calibri", "Carlito"},
    {"Liberation Sans", "Liberation Sans"},
    {"Liberation Serif", "Liberation Serif"},
    {"Carlito", "Carlito"},
}};

// Glyph codes of the symbol fonts the reports use.
constexpr std::array<std::pair<int, char16_t>, 10> kSymbols{{
    {0xFE, u'\u2611'},  // box with a tick
    {0xA8, u'\u2610'},  // empty box
    {0x6F, u'\u2610'},
    {0xFD, u'\u2612'},  // box with a cross
    {0x78, u'\u2612'},
    {0xFC, u'\u2713'},  // tick
    {0xFB, u'\u2717'},  // cross
    {0x9F, u'\u2022'},  // bullet
    {0x6C, u'\u25CF'},  // black circle
    {0xA7, u'\u25AA'},  // small black square
}};

}  // namespace

QString SubstituteFontFamily(const QString& Family) {
  const QString name = Family.trimmed();
  for (const auto& s : kFamilies)
    if (name.compare(QLatin1String(s.Family), Qt::CaseInsensitive) == 0) return QString::fromLatin1(s.Installed);
  return QString::fromLatin1(kSymbolFamily);
}

QString SymbolCharacter(int Code) {
  for (const auto& [code, ch] : kSymbols)
    if (code == Code) return QString(QChar(ch));
  // Other codes: the character of that code, which at least shows that
  // something stood there.
  const bool printable = (Code >= 0x20 && Code < 0x7F) || (Code >= 0xA0 && Code <= 0xFF);
  return QString(QChar(printable ? Code : 0x25A1));
}

}  // namespace arv
