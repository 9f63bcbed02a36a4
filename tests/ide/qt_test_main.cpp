// The main of the Qt test binaries: one application object that outlives
// every test and goes before the process's own statics do.
#include <gtest/gtest.h>

#include <QApplication>

#include "ide/controls/component_theme.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  TavikComponentTheme = new TTavikComponentTheme();
  const int result = RUN_ALL_TESTS();
  delete TavikComponentTheme;
  TavikComponentTheme = nullptr;
  return result;
}
