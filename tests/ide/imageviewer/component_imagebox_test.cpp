#include "ide/imageviewer/component_imagebox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPixmap>

#include "ide/controls/component_scrollbar.h"
#include "ide/controls/component_statusbar.h"
#include "ide/controls/component_theme.h"

namespace {

// A colour per pixel that tells every image pixel from its neighbours.
TColorBGRA FixturePixel(int x, int y) { return {uint8_t(x * 3), uint8_t(y * 5), uint8_t((x + y) * 7), 255}; }

std::unique_ptr<TTavikImage> FixtureImage(int w, int h) {
  auto image = std::make_unique<TTavikImage>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image->Data()[y * w + x] = FixturePixel(x, y);
  return image;
}

QRgb Rgb(const TColorBGRA& c) { return qRgb(c.R, c.G, c.B); }

class ImageBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    Box = std::make_unique<TTavikImageBox>();
    Box->resize(400, 360);
    Box->show();
    QCoreApplication::processEvents();
  }
  void SetImage(int w, int h) { Box->SetImage(FixtureImage(w, h).release(), true); }
  TTavikImageScrollBox& View() { return *Box->ScrollBox(); }
  std::string Panel(int i) {
    QCoreApplication::processEvents();
    return Box->StatusBar()->GetPanelText(i);
  }
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    QMouseEvent event(type, QPointF(at), View().mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(&View(), &event);
  }

  std::unique_ptr<TTavikImageBox> Box;
};

TEST_F(ImageBoxTest, ConversionsAndScrollOffsets) {
  SetImage(2000, 1500);
  struct {
    int32_t Zoom, Position;
    TPoint Client, Image;
    int32_t Offset;
  } cases[] = {
      {100, 0, {10, 5}, {10, 5}, 0},   {50, 0, {10, 5}, {20, 10}, 0},    {400, 0, {10, 5}, {2, 1}, 0},
      {400, 2, {0, 0}, {1, 0}, 4},     {400, 9, {0, 0}, {2, 0}, 8},      {25, 5, {1, 0}, {20, 0}, 4},
      {200, 7, {3, 0}, {4, 0}, 6},     {3200, 40, {0, 0}, {1, 0}, 32},
  };
  for (const auto& c : cases) {
    View().SetZoom(c.Zoom);
    View().HorzScrollBar()->SetPosition(c.Position);
    EXPECT_EQ(View().ScrollOffsetX(), c.Offset) << c.Zoom << " " << c.Position;
    const TPoint image = View().ClientToImage(c.Client);
    EXPECT_EQ(image.X, c.Image.X) << c.Zoom << " " << c.Position;
    EXPECT_EQ(image.Y, c.Image.Y) << c.Zoom;
    if (c.Zoom >= 100) {
      EXPECT_EQ(View().ImageToClient(c.Image).X, c.Client.X - c.Client.X % View().Factor());
    }
  }
}

TEST_F(ImageBoxTest, ZoomRules) {
  SetImage(2000, 1500);
  View().SetZoom(150);
  EXPECT_EQ(Box->Zoom(), 100);
  View().SetZoom(200);
  EXPECT_EQ(View().Factor(), 2);
  EXPECT_EQ(Panel(2), "200%");
  View().SetZoom(3200);
  View().ZoomStep(true);
  EXPECT_EQ(Box->Zoom(), 3200);
  View().SetZoom(25);
  View().ZoomStep(false);
  EXPECT_EQ(Box->Zoom(), 25);
  EXPECT_EQ(View().Factor(), 4);
  View().ZoomStep(true);
  EXPECT_EQ(Box->Zoom(), 50);
}

TEST_F(ImageBoxTest, ZoomKeepsThePointUnderTheMouseCentred) {
  SetImage(4000, 3000);
  const TPoint p{1000, 800};
  View().MoveTo(p);
  const QPoint centre(View().width() / 2, View().height() / 2);
  for (size_t i : {3, 4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2}) {
    const TPoint mouse = View().ImageToClient(p);
    View().SetZoomLevel(ZoomLevels[i], ZoomFactors[i], QPoint(mouse.X, mouse.Y));
    const TPoint shown = View().ClientToImage({centre.x(), centre.y()});
    const int slack = View().Zoom() < 100 ? 2 * View().Factor() : 1;
    EXPECT_LE(std::abs(shown.X - p.X), slack) << ZoomLevels[i];
    EXPECT_LE(std::abs(shown.Y - p.Y), slack) << ZoomLevels[i];
  }
}

