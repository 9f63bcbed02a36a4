/*
 * Holds the dark colour set for the controls and the scroll bar record they share, and ties the
 * theme's life to the program's start-up and shut-down stages or, without stages, to the process.
 * Building a theme also overwrites the shared scroll bar record.
 */
#include "ide/controls/component_theme.h"

#include "core/initializations.h"
#include "core/settings.h"
#include "ide/controls/fonthelpers.h"

TTavikComponentTheme* TavikComponentTheme = nullptr;

TTavikScrollBarTheme& ScrollBarTheme() {
  // Built on the first call, so it is ready whatever order start-up code runs in.
  static TTavikScrollBarTheme theme;
  return theme;
}

TTavikComponentTheme::TTavikComponentTheme()
    : ColorBackground(0x1C1E1E),
      ColorFrame(0x262628),
      ColorActive(0x854F31),
      ColorControl(0x414346),
      ColorPopup(0x2D2E2F),
      ColorFont(0xF2F2F2),
      ColorLine(0x657076) {
  // The colours above are already set when the body runs, so the record can copy them. ArrowSize
  // is not set here and keeps its value.
  TTavikScrollBarTheme& bar = ScrollBarTheme();
  bar.ColorCorner = ColorFrame;
  bar.ColorTrack = ColorPopup;
  for (TColor* c : {&bar.ColorThumbBorder, &bar.ColorThumbFill, &bar.ColorThumbFillOver, &bar.ColorThumbFillPressed,
                    &bar.ColorThumbDecor, &bar.ColorArrowBorder, &bar.ColorArrowFill, &bar.ColorArrowFillOver,
                    &bar.ColorArrowFillPressed})
    *c = ColorControl;
  bar.ColorArrowSign = ColorLine;
  bar.BarSize = 18;
  bar.ThumbMinSize = 24;
  bar.ThumbRounded = false;
  bar.ClickJumps = true;
}

namespace {

void CreateComponentTheme() {
  TavikComponentTheme = new TTavikComponentTheme();
  TavikSettingsPlatform.ScrollBarSize = [] { return TavikComponentTheme->GetScrollBarSize(); };
  TavikSettingsPlatform.ScrollBarArrowSize = [] { return TavikComponentTheme->GetScrollBarArrowSize(); };
  TavikSettingsPlatform.ScreenHasFont = &FontExists;
}

void FreeComponentTheme() {
  // The hooks read the theme through the global pointer, so they go before it is deleted.
  TavikSettingsPlatform.ScrollBarSize = nullptr;
  TavikSettingsPlatform.ScrollBarArrowSize = nullptr;
  delete TavikComponentTheme;
  TavikComponentTheme = nullptr;
}

}  // namespace

void EnsureTavikComponentTheme() {
  // Static storage: this theme must not be passed to delete.
  static TTavikComponentTheme processTheme;
  if (TavikComponentTheme == nullptr) TavikComponentTheme = &processTheme;
}

void RegisterTavikComponentTheme() {
  // The static makes repeated calls register the pair only once.
  static const bool registered = [] {
    AddInitMethod(4, &CreateComponentTheme, "TavikComponentTheme", 20);
    AddInitMethod(5, &FreeComponentTheme, "TavikComponentTheme", -20);
    return true;
  }();
  (void)registered;
}
