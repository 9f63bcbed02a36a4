/*
 * Checks a canvas that draws for a pixel buffer owned by its caller, in both of its modes. In
 * direct mode the canvas image is the buffer itself, so drawing shows at once. Double buffered,
 * drawing goes to a private image, and the outermost EndUpdate copies the box marked since
 * BeginUpdate, grown by one pixel, into the buffer. The fixture fills the buffer with a marker
 * colour, which tells copied pixels from untouched ones. Nesting, threads, refused calls, text,
 * resizing and switching modes are tested on the same fixture.
 */
#include "target/externalcanvas.h"

#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <algorithm>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "core/base.h"
#include "image/image_textdrawer.h"

namespace {

constexpr int32_t W = 40, H = 30;
// Differs from both red and the transparent {0, 0, 0, 0} of a new private copy, so even a copied
// pixel that nobody drew on shows up as a change.
const TColorBGRA OWNER{0x11, 0x22, 0x33, 0x44};  // what the owner's buffer holds before any flush
// A TColor keeps red in its lowest byte, while a pixel is stored as B, G, R, A: 0x0000FF becomes
// {0, 0, 255, 255}, with full alpha.
constexpr TColor RED = 0x0000FF;
const TColorBGRA RED_PIXEL{0, 0, 255, 255};

// A plugin's buffer and a canvas over it.
struct TOwnedCanvas {
  // Declared before Canvas, so it is destroyed after it: the canvas is given a raw pointer into
  // this vector. For the same reason the vector must not be resized while the canvas uses it.
  std::vector<TColorBGRA> Buffer = std::vector<TColorBGRA>(W * H, OWNER);
  TTavikExternalCanvas Canvas;

  explicit TOwnedCanvas(bool DoubleBuffered) {
    Canvas.SetDoubleBuffered(DoubleBuffered);
    Canvas.SetMemory(Buffer.data(), W, H);
    Canvas.Image().DrawColor = RED;
  }
  TColorBGRA At(int32_t X, int32_t Y) const { return Buffer[size_t(Y) * W + X]; }
  bool Untouched() const {
    return std::all_of(Buffer.begin(), Buffer.end(), [](TColorBGRA p) { return p == OWNER; });
  }
  // Inside Copied the buffer holds the private copy's pixels, elsewhere what
  // the owner had.
  void ExpectCopied(const TBox& Copied, const std::string& What) const {
    // The corners of Copied are inclusive. An ASSERT leaves only this method, so a mismatch
    // reports its first pixel and the calling test carries on.
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const bool inside = Copied.Contains({x, y});
        // Taken from the private image rather than from a fixed colour, so the grown border, where
        // nothing was drawn, is compared as well.
        const TColorBGRA want = inside ? Canvas.Image().Row(y)[x] : OWNER;
        ASSERT_EQ(At(x, y), want) << What << " at " << x << "," << y << (inside ? " (copied)" : " (kept)");
      }
  }
};

// Text tests depend on an installed font, so they ask here first and skip where it is absent.
bool HaveFont() {
  const TStringArray names = TTavikImage::Fonts();
  return std::find(names.begin(), names.end(), "DejaVu Sans") != names.end();
}

}  // namespace

TEST(ExternalCanvas, DirectModeDrawsIntoTheBufferAtOnce) {
  TOwnedCanvas c(false);
  EXPECT_EQ(c.Canvas.Image().Data(), c.Buffer.data());
  // Both corners belong to the box: columns 2 to 4 and rows 3 to 5 turn red, and (5, 5) is the
  // first pixel beyond them.
  c.Canvas.DrawBoxFilled({2, 3, 4, 5});
  EXPECT_EQ(c.At(2, 3), RED_PIXEL);
  EXPECT_EQ(c.At(4, 5), RED_PIXEL);
  EXPECT_EQ(c.At(5, 5), OWNER);
  c.Canvas.EndUpdate();  // no update span in direct mode: nothing to end
  c.Canvas.BeginUpdate();
  c.Canvas.SetPixels({{0, 0}}, RED);
  EXPECT_EQ(c.At(0, 0), RED_PIXEL);
  c.Canvas.EndUpdate();
  // The canvas cannot enlarge memory it does not own, so in direct mode Resize raises and the
  // width stays as it was.
  EXPECT_EQ(RaisedBy([&] { c.Canvas.Resize(10, 10); }), "Cannot resize image with external data.");
  EXPECT_EQ(c.Canvas.Width(), W);
}

