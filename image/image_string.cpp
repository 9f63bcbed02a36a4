// The image string form: "IMG:" and the Base64 of a 141-byte header (version,
// width, height, name) followed by a PNG stream of the image.
#include <openssl/evp.h>

#include <cstring>

#include "core/base.h"
#include "image/image.h"
#include "image/image_codecs.h"
#include "image/image_string.h"

namespace {

constexpr size_t HEADER_SIZE = 141;
constexpr size_t NAME_SIZE = 128;
const std::string PREFIX = "IMG:";

// Standard Base64 with "=" padding through OpenSSL's encoder.
std::string Base64Encode(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
  out.resize(size_t(n));
  return out;
}

std::string Base64Decode(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') clean += c;
  if (clean.empty()) return "";
  if (clean.size() % 4 != 0) RaiseTavikException("TImage.FromString: Invalid Base64 data");
  std::string out(clean.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(clean.data()), int(clean.size()));
  if (n < 0) RaiseTavikException("TImage.FromString: Invalid Base64 data");
  // EVP_DecodeBlock counts the padding as data bytes.
  size_t len = size_t(n);
  if (clean.back() == '=') --len;
  if (clean.size() >= 2 && clean[clean.size() - 2] == '=') --len;
  out.resize(len);
  return out;
}

void PutInt32(std::string& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

}  // namespace

std::string ImageToString(const TTavikImage& Image) {
  std::string header(HEADER_SIZE, '\0');
  PutInt32(header, 0, 1);
  PutInt32(header, 4, Image.Width());
  PutInt32(header, 8, Image.Height());
  const size_t nameLen = std::min(Image.Name.size(), NAME_SIZE);
  header[12] = char(nameLen);
  std::memcpy(header.data() + 13, Image.Name.data(), nameLen);
  return PREFIX + Base64Encode(header + EncodePNG(Image));
}

void ImageFromString(TTavikImage& Image, const std::string& Str) {
  if (Str.compare(0, PREFIX.size(), PREFIX) != 0)
    RaiseTavikException("TImage.FromString: Invalid string, should begin with \"IMG:\"");
  const std::string bytes = Base64Decode(Str.substr(PREFIX.size()));
  // A text too short for its header keeps an empty name; the PNG reader then
  // rejects the missing stream.
  if (bytes.size() >= HEADER_SIZE) {
    const size_t nameLen = std::min<size_t>(static_cast<uint8_t>(bytes[12]), NAME_SIZE);
    Image.Name = bytes.substr(13, nameLen);
  } else {
    Image.Name.clear();
  }
  const TDecodedImage d = DecodePNG(bytes.size() > HEADER_SIZE ? bytes.substr(HEADER_SIZE) : std::string());
  Image.FromData(d.Width, d.Height, d.Pixels.data(), d.Width);
}

void TTavikImage::FromString(const std::string& Str) { ImageFromString(*this, Str); }
std::string TTavikImage::SaveToString() const { return ImageToString(*this); }
