// The program entry: one executable is a help printer, a writer of
// declaration dumps, a headless script process or the IDE, decided once from
// the command line.
#pragma once

#include <cstdint>

#include "core/base.h"
#include "host/processkind.h"

// Number and date formatting of the whole process, whatever the user's
// locale: every "%.2f" prints a point.
struct TTavikFormatSettings {
  char ThousandSeparator;
  char DecimalSeparator;
  char DateSeparator;
  char TimeSeparator;
};
constexpr TTavikFormatSettings TavikFormatSettings{',', '.', '-', ':'};
// Makes the C and C++ number formatting use the settings' decimal point;
// called after the GUI toolkit (which adopts the user's locale) starts and
// before anything formats a number.
void ApplyFormatSettings();

// The 18 lines "--help" prints.
const TStringArray& UsageText();

// The whole program; returns the process's exit code. The IDE's road is
// the program's to give (the executable opens the GUI library for it).
using TIDEEntry = int (*)();
int TavikMain(const TStringArray& arguments, TIDEEntry ide = nullptr);
