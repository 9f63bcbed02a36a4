// The operator routines of integer operands: comparison, arithmetic and
// logic on the 64-bit widened values, assignment, and pointer arithmetic. The operator table
// holds these very functions, and the code runner runs the hottest of them
// inline where it finds their addresses in the code (nlcoderunner.cpp), so
// both ways compute the same thing by construction.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>

#include "engine/foundation/nleval_numeric.h"

[[noreturn]] void NoltRaiseDivisionByZero();

template <EOperator Op, class A, class B> inline bool NoltExactRelation(A L, B R) {
  if constexpr (Op == op_cmp_Equal) return std::cmp_equal(L, R);
  else if constexpr (Op == op_cmp_NotEqual) return std::cmp_not_equal(L, R);
  else if constexpr (Op == op_cmp_LessThan) return std::cmp_less(L, R);
  else if constexpr (Op == op_cmp_LessThanOrEqual) return std::cmp_less_equal(L, R);
  else if constexpr (Op == op_cmp_GreaterThan) return std::cmp_greater(L, R);
  else return std::cmp_greater_equal(L, R);
}

template <EOperator Op, class A> inline bool NoltRelation(A L, A R) {
  if constexpr (Op == op_cmp_Equal) return L == R;
  else if constexpr (Op == op_cmp_NotEqual) return !(L == R);
  else if constexpr (Op == op_cmp_LessThan) return L < R;
  else if constexpr (Op == op_cmp_LessThanOrEqual) return L <= R;
  else if constexpr (Op == op_cmp_GreaterThan) return L > R;
  else return L >= R;
}

// A UInt64 against a signed operand compares the two 64-bit patterns (as
// signed with an Int64, else as unsigned); all other pairs by value.
template <EOperator Op, ENoltBaseType L, ENoltBaseType R> inline bool NoltIntegerRelation(const void* Left, const void* Right) {
  using namespace nlrules;
  if constexpr ((L == ntUInt64 && R == ntInt64) || (L == ntInt64 && R == ntUInt64))
    return NoltRelation<Op, int64_t>(static_cast<int64_t>(WidenBits<L>(Left)), static_cast<int64_t>(WidenBits<R>(Right)));
  else if constexpr ((L == ntUInt64 && IsSigned(R)) || (R == ntUInt64 && IsSigned(L)))
    return NoltRelation<Op, uint64_t>(WidenBits<L>(Left), WidenBits<R>(Right));
  else
    return NoltExactRelation<Op>(Load<L>(Left), Load<R>(Right));
}

template <EOperator Op, ENoltBaseType L, ENoltBaseType R> void NoltIntegerCompare(void* Dest, void* Left, void* Right) {
  StoreAs<int32_t>(Dest, NoltIntegerRelation<Op, L, R>(Left, Right) ? -1 : 0);
}

// Res is the type of the stored result (its low bytes of the 64-bit value).
template <EOperator Op, ENoltBaseType Res, ENoltBaseType L, ENoltBaseType R>
void NoltIntegerArith(void* Dest, void* Left, void* Right) {
  using namespace nlrules;
  const uint64_t A = WidenBits<L>(Left);
  const uint64_t B = WidenBits<R>(Right);
  uint64_t Result;
  if constexpr (Op == op_Plus) Result = A + B;
  else if constexpr (Op == op_Minus) Result = A - B;
  else if constexpr (Op == op_Multiply) Result = A * B;
  else if constexpr (Op == op_AND) Result = A & B;
  else if constexpr (Op == op_OR) Result = A | B;
  else if constexpr (Op == op_XOR) Result = A ^ B;
  else if constexpr (Op == op_DIV || Op == op_MOD) {
    if (B == 0) NoltRaiseDivisionByZero();
    if constexpr (Res == ntUInt64) {
      Result = Op == op_DIV ? A / B : A % B;
    } else {
      const int64_t SA = static_cast<int64_t>(A), SB = static_cast<int64_t>(B);
      if (SA == std::numeric_limits<int64_t>::min() && SB == -1) NoltRaiseDivisionByZero();
      Result = static_cast<uint64_t>(Op == op_DIV ? SA / SB : SA % SB);
    }
  } else {
    // Logical shifts at 32 bits for 8..32-bit left operands, else 64; the
    // count is the right operand modulo the width.
    if constexpr (IntWidth(Res) == 4) {
      const uint32_t V = static_cast<uint32_t>(A);
      const unsigned Count = static_cast<unsigned>(B & 31);
      Result = Op == op_SHL ? static_cast<uint32_t>(V << Count) : (V >> Count);
    } else {
      const unsigned Count = static_cast<unsigned>(B & 63);
      Result = Op == op_SHL ? (A << Count) : (A >> Count);
    }
  }
  StoreBits<Res>(Dest, Result);
}

// Dest of type L := Left of type R.
template <ENoltBaseType L, ENoltBaseType R> void NoltIntegerAssign(void* Dest, void* Left, void*) {
  StoreBits<L>(Dest, WidenBits<R>(Left));
}

// A pointer plus or minus an integer count of bytes.
template <EOperator Op, ENoltBaseType I> void NoltPointerArith(void* Dest, void* Left, void* Right) {
  const uint64_t P = LoadAs<uint64_t>(Left), N = WidenBits<I>(Right);
  StoreAs<uint64_t>(Dest, Op == op_Plus ? P + N : P - N);
}
