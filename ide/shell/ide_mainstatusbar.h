// The main window's four-panel status bar: mouse position, the current
// script's state or running time, the caret, and a free text.
#pragma once

#include <memory>
#include <vector>

class QTimer;
class TManagedEvent;
class TTavikStatusBar;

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
