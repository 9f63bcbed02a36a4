// The IMAGE kind: reads straight from an image the target owns; no input.
#include "image/image.h"
#include "core/base.h"
#include "target/target.h"

namespace {

TTavikImage& I(void* target) { return *static_cast<TTavikImage*>(target); }

void GetDimensions(void* target, int32_t& width, int32_t& height) {
  width = I(target).Width();
  height = I(target).Height();
}

// Nothing is copied: later drawing on the image shows in the data.
bool GetImageData(void* target, int32_t x, int32_t y, int32_t, int32_t, TColorBGRA*& data,
                  int32_t& dataWidth) {
  TTavikImage& image = I(target);
  data = image.Data() + static_cast<size_t>(y) * image.Width() + x;
  dataWidth = image.Width();
  return true;
}

bool IsValid(void* target) { return target != nullptr; }

}  // namespace

TTargetOperations ImageTargetOperations() {
  TTargetOperations ops;
  ops.GetDimensions = &GetDimensions;
  ops.GetImageData = &GetImageData;
  ops.IsValid = &IsValid;
  return ops;
}

std::string ImageTargetDescription(const TTavikImage* Image) {
  if (!Image) return "IMAGE: TImage(nil)";
  return Format("IMAGE: TImage(%p), Size=%dx%d", static_cast<const void*>(Image), Image->Width(),
                Image->Height());
}

void DeleteOwnedImage(TTavikImage* Image) { delete Image; }
