// The one colour theme every owner-drawn control paints from, and the
// shared record every scroll bar reads its look and feel from.
#pragma once

#include <cstdint>

#include "image/colormath.h"  // TColor, $00BBGGRR

struct TTavikScrollBarTheme {
  TColor ColorCorner = 0xF0F0F0;
  TColor ColorTrack = 0xE0E0E0;
  TColor ColorThumbBorder = 0x808080;
  TColor ColorThumbFill = 0xC0C0C0;
  TColor ColorThumbFillOver = 0xD0D0D0;
  TColor ColorThumbFillPressed = 0xA0A0A0;
  TColor ColorThumbDecor = 0x808080;
  TColor ColorArrowBorder = 0x808080;
  TColor ColorArrowFill = 0xC0C0C0;
  TColor ColorArrowFillOver = 0xD0D0D0;
  TColor ColorArrowFillPressed = 0xA0A0A0;
  TColor ColorArrowSign = 0x404040;
  int BarSize = 14;
  int ThumbMinSize = 8;
  int ArrowSize = 2;
  bool ThumbRounded = true;
  // A click beside the thumb jumps to the value under the pointer instead
  // of paging.
  bool ClickJumps = false;
};

// The record all scroll bars share; the theme and the settings change it.
TTavikScrollBarTheme& ScrollBarTheme();

class TTavikComponentTheme {
public:
  TTavikComponentTheme();

  int GetScrollBarSize() const { return ScrollBarTheme().BarSize; }
  int GetScrollBarArrowSize() const { return ScrollBarTheme().ArrowSize; }

  TColor ColorBackground;
  TColor ColorFrame;
  TColor ColorActive;
  TColor ColorControl;
  TColor ColorPopup;
  TColor ColorFont;
  TColor ColorLine;
};

// Exists from start-up stage 4 (priority 20, before the settings store,
// which takes its scroll-bar defaults from it) to stage 5.
extern TTavikComponentTheme* TavikComponentTheme;

// Called by the program entry so the start-up entries are linked in.
void RegisterTavikComponentTheme();

// A script process has no start-up stages: the first themed control it makes
// calls this for a theme that lasts the rest of the process.
void EnsureTavikComponentTheme();
