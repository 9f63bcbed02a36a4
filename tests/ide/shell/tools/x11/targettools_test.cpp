// The target tools against the helper window (quadrants red, green, blue,
// white from the top left) under the test display.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <chrono>

#include "core/base.h"
#include "ide/shell/ide_maintoolbar.h"
#include "ide/shell/tools/areaselector.h"
#include "ide/shell/tools/colorpicker.h"
#include "ide/shell/tools/windowselector.h"
#include "target/platform/windowhandle.h"
#include "tests/target/x11_fixture.h"

namespace {

// Collects the output lines for the life of the object.
struct TOutput {
  TOutput() {
    OutputLineHook = [this](const std::string& Line) { Lines.push_back(Line); };
  }
  ~TOutput() { OutputLineHook = nullptr; }
  bool Has(const std::string& Text) const {
    for (const std::string& line : Lines)
      if (line.find(Text) != std::string::npos) return true;
    return false;
  }
  std::string All() const {
    std::string all;
    for (const std::string& line : Lines) all += line + "\n";
    return all;
  }
  std::vector<std::string> Lines;
};

void Key(QWidget* Target, int Code) {
  QKeyEvent press(QEvent::KeyPress, Code, Qt::NoModifier);
  QApplication::sendEvent(Target, &press);
}

class TargetTools : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || QApplication::platformName() != "xcb") GTEST_SKIP() << "no X display";
  }
  void TearDown() override { SetToolbarSelectedWindow(0, 0); }
};

TEST_F(TargetTools, WindowSelectorReportsAndFramesFromOutside) {
  TTestWindow window("Tavik Selector Target", {"--x", "100", "--y", "50", "--width", "640", "--height", "480"});
  TOutput output;
  TTavikWindowSelector::Report(window.Window);
  EXPECT_TRUE(output.Has(Format("Window Selected: %d", window.Window))) << output.All();
  EXPECT_TRUE(output.Has(" - Dimensions: 640x480")) << output.All();
  EXPECT_TRUE(output.Has(" - Title: \"Tavik Selector Target\"")) << output.All();
  EXPECT_EQ(ToolbarSelectedWindow(), window.Window);
  EXPECT_EQ(ToolbarSelectedWindowPID(), int32_t(WindowGetPID(window.Window)));

  TWindowHighlighter highlighter;
  highlighter.Highlight(window.Window);
  const TBox b = WindowGetBounds(window.Window);
  EXPECT_EQ(highlighter.Bars[0]->geometry(), QRect(b.X1 - 3, b.Y1 - 3, 3, 486));
  EXPECT_EQ(highlighter.Bars[3]->geometry(), QRect(b.X1, b.Y2, 640, 3));
  // Over the frame itself the window found is never one of the bars.
  QApplication::processEvents();
  NativeInterface().MouseTeleport(GetDesktopWindow(), {b.X1 - 2, b.Y1 + 100});
  const TWindowHandle under = highlighter.WindowAtCursor();
  for (TWindowHandle own : highlighter.OwnWindows) EXPECT_NE(under, own);
}

TEST_F(TargetTools, AreaSelectorPrintsRelativeToTheTarget) {
  TTestWindow window("Tavik Area Target");
  SetToolbarSelectedWindow(window.Window, 0);
  const TBox b = WindowGetBounds(window.Window);
  TTavikAreaSelector selector;
  selector.Form = new TAreaSelectorForm();
  selector.Form->setGeometry(b.X1 + 10, b.Y1 + 20, 100, 50);
  TOutput output;
  QTimer::singleShot(200, [&] { Key(selector.Form, Qt::Key_Escape); });
  selector.Select();
  EXPECT_TRUE(output.Has("Area picked: [10, 20, 110, 70]")) << output.All();
}

TEST_F(TargetTools, PickerReportsThePixelUnderThePointer) {
  TTestWindow window("Tavik Picker Target");
  SetToolbarSelectedWindow(window.Window, 0);
  TTavikColorPicker picker;
  TOutput output;
  // Once the capture shows, the pointer goes over the blue quadrant and
  // Enter confirms.
  QTimer::singleShot(300, [&] { NativeInterface().MouseTeleport(window.Window, {20, 150}); });
  // Arrow keys nudge the pointer one pixel per press.
  QTimer::singleShot(600, [&] {
    Key(picker.Form, Qt::Key_Right);
    Key(picker.Form, Qt::Key_Right);
    Key(picker.Form, Qt::Key_Down);
  });
  // Enter once the last move has reached the picker (or after ten seconds).
  QTimer confirm;
  const auto start = std::chrono::steady_clock::now();
  QObject::connect(&confirm, &QTimer::timeout, [&] {
    if (picker.Point == TPoint{22, 151} || std::chrono::steady_clock::now() - start > std::chrono::seconds(10)) {
      confirm.stop();
      Key(picker.Form, Qt::Key_Return);
    }
  });
  confirm.start(50);
  picker.Pick();
  EXPECT_TRUE(output.Has("Color picked: $FF0000 at (22, 151)")) << output.All();

  // Escape after a pick reports nothing.
  output.Lines.clear();
  QTimer::singleShot(300, [&] { Key(picker.Form, Qt::Key_Escape); });
  picker.Pick();
  EXPECT_TRUE(output.Lines.empty()) << output.All();
}

}  // namespace
