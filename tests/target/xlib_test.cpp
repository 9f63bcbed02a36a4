// GoogleTest before Xlib: its macros (None, Bool) break gtest headers.
#include <gtest/gtest.h>

#include "target/platform/xlib.h"

#include <cstdlib>

#include "core/base.h"
#include "core/initializations.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/x11libraries.h"
#include "tests/loaded_library.h"
#include "tests/raised_by.h"
#include "x11_fixture.h"

TEST(XLib, ErrorCodesAreNamed) {
  EXPECT_EQ(XErrorCodeName(1), "BadRequest");
  EXPECT_EQ(XErrorCodeName(3), "BadWindow");
  EXPECT_EQ(XErrorCodeName(17), "BadImplementation");
  EXPECT_EQ(XErrorCodeName(0), "0");
  EXPECT_EQ(XErrorCodeName(200), "200");
}

TEST(XLib, MissingLibraryIsAnError) {
  const std::string missing = std::string(" is missing: ") + MISSING_REASON;
  EXPECT_EQ(RaisedBy([] { OpenedLibrary<TMissingLibrary<TX11Library>>(); }), "libX11" + missing);
  EXPECT_EQ(RaisedBy([] { OpenedLibrary<TMissingLibrary<TXextLibrary>>(); }), "libXext" + missing);
  EXPECT_EQ(RaisedBy([] { OpenedLibrary<TMissingLibrary<TXtstLibrary>>(); }), "libXtst" + missing);
}

TEST(XLib, StartUpOpensNoDisplay) {
  TAVIK_REQUIRE_DISPLAY();
  // In a child process, so the binding is not yet created there.
  EXPECT_EXIT(
      {
        RunInitMethods(4);
        const bool openedByStartUp = TavikXLibLoaded();
        TavikXLib();
        std::exit(!openedByStartUp && TavikXLibLoaded() ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST(XLib, MissingDisplayRaisesAndIsRetried) {
  // In a child process, so the binding is not yet created there.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        try {
          TavikXLib();
        } catch (const ETavikException& e) {
          std::exit(std::string(e.what()) == "TTavikLib.Create: Unable to open display" && !TavikXLibLoaded()
                        ? 0
                        : 2);
        }
        std::exit(3);
      },
      testing::ExitedWithCode(0), "");
}

TEST(XLib, ProtocolErrorBecomesOneOutputLine) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikXLib& x = TavikXLib();
  const Window gone = XCreateSimpleWindow(x.Connection, x.DesktopWindow(), 0, 0, 10, 10, 0, 0, 0);
  XDestroyWindow(x.Connection, gone);
  x.Sync(false);

  std::vector<std::string> lines;
  OutputLineHook = [&](const std::string& line) { lines.push_back(line); };
  EXPECT_FALSE(NativeInterface().IsWindowValid(gone));
  OutputLineHook = nullptr;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Xlib error suppressed: BadWindow");
}
