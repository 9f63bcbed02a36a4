/*
 * Checks a target against what an outside witness knows: the xwininfo tool, the window interface,
 * a test window's input log, or an image the test itself drew. Each test builds its own target,
 * points it at the desktop, a window or an image, then reads bounds, pixels or event records back.
 * Target boxes include their last row and column, so a width of 300 ends at X2 = 299. X handles
 * windows asynchronously, so tests that resize or destroy one wait for the server before they ask
 * the target again.
 */
#include "target/target.h"

#include <gtest/gtest.h>

#include <regex>

#include "core/base.h"
#include "image/image.h"
#include "x11_fixture.h"

namespace {

// Alpha is dropped and red ends up highest, so red compares as 0xFF0000. Image GetPixel values run
// the other way round, with red as 0x0000FF; the two forms must not be mixed in one comparison.
uint32_t RGB(const TColorBGRA& c) { return (c.R << 16) | (c.G << 8) | c.B; }

}  // namespace

// No SetWindow or SetDesktop call comes first, so this pins the state the constructor leaves. The
// tool reports sizes while the box holds last coordinates, hence the - 1: a root 1920 wide gives
// X2 = 1919.
TEST(Target, StartsOnTheDesktopWithDefaultOptions) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  EXPECT_EQ(target.Kind(), ETavikTargetKind::WINDOW);
  EXPECT_EQ(target.Window(), NativeInterface().GetDesktopWindow());
  const std::string root = RunTool("xwininfo -root");
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, ToolValue(root, "Width:") - 1, ToolValue(root, "Height:") - 1}));
  const TTavikTargetOptions& o = target.Options();
  EXPECT_FALSE(o.ForceFocus);
  EXPECT_EQ(o.MousePressMin, 40);
  EXPECT_EQ(o.MousePressMax, 220);
  EXPECT_EQ(o.MouseSpeed, 10.0);
  EXPECT_EQ(o.MouseGravity, 12.0);
  EXPECT_EQ(o.MouseWind, 4.0);
  EXPECT_EQ(o.MouseTimeout, 15000);
  EXPECT_EQ(o.KeyPressMin, 20);
  EXPECT_EQ(o.KeyPressMax, 125);
  EXPECT_TRUE(std::regex_match(
      target.ToString(),
      std::regex("[0-9A-F]{16} - WINDOW: Handle=" + std::to_string(target.Window()) + ", Valid: True")));
}

TEST(Target, EventEntriesAreReusedAndOwnTheirData) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  std::vector<std::string> calls;
  // Makes a handler that records its name and, when the entry has data, the int behind the
  // pointer, such as "a:7". It holds calls by reference, so calls must outlive the target's use of
  // it.
  auto handler = [&](const char* name) {
    return [&calls, name](TTavikTarget&, void* data, const TTargetEventData& e) {
      EXPECT_EQ(e.EventType, ETargetEvent::TARGET_CHANGE);
      calls.push_back(std::string(name) + (data ? ":" + std::to_string(*static_cast<int*>(data)) : ""));
    };
  };
  int value = 7;
  EXPECT_EQ(target.AddEvent(ETargetEvent::TARGET_CHANGE, handler("a"), &value, sizeof value), 0);
  EXPECT_EQ(target.AddEvent(ETargetEvent::TARGET_CHANGE, handler("b")), 1);
  EXPECT_EQ(target.AddEvent(ETargetEvent::TARGET_CHANGE, handler("c")), 2);
  value = 8;  // the entry keeps its own copy
  // Only the first of these four calls removes anything. Index 3 is past the end, -1 is below the
  // start, and MOUSE_BUTTON has no entries; all three must pass quietly and leave "a" and "c" in
  // place.
  target.RemoveEvent(ETargetEvent::TARGET_CHANGE, 1);
  target.RemoveEvent(ETargetEvent::TARGET_CHANGE, 3);
  target.RemoveEvent(ETargetEvent::TARGET_CHANGE, -1);
  target.RemoveEvent(ETargetEvent::MOUSE_BUTTON, 0);

  TTestWindow win("Tavik Event Window");
  target.SetWindow(win.Window);
  target.SetWindow(win.Window);  // nothing changes: no event
  EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "c"}));
  // Index 1, freed when "b" was removed, is handed out again. Handlers run in index order and not
  // in the order they were added, so "d" is called between "a" and "c" below.
  EXPECT_EQ(target.AddEvent(ETargetEvent::TARGET_CHANGE, handler("d")), 1);
  calls.clear();
  target.SetDesktop();
  EXPECT_EQ(calls, (std::vector<std::string>{"a:7", "d", "c"}));
}

