#include "geometry/point.h"

#include "geometry/random.h"

TPoint TPoint::Random(int32_t Min, int32_t Max) const {
  const int32_t span = static_cast<int32_t>(int64_t{Max} - Min + 1);
  const int32_t dx = ::Random(span);
  const int32_t dy = ::Random(span);
  return {static_cast<int32_t>(int64_t{X} + Min + dx), static_cast<int32_t>(int64_t{Y} + Min + dy)};
}
