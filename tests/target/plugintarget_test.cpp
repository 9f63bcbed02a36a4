// The PLUGIN kind against small C libraries that log every call.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "tests/image/raised_by.h"

#include <cstdlib>
#include <regex>
#include <stdexcept>
#include <thread>

#include "core/env.h"
#include "core/fs.h"
#include "image/image.h"
#include "target/externalcanvas.h"
#include "target/target.h"
#include "x11_fixture.h"

namespace {

// The test's side of a library the target loads: the same handle, for the
// log and the test hooks.
struct TLibrary {
  // dlopen on a library that is already loaded returns the same instance with the same static
  // data, so the log and size reached from here are those the target works with. Nothing closes
  // the handle, which lets copies of this struct share it.
  explicit TLibrary(const char* Path) : Path(Path), Handle(dlopen(Path, RTLD_NOW)) {}
  template <class F>
  F* Hook(const char* Name) const {
    // F is a plain function type such as void(int32_t, int32_t). dlsym knows only names, so a
    // signature that differs from the C definition would go unnoticed until the call.
    auto* f = reinterpret_cast<F*>(dlsym(Handle, Name));
    if (!f) throw std::runtime_error(std::string("no test hook ") + Name);
    return f;
  }
  std::string TakeLog() const {
    // The library hands over a heap copy that the caller must free. Taking the log also empties
    // it, so each check sees just the lines since the previous one.
    char* text = Hook<char*()>("TestTakeLog")();
    std::string log = text;
    std::free(text);
    return log;
  }
  const char* Path;
  void* Handle;
};

// The canvas routines of the host table, enough for the plugin to make its
// debug canvas (slots 17 to 22; the others stay empty).
struct TCanvasRoutines {
  // The plugin reads this table by position through its own struct, so these 17 pointers must come
  // first and the members after them must keep their order. Moving one would make the plugin call
  // the wrong routine.
  void* Other[17] = {};
  void* (*Create)(bool) = [](bool autoUpdate) -> void* {
    auto* canvas = new TTavikExternalCanvas;
    canvas->FreeOnTerminate = true;
    // The plugin passes false only for the argument "fixed", which is how a test gets a canvas
    // that does not follow the size.
    canvas->AutoResize = autoUpdate;
    return canvas;
  };
  void (*SetMemory)(void*, void*, int32_t, int32_t) = [](void* c, void* data, int32_t w, int32_t h) {
    static_cast<TTavikExternalCanvas*>(c)->SetMemory(static_cast<TColorBGRA*>(data), w, h);
  };
  void (*SetSize)(void*, int32_t, int32_t) = [](void* c, int32_t w, int32_t h) {
    static_cast<TTavikExternalCanvas*>(c)->Resize(w, h);
  };
  void (*SetUserData)(void*, void*) = [](void* c, void* d) { static_cast<TTavikExternalCanvas*>(c)->UserData = d; };
  void* (*GetUserData)(void*) = [](void* c) { return static_cast<TTavikExternalCanvas*>(c)->UserData; };
  void (*SetName)(void*, const char*) = [](void* c, const char* n) { static_cast<TTavikExternalCanvas*>(c)->Name = n; };
};
// The plugin stores the address it gets at registration and calls through it later, so the table
// needs static lifetime.
const TCanvasRoutines CanvasRoutines;

const TLibrary& Full() {
  static const TLibrary lib = [] {
    TLibrary l(TARGET_TEST_PLUGIN);
    // Registration happens once, on the first call of Full, and must come before a request with a
    // debug image, because the plugin makes its canvas through this table.
    l.Hook<void(void*, const void*)>("RegisterTavikPlugin")(nullptr, &CanvasRoutines);
    return l;
  }();
  return lib;
}

// Red is the lowest byte, matching the plugin's B = x, G = y, R = 7: (10, 5) gives 0x0A0507. The
// plugin keeps one byte for each coordinate, so this holds for coordinates below 256.
TColor PatternColor(int32_t X, int32_t Y) { return 7 | (Y << 8) | (X << 16); }

}  // namespace

