/*
 * Tests the image class itself: size and memory ownership, pixel access, copying and cropping,
 * channel and matrix conversion, comparison, searching and window capture. Many cases start from a
 * gradient whose pixels all differ, so a pixel that lands in the wrong place is noticed. Errors
 * are caught by a local helper and compared by their full message. Colours are integers with B in
 * the high byte and R in the low one, while the pixel struct lists B, G, R, A.
 */
#include "image/image.h"

#include <gtest/gtest.h>

#include "core/base.h"

namespace {

// Runs F and returns the message it raised ("" when nothing was raised).
template <class F>
std::string RaisedBy(F&& f) {
  // Only ETavikException is caught; another exception type escapes and fails the test.
  try {
    f();
  } catch (const ETavikException& e) {
    return e.Message;
  }
  return "";
}

// A small image with every pixel distinct: R = x * 10 + y, G = 100 + x, B = 200 + y.
void MakeGradient(TTavikImage& img, int w, int h) {
  // G alone identifies x and B alone identifies y, so pixels stay distinct even when R wraps: at
  // 25 by 25, R reaches 240 + 24 = 264 and is stored as 8.
  img.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.SetPixel(x, y, TColorRGB{uint8_t(x * 10 + y), uint8_t(100 + x), uint8_t(200 + y)}.ToColor());
}

TEST(TavikImage, EmptySizesAndCenter) {
  // A picture with one zero side has no buffer but keeps its other side: b still has height 5, so
  // its centre is at y = 5 / 2 = 2 and its bounds end at (-1, 4).
  TTavikImage a(0, 0), b(0, 5);
  EXPECT_EQ(a.Data(), nullptr);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(a.Center(), (TPoint{0, 0}));
  EXPECT_EQ(b.Center(), (TPoint{0, 2}));
  EXPECT_TRUE(b.GetColors().empty());
  EXPECT_FALSE(b.isBinary());
  EXPECT_EQ(RaisedBy([&] { b.GetPixel(0, 0); }), "0,0 is outside the image bounds (0,0,-1,4)");
}

TEST(TavikImage, SetSizeKeepsOverlapAndUsesDefaultPixel) {
  TTavikImage img(2, 2);
  img.Fill(0x112233);
  // DefaultPixel carries its own alpha. It is used for cells that SetSize adds and for Clear, as
  // the alpha of 6 below shows.
  img.DefaultPixel = {9, 8, 7, 6};
  EXPECT_EQ(img.GetPixel(0, 0), 0x112233);  // assigning DefaultPixel changes no pixel
  img.SetSize(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const TColorBGRA p = img.Row(y)[x];
      if (x < 2 && y < 2) EXPECT_EQ(p, (TColorBGRA{0x11, 0x22, 0x33, 255}));
      else EXPECT_EQ(p, (TColorBGRA{9, 8, 7, 6}));
    }
  img.SetSize(1, 2);
  EXPECT_EQ(img.GetPixel(0, 1), 0x112233);
  img.Clear();
  EXPECT_EQ(img.Row(1)[0], (TColorBGRA{9, 8, 7, 6}));
}

TEST(TavikImage, ExternalData) {
  // Both buffers are declared before the image so that they outlive it; the image only borrows
  // them.
  std::vector<TColorBGRA> buf(100, TColorBGRA{1, 2, 3, 4}), other(4, TColorBGRA{5, 5, 5, 5});
  TTavikImage img(3, 3);
  img.SetExternalData(buf.data(), 10, 10);
  EXPECT_EQ(img.Center(), (TPoint{5, 5}));
  // Pixel (9, 9) is element 9 * 10 + 9 = 99 of the caller's buffer, which is written directly,
  // alpha included.
  img.SetPixel(9, 9, 0xFFFFFF);
  EXPECT_EQ(buf[99], (TColorBGRA{255, 255, 255, 255}));
  img.SetExternalData(other.data(), 2, 2);
  EXPECT_EQ(img.Data(), other.data());
  // Operations that would replace the pixel memory are refused while the buffer belongs to the
  // caller, even a Crop that would only make the picture smaller.
  const std::string msg = "Cannot resize image with external data.";
  EXPECT_EQ(RaisedBy([&] { img.SetSize(5, 5); }), msg);
  EXPECT_EQ(RaisedBy([&] { img.Pad(1); }), msg);
  EXPECT_EQ(RaisedBy([&] { img.Offset(1, 0); }), msg);
  EXPECT_EQ(RaisedBy([&] { img.Crop({0, 0, 0, 0}); }), msg);
  // Going back to owned memory starts a fresh 4x3 picture of DefaultPixel. The borrowed buffer
  // must be neither cleared nor freed, hence the check on other[0].
  img.ResetExternalData(4, 3);
  EXPECT_TRUE(img.DataOwner());
  EXPECT_EQ(img.Width(), 4);
  EXPECT_EQ(img.Row(2)[3], img.DefaultPixel);
  EXPECT_EQ(other[0], (TColorBGRA{5, 5, 5, 5}));
  img.ResetExternalData(1, 1);  // owning already: nothing changes
  EXPECT_EQ(img.Width(), 4);
  // No buffer has no pixels; a negative side is refused before anything changes.
  img.SetExternalData(nullptr, 100, 100);
  EXPECT_EQ(img.Width(), 0);
  EXPECT_EQ(img.Height(), 0);
  EXPECT_EQ(RaisedBy([&] { img.GetPixel(0, 0); }), "0,0 is outside the image bounds (0,0,-1,-1)");
  // A valid buffer is attached again first, so that the width of 10 afterwards proves the refused
  // call left the image as it was.
  img.SetExternalData(buf.data(), 10, 10);
  EXPECT_EQ(RaisedBy([&] { img.SetExternalData(buf.data(), -1, 10); }),
            "TTavikImage.SetExternalData: Invalid size (-1, 10)");
  EXPECT_EQ(img.Width(), 10);
}

TEST(TavikImage, PixelAccessAndErrors) {
  TTavikImage img(10, 8);
  // DrawAlpha applies to SetPixels but not to SetPixel, which writes 255. FindAlpha(100) therefore
  // finds just the two points written in bulk.
  img.DrawAlpha = 100;
  img.SetPixel(1, 1, 0x0000FF);
  EXPECT_EQ(img.GetAlpha(1, 1), 255);
  img.SetPixels(TPointArray{{2, 2}, {3, 3}}, TColorArray{0x010203, 0x040506});
  EXPECT_EQ(img.GetAlpha(3, 3), 100);
  EXPECT_EQ(img.GetPixels({{2, 2}, {3, 3}}), (TColorArray{0x010203, 0x040506}));
  EXPECT_EQ(img.FindAlpha(100), (TPointArray{{2, 2}, {3, 3}}));
  // Each call is stored as a lambda so that it runs only inside RaisedBy. They capture the same
  // image by reference, so a write made by one case is visible to the next.
  struct Case { std::function<void()> op; std::string message; };
  // For boxes the message names the corner that lies outside: the bottom right (10,1) for
  // GetColors, the top left (-2,0) for Copy.
  const std::vector<Case> cases = {
      {[&] { img.GetPixel(-1, 0); }, "-1,0 is outside the image bounds (0,0,9,7)"},
      {[&] { img.SetAlpha(10, 0, 1); }, "10,0 is outside the image bounds (0,0,9,7)"},
      {[&] { img.SetPixels({{0, 0}, {0, 8}}, 0); }, "0,8 is outside the image bounds (0,0,9,7)"},
      {[&] { img.GetColors(TBox{0, 0, 10, 1}); }, "10,1 is outside the image bounds (0,0,9,7)"},
      {[&] { img.Copy(TBox{-2, 0, 1, 1}); }, "-2,0 is outside the image bounds (0,0,9,7)"},
      {[&] { img.SetPixels({{0, 0}}, TColorArray{1, 2}); },
       "TTavikImage.SetPixels: Pixel & Color arrays must be same lengths (1, 2)"},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedBy(c.op), c.message);
  // Earlier points are already written when a later one fails.
  EXPECT_EQ(img.GetPixel(0, 0), 0);
}

TEST(TavikImage, GetColorsOfBoxIsRowMajor) {
  TTavikImage img;
  MakeGradient(img, 4, 4);
  EXPECT_EQ(img.GetColors(TBox{1, 1, 2, 2}),
            (TColorArray{img.GetPixel(1, 1), img.GetPixel(2, 1), img.GetPixel(1, 2), img.GetPixel(2, 2)}));
  // The box is inclusive, 3 columns by 2 rows, and the matrix is indexed [row][column] from the
  // box corner: m[1][2] is x = 1 + 2, y = 2 + 1. The size assertion stops the test before a
  // missing row could be indexed.
  const TIntegerMatrix m = img.ToMatrix(TBox{1, 2, 3, 3});
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1][2], img.GetPixel(3, 3));
}

