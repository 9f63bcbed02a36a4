/*
 * Loads the embedded control images into a shared list and picks image and menu item sizes from
 * the custom size setting or, failing that, the screen density. The setting is looked up through a
 * helper that tolerates a missing settings store. The menu style applies the same sizing, so that
 * menu rows grow with their images.
 */
#include "ide/controls/component_images.h"

#include <QAction>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>
#include <cmath>

#include "core/base.h"
#include "core/settings.h"
#include "ide/widgets/gui_application.h"

namespace {

// Turns the exception for an absent store into null, which callers must check.
TTavikSettings* SettingsIfCreated() {
  try {
    return &TavikSettings();
  } catch (const ETavikException&) {
    return nullptr;
  }
}

// The setting's value, 0 (its default) where no settings store exists.
int CustomImageSize() {
  TTavikSettings* settings = SettingsIfCreated();
  return settings == nullptr ? 0 : int(settings->General.CustomImageSize->AsInteger());
}

int AddEmbedded(TTavikImageList& List, const std::string& Name) {
  return List.AddMultipleResolutions(
      {LoadEmbeddedImage(Name), LoadEmbeddedImage(Name + "_150"), LoadEmbeddedImage(Name + "_200")});
}

}  // namespace

// Raises an exception for an unknown name and for data that doesn't decode as PNG, so a caller
// never gets a null image.
QImage LoadEmbeddedImage(const std::string& Name) {
  for (const TEmbeddedImage& image : EmbeddedControlImages()) {
    if (Name != image.Name) continue;
    QImage decoded;
    if (!decoded.loadFromData(image.Data, int(image.Size), "PNG"))
      RaiseTavikException("Image resource \"%s\" is damaged", Name.c_str());
    return decoded;
  }
  RaiseTavikException("Image resource \"%s\" not found", Name.c_str());
}

TTavikImageComponents::TTavikImageComponents() {
  RegisterResolutions({16, 24, 32});
  // Ignores both arguments and goes by the screen's density.
  OnGetWidthForPPI = [](int, int) { return ImageWidthForPPI(gui::ScreenPixelsPerInch()); };
  ArrowRight = AddEmbedded(*this, "ARROW_RIGHT");
  ArrowDown = AddEmbedded(*this, "ARROW_DOWN");
  Tick = AddEmbedded(*this, "TICK");
}

TTavikImageComponents& TavikComponentImages() {
  // Never freed: controls may paint from it until the process ends.
  static TTavikImageComponents* images = new TTavikImageComponents();
  return *images;
}

int ImageWidthForPPI(int PPI) {
  // A nonzero custom size wins at any density.
  if (const int custom = CustomImageSize(); custom != 0) return custom;
  // So 96 and 120 give 16, 144 gives 24 and 192 gives 32.
  return PPI <= 120 ? 16 : PPI <= 168 ? 24 : 32;
}

// Height keeps the caller's value for separators and for images up to 16 pixels. Otherwise 24
// gives 36 and 32 gives 48. A null item counts as an ordinary one.
void MenuItemHeight(const QAction* Item, int PPI, int& Height) {
  if (Item != nullptr && Item->isSeparator()) return;
  const int width = ImageWidthForPPI(PPI);
  if (width > 16) Height = int(std::nearbyint(width * 1.5));
}

std::unique_ptr<TManagedTavikSetting> WatchCustomImageSize(const void* Owner, std::function<void(int Value)> Handler,
                                                           bool CallNow) {
  TTavikSettings* settings = SettingsIfCreated();
  // Without a store the handler isn't called, even with CallNow.
  if (settings == nullptr) return nullptr;
  return TTavikSettings::RegisterChangeHandler(
      settings->General.CustomImageSize,
      {Owner, [Handler = std::move(Handler)](TTavikSetting& S) { Handler(int(S.AsInteger())); }}, CallNow);
}

namespace {

class TTavikMenuStyle final : public QProxyStyle {
public:
  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    QSize size = QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Type != CT_MenuItem || item == nullptr || item->menuItemType == QStyleOptionMenuItem::Separator) return size;
    int height = size.height();
    // Separators have already returned, so no action is needed here. The base style's height goes
    // in and survives when images are small.
    MenuItemHeight(nullptr, gui::ScreenPixelsPerInch(), height);
    size.setHeight(height);
    return size;
  }
};

}  // namespace

QStyle* TavikMenuStyle() {
  static QStyle* style = new TTavikMenuStyle();
  return style;
}
