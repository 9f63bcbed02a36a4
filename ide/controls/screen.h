// What the controls need of the screen: its pixels per inch, the work area,
// and lengths given at 96 PPI scaled to it. Tests set both values so sizes
// can be checked for screens this machine does not have.
#pragma once

#include <QRect>

int ScreenPPI();
QRect ScreenWorkArea();
// 0 (or an empty rectangle) goes back to the real screen's value.
void SetScreenPPI(int PPI);
void SetScreenWorkArea(const QRect& Area);

// Length × PPI / 96, halves rounded away from zero.
int Scale96ToScreen(int Length);
