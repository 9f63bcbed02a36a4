#include "geometry/matrix.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "geometry/heap.h"
#include "geometry/pointarray_setops.h"
#include "geometry/pointarray_sort.h"

namespace {

bool IsFinite(float v) { return std::isfinite(v); }

template <class V>
bool Passes(V v, V value, EComparator c) {
  switch (c) {
    case EComparator::__LT__: return v < value;
    case EComparator::__GT__: return v > value;
    case EComparator::__EQ__: return v == value;
    case EComparator::__LE__: return v <= value;
    case EComparator::__GE__: return v >= value;
    case EComparator::__NE__: return v != value;
  }
  return false;
}

template <class M>
bool InRange(const M& m, TPoint p) {
  return p.Y >= 0 && p.Y < Height(m) && p.X >= 0 && static_cast<size_t>(p.X) < m[static_cast<size_t>(p.Y)].size();
}

template <class M>
M CopyRows(const M& m, int32_t y1, int32_t y2) {
  // Callers keep to 0 <= Y1 <= Y2 <= Height; clamping keeps a slip from
  // reading outside the rows.
  y1 = std::clamp(y1, 0, Height(m));
  y2 = std::clamp(y2, y1, Height(m));
  return M(m.begin() + y1, m.begin() + y2);
}

template <class M, class A>
A GetValuesOf(const M& m, const TPointArray& indices) {
  A out;
  out.reserve(indices.size());
  for (TPoint p : indices)
    if (InRange(m, p)) out.push_back(m[p.Y][p.X]);
  return out;
}

template <class M, class A>
void SetValuesOf(M& m, const TPointArray& indices, const A& values) {
  if (indices.size() != values.size()) throw std::runtime_error("SetValues: Length(Indices) <> Length(Values)");
  for (size_t i = 0; i < indices.size(); ++i)
    if (InRange(m, indices[i])) m[indices[i].Y][indices[i].X] = values[i];
}

template <class M, class V>
void SetValueOf(M& m, const TPointArray& indices, V value) {
  for (TPoint p : indices)
    if (InRange(m, p)) m[p.Y][p.X] = value;
}

template <class M, class V>
void FillArea(M& m, const TBox& area, V value) {
  int32_t w, h;
  if (!GetSize(m, w, h)) return;
  const TBox b = area.Clip({0, 0, w - 1, h - 1});
  for (int32_t y = b.Y1; y <= b.Y2; ++y)
    for (int32_t x = b.X1; x <= b.X2; ++x) m[y][x] = value;
}

template <class M, class V>
void FillAll(M& m, V value) {
  int32_t w, h;
  if (!GetSize(m, w, h)) return;
  std::fill(m[0].begin(), m[0].end(), value);
  for (size_t y = 1; y < m.size(); ++y) m[y] = m[0];
}

template <class M, class A>
A FlattenOf(const M& m) {
  A out;
  out.reserve(static_cast<size_t>(std::max(Area(m), 0)));
  for (const auto& row : m) out.insert(out.end(), row.begin(), row.end());
  return out;
}

// For integers the finite test runs on the value as a 32-bit float, which is
// always finite.
template <class M, class V>
TPointArray IndicesOf(const M& m, V value, EComparator c) {
  TPointArray out;
  for (size_t y = 0; y < m.size(); ++y)
    for (size_t x = 0; x < m[y].size(); ++x) {
      const V v = m[y][x];
      if (IsFinite(static_cast<float>(v)) && Passes(v, value, c)) out.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
    }
  return out;
}

// The first finite cell in row order that Better prefers over every other.
template <class Better>
TPoint ArgBest(const TSingleMatrix& m, Better better) {
  TPoint best{};
  bool found = false;
  float bestValue = 0;
  for (size_t y = 0; y < m.size(); ++y)
    for (size_t x = 0; x < m[y].size(); ++x) {
      const float v = m[y][x];
      if (IsFinite(v) && (!found || better(v, bestValue))) {
        found = true;
        bestValue = v;
        best = {static_cast<int32_t>(x), static_cast<int32_t>(y)};
      }
    }
  return best;
}

// Peaks along one line of cells: the last cell of a non-decreasing run that is
// followed by a decrease. NaN ends a climb or a descent; the scan still moves
// past it.
template <class Cell, class Record>
void ScanPeaks(int32_t length, Cell cell, Record record) {
  int32_t j = 1;
  while (j < length) {
    const int32_t start = j;
    while (j < length && cell(j - 1) <= cell(j)) ++j;
    if (j < length && cell(j - 1) > cell(j)) record(j - 1);
    while (j < length && cell(j - 1) >= cell(j)) ++j;
    if (j == start) ++j;
  }
}

}  // namespace

