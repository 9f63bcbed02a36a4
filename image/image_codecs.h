// Image file formats by extension: decoders to 8-bit B, G, R, A (opaque where
// the format has no alpha) and encoders from the image's pixels. PNG, JPEG,
// TIFF and GIF go through their libraries; BMP and the PNM family are ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikImage;

// The most pixels a decoded image may have: 256 Mi pixels (1 GiB of B, G, R,
// A). Larger images are refused as "Image too large (WxH)" before their
// pixels are allocated.
constexpr int64_t MAX_IMAGE_PIXELS = int64_t(256) << 20;
// The most bytes an image file read into memory may have: the limit's
// pixels at 4 bytes each, and 1 MiB for headers and metadata.
constexpr int64_t MAX_IMAGE_FILE_BYTES = MAX_IMAGE_PIXELS * 4 + (int64_t(1) << 20);

struct TDecodedImage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<TColorBGRA> Pixels;
};

using TImageDecoder = TDecodedImage (*)(const std::string& Bytes);
using TImageEncoder = std::string (*)(const TTavikImage& Image, const std::string& Extension);

struct TImageFormat {
  const char* Name;
  const char* Extensions;  // space separated, with the dot
  TImageDecoder Decode;
  TImageEncoder Encode;    // nil for read-only formats
};

// The format registered for a file name's extension (compared without case);
// nil when none is.
const TImageFormat* FindImageFormat(const std::string& FileName);
// The extension of a file name with its dot, lower case ("" without one).
std::string ImageFileExtension(const std::string& FileName);

TDecodedImage DecodePNG(const std::string& Bytes);
std::string EncodePNG(const TTavikImage& Image, const std::string& Extension = ".png");
