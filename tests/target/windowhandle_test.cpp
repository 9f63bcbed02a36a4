/*
 * Runs the window handle functions against real helper windows, each started by a TTestWindow in
 * its own process and killed when that object leaves scope. The searches, the text and bounds
 * getters and the kill are checked against the ids, titles and pid the fixture holds. Cases that
 * need an X server skip themselves when DISPLAY is unset.
 */
#include "target/platform/windowhandle.h"

#include <gtest/gtest.h>

#include "core/base.h"
#include "x11_fixture.h"

TEST(WindowHandle, ZeroIsNeverValid) { EXPECT_FALSE(WindowIsValid(0)); }

TEST(WindowHandle, SearchesMatchTitlesAndClassesAsExpressions) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Search 4711 Editor");
  TWindowHandle found = 0;
  ASSERT_TRUE(FindWindow("Search \\d+ Editor$", found));
  EXPECT_EQ(found, win.Window);
  // The inner control's title is found as well, after its parent.
  EXPECT_EQ(FindWindows("Search 4711"), (TWindowHandleArray{win.Window, win.Child}));
  // 77 is a marker: a search that fails must leave the caller's handle as it was, not reset it to
  // 0.
  TWindowHandle untouched = 77;
  EXPECT_FALSE(FindWindow("^No Such Title 0815$", untouched));
  EXPECT_EQ(untouched, 77u);

  TWindowHandle child = 0;
  ASSERT_TRUE(FindChildWindow("Editor$", "^tavik", child));
  EXPECT_EQ(child, win.Child);
  EXPECT_EQ(FindChildWindows("Search 4711 Editor$", "child"), TWindowHandleArray{win.Child});
  EXPECT_TRUE(FindChildWindows("Search 4711 Editor$", "nomatch").empty());

  EXPECT_THROW(FindWindows("(unclosed"), ETavikException);
  EXPECT_THROW(FindChildWindows(".*", "[bad"), ETavikException);
}

TEST(WindowHandle, TextFormsAndBounds) {
  TAVIK_REQUIRE_DISPLAY();
  TTestWindow win("Tavik Caf\xc3\xa9 Window", {"--width", "120", "--height", "80"});
  EXPECT_EQ(WindowGetTitle(win.Window), "Tavik Caf\xc3\xa9 Window");
  // The two UTF-8 bytes c3 a9 must come back as the single UTF-16 unit 00e9.
  EXPECT_EQ(WindowGetTitleW(win.Window), u"Tavik Caf\u00e9 Window");
  EXPECT_EQ(WindowGetClassName(win.Window), "taviktest");
  EXPECT_EQ(WindowGetClassNameW(win.Child), u"tavikchild");
  const TBox b = WindowGetBounds(win.Window);
  // X2 and Y2 are exclusive, so the plain difference is the width, with no 1 to add.
  EXPECT_EQ(b.X2 - b.X1, 120);
  EXPECT_EQ(b.Y2 - b.Y1, 80);
  EXPECT_EQ(WindowGetRootWindow(win.Child), win.Window);
  EXPECT_EQ(WindowGetValidOrDesktop(0), GetDesktopWindow());
  EXPECT_EQ(WindowGetValidOrDesktop(win.Child), win.Child);
}

TEST(WindowHandle, KillRefusesPidsThatAreNotAnotherProgram) {
  TAVIK_REQUIRE_DISPLAY();
  // Any client can claim any pid: ours, init's or none must survive a Kill.
  for (const std::string& pid : {std::to_string(getpid()), std::string("1"), std::string("0")}) {
    TTestWindow win("Tavik Kill Guard Window", {"--pid", pid});
    WindowKill(win.Window);
    EXPECT_TRUE(WindowIsValid(win.Window)) << pid;
  }
  TTestWindow victim("Tavik Kill Window");
  ASSERT_EQ(WindowGetPID(victim.Window), static_cast<uint32_t>(victim.Pid));
  WindowKill(victim.Child);  // through the top-level window's pid
  int status = 0;
  ASSERT_EQ(WaitForExit(victim.Pid, &status), victim.Pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // The child is already reaped, so its pid may be given to another process; 0 keeps the
  // destructor from signalling it.
  victim.Pid = 0;
}
