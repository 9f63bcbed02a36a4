// Operator routines of booleans, pointers, method references and sets, and
// the length, index-check and pointer-index routines. None of them allocates
// except the Variant conversions of booleans and pointers.
#include <utility>

#include "engine/foundation/nleval_integer.h"
#include "engine/foundation/nleval_numeric.h"
#include "engine/foundation/nlmanaged.h"
#include "engine/foundation/nlmessages.h"

using namespace nlrules;

namespace {

// ---- Booleans ------------------------------------------------------------

// The storage of a boolean kind and the value it writes for true.
template <ENoltBaseType T> constexpr NativeOf<T> TrueOf() {
  // Boolean stores 1, while the other kinds store all bits set: 0xFF, 0xFFFF or 0xFFFFFFFF by
  // width. The cast in the second branch cuts the result back to the stored width, because ~
  // promotes the narrow types to int.
  if constexpr (T == ntBoolean) return 1;
  else return static_cast<NativeOf<T>>(~NativeOf<T>(0));
}
template <ENoltBaseType T> bool Truth(const void* P) { return Load<T>(P) != 0; }

// Storage width of a boolean kind read as truth: Boolean and ByteBool share
// one routine in every cell where Boolean is only read.
template <class S> bool TruthOf(const void* P) { return LoadAs<S>(P) != 0; }

// Both operands become bool before the operator is applied, so a ByteBool holding 1 equals a
// LongBool holding 0xFFFFFFFF. False orders below true. Both sides are always read, so op_AND and
// op_OR do not short-circuit here. The final else serves op_XOR, which on truth values is the same
// as inequality.
template <EOperator Op, class L, class R> void BoolBinary(void* Dest, void* Left, void* Right) {
  const bool A = TruthOf<L>(Left), B = TruthOf<R>(Right);
  bool Result;
  if constexpr (Op == op_cmp_Equal) Result = A == B;
  else if constexpr (Op == op_cmp_NotEqual) Result = A != B;
  else if constexpr (Op == op_cmp_LessThan) Result = !A && B;
  else if constexpr (Op == op_cmp_GreaterThan) Result = A && !B;
  else if constexpr (Op == op_cmp_LessThanOrEqual) Result = !(A && !B);
  else if constexpr (Op == op_cmp_GreaterThanOrEqual) Result = !(!A && B);
  else if constexpr (Op == op_AND) Result = A && B;
  else if constexpr (Op == op_OR) Result = A || B;
  else Result = A != B;
  // The rules give LongBool for comparisons and boolean logic, so the result is 32 bits wide
  // whatever the operand widths, and -1 is the same pattern as TrueOf<ntLongBool>().
  StoreAs<int32_t>(Dest, Result ? -1 : 0);
}

// Converts by truth and never by copying bits. A WordBool holding 0x0100 assigned to a Boolean
// stores 1; cutting it to its low byte would store 0 and turn true into false.
template <ENoltBaseType D, class S> void BoolAssign(void* Dest, void* Left, void*) {
  StoreAs<NativeOf<D>>(Dest, TruthOf<S>(Left) ? TrueOf<D>() : NativeOf<D>(0));
}
// Negation is logical, not bitwise: a ByteBool holding 2 becomes 0, where inverting its bits would
// give 0xFD, which still reads as true.
template <ENoltBaseType T> void BoolNot(void* Dest, void* Left, void*) {
  StoreAs<NativeOf<T>>(Dest, Truth<T>(Left) ? NativeOf<T>(0) : TrueOf<T>());
}
template <ENoltBaseType D> void BoolFromVariant(void* Dest, void* Left, void*) {
  const bool V = VariantToBool(Load<ntVariant>(Left));
  StoreAs<NativeOf<D>>(Dest, V ? TrueOf<D>() : NativeOf<D>(0));
}
// The value is built in a temporary, then copied over the target through a local Variant, because
// Dest may lie at an odd offset and cannot be used as a TNoltVariant in place. Dest is read before
// it is written, so it must already hold an initialised Variant.
template <class S> void VariantFromBool(void* Dest, void* Left, void*) {
  TVariantTemp T;
  VariantMakeBool(T.V, TruthOf<S>(Left));
  TNoltVariant D = Load<ntVariant>(Dest);
  VariantCopy(D, T.V);
  StoreAs(Dest, D);
}

// The fill templates address this list by position: I / 4 is the left or target kind and I % 4 the
// right or source kind, so I = 6 pairs ByteBool with WordBool. A new entry means changing those
// divisors and the sequence lengths 16 and 4 as well.
constexpr ENoltBaseType BooleanTypes[] = {ntBoolean, ntByteBool, ntWordBool, ntLongBool};

// The storage type a boolean kind is read at: Boolean reads as ByteBool.
template <ENoltBaseType T> using ReadAs = NativeOf<T == ntBoolean ? ntByteBool : T>;

template <EOperator Op, size_t... I> void FillBoolOp(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  if (!Table.Fills(Op)) return;
  ((Table[Op][BooleanTypes[I / 4]][BooleanTypes[I % 4]] =
        &BoolBinary<Op, ReadAs<BooleanTypes[I / 4]>, ReadAs<BooleanTypes[I % 4]>>),
   ...);
}
// Only the source kind goes through ReadAs. The target keeps its own kind, since Boolean and
// ByteBool have the same width but write different values for true.
template <size_t... I> void FillBoolAssign(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  ((Table[op_Assign][BooleanTypes[I / 4]][BooleanTypes[I % 4]] =
        &BoolAssign<BooleanTypes[I / 4], ReadAs<BooleanTypes[I % 4]>>),
   ...);
}
// op_NOT has no right operand, so its cells sit under ntUnknown, the only right type for which
// ResultType accepts it.
template <size_t... I> void FillBoolSingles(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  ((Table[op_NOT][BooleanTypes[I]][ntUnknown] = &BoolNot<BooleanTypes[I]>), ...);
  ((Table[op_Assign][BooleanTypes[I]][ntVariant] = &BoolFromVariant<BooleanTypes[I]>), ...);
  ((Table[op_Assign][ntVariant][BooleanTypes[I]] = &VariantFromBool<ReadAs<BooleanTypes[I]>>), ...);
}

// ---- Pointers and method references --------------------------------------

template <EOperator Op> void PointerCompare(void* Dest, void* Left, void* Right) {
  const uint64_t A = LoadAs<uint64_t>(Left), B = LoadAs<uint64_t>(Right);
  bool Result;
  if constexpr (Op == op_cmp_Equal) Result = A == B;
  else if constexpr (Op == op_cmp_NotEqual) Result = A != B;
  else if constexpr (Op == op_cmp_LessThan) Result = A < B;
  else if constexpr (Op == op_cmp_LessThanOrEqual) Result = A <= B;
  else if constexpr (Op == op_cmp_GreaterThan) Result = A > B;
  else Result = A >= B;
  StoreAs<int32_t>(Dest, Result ? -1 : 0);
}

// Pointers and both method reference kinds are single 8-byte values, so one routine serves them
// all. memmove keeps an assignment to itself or between overlapping slots defined.
void PointerAssign(void* Dest, void* Left, void*) { std::memmove(Dest, Left, 8); }

void PointerFromVariant(void* Dest, void* Left, void*) {
  StoreAs<uint64_t>(Dest, VariantToUInt64(Load<ntVariant>(Left)));
}
void VariantFromPointer(void* Dest, void* Left, void*) {
  TVariantTemp T;
  VariantMakeUInt64(T.V, LoadAs<uint64_t>(Left));
  TNoltVariant D = Load<ntVariant>(Dest);
  VariantCopy(D, T.V);
  StoreAs(Dest, D);
}

// A new reference to the source array; the dynamic-array type releases the
// target's old array before it calls this.
void DynArrayAssign(void* Dest, void* Left, void*) {
  void* Source = LoadAs<void*>(Left);
  if (LoadAs<void*>(Dest) == Source) return;
  StoreAs<void*>(Dest, Source);
  NoltAddRef(Source);
}

// Method-of-object pairs: code reference, then data (self) pointer.
struct TMethodPair {
  void* Code;
  void* Data;
};
// Left is the address of a code reference and may be null, which gives a null Code. Right is not
// dereferenced: the pointer passed in is itself the Data value. Dest receives both halves, 16
// bytes with 64-bit pointers.
void BuildMethodPair(void* Dest, void* Left, void* Right) {
  const TMethodPair Pair{Left ? LoadAs<void*>(Left) : nullptr, const_cast<void*>(Right)};
  StoreAs(Dest, Pair);
}
// Here Right, unlike in BuildMethodPair, is the address of another pair. The result keeps Left's
// Code and takes Right's Data, or Left's own Data when Right is null. Left must not be null. Both
// pairs are loaded before the store, so Dest may be the same slot as either operand.
void RebindMethodPair(void* Dest, void* Left, void* Right) {
  const TMethodPair L = LoadAs<TMethodPair>(Left);
  const TMethodPair Pair{L.Code, Right ? LoadAs<TMethodPair>(Right).Data : L.Data};
  StoreAs(Dest, Pair);
}

// ---- Sets ------------------------------------------------------------------

template <ENoltBaseType S> constexpr size_t SetBytes = S == ntSmallSet ? 4 : 32;
template <ENoltBaseType S> constexpr int64_t SetElements = S == ntSmallSet ? 32 : 256;

// An element read at its own width (enumerations as 32-bit values), signed
// kinds sign-extended; 64-bit elements count by their low 32 bits.
template <ENoltBaseType E> int64_t ElementOf(const void* P) {
  // The 64-bit kinds drop their high half: 0x100000005 counts as element 5. The signedness of the
  // low half still matters, as low bits 0xFFFFFFFF give 4294967295 for UInt64 but -1 for Int64.
  if constexpr (E == ntSmallEnum || E == ntLargeEnum) return LoadAs<int32_t>(P);
  else if constexpr (E == ntBoolean || E == ntAnsiChar) return LoadAs<uint8_t>(P);
  else if constexpr (E == ntWideChar) return LoadAs<uint16_t>(P);
  else if constexpr (E == ntUInt64) return static_cast<uint32_t>(LoadAs<uint64_t>(P));
  else if constexpr (E == ntInt64) return static_cast<int32_t>(LoadAs<int64_t>(P));
  else return static_cast<int64_t>(Load<E>(P));
}

// The range tests must come first, because they stop the read of Set[E >> 3] from leaving the
// array. Element 10 is bit 2 of byte 1.
template <ENoltBaseType S> bool HasBit(const uint8_t* Set, int64_t E) {
  return E >= 0 && E < SetElements<S> && (Set[E >> 3] >> (E & 7)) & 1;
}

// Elements outside the set's range test false.
template <ENoltBaseType E, ENoltBaseType S> void SetIn(void* Dest, void* Left, void* Right) {
  // The element is the left operand and the set the right one, the reverse of SetInclude.
  uint8_t Set[SetBytes<S>];
  std::memcpy(Set, Right, sizeof(Set));
  StoreAs<int32_t>(Dest, HasBit<S>(Set, ElementOf<E>(Left)) ? -1 : 0);
}

// A small set takes the element modulo 32; a large set ignores elements
// outside 0..255.
template <ENoltBaseType S, ENoltBaseType E> void SetInclude(void* Dest, void* Left, void* Right) {
  // The set is copied and the element read before anything is written, so Dest may be the same
  // storage as Left or Right.
  uint8_t Set[SetBytes<S>];
  std::memcpy(Set, Left, sizeof(Set));
  const int64_t Element = ElementOf<E>(Right);
  if constexpr (S == ntSmallSet) {
    // Element 35 sets bit 3 and element -1 sets bit 31. SetIn does not wrap in this way, so 35
    // still tests false afterwards. On a little-endian machine, bit n of this 32-bit value is bit
    // n & 7 of byte n >> 3, where HasBit looks for it.
    StoreAs<uint32_t>(Dest, LoadAs<uint32_t>(Set) | (1u << (Element & 31)));
    return;
  } else {
    // Without the bound, element 300 would write to byte 37 of a 32-byte array. When the element
    // is skipped, Dest still receives an unchanged copy of Left.
    if (Element >= 0 && Element < 256) Set[Element >> 3] |= static_cast<uint8_t>(1u << (Element & 7));
    std::memcpy(Dest, Set, sizeof(Set));
  }
}

template <EOperator Op, ENoltBaseType S> void SetBinary(void* Dest, void* Left, void* Right) {
  uint8_t A[SetBytes<S>], B[SetBytes<S>];
  std::memcpy(A, Left, sizeof(A));
  std::memcpy(B, Right, sizeof(B));
  // For sets, <= means that Left is contained in Right and >= the reverse. With {1,3} as 0x0A and
  // {1,2,3} as 0x0E, 0x0A & ~0x0E is 0, so the first is <= the second; the other way round 0x04
  // remains and the answer is false.
  if constexpr (IsComparison(Op)) {
    bool Result = true;
    for (size_t I = 0; I < sizeof(A); ++I) {
      if constexpr (Op == op_cmp_Equal || Op == op_cmp_NotEqual) Result &= A[I] == B[I];
      else if constexpr (Op == op_cmp_GreaterThanOrEqual) Result &= (B[I] & ~A[I]) == 0;
      else Result &= (A[I] & ~B[I]) == 0;
    }
    // Inequality is the inverse of whole-set equality, so it is inverted once after the loop.
    // Testing for a difference byte by byte would demand that all bytes differ.
    if constexpr (Op == op_cmp_NotEqual) Result = !Result;
    StoreAs<int32_t>(Dest, Result ? -1 : 0);
  } else {
    // Plus is union, Minus is difference and the remaining case, op_Multiply, is intersection.
    // 0x0E minus 0x0A leaves 0x04, which is element 2.
    for (size_t I = 0; I < sizeof(A); ++I) {
      if constexpr (Op == op_Plus) A[I] |= B[I];
      else if constexpr (Op == op_Minus) A[I] &= static_cast<uint8_t>(~B[I]);
      else A[I] &= B[I];
    }
    std::memcpy(Dest, A, sizeof(A));
  }
}
template <ENoltBaseType S> void SetAssign(void* Dest, void* Left, void*) {
  std::memmove(Dest, Left, SetBytes<S>);
}

// Templates below walk this list by position with the count 8 written out, and PointerIndexOf also
// divides by 8, so its length and those constants must change together.
constexpr ENoltBaseType IntegerTypes[] = {ntUInt8, ntInt8, ntUInt16, ntInt16, ntUInt32, ntInt32, ntUInt64, ntInt64};
// Set elements: the integers, then the kinds read as UInt8/UInt16, then the
// enumeration kinds.
constexpr ENoltBaseType ElementTypes[] = {ntUInt8,   ntInt8,    ntUInt16,   ntInt16,    ntUInt32,    ntInt32,   ntUInt64,
                                          ntInt64,   ntBoolean, ntAnsiChar, ntWideChar, ntSmallEnum, ntLargeEnum};

// Boolean and AnsiChar elements share the UInt8 routine, WideChar the UInt16
// routine.
constexpr ENoltBaseType ElementRoutineOf(ENoltBaseType E) {
  return E == ntBoolean || E == ntAnsiChar ? ntUInt8 : E == ntWideChar ? ntUInt16 : E;
}

// Sets get no cells for < and >, matching ComparisonSupported, which allows them only equality and
// inclusion.
template <ENoltBaseType S, size_t... I> void FillSetKind(TOperatorRoutineFill& Table, std::index_sequence<I...>) {
  Table[op_cmp_Equal][S][S] = &SetBinary<op_cmp_Equal, S>;
  Table[op_cmp_NotEqual][S][S] = &SetBinary<op_cmp_NotEqual, S>;
  Table[op_cmp_LessThanOrEqual][S][S] = &SetBinary<op_cmp_LessThanOrEqual, S>;
  Table[op_cmp_GreaterThanOrEqual][S][S] = &SetBinary<op_cmp_GreaterThanOrEqual, S>;
  Table[op_Plus][S][S] = &SetBinary<op_Plus, S>;
  Table[op_Minus][S][S] = &SetBinary<op_Minus, S>;
  Table[op_Multiply][S][S] = &SetBinary<op_Multiply, S>;
  Table[op_Assign][S][S] = &SetAssign<S>;
  (
      [&] {
        // The compile-time filter keeps the cells in step with the rules: Boolean and ntSmallEnum
        // elements reach only small sets, ntLargeEnum only large ones. Note the index order,
        // element first for op_IN but set first for op_Plus.
        constexpr ENoltBaseType E = ElementTypes[I];
        if constexpr (IsSetElement(S, E)) {
          Table[op_IN][E][S] = &SetIn<ElementRoutineOf(E), S>;
          Table[op_Plus][S][E] = &SetInclude<S, ElementRoutineOf(E)>;
        }
      }(),
      ...);
}

// ---- Length, index check, pointer index ---------------------------------

// Out of line: the check runs at every indexed access, the message almost
// never, and building it would weigh on every check.
template <class TIndex> [[noreturn]] __attribute__((noinline, cold)) void RaiseIndexOutOfRange(TIndex Index, int64_t High) {
  NoltExceptionFmt("Index out of range (index:%d, low:%d, high:%d)", {Index, 0, High});
}

template <ENoltBaseType I> void CheckDynArrayIndex(void*, void* Left, void* Right) {
  const void* Array = LoadAs<void*>(Left);
  const int64_t High = NoltArrayHigh(Array);
  if constexpr (I == ntUInt64) {
    const uint64_t Index = LoadAs<uint64_t>(Right);
    if (Array == nullptr || Index > static_cast<uint64_t>(High)) RaiseIndexOutOfRange(Index, High);
  } else {
    // Widening by the index's own signedness makes byte 0xFF mean -1 for Int8, which the test
    // below rejects, but 255 for UInt8. High itself is a valid index: with High 4, index 4 passes
    // and 5 raises.
    const int64_t Index = static_cast<int64_t>(WidenBits<I>(Right));
    if (Array == nullptr || Index < 0 || Index > High) RaiseIndexOutOfRange(Index, High);
  }
}

// Computes base plus index times element size, modulo 2^64, so negative indexes work without a
// signed branch. An Int32 index of -1 with Size 24 widens to all ones, the product is 2^64 - 24,
// and the sum lands 24 bytes below the base.
template <int64_t Size, ENoltBaseType I> void PointerIndex(void* Dest, void* Left, void* Right) {
  StoreAs<uint64_t>(Dest, LoadAs<uint64_t>(Left) + WidenBits<I>(Right) * static_cast<uint64_t>(Size));
}

// Turns a run-time type into the matching template instance by testing each list entry in turn. A
// type that is not an integer matches none and leaves R null, which GetIndexCheckRoutine tests
// for.
template <size_t... K> TNoltOperatorRoutine IndexCheckOf(ENoltBaseType T, std::index_sequence<K...>) {
  TNoltOperatorRoutine R = nullptr;
  ((T == IntegerTypes[K] ? (R = &CheckDynArrayIndex<IntegerTypes[K]>) : R), ...);
  return R;
}

// Only these element sizes have a ready-made routine; asking for another, such as 12, yields null
// from PointerIndexOf. A new size adds eight to the 40 in GetPointerIndexRoutine.
constexpr int64_t PointerElementSizes[] = {4, 8, 16, 24, 32};

// K numbers the size and type pairs: K = 19 gives K / 8 = 2, size 16, and K % 8 = 3, Int16.
template <size_t... K> TNoltOperatorRoutine PointerIndexOf(int32_t Size, ENoltBaseType T, std::index_sequence<K...>) {
  TNoltOperatorRoutine R = nullptr;
  ((Size == PointerElementSizes[K / 8] && T == IntegerTypes[K % 8]
        ? (R = &PointerIndex<PointerElementSizes[K / 8], IntegerTypes[K % 8]>)
        : R),
   ...);
  return R;
}

}  // namespace