TEST(TavikImage, CopyCropPadOffset) {
  TTavikImage img;
  MakeGradient(img, 5, 4);
  auto part = img.Copy(TBox{1, 1, 3, 2});
  EXPECT_EQ(part->Width(), 3);
  // Coordinates in the copy count from the box corner: (2, 1) comes from (1 + 2, 1 + 1) = (3, 2).
  EXPECT_EQ(part->GetPixel(2, 1), img.GetPixel(3, 2));
  auto whole = img.Copy();
  EXPECT_TRUE(whole->Equals(img));
  whole->Crop({1, 1, 3, 2});
  EXPECT_TRUE(whole->Equals(*part));

  TTavikImage small(3, 3);
  small.Fill(0xFFFFFF);
  small.SetAlpha(0, 0, 0);
  // Pad adds the border on each side, so 3 becomes 3 + 2 * 2 = 7 and source pixel (0, 0) lands on
  // (2, 2).
  small.Pad(2);
  EXPECT_EQ(small.Width(), 7);
  EXPECT_EQ(small.GetPixel(1, 1), 0);
  EXPECT_EQ(small.GetPixel(2, 2), 0);  // transparent source pixel became DefaultPixel
  EXPECT_EQ(small.GetPixel(3, 2), 0xFFFFFF);
  EXPECT_EQ(small.GetAlpha(3, 2), 255);
  // A size past the 32-bit range is refused, not wrapped.
  EXPECT_EQ(RaisedBy([&] { small.Pad(INT32_MAX); }), "TTavikImage.Pad: Invalid size (4294967301, 4294967301)");
  EXPECT_EQ(small.Width(), 7);

  TTavikImage shift;
  MakeGradient(shift, 3, 2);
  // Offset moves pixels in place, so the expected colours are read beforehand. The size stays 3x2:
  // the old last column drops out and the freed first column becomes 0.
  const TColor c00 = shift.GetPixel(0, 0), c10 = shift.GetPixel(1, 0);
  shift.Offset(1, 0);
  EXPECT_EQ(shift.GetPixel(0, 0), 0);
  EXPECT_EQ(shift.GetPixel(1, 0), c00);
  EXPECT_EQ(shift.GetPixel(2, 0), c10);
}