TEST_F(ImageBoxTest, PanDistances) {
  SetImage(4000, 3000);
  struct {
    int32_t Zoom, Moved;
  } cases[] = {{100, 10}, {400, 8}, {50, 5}};
  for (const auto& c : cases) {
    View().SetZoom(c.Zoom);
    View().HorzScrollBar()->SetPosition(100);
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, {200, 100});
    EXPECT_TRUE(View().Panning());
    Mouse(QEvent::MouseMove, Qt::RightButton, {190, 100});
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, {190, 100});
    EXPECT_FALSE(View().Panning());
    EXPECT_EQ(View().HorzScrollBar()->Position(), 100 + c.Moved) << c.Zoom;
  }
  Mouse(QEvent::MouseMove, Qt::NoButton, {10, 5});
  EXPECT_EQ(Panel(0), "(" + std::to_string(Box->MouseX) + ", " + std::to_string(Box->MouseY) + ")");
  Mouse(QEvent::MouseButtonPress, Qt::RightButton, {200, 100});
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&View(), &leave);
  EXPECT_FALSE(View().Panning());
  EXPECT_EQ(Panel(0), "");
}

TEST_F(ImageBoxTest, NewImageSizeResetsTheView) {
  SetImage(800, 600);
  View().SetZoom(400);
  View().HorzScrollBar()->SetPosition(300);
  SetImage(800, 600);
  EXPECT_EQ(Box->Zoom(), 400);
  EXPECT_EQ(View().HorzScrollBar()->Position(), 300);
  SetImage(801, 600);
  EXPECT_EQ(Box->Zoom(), 100);
  EXPECT_EQ(View().HorzScrollBar()->Position(), 0);
  EXPECT_EQ(Panel(1), "801 x 600");
  EXPECT_EQ(Panel(2), "100%");
}

TEST_F(ImageBoxTest, PointsUnderVisibleScrollBarsAreHidden) {
  SetImage(2000, 1500);
  const int x = View().width() - 2;
  EXPECT_FALSE(Box->IsPointVisible({x, 10}));
  EXPECT_TRUE(Box->IsPointVisible({10, 10}));
  Box->SetShowScrollBars(false);
  EXPECT_TRUE(Box->IsPointVisible({x, 10}));
}

// The view as the screen shows it, compared with the fixture scaled by hand.
TEST_F(ImageBoxTest, PaintMatchesTheScaledImage) {
  const int iw = 64, ih = 48;
  SetImage(iw, ih);
  int paints = 0;
  Box->OnImgPaint = [&](TTavikImageBox*, TTavikImageBoxCanvas& canvas, const TRect&) {
    ++paints;
    canvas.DrawPoint({5, 6}, 0x0000FF);
  };
  for (int32_t zoom : {25, 100, 400}) {
    View().SetZoom(zoom);
    const QImage shot = View().grab().toImage();
    const int f = View().Factor();
    const int w = View().width() - View().VertScrollBar()->width();
    const int h = View().height() - View().HorzScrollBar()->height();
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int ix = zoom < 100 ? x * f : x / f, iy = zoom < 100 ? y * f : y / f;
        QRgb expected = qRgb(0, 0, 0);
        if (ix < iw && iy < ih && (zoom >= 100 || (x < iw / f && y < ih / f)))
          expected = ix == 5 && iy == 6 ? qRgb(255, 0, 0) : Rgb(FixturePixel(ix, iy));
        wrong += (shot.pixel(x, y) & 0xFFFFFF) != (expected & 0xFFFFFF);
      }
    EXPECT_EQ(wrong, 0) << zoom;
  }
  EXPECT_GE(paints, 3);
}

TEST_F(ImageBoxTest, EmptyBackgroundPaintsBlackOnly) {
  bool painted = false;
  Box->OnImgPaint = [&](TTavikImageBox*, TTavikImageBoxCanvas&, const TRect&) { painted = true; };
  const QImage shot = View().grab().toImage();
  EXPECT_FALSE(painted);
  EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0u);
}

TEST_F(ImageBoxTest, FindersSearchTheBackground) {
  auto image = std::make_unique<TTavikImage>(10, 8);
  image->Data()[3 * 10 + 4] = {0, 0, 255, 255};
  Box->SetImage(image.release(), true);
  const TPointArray found = Box->FindColor({0x0000FF, 0});
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].X, 4);
  EXPECT_EQ(found[0].Y, 3);
  const TSingleMatrix match = Box->MatchColor({0x0000FF, 0});
  ASSERT_EQ(match.size(), 8u);
  EXPECT_GT(match[3][4], match[0][0]);
}

}  // namespace
