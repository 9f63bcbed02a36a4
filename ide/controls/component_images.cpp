#include "ide/controls/component_images.h"

#include <QAction>
#include <cmath>

#include "core/base.h"
#include "core/settings.h"
#include "ide/widgets/gui_application.h"

namespace {

// The setting's value, 0 (its default) where no settings store exists.
int CustomImageSize() {
  try {
    return int(TavikSettings().General.CustomImageSize->AsInteger());
  } catch (const ETavikException&) {
    return 0;
  }
}

int AddEmbedded(TTavikImageList& List, const std::string& Name) {
  return List.AddMultipleResolutions(
      {LoadEmbeddedImage(Name), LoadEmbeddedImage(Name + "_150"), LoadEmbeddedImage(Name + "_200")});
}

}  // namespace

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
  if (const int custom = CustomImageSize(); custom != 0) return custom;
  return PPI <= 120 ? 16 : PPI <= 168 ? 24 : 32;
}

void MenuItemHeight(const QAction* Item, int PPI, int& Height) {
  if (Item != nullptr && Item->isSeparator()) return;
  const int width = ImageWidthForPPI(PPI);
  if (width > 16) Height = int(std::nearbyint(width * 1.5));
}
