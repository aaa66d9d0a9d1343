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
// bytes do not hold one or a side is above kMaxPicturePixels.
PixelSize PicturePixelSize(const QByteArray& Data, PictureFormat Format);

// The largest picture side taken from a header, in pixels, and in twips.
inline constexpr int kMaxPicturePixels = 65535;
inline constexpr int kMaxPictureTwips = 1000000;

// Twips of a pixel count shown at 96 dots per inch, at most kMaxPictureTwips.
inline int PixelsToTwips(int Pixels) {
  const long long twips = (Pixels > 0 ? Pixels : 0) * 15LL;
  return static_cast<int>(twips < kMaxPictureTwips ? twips : kMaxPictureTwips);
}

}  // namespace arv