TEST(TavikImage, ChannelsMatricesBinary) {
  TTavikImage img;
  MakeGradient(img, 3, 2);
  TByteArray b, g, r;
  img.SplitChannels(b, g, r);
  TTavikImage back;
  back.FromChannels(b, g, r, 3, 2);
  EXPECT_TRUE(back.Equals(img));
  // Five B values cannot fill 2 * 3 = 6 pixels. The length is checked after the resize, so a
  // failed call still leaves the new size behind.
  b.pop_back();
  EXPECT_EQ(RaisedBy([&] { back.FromChannels(b, g, r, 2, 3); }), "Channel size does not match image size");
  EXPECT_EQ(back.Width(), 2);  // already at its new size

  TTavikImage px(2, 1);
  px.SetPixel(0, 0, 0xFFFFFF);
  px.SetPixel(1, 0, 0x0000FF);
  // Grey uses the usual red weight: 0.299 * 255 = 76.245, stored as 76.
  EXPECT_EQ(px.ToGreyMatrix(), (TByteMatrix{{255, 76}}));
  EXPECT_FALSE(px.isBinary());
  px.SetPixel(1, 0, 0);
  EXPECT_TRUE(px.isBinary());
}

TEST(TavikImage, EqualsCompareDifference) {
  TTavikImage a;
  MakeGradient(a, 6, 5);
  auto b = a.Copy();
  b->FillWithAlpha(3);
  EXPECT_TRUE(a.Equals(*b));  // alpha is ignored
  // Compare acts as a correlation: 1 for equal pictures, -1 for exact inverses. Flipping all 24
  // bits turns each channel v into 255 - v.
  EXPECT_NEAR(a.Compare(*b), 1, 1e-5);
  auto inv = a.Copy();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) inv->SetPixel(x, y, a.GetPixel(x, y) ^ 0xFFFFFF);
  EXPECT_NEAR(a.Compare(*inv), -1, 1e-5);
  b->SetPixel(4, 3, 0x000000);
  EXPECT_EQ(a.PixelDifference(*b), (TPointArray{{4, 3}}));
  // The point argument is added to each reported position: (4 + 10, 3 + 20) = (14, 23).
  EXPECT_EQ(a.PixelDifference(*b, {10, 20}, 0), (TPointArray{{14, 23}}));
  // Tolerance is not a plain per-channel limit: B differs by 203 at this pixel, yet 100 accepts
  // it.
  EXPECT_TRUE(a.PixelDifference(*b, 100).empty());
  TTavikImage other(1, 1);
  EXPECT_EQ(RaisedBy([&] { a.Compare(other); }), "TTavikImage.Compare: Both images must be equal dimensions");
  EXPECT_EQ(RaisedBy([&] { a.PixelDifference(other); }),
            "TTavikImage.PixelDifference: Both images must be equal dimensions");
}

