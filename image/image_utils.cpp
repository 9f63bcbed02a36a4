/*
 * Fills runs of 32-bit cells, builds and queries summed tables, and computes the bounds of a
 * turned rectangle. The three parts share no state. The fill picks its method by length, from
 * single stores to cache-bypassing ones. A summed table has to be built by Create before Query can
 * take any rectangle's sums from at most four cells.
 */
#include "image/image_utils.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "geometry/pointarray.h"

void FillDWord(void* Dest, int64_t Count, uint32_t Value) {
  if (Count <= 0) return;
  auto* p = static_cast<uint32_t*>(Dest);
  if (Count <= 3) {
    // The three stores cover each count without a branch: for 1 they all hit cell 0, for 2 they
    // hit 0, 1, 1, and for 3 they hit 0, 2, 1.
    p[0] = Value;
    p[Count - 1] = Value;
    p[Count / 2] = Value;
    return;
  }
  const uint64_t v64 = uint64_t(Value) << 32 | Value;
  auto* bytes = static_cast<uint8_t*>(Dest);
  const int64_t size = Count * 4;
  if (Count <= 8) {
    // Two 8-byte stores at each end; they overlap for fewer than 8 cells.
    std::memcpy(bytes, &v64, 8);
    std::memcpy(bytes + 8, &v64, 8);
    std::memcpy(bytes + size - 16, &v64, 8);
    std::memcpy(bytes + size - 8, &v64, 8);
    return;
  }
  const __m128i v = _mm_set1_epi32(int(Value));
  // Unaligned heads and tails cover both ends; the aligned middle then needs
  // the pattern rotated by the misalignment, which for a repeated 32-bit value
  // only matters when the start is not 4-byte aligned.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), v);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + size - 16), v);
  // Begin is the first 16-byte boundary after the start and end the last one not past the end. For
  // 9 cells at address 4, the head covers 4..19, the middle 16..31 and the tail 24..39.
  uint8_t* begin = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(bytes) + 16) & ~uintptr_t(15));
  uint8_t* end = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(bytes + size) & ~uintptr_t(15));
  if (end <= begin) return;
  const unsigned shift = unsigned(reinterpret_cast<uintptr_t>(begin) - reinterpret_cast<uintptr_t>(bytes)) & 3;
  const uint32_t rotated = shift ? (Value >> (8 * shift)) | (Value << (32 - 8 * shift)) : Value;
  const __m128i r = _mm_set1_epi32(int(rotated));
  const int64_t middle = end - begin;
  // Long runs use streaming stores, which bypass the cache. They are weakly ordered, so the fence
  // is needed before later stores may be seen.
  if (middle >= 4194240 + 48) {
    for (; begin + 64 <= end; begin += 64) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(begin), r);
      _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 16), r);
      _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 32), r);
      _mm_stream_si128(reinterpret_cast<__m128i*>(begin + 48), r);
    }
    for (; begin < end; begin += 16) _mm_stream_si128(reinterpret_cast<__m128i*>(begin), r);
    _mm_sfence();
    return;
  }
  for (; begin + 64 <= end; begin += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(begin), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(begin + 16), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(begin + 32), r);
    _mm_store_si128(reinterpret_cast<__m128i*>(begin + 48), r);
  }
  for (; begin < end; begin += 16) _mm_store_si128(reinterpret_cast<__m128i*>(begin), r);
}

// The width comes from the first row, so every other row must be at least as long. An empty matrix
// gives an empty table, which must not be queried.
TTavikIntegralImageF TTavikIntegralImageF::Create(const TByteMatrix& Matrix) {
  TTavikIntegralImageF res;
  const size_t h = Matrix.size();
  if (h == 0) return res;
  const size_t w = Matrix[0].size();
  res.Data.assign(h, std::vector<TData>(w));
  for (size_t y = 0; y < h; ++y) {
    double rowSum = 0, rowSqr = 0;
    for (size_t x = 0; x < w; ++x) {
      const int v = Matrix[y][x];
      rowSum += v;
      rowSqr += v * v;
      // Running row sums plus the cell above give the same values as the
      // four-cell recurrence, with exact integer arithmetic in doubles.
      res.Data[y][x].Value = rowSum + (y ? res.Data[y - 1][x].Value : 0);
      res.Data[y][x].ValueSqr = rowSqr + (y ? res.Data[y - 1][x].ValueSqr : 0);
    }
  }
  return res;
}

// Both corners are inclusive. The parts above and to the left are subtracted, and their common
// corner, taken off twice, is added back. For rows {1, 2} and {3, 4} the table is {1, 3} and {4,
// 10}, so cell (1, 1) alone gives 10 - 3 - 4 + 1 = 4.
void TTavikIntegralImageF::Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, double& Sum, double& SumSqr) const {
  const TData& d = Data[Y2][X2];
  Sum = d.Value;
  SumSqr = d.ValueSqr;
  if (Y1 > 0) {
    Sum -= Data[Y1 - 1][X2].Value;
    SumSqr -= Data[Y1 - 1][X2].ValueSqr;
  }
  if (X1 > 0) {
    Sum -= Data[Y2][X1 - 1].Value;
    SumSqr -= Data[Y2][X1 - 1].ValueSqr;
  }
  if (X1 > 0 && Y1 > 0) {
    Sum += Data[Y1 - 1][X1 - 1].Value;
    SumSqr += Data[Y1 - 1][X1 - 1].ValueSqr;
  }
}

double TTavikIntegralImageF::Query(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) const {
  double sum, sqr;
  Query(X1, Y1, X2, Y2, sum, sqr);
  return sum;
}

// The corners use Width and Height, not the last pixel's indices, so X2 - X1 is the size without
// adding 1. The box may start at negative coordinates; RotationFrame uses that start as its
// offset.
TBox GetRotatedSize(int32_t Width, int32_t Height, float Angle) {
  const TPoint center{Width / 2, Height / 2};
  TPointArray corners{{0, Height}, {Width, Height}, {Width, 0}, {0, 0}};
  for (TPoint& c : corners) c = c.Rotate(Angle, center);
  return Bounds(corners);
}
