// Small inputs shared by the document tests: a 3 x 2 PNG, files in the
// test's temporary folder.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>

namespace arv::testing_rtf {

// A valid 3 x 2 pixel PNG (red).
inline const char* const kPngHex =
    "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f14d0000001049444154789c63f8cfc000410c70160041d205"
    "fb87f0b9480000000049454e44ae426082";

inline QByteArray PngBytes() { return QByteArray::fromHex(kPngHex); }

// Three fonts (one a symbol font), two colours, bold, italic and underline
// runs, three alignments, a table whose two rows have their own \cellx,
// borders and fill, a PNG, a portrait then a landscape section.
inline QByteArray RichSample() {
  return QByteArray(
             "{\\rtf1\\ansi\\ansicpg1252\\deff0"
             "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
             "{\\f2\\fnil\\fcharset2 Wingdings;}}"
             "{\\colortbl;\\red255\\green0\\blue0;\\red192\\green192\\blue192;}"
             "{\\*\\generator Campione 1.0;}"
             "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1417\\margb1134"
             "\\sectd\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1417\\margbsxn1134 "
             "\\pard\\ql\\li200\\sa120 Normale {\\b grassetto} {\\i corsivo} {\\ul sottolineato}\\par"
             "\\pard\\qc{\\f1\\fs28\\cf1 Centrato rosso}\\par"
             "\\pard\\qr Destra {\\f2\\'fe}\\par"
             "\\trowd\\trgaph90\\trrh350\\clvertalc\\clbrdrt\\brdrs\\brdrw10\\brdrcf1\\clbrdrb\\brdrs\\brdrw10"
             "\\clcbpat2\\cellx3000\\clvertalb\\clbrdrl\\brdrs\\brdrw20\\cellx9000 "
             "\\pard\\intbl\\qc Uno\\cell\\pard\\intbl\\qr Due\\cell\\row"
             "\\trowd\\trgaph90\\clbrdrr\\brdrs\\brdrw15\\cellx5000\\cellx6000 "
             "\\pard\\intbl Tre\\par Quattro\\cell\\pard\\intbl Cinque\\cell\\row"
             "\\pard Immagine: {\\pict\\pngblip\\picw3\\pich2\\picwgoal600\\pichgoal400 ") +
         kPngHex +
         QByteArray(
             "}\\par"
             "\\sect\\sectd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn1000\\margrsxn1000\\margtsxn900\\margbsxn900 "
             "\\pard Orizzontale\\par}");
}

// A path in the test binary's temporary folder (removed when the tests end).
inline QString TempFile(const QString& Name) {
  const char* root = std::getenv("ARV_TEST_ROOT");
  QDir dir(QString::fromLocal8Bit(root ? root : "/tmp"));
  return dir.filePath(Name);
}

inline QString WriteTempFile(const QString& Name, const QByteArray& Data) {
  const QString path = TempFile(Name);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(Data);
  return path;
}

}  // namespace arv::testing_rtf
