#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image/freetypelibrary.h"
#include "image/image.h"
#include "image/image_codecs.h"
#include "image/image_textdrawer.h"
#include "image/tifflibrary.h"
#include "tests/loaded_library.h"
#include "tests/raised_by.h"

// Its own process: nothing else here may open the libraries first.
TEST(ImageLibraries, OpenedByTheFirstUseOnly) {
  struct TUse {
    const char* SoName;
    std::function<void()> Use;
  };
  const TUse uses[] = {
      {"libtiff.so.6",
       [] {
         TTavikImage image(3, 2);
         image.SetPixel(2, 1, 0x123456);
         const TImageFormat* tiff = FindImageFormat("a.tif");
         const TDecodedImage back = tiff->Decode(tiff->Encode(image, ".tif"));
         EXPECT_EQ(back.Width, 3);
         EXPECT_EQ(back.Pixels[5].ToColor(), 0x123456);
       }},
      {"libfreetype.so.6", [] { FontLoader().GetFontNames(); }},
  };
  // What the start-up stages do: the font loader is made, no font read.
  TTavikFreeTypeFontLoader loader;
  for (size_t i = 0; i < std::size(uses); ++i) {
    for (size_t j = i; j < std::size(uses); ++j) ASSERT_FALSE(Loaded(uses[j].SoName)) << uses[j].SoName;
    uses[i].Use();
    EXPECT_TRUE(Loaded(uses[i].SoName)) << uses[i].SoName;
  }
}

TEST(ImageLibraries, MissingLibraryIsAnError) {
  const std::string missing = std::string(" is missing: ") + MISSING_REASON;
  EXPECT_EQ(RaisedBy([] { OpenedLibrary<TMissingLibrary<TTiffLibrary>>(); }), "libtiff" + missing);
  EXPECT_EQ(RaisedBy([] { OpenedLibrary<TMissingLibrary<TFreeTypeLibrary>>(); }), "libfreetype" + missing);
}
