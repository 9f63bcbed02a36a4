#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/codeclibraries.h"
#include "image/freetypelibrary.h"
#include "image/image.h"
#include "image/image_codecs.h"
#include "image/image_textdrawer.h"
#include "image/tifflibrary.h"
#include "tests/loaded_library.h"
#include "tests/raised_by.h"

namespace {

// A round trip through the format of fileName, or for a read-only format a
// file it refuses.
void UseCodec(const char* fileName) {
  const TImageFormat* format = FindImageFormat(fileName);
  ASSERT_NE(format, nullptr) << fileName;
  if (format->Encode == nullptr) {
    EXPECT_NE(RaisedBy([format] { format->Decode("not an image"); }), "") << fileName;
    return;
  }
  TTavikImage image(3, 2);
  image.SetPixel(2, 1, 0x123456);
  const TDecodedImage back = format->Decode(format->Encode(image, ImageFileExtension(fileName)));
  EXPECT_EQ(back.Width, 3) << fileName;
  EXPECT_EQ(back.Height, 2) << fileName;
}

}  // namespace

// Its own process: nothing else here may open the libraries first.
TEST(ImageLibraries, OpenedByTheFirstUseOnly) {
  // In this order: FreeType brings libpng along, libtiff libjpeg.
  const TLibraryUse uses[] = {
      {"libpng16.so.16", [] { UseCodec("a.png"); }},
      {"libjpeg.so.62", [] { UseCodec("a.jpg"); }},
      {"libgif.so.7", [] { UseCodec("a.gif"); }},
      {"libtiff.so.6", [] { UseCodec("a.tif"); }},
      {"libfreetype.so.6", [] { FontLoader().GetFontNames(); }},
  };
  // What the start-up stages do: the font loader is made, no font read.
  TTavikFreeTypeFontLoader loader;
  // Formats of the program's own.
  UseCodec("a.bmp");
  ExpectOpenedByFirstUseOnly(uses);
}

TEST(ImageLibraries, MissingLibraryIsAnError) {
  const std::string missing = std::string(" is missing: ") + MISSING_REASON;
  struct TCase {
    std::string Expected;
    std::function<void()> Open;
  };
  const TCase cases[] = {
      {"libpng" + missing, [] { OpenedLibrary<TMissingLibrary<TPngLibrary>>(); }},
      {"libjpeg" + missing, [] { OpenedLibrary<TMissingLibrary<TJpegLibrary>>(); }},
      {"giflib" + missing, [] { OpenedLibrary<TMissingLibrary<TGifLibrary>>(); }},
      {"libtiff" + missing, [] { OpenedLibrary<TMissingLibrary<TTiffLibrary>>(); }},
      {"libfreetype" + missing, [] { OpenedLibrary<TMissingLibrary<TFreeTypeLibrary>>(); }},
  };
  for (const TCase& c : cases) EXPECT_EQ(RaisedBy(c.Open), c.Expected);
}