TEST(PluginTarget, CapturesFindsAndDrivesThroughTheExports) {
  TAVIK_REQUIRE_DISPLAY();
  const TLibrary& lib = Full();
  TTavikTarget target;
  // The log is shared by all users of the library, so lines left by an earlier test are dropped
  // first.
  lib.TakeLog();
  target.SetPlugin(lib.Path, "");
  EXPECT_EQ(lib.TakeLog(), "Request()\n");  // an empty text, never nil
  const std::string file = TTavikPath::PathExtractRelative(TavikEnv::TavikPath, lib.Path);
  EXPECT_TRUE(std::regex_match(target.ToString(),
                               std::regex("[0-9A-F]{16} - PLUGIN: File=\"" + file + "\" Target=[0-9A-F]{16}")))
      << target.ToString();
  EXPECT_NE(target.PluginTarget().Target, nullptr);

  EXPECT_TRUE(target.IsValid());
  // These bounds include their last pixel: a target of 100 by 50 ends at (99, 49).
  EXPECT_EQ(target.Bounds(), (TBox{0, 0, 99, 49}));
  // The inclusive box 10..19 by 5..14 becomes a request for 10 by 10 pixels. The plugin answers
  // with a pointer into its full picture and a row width of 100, so pixel (9, 9) is right only if
  // rows are stepped by 100, not 10.
  auto part = target.GetImage({10, 5, 19, 14});
  ASSERT_EQ(part->Width(), 10);
  EXPECT_EQ(part->GetPixel(0, 0), PatternColor(10, 5));
  EXPECT_EQ(part->GetPixel(9, 9), PatternColor(19, 14));
  auto whole = target.GetImage();
  // Within 100 by 50 no two pixels share a colour, so exactly one point can match.
  EXPECT_EQ(whole->FindColor(PatternColor(13, 21), 0), (TPointArray{{13, 21}}));
  EXPECT_EQ(lib.TakeLog(),
            "GetDimensions\nGetDimensions\nGetImageData(10,5,10,10)\nGetDimensions\nGetImageData(0,0,100,50)\n");

  struct TInput {
    std::function<void()> Call;
    std::string Logged;
  };
  // Buttons and keys reach the plugin as plain numbers. It answers true only for button 3 and key
  // 65, so each query is tried with both outcomes. "timed" needs all 4 * 8 = 32 durations of the
  // text to be above zero.
  const TInput inputs[] = {
      {[&] { target.MouseTeleport({3, 4}); }, "MouseTeleport(3,4)"},
      {[&] { target.MouseDown(EMouseButton::LEFT); }, "MouseDown(1)"},
      {[&] { target.MouseUp(EMouseButton::RIGHT); }, "MouseUp(3)"},
      {[&] { target.MouseDown(EMouseButton::MIDDLE); }, "MouseDown(2)"},
      {[&] { target.MouseUp(EMouseButton::SCROLL_UP); }, "MouseUp(4)"},
      {[&] { target.MouseDown(EMouseButton::SCROLL_DOWN); }, "MouseDown(5)"},
      {[&] { target.MouseScroll(-3); }, "MouseScroll(-3)"},
      {[&] { target.KeyDown(EKeyCode::A); }, "KeyDown(65)"},
      {[&] { target.KeyUp(EKeyCode::RETURN); }, "KeyUp(13)"},
      {[&] { target.KeySend("hi there"); }, "KeySend(hi there,8,timed)"},
      {[&] { EXPECT_TRUE(target.MousePressed(EMouseButton::RIGHT)); }, "MousePressed(3)"},
      {[&] { EXPECT_FALSE(target.MousePressed(EMouseButton::LEFT)); }, "MousePressed(1)"},
      {[&] { EXPECT_EQ(target.MouseXY(), (TPoint{11, 12})); }, "MousePosition"},
      {[&] { EXPECT_TRUE(target.KeyPressed(EKeyCode::A)); }, "KeyPressed(65)"},
      {[&] { EXPECT_FALSE(target.KeyPressed(EKeyCode::B)); }, "KeyPressed(66)"},
  };
  for (const TInput& input : inputs) {
    input.Call();
    // An exact match shows that one call on the target leads to a single call of the export.
    EXPECT_EQ(lib.TakeLog(), input.Logged + "\n");
  }
  EXPECT_EQ(RaisedBy([&] { target.IsFocused(); }), "Target \"PLUGIN\" cannot IsFocused");
  EXPECT_EQ(RaisedBy([&] { target.Focus(); }), "Target \"PLUGIN\" cannot Focus");

  // The same name again: the library loaded once, a new request.
  void* lib1 = target.PluginTarget().Lib;
  target.SetPlugin(lib.Path, "again");
  EXPECT_EQ(target.PluginTarget().Lib, lib1);
  EXPECT_EQ(lib.TakeLog(), "Request(again)\n");
  target.SetDesktop();
  EXPECT_EQ(lib.TakeLog(), "");  // Release is never called
}