void FillBooleanOperatorRoutines(TOperatorRoutineFill& Table) {
  constexpr auto Pairs = std::make_index_sequence<16>();
  FillBoolOp<op_cmp_Equal>(Table, Pairs);
  FillBoolOp<op_cmp_NotEqual>(Table, Pairs);
  FillBoolOp<op_cmp_LessThan>(Table, Pairs);
  FillBoolOp<op_cmp_LessThanOrEqual>(Table, Pairs);
  FillBoolOp<op_cmp_GreaterThan>(Table, Pairs);
  FillBoolOp<op_cmp_GreaterThanOrEqual>(Table, Pairs);
  FillBoolOp<op_AND>(Table, Pairs);
  FillBoolOp<op_OR>(Table, Pairs);
  FillBoolOp<op_XOR>(Table, Pairs);
  FillBoolAssign(Table, Pairs);
  FillBoolSingles(Table, std::make_index_sequence<4>());
}

void FillPointerAndSetOperatorRoutines(TOperatorRoutineFill& Table) {
  // Pointers order as unsigned addresses; method references and dynamic
  // arrays compare for (in)equality through the same routines.
  Table[op_cmp_Equal][ntPointer][ntPointer] = &PointerCompare<op_cmp_Equal>;
  // The equality and inequality cells must be set before the loop below, which copies them into
  // the method reference and dynamic array cells.
  Table[op_cmp_NotEqual][ntPointer][ntPointer] = &PointerCompare<op_cmp_NotEqual>;
  Table[op_cmp_LessThan][ntPointer][ntPointer] = &PointerCompare<op_cmp_LessThan>;
  Table[op_cmp_LessThanOrEqual][ntPointer][ntPointer] = &PointerCompare<op_cmp_LessThanOrEqual>;
  Table[op_cmp_GreaterThan][ntPointer][ntPointer] = &PointerCompare<op_cmp_GreaterThan>;
  Table[op_cmp_GreaterThanOrEqual][ntPointer][ntPointer] = &PointerCompare<op_cmp_GreaterThanOrEqual>;
  for (EOperator Op : {op_cmp_Equal, op_cmp_NotEqual})
    for (int L = 0; L < NoltBaseTypeCount; ++L)
      for (int R = 0; R < NoltBaseTypeCount; ++R)
        if ((IsMethodRef(ENoltBaseType(L)) || IsMethodRef(ENoltBaseType(R))) &&
            ResultType(Op, ENoltBaseType(L), ENoltBaseType(R)) != ntUnknown)
          Table[Op][L][R] = Table[Op][ntPointer][ntPointer];

  // The rules decide which of the nine pairs are filled. A script method and an imported method
  // cannot be assigned to each other, so those two cells are left alone.
  for (ENoltBaseType L : {ntPointer, ntScriptMethod, ntImportedMethod})
    for (ENoltBaseType R : {ntPointer, ntScriptMethod, ntImportedMethod})
      if (ResultType(op_Assign, L, R) != ntUnknown) Table[op_Assign][L][R] = &PointerAssign;
  Table[op_Assign][ntPointer][ntVariant] = &PointerFromVariant;
  Table[op_Assign][ntVariant][ntPointer] = &VariantFromPointer;
  // ResultType answers ntUnknown for this pair and for the op_Dot and op_Index cells below, so the
  // rules do not reveal that these routines exist.
  Table[op_Assign][ntDynArray][ntDynArray] = &DynArrayAssign;
  Table[op_Dot][ntUnknown][ntPointer] = &BuildMethodPair;
  Table[op_Index][ntUnknown][ntPointer] = &RebindMethodPair;

  [&]<size_t... I>(std::index_sequence<I...>) {
    ((Table[op_Plus][ntPointer][IntegerTypes[I]] = &NoltPointerArith<op_Plus, IntegerTypes[I]>), ...);
    ((Table[op_Minus][ntPointer][IntegerTypes[I]] = &NoltPointerArith<op_Minus, IntegerTypes[I]>), ...);
  }(std::make_index_sequence<8>());

  // 13 is the length of ElementTypes. A kind appended there without raising both counts would get
  // no set routines, and nothing would fail to compile.
  FillSetKind<ntSmallSet>(Table, std::make_index_sequence<13>());
  FillSetKind<ntLargeSet>(Table, std::make_index_sequence<13>());
}

