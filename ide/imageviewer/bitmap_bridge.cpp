/*
 * Converts between the program's image type and Qt's bitmap row by row, taking each QImage row
 * from its scan line and each image row from a tightly packed array.
 */
#include "ide/imageviewer/bitmap_bridge.h"

#include <cstring>

QImage TavikImageToBitmap(const TTavikImage& Image) {
  QImage bitmap(Image.Width(), Image.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const TColorBGRA* src = Image.Data() + static_cast<ptrdiff_t>(y) * Image.Width();
    auto* dst = reinterpret_cast<uint32_t*>(bitmap.scanLine(y));
    // Packs a pixel as 0xFFRRGGBB: R 1, G 2, B 3 gives 0xFF010203. The image's own fourth byte is
    // not carried over.
    for (int32_t x = 0; x < Image.Width(); ++x) dst[x] = 0xFF000000u | src[x].R << 16 | src[x].G << 8 | src[x].B;
  }
  return bitmap;
}

std::unique_ptr<TTavikImage> BitmapToTavikImage(const QImage& Bitmap) {
  const bool alpha = Bitmap.hasAlphaChannel();
  // Both formats hold one 32-bit word per pixel, so the loop reads every input format alike.
  const QImage source = Bitmap.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  auto image = std::make_unique<TTavikImage>(source.width(), source.height());
  for (int y = 0; y < source.height(); ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
    TColorBGRA* dst = image->Data() + static_cast<ptrdiff_t>(y) * source.width();
    for (int x = 0; x < source.width(); ++x)
      dst[x] = {uint8_t(src[x]), uint8_t(src[x] >> 8), uint8_t(src[x] >> 16), alpha ? uint8_t(src[x] >> 24) : uint8_t(255)};
  }
  return image;
}
