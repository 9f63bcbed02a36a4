/*
 * Converts whole image files held in strings to BGRA pixels with the top row first, and back.
 * FindImageFormat takes a file name's extension and picks an entry of FORMATS, whose function
 * pointers lead to the decoder and encoder. Each decoder first learns the size its header claims,
 * passes it through CheckDecodedSize, and only then sizes its pixel vector. The library codecs
 * adapt their library's error reporting, so failures of every codec surface through
 * RaiseTavikException. The formats handled here share small byte readers and writers instead.
 */
#include "image/image_codecs.h"

#include <algorithm>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <memory>

#include "core/base.h"
#include "image/codeclibraries.h"
#include "image/image.h"
#include "image/tifflibrary.h"

namespace {

// Checked before any pixel is allocated: a few bytes of header must not
// make the decoder ask for gigabytes.
void CheckDecodedSize(const char* format, int64_t w, int64_t h) {
  // The parameters are 64 bits wide so that an unsigned 32-bit side arrives as the large number it
  // is, not as a negative one.
  if (w <= 0 || h <= 0) RaiseTavikException("%s: Invalid image size (%d x %d)", format, w, h);
  // Each side first: two 32-bit sides of a PNG header overflow the product.
  if (w > MAX_IMAGE_PIXELS || h > MAX_IMAGE_PIXELS || w * h > MAX_IMAGE_PIXELS)
    RaiseTavikException("Image too large (%dx%d)", w, h);
}

// --- PNG ---------------------------------------------------------------------

uint32_t ReadBE32(const std::string& b, size_t at) {
  // Each char goes through uint8_t first: where char is signed, a byte such as 0x89 would
  // otherwise extend its sign over the higher bytes. The caller must ensure that at + 3 is inside
  // the string.
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}

// Walks the chunks before the library sees them: every chunk must lie inside
// the file (the library would allocate what a length claims), and the header
// chunk's size must pass the pixel limit. Files that are not PNG at all are
// left to the library's own message.
void CheckPNGChunks(const std::string& Bytes) {
  if (Bytes.empty()) RaiseTavikException("PNG: The data is empty");
  static const char SIGNATURE[] = "\x89PNG\r\n\x1a\n";
  if (Bytes.size() < 8 || Bytes.compare(0, 8, SIGNATURE, 8) != 0) return;
  // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. The condition
  // guarantees the first eight bytes, so the subtraction for left cannot wrap.
  for (size_t at = 8; at + 8 <= Bytes.size();) {
    const uint64_t length = ReadBE32(Bytes, at), left = Bytes.size() - at - 8;
    const std::string type = Bytes.substr(at + 4, 4);
    // The 4 is the checksum. With 20 bytes left, a length of 16 just fits, while 17 is refused and
    // reported as 17 claimed and 16 left. The 64-bit length keeps the addition from wrapping.
    if (length + 4 > left)
      RaiseTavikException("PNG: Chunk \"%s\" claims %d bytes, only %d are left", type, int64_t(length),
                          int64_t(left < 4 ? 0 : left - 4));
    // The check above has shown the data to be inside the file, so a length of at least 8 makes
    // both reads valid.
    if (type == "IHDR" && length >= 8) CheckDecodedSize("PNG", ReadBE32(Bytes, at + 8), ReadBE32(Bytes, at + 12));
    if (type == "IEND") return;
    // 12 covers length, type and checksum: a 13-byte header chunk at offset 8 leads to the next
    // chunk at 33.
    at += 12 + length;
  }
}

}  // namespace

TDecodedImage DecodePNG(const std::string& Bytes) {
  const TPngLibrary& png = PngLibrary();
  CheckPNGChunks(Bytes);
  png_image img;
  // The library expects a zeroed structure with only the version set; its internal pointer in
  // particular must start as null.
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png.png_image_begin_read_from_memory(&img, Bytes.data(), Bytes.size())) RaiseTavikException(img.message);
  // Set after the read has begun, because that call fills in the file's own format. Changing it
  // here asks the library to convert to the byte order of TColorBGRA.
  img.format = PNG_FORMAT_BGRA;
  TDecodedImage out;
  // From here the library holds memory behind img, so a refused size must release it before the
  // exception goes on.
  try {
    CheckDecodedSize("PNG", img.width, img.height);
  } catch (...) {
    png.png_image_free(&img);
    throw;
  }
  out.Width = int32_t(img.width);
  out.Height = int32_t(img.height);
  out.Pixels.resize(size_t(img.width) * img.height);
  // A row stride of 0 means tightly packed rows, which matches the layout of Pixels.
  if (!png.png_image_finish_read(&img, nullptr, out.Pixels.data(), 0, nullptr)) {
    const std::string msg = img.message;
    png.png_image_free(&img);
    RaiseTavikException(msg);
  }
  return out;
}

