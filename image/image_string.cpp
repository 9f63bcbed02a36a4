// The image string form: "IMG:" and the Base64 of a 141-byte header (version,
// width, height, name) followed by a PNG stream of the image.
#include <cstring>

#include "core/base.h"
#include "core/encoding.h"
#include "image/image.h"
#include "image/image_codecs.h"
#include "image/image_string.h"

namespace {

constexpr size_t HEADER_SIZE = 141;
constexpr size_t NAME_SIZE = 128;
const std::string PREFIX = "IMG:";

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
  return PREFIX + BaseEncode(EBaseEncoding::b64, header + EncodePNG(Image));
}

void ImageFromString(TTavikImage& Image, const std::string& Str) {
  if (Str.compare(0, PREFIX.size(), PREFIX) != 0)
    RaiseTavikException("TImage.FromString: Invalid string, should begin with \"IMG:\"");
  const std::string bytes = BaseDecode(EBaseEncoding::b64, std::string_view(Str).substr(PREFIX.size()));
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
