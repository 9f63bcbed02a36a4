// The KOVA kind against small C libraries that log every call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>

#include "core/env.h"
#include "core/fs.h"
#include "image/image.h"
#include "target/target.h"
#include "x11_fixture.h"

namespace {

// Returns the calls logged since the last take, or a marker when the library has no log to give.
// Opening a path that is already loaded yields the same instance, so this reads the very log the
// target's calls write to. The handle stays open, which keeps the library and its log loaded after
// a target lets go of it.
std::string TakeLog(const char* Path) {
  void* handle = dlopen(Path, RTLD_NOW);
  auto* take = reinterpret_cast<char* (*)()>(dlsym(handle, "TestTakeLog"));
  if (!take) return "<no log>";
  char* text = take();
  std::string log = text;
  // The library hands over an allocated string, so the caller frees it.
  std::free(text);
  return log;
}

}  // namespace

TEST(KOVATarget, ReadsTheBufferAndDrivesThroughTheExports) {
  TAVIK_REQUIRE_DISPLAY();
  const char* lib = TARGET_TEST_KOVA_FULL;
  TTavikTarget target;
  // Drops what earlier tests left behind, since the log belongs to the library and not to one
  // target.
  TakeLog(lib);
  target.SetKOVA(lib, "");
  // The buffer is asked for once, during set-up. The empty argument string arrives as an empty
  // string; a null would be logged as <nil>.
  EXPECT_EQ(TakeLog(lib), "RequestTarget()\nGetImageBuffer\n");
  const std::string file = TTavikPath::PathExtractRelative(TavikEnv::TavikPath, lib);
  EXPECT_TRUE(std::regex_match(target.ToString(),
                               std::regex("[0-9A-F]{16} - KOVA: File=\"" + file + "\" Target=[0-9A-F]{16}")))
      << target.ToString();
  EXPECT_TRUE(target.IsValid());
  // Boxes include their last row and column, so 100 by 80 ends at (99, 79).
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, 99, 79}));

  TBox area{10, 20, 39, 59};
  TColorBGRA* data = nullptr;
  int32_t dataWidth = 0;
  TakeLog(lib);
  ASSERT_TRUE(target.GetImageData(area, data, dataWidth));
  // The pointer goes straight into the library's buffer, at row 20, column 10: 20 * 100 + 10 =
  // 2010 pixels in. The width handed back is therefore the full row length of 100, not the area's
  // 30, and stepping down a row must use it.
  EXPECT_EQ(data, target.KOVATarget().Buffer + 20 * 100 + 10);
  EXPECT_EQ(dataWidth, 100);
  EXPECT_EQ(*data, (TColorBGRA{10, 20, 7, 0}));
  target.FreeImageData(data);  // the library's buffer: not freed
  // The library takes the right and bottom bounds as exclusive, so the area's 39 and 59 arrive as
  // 40 and 60.
  EXPECT_EQ(TakeLog(lib), "GetTargetDimensions\nUpdateImageBufferBounds(10,20,40,60)\nGetTargetDimensions\n");

  // The library moves its pointer on every question: buttons and the wheel
  // act where it says the pointer is at that moment.
  struct TInput {
    std::function<void()> Call;
    std::string Logged;
  };
  // The order of the entries matters: every GetMousePosition adds (10, 20) to a counter kept in
  // the library. The fourth question, asked by MouseXY, thus answers (40, 80). A new entry that
  // asks for the position shifts the expected values of those after it.
  const TInput inputs[] = {
      {[&] { target.MouseTeleport({5, 6}); }, "MoveMouse(5,6)"},
      {[&] { target.MouseDown(EMouseButton::LEFT); }, "GetMousePosition\nHoldMouse(10,20,1)"},
      {[&] { target.MouseUp(EMouseButton::RIGHT); }, "GetMousePosition\nReleaseMouse(20,40,3)"},
      {[&] { target.MouseScroll(-2); }, "GetMousePosition\nScrollMouse(30,60,-2)"},
      {[&] { EXPECT_EQ(target.MouseXY(), (TPoint{40, 80})); }, "GetMousePosition"},
      {[&] { EXPECT_TRUE(target.MousePressed(EMouseButton::MIDDLE)); }, "IsMouseButtonHeld(2)"},
      {[&] { EXPECT_FALSE(target.MousePressed(EMouseButton::SCROLL_DOWN)); }, "IsMouseButtonHeld(5)"},
      {[&] { target.KeyDown(EKeyCode::A); }, "HoldKey(65)"},
      {[&] { target.KeyUp(EKeyCode::B); }, "ReleaseKey(66)"},
      {[&] { EXPECT_TRUE(target.KeyPressed(EKeyCode::B)); }, "IsKeyHeld(66)"},
      {[&] { target.KeySend("ab"); }, "SendString(ab,timed)"},
  };
  for (const TInput& input : inputs) {
    input.Call();
    // Taking the log after each call also catches an export called in excess.
    EXPECT_EQ(TakeLog(lib), input.Logged + "\n");
  }
  // The library offers nothing for focusing, so the target raises an error that names its kind.
  EXPECT_EQ(RaisedBy([&] { target.Focus(); }), "Target \"KOVA\" cannot Focus");
  target.SetDesktop();
  EXPECT_EQ(TakeLog(lib), "");  // ReleaseTarget, GetTargetPosition and GetKeyCode stay uncalled
}