namespace {

// --- JPEG --------------------------------------------------------------------

struct TJpegError {
  // Must stay the first member: JpegErrorExit receives a pointer to it and casts that to the whole
  // TJpegError.
  jpeg_error_mgr Mgr;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Stands in for libjpeg's default handler, which would end the process. The library does not
// expect this function to return, so it stores the text and jumps back to the setjmp of the
// running decoder or encoder.
void JpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<TJpegError*>(info->err);
  info->err->format_message(info, err->Message);
  std::longjmp(err->Jump, 1);
}

TDecodedImage DecodeJPEG(const std::string& Bytes) {
  const TJpegLibrary& jpeg = JpegLibrary();
  jpeg_decompress_struct cinfo;
  TJpegError err;
  // Fills Mgr with the default handlers and returns its address, so error_exit can only be
  // replaced afterwards.
  cinfo.err = jpeg.jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  // Everything that must be released across the jump lives outside it.
  TDecodedImage out;
  // Gives 0 when first passed and 1 when JpegErrorExit jumps here. It has to precede the library
  // calls that can fail, and the frame holding err must still be active when they do.
  if (setjmp(err.Jump)) {
    jpeg.jpeg_destroy_decompress(&cinfo);
    RaiseTavikException(err.Message);
  }
  // Clears cinfo but keeps its err pointer, which is why the error manager is attached first.
  jpeg.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  jpeg.jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(Bytes.data()), Bytes.size());
  jpeg.jpeg_read_header(&cinfo, TRUE);
  // Before the decompressor allocates its buffers for the claimed size.
  try {
    CheckDecodedSize("JPEG", cinfo.image_width, cinfo.image_height);
  } catch (...) {
    jpeg.jpeg_destroy_decompress(&cinfo);
    throw;
  }
  // Goes between the header read, which chooses a default output colour space, and the start of
  // decompression, which fixes it. This libjpeg-turbo format writes four bytes a pixel, as
  // TColorBGRA needs.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg.jpeg_start_decompress(&cinfo);
  out.Width = int32_t(cinfo.output_width);
  out.Height = int32_t(cinfo.output_height);
  out.Pixels.resize(size_t(out.Width) * out.Height);
  // The library advances output_scanline itself as rows are delivered, so the destination is
  // recomputed from it on each pass.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW dest = reinterpret_cast<JSAMPROW>(out.Pixels.data() + size_t(cinfo.output_scanline) * out.Width);
    jpeg.jpeg_read_scanlines(&cinfo, &dest, 1);
  }
  jpeg.jpeg_finish_decompress(&cinfo);
  jpeg.jpeg_destroy_decompress(&cinfo);
  // JPEG carries no alpha, so every pixel is made opaque whatever the fourth byte holds.
  for (TColorBGRA& p : out.Pixels) p.A = 255;
  return out;
}

std::string EncodeJPEG(const TTavikImage& Image, const std::string&) {
  const TJpegLibrary& jpeg = JpegLibrary();
  jpeg_compress_struct cinfo;
  TJpegError err;
  cinfo.err = jpeg.jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  // Starting from null makes the library allocate and grow the buffer itself. It belongs to this
  // function afterwards, and destroying cinfo does not release it, hence the separate free.
  unsigned char* mem = nullptr;
  unsigned long memSize = 0;
  if (setjmp(err.Jump)) {
    jpeg.jpeg_destroy_compress(&cinfo);
    std::free(mem);
    RaiseTavikException(err.Message);
  }
  jpeg.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
  jpeg.jpeg_mem_dest(&cinfo, &mem, &memSize);
  cinfo.image_width = JDIMENSION(Image.Width());
  cinfo.image_height = JDIMENSION(Image.Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRA;
  // Derives its settings from in_color_space, so the input description must be complete before it.
  // No quality is set afterwards, so the library's default applies.
  jpeg.jpeg_set_defaults(&cinfo);
  jpeg.jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW src = reinterpret_cast<JSAMPROW>(Image.Row(int32_t(cinfo.next_scanline)));
    jpeg.jpeg_write_scanlines(&cinfo, &src, 1);
  }
  jpeg.jpeg_finish_compress(&cinfo);
  // mem and memSize are final only once compression has finished. The bytes are copied before the
  // buffer is freed.
  std::string out(reinterpret_cast<const char*>(mem), memSize);
  jpeg.jpeg_destroy_compress(&cinfo);
  std::free(mem);
  return out;
}

// --- TIFF --------------------------------------------------------------------

// libtiff reads and writes through these callbacks on a memory buffer.
struct TTiffMemory {
  std::string Data;
  // May lie past the end of Data after a seek: a read there gives 0 bytes, and a write first grows
  // Data, filling the gap with zeros.
  toff_t Pos = 0;
};

