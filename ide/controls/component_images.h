// The controls' own small images (tree expand arrows, the check tick) at
// 16, 24 and 32 pixels, and the image width every image list and menu of
// the IDE uses for a pixel density.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ide/controls/imagelist.h"

class QAction;
class QStyle;
class TManagedTavikSetting;

// A PNG file built into the library.
struct TEmbeddedImage {
  const char* Name;
  const unsigned char* Data;
  size_t Size;
};
const std::vector<TEmbeddedImage>& EmbeddedControlImages();
// The PNG named Name (e.g. "ARROW_RIGHT_150"), decoded; raises an
// ETavikException when there is no such image or it does not decode.
QImage LoadEmbeddedImage(const std::string& Name);

class TTavikImageComponents : public TTavikImageList {
public:
  TTavikImageComponents();
  int ArrowRight, ArrowDown, Tick;
};

// The one list, made on first use; it answers every width request with
// ImageWidthForPPI of the screen's density.
TTavikImageComponents& TavikComponentImages();

// General.CustomImageSize when it is set (not 0); else 16 up to 120 PPI,
// 24 up to 168 and 32 above.
int ImageWidthForPPI(int PPI);
// The measure step of the IDE's menus: items other than separators get
// 1.5 × the image width (halves to even) when that width is above 16. A
// null Item is taken for an item that is no separator.
void MenuItemHeight(const QAction* Item, int PPI, int& Height);

// The style the IDE's menus measure their items with (MenuItemHeight at
// the screen's density); every menu given it shares the one instance.
QStyle* TavikMenuStyle();

// Calls Handler with General.CustomImageSize on every change (and at once
// when CallNow) until the returned guard goes; null where no settings store
// exists (the setting then keeps its default, 0).
std::unique_ptr<TManagedTavikSetting> WatchCustomImageSize(const void* Owner, std::function<void(int Value)> Handler,
                                                           bool CallNow);
