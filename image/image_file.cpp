// Image files: loading and saving by extension, the BMP area reader that
// reads only the rows of a requested area, and loading from zip entries.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/base.h"
#include "core/fs.h"
#include "core/zip.h"
#include "image/image.h"
#include "image/image_codecs.h"

namespace {

bool FileExists(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

std::string ReadWholeFile(const std::string& name, const char* op) {
  std::ifstream in(name, std::ios::binary);
  if (!in) RaiseTavikException("%s: Cannot open \"%s\"", op, name);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes to a temporary file beside the target and renames it over the
// target, so a failed write never destroys an existing file.
void WriteFileAtomically(const std::string& name, const std::string& bytes) {
  CheckedPath(name);  // a NUL would cut the name short
  const std::string temp = name + Format(".%d.tmp", int64_t(getpid()));
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) RaiseTavikException("TTavikImage.Save: Cannot write \"%s\"", name);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      RaiseTavikException("TTavikImage.Save: Cannot write \"%s\"", name);
    }
  }
  if (std::rename(temp.c_str(), name.c_str()) != 0) {
    std::remove(temp.c_str());
    RaiseTavikException("TTavikImage.Save: Cannot write \"%s\"", name);
  }
}

bool Overlaps(const TBox& a, int32_t w, int32_t h) {
  return a.X1 <= a.X2 && a.Y1 <= a.Y2 && a.X2 >= 0 && a.Y2 >= 0 && a.X1 <= w - 1 && a.Y1 <= h - 1;
}

// One entry of a zip archive, whole: read as its data comes, never past
// the size the archive declares for it.
std::string ZipEntryBytes(const std::string& zipFile, const std::string& entry) {
  // The declared size comes from the archive: no image file within the pixel
  // limit needs more than its pixels and a header.
  const TByteArray bytes = ZipExtractEntry(zipFile, entry, MAX_IMAGE_FILE_BYTES);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void TTavikImage::FromFile(const std::string& FileName) {
  if (!FileExists(FileName)) RaiseTavikException("TTavikImage.FromFile: File \"%s\" does not exist", FileName);
  const TImageFormat* f = FindImageFormat(FileName);
  if (!f) RaiseTavikException("TTavikImage.FromFile: Unknown image format \"%s\"", FileName);
  const TDecodedImage d = f->Decode(ReadWholeFile(FileName, "TTavikImage.FromFile"));
  FromData(d.Width, d.Height, d.Pixels.data(), d.Width);
}

void TTavikImage::FromStream(const std::string& Bytes, const std::string& FileName) {
  const TImageFormat* f = FindImageFormat(FileName);
  if (!f) RaiseTavikException("TTavikImage.FromStream: Unknown image format \"%s\"", FileName);
  const TDecodedImage d = f->Decode(Bytes);
  FromData(d.Width, d.Height, d.Pixels.data(), d.Width);
}

void TTavikImage::FromZip(const std::string& ZipFile, const std::string& ZipEntry) {
  FromStream(ZipEntryBytes(ZipFile, ZipEntry), ZipEntry);
}

void TTavikImage::Load(const std::string& FileName, const TBox& Area) {
  if (!FileExists(FileName)) RaiseTavikException("TTavikImage.FromFile: File not found \"%s\"", FileName);
  // Case-sensitive: a name ending in ".BMP" takes the general path.
  if (FileName.size() >= 4 && FileName.compare(FileName.size() - 4, 4, ".bmp") == 0) {
    LoadBitmapArea(FileName, Area);
    return;
  }
  FromFile(FileName);
  if (Overlaps(Area, FWidth, FHeight)) Crop(Area.Clip(Bounds()));
}

void TTavikImage::LoadBitmapArea(const std::string& FileName, const TBox& Area) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(FileName.c_str(), "rb"), std::fclose);
  if (!file) RaiseTavikException("Invalid file header");
  uint8_t header[14], info[40];
  if (std::fread(header, 1, 14, file.get()) != 14) RaiseTavikException("Invalid file header");
  if ((header[0] | header[1] << 8) != 19778) RaiseTavikException("Invalid file header magic");
  if (std::fread(info, 1, 40, file.get()) != 40) RaiseTavikException("Invalid info header");
  auto le32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
  const uint32_t offset = le32(header + 10);
  const int32_t width = int32_t(le32(info + 4)), height = int32_t(le32(info + 8));
  const int bpp = info[14] | info[15] << 8;
  if (bpp != 24 && bpp != 32) RaiseTavikException("Not a 32 or 24 bit bitmap");
  // A negative height (rows top down) leaves no row range to overlap.
  if (width <= 0 || height <= 0 || !Overlaps(Area, width, height)) return;
  // The header must describe pixel data that lies inside the file.
  std::fseek(file.get(), 0, SEEK_END);
  const int64_t fileSize = std::ftell(file.get());
  const int64_t rowSize = (int64_t(width) * bpp + 31) / 32 * 4;
  if (int64_t(offset) > fileSize || rowSize * height > fileSize - int64_t(offset))
    RaiseTavikException("Invalid bitmap: pixel data lies outside the file");
  const TBox a = Area.Clip({0, 0, width - 1, height - 1});
  SetSize(a.Width(), a.Height());
  const int bytesPerPixel = bpp / 8;
  std::vector<uint8_t> row(size_t(rowSize), 0);
  for (int32_t y = a.Y1; y <= a.Y2; ++y) {
    const int64_t at = (int64_t(height) - y - 1) * rowSize + offset + int64_t(a.X1) * bytesPerPixel;
    std::fseek(file.get(), long(at), SEEK_SET);
    const size_t got = std::fread(row.data(), 1, size_t(rowSize), file.get());
    std::memset(row.data() + got, 0, row.size() - got);
    TColorBGRA* dst = FRowTable[y - a.Y1];
    for (int32_t x = 0; x < a.Width(); ++x) {
      const uint8_t* p = row.data() + size_t(x) * bytesPerPixel;
      dst[x].B = p[0];
      dst[x].G = p[1];
      dst[x].R = p[2];
    }
  }
}

bool TTavikImage::Save(const std::string& FileName, bool OverwriteIfExists) const {
  if (FileExists(FileName) && !OverwriteIfExists)
    RaiseTavikException("TTavikImage.Save: File already exists \"%s\"", FileName);
  const TImageFormat* f = FindImageFormat(FileName);
  if (!f || !f->Encode) RaiseTavikException("TTavikImage.Save: Unknown image format \"%s\"", FileName);
  WriteFileAtomically(FileName, f->Encode(*this, ImageFileExtension(FileName)));
  return true;
}