TEST(PluginTarget, MissingExportsAreReportedAtFirstUse) {
  TAVIK_REQUIRE_DISPLAY();
  TLibrary lib(TARGET_TEST_PLUGIN_MINIMAL);
  TTavikTarget target;
  target.SetPlugin(lib.Path, "x");
  // Set-up and capture succeed with just the three exports this library has; the others are missed
  // only when an operation needs them.
  EXPECT_EQ(target.GetImage({0, 0, 1, 1})->GetPixel(1, 1), PatternColor(1, 1));
  struct TMissing {
    std::function<void()> Call;
    const char* Export;
  };
  // MouseClick has no export of its own: it fails on its first step, MouseDown.
  const TMissing missing[] = {
      {[&] { target.MouseTeleport({1, 1}); }, "MouseTeleport"},
      {[&] { target.MouseClick(EMouseButton::LEFT); }, "MouseDown"},
      {[&] { target.MouseUp(EMouseButton::LEFT); }, "MouseUp"},
      {[&] { target.MouseXY(); }, "MousePosition"},
      {[&] { target.MousePressed(EMouseButton::LEFT); }, "MousePressed"},
      {[&] { target.MouseScroll(1); }, "MouseScroll"},
      {[&] { target.KeyDown(EKeyCode::A); }, "KeyDown"},
      {[&] { target.KeyUp(EKeyCode::A); }, "KeyUp"},
      {[&] { target.KeySend("a"); }, "KeySend"},
      {[&] { target.KeyPressed(EKeyCode::A); }, "KeyPressed"},
  };
  for (const TMissing& m : missing)
    EXPECT_EQ(RaisedBy(m.Call),
              std::string("TavikPluginTarget: \"TavikPluginTarget_") + m.Export + "\" is not exported");
  TTavikExternalCanvas* canvas = nullptr;
  // Asking for a debug image needs its export during set-up, so here SetPlugin itself raises the
  // error.
  EXPECT_EQ(RaisedBy([&] { target.SetPlugin(lib.Path, "", canvas); }),
            "TavikPluginTarget: \"TavikPluginTarget_RequestWithDebugImage\" is not exported");
}

TEST(PluginTarget, FailedSetUpLeavesAPluginTargetWithoutOperations) {
  TAVIK_REQUIRE_DISPLAY();
  TTavikTarget target;
  EXPECT_EQ(RaisedBy([&] { target.SetPlugin(TARGET_TEST_NOEXPORTS, ""); }),
            "TavikPluginTarget: \"TavikPluginTarget_Request\" is not exported");
  // The kind changes even though the set-up failed, so later calls name PLUGIN in their errors
  // instead of reaching the previous target.
  EXPECT_EQ(target.Kind(), ETavikTargetKind::PLUGIN);
  EXPECT_EQ(RaisedBy([&] { target.Width(); }), "Target \"PLUGIN\" cannot GetDimensions");
  try {
    target.SetPlugin("/no/such/folder/plugin.so", "");
    ADD_FAILURE() << "loaded a missing library";
  } catch (const ETavikException&) {
    ADD_FAILURE() << "a loading error is a plain exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "LoadPluginTarget: Plugin \"/no/such/folder/plugin.so\" not found");
  }
  EXPECT_EQ(RaisedBy([&] { target.MouseXY(); }), "Target \"PLUGIN\" cannot MousePosition");
}

