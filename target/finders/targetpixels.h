// The pixels of one target box for the length of a search: resolved and
// handed out by the target, and handed back when the scope ends, also when
// the search raises.
#pragma once

#include "target/target.h"

class TTargetPixels {
  TTavikTarget& FTarget;

public:
  TTargetPixels(TTavikTarget& Target, TBox Bounds) : FTarget(Target), Box(Bounds) {
    Ok = Target.GetImageData(Box, Data, DataWidth);
  }
  ~TTargetPixels() {
    if (Ok) FTarget.FreeImageData(Data);
  }
  TTargetPixels(const TTargetPixels&) = delete;
  TTargetPixels& operator=(const TTargetPixels&) = delete;

  int32_t Width() const { return Box.X2 - Box.X1 + 1; }
  int32_t Height() const { return Box.Y2 - Box.Y1 + 1; }
  const TColorBGRA* Row(int32_t Y) const { return Data + static_cast<ptrdiff_t>(Y) * DataWidth; }

  bool Ok = false;
  TBox Box;  // as resolved
  TColorBGRA* Data = nullptr;
  int32_t DataWidth = 0;
};
