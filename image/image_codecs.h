// Image file formats by extension: decoders to 8-bit B, G, R, A (opaque where
// the format has no alpha) and encoders from the image's pixels. PNG, JPEG,
// TIFF and GIF go through their libraries; BMP and the PNM family are ours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/colormath.h"

class TTavikImage;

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