// Delivers what is left when less than size remains: at position 90 of 100 bytes, a request for 20
// returns 10.
tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  if (m->Pos >= m->Data.size()) return 0;
  const tsize_t n = std::min<tsize_t>(size, tsize_t(m->Data.size() - m->Pos));
  std::memcpy(buf, m->Data.data() + m->Pos, size_t(n));
  m->Pos += n;
  return n;
}
tsize_t TiffWrite(thandle_t h, tdata_t buf, tsize_t size) {
  auto* m = static_cast<TTiffMemory*>(h);
  // Grows the buffer only when the write passes its end, since libtiff also seeks back to patch
  // offsets it wrote earlier.
  if (m->Pos + size > m->Data.size()) m->Data.resize(size_t(m->Pos + size));
  std::memcpy(m->Data.data() + m->Pos, buf, size_t(size));
  m->Pos += size;
  return size;
}
toff_t TiffSeek(thandle_t h, toff_t off, int whence) {
  auto* m = static_cast<TTiffMemory*>(h);
  // An unknown whence counts as the start of the data. The offset is added as a signed number so
  // that backward seeks work, and a target before 0 fails without moving Pos.
  const int64_t base = whence == SEEK_CUR ? int64_t(m->Pos) : whence == SEEK_END ? int64_t(m->Data.size()) : 0;
  const int64_t pos = base + int64_t(off);
  if (pos < 0) return toff_t(-1);
  m->Pos = toff_t(pos);
  return m->Pos;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return static_cast<TTiffMemory*>(h)->Data.size(); }
// Returning 0 says that no mapping is available, so libtiff reads through TiffRead instead.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

// libtiff reports errors through a handler; the last message becomes the
// exception text.
thread_local std::string TiffLastError;
void TiffErrorHandler(const char* module, const char* fmt, va_list ap) {
  char buf[512];
  // Longer messages are cut to 511 characters and the terminator.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  TiffLastError = std::string(module ? module : "TIFF") + ": " + buf;
}

// Installs the handlers and opens mem for both directions. The returned handle keeps the address
// of mem, so mem must outlive it; the caller closes the handle.
TIFF* OpenTiff(TTiffMemory& mem, const char* mode) {
  const TTiffLibrary& tiff = TiffLibrary();
  tiff.TIFFSetErrorHandler(TiffErrorHandler);
  tiff.TIFFSetWarningHandler(nullptr);
  // A default text, so that a failure for which the handler is not called does not show the
  // message of an earlier image.
  TiffLastError = "TIFF: Cannot read image";
  return tiff.TIFFClientOpen("memory", mode, &mem, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                             TiffUnmap);
}

TDecodedImage DecodeTIFF(const std::string& Bytes) {
  const TTiffLibrary& tiff = TiffLibrary();
  TTiffMemory mem{Bytes, 0};
  TIFF* tif = OpenTiff(mem, "rm");
  if (!tif) RaiseTavikException(TiffLastError);
  // Closes the handle on every way out, exceptions included. Being declared after mem, it is
  // destroyed first, while the callbacks can still use mem.
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, tiff.TIFFClose);
  // The zeros matter: a file without one of the size tags leaves its variable untouched and is
  // then refused by CheckDecodedSize.
  uint32_t w = 0, h = 0;
  tiff.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  tiff.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  CheckDecodedSize("TIFF", w, h);
  TDecodedImage out;
  out.Width = int32_t(w);
  out.Height = int32_t(h);
  out.Pixels.resize(size_t(w) * h);
  uint16_t bits = 0, samples = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, extraCount = 0;
  uint16_t* extra = nullptr;
  // The defaulted form supplies the standard's value when a tag is absent, so a file may omit
  // these fields.
  tiff.TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  tiff.TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  tiff.TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // extra points at storage owned by the TIFF handle; it is not freed here and is valid only while
  // the handle is open.
  tiff.TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extra);
  tiff.TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  const bool unassociated = extraCount > 0 && extra && extra[0] == EXTRASAMPLE_UNASSALPHA;
  // Plain 8-bit RGB(A) strips are read as they are: the general reader
  // premultiplies unassociated alpha, which would not round-trip.
  if (bits == 8 && photometric == PHOTOMETRIC_RGB && planar == PLANARCONFIG_CONTIG && (samples == 3 || samples == 4) &&
      !tiff.TIFFIsTiled(tif) && tiff.TIFFScanlineSize(tif) >= tmsize_t(w) * samples) {
    std::vector<uint8_t> row(size_t(tiff.TIFFScanlineSize(tif)));
    for (uint32_t y = 0; y < h; ++y) {
      if (tiff.TIFFReadScanline(tif, row.data(), y, 0) < 0) RaiseTavikException(TiffLastError);
      TColorBGRA* dst = out.Pixels.data() + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* p = row.data() + size_t(x) * samples;
        // The file stores R, G, B and the structure B, G, R, hence the reversed indices.
        dst[x] = {p[2], p[1], p[0], samples == 4 ? p[3] : uint8_t(255)};
      }
    }
    return out;
  }
  std::vector<uint32_t> raster(size_t(w) * h);
  // Asks for the top row first, as Pixels needs it; the library's plain variant puts the bottom
  // row first. The final 0 lets it carry on after a decoding error instead of stopping.
  if (!tiff.TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0))
    RaiseTavikException(TiffLastError);
  for (size_t i = 0; i < raster.size(); ++i) {
    TColorBGRA p{uint8_t(TIFFGetB(raster[i])), uint8_t(TIFFGetG(raster[i])), uint8_t(TIFFGetR(raster[i])),
                 uint8_t(TIFFGetA(raster[i]))};
    // Divides the alpha back out. A red of 200 at alpha 128 comes from the reader as about 100 and
    // returns as 100 * 255 / 128 = 199. Alpha 0 would divide by zero, and 255 needs no change. The
    // cap at 255 covers a colour slightly above its alpha, such as 129 at 128, which gives 256.
    if (unassociated && p.A != 0 && p.A != 255) {
      p.R = uint8_t(std::min(255, p.R * 255 / p.A));
      p.G = uint8_t(std::min(255, p.G * 255 / p.A));
      p.B = uint8_t(std::min(255, p.B * 255 / p.A));
    }
    out.Pixels[i] = p;
  }
  return out;
}