void StringLengthOf(void* Dest, void* Left, void*) {
  StoreAs<int64_t>(Dest, NoltStringLength(LoadAs<void*>(Left)));
}
void DynArrayLengthOf(void* Dest, void* Left, void*) {
  StoreAs<int64_t>(Dest, NoltArrayLength(LoadAs<void*>(Left)));
}
void DynArrayHighOf(void* Dest, void* Left, void*) {
  StoreAs<int64_t>(Dest, NoltArrayHigh(LoadAs<void*>(Left)));
}

// A string is indexed from 1, so its highest index is its length.
TNoltOperatorRoutine GetStringLengthRoutine() { return &StringLengthOf; }
TNoltOperatorRoutine GetStringHighRoutine() { return &StringLengthOf; }
TNoltOperatorRoutine GetDynArrayLengthRoutine() { return &DynArrayLengthOf; }
TNoltOperatorRoutine GetDynArrayHighRoutine() { return &DynArrayHighOf; }

// Picks the check once per index type, so the returned routine runs without testing the type
// again.
TNoltOperatorRoutine GetIndexCheckRoutine(ENoltBaseType IndexType) {
  TNoltOperatorRoutine R = IndexCheckOf(IndexType, std::make_index_sequence<8>());
  if (R == nullptr) NoltException("It's impossible!");
  return R;
}

// 40 is five element sizes times eight index types. Both the size and the type must match an
// entry, otherwise R stays null and the error is raised here instead of when the routine is
// called.
TNoltOperatorRoutine GetPointerIndexRoutine(int32_t ElementSize, ENoltBaseType IndexType) {
  TNoltOperatorRoutine R = PointerIndexOf(ElementSize, IndexType, std::make_index_sequence<40>());
  if (R == nullptr) NoltException("It's impossible!");
  return R;
}
