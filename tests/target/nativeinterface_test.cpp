/*
 * Drives the Linux native interface against a live X display and checks its answers from another
 * side: the output of xwininfo and xdotool, the known pixels and input log of a helper window, or
 * the state of this process and a forked child. Tests that need a display first pass
 * TAVIK_REQUIRE_DISPLAY, then mostly open a TTestWindow and hand its Window and Child handles to
 * the calls. Keys and resizes take effect outside this process, so such tests activate the window
 * first, or poll before they compare. The last test swaps in a subclass that records each sleep,
 * which makes the order of key events visible.
 */
#include "target/platform/nativeinterface.h"
#include "target/platform/nativeinterface_linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <ctime>

#include "core/base.h"
#include "target/platform/xcapture.h"
#include "target/platform/xlib.h"
#include "x11_fixture.h"

namespace {

TTavikNativeInterface& NI() { return NativeInterface(); }

bool Contains(const TWindowHandleArray& list, TWindowHandle w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

// BGRA pixel at (x, y) of a packed buffer as 0xRRGGBB.
uint32_t RGBAt(const void* buffer, int width, int x, int y) {
  // Rows follow each other without padding, four bytes a pixel: (9, 9) in a buffer 10 wide starts
  // at byte (9 * 10 + 9) * 4 = 396.
  const auto* p = static_cast<const uint8_t*>(buffer) + (static_cast<size_t>(y) * width + x) * 4;
  // The fourth byte is left out, so a comparison does not depend on what a capture stores there.
  return (p[2] << 16) | (p[1] << 8) | p[0];
}

}  // namespace

TEST(NativeInterface, BoundsTitleClassAndPidOfAWindow) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Bounds Window", {"--width", "300", "--height", "200", "--pid", "4242"});
  ASSERT_NE(win.Window, 0u);

  const TBox b = NI().GetWindowBounds(win.Window);
  // The test does not choose where the window ends up on the screen, so the expected corner has to
  // come from a second tool.
  const std::string info = RunTool("xwininfo -id " + std::to_string(win.Window));
  EXPECT_EQ(b.X1, ToolValue(info, "Absolute upper-left X:"));
  EXPECT_EQ(b.Y1, ToolValue(info, "Absolute upper-left Y:"));
  // X2 and Y2 lie one past the last pixel here: the difference is the full 300, not 299.
  EXPECT_EQ(b.X2 - b.X1, 300);
  EXPECT_EQ(b.Y2 - b.Y1, 200);

  EXPECT_EQ(NI().GetWindowTitle(win.Window), "Tavik Bounds Window");
  EXPECT_EQ(NI().GetWindowClass(win.Window), "taviktest");
  EXPECT_EQ(NI().GetWindowTitle(0), "");
  EXPECT_EQ(NI().GetWindowClass(0), "");
  // The child control answers with its top-level client window's pid.
  EXPECT_EQ(NI().GetRootWindow(win.Child), win.Window);
  EXPECT_EQ(NI().GetWindowPID(win.Window), 4242);
  EXPECT_EQ(NI().GetWindowPID(win.Child), 4242);
  EXPECT_TRUE(NI().IsWindowValid(win.Window));
  EXPECT_TRUE(NI().IsWindowVisible(win.Window));
  EXPECT_FALSE(NI().IsWindowVisible(0));
  // A handle that names no window gives an all-zero box instead of an error.
  EXPECT_EQ(NI().GetWindowBounds(0xFFFFFFF0u), (TBox{0, 0, 0, 0}));
}

TEST(NativeInterface, WindowListsHoldTheWindowAndItsChildInOrder) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik List Window");
  const TWindowHandleArray all = NI().GetWindows();
  const auto parentAt = std::find(all.begin(), all.end(), win.Window);
  const auto childAt = std::find(all.begin(), all.end(), win.Child);
  // Both finds have to succeed before the next comparison, since parentAt + 1 is undefined when
  // parentAt is the end.
  ASSERT_NE(parentAt, all.end());
  ASSERT_NE(childAt, all.end());
  EXPECT_EQ(childAt, parentAt + 1);  // depth first: a window's descendants follow it at once
  EXPECT_TRUE(Contains(NI().GetVisibleWindows(), win.Child));
  EXPECT_TRUE(Contains(NI().GetTopWindows(), win.Window));
  EXPECT_FALSE(Contains(NI().GetTopWindows(), win.Child));
  EXPECT_EQ(NI().GetWindowChildren(win.Window, false), TWindowHandleArray{win.Child});
}