std::string EncodeTIFF(const TTavikImage& Image, const std::string&) {
  const TTiffLibrary& tiff = TiffLibrary();
  TTiffMemory mem;
  TIFF* tif = OpenTiff(mem, "w");
  if (!tif) RaiseTavikException(TiffLastError);
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, tiff.TIFFClose);
  // Marks the fourth sample as alpha that is not multiplied into the colours. With the 8-bit
  // contiguous RGB strips set below, DecodeTIFF takes its direct path for these files and returns
  // the same values.
  const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
  tiff.TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(Image.Width()));
  tiff.TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(Image.Height()));
  tiff.TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  tiff.TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
  tiff.TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  tiff.TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  tiff.TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  tiff.TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  tiff.TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  // Placed after the size and sample fields because the library works out the strip height from
  // the length of a row.
  tiff.TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, tiff.TIFFDefaultStripSize(tif, 0));
  std::vector<uint8_t> row(size_t(Image.Width()) * 4);
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const TColorBGRA* src = Image.Row(y);
    for (int32_t x = 0; x < Image.Width(); ++x) {
      row[size_t(x) * 4 + 0] = src[x].R;
      row[size_t(x) * 4 + 1] = src[x].G;
      row[size_t(x) * 4 + 2] = src[x].B;
      row[size_t(x) * 4 + 3] = src[x].A;
    }
    if (tiff.TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) RaiseTavikException(TiffLastError);
  }
  // Closing flushes the pending strips and writes the directory through TiffWrite, so it must
  // happen before Data is returned.
  guard.reset();
  return mem.Data;
}

// --- GIF (reading only) ------------------------------------------------------

struct TGifMemory {
  // Borrowed, not copied: the string must live until the GIF handle is closed.
  const std::string* Data;
  size_t Pos;
};

int GifRead(GifFileType* gif, GifByteType* buf, int size) {
  auto* m = static_cast<TGifMemory*>(gif->UserData);
  // Pos grows only by this limited count, so it never passes the end and the subtraction cannot
  // wrap.
  const size_t n = std::min(size_t(size), m->Data->size() - m->Pos);
  std::memcpy(buf, m->Data->data() + m->Pos, n);
  m->Pos += n;
  return int(n);
}