TEST(Target, InvalidWindowRaisesOrIsRepairedByAHandler) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  TWindowHandle gone;
  {
    TTestWindow win("Tavik Doomed Window");
    gone = win.Window;
  }
  // The server may drop the window a little after the fixture lets go of it. Without the wait, the
  // target could still find the handle valid.
  WaitUntil([&] { return !NativeInterface().IsWindowValid(gone); });
  target.SetWindow(gone);
  EXPECT_FALSE(target.IsValid());
  try {
    target.Width();
    // Returning normally would otherwise count as a pass. FAIL also leaves the test, so the repair
    // half runs only once the raising half has held.
    FAIL() << "no error";
  } catch (const ETavikException& e) {
    EXPECT_TRUE(std::regex_match(e.what(), std::regex("Target is invalid: [0-9A-F]{16} - WINDOW: Handle=" +
                                                      std::to_string(gone) + ", Valid: False")))
        << e.what();
  }

  int repairs = 0;
  const TWindowHandle desktop = NativeInterface().GetDesktopWindow();
  // The handler runs inside the Width call and swaps in a valid window through t. Width then
  // carries on with the desktop instead of raising, and one call asks for one repair.
  target.AddEvent(ETargetEvent::TARGET_INVALID, [&](TTavikTarget& t, void*, const TTargetEventData&) {
    ++repairs;
    t.SetWindow(desktop);
  });
  EXPECT_GT(target.Width(), 0);
  EXPECT_EQ(repairs, 1);
}

TEST(Target, ResizeEventFiresWhenTheSizeChanges) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Resize Event Window", {"--width", "300", "--height", "200"});
  TTavikTarget target;
  target.SetWindow(win.Window);
  std::vector<std::pair<int, int>> sizes;
  target.AddEvent(ETargetEvent::TARGET_RESIZE, [&](TTavikTarget&, void*, const TTargetEventData& e) {
    sizes.emplace_back(e.TargetResize.Width, e.TargetResize.Height);
  });
  // Sizes are compared when the target is asked for its bounds. This first call reports 300x200 as
  // new, and the repeat below finds the same size and adds nothing.
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, 299, 199}));
  target.Bounds();
  NativeInterface().SetWindowBounds(win.Window, TBox{100, 100, 250, 200});
  // A Bounds call made too early would still see 300x200 and fire no event. The native box is
  // measured without the extra 1: 250 - 100 = 150 is the full width here, where a target box would
  // end at 149.
  WaitUntil([&] {
    return NativeInterface().GetWindowBounds(win.Window).X2 -
               NativeInterface().GetWindowBounds(win.Window).X1 ==
           150;
  });
  target.Bounds();
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{300, 200}, {150, 100}}));
}