TEST(NativeInterface, CapturesKnownColoursThroughBothMethods) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Capture Window", {"--width", "300", "--height", "200"});
  void* buffer = nullptr;
  // The pointer starts null and the call fills it in. The second capture gets the same pointer,
  // and one std::free at the end releases whatever it holds by then.
  ASSERT_TRUE(NI().GetWindowImage(win.Window, 0, 0, 300, 200, buffer));
  EXPECT_EQ(RGBAt(buffer, 300, 10, 10), 0xFF0000u);
  EXPECT_EQ(RGBAt(buffer, 300, 290, 10), 0x00FF00u);
  EXPECT_EQ(RGBAt(buffer, 300, 10, 190), 0x0000FFu);
  EXPECT_EQ(RGBAt(buffer, 300, 160, 110), 0xFFFFFFu);
  EXPECT_EQ(RGBAt(buffer, 300, 280, 180), 0x808080u);  // the child control
  // An area inside the window, relative to it.
  ASSERT_TRUE(NI().GetWindowImage(win.Window, 145, 95, 10, 10, buffer));
  // The window's four colours meet at (150, 100), and this area straddles that point: its (0, 0)
  // is window pixel (145, 95), still red, and its (9, 9) is (154, 104), already white. Reading
  // from the desktop's origin, or with the wrong row width, would miss these colours.
  EXPECT_EQ(RGBAt(buffer, 10, 0, 0), 0xFF0000u);
  EXPECT_EQ(RGBAt(buffer, 10, 9, 9), 0xFFFFFFu);
  std::free(buffer);

  const TTavikXLib& x = TavikXLib();
  const TBox b = NI().GetWindowBounds(win.Window);
  // XCaptureBGRA writes into memory the caller provides, so each vector must hold the full 301 *
  // 77 pixels at four bytes each.
  std::vector<uint8_t> shm(301 * 77 * 4), plain(301 * 77 * 4);
  ASSERT_TRUE(XCaptureBGRA(x, x.DesktopWindow(), b.X1 - 1, b.Y1, 301, 77, shm.data(), ECaptureMethod::SHM));
  ASSERT_TRUE(
      XCaptureBGRA(x, x.DesktopWindow(), b.X1 - 1, b.Y1, 301, 77, plain.data(), ECaptureMethod::GET_IMAGE));
  EXPECT_EQ(shm, plain);
  // The area began one column left of the window, so the window's own column 0 is at x = 1.
  EXPECT_EQ(RGBAt(shm.data(), 301, 1, 0), 0xFF0000u);
}

TEST(NativeInterface, FailedCaptureLeavesTheBufferAndReportsOnce) {
  TAVIK_REQUIRE_DISPLAY();
  // In a window 50 pixels square, an area that starts at 40 and is 20 wide reaches to 60, past the
  // edge.
  TTestWindow win("Tavik Capture Fail Window", {"--width", "50", "--height", "50"});
  void* buffer = std::malloc(16);
  void* const before = buffer;
  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  // Outside the window: the server refuses the request.
  EXPECT_FALSE(NI().GetWindowImage(win.Window, 40, 40, 20, 20, buffer));
  // The hook refers to a local vector, so it must be removed before that vector goes out of scope.
  OutputLineHook = nullptr;
  EXPECT_EQ(buffer, before);
  // Comparing the whole vector checks the text and also that exactly one line was written.
  EXPECT_EQ(lines, std::vector<std::string>{"Xlib error suppressed: BadMatch"});
  std::free(buffer);
}

TEST(NativeInterface, PointerMovesAndIsReadBack) {
  TAVIK_REQUIRE_DISPLAY();
  // The pointer is set here and read by xdotool, then set by xdotool and read here. A mistake
  // shared by both of the interface's own calls could not cancel itself out.
  NI().MouseTeleport(NI().GetDesktopWindow(), TPoint{123, 456});
  const std::string loc = RunTool("xdotool getmouselocation");
  EXPECT_EQ(ToolValue(loc, "x:"), 123);
  EXPECT_EQ(ToolValue(loc, "y:"), 456);

  RunTool("xdotool mousemove 200 300");
  EXPECT_EQ(NI().MousePosition(), (TPoint{200, 300}));

  TTestWindow win("Tavik Pointer Window");
  const TBox b = NI().GetWindowBounds(win.Window);
  NI().MouseTeleport(win.Window, TPoint{5, 7});
  EXPECT_EQ(NI().MousePosition(), (TPoint{b.X1 + 5, b.Y1 + 7}));
  EXPECT_EQ(NI().MousePosition(win.Window), (TPoint{5, 7}));
}

