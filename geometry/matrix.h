// Numeric matrices: rows of cells indexed M[y][x]. Height is the number of
// rows and Width the length of row 0; rows are assumed equally long.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/base.h"
#include "geometry/box.h"

// A one-byte Boolean cell, as scripts lay Booleans out. std::vector<bool>
// would pack bits and give no addressable cells; a plain byte would make
// Boolean and Byte matrices the same type.
struct TBoolean {
  bool Value = false;
  constexpr TBoolean() = default;
  constexpr TBoolean(bool V) : Value(V) {}
  constexpr operator bool() const { return Value; }
};
static_assert(sizeof(TBoolean) == 1);
using TBooleanArray = std::vector<TBoolean>;

using TIntegerMatrix = std::vector<TIntegerArray>;
using TSingleMatrix = std::vector<TSingleArray>;
using TDoubleMatrix = std::vector<TDoubleArray>;
using TByteMatrix = std::vector<TByteArray>;
using TBooleanMatrix = std::vector<TBooleanArray>;

// Selects the comparison of the index searches: a cell v passes when
// v < Value, v > Value, v = Value, v <= Value, v >= Value or v <> Value.
enum class EComparator : uint8_t { __LT__, __GT__, __EQ__, __LE__, __GE__, __NE__ };

template <class T>
int32_t Width(const std::vector<std::vector<T>>& M) {
  return M.empty() ? 0 : static_cast<int32_t>(M[0].size());
}
template <class T>
int32_t Height(const std::vector<std::vector<T>>& M) {
  return static_cast<int32_t>(M.size());
}
// Width x Height in 32 bits.
template <class T>
int32_t Area(const std::vector<std::vector<T>>& M) {
  return static_cast<int32_t>(static_cast<uint32_t>(Width(M)) * static_cast<uint32_t>(Height(M)));
}
// True when neither size is 0.
template <class T>
bool GetSize(const std::vector<std::vector<T>>& M, int32_t& W, int32_t& H) {
  W = Width(M);
  H = Height(M);
  return W > 0 && H > 0;
}
// The last indexes, for loops.
template <class T>
bool GetSizeMinusOne(const std::vector<std::vector<T>>& M, int32_t& W, int32_t& H) {
  const bool ok = GetSize(M, W, H);
  --W;
  --H;
  return ok;
}
// NewHeight rows of NewWidth cells, overlapping cells kept and new ones zero.
template <class T>
void SetSize(std::vector<std::vector<T>>& M, int32_t NewWidth, int32_t NewHeight) {
  M.resize(static_cast<size_t>(std::max(NewHeight, 0)));
  for (auto& row : M) row.resize(static_cast<size_t>(std::max(NewWidth, 0)));
}

// Shared by TIntegerMatrix and TSingleMatrix.
#define TAVIK_MATRIX_HELPERS(M, A, V)                                          \
  M Copy(const M& Matrix);                                                     \
  /* Rows Y1 up to but not including Y2. */                                    \
  M Copy(const M& Matrix, int32_t Y1, int32_t Y2);                             \
  /* Indices outside the matrix are skipped. */                                \
  A GetValues(const M& Matrix, const TPointArray& Indices);                    \
  /* Raises std::runtime_error when the lengths differ. */                     \
  void SetValues(M& Matrix, const TPointArray& Indices, const A& Values);      \
  void SetValue(M& Matrix, const TPointArray& Indices, V Value);               \
  /* Area is clamped into the matrix first. */                                 \
  void Fill(M& Matrix, const TBox& Area, V Value);                             \
  void Fill(M& Matrix, V Value);                                               \
  A Flatten(const M& Matrix);                                                  \
  TPointArray Indices(const M& Matrix, V Value, EComparator Comparator);
TAVIK_MATRIX_HELPERS(TIntegerMatrix, TIntegerArray, int32_t)
TAVIK_MATRIX_HELPERS(TSingleMatrix, TSingleArray, float)
#undef TAVIK_MATRIX_HELPERS

// Statistics of a TSingleMatrix look at finite values only.
void MinMax(const TSingleMatrix& Matrix, float& MinValue, float& MaxValue);
float Min(const TSingleMatrix& Matrix);
float Max(const TSingleMatrix& Matrix);
TPoint ArgMax(const TSingleMatrix& Matrix);
TPoint ArgMin(const TSingleMatrix& Matrix);
// The sum of finite values over every cell: NaN for an empty matrix.
float Mean(const TSingleMatrix& Matrix);
void MeanStdev(const TSingleMatrix& Matrix, double& Mean, double& Stdev);
TSingleMatrix NormMinMax(const TSingleMatrix& Matrix, float Alpha, float Beta);
// Truncated toward zero; NaN gives 0 and values out of range saturate.
TIntegerMatrix ToIntegerMatrix(const TSingleMatrix& Matrix);
// The Count largest (HiLo) or smallest values, in the heap's storage order.
TPointArray ArgMulti(const TSingleMatrix& Matrix, int32_t Count, bool HiLo);
// Local peaks along rows and columns, best first.
TPointArray ArgExtrema(const TSingleMatrix& Matrix, int32_t Count, bool HiLo = true, bool XYIntersection = true);
// In place: every cell the mean of its Block x Block neighbourhood. Only odd
// blocks above 1 do anything.
void Smoothen(TSingleMatrix& Matrix, int32_t Block);
bool Equals(const TSingleMatrix& Matrix, const TSingleMatrix& Other, float Epsilon = 0);
// The transpose.
TSingleMatrix Rot90(const TSingleMatrix& Matrix);
void ReplaceNonFinite(TSingleMatrix& Matrix, float Value);
