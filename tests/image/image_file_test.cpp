/*
 * Saves images, reads them back and feeds damaged or dishonest files to the loaders, comparing
 * pixels or the exact text of the error raised. The file tests work in a temporary folder set up
 * anew for each of them, while the last three tests cover the text form of an image and need no
 * folder. Many failure checks reuse an image of known size, so an unchanged width shows that a
 * failed load left it alone. Fixtures that the image code cannot write itself, such as zips, GIFs
 * and patched headers, are built here through the libraries or by overwriting bytes.
 */
#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <filesystem>
#include <optional>
#include <fstream>

#include "core/base.h"
#include "core/encoding.h"
#include "core/fs.h"
#include "core/ziplibrary.h"
#include "image/codeclibraries.h"
#include "image/image.h"
#include "image/image_codecs.h"
#include "tests/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The optional ties the folder's lifetime to one test: SetUp creates it and TearDown gives it up,
// so file names may repeat between tests.
class ImageFile : public ::testing::Test {
protected:
  void SetUp() override { Dir = Folder.emplace("tavik_image_file").Path; }
  void TearDown() override { Folder.reset(); }
  std::string Path(const std::string& name) const { return (Dir / name).string(); }

  // Colourful, with alpha varying, 7 x 5 (odd width: BMP rows get padding).
  static std::unique_ptr<TTavikImage> Sample() {
    // Alpha runs from 255 down to 191, so a format that drops it is noticed and no pixel becomes
    // fully transparent.
    auto img = std::make_unique<TTavikImage>(7, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        img->SetPixel(x, y, TColorRGB{uint8_t(x * 36), uint8_t(y * 60), uint8_t(255 - x * 20)}.ToColor());
        img->SetAlpha(x, y, uint8_t(255 - x * 10 - y));
      }
    return img;
  }
  std::optional<TTempDir> Folder;
  fs::path Dir;
};

TEST_F(ImageFile, RoundTripThroughEveryWritableFormat) {
  auto img = Sample();
  // The tolerance bounds the summed difference of the three colour channels of a pixel. A format
  // without alpha must read back as 255 throughout.
  struct Case { const char* name; bool keepsAlpha; int tolerance; };
  for (const Case& c : {Case{"a.png", true, 0}, Case{"a.bmp", false, 0}, Case{"a.tif", true, 0}, Case{"a.tiff", true, 0},
                        Case{"a.ppm", false, 0}, Case{"a.pnm", false, 0}, Case{"a.jpg", false, 80},
                        Case{"a.jpeg", false, 80}}) {  // lossy, subsampled chroma on a tiny picture
    ASSERT_TRUE(img->Save(Path(c.name)));
    // A fresh image for each format, so its size can only come from the file.
    TTavikImage back;
    back.FromFile(Path(c.name));
    ASSERT_EQ(back.Width(), 7) << c.name;
    ASSERT_EQ(back.Height(), 5) << c.name;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const TColorBGRA a = img->Row(y)[x], b = back.Row(y)[x];
        EXPECT_LE(std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B), c.tolerance) << c.name << x << "," << y;
        EXPECT_EQ(b.A, c.keepsAlpha ? a.A : 255) << c.name;
      }
  }
  // Grey and black-and-white forms keep grey and binary pictures.
  TTavikImage grey(9, 2);
  // All three bytes are equal and reach at most 8 * 0x1F = 0xF8, so nothing carries into the next
  // channel and the colours are true greys.
  for (int x = 0; x < 9; ++x) grey.SetPixel(x, 0, x * 0x1F1F1F);
  grey.SetPixel(3, 1, 0xFFFFFF);
  grey.Save(Path("g.pgm"));
  EXPECT_TRUE(TTavikImage::CreateFromFile(Path("g.pgm"))->Equals(grey));
  // Eleven pixels do not fill whole bytes when packed eight to a byte; the white ones at x = 8 and
  // x = 10 test the part after the first eight.
  TTavikImage bw(11, 3);
  bw.SetPixel(0, 0, 0xFFFFFF);
  bw.SetPixel(10, 2, 0xFFFFFF);
  bw.SetPixel(8, 1, 0xFFFFFF);
  bw.Save(Path("b.pbm"));
  EXPECT_TRUE(TTavikImage::CreateFromFile(Path("b.pbm"))->Equals(bw));
}