#define TAVIK_MATRIX_HELPERS(M, A, V)                                                                              \
  M Copy(const M& Matrix) { return Matrix; }                                                                       \
  M Copy(const M& Matrix, int32_t Y1, int32_t Y2) { return CopyRows(Matrix, Y1, Y2); }                             \
  A GetValues(const M& Matrix, const TPointArray& Indices) { return GetValuesOf<M, A>(Matrix, Indices); }          \
  void SetValues(M& Matrix, const TPointArray& Indices, const A& Values) { SetValuesOf(Matrix, Indices, Values); } \
  void SetValue(M& Matrix, const TPointArray& Indices, V Value) { SetValueOf(Matrix, Indices, Value); }            \
  void Fill(M& Matrix, const TBox& Area, V Value) { FillArea(Matrix, Area, Value); }                               \
  void Fill(M& Matrix, V Value) { FillAll(Matrix, Value); }                                                        \
  A Flatten(const M& Matrix) { return FlattenOf<M, A>(Matrix); }                                                   \
  TPointArray Indices(const M& Matrix, V Value, EComparator Comparator) { return IndicesOf(Matrix, Value, Comparator); }
TAVIK_MATRIX_HELPERS(TIntegerMatrix, TIntegerArray, int32_t)
TAVIK_MATRIX_HELPERS(TSingleMatrix, TSingleArray, float)
#undef TAVIK_MATRIX_HELPERS

void MinMax(const TSingleMatrix& Matrix, float& MinValue, float& MaxValue) {
  bool found = false;
  MinValue = MaxValue = 0;
  for (const auto& row : Matrix)
    for (float v : row) {
      if (!IsFinite(v)) continue;
      if (!found) {
        MinValue = MaxValue = v;
        found = true;
      } else {
        MinValue = std::min(MinValue, v);
        MaxValue = std::max(MaxValue, v);
      }
    }
}

float Min(const TSingleMatrix& Matrix) {
  float lo, hi;
  MinMax(Matrix, lo, hi);
  return lo;
}

float Max(const TSingleMatrix& Matrix) {
  float lo, hi;
  MinMax(Matrix, lo, hi);
  return hi;
}

TPoint ArgMax(const TSingleMatrix& Matrix) {
  return ArgBest(Matrix, [](float v, float best) { return v > best; });
}

TPoint ArgMin(const TSingleMatrix& Matrix) {
  return ArgBest(Matrix, [](float v, float best) { return v < best; });
}

float Mean(const TSingleMatrix& Matrix) {
  double sum = 0;
  for (const auto& row : Matrix)
    for (float v : row)
      if (IsFinite(v)) sum += v;
  return static_cast<float>(sum / Area(Matrix));
}

void MeanStdev(const TSingleMatrix& Matrix, double& MeanValue, double& Stdev) {
  MeanValue = Stdev = 0;
  int32_t w, h;
  if (!GetSize(Matrix, w, h)) return;
  MeanValue = Mean(Matrix);
  double sum = 0;
  for (const auto& row : Matrix)
    for (float v : row)
      if (IsFinite(v)) sum += (v - MeanValue) * (v - MeanValue);
  Stdev = std::sqrt(sum / Area(Matrix));
}

TSingleMatrix NormMinMax(const TSingleMatrix& Matrix, float Alpha, float Beta) {
  TSingleMatrix out;
  SetSize(out, Width(Matrix), Height(Matrix));
  int32_t w, h;
  if (!GetSize(Matrix, w, h)) return out;
  float lo, hi;
  MinMax(Matrix, lo, hi);
  if (std::fabs(hi - lo) <= 0.0001f) return out;
  const float range = hi - lo, span = Beta - Alpha;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float v = Matrix[y][x];
      if (IsFinite(v)) out[y][x] = (v - lo) / range * span + Alpha;
    }
  return out;
}

TIntegerMatrix ToIntegerMatrix(const TSingleMatrix& Matrix) {
  TIntegerMatrix out(Matrix.size());
  for (size_t y = 0; y < Matrix.size(); ++y) {
    out[y].resize(Matrix[y].size());
    for (size_t x = 0; x < Matrix[y].size(); ++x) {
      const double t = std::trunc(static_cast<double>(Matrix[y][x]));
      out[y][x] = !(t == t) ? 0 : static_cast<int32_t>(std::clamp(t, -2147483648.0, 2147483647.0));
    }
  }
  return out;
}

