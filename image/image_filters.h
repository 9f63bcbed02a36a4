// Shared pieces of the filters: the integral image of an image's R, G and B
// behind the large box blurs.
#pragma once

#include <cstdint>
#include <vector>

class TTavikImage;

struct TTavikIntegralImageRGB {
  struct TData {
    int64_t R = 0, G = 0, B = 0;
  };
  std::vector<std::vector<TData>> Data;

  static TTavikIntegralImageRGB Create(const TTavikImage& Image);
  // Channel sums over the inclusive rectangle, which must lie inside the grid.
  void Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int64_t& R, int64_t& G, int64_t& B) const;
};
