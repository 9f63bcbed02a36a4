// The main window's four-panel status bar: mouse position, the current
// script's state or running time, the caret, and a free text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QTimer;
class TManagedEvent;
class TTavikStatusBar;

// What the mouse logger (built above the shell) sends with
// MOUSELOGGER_CHANGE: the pointer relative to the target, (-1, -1) while the
// target is hidden, and whether F1 was held when it was taken.
struct TMouseLoggerReport {
  int32_t X = -1, Y = -1;
  bool HotkeyDown = false;
};

class TTavikMainStatusBar {
public:
  TTavikMainStatusBar();
  ~TTavikMainStatusBar();

  TTavikStatusBar* StatusBar;
  QTimer* IdleTimer;

private:
  std::vector<std::unique_ptr<TManagedEvent>> FEvents;
};

extern TTavikMainStatusBar* TavikMainStatusBar;
void RegisterTavikMainStatusBar();