// Walks the blocks before the library reads them: it allocates every
// frame's pixels at the size the frame's descriptor claims, so all frames
// together must pass the pixel limit. A damaged stream is left to the
// library's own message.
void CheckGIFFrames(const std::string& Bytes) {
  // Reads past the end give 0, so a truncated file ends the walk without an access outside the
  // string.
  auto byte = [&Bytes](size_t at) { return at < Bytes.size() ? uint8_t(Bytes[at]) : uint8_t(0); };
  auto word = [&](size_t at) { return int64_t(byte(at) | byte(at + 1) << 8); };
  // The top bit of the flags says that a table follows and the low three bits give its size: a
  // value of 1 there means 3 << 2 = 12 bytes, four colours of three bytes.
  auto colourTable = [&](size_t flagsAt) { return (byte(flagsAt) & 0x80) ? size_t(3) << ((byte(flagsAt) & 7) + 1) : 0; };
  // Data sub-blocks: a length byte, that many bytes, up to a length of 0.
  auto skipSubBlocks = [&](size_t at) {
    while (at < Bytes.size() && byte(at) != 0) at += size_t(byte(at)) + 1;
    // Steps over the terminating zero byte.
    return at + 1;
  };
  if (Bytes.size() < 13) return;
  int64_t pixels = 0;
  // 13 bytes of signature and screen description come first, then the global colour table if byte
  // 10 announces one.
  for (size_t at = 13 + colourTable(10); at < Bytes.size();) {
    const uint8_t kind = byte(at);
    if (kind == 0x21) {
      // Skips the introducer and label bytes, then the extension's data.
      at = skipSubBlocks(at + 2);
    } else if (kind == 0x2C) {
      const int64_t w = word(at + 5), h = word(at + 7);
      // A running total over the frames, so many frames of modest size are refused as well as a
      // single huge one.
      pixels += w * h;
      if (pixels > MAX_IMAGE_PIXELS) RaiseTavikException("Image too large (%dx%d)", w, h);
      // 10 bytes of descriptor, the optional local colour table and one byte of code size stand
      // before the compressed data.
      at = skipSubBlocks(at + 10 + colourTable(at + 9) + 1);
    } else {
      return;  // the trailer, or something the library will name
    }
  }
}

// The first frame on the logical screen; pixels outside the frame and of
// the transparent index stay transparent.
TDecodedImage DecodeGIF(const std::string& Bytes) {
  const TGifLibrary& gifs = GifLibrary();
  TGifMemory mem{&Bytes, 0};
  int error = 0;
  GifFileType* gif = gifs.DGifOpen(&mem, GifRead, &error);
  if (!gif) RaiseTavikException("GIF: %s", gifs.GifErrorString(error));
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> guard(
      gif, [](GifFileType* g) { GifLibrary().DGifCloseFile(g, nullptr); });
  // Opening has read only the screen description. Both this check and the walk over the frames
  // have to come before DGifSlurp, which allocates and decodes all frames.
  CheckDecodedSize("GIF", gif->SWidth, gif->SHeight);
  CheckGIFFrames(Bytes);
  if (gifs.DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1)
    RaiseTavikException("GIF: %s", gifs.GifErrorString(gif->Error));
  const SavedImage& frame = gif->SavedImages[0];
  // The frame's own colour table takes precedence over the global one.
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!map) RaiseTavikException("GIF: No colour map");
  GraphicsControlBlock gcb{};
  // Set beforehand because the next call fails on a frame without a graphics control extension.
  // Its result is ignored, and such a frame then has no transparent index.
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  gifs.DGifSavedExtensionToGCB(gif, 0, &gcb);
  TDecodedImage out;
  out.Width = gif->SWidth;
  out.Height = gif->SHeight;
  out.Pixels.assign(size_t(out.Width) * out.Height, TColorBGRA{0, 0, 0, 0});
  const GifImageDesc& d = frame.ImageDesc;
  for (int y = 0; y < d.Height; ++y)
    for (int x = 0; x < d.Width; ++x) {
      const int tx = d.Left + x, ty = d.Top + y;
      // A frame may reach past the logical screen; those pixels are dropped, not wrapped into the
      // next row.
      if (tx < 0 || ty < 0 || tx >= out.Width || ty >= out.Height) continue;
      const int idx = frame.RasterBits[size_t(y) * d.Width + x];
      // An index beyond the colour table is treated like the transparent one, which also keeps the
      // lookup in range.
      if (idx == gcb.TransparentColor || idx >= map->ColorCount) continue;
      const GifColorType c = map->Colors[idx];
      out.Pixels[size_t(ty) * out.Width + tx] = {c.Blue, c.Green, c.Red, 255};
    }
  return out;
}

// --- BMP (ours) --------------------------------------------------------------

