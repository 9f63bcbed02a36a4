// GoogleTest before Xlib: its macros (None, Bool) break gtest headers.
#include <gtest/gtest.h>

#include "target/platform/xcapture.h"

#include <vector>

namespace {

// A client-side image over Data, laid out as the server might send it.
XImage MakeImage(std::vector<char>& data, int width, int height, int bitsPerPixel, int bytesPerLine,
                 unsigned long red, unsigned long green, unsigned long blue) {
  // Zeroed first, so every field not set below, such as the offset and the function table, starts
  // out as zero or null.
  XImage image{};
  image.width = width;
  image.height = height;
  image.format = ZPixmap;
  image.data = data.data();
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  // At 32 bits per pixel only 24 carry colour; the fourth byte of each pixel is unused.
  image.depth = bitsPerPixel == 32 ? 24 : 16;
  image.bytes_per_line = bytesPerLine;
  image.bits_per_pixel = bitsPerPixel;
  image.red_mask = red;
  image.green_mask = green;
  image.blue_mask = blue;
  // XInitImage fills in the image's pixel access functions and returns 0 if the layout fields
  // contradict each other. The image only borrows the caller's buffer, so data must outlive it and
  // not be resized.
  EXPECT_NE(XInitImage(&image), 0);
  return image;
}

}  // namespace

TEST(XCapture, PaddedRowsOf32BitImagesAreNotOverRead) {
  // 12 bytes of pixels plus 8 of padding give a stride of 20, so taking rows as tightly packed
  // would read row 1 from the wrong place.
  const int width = 3, height = 2, stride = width * 4 + 8;
  // Exactly the rows the server sends: the last row ends with its padding.
  std::vector<char> data(stride * height, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      char* p = data.data() + y * stride + x * 4;
      p[0] = static_cast<char>(x);            // blue
      p[1] = static_cast<char>(y);            // green
      p[2] = static_cast<char>(x + y + 100);  // red
    }
  XImage image = MakeImage(data, width, height, 32, stride, 0xFF0000, 0xFF00, 0xFF);
  std::vector<uint8_t> out(width * height * 4);
  ConvertXImageToBGRA(&image, width, height, out.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The output has no padding: row 1 starts at byte 12, not 20.
      const uint8_t* p = out.data() + (y * width + x) * 4;
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[2], x + y + 100);
    }
}

TEST(XCapture, SixteenBitImagesAreScaledToEightBitChannels) {
  const int width = 3, height = 2, stride = width * 2 + 2;  // odd pixel count, padded rows
  std::vector<char> data(stride * height, 0);
  const uint16_t pixels[2][3] = {{0xF800, 0x07E0, 0x001F}, {0xFFFF, 0x0000, 0x8410}};  // RGB565
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Low byte first, to match LSBFirst: 0xF800 is stored as 00 F8.
      data[y * stride + x * 2] = static_cast<char>(pixels[y][x] & 0xFF);
      data[y * stride + x * 2 + 1] = static_cast<char>(pixels[y][x] >> 8);
    }
  XImage image = MakeImage(data, width, height, 16, stride, 0xF800, 0x07E0, 0x001F);
  std::vector<uint8_t> out(width * height * 4);
  ConvertXImageToBGRA(&image, width, height, out.data());
  // In B, G, R order. 0x8410 holds red 16, green 32, blue 16: 16 * 255 / 31 rounds to 132 and 32 *
  // 255 / 63 to 130, where a bare shift would give 128.
  const uint8_t expected[6][3] = {{0, 0, 255},     {0, 255, 0}, {255, 0, 0},
                                  {255, 255, 255}, {0, 0, 0},   {132, 130, 132}};
  for (int i = 0; i < 6; ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(out[i * 4 + c], expected[i][c]) << "pixel " << i << " channel " << c;
}
