// The one path every pixel read of a target takes: an area resolved against
// the target's size, its custom client area or its frozen copy, the kind's
// GetImageData (or the copy) handing out pixels, and their release.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "image/image.h"
#include "target/target.h"

namespace {

bool IsWholeArea(const TBox& b) { return b.X1 == -1 && b.Y1 == -1 && b.X2 == -1 && b.Y2 == -1; }
bool IsNone(const TBox& b) { return b.X1 == 0 && b.Y1 == 0 && b.X2 == 0 && b.Y2 == 0; }

// Hands what GetImageData gave out back to the target at the end of a scope,
// also when the reading in between raises.
class TImageDataRelease {
public:
  TImageDataRelease(TTavikTarget& Target, TColorBGRA* Data) : FTarget(Target), FData(Data) {}
  ~TImageDataRelease() { FTarget.FreeImageData(FData); }
  TImageDataRelease(const TImageDataRelease&) = delete;
  TImageDataRelease& operator=(const TImageDataRelease&) = delete;

private:
  TTavikTarget& FTarget;
  TColorBGRA* FData;
};

}  // namespace

bool TTavikTarget::ResolveBounds(TBox& Bounds) {
  int32_t width, height;
  GetDimensions(width, height);
  const TBox& c = CustomClientArea;
  if (IsNone(c)) {
    if (IsWholeArea(Bounds)) {
      Bounds = TBox{0, 0, width - 1, height - 1};
    } else {
      Bounds.X1 = std::max(Bounds.X1, 0);
      Bounds.Y1 = std::max(Bounds.Y1, 0);
      Bounds.X2 = std::min(Bounds.X2, width - 1);
      Bounds.Y2 = std::min(Bounds.Y2, height - 1);
    }
  } else if (IsWholeArea(Bounds)) {
    Bounds = c;
  } else {
    // Relative to the client area, and kept inside it, its last row and
    // column included.
    Bounds = Bounds.Offset(TPoint{c.X1, c.Y1});
    Bounds.X1 = std::max(Bounds.X1, c.X1);
    Bounds.Y1 = std::max(Bounds.Y1, c.Y1);
    Bounds.X2 = std::min(Bounds.X2, c.X2);
    Bounds.Y2 = std::min(Bounds.Y2, c.Y2);
  }
  return Bounds.X2 >= Bounds.X1 && Bounds.Y2 >= Bounds.Y1;
}

bool TTavikTarget::GetImageData(TBox& Bounds, TColorBGRA*& Data, int32_t& DataWidth) {
  Data = nullptr;
  DataWidth = 0;
  CheckOperation(ETargetOperation::GetImageData);
  if (IsImageFrozen()) {
    Bounds = IsWholeArea(Bounds) ? FrozenBounds : Bounds.Clip(FrozenBounds);
    if (Bounds.X2 < Bounds.X1 || Bounds.Y2 < Bounds.Y1) return false;
    Data = FrozenData.data() + static_cast<size_t>(Bounds.Y1 - FrozenBounds.Y1) * FrozenDataWidth +
           (Bounds.X1 - FrozenBounds.X1);
    DataWidth = FrozenDataWidth;
    return true;
  }
  if (!ResolveBounds(Bounds)) return false;
  return FOperations.GetImageData(FTarget, Bounds.X1, Bounds.Y1, Bounds.X2 - Bounds.X1 + 1,
                                  Bounds.Y2 - Bounds.Y1 + 1, Data, DataWidth);
}

void TTavikTarget::FreeImageData(TColorBGRA* Data) {
  const bool fromFrozen =
      !FrozenData.empty() && Data >= FrozenData.data() && Data < FrozenData.data() + FrozenData.size();
  if (fromFrozen) return;
  // Only the window kind captures into buffers of its own; other kinds hand
  // out memory that belongs to their image or plugin.
  if (FKind == ETavikTargetKind::WINDOW) std::free(Data);
}

void TTavikTarget::FreezeImage(TBox Bounds) {
  TColorBGRA* data;
  int32_t dataWidth;
  if (!GetImageData(Bounds, data, dataWidth)) return;
  const int32_t width = Bounds.X2 - Bounds.X1 + 1, height = Bounds.Y2 - Bounds.Y1 + 1;
  // Built aside and released before the swap: the area may come from the
  // copy being replaced.
  std::vector<TColorBGRA> copy;
  {
    TImageDataRelease release(*this, data);
    copy.resize(static_cast<size_t>(height) * dataWidth);
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(copy.data() + static_cast<size_t>(row) * dataWidth,
                  data + static_cast<size_t>(row) * dataWidth, static_cast<size_t>(width) * sizeof(TColorBGRA));
  }
  FrozenData = std::move(copy);
  FrozenBounds = Bounds;
  FrozenDataWidth = dataWidth;
}

void TTavikTarget::UnFreezeImage() {
  FrozenData.clear();
  FrozenData.shrink_to_fit();
}

std::unique_ptr<TTavikImage> TTavikTarget::GetImage(TBox Bounds) {
  TTargetLock lock(ImageLock);
  std::unique_ptr<TTavikImage> image;
  if (!CaptureImage(Bounds, image)) return std::make_unique<TTavikImage>();
  image->FillWithAlpha(255);
  return image;
}

bool TTavikTarget::CaptureImage(TBox& Bounds, std::unique_ptr<TTavikImage>& Image) {
  TColorBGRA* data;
  int32_t dataWidth;
  if (!GetImageData(Bounds, data, dataWidth)) return false;
  TImageDataRelease release(*this, data);
  Image = TTavikImage::CreateFromData(Bounds.X2 - Bounds.X1 + 1, Bounds.Y2 - Bounds.Y1 + 1, data, dataWidth);
  return true;
}

TPointArray TTavikTarget::GetPixelDifference(int32_t WaitTime, float Tolerance, TBox Bounds) {
  TTargetLock lock(ImageLock);
  TBox firstArea = Bounds;
  std::unique_ptr<TTavikImage> first, second;
  if (!CaptureImage(firstArea, first)) return {};
  std::this_thread::sleep_for(std::chrono::milliseconds(std::max(WaitTime, 0)));
  TBox secondArea = Bounds;
  if (!CaptureImage(secondArea, second)) return {};
  if (first->Width() != second->Width() || first->Height() != second->Height()) return {};
  return first->PixelDifference(*second, TPoint{secondArea.X1, secondArea.Y1}, Tolerance);
}
