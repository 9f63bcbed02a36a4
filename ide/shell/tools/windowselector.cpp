#include "ide/shell/tools/windowselector.h"

#include <QApplication>
#include <QWidget>
#include <chrono>
#include <thread>

#include "core/base.h"
#include "ide/controls/dialog.h"
#include "ide/ide_events.h"
#include "ide/shell/ide_maintoolbar.h"
#include "target/platform/process.h"
#include "target/platform/windowhandle.h"

TTavikWindowSelector* TavikWindowSelector = nullptr;

std::array<QRect, 4> HighlightBarBounds(const TBox& B) {
  const int width = B.X2 - B.X1, height = B.Y2 - B.Y1;
  return {QRect(B.X1 - 3, B.Y1 - 3, 3, height + 6), QRect(B.X2, B.Y1 - 3, 3, height + 6),
          QRect(B.X1, B.Y1 - 3, width, 3), QRect(B.X1, B.Y2, width, 3)};
}

TWindowHighlighter::TWindowHighlighter() {
  for (auto& bar : Bars) {
    bar = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                 Qt::WindowDoesNotAcceptFocus);
    bar->setAttribute(Qt::WA_ShowWithoutActivating);
    bar->setStyleSheet("background-color: #008000;");
    bar->setGeometry(0, 0, 0, 0);
    bar->show();
    OwnWindows.push_back(bar->winId());
  }
}

TWindowHighlighter::~TWindowHighlighter() = default;

void TWindowHighlighter::Highlight(TWindowHandle Window) {
  const auto bounds = HighlightBarBounds(WindowGetBounds(Window));
  for (size_t i = 0; i < Bars.size(); i++) Bars[i]->setGeometry(bounds[i]);
}

TWindowHandle TWindowHighlighter::WindowAtCursor() const { return GetWindowAtCursor(OwnWindows); }

void TTavikWindowSelector::Report(TWindowHandle Window) {
  const int32_t pid = static_cast<int32_t>(WindowGetPID(Window));
  const TBox b = WindowGetBounds(Window);
  OutputLine(EOutputLineFlag::FOCUS, "Window Selected: %d", Window);
  OutputLine(EOutputLineFlag::FOCUS, " - Dimensions: %dx%d", b.X2 - b.X1, b.Y2 - b.Y1);
  OutputLine(EOutputLineFlag::FOCUS, " - PID: %d (%s)", pid, IsProcess64Bit(pid) ? "64 bit" : "32 bit");
  OutputLine(EOutputLineFlag::FOCUS, " - Title: \"%s\"", WindowGetTitle(Window));
  OutputLine(EOutputLineFlag::FOCUS, " - ClassName: \"%s\"", WindowGetClassName(Window));
  OutputLine(EOutputLineFlag::FOCUS, " - Executable: \"%s\"", GetProcessPath(pid));
  SetToolbarSelectedWindow(Window, pid);
  if (TavikIDEEvents) TavikIDEEvents->Notify(ETavikIDEEvent::TARGET_SELECTED, nullptr);
}

void TTavikWindowSelector::Select() {
  try {
    TWindowHighlighter highlighter;
    TWindowHandle last = 0;
    while (NativeInterface().MousePressed(EMouseButton::LEFT)) {
      const TWindowHandle w = highlighter.WindowAtCursor();
      if (w != 0 && w != last) {
        highlighter.Highlight(w);
        last = w;
      }
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    if (last != 0 && WindowIsValid(last)) Report(last);
  } catch (const std::exception& e) {
    TavikMessageDlg("Target Selector", Format("Exception occurred while selecting target %s", e.what()));
  }
}
