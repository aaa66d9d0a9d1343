// The pixel size of a PNG or JPEG picture, read from its header bytes only
// (the picture is not decoded). Pure functions, any thread.
#pragma once

#include <QByteArray>

#include "app/documents/rtf_document.h"

namespace arv {

struct PixelSize {
  int Width = 0, Height = 0;
};

// The format of Data by its signature; None when it is neither PNG nor JPEG.
PictureFormat SniffPictureFormat(const QByteArray& Data);

// The size in the PNG header or the first JPEG frame header; 0 x 0 when the
// bytes do not hold one.
PixelSize PicturePixelSize(const QByteArray& Data, PictureFormat Format);

// Twips of a pixel count shown at 96 dots per inch.
inline int PixelsToTwips(int Pixels) { return Pixels * 15; }

}  // namespace arv