uint32_t ReadLE(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  // Goes from the last byte to the first, so the byte at the lowest offset ends up least
  // significant. The caller checks that the bytes exist.
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

void WriteLE(std::string& b, uint32_t v, int bytes) {
  // Lowest byte first: 2835 is 0x0B13 and is written as 13 0B 00 00.
  for (int i = 0; i < bytes; ++i) b += char((v >> (8 * i)) & 0xFF);
}

// Uncompressed 24 and 32 bits and palettes of 1, 4 and 8 bits; rows bottom
// up, or top down for a negative height. Every size is checked against the
// file before a row is read.
TDecodedImage DecodeBMP(const std::string& Bytes) {
  if (Bytes.size() < 14) RaiseTavikException("Invalid file header");
  // 19778 is 0x4D42, the letters "BM" read as a little-endian number.
  if (ReadLE(Bytes, 0, 2) != 19778) RaiseTavikException("Invalid file header magic");
  // 54 is the 14-byte file header and a 40-byte info header; all fixed fields read below lie
  // inside it.
  if (Bytes.size() < 54) RaiseTavikException("Invalid info header");
  const uint32_t offset = ReadLE(Bytes, 10, 4), infoSize = ReadLE(Bytes, 14, 4);
  const int32_t width = int32_t(ReadLE(Bytes, 18, 4)), rawHeight = int32_t(ReadLE(Bytes, 22, 4));
  const int bpp = int(ReadLE(Bytes, 28, 2));
  const uint32_t compression = ReadLE(Bytes, 30, 4);
  const bool topDown = rawHeight < 0;
  // Widened before the sign changes, since the smallest 32-bit height has no positive counterpart
  // in 32 bits.
  const int64_t height = topDown ? -int64_t(rawHeight) : rawHeight;
  if (!(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32) || !(compression == 0 || (compression == 3 && bpp == 32)))
    RaiseTavikException("Unsupported bitmap: %d bits per pixel, compression %d", bpp, compression);
  CheckDecodedSize("BMP", width, height);
  // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
  // = 4 words, so 16 bytes.
  const int64_t rowSize = (int64_t(width) * bpp + 31) / 32 * 4;
  // The offset is tested first because the unsigned subtraction after it would otherwise wrap.
  if (offset > Bytes.size() || rowSize * height > int64_t(Bytes.size() - offset))
    RaiseTavikException("Invalid bitmap: pixel data lies outside the file");
  std::vector<TColorBGRA> palette;
  if (bpp <= 8) {
    uint32_t colours = ReadLE(Bytes, 46, 4);
    // A count of 0 stands for the full table, 16 entries at 4 bits, and a count above that is cut
    // to it.
    if (colours == 0 || colours > (1u << bpp)) colours = 1u << bpp;
    // The palette follows the info header, whose size varies, and has to end before the pixel data
    // begins.
    const int64_t palAt = 14 + int64_t(infoSize);
    if (palAt + int64_t(colours) * 4 > int64_t(offset)) RaiseTavikException("Invalid bitmap: palette lies outside the file");
    for (uint32_t i = 0; i < colours; ++i) {
      const size_t at = size_t(palAt + i * 4);
      palette.push_back({uint8_t(Bytes[at]), uint8_t(Bytes[at + 1]), uint8_t(Bytes[at + 2]), 255});
    }
  }
  TDecodedImage out;
  out.Width = width;
  out.Height = int32_t(height);
  out.Pixels.resize(size_t(width) * height);
  for (int64_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint8_t*>(Bytes.data()) + offset + (topDown ? y : height - 1 - y) * rowSize;
    TColorBGRA* dst = out.Pixels.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if (bpp >= 24) {
        const uint8_t* p = src + size_t(x) * (bpp / 8);
        // The fourth byte of a 32-bit pixel is ignored, so the result is opaque.
        dst[x] = {p[0], p[1], p[2], 255};
      } else {
        const int bit = x * bpp;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 1 gives bit 4 of byte 0 and
        // a shift of 0, the low half; at 1 bit, x = 10 gives byte 1 and a shift of 5.
        const int idx = (src[bit >> 3] >> (8 - bpp - (bit & 7))) & ((1 << bpp) - 1);
        // A palette may be shorter than the indices allow; an index past its end becomes opaque
        // black.
        dst[x] = idx < int(palette.size()) ? palette[idx] : TColorBGRA{0, 0, 0, 255};
      }
    }
  }
  return out;
}

// 24 bits, bottom up: the form every reader accepts. Alpha is not stored.
std::string EncodeBMP(const TTavikImage& Image, const std::string&) {
  const int64_t rowSize = (int64_t(Image.Width()) * 24 + 31) / 32 * 4;
  const int64_t dataSize = rowSize * Image.Height();
  // Keeps the total within a signed 32-bit number, so the 4-byte size fields below hold it without
  // being cut.
  if (54 + dataSize > INT32_MAX) RaiseTavikException("BMP: Image too large (%d x %d)", Image.Width(), Image.Height());
  std::string b;
  b.reserve(size_t(54 + dataSize));
  b += "BM";
  WriteLE(b, uint32_t(54 + dataSize), 4);
  WriteLE(b, 0, 4);
  WriteLE(b, 54, 4);
  WriteLE(b, 40, 4);
  WriteLE(b, uint32_t(Image.Width()), 4);
  // A positive height announces rows from the bottom up, which the loop below must match.
  WriteLE(b, uint32_t(Image.Height()), 4);
  WriteLE(b, 1, 2);
  WriteLE(b, 24, 2);
  WriteLE(b, 0, 4);
  WriteLE(b, uint32_t(dataSize), 4);
  WriteLE(b, 2835, 4);  // 72 dots per inch
  WriteLE(b, 2835, 4);
  WriteLE(b, 0, 4);
  WriteLE(b, 0, 4);
  for (int32_t y = Image.Height() - 1; y >= 0; --y) {
    const TColorBGRA* row = Image.Row(y);
    for (int32_t x = 0; x < Image.Width(); ++x) {
      b += char(row[x].B);
      b += char(row[x].G);
      b += char(row[x].R);
    }
    // Fills the row to rowSize: a row of 5 pixels has 15 bytes of colour and gets one byte of
    // padding.
    b.append(size_t(rowSize - int64_t(Image.Width()) * 3), '\0');
  }
  return b;
}