TEST_F(ImageFile, SaveRules) {
  auto img = Sample();
  img->Save(Path("x.png"));
  const auto size = fs::file_size(Path("x.png"));
  // Without the second argument an existing file is refused, and the size check shows it was not
  // touched.
  EXPECT_EQ(RaisedBy([&] { img->Save(Path("x.png")); }),
            "TTavikImage.Save: File already exists \"" + Path("x.png") + "\"");
  EXPECT_EQ(fs::file_size(Path("x.png")), size);
  TTavikImage tiny(1, 1);
  EXPECT_TRUE(tiny.Save(Path("x.png"), true));
  EXPECT_LT(fs::file_size(Path("x.png")), size);
  EXPECT_EQ(TTavikImage::CreateFromFile(Path("x.png"))->Width(), 1);
  // GIF can be read but not written, so saving reports it as unknown.
  EXPECT_EQ(RaisedBy([&] { img->Save(Path("x.gif")); }), "TTavikImage.Save: Unknown image format \"" + Path("x.gif") + "\"");
  // A failing encoder leaves the existing file as it was.
  TTavikImage empty;
  // An image without pixels makes the encoder fail although overwriting is allowed. The file must
  // still be the 1 x 1 picture saved before.
  EXPECT_NE(RaisedBy([&] { empty.Save(Path("x.png"), true); }), "");
  EXPECT_EQ(TTavikImage::CreateFromFile(Path("x.png"))->Width(), 1);
  // Makes sure that the loop below has entries to check. The loop then shows that the failed save
  // left no file with another extension behind.
  EXPECT_EQ(fs::directory_iterator(Dir) == fs::directory_iterator(), false);
  for (const auto& e : fs::directory_iterator(Dir)) EXPECT_EQ(e.path().extension(), ".png");
}

TEST_F(ImageFile, LoadErrors) {
  TTavikImage img;
  EXPECT_EQ(RaisedBy([&] { img.FromFile(Path("none.png")); }),
            "TTavikImage.FromFile: File \"" + Path("none.png") + "\" does not exist");
  // Loading an area reports a missing file in different words from FromFile, though under the same
  // prefix.
  EXPECT_EQ(RaisedBy([&] { img.Load(Path("none.png"), {0, 0, 1, 1}); }),
            "TTavikImage.FromFile: File not found \"" + Path("none.png") + "\"");
  // The temporary stream is closed at the end of the statement, so the data is on disk before it
  // is read. The file exists, so the error can only concern its extension.
  std::ofstream(Path("a.xyz")) << "data";
  EXPECT_EQ(RaisedBy([&] { img.FromFile(Path("a.xyz")); }),
            "TTavikImage.FromFile: Unknown image format \"" + Path("a.xyz") + "\"");
  EXPECT_EQ(RaisedBy([&] { img.FromStream("data", "a.xyz"); }), "TTavikImage.FromStream: Unknown image format \"a.xyz\"");
  // A damaged file raises the decoder's error and keeps the image as it was.
  img.SetSize(3, 2);
  for (const char* name : {"bad.png", "bad.jpg", "bad.tif", "bad.gif", "bad.ppm", "bad.bmp"}) {
    std::ofstream(Path(name)) << "not an image at all, but long enough to be read as a header of any kind";
    EXPECT_NE(RaisedBy([&] { img.FromFile(Path(name)); }), "") << name;
    EXPECT_EQ(img.Width(), 3) << name;
  }
}