TEST(PluginTarget, DebugCanvasFollowsTheTargetSizeUntilTheKindChanges) {
  TAVIK_REQUIRE_DISPLAY();
  const TLibrary& lib = Full();
  auto setDimensions = lib.Hook<void(int32_t, int32_t)>("TestSetDimensions");
  // Starting from an empty size means that the 60 by 40 seen later can only have come from the
  // resizing thread. The size lives in the shared library, so it outlasts this target.
  setDimensions(0, 0);
  TTavikTarget target;
  TTavikExternalCanvas* canvas = nullptr;
  target.SetPlugin(lib.Path, "auto", canvas);
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas, lib.Hook<void*()>("TestCanvas")());
  EXPECT_TRUE(canvas->AutoResize);
  EXPECT_EQ(canvas->Name, "debug canvas");
  ASSERT_NE(target.PluginTarget().DebugImageThread, nullptr);
  canvas->SetDoubleBuffered(true);  // a canvas over the plugin's memory could not follow
  setDimensions(60, 40);
  EXPECT_TRUE(WaitUntil([&] { return canvas->Width() == 60 && canvas->Height() == 40; }, 10000));
  // While this thread holds the canvas the resize waits, and changing the
  // target does not wait for a thread that waits for the canvas.
  canvas->BeginUpdate();
  setDimensions(70, 30);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(canvas->Width(), 60);
  // Joining the thread here would deadlock: it may be waiting for the canvas, which this thread
  // gives back only with EndUpdate.
  target.SetKOVA(TARGET_TEST_KOVA_REQUEST, "");
  canvas->EndUpdate();
  delete canvas;

  target.SetPlugin(lib.Path, "auto", canvas);
  ASSERT_NE(target.PluginTarget().DebugImageThread, nullptr);

  target.SetDesktop();
  EXPECT_EQ(target.PluginTarget().DebugImageThread, nullptr);
  // Clears what the thread logged while it ran, so that a line appearing during the sleep would
  // prove it is still asking.
  lib.TakeLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(lib.TakeLog(), "");  // the thread asks no more
  delete canvas;

  // Puts back the library's initial size, which the width check at the end of this test relies on.
  setDimensions(100, 50);
  target.SetPlugin(lib.Path, "fixed", canvas);
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->AutoResize);
  EXPECT_EQ(target.PluginTarget().DebugImageThread, nullptr);
  delete canvas;
  // The plugin returns no canvas for "none", so the pointer to the one just deleted is overwritten
  // with null and there is nothing to free.
  target.SetPlugin(lib.Path, "none", canvas);
  EXPECT_EQ(canvas, nullptr);
  EXPECT_EQ(target.PluginTarget().DebugImageThread, nullptr);

  // A canvas freed first stops its thread; the target lives on.
  target.SetPlugin(lib.Path, "auto", canvas);
  ASSERT_NE(target.PluginTarget().DebugImageThread, nullptr);
  delete canvas;
  // Unlike a change of kind, freeing the canvas leaves the thread object with the target, so it
  // can still be asked whether it has finished.
  EXPECT_TRUE(target.PluginTarget().DebugImageThread->Finished());
  EXPECT_EQ(target.Width(), 100);
  // How often the thread asked for the size depends on timing, so only the complaint about a wrong
  // handle is searched for.
  EXPECT_EQ(lib.TakeLog().find("wrong target"), std::string::npos);
}