TEST(ExternalCanvas, DoubleBufferedCopiesTheMarkedBoxGrownByOneAtEndUpdate) {
  TOwnedCanvas c(true);
  EXPECT_NE(c.Canvas.Image().Data(), c.Buffer.data());
  EXPECT_EQ(c.Canvas.Image().Row(0)[0], (TColorBGRA{0, 0, 0, 0}));  // private copy starts transparent
  c.Canvas.BeginUpdate();
  // {30, 20, 39, 29} grown by one is {29, 19, 40, 30}; clipping to the 40 by 30 buffer leaves {29,
  // 19, 39, 29}. Without the clip the copy would run past the last row and column.
  c.Canvas.DrawBoxFilled({30, 20, W - 1, H - 1});  // touches the last row and column
  EXPECT_TRUE(c.Untouched());
  c.Canvas.EndUpdate();
  c.ExpectCopied({29, 19, W - 1, H - 1}, "DrawBoxFilled");
  EXPECT_EQ(c.At(W - 1, H - 1), RED_PIXEL);
  // Part of the grown border only: the transparent pixel of the private copy has replaced the
  // owner's.
  EXPECT_EQ(c.At(29, 19), (TColorBGRA{0, 0, 0, 0}));
}

// The region each drawing operation marks, grown by one and clipped, is
// exactly what reaches the owner's buffer.
TEST(ExternalCanvas, EachOperationCopiesItsRegion) {
  TTavikImage stamp(3, 2);
  stamp.Fill(0x00FF00);
  struct TCase {
    const char* What;
    std::function<void(TTavikExternalCanvas&)> Draw;
    TBox Marked;
  };
  // Marked is the box before it grows. It may exceed the pixels drawn: the 3 by 2 stamp at (7, 9)
  // ends at (9, 10) but marks up to (10, 11), and the ellipse with radii 6 and 3 and thickness 1.5
  // marks 8 and 5 around its centre.
  const TCase cases[] = {
      {"DrawBox", [](auto& k) { k.DrawBox({5, 6, 9, 8}); }, {5, 6, 9, 8}},
      {"Clear(Box) reversed", [](auto& k) { k.Clear({9, 8, 5, 6}); }, {5, 6, 9, 8}},
      {"DrawLine", [](auto& k) { k.DrawLine({12, 10}, {4, 3}); }, {4, 3, 12, 10}},
      {"DrawLineGap", [](auto& k) { k.DrawLineGap({1, 1}, {20, 1}, 2); }, {1, 1, 20, 1}},
      {"DrawTPA", [](auto& k) { k.DrawTPA({{3, 4}, {10, 2}, {6, 9}}); }, {3, 2, 10, 9}},
      {"DrawATPA", [](auto& k) { k.DrawATPA({{{3, 4}}, {}, {{10, 12}}}); }, {3, 4, 10, 12}},
      {"DrawPolygonFilled", [](auto& k) { k.DrawPolygonFilled(TPolygon{{{5, 5}, {15, 5}, {10, 12}}}); },
       {5, 5, 15, 12}},
      {"DrawQuad", [](auto& k) { k.DrawQuad({{10, 2}, {14, 6}, {10, 10}, {6, 6}}); }, {6, 2, 14, 10}},
      {"DrawQuadArray",
       [](auto& k) {
         // Two quads far apart still mark a single box around both, so the untouched gap between
         // them is copied too.
         k.DrawQuadArray({{{2, 2}, {3, 2}, {3, 3}, {2, 3}}, {{20, 20}, {21, 20}, {21, 21}, {20, 21}}}, true);
       },
       {2, 2, 21, 21}},
      {"DrawBoxArray", [](auto& k) { k.DrawBoxArray({{1, 1, 2, 2}, {15, 10, 16, 12}}, false); }, {1, 1, 16, 12}},
      {"DrawCircle", [](auto& k) { k.DrawCircle({15, 15}, 4); }, {11, 11, 19, 19}},
      {"DrawCircleFilled(TCircle)", [](auto& k) { k.DrawCircleFilled(TCircle{15, 15, 4}); }, {11, 11, 19, 19}},
      {"DrawCircleArray", [](auto& k) { k.DrawCircleArray({{5, 5}, {12, 8}}, 2, true); }, {3, 3, 14, 10}},
      {"DrawCross", [](auto& k) { k.DrawCross({8, 8}, 3); }, {5, 5, 11, 11}},
      {"DrawCrossArray", [](auto& k) { k.DrawCrossArray({{8, 8}, {20, 4}}, 1); }, {7, 3, 21, 9}},
      {"DrawCrosshairs", [](auto& k) { k.DrawCrosshairs({20, 15}, 5); }, {15, 10, 25, 20}},
      {"DrawImage", [&](auto& k) { k.DrawImage(stamp, {7, 9}); }, {7, 9, 10, 11}},
      {"DrawLineAA", [](auto& k) { k.DrawLineAA({5, 5}, {15, 10}, 1.5f); }, {4, 4, 17, 12}},
      {"DrawEllipseAA", [](auto& k) { k.DrawEllipseAA({20, 15}, 6, 3, 1.5f); }, {12, 10, 28, 20}},
      {"DrawCircleAA", [](auto& k) { k.DrawCircleAA({20, 15}, 4, 1.0f); }, {15, 10, 25, 20}},
  };
  // Each case gets a new buffer and canvas; pixels flushed by an earlier case would otherwise pass
  // for copied ones.
  for (const TCase& t : cases) {
    TOwnedCanvas c(true);
    c.Canvas.BeginUpdate();
    t.Draw(c.Canvas);
    c.Canvas.EndUpdate();
    c.ExpectCopied(t.Marked.Expand(1).Clip({0, 0, W - 1, H - 1}), t.What);
  }
  // These operations can change pixels anywhere, so the whole image must arrive. DrawBoxInverted
  // belongs here because it works on what lies outside its box.
  for (auto everything : std::initializer_list<std::function<void(TTavikExternalCanvas&)>>{
           [](auto& k) { k.FillWithAlpha(7); }, [](auto& k) { k.DrawBoxInverted({5, 5, 8, 8}); },
           [](auto& k) { k.Clear(); }}) {
    TOwnedCanvas c(true);
    c.Canvas.BeginUpdate();
    everything(c.Canvas);
    c.Canvas.EndUpdate();
    c.ExpectCopied({0, 0, W - 1, H - 1}, "everything");
  }
}