TEST(Target, AreasResolveAgainstSizeClientAreaAndFrozenCopy) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  // Held by pointer so that the window can be destroyed halfway through, while the target still
  // refers to it.
  auto win = std::make_unique<TTestWindow>("Tavik Area Window",
                                           std::vector<std::string>{"--width", "100", "--height", "50"});
  target.SetWindow(win->Window);
  // All -1 asks for the whole target, and other boxes are clipped to it: -20..500 becomes 0..99. A
  // box starting at 120 keeps that left edge while its right is cut to 99, so it is empty and
  // refused. Out is compared only for accepted boxes.
  const struct {
    TBox In, Out;
    bool Ok;
  } plain[] = {{{-1, -1, -1, -1}, {0, 0, 99, 49}, true},
               {{-20, 10, 500, 20}, {0, 10, 99, 20}, true},
               {{120, 0, 130, 10}, {120, 0, 99, 10}, false}};
  for (const auto& c : plain) {
    TBox b = c.In;
    EXPECT_EQ(target.ResolveBounds(b), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(b, c.Out);
    }
  }
  TColorBGRA* data = nullptr;
  int32_t dataWidth = 0;
  TBox missing{120, 0, 130, 10};
  EXPECT_FALSE(target.GetImageData(missing, data, dataWidth));
  EXPECT_EQ(data, nullptr);

  // A client area keeps its own last row and column.
  target.CustomClientArea = TBox{10, 10, 59, 39};
  // Input boxes count from the client area's corner: 5..20 plus 10 gives 15..30. Clipping comes
  // after the shift, so 0..100 becomes 10..110 and is then cut to 59 across and 39 down.
  const struct {
    TBox In, Out;
  } client[] = {{{-1, -1, -1, -1}, {10, 10, 59, 39}},
                {{0, 0, 100, 100}, {10, 10, 59, 39}},
                {{5, 5, 20, 20}, {15, 15, 30, 30}}};
  for (const auto& c : client) {
    TBox b = c.In;
    EXPECT_TRUE(target.ResolveBounds(b));
    EXPECT_EQ(b, c.Out);
  }
  TBox area{-1, -1, -1, -1};
  // The pointer starts at the area's first pixel, and dataWidth is the step between rows: 59 - 10
  // + 1 = 50. Row 29, column 49 is therefore the area's last pixel.
  ASSERT_TRUE(target.GetImageData(area, data, dataWidth));
  EXPECT_EQ(dataWidth, 50);
  EXPECT_EQ(RGB(data[0]), 0xFF0000u);                    // (10, 10): top-left quadrant
  EXPECT_EQ(RGB(data[29 * dataWidth + 49]), 0xFFFFFFu);  // (59, 39): bottom-right
  target.FreeImageData(data);
  // An all-zero box switches the client area off, so the boxes below count from the window's
  // corner again.
  target.CustomClientArea = TBox{0, 0, 0, 0};

  target.FreezeImage(TBox{0, 0, 59, 9});
  target.FreezeImage(TBox{40, 2, 55, 5});  // taken from the first copy
  ASSERT_TRUE(target.IsImageFrozen());
  win.reset();  // the window is gone; the copy still answers
  area = TBox{-1, -1, -1, -1};
  ASSERT_TRUE(target.GetImageData(area, data, dataWidth));
  EXPECT_EQ(area, (TBox{40, 2, 55, 5}));
  EXPECT_EQ(dataWidth, 60);  // rows keep the width of the copy they came from
  EXPECT_EQ(RGB(data[0]), 0xFF0000u);
  // Index 0 is window point (40, 2). Three rows of 60 plus 15 reach (55, 5), past the colour
  // border at x = 50, hence green. Stepping by the 16 pixels of the smaller area would land on the
  // wrong pixel.
  EXPECT_EQ(RGB(data[3 * 60 + 15]), 0x00FF00u);
  target.FreeImageData(data);
  // Coordinates stay those of the window even while frozen. The request is clipped to the frozen
  // box, so its top moves from 0 to 2 and its right edge from 90 to 55.
  area = TBox{50, 0, 90, 90};
  ASSERT_TRUE(target.GetImageData(area, data, dataWidth));
  EXPECT_EQ(area, (TBox{50, 2, 55, 5}));
  EXPECT_EQ(RGB(data[0]), 0x00FF00u);
  target.FreeImageData(data);
  target.UnFreezeImage();
  EXPECT_FALSE(target.IsImageFrozen());
  area = TBox{-1, -1, -1, -1};
  // With the copy dropped, the read goes to the destroyed window. An invalid target raises,
  // whereas an area outside a valid one only returns false.
  EXPECT_THROW(target.GetImageData(area, data, dataWidth), ETavikException);
}

