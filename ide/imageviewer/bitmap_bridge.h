// The toolkit bitmap of an image and back. Bitmaps are 32 bits per pixel
// with the fourth byte 0xFF, so Qt shows them opaque.
#pragma once

#include <QImage>
#include <memory>

#include "image/image.h"

QImage TavikImageToBitmap(const TTavikImage& Image);
// Bitmaps without alpha give opaque pixels.
std::unique_ptr<TTavikImage> BitmapToTavikImage(const QImage& Bitmap);