TEST(ExternalCanvas, NestedUpdatesFlushOnceAndFreeTheLock) {
  TOwnedCanvas c(true);
  c.Canvas.BeginUpdate();
  c.Canvas.BeginUpdate();
  c.Canvas.DrawBoxFilled({0, 0, 3, 3});
  // Ends only the inner level: the marked box is kept and nothing reaches the buffer yet.
  c.Canvas.EndUpdate();
  EXPECT_TRUE(c.Untouched());
  c.Canvas.DrawBoxFilled({10, 10, 12, 12});
  c.Canvas.EndUpdate();
  // {0, 0, 3, 3} and {10, 10, 12, 12} join to {0, 0, 12, 12}; grown by one and clipped at the top
  // left this gives {0, 0, 13, 13}.
  c.ExpectCopied({0, 0, 13, 13}, "two boxes combined");
  // Another thread can now take the update span.
  auto other = std::async(std::launch::async, [&] {
    // Would wait here if the two EndUpdate calls had not released the lock as often as the two
    // BeginUpdate calls took it.
    c.Canvas.BeginUpdate();
    c.Canvas.DrawBoxFilled({20, 20, 21, 21});
    c.Canvas.EndUpdate();
  });
  ASSERT_EQ(other.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Rethrows here whatever the other thread raised.
  other.get();
  EXPECT_EQ(c.At(21, 21), RED_PIXEL);
}

TEST(ExternalCanvas, UpdateErrors) {
  TOwnedCanvas c(true);
  EXPECT_EQ(RaisedBy([&] { c.Canvas.EndUpdate(); }), "Not in BeginUpdate");
  EXPECT_EQ(RaisedBy([&] { c.Canvas.DrawBox({1, 1, 2, 2}); }), "Not in BeginUpdate/EndUpdate");
  EXPECT_EQ(RaisedBy([&] { c.Canvas.Fill(RED); }), "Not in BeginUpdate/EndUpdate");
  // SetPixels marks nothing: allowed outside an update, and only the private
  // copy changes, also across a later flush elsewhere.
  EXPECT_EQ(RaisedBy([&] { c.Canvas.SetPixels({{30, 25}}, RED); }), "");
  EXPECT_EQ(c.Canvas.Image().Row(25)[30], RED_PIXEL);
  c.Canvas.BeginUpdate();
  // Flushes only {0, 0, 2, 2}, far from the pixel set at (30, 25), which therefore stays in the
  // private copy.
  c.Canvas.DrawBox({0, 0, 1, 1});
  c.Canvas.EndUpdate();
  EXPECT_EQ(c.At(30, 25), OWNER);
  EXPECT_EQ(c.At(1, 1), RED_PIXEL);

  // A thread that does not hold the update waits for it and then finds
  // nothing to end; the holder's update is unharmed.
  c.Canvas.BeginUpdate();
  // Timing does not matter: whether this EndUpdate runs during the holder's update or after it,
  // the thread has no update of its own and gets the same message.
  auto intruder = std::async(std::launch::async, [&] { return RaisedBy([&] { c.Canvas.EndUpdate(); }); });
  c.Canvas.DrawBoxFilled({5, 5, 6, 6});
  c.Canvas.EndUpdate();
  ASSERT_EQ(intruder.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(intruder.get(), "Not in BeginUpdate");
  EXPECT_EQ(c.At(6, 6), RED_PIXEL);
}

TEST(ExternalCanvas, TextMarksTheDrawnBoxAfterDrawing) {
  if (!HaveFont()) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  TOwnedCanvas c(true);
  c.Canvas.Image().SetFontName("DejaVu Sans");
  c.Canvas.Image().SetFontSize(10);
  // Outside an update the text is drawn into the private copy, then refused.
  EXPECT_EQ(RaisedBy([&] { c.Canvas.DrawText("x", TPoint{2, 2}); }), "Not in BeginUpdate/EndUpdate");
  // The box of a text is known only after drawing, so the refusal comes after the private copy has
  // changed.
  EXPECT_TRUE(c.Canvas.Image().TextDrawer().DrawnAny);
  EXPECT_TRUE(c.Untouched());

  // Copies a cleared image first, which removes the refused "x" and the OWNER pixels; the red
  // found below then comes from the two lines alone.
  c.Canvas.BeginUpdate();
  c.Canvas.Clear();
  c.Canvas.EndUpdate();
  c.Canvas.BeginUpdate();
  c.Canvas.DrawTextLines({"Ab", "Cd"}, {3, 1});
  c.Canvas.EndUpdate();
  // Both lines arrived, the first one too.
  int32_t firstRow = H, lastRow = -1;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x)
      if (c.At(x, y) != OWNER && c.At(x, y).R > 0) {
        firstRow = std::min(firstRow, y);
        lastRow = std::max(lastRow, y);
      }
  // The text starts at row 1, so the second line begins at 1 + line. Red above that row proves the
  // first line, red at or below it the second. With nothing drawn, lastRow stays -1 and fails.
  const int32_t line = c.Canvas.TextHeight("Tavik");
  EXPECT_LT(firstRow, 1 + line);
  EXPECT_GE(lastRow, 1 + line);
}

TEST(ExternalCanvas, ResizeKeepsTheOverlapAndCopiesEverything) {
  TOwnedCanvas c(true);
  c.Canvas.BeginUpdate();
  c.Canvas.DrawBoxFilled({0, 0, 1, 1});
  c.Canvas.EndUpdate();
  // The value that pixels added by Resize receive.
  c.Canvas.Image().DefaultPixel = {1, 2, 3, 4};
  std::vector<TColorBGRA> bigger(50 * 40, OWNER);
  // Must come before Resize, which copies 50 * 40 = 2000 pixels to the owner; the first buffer has
  // room for 1200. The old size is passed because the canvas has not grown yet.
  c.Canvas.SetMemory(bigger.data(), W, H);  // the owner moves to a larger buffer first
  c.Canvas.Resize(50, 40);
  EXPECT_EQ(c.Canvas.Width(), 50);
  EXPECT_EQ(c.Canvas.Height(), 40);
  EXPECT_EQ(bigger[0], RED_PIXEL);
  // Rows are now 50 pixels long, so index 51 is (1, 1), the far corner of the red box.
  EXPECT_EQ(bigger[51], RED_PIXEL);
  EXPECT_EQ(bigger[40], (TColorBGRA{1, 2, 3, 4}));       // new column
  EXPECT_EQ(bigger[50 * 39 + 49], (TColorBGRA{1, 2, 3, 4}));  // new corner
  EXPECT_EQ(bigger[50 * 5 + 5], (TColorBGRA{0, 0, 0, 0}));   // kept from the copy
}

TEST(ExternalCanvas, SwitchingModes) {
  TOwnedCanvas c(false);
  c.Canvas.DrawBoxFilled({0, 0, 0, 0});
  c.Canvas.SetDoubleBuffered(true);
  EXPECT_NE(c.Canvas.Image().Data(), c.Buffer.data());
  EXPECT_EQ(c.Canvas.Image().Row(0)[0], (TColorBGRA{0, 0, 0, 0}));  // a fresh private copy
  c.Canvas.SetDoubleBuffered(false);
  EXPECT_EQ(c.Canvas.Image().Data(), c.Buffer.data());
  EXPECT_EQ(c.Canvas.Image().Width(), W);
  // The red pixel drawn in direct mode is still there: switching back did not copy the transparent
  // private image over it.
  EXPECT_EQ(c.At(0, 0), RED_PIXEL);
}