TEST(Target, InputReachesTheWindowWithEventsFirst) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Input Window", {"--width", "300", "--height", "200"});
  TTavikTarget target;
  target.SetWindow(win.Window);
  ASSERT_TRUE(target.Focus());
  EXPECT_TRUE(target.IsFocused());

  std::vector<std::string> events;
  target.AddEvent(ETargetEvent::MOUSE_TELEPORT, [&](TTavikTarget& t, void*, const TTargetEventData& e) {
    // Before the operation: the pointer is not there yet.
    EXPECT_NE(t.MouseXY(), (TPoint{e.MouseTeleport.X, e.MouseTeleport.Y}));
    events.push_back("T" + std::to_string(e.MouseTeleport.X) + "," + std::to_string(e.MouseTeleport.Y));
  });
  target.AddEvent(ETargetEvent::MOUSE_BUTTON, [&](TTavikTarget&, void*, const TTargetEventData& e) {
    events.push_back(std::string("B") + std::to_string(static_cast<int>(e.MouseButton.Button)) +
                     (e.MouseButton.Down ? "D" : "U"));
  });
  // Reading the position must not count as a teleport; the event list checked below starts with
  // "T30,40".
  target.MouseXY();
  target.SetMouseXY(TPoint{30, 40});
  EXPECT_EQ(target.MouseXY(), (TPoint{30, 40}));
  // Setting one coordinate teleports with the other kept, which gives "T33,40" and then "T33,44".
  target.SetMouseX(33);
  target.SetMouseY(44);
  EXPECT_EQ(target.MouseXY(), (TPoint{33, 44}));
  target.MouseClick(EMouseButton::RIGHT);
  target.MouseScroll(1);
  // The target numbers the right button 1 while the X log calls it 3. The scroll reaches the
  // window as presses of button 5 but raises no MOUSE_BUTTON event.
  EXPECT_EQ(events, (std::vector<std::string>{"T30,40", "T33,40", "T33,44", "B1D", "B1U"}));
  // WaitLog takes the log length to wait for: four entries of five characters make 20. Ten typed
  // characters and the "5" account for the 11 added below.
  EXPECT_EQ(win.WaitLog(20), "<B3D><B3U><B5D><B5U>");

  target.KeySend("");
  target.KeySend("Hi, There!");
  target.KeyPress(EKeyCode::NUM_5);
  EXPECT_EQ(win.WaitLog(20 + 11), "<B3D><B3U><B5D><B5U>Hi, There!5");
  // The capitals and the "!" need Shift, which must not stay held once the text is sent.
  EXPECT_FALSE(target.KeyPressed(EKeyCode::SHIFT));
  EXPECT_EQ(TTavikTarget::KeyCodeFromChar('?'), EKeyCode::OEM_2);

  // A handler that raises stops the input before the operation.
  target.AddEvent(ETargetEvent::MOUSE_TELEPORT,
                  [](TTavikTarget&, void*, const TTargetEventData&) { RaiseTavikException("refused"); });
  // The earlier teleport handler still runs first, then this one raises. The pointer staying at
  // (33, 44) shows that the move was never made.
  EXPECT_THROW(target.MouseTeleport(TPoint{1, 1}), ETavikException);
  EXPECT_EQ(target.MouseXY(), (TPoint{33, 44}));
}

TEST(Target, ForceFocusActivatesBeforeInput) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow first("Tavik Focus First Window");
  TTestWindow other("Tavik Focus Other Window", {"--x", "600"});
  // Focus is put on a known other window first, so that the later change can only come from the
  // KeySend call.
  ASSERT_TRUE(NativeInterface().ActivateWindow(other.Window));
  TTavikTarget target;
  target.SetWindow(first.Window);
  EXPECT_FALSE(target.IsFocused());
  target.Options().ForceFocus = true;
  target.KeySend("");  // the focus step runs even for nothing to type
  EXPECT_TRUE(target.IsFocused());
}