TEST(NativeInterface, ButtonsAndScrollsReachTheWindow) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Button Window");
  NI().MouseTeleport(win.Window, TPoint{50, 50});
  NI().MouseDown(EMouseButton::LEFT);
  EXPECT_TRUE(NI().MousePressed(EMouseButton::LEFT));
  EXPECT_FALSE(NI().MousePressed(EMouseButton::RIGHT));
  NI().MouseUp(EMouseButton::LEFT);
  // The window manager may hold events frozen briefly around its focus click.
  WaitUntil([] { return !NI().MousePressed(EMouseButton::LEFT); });
  EXPECT_FALSE(NI().MousePressed(EMouseButton::LEFT));
  // A scroll of 0 must send nothing; any event from it would show up in the log between the click
  // and the first <B4D>.
  NI().MouseScroll(0);
  NI().MouseScroll(-3);
  NI().MouseScroll(2);
  // Negative amounts arrive as button 4 and positive ones as button 5, one press and release a
  // step: -3 gives three pairs of B4, 2 gives two pairs of B5.
  const std::string expected =
      "<B1D><B1U>"
      "<B4D><B4U><B4D><B4U><B4D><B4U>"
      "<B5D><B5U><B5D><B5U>";
  EXPECT_EQ(win.WaitLog(expected.size()), expected);
}

TEST(NativeInterface, TypesTextWithShiftAroundCapitals) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Typing Window");
  // Keys go to whichever window has the focus, so typing before the activation succeeds would land
  // elsewhere.
  ASSERT_TRUE(NI().ActivateWindow(win.Window));
  const std::string text = "aB!\tz Q~";
  // Exactly four durations a character, on the heap so an over-read shows.
  std::vector<int32_t> sleeps(4 * text.size(), 0);
  NI().KeySend(text.data(), static_cast<int32_t>(text.size()), sleeps.data());
  EXPECT_EQ(win.WaitLog(text.size()), text);
  EXPECT_FALSE(NI().KeyPressed(EKeyCode::SHIFT));  // released at the end

  NI().KeyDown(EKeyCode::A);
  EXPECT_TRUE(NI().KeyPressed(EKeyCode::A));
  NI().KeyUp(EKeyCode::A);
  EXPECT_FALSE(NI().KeyPressed(EKeyCode::A));
  // The log keeps growing over the test, so the single key appears after the earlier text, and in
  // lower case because Shift is up again.
  EXPECT_EQ(win.WaitLog(text.size() + 1), text + "a");
}

TEST(NativeInterface, ActivationMovesTheFocus) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow first("Tavik First Window");
  TTestWindow second("Tavik Second Window", {"--x", "500"});
  ASSERT_TRUE(NI().ActivateWindow(first.Window));
  // The focus may be on a window inside the top-level one, so the active handle is taken up to its
  // root before comparing.
  EXPECT_EQ(NI().GetRootWindow(NI().GetActiveWindow()), first.Window);
  EXPECT_TRUE(NI().IsWindowActive(first.Window));
  EXPECT_TRUE(NI().IsWindowActive(first.Child));
  EXPECT_FALSE(NI().IsWindowActive(second.Window));
  // Activating a child control has to bring its top-level window to the front as the active one.
  ASSERT_TRUE(NI().ActivateWindow(second.Child));
  EXPECT_TRUE(NI().IsWindowActive(second.Window));
}

TEST(NativeInterface, SetWindowBoundsResizes) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Resize Window");
  NI().SetWindowBounds(win.Window, TBox{50, 60, 450, 360});
  // The new size takes effect some time after the call, so the width is polled until 450 - 50 =
  // 400. The outcome of the wait is not checked here; a timeout shows in the comparisons below.
  WaitUntil([&] { return NI().GetWindowBounds(win.Window).X2 - NI().GetWindowBounds(win.Window).X1 == 400; });
  const std::string info = RunTool("xwininfo -id " + std::to_string(win.Window));
  EXPECT_EQ(ToolValue(info, "Width:"), 400);
  EXPECT_EQ(ToolValue(info, "Height:"), 300);
}

TEST(NativeInterface, WindowAtCursorSkipsUnnamedWindows) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Cursor Window", {"--width", "300", "--height", "200"});
  NI().MouseTeleport(win.Window, TPoint{20, 20});
  EXPECT_EQ(NI().GetWindowAtCursor({}), win.Window);
  NI().MouseTeleport(win.Window, TPoint{280, 180});
  EXPECT_EQ(NI().GetWindowAtCursor({}), win.Child);
  EXPECT_EQ(NI().GetWindowAtCursor({win.Child}), win.Window);
  // The argument lists windows to pass over. With both excluded the answer is 0, although the
  // desktop still lies under the pointer.
  EXPECT_EQ(NI().GetWindowAtCursor({win.Child, win.Window}), 0u);
}

