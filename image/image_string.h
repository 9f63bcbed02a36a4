// The image string form: "IMG:" followed by the Base64 of a 141-byte header
// (version 1, width, height, name length and up to 128 name bytes) and a PNG
// stream of the image (8 bits per channel with alpha).
#pragma once

#include <string>

class TTavikImage;

std::string ImageToString(const TTavikImage& Image);
// Replaces the image's pixels and name; the PNG's size is the one that counts.
void ImageFromString(TTavikImage& Image, const std::string& Str);