// --- PNM family (ours) -------------------------------------------------------

class TPnmReader {
public:
  explicit TPnmReader(const std::string& b) : B(b) {}
  // The next header or plain-format number; comments run to the line end.
  int64_t Number() {
    SkipSpace();
    if (Pos >= B.size() || !std::isdigit(static_cast<unsigned char>(B[Pos]))) RaiseTavikException("PNM: Invalid file");
    int64_t v = 0;
    while (Pos < B.size() && std::isdigit(static_cast<unsigned char>(B[Pos]))) {
      v = v * 10 + (B[Pos++] - '0');
      // Tested after every digit, so v stays far from the 64-bit limit however long the digit run
      // is.
      if (v > INT32_MAX) RaiseTavikException("PNM: Invalid file");
    }
    return v;
  }
  // Takes a single digit instead of a whole number, because plain bitmaps may run their digits
  // together: "0110" is four pixels.
  int PlainBit() {
    SkipSpace();
    if (Pos >= B.size() || (B[Pos] != '0' && B[Pos] != '1')) RaiseTavikException("PNM: Invalid file");
    return B[Pos++] - '0';
  }
  void SkipSpace() {
    while (Pos < B.size()) {
      if (B[Pos] == '#') {
        while (Pos < B.size() && B[Pos] != '\n') ++Pos;
      } else if (std::isspace(static_cast<unsigned char>(B[Pos]))) {
        ++Pos;
      } else {
        break;
      }
    }
  }
  // Skips nothing, unlike Number and PlainBit: in binary data a byte that looks like a space or
  // '#' is a pixel value.
  uint8_t Byte() {
    if (Pos >= B.size()) RaiseTavikException("PNM: Unexpected end of file");
    return static_cast<uint8_t>(B[Pos++]);
  }
  // A reference, so the string must outlive the reader.
  const std::string& B;
  size_t Pos = 0;
};

TDecodedImage DecodePNM(const std::string& Bytes) {
  TPnmReader r(Bytes);
  if (Bytes.size() < 2 || Bytes[0] != 'P' || Bytes[1] < '1' || Bytes[1] > '6') RaiseTavikException("PNM: Invalid file");
  const int kind = Bytes[1] - '0';
  r.Pos = 2;
  const int64_t w = r.Number(), h = r.Number();
  const bool bitmap = kind == 1 || kind == 4;
  // Bitmap headers have no maximum value; asking for one would consume pixel data.
  const int64_t maxval = bitmap ? 1 : r.Number();
  if (maxval < 1 || maxval > 65535) RaiseTavikException("PNM: Invalid maximum value %d", maxval);
  CheckDecodedSize("PNM", w, h);
  if (kind >= 4) ++r.Pos;  // the single white-space character before binary data
  const int channels = kind == 3 || kind == 6 ? 3 : 1;
  const bool wide = maxval > 255;
  // Binary data must fit in the file before anything is allocated.
  if (kind >= 4) {
    // Packed bitmap rows are rounded up to whole bytes, so 10 pixels take 2. The size check above
    // keeps these products small enough for 64 bits.
    const int64_t need = kind == 4 ? (w + 7) / 8 * h : w * h * channels * (wide ? 2 : 1);
    // Compared as signed numbers because Pos may already stand one past the end after the skipped
    // character.
    if (int64_t(Bytes.size()) - int64_t(r.Pos) < need) RaiseTavikException("PNM: Unexpected end of file");
  }
  auto sample = [&]() -> uint8_t {
    const int64_t v = kind <= 3 ? r.Number() : (wide ? (r.Byte() << 8 | r.Byte()) : r.Byte());
    // Scales to 0..255 and rounds down: 7 of 15 becomes 7 * 255 / 15 = 119. A sample above the
    // maximum counts as the maximum.
    return uint8_t(std::min<int64_t>(v, maxval) * 255 / maxval);
  };
  TDecodedImage out;
  out.Width = int32_t(w);
  out.Height = int32_t(h);
  out.Pixels.resize(size_t(w * h));
  for (int64_t y = 0; y < h; ++y) {
    uint8_t bits = 0;
    for (int64_t x = 0; x < w; ++x) {
      TColorBGRA& p = out.Pixels[size_t(y * w + x)];
      if (bitmap) {
        int on;
        if (kind == 1) {
          on = r.PlainBit();
        } else {
          // Fetches a new byte at the start of each row too, so the unused bits that pad the
          // previous row are dropped.
          if (x % 8 == 0) bits = r.Byte();
          on = (bits >> (7 - x % 8)) & 1;
        }
        const uint8_t v = on ? 0 : 255;  // 1 is black
        p = {v, v, v, 255};
      } else if (channels == 1) {
        const uint8_t v = sample();
        p = {v, v, v, 255};
      } else {
        // Each declarator is complete before the next begins, so the samples are read in file
        // order. As arguments of one call their order would be unspecified.
        const uint8_t rr = sample(), gg = sample(), bb = sample();
        p = {bb, gg, rr, 255};
      }
    }
  }
  return out;
}

