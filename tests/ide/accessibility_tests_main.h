// The main of a test program whose tests need Qt's accessibility active on
// a bus of its own (accessibility_bus.h). Sets BusStarted when the bus came
// up and Active when the application's bridge is on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"
#include "tests/ide/accessibility_bus.h"

inline int RunTestsOnAnAccessibilityBus(int argc, char** argv, bool& BusStarted, bool& Active) {
  ::testing::InitGoogleTest(&argc, argv);
  // The bus comes before the application, which finds it as it starts.
  std::optional<TAccessibilityBus> bus;
  if (std::getenv("DISPLAY") != nullptr) {
    BusStarted = bus.emplace().Started();
    qputenv("QT_QPA_PLATFORM", "xcb");
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  gui::EnsureApplication();
  TavikComponentTheme = new TTavikComponentTheme();
  Active = BusStarted && TAccessibilityBus::WaitUntilActive();
  const int result = RUN_ALL_TESTS();
  delete TavikComponentTheme;
  TavikComponentTheme = nullptr;
  return result;
}
