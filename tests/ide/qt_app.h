// The one application object a Qt test binary needs (offscreen unless the
// test runs under the X11 display).
#pragma once

#include <QApplication>

inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "tavik_test";
  static char* argv[] = {name, nullptr};
  static QApplication app(argc, argv);
  return app;
}
