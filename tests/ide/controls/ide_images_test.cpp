// The IDE's image list: the images other windows rely on by index are real
// drawings at every size, not the dot unnamed indexes get, and no two of
// them are alike.
#include "ide/controls/ide_images.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

namespace {

// Packages with update counts, file, folder, declaration kinds, property
// and detail line.
const std::vector<int> DrawnIndexes = {15, 16, 17, 18, 19, 20, 21, 22, 23, 41, 42, 43, 44, 45, 46, 47, 48, 49, 63, 64};
// An index nothing names: it shows the placeholder.
constexpr int Placeholder = 24;

int CoveredPixels(const QImage& Image) {
  int covered = 0;
  for (int y = 0; y < Image.height(); y++)
    for (int x = 0; x < Image.width(); x++) covered += Image.pixelColor(x, y).alpha() > 0;
  return covered;
}

TEST(IDEImages, NamedIndexesAreDrawnAndDistinct) {
  for (int width : {16, 24, 32}) {
    SCOPED_TRACE(width);
    const QImage dot = TavikIDEImages().Image(Placeholder, width);
    for (size_t i = 0; i < DrawnIndexes.size(); i++) {
      SCOPED_TRACE(DrawnIndexes[i]);
      const QImage image = TavikIDEImages().Image(DrawnIndexes[i], width);
      ASSERT_EQ(image.width(), width);
      // The dot covers well under an eighth of the square.
      EXPECT_GT(CoveredPixels(image), width * width / 8);
      EXPECT_NE(image, dot);
      for (size_t j = 0; j < i; j++) EXPECT_NE(image, TavikIDEImages().Image(DrawnIndexes[j], width)) << DrawnIndexes[j];
    }
  }
}

}  // namespace
