// GoogleTest before Xlib: its macros (None, Bool) break gtest headers.
#include <gtest/gtest.h>

#include "target/platform/xlib.h"

#include <X11/Xatom.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "core/base.h"
#include "core/initializations.h"
#include "target/platform/nativeinterface.h"
#include "target/platform/x11libraries.h"
#include "tests/loaded_library.h"
#include "tests/raised_by.h"
#include "tests/target/bare_xserver.h"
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

// A binding of the test's own, connected to an X server of the test's own.
class XLibOnAServer : public ::testing::Test {
protected:
  void SetUp() override {
    if (!HaveXvfb()) GTEST_SKIP() << "no Xvfb";
    Server.emplace();
    ASSERT_FALSE(Server->Display.empty());
    X.Connection = X11Library().XOpenDisplay(Server->Display.c_str());
    ASSERT_NE(X.Connection, nullptr);
  }
  void TearDown() override {
    if (X.Connection) X11Library().XCloseDisplay(X.Connection);
  }

  std::optional<TBareXServer> Server;
  TTavikXLib X;
};

// A grab within a grab is counted: the server serves no other client until
// the outer one ends, also after the inner one has. On a server of its own,
// through a binding of the test's own (the process's may be on the shared
// display): the grab would hold up every other test's client.
TEST_F(XLibOnAServer, AServerGrabWithinAGrabHoldsUntilTheOuterEnds) {
  Display* other = X11Library().XOpenDisplay(Server->Display.c_str());
  ASSERT_NE(other, nullptr);
  std::atomic<bool> served{false};
  std::optional<TServerGrab> outer(std::in_place, X);
  { TServerGrab inner(X); }
  std::thread client([&] {
    X11Library().XSync(other, False);
    served = true;
  });
  // Served only once the grab ends: a while without being served is all
  // that can be seen of a grab still held.
  X.Sync(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(served);
  outer.reset();
  client.join();
  EXPECT_TRUE(served);
  X11Library().XCloseDisplay(other);
}

// Reading the server's time takes its own notice from the queue and leaves
// the notices of other properties of the same window to whoever waits for
// them. Whether a window manager runs is read from its check window, which
// goes with it: a manager that was killed leaves only its properties.
TEST_F(XLibOnAServer, TheServerTimeLeavesOtherNoticesAndAGoneManagerIsNone) {
  X.LentKeys = X.InternAtom("_TAVIK_LENT_CODES");
  EXPECT_NE(X.ServerTime(), 0u);
  const Atom other = X.InternAtom("_TAVIK_TEST_OTHER");
  X.ChangeProperty(X.OwnWindow, other, XA_CARDINAL, {1});
  const Time before = X.ServerTime();
  EXPECT_NE(before, 0u);
  XEvent event;
  EXPECT_TRUE(X11Library().XCheckTypedWindowEvent(X.Connection, X.OwnWindow, PropertyNotify, &event));
  EXPECT_EQ(event.xproperty.atom, other);

  // The gone check window's errors are answers here: quiet, and no end of
  // the test program, also without the program's own handler.
  const XErrorHandler previous = X11Library().XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  EXPECT_FALSE(X.WindowManagerRunning());
  // A manager's check window names itself; the root names it.
  Display* manager = X11Library().XOpenDisplay(Server->Display.c_str());
  ASSERT_NE(manager, nullptr);
  const Atom check = X.InternAtom("_NET_SUPPORTING_WM_CHECK");
  const Window own = X11Library().XCreateWindow(manager, X11Library().XDefaultRootWindow(manager), 0, 0, 1, 1, 0, 0,
                                                InputOnly, CopyFromParent, 0, nullptr);
  for (Window w : {own, X11Library().XDefaultRootWindow(manager)})
    X11Library().XChangeProperty(manager, w, check, XA_WINDOW, 32, PropModeReplace,
                                 reinterpret_cast<const unsigned char*>(&own), 1);
  X11Library().XSync(manager, False);
  EXPECT_TRUE(X.WindowManagerRunning());
  X11Library().XCloseDisplay(manager);  // killed: its window goes, the root's property stays
  bool running = true;
  for (int i = 0; i < 500 && running; ++i) {
    running = X.WindowManagerRunning();
    if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(running);
  X11Library().XSetErrorHandler(previous);
}

// A change of the keyboard mapping asks to configure the own window; a
// manager (here one that holds each request until the test passes it on)
// has kept up when it has passed on every request but the last. An answer
// counts for its own request only: a late one is no answer to a newer.
TEST_F(XLibOnAServer, AManagerKeepsUpOnceItHasPassedOnEveryChangeButTheLast) {
  // A change that leaves the mapping as it is.
  const TTavikXLib::TKeyboardMapping mapping = X.GetKeyboardMapping(X.GetKeyboardMapping().MinCode);
  auto change = [&] { X.ChangeKeyboardMapping({{static_cast<uint8_t>(mapping.MinCode), mapping.KeysymsPerCode, mapping.Keysyms}}); };
  change();
  change();
  EXPECT_TRUE(X.WindowManagerKeepsUp()) << "no manager: the server configures the window itself";

  Display* manager = X11Library().XOpenDisplay(Server->Display.c_str());
  ASSERT_NE(manager, nullptr);
  X11Library().XSelectInput(manager, X11Library().XDefaultRootWindow(manager), SubstructureRedirectMask);
  X11Library().XSync(manager, False);
  std::vector<XConfigureRequestEvent> held;
  // Takes in the requests that came and passes the Nth of them on.
  auto passOn = [&](size_t n) {
    X11Library().XSync(manager, False);
    while (X11Library().XPending(manager) > 0) {
      XEvent e;
      X11Library().XNextEvent(manager, &e);
      if (e.type == ConfigureRequest) held.push_back(e.xconfigurerequest);
    }
    ASSERT_LT(n, held.size());
    XWindowChanges changes{};
    changes.width = held[n].width;
    X11Library().XConfigureWindow(manager, held[n].window, CWWidth, &changes);
    X11Library().XSync(manager, False);
  };
  change();  // request 0
  EXPECT_TRUE(X.WindowManagerKeepsUp()) << "only the last change is not taken in";
  change();  // request 1
  EXPECT_FALSE(X.WindowManagerKeepsUp());
  passOn(0);
  EXPECT_TRUE(X.WindowManagerKeepsUp());
  change();  // request 2
  change();  // request 3
  EXPECT_FALSE(X.WindowManagerKeepsUp());
  passOn(1);  // late: an answer to neither of the last two
  EXPECT_FALSE(X.WindowManagerKeepsUp());
  EXPECT_EQ(X.ManagerAnswers, 4u);  // each answer is heard, a late one too
  passOn(2);
  EXPECT_TRUE(X.WindowManagerKeepsUp());
  change();  // request 4
  change();  // request 5
  passOn(5);  // the last answers all before it
  EXPECT_TRUE(X.WindowManagerKeepsUp());
  X11Library().XCloseDisplay(manager);
}