TEST(Target, ImageKindReadsTheImageItOwns) {
  // Needs no display: a target starts on the desktop, but only reads images here.
  TTavikTarget target;
  auto* image = new TTavikImage(100, 50);
  image->Fill(0x0000FF);  // red, as TColor $00BBGGRR
  // The target takes ownership, so the test never deletes the image. The raw pointer stays usable
  // for drawing only until another image is set.
  target.SetImage(image);
  EXPECT_EQ(target.Kind(), ETavikTargetKind::IMAGE);
  EXPECT_TRUE(std::regex_match(target.ToString(),
                               std::regex("[0-9A-F]{16} - IMAGE: TImage\\([0-9A-F]{16}\\), Size=100x50")));
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, 99, 49}));

  int changes = 0;
  target.AddEvent(ETargetEvent::TARGET_CHANGE,
                  [&](TTavikTarget&, void*, const TTargetEventData&) { ++changes; });
  // Setting the same pointer again must neither free the image nor raise a change event.
  target.SetImage(image);
  EXPECT_EQ(changes, 0);

  // No copy: drawing shows at once; a frozen copy does not follow.
  image->SetPixel(5, 5, 0x00FF00);
  TBox area{5, 5, 6, 6};
  TColorBGRA* data;
  int32_t dataWidth;
  ASSERT_TRUE(target.GetImageData(area, data, dataWidth));
  // The area is 2 pixels wide, but its rows lie in the image's own memory, so the step is the full
  // 100.
  EXPECT_EQ(dataWidth, 100);
  EXPECT_EQ(RGB(data[0]), 0x00FF00u);
  target.FreeImageData(data);
  target.FreezeImage(TBox{0, 0, 9, 9});
  image->SetPixel(5, 5, 0xFF0000);
  // The image is already blue at this point; green comes from the frozen copy.
  EXPECT_EQ(target.GetImage(TBox{5, 5, 5, 5})->GetPixel(0, 0), 0x00FF00);
  target.UnFreezeImage();

  std::unique_ptr<TTavikImage> part = target.GetImage(TBox{4, 4, 5, 5});
  ASSERT_EQ(part->Width(), 2);
  // The part starts at (4, 4), so its pixel (1, 1) is image point (5, 5), which reads blue now
  // that the freeze is lifted.
  EXPECT_EQ(part->GetPixel(1, 1), 0xFF0000);
  EXPECT_EQ(part->GetAlpha(0, 0), 255);
  // An area wholly outside yields an empty image, not an error.
  EXPECT_EQ(target.GetImage(TBox{200, 0, 210, 10})->Width(), 0);

  // Op is the name in the error text, which is the first basic operation the call reaches: a click
  // fails at MouseDown, and a move fails at MousePosition. KeySend is refused even with nothing to
  // type.
  const struct {
    const char* Op;
    std::function<void()> Call;
  } refused[] = {{"IsFocused", [&] { target.IsFocused(); }},
                 {"Focus", [&] { target.Focus(); }},
                 {"MouseDown", [&] { target.MouseClick(EMouseButton::LEFT); }},
                 {"MousePosition",
                  [&] {
                    target.MouseMove(TPoint{1, 1});
                  }},
                 {"MouseTeleport",
                  [&] {
                    target.MouseTeleport(TPoint{1, 1});
                  }},
                 {"MouseScroll", [&] { target.MouseScroll(1); }},
                 {"MousePressed", [&] { target.MousePressed(EMouseButton::LEFT); }},
                 {"KeySend", [&] { target.KeySend(""); }},
                 {"KeyDown", [&] { target.KeyPress(EKeyCode::A); }},
                 {"KeyPressed", [&] { target.KeyPressed(EKeyCode::A); }}};
  for (const auto& r : refused) {
    try {
      r.Call();
      // Unlike FAIL, this does not leave the test, so the remaining operations are still tried.
      ADD_FAILURE() << r.Op << " did not raise";
    } catch (const ETavikException& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Target \"IMAGE\" cannot ") + r.Op);
    }
  }

  // Another image replaces (and frees) the first; ASan reports a leak otherwise.
  target.SetImage(new TTavikImage(3, 3));
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, 2, 2}));
  EXPECT_EQ(changes, 1);
}

TEST(Target, PixelDifferenceAndWindowImages) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Difference Window", {"--width", "300", "--height", "200"});
  TTavikTarget target;
  target.SetWindow(win.Window);
  // Nothing repaints this part of the window between the two looks, so no point may differ.
  EXPECT_TRUE(target.GetPixelDifference(20, 0, TBox{0, 0, 99, 99}).empty());
  std::unique_ptr<TTavikImage> shot = target.GetImage();
  ASSERT_EQ(shot->Width(), 300);
  EXPECT_EQ(shot->GetPixel(10, 10), 0x0000FF);   // red as TColor
  EXPECT_EQ(shot->GetPixel(290, 10), 0x00FF00);  // green
  EXPECT_EQ(shot->GetPixel(10, 190), 0xFF0000);  // blue
  EXPECT_EQ(shot->GetAlpha(10, 10), 255);

  NativeInterface();  // installs the image class's window capture
  std::unique_ptr<TTavikImage> direct = TTavikImage::CreateFromWindow(win.Window);
  ASSERT_EQ(direct->Width(), 300);
  ASSERT_EQ(direct->Height(), 200);
  // The grey child covers 270..289 by 170..189 in this size, so (290, 190) just clears it and
  // shows the white quadrant.
  EXPECT_EQ(direct->GetPixel(290, 190), 0xFFFFFF);
}
