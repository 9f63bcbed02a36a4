// Font sizes of controls and the installed fixed-pitch families.
#pragma once

#include <string>

#include "core/base.h"

class QWidget;

// round(|PixelHeight| × 72 / PPI) + Increment, halves to even.
int FontSizeFromPixelHeight(int PixelHeight, int PPI, int Increment);
// The point size of the control's font at the screen's PPI, plus Increment.
int GetFontSize(const QWidget* Control, int Increment = 0);
// True when a fixed-pitch family of that name is installed; '' is False.
bool FontExists(const std::string& Name);
// Every installed fixed-pitch family once, sorted regardless of case.
TStringArray GetFixedPitchFonts();