TPointArray ArgMulti(const TSingleMatrix& Matrix, int32_t Count, bool HiLo) {
  TPointArray out;
  int32_t w, h;
  if (!GetSize(Matrix, w, h)) return out;
  TTavikHeapArray heap;
  const size_t count = static_cast<size_t>(std::max(Count, 0));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float v = Matrix[y][x];
      if (!IsFinite(v)) continue;
      // With Count <= 0 this peeks at the empty heap and raises its error.
      if (heap.Count() >= count) {
        const float top = heap.Peek().Value;
        if (HiLo ? !(v > top) : !(v < top)) continue;
      }
      if (heap.Count() == count) heap.Pop(HiLo);
      heap.Push(v, y * w + x, HiLo);
    }
  out.reserve(heap.Count());
  for (const THeapArrayItem& item : heap.Data) out.push_back({item.Index % w, item.Index / w});
  return out;
}

TPointArray ArgExtrema(const TSingleMatrix& Matrix, int32_t Count, bool HiLo, bool XYIntersection) {
  const int32_t w = Width(Matrix), h = Height(Matrix);
  TPointArray rowPeaks, colPeaks;
  const size_t room = static_cast<size_t>(std::max(std::ceil(std::sqrt(double(w) * h)), 2.0));
  rowPeaks.reserve(room);
  colPeaks.reserve(room);
  for (int32_t y = 0; y < h; ++y)
    ScanPeaks(w, [&](int32_t j) { return Matrix[y][j]; }, [&](int32_t j) { rowPeaks.push_back({j, y}); });
  for (int32_t x = 0; x < w; ++x)
    ScanPeaks(h, [&](int32_t j) { return Matrix[j][x]; }, [&](int32_t j) { colPeaks.push_back({x, j}); });

  TPointArray peaks;
  if (XYIntersection) {
    peaks = Intersection(rowPeaks, colPeaks);
  } else {
    rowPeaks.insert(rowPeaks.end(), colPeaks.begin(), colPeaks.end());
    peaks = Unique(rowPeaks);
  }
  TSingleArray weights(peaks.size());
  for (size_t i = 0; i < peaks.size(); ++i) weights[i] = Matrix[peaks[i].Y][peaks[i].X];
  peaks = Sort(peaks, weights, !HiLo);
  if (Count < static_cast<int64_t>(peaks.size())) peaks.resize(static_cast<size_t>(std::max(Count, 0)));
  return peaks;
}

void Smoothen(TSingleMatrix& Matrix, int32_t Block) {
  int32_t w, h;
  // Negative blocks would give windows without cells.
  if (Block <= 1 || Block % 2 == 0 || !GetSize(Matrix, w, h)) return;
  const TSingleMatrix src = Matrix;
  const int32_t r = Block / 2;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t y0 = std::max(0, y - r), y1 = std::min(h - 1, y + r);
    for (int32_t x = 0; x < w; ++x) {
      const int32_t x0 = std::max(0, x - r), x1 = std::min(w - 1, x + r);
      float sum = 0;
      for (int32_t yy = y0; yy <= y1; ++yy)
        for (int32_t xx = x0; xx <= x1; ++xx) sum += src[yy][xx];
      Matrix[y][x] = sum / static_cast<float>((y1 - y0 + 1) * (x1 - x0 + 1));
    }
  }
}

bool Equals(const TSingleMatrix& Matrix, const TSingleMatrix& Other, float Epsilon) {
  int32_t w, h;
  if (!GetSize(Matrix, w, h) || Width(Other) != w || Height(Other) != h) return false;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const float a = Matrix[y][x], b = Other[y][x];
      const float e = Epsilon != 0 ? Epsilon : std::max(std::min(std::fabs(a), std::fabs(b)) * 0.0001f, 0.0001f);
      if (!(std::fabs(a - b) <= e)) return false;
    }
  return true;
}

TSingleMatrix Rot90(const TSingleMatrix& Matrix) {
  const int32_t w = Width(Matrix), h = Height(Matrix);
  TSingleMatrix out;
  SetSize(out, h, w);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) out[x][y] = Matrix[y][x];
  return out;
}

void ReplaceNonFinite(TSingleMatrix& Matrix, float Value) {
  for (auto& row : Matrix)
    for (float& v : row)
      if (!IsFinite(v)) v = Value;
}
