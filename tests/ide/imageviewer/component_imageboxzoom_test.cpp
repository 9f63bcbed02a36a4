/*
 * Drives the pixel magnifier and the panel around it without a mouse. The zoom turns the
 * surroundings of a source point into a small bitmap, one pixel per cell, and paints it enlarged
 * with a border and a centre marker. The panel queues moves and colours and applies them when
 * events run, so its tests call processEvents before they look.
 */
#include "ide/imageviewer/component_imageboxzoom.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPixmap>

namespace {

TEST(ImageBoxZoom, Sizes) {
  TTavikImageBoxZoom zoom;
  EXPECT_EQ(zoom.size(), QSize(102, 102));
  // An even count becomes the next odd one, which gives the grid a centre cell. S still depends on
  // the count passed in: 4 and 5 both give N 5 at size 5, but S is 9 and 10.
  struct {
    int Count, Size, N, S;
  } cases[] = {{4, 5, 5, 9}, {7, 3, 7, 10}, {5, 5, 5, 10}};
  for (const auto& c : cases) {
    zoom.SetZoom(c.Count, c.Size);
    EXPECT_EQ(zoom.N(), c.N);
    EXPECT_EQ(zoom.S(), c.S);
  }
  TTavikImageBoxZoomPanel panel;
  EXPECT_EQ(panel.Zoom()->size(), QSize(92, 92));
}

TEST(ImageBoxZoom, PixelsAroundThePointAndTheMarker) {
  QImage source(3, 3, QImage::Format_RGB32);
  source.fill(qRgb(10, 20, 30));
  source.setPixel(0, 0, qRgb(200, 100, 50));
  TTavikImageBoxZoom zoom;
  zoom.LoadPixels(source, 0, 0);
  // The centre of the 5 by 5 bitmap, (2, 2), holds the source point, so (3, 3) is source (1, 1)
  // and (0, 0) would be source (-2, -2). The mask drops the alpha byte that qRgb sets.
  EXPECT_EQ(zoom.Bitmap().pixel(2, 2) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
  EXPECT_EQ(zoom.Bitmap().pixel(0, 0) & 0xFFFFFF, 0u) << "outside the image";
  EXPECT_EQ(zoom.Bitmap().pixel(3, 3) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
  const QImage shot = zoom.grab().toImage();
  EXPECT_EQ(shot.pixel(41, 41) & 0xFFFFFF, 0x00FF00u) << "the marker frames the centre pixel";
  EXPECT_EQ(shot.pixel(50, 50) & 0xFFFFFF, qRgb(200, 100, 50) & 0xFFFFFF);
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0u) << "border";
}

TEST(ImageBoxZoom, PanelKeepsOnlyTheNewestUpdate) {
  QImage source(10, 10, QImage::Format_RGB32);
  source.fill(Qt::white);
  TTavikImageBoxZoomPanel panel;
  std::vector<std::pair<int, int>> updates;
  panel.OnInfoText = [&](TTavikImageBoxZoomPanel*, std::string& text, TColor, int x, int y) {
    updates.emplace_back(x, y);
    text = "at " + std::to_string(x);
  };
  // No events run between the three calls, so they collapse into one callback with the last point.
  panel.Move(&source, 1, 1);
  panel.Move(&source, 2, 2);
  panel.Move(&source, 3, 4);
  QCoreApplication::processEvents();
  EXPECT_EQ(updates, (std::vector<std::pair<int, int>>{{3, 4}}));
  EXPECT_EQ(panel.LabelText(), "at 3");

  panel.OnInfoText = nullptr;
  // TColor keeps red in the low byte and QImage in the high one, hence 0x0000FF here and 0xFF0000
  // in the grabbed picture.
  panel.ShowColor(0x0000FF);
  QCoreApplication::processEvents();
  EXPECT_EQ(panel.Zoom()->Colour(), 0x0000FF);
  EXPECT_EQ(panel.LabelText(), TTavikImageBoxZoomPanel::DefaultInfoText(0x0000FF));
  EXPECT_NE(panel.LabelText().find("\nRGB: 255, 0, 0\nHSL: "), std::string::npos);
  const QImage shot = panel.Zoom()->grab().toImage();
  EXPECT_EQ(shot.pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shot.pixel(0, 0) & 0xFFFFFF, 0u);
}

}  // namespace
