/*
 * Builds the shared image list on the first call, loading each index in three sizes from embedded
 * images, and returns that same list on later calls.
 */
#include "ide/controls/ide_images.h"

#include <cstdio>

#include "ide/controls/component_images.h"
#include "ide/widgets/gui_application.h"

TTavikImageList& TavikIDEImages() {
  static TTavikImageList* images = [] {
    auto* list = new TTavikImageList();
    list->RegisterResolutions({16, 24, 32});
    list->OnGetWidthForPPI = [](int, int PPI) { return ImageWidthForPPI(PPI); };
    // Images are appended in loop order, so index 7 of the list is IDE_07, with IDE_07_150 and
    // IDE_07_200 as its other sizes.
    for (int index = 0; index < TavikIDEImageCount; index++) {
      char name[16];
      std::snprintf(name, sizeof name, "IDE_%02d", index);
      const std::string base = name;
      list->AddMultipleResolutions(
          {LoadEmbeddedImage(base), LoadEmbeddedImage(base + "_150"), LoadEmbeddedImage(base + "_200")});
    }
    return list;
  }();
  return *images;
}