TEST(TavikImage, FindColorAndImage) {
  TTavikImage img;
  MakeGradient(img, 25, 25);
  EXPECT_EQ(img.FindColor(img.GetPixel(7, 3), 0), (TPointArray{{7, 3}}));
  // The area starts at x = 8, one column past the only match.
  EXPECT_TRUE(img.FindColor(img.GetPixel(7, 3), 0, {8, 0, 20, 20}).empty());
  EXPECT_EQ(img.FindImage(*img.Copy(), 0), (TPoint{0, 0}));
  auto tpl = img.Copy(TBox{6, 2, 9, 4});
  EXPECT_EQ(img.FindImage(*tpl, 0), (TPoint{6, 2}));
  EXPECT_EQ(img.FindImage(*tpl, 0, {6, 2, 9, 4}), (TPoint{6, 2}));   // as large as the area
  EXPECT_EQ(img.FindImage(*tpl, 0, {6, 2, 8, 4}), (TPoint{-1, -1}));  // one pixel larger
  // Template pixels with alpha 0 match anything, so a fully transparent template is found at the
  // first position of the search area.
  tpl->FillWithAlpha(0);
  EXPECT_EQ(img.FindImage(*tpl, 0, {5, 0, 20, 20}), (TPoint{5, 0}));
}

TEST(TavikImage, BlendTakesMeanOfUnmarkedNeighbours) {
  TTavikImage img(3, 1);
  img.SetPixel(0, 0, 0x000010);
  img.SetPixel(1, 0, 0xFFFFFF);
  img.SetPixel(2, 0, 0x000030);
  // Radius 0 offers no neighbours, so the pixel stays. With radius 1 its R becomes (0x10 + 0x30) /
  // 2 = 0x20.
  EXPECT_TRUE(img.Blend({{1, 0}}, 0)->Equals(img));
  auto res = img.Blend({{1, 0}}, 1);
  EXPECT_EQ(res->GetPixel(1, 0), 0x000020);
  // With one neighbour ignored only one is left: fewer than two keep the pixel.
  EXPECT_EQ(img.Blend({{1, 0}}, 1, {{0, 0}})->GetPixel(1, 0), 0xFFFFFF);
}

TEST(TavikImage, LiveImagesAreTracked) {
  // Counts are compared with the number at the start, so images alive elsewhere do not matter. The
  // inner block destroys the probe before the last check.
  const size_t before = GetTrackedObjects<TTavikImage>().size();
  {
    auto img = std::make_unique<TTavikImage>(1, 1);
    img->Name = "probe";
    const auto live = GetTrackedObjects<TTavikImage>();
    ASSERT_EQ(live.size(), before + 1);
    EXPECT_EQ(live.back()->Name, "probe");
  }
  EXPECT_EQ(GetTrackedObjects<TTavikImage>().size(), before);
}

TEST(TavikImage, CaptureGoesThroughTheInstalledHook) {
  EXPECT_EQ(TTavikImage::CreateFromWindow(1)->Width(), 0);  // no hook: empty
  // The capture hook is shared state outside the image. These bounds exclude X2 and Y2, unlike the
  // boxes given to Copy: 13 - 10 = 3 wide, 12 - 10 = 2 high.
  ImageWindowCapture.GetWindowBounds = [](uint64_t, TBox& b) {
    b = {10, 10, 13, 12};
    return true;
  };
  ImageWindowCapture.GetWindowImage = [](uint64_t, int32_t, int32_t, int32_t w, int32_t h, std::vector<TColorBGRA>& px) {
    px.assign(size_t(w) * h, TColorBGRA{1, 2, 3, 255});
    return true;
  };
  auto img = TTavikImage::CreateFromWindow(42);
  EXPECT_EQ(img->Width(), 3);
  EXPECT_EQ(img->Height(), 2);
  EXPECT_EQ(img->GetPixel(2, 1), 0x010203);
  // Clears the hook so that tests running later do not capture through these lambdas.
  ImageWindowCapture = {};
}

}  // namespace