// Binary forms by extension: ".pbm" black and white (a pixel is black when its
// grey value is below 128), ".pgm" grey, ".ppm" and ".pnm" colour.
std::string EncodePNM(const TTavikImage& Image, const std::string& Extension) {
  const int kind = Extension == ".pbm" ? 4 : Extension == ".pgm" ? 5 : 6;
  // The newline that ends the header is the one white-space character DecodePNM skips before the
  // data.
  std::string b = Format("P%d\n%d %d\n", kind, Image.Width(), Image.Height());
  if (kind != 4) b += "255\n";
  for (int32_t y = 0; y < Image.Height(); ++y) {
    const TColorBGRA* row = Image.Row(y);
    uint8_t bits = 0;
    for (int32_t x = 0; x < Image.Width(); ++x) {
      const TColorBGRA p = row[x];
      const uint8_t grey = ColorToGray(p.ToColor());
      if (kind == 6) {
        b += char(p.R);
        b += char(p.G);
        b += char(p.B);
      } else if (kind == 5) {
        b += char(grey);
      } else {
        if (grey < 128) bits |= uint8_t(0x80 >> (x % 8));
        // Also writes the byte at the row's end, so a row of 10 pixels takes 2 bytes and the next
        // starts on a fresh one.
        if (x % 8 == 7 || x == Image.Width() - 1) {
          b += char(bits);
          bits = 0;
        }
      }
    }
  }
  return b;
}

// FindImageFormat looks for whole words in the extension lists, so they must be lower case and
// separated by single spaces. GIF has no encoder, so callers must test Encode before calling it.
const TImageFormat FORMATS[] = {
    {"BMP", ".bmp", DecodeBMP, EncodeBMP},
    {"PNG", ".png", DecodePNG, EncodePNG},
    {"JPEG", ".jpg .jpeg", DecodeJPEG, EncodeJPEG},
    {"TIFF", ".tif .tiff", DecodeTIFF, EncodeTIFF},
    {"PNM", ".pnm .pbm .pgm .ppm", DecodePNM, EncodePNM},
    {"GIF", ".gif", DecodeGIF, nullptr},
};

}  // namespace

// 8 bits per channel with alpha, always.
std::string EncodePNG(const TTavikImage& Image, const std::string&) {
  const TPngLibrary& png = PngLibrary();
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = png_uint_32(Image.Width());
  img.height = png_uint_32(Image.Height());
  img.format = PNG_FORMAT_BGRA;
  // The library's own answer would be a bare "invalid argument".
  if (Image.Width() == 0 || Image.Height() == 0)
    RaiseTavikException("PNG: Cannot save an image of %dx%d pixels", Image.Width(), Image.Height());
  png_alloc_size_t size = 0;
  // With a null buffer the library only reports the size needed; the second call then writes into
  // a string of that size.
  if (!png.png_image_write_to_memory(&img, nullptr, &size, 0, Image.Data(), 0, nullptr))
    RaiseTavikException(img.message);
  std::string out(size, '\0');
  if (!png.png_image_write_to_memory(&img, out.data(), &size, 0, Image.Data(), 0, nullptr))
    RaiseTavikException(img.message);
  // The second call sets size to the bytes actually written, so the string is cut to match.
  out.resize(size);
  return out;
}

std::string ImageFileExtension(const std::string& FileName) {
  const size_t slash = FileName.find_last_of('/');
  const size_t dot = FileName.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/c" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = FileName.substr(dot);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

const TImageFormat* FindImageFormat(const std::string& FileName) {
  const std::string ext = ImageFileExtension(FileName);
  if (ext.empty()) return nullptr;
  for (const TImageFormat& f : FORMATS) {
    // Spaces on both sides make the search match whole entries, so ".jp" does not find ".jpg". The
    // returned pointer refers to the static table and must not be freed.
    const std::string list = std::string(" ") + f.Extensions + " ";
    if (list.find(" " + ext + " ") != std::string::npos) return &f;
  }
  return nullptr;
}
