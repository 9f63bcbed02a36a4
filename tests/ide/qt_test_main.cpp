// The main of the Qt test binaries: the widget layer's application object
// (it lives until the process ends) and the theme.
#include <gtest/gtest.h>

#include "ide/controls/component_theme.h"
#include "ide/widgets/gui_application.h"

int main(int argc, char** argv) {
  gui::EnsureApplication();
  ::testing::InitGoogleTest(&argc, argv);
  TavikComponentTheme = new TTavikComponentTheme();
  const int result = RUN_ALL_TESTS();
  delete TavikComponentTheme;
  TavikComponentTheme = nullptr;
  return result;
}
