// What the finder tests share: an IMAGE target over a small image (no
// display needed), deterministic noise, and strategies set for one test.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "image/image.h"
#include "target/finders/multiprocessing.h"
#include "target/target.h"
#include "tests/image/raised_by.h"

struct TImageTarget {
  TTavikTarget Target;
  TTavikImage* Image;

  TImageTarget(int32_t Width, int32_t Height, TColor Fill = 0) : Image(new TTavikImage(Width, Height)) {
    Image->Fill(Fill);
    Target.SetImage(Image);
  }
};

// Every pixel an independent random colour; Runs > 1 repeats each colour
// that many times along the row, so the last-pixel reuse is exercised too.
inline void FillNoise(TTavikImage& Image, uint32_t Seed, int32_t Runs = 1) {
  std::mt19937 random(Seed);
  TColorBGRA* p = Image.Data();
  const int64_t n = int64_t(Image.Width()) * Image.Height();
  uint32_t colour = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (i % Runs == 0) colour = random();
    p[i] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
  }
}

// Sets every family's strategy for one scope; Bands splits every area that
// the pool can split, Off never splits.
class TStrategyScope {
public:
  explicit TStrategyScope(TMultiprocessingFamily Family) : FSaved(MultiprocessingStrategy) {
    MultiprocessingStrategy = {Family, Family, Family};
  }
  ~TStrategyScope() { MultiprocessingStrategy = FSaved; }
  static constexpr TMultiprocessingFamily Bands{true, 1, 1};
  static constexpr TMultiprocessingFamily Off{false, 250, 250};

private:
  TMultiprocessingStrategy FSaved;
};