// A 24-bit BMP whose header claims more rows than the file holds.
std::string TruncatedBitmap(int w, int h, int keepRows) {
  TTavikImage img(w, h);
  // The process id keeps test processes running side by side apart. Calls within one process share
  // the name, hence the overwriting save.
  std::string p = (fs::temp_directory_path() / ("tavik_bmp_" + std::to_string(::getpid()) + ".bmp")).string();
  img.Save(p, true);
  std::ifstream in(p, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  fs::remove(p);
  // Rows are padded to whole groups of four bytes. For w = 4 that is (96 + 31) / 32 * 4 = 12; for
  // w = 5 it is (120 + 31) / 32 * 4 = 16.
  const int rowSize = (w * 24 + 31) / 32 * 4;
  // 54 bytes of headers come before the pixels. The header keeps its claim of h rows, since only
  // the tail is cut off.
  bytes.resize(size_t(54 + rowSize * keepRows));
  return bytes;
}

TEST_F(ImageFile, BitmapAreaReader) {
  auto img = Sample();
  img->Save(Path("s.bmp"));
  TTavikImage part;
  // Both corners are inclusive, so columns 2 to 4 and rows 1 to 3 give 3 x 3 pixels.
  part.Load(Path("s.bmp"), {2, 1, 4, 3});
  ASSERT_EQ(part.Width(), 3);
  ASSERT_EQ(part.Height(), 3);
  EXPECT_EQ(part.GetPixel(0, 0), img->GetPixel(2, 1));
  EXPECT_EQ(part.GetPixel(2, 2), img->GetPixel(4, 3));
  // The box shrinks to {6, 0, 6, 1}, so row 1 of the result is row 1 of the file.
  part.Load(Path("s.bmp"), {6, -5, 20, 1});  // clamped; one pixel wide
  EXPECT_EQ(part.Width(), 1);
  EXPECT_EQ(part.Height(), 2);
  EXPECT_EQ(part.GetPixel(0, 1), img->GetPixel(6, 1));
  part.Load(Path("s.bmp"), {50, 50, 60, 60});  // outside: unchanged
  EXPECT_EQ(part.Width(), 1);

  // Needs a file system that tells upper from lower case, as both names must exist side by side.
  fs::copy_file(Path("s.bmp"), Path("S.BMP"));
  TTavikImage general;
  general.Load(Path("S.BMP"), {2, 1, 4, 3});  // the general path, then a crop
  EXPECT_TRUE(general.Equals(*img->Copy(TBox{2, 1, 4, 3})));
  // On this path a box outside the picture leaves the whole picture loaded, while the direct
  // reader above leaves the image as it was.
  general.Load(Path("S.BMP"), {50, 50, 60, 60});
  EXPECT_EQ(general.Width(), 7);

  // The file keeps 54 + 10 * 12 = 174 bytes, while its header promises 1000 rows, which would take
  // 12054.
  const std::string bad = TruncatedBitmap(4, 1000, 10);
  std::ofstream(Path("t.bmp"), std::ios::binary) << bad;
  EXPECT_EQ(RaisedBy([&] { part.Load(Path("t.bmp"), {0, 0, 3, 3}); }), "Invalid bitmap: pixel data lies outside the file");
  EXPECT_NE(RaisedBy([&] { part.FromFile(Path("t.bmp")); }), "");
  // Long enough for a complete header, so that the wrong magic is what gets reported. The next
  // file has the right magic but ends after four bytes.
  std::ofstream(Path("m.bmp"), std::ios::binary) << std::string("XX") + std::string(60, '\0');
  EXPECT_EQ(RaisedBy([&] { part.Load(Path("m.bmp"), {0, 0, 3, 3}); }), "Invalid file header magic");
  std::ofstream(Path("h.bmp"), std::ios::binary) << "BM12";
  EXPECT_EQ(RaisedBy([&] { part.Load(Path("h.bmp"), {0, 0, 3, 3}); }), "Invalid file header");
}

TEST_F(ImageFile, FromZip) {
  auto img = Sample();
  img->Save(Path("z.png"));
  int err = 0;
  zip_t* z = ZipLibrary().zip_open(Path("a.zip").c_str(), ZIP_CREATE, &err);
  ASSERT_NE(z, nullptr);
  // libzip reads the source file only when the archive is closed, so z.png has to stay in place
  // until zip_close.
  ZipLibrary().zip_file_add(z, "pics/z.png", ZipLibrary().zip_source_file(z, Path("z.png").c_str(), 0, -1), 0);
  ZipLibrary().zip_close(z);
  TTavikImage back;
  back.FromZip(Path("a.zip"), "pics/z.png");
  EXPECT_TRUE(back.Equals(*img));
  EXPECT_EQ(RaisedBy([&] { back.FromZip(Path("a.zip"), "none.png"); }), "Entry \"none.png\" not found");
  EXPECT_EQ(RaisedBy([&] { back.FromZip(Path("b.zip"), "z.png"); }), "Zip \"" + Path("b.zip") + "\" not found");
  // One that is there but cut short is no missing zip.
  const std::string whole = TTavikFile::FileRead(Path("a.zip"));
  // A zip keeps its directory at the end, so the first half alone is not recognised as an archive.
  std::ofstream(Path("cut.zip"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  EXPECT_EQ(RaisedBy([&] { back.FromZip(Path("cut.zip"), "pics/z.png"); }),
            "Zip \"" + Path("cut.zip") + "\" cannot be read: Not a zip archive");
}

// The fixture is written with calls the program itself never makes.
#define GIF_WRITER_FUNCTIONS(X)                                                                   \
  X(EGifOpenFileName) X(GifMakeMapObject) X(EGifPutScreenDesc) X(EGifGCBToExtension) X(EGifPutExtension) \
  X(EGifPutImageDesc) X(EGifPutLine) X(EGifCloseFile) X(GifFreeMapObject)
// Every giflib function that WriteGif calls has to be in the list above, as it is reached through
// the object OpenGifWriter returns.
TAVIK_LIBRARY(TGifWriter, OpenGifWriter, "giflib", "libgif.so.7", GIF_WRITER_FUNCTIONS)

// A 3 x 2 GIF on a 4 x 2 screen: a palette of red, green and blue, index 2
// transparent, the frame one pixel in from the left.
void WriteGif(const std::string& path, int screenWidth = 4, int screenHeight = 2) {
  const TGifWriter& gifs = OpenGifWriter();
  int err = 0;
  GifFileType* gif = gifs.EGifOpenFileName(path.c_str(), false, &err);
  // A failed assertion leaves only this function, and the calling test goes on.
  ASSERT_NE(gif, nullptr);
  // giflib accepts only colour counts that are powers of two, hence the unused fourth entry.
  GifColorType colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
  ColorMapObject* map = gifs.GifMakeMapObject(4, colors);
  // The calls write the file in sequence, so their order is the file's order: the screen first,
  // then the extension, which applies to the image after it, then the rows.
  gifs.EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map);
  GraphicsControlBlock gcb{};
  gcb.TransparentColor = 2;
  GifByteType ext[4];
  const size_t len = gifs.EGifGCBToExtension(&gcb, ext);
  gifs.EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext);
  gifs.EGifPutImageDesc(gif, 1, 0, 3, 2, false, nullptr);
  GifPixelType rows[2][3] = {{0, 1, 2}, {1, 0, 0}};
  for (auto& row : rows) gifs.EGifPutLine(gif, row, 3);
  gifs.EGifCloseFile(gif, &err);
  // The screen description holds its own copy of the palette, so this one is freed here.
  gifs.GifFreeMapObject(map);
}

TEST_F(ImageFile, ReadsGifFirstFrameWithTransparency) {
  WriteGif(Path("a.gif"));
  TTavikImage img;
  img.FromFile(Path("a.gif"));
  ASSERT_EQ(img.Width(), 4);
  ASSERT_EQ(img.Height(), 2);
  EXPECT_EQ(img.GetAlpha(0, 0), 0);  // outside the frame
  // The frame starts at x = 1, so its first pixel, index 0 and red, appears there. Index 2, the
  // third of that row, falls on x = 3.
  EXPECT_EQ(img.Row(0)[1], (TColorBGRA{0, 0, 255, 255}));
  EXPECT_EQ(img.Row(0)[2], (TColorBGRA{0, 255, 0, 255}));
  EXPECT_EQ(img.GetAlpha(3, 0), 0);  // the transparent index
  EXPECT_EQ(img.GetPixel(3, 1), 0x0000FF);
}

// The bytes of a file with one field overwritten.
std::string Patched(std::string bytes, size_t at, const std::string& field) {
  // Replaces exactly as many bytes as the field has, so the length and all later offsets stay
  // valid.
  bytes.replace(at, field.size(), field);
  return bytes;
}
// PNG and JPEG store numbers with the high byte first, zip with the low byte first.
std::string BigEndian32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string LittleEndian32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// Headers that claim more than the file holds are refused before anything of
// the claimed size is allocated.
TEST_F(ImageFile, HostileHeadersAreRefusedBeforeAllocating) {
  const std::string png = EncodePNG(TTavikImage(1, 1));  // IHDR's width at 16, height at 20
  // The signature and IHDR take 8 + 25 = 33 bytes. What follows is a chunk claiming 0x7FFFFFF0
  // bytes, with three behind its name.
  std::string chunk = png.substr(0, 33) + BigEndian32(0x7FFFFFF0) + "tEXt" + "abc";
  TTavikImage(2, 2).Save(Path("small.jpg"));
  const std::string jpeg = TTavikFile::FileRead(Path("small.jpg"));
  // FF C0 starts the frame header: two bytes of marker, two of length and one of precision, then
  // height and width at offset 5. 4E 20 is 20000.
  const size_t sof = jpeg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  WriteGif(Path("wide.gif"), 20000, 20000);
  // A frame that claims more than the small screen it is on.
  WriteGif(Path("frame.gif"));
  const std::string gif = TTavikFile::FileRead(Path("frame.gif"));
  // An image descriptor: the 2C byte, left 1, top 0, width 3, height 2, each number in two bytes
  // with the low one first. Width therefore starts at offset 5. The explicit length of 9 is needed
  // because the text contains zero bytes.
  const size_t frame = gif.find(std::string("\x2C\x01\x00\x00\x00\x03\x00\x02\x00", 9));
  ASSERT_NE(frame, std::string::npos);
  // The checksum of a patched PNG header is not updated, so these messages also show that the size
  // is judged before the checksum.
  const struct {
    std::string Name, Bytes, Message;
  } cases[] = {
      {"big.png", Patched(Patched(png, 16, BigEndian32(32768)), 20, BigEndian32(32768)), "Image too large (32768x32768)"},
      {"huge.png", Patched(Patched(png, 16, BigEndian32(0xFFFFFFFF)), 20, BigEndian32(0xFFFFFFFF)),
       "Image too large (4294967295x4294967295)"},
      {"chunk.png", chunk, "PNG: Chunk \"tEXt\" claims 2147483632 bytes, only 0 are left"},
      {"empty.png", "", "PNG: The data is empty"},
      {"big.jpg", Patched(jpeg, sof + 5, "\x4E\x20\x4E\x20"), "Image too large (20000x20000)"},
      {"wide.gif", TTavikFile::FileRead(Path("wide.gif")), "Image too large (20000x20000)"},
      {"frame.gif", Patched(gif, frame + 5, "\x20\x4E\x20\x4E"), "Image too large (20000x20000)"},
  };
  TTavikImage img(3, 2);
  for (const auto& c : cases) {
    std::ofstream(Path(c.Name), std::ios::binary) << c.Bytes;
    EXPECT_EQ(RaisedBy([&] { img.FromFile(Path(c.Name)); }), c.Message) << c.Name;
    EXPECT_EQ(img.Width(), 3) << c.Name;
  }
  EXPECT_EQ(RaisedBy([&] { TTavikImage().Save(Path("none.png")); }), "PNG: Cannot save an image of 0x0 pixels");

  // A zip entry whose declared size no image within the limit can have.
  TTavikImage(1, 1).Save(Path("z.png"));
  int err = 0;
  zip_t* z = ZipLibrary().zip_open(Path("a.zip").c_str(), ZIP_CREATE, &err);
  ASSERT_NE(z, nullptr);
  ZipLibrary().zip_file_add(z, "z.png", ZipLibrary().zip_source_file(z, Path("z.png").c_str(), 0, -1), 0);
  ZipLibrary().zip_close(z);
  std::string zipBytes = TTavikFile::FileRead(Path("a.zip"));
  const size_t local = zipBytes.find("PK\x03\x04"), central = zipBytes.find("PK\x01\x02");
  ASSERT_NE(central, std::string::npos);
  // The uncompressed size stands at offset 22 of the local header and 24 of the directory entry,
  // and both are changed so that they agree. The value stays below 0xFFFFFFFF, which would refer
  // to a zip64 field.
  zipBytes = Patched(Patched(zipBytes, local + 22, LittleEndian32(0xFFFFF000)), central + 24, LittleEndian32(0xFFFFF000));
  std::ofstream(Path("b.zip"), std::ios::binary) << zipBytes;
  EXPECT_EQ(RaisedBy([&] { img.FromZip(Path("b.zip"), "z.png"); }),
            "Entry \"z.png\" too large to read into memory (4294963200 bytes, at most 1074790400)");
}

TEST(ImageString, RoundTripAndHeader) {
  TTavikImage one(1, 1);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(one.SaveToString().rfind("IMG:AQAAAAEAAAABAAAAAAAA", 0), 0u);
  TTavikImage img(20, 5);
  // The largest factor, 19, keeps each channel below 256. Pixel (0, 0) gets alpha 0 and must
  // survive the round trip as well.
  for (int x = 0; x < 20; ++x) {
    img.SetPixel(x, x % 5, x * 0x0A0B0C);
    img.SetAlpha(x, 0, uint8_t(x * 12));
  }
  // Names are cut to 128 characters in the text form.
  img.Name = std::string(200, 'n');
  auto back = TTavikImage::CreateFromString(img.SaveToString());
  EXPECT_EQ(back->Width(), 20);
  EXPECT_EQ(back->Height(), 5);
  EXPECT_EQ(back->Name, std::string(128, 'n'));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(back->Row(y)[x], img.Row(y)[x]);
}

TEST(ImageString, PngSizeCountsNotHeaderSize) {
  TTavikImage img(20, 5);
  const std::string text = img.SaveToString();
  // Skips the four characters of "IMG:", which are not part of the base64 data.
  std::string bytes = BaseDecode(EBaseEncoding::b64, text.substr(4));
  // Changes only the low byte of each number, which turns 20 into 10. The size must still come
  // from the PNG that follows the header.
  bytes[4] = 10;  // header width
  bytes[8] = 10;  // header height
  auto back = TTavikImage::CreateFromString("IMG:" + BaseEncode(EBaseEncoding::b64, bytes));
  EXPECT_EQ(back->Width(), 20);
  EXPECT_EQ(back->Height(), 5);
}

TEST(ImageString, Rejections) {
  TTavikImage img(2, 2);
  std::string s = img.SaveToString();
  // The prefix is compared with its case.
  s[0] = 'i';
  EXPECT_EQ(RaisedBy([&] { img.FromString(s); }), "TImage.FromString: Invalid string, should begin with \"IMG:\"");
  // The prefix is right, but four base64 characters hold just three bytes, too few for the header.
  EXPECT_NE(RaisedBy([&] { img.FromString("IMG:AAAA"); }), "");
  EXPECT_EQ(img.Width(), 2);
}

}  // namespace
