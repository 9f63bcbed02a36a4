// What the template-matching tests and benchmarks share: noise images, their
// OpenCV form, and a scoped template-finder strategy.
#pragma once

#include <opencv2/core.hpp>

#include <random>

#include "geometry/matrix.h"
#include "target/finders/multiprocessing.h"

// Random colours: no two windows alike, none flat.
inline TIntegerMatrix Noise(int32_t W, int32_t H, uint32_t Seed) {
  std::mt19937 Rng(Seed);
  TIntegerMatrix M;
  SetSize(M, W, H);
  for (auto& Row : M)
    for (int32_t& V : Row) V = int32_t(Rng() & 0xFFFFFF);
  return M;
}

// $00BBGGRR colours as OpenCV's BGR bytes.
inline cv::Mat ToMat(const TIntegerMatrix& M) {
  cv::Mat Mat(Height(M), Width(M), CV_8UC3);
  for (int32_t Y = 0; Y < Height(M); ++Y)
    for (int32_t X = 0; X < Width(M); ++X) {
      const uint32_t V = uint32_t(M[Y][X]);
      Mat.at<cv::Vec3b>(Y, X) = cv::Vec3b(uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V));
    }
  return Mat;
}

// Sets the template finder's strategy for a scope.
class TTemplateStrategyScope {
public:
  explicit TTemplateStrategyScope(TMultiprocessingFamily Family) : FSaved(MultiprocessingStrategy.TemplateFinder) {
    MultiprocessingStrategy.TemplateFinder = Family;
  }
  ~TTemplateStrategyScope() { MultiprocessingStrategy.TemplateFinder = FSaved; }
  TTemplateStrategyScope(const TTemplateStrategyScope&) = delete;
  TTemplateStrategyScope& operator=(const TTemplateStrategyScope&) = delete;

private:
  TMultiprocessingFamily FSaved;
};

// No bands, and bands of a few rows (as many as the pool allows).
inline const TMultiprocessingFamily NoBands{false, 250, 250}, SmallBands{true, 8, 8};
