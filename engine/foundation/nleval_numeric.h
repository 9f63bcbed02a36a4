// Numeric representations and conversions shared by the operator routines,
// the Variant support and the text conversions.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "engine/foundation/nleval.h"
#include "engine/foundation/nleval_rules.h"
#include "engine/foundation/nlvariant.h"

// Currency: signed 64-bit raw value holding the amount times 10000.
struct TNoltCurrency {
  int64_t Raw;
};

template <ENoltBaseType T> struct TNoltNative;
template <> struct TNoltNative<ntUInt8> { using Type = uint8_t; };
template <> struct TNoltNative<ntInt8> { using Type = int8_t; };
template <> struct TNoltNative<ntUInt16> { using Type = uint16_t; };
template <> struct TNoltNative<ntInt16> { using Type = int16_t; };
template <> struct TNoltNative<ntUInt32> { using Type = uint32_t; };
template <> struct TNoltNative<ntInt32> { using Type = int32_t; };
template <> struct TNoltNative<ntUInt64> { using Type = uint64_t; };
template <> struct TNoltNative<ntInt64> { using Type = int64_t; };
template <> struct TNoltNative<ntCurrency> { using Type = TNoltCurrency; };
template <> struct TNoltNative<ntSingle> { using Type = float; };
template <> struct TNoltNative<ntDouble> { using Type = double; };
template <> struct TNoltNative<ntVariant> { using Type = TNoltVariant; };
template <> struct TNoltNative<ntBoolean> { using Type = uint8_t; };
template <> struct TNoltNative<ntByteBool> { using Type = uint8_t; };
template <> struct TNoltNative<ntWordBool> { using Type = uint16_t; };
template <> struct TNoltNative<ntLongBool> { using Type = uint32_t; };
template <> struct TNoltNative<ntAnsiChar> { using Type = uint8_t; };
template <> struct TNoltNative<ntWideChar> { using Type = uint16_t; };

template <ENoltBaseType T> using NativeOf = typename TNoltNative<T>::Type;

// Script values may sit at any byte offset (the value stack is packed), so
// every read and write goes through memcpy.
template <class T> inline T LoadAs(const void* P) {
  T V;
  std::memcpy(&V, P, sizeof(T));
  return V;
}
template <class T> inline void StoreAs(void* P, T V) { std::memcpy(P, &V, sizeof(T)); }

template <ENoltBaseType T> inline NativeOf<T> Load(const void* P) { return LoadAs<NativeOf<T>>(P); }

// An integer widened by its own signedness, as 64 bits.
template <ENoltBaseType T> inline uint64_t WidenBits(const void* P) {
  using N = NativeOf<T>;
  if constexpr (std::is_signed_v<N>) return static_cast<uint64_t>(static_cast<int64_t>(LoadAs<N>(P)));
  else return static_cast<uint64_t>(LoadAs<N>(P));
}

// Writes the low bytes of a 64-bit pattern at the width of an integer type.
template <ENoltBaseType T> inline void StoreBits(void* P, uint64_t Bits) {
  StoreAs<NativeOf<T>>(P, static_cast<NativeOf<T>>(Bits));
}

constexpr long double TwoPow64 = 18446744073709551616.0L;
constexpr long double TwoPow63 = 9223372036854775808.0L;
constexpr int64_t SmallestCurrency = std::numeric_limits<int64_t>::min();

// Integer to a float type: nearest, ties to even; a UInt64 goes through its
// signed reading and gets 2^64 added in the target precision when negative.
template <class F, ENoltBaseType T> inline F IntToFloat(const void* P) {
  if constexpr (T == ntUInt64) {
    const uint64_t U = Load<ntUInt64>(P);
    F Result = static_cast<F>(static_cast<int64_t>(U));
    if (static_cast<int64_t>(U) < 0) Result += static_cast<F>(TwoPow64);
    return Result;
  } else {
    return static_cast<F>(Load<T>(P));
  }
}

// Raw Currency units of an operand, in extended precision.
template <ENoltBaseType T> inline long double ToRawCurrency(const void* P) {
  if constexpr (T == ntCurrency) return static_cast<long double>(Load<ntCurrency>(P).Raw);
  else if constexpr (T == ntSingle) {
    const float Product = Load<ntSingle>(P) * 10000.0f;  // rounded in single precision
    return static_cast<long double>(Product);
  } else if constexpr (T == ntDouble) {
    const double Product = Load<ntDouble>(P) * 10000.0;  // rounded in double precision
    return static_cast<long double>(Product);
  } else {
    return IntToFloat<long double, T>(P) * 10000.0L;
  }
}

// Any number as an extended value (a Currency as its amount).
template <ENoltBaseType T> inline long double ToExtended(const void* P) {
  if constexpr (T == ntCurrency) return static_cast<long double>(Load<ntCurrency>(P).Raw) / 10000.0L;
  else if constexpr (T == ntSingle || T == ntDouble) return static_cast<long double>(Load<T>(P));
  else if constexpr (T == ntVariant) return VariantToExtended(Load<ntVariant>(P));
  else return IntToFloat<long double, T>(P);
}

// Extended raw units to a Currency raw value: nearest, ties to even; out of
// range, infinities and NaN give the smallest Currency.
inline int64_t ExtendedToCurrencyRaw(long double Raw) {
  const long double Rounded = std::nearbyint(Raw);
  if (!(Rounded >= -TwoPow63 && Rounded < TwoPow63)) return SmallestCurrency;
  return static_cast<int64_t>(Rounded);
}

// b ** e by squaring in extended precision (0 ** 0 = 1).
long double ExtendedIntPower(long double Base, int64_t Exponent);
// b ** x in extended precision.
long double ExtendedPower(long double Base, long double Exponent);

// Fills the cells of numbers and Variants (with characters as unsigned
// integers in comparison and assignment).
void FillNumericOperatorRoutines(TOperatorRoutineFill& Table);
// Booleans, pointers, method references, sets, strings and characters.
void FillBooleanOperatorRoutines(TOperatorRoutineFill& Table);
void FillPointerAndSetOperatorRoutines(TOperatorRoutineFill& Table);
void FillStringOperatorRoutines(TOperatorRoutineFill& Table);
