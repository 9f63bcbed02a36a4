/*
 * Answers screen queries from the override when one is set, else from Qt's primary screen, else
 * from fixed defaults of 96 PPI and 1024 by 768.
 */
#include "ide/controls/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

int OverriddenPPI = 0;
QRect OverriddenWorkArea;

// Without an application object there is no screen to ask, so callers get null and use their
// defaults.
QScreen* PrimaryScreen() { return QGuiApplication::instance() ? QGuiApplication::primaryScreen() : nullptr; }

}  // namespace

int ScreenPPI() {
  if (OverriddenPPI > 0) return OverriddenPPI;
  QScreen* screen = PrimaryScreen();
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

QRect ScreenWorkArea() {
  if (!OverriddenWorkArea.isEmpty()) return OverriddenWorkArea;
  QScreen* screen = PrimaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void SetScreenPPI(int PPI) { OverriddenPPI = PPI; }
void SetScreenWorkArea(const QRect& Area) { OverriddenWorkArea = Area; }

// A length of 3 at 144 PPI is 4.5 and gives 5; -3 gives -5.
int Scale96ToScreen(int Length) {
  return static_cast<int>(std::lround(static_cast<double>(Length) * ScreenPPI() / 96.0));
}