TEST(KOVATarget, RefreshPrefersBoundsThenExThenPlain) {
  TAVIK_REQUIRE_DISPLAY();
  struct TCase {
    const char* Lib;
    std::string Refresh;
    uint8_t Red;  // 9 only from the buffer UpdateImageBufferEx hands out
  };
  const TCase cases[] = {
      {TARGET_TEST_KOVA_FULL, "UpdateImageBufferBounds(3,4,4,5)", 7},
      {TARGET_TEST_KOVA_EX, "UpdateImageBufferEx", 9},
      {TARGET_TEST_KOVA_PLAIN, "UpdateImageBuffer", 7},
  };
  for (const TCase& c : cases) {
    TTavikTarget target;
    target.SetKOVA(c.Lib, "");
    TakeLog(c.Lib);
    // A single pixel, which the bounds refresh sees as (3,4,4,5).
    auto image = target.GetImage({3, 4, 3, 4});
    EXPECT_EQ(TakeLog(c.Lib), "GetTargetDimensions\n" + c.Refresh + "\nGetTargetDimensions\n") << c.Lib;
    ASSERT_EQ(image->Width(), 1);
    // Blue is x = 3, green is y = 4 and red sits in the lowest byte, so the first buffer gives
    // 0x030407.
    EXPECT_EQ(image->GetPixel(0, 0), TColor(c.Red | (4 << 8) | (3 << 16))) << c.Lib;
  }
}

// An export that is absent turns its operation into a no-op or a zero result, not an error.
TEST(KOVATarget, OnlyARequestGivesAnEmptyTargetThatDoesNothing) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  target.SetKOVA(TARGET_TEST_KOVA_REQUEST, "a b");
  EXPECT_EQ(TakeLog(TARGET_TEST_KOVA_REQUEST), "RequestTarget(a b)\n");
  EXPECT_EQ(target.Width(), 0);
  EXPECT_EQ(target.Height(), 0);
  EXPECT_EQ(target.KOVATarget().Buffer, nullptr);
  target.MouseTeleport({1, 2});
  target.MouseClick(EMouseButton::LEFT);
  target.MouseScroll(3);
  target.KeyDown(EKeyCode::A);
  target.KeyUp(EKeyCode::A);
  target.KeySend("x");
  EXPECT_FALSE(target.MousePressed(EMouseButton::LEFT));
  EXPECT_FALSE(target.KeyPressed(EKeyCode::A));
  EXPECT_EQ(target.MouseXY(), (TPoint{0, 0}));
  // Reached through a client area: without the library's dimensions there
  // are no rows to hand out.
  target.CustomClientArea = {0, 0, 5, 5};
  EXPECT_EQ(target.GetImage()->Width(), 0);
  // Nothing above asked for the target a second time.
  EXPECT_EQ(TakeLog(TARGET_TEST_KOVA_REQUEST), "");
}

TEST(KOVATarget, SetUpErrorsArePlainAndLeaveNoOperations) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  const struct {
    const char* Lib;
    const char* Args;
    std::string Message;
  } cases[] = {
      {TARGET_TEST_NOEXPORTS, "", "KOVA: RequestTarget not exported"},
      {TARGET_TEST_KOVA_FULL, "nil", "KOVA: RequestTarget returned nil"},
      {"/no/such/folder/kova.so", "", "SetTargetKOVA: Plugin \"/no/such/folder/kova.so\" not found"},
  };
  for (const auto& c : cases) {
    // Starts each case from another kind, so that the KOVA kind found below comes from the failed
    // call itself.
    target.SetDesktop();
    EXPECT_EQ(RaisedBy([&] { target.SetKOVA(c.Lib, c.Args); }), c.Message);
    EXPECT_THROW(target.SetKOVA(c.Lib, c.Args), std::runtime_error);  // a plain exception
    EXPECT_EQ(target.Kind(), ETavikTargetKind::KOVA);
    // Unlike a library that exports only the request, which answers (0, 0), a failed set-up leaves
    // no operation to call, so asking raises.
    EXPECT_EQ(RaisedBy([&] { target.MouseXY(); }), "Target \"KOVA\" cannot MousePosition");
  }
}