TEST(NativeInterface, ProcessQueries) {
  const int32_t self = getpid();
  char exe[PATH_MAX] = {};
  // readlink adds no terminator; the zeroed array and the size reduced by one guarantee it.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
  EXPECT_EQ(NI().GetProcessPath(self), exe);
  EXPECT_TRUE(NI().IsProcess64Bit(self));
  EXPECT_TRUE(NI().IsProcessRunning(self));
  EXPECT_TRUE(NI().IsProcessRunning(1));  // exists, though we may not signal it
  EXPECT_GT(NI().GetProcessMemUsage(self), 0);
  // Start times are day numbers with a fraction: Unix seconds divided by 86400 give days, and
  // 25569 moves the zero day that far before 1970.
  const double now = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  EXPECT_NEAR(NI().GetProcessStartTime(self), now, 1.0);  // within a day, whatever the zone

  pid_t child = fork();
  if (child == 0) {
    pause();
    // _exit keeps the forked copy from running the test program's exit handlers or flushing its
    // buffered output a second time.
    _exit(0);
  }
  EXPECT_TRUE(NI().IsProcessRunning(child));
  NI().TerminateProcess(child);
  int status = 0;
  // The killed child stays a zombie, still holding its pid, until it is reaped here. The queries
  // for an ended process only make sense after this.
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(NI().IsProcessRunning(child));
  EXPECT_EQ(NI().GetProcessPath(child), "");
  EXPECT_FALSE(NI().IsProcess64Bit(child));
  EXPECT_EQ(NI().GetProcessMemUsage(child), 0);
  EXPECT_EQ(NI().GetProcessStartTime(child), 0);
}

TEST(NativeInterface, VirtualKeyCodeFromCharUsesTheKeyTable) {
  // The answer is a key, not a character, so it does not tell whether Shift is needed.
  EXPECT_EQ(NI().VirtualKeyCodeFromChar('+'), EKeyCode::OEM_PLUS);
  EXPECT_EQ(NI().VirtualKeyCodeFromChar('b'), EKeyCode::B);
}

namespace {

// Records the typing procedure's sleeps and, before each, whether the
// shift key went down or up since the last (as the server has it), still
// sending the keys for real.
class TRecordingInterface : public TTavikNativeInterface_Linux {
public:
  // Replaces the real pause, so nothing waits. A change of Shift is logged ahead of the sleep that
  // follows it; a change after the last sleep would go unseen.
  void Sleep(uint32_t Milliseconds) override {
    const bool shift = KeyPressed(EKeyCode::SHIFT);
    if (shift != Shift) Log.push_back(shift ? "+SHIFT" : "-SHIFT");
    Shift = shift;
    Log.push_back("s" + std::to_string(Milliseconds));
  }
  std::vector<std::string> Log;
  bool Shift = false;
};

}  // namespace

TEST(NativeInterface, TypingConsumesOneDurationPerKeyEvent) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Typing Order Window");
  ASSERT_TRUE(NI().ActivateWindow(win.Window));
  // The durations all differ, so the log shows which entry each event used up. "aB" takes six: two
  // for a, three for Shift and B, one for the final release.
  const int32_t sleeps[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const struct {
    const char* Text;
    std::vector<std::string> Log;
  } cases[] = {
      // a: down, up; B: shift, down, up; shift released at the end.
      {"aB", {"s1", "s2", "+SHIFT", "s3", "s4", "s5", "-SHIFT", "s6"}},
      // A: shift, down, up; b: shift released first, down, up; nothing left.
      {"Ab", {"+SHIFT", "s1", "s2", "s3", "-SHIFT", "s4", "s5", "s6"}},
      // A character outside ASCII is one key, however many bytes it has.
      {"\xc3\xa9", {"s1", "s2"}},
  };
  for (const auto& c : cases) {
    // A fresh recorder for each case starts with an empty log and Shift taken as up.
    TRecordingInterface ni;
    // The length is in bytes, so the accented letter is passed as 2 although it is one key.
    ni.KeySend(c.Text, static_cast<int32_t>(std::strlen(c.Text)), sleeps);
    EXPECT_EQ(ni.Log, c.Log) << c.Text;
  }
  // The lent key keeps its keysym until the window has read it (the window
  // writes what its keys type in Latin-1).
  EXPECT_EQ(win.WaitLog(5), "aBAb\xe9");
}
